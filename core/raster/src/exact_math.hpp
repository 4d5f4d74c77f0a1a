#pragma once

// The exact elementary functions are public so that the brush engine's random sources agree
// between the builds too.
#include "quillmoth/raster/exact_math.hpp"
