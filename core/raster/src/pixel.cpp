#include "quillmoth/raster/pixel.hpp"
