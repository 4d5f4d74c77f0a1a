#pragma once

// The whole raster facility in one include: surfaces and pixels, geometry, paths, paints, the
// drawing context, compositing, filters, codecs and the text port.
#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/composite.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/filter.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/mask.hpp"
#include "quillmoth/raster/paint.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/pixel.hpp"
#include "quillmoth/raster/stroke_style.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/text.hpp"
#include "quillmoth/raster/transform.hpp"
