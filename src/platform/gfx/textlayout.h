// The pango layouts both text paths start from: the picture text of the
// platform and the scene canvas lay their text out with grey-scale
// antialiasing and unhinted outlines; they differ in whether advances and
// glyph positions are rounded to whole pixels.
#pragma once

#include <pango/pangocairo.h>

namespace plat {

// A new layout for text drawn with cr (the caller drops the reference), on
// the calling thread's font map.
PangoLayout* NewGreyLayout(cairo_t* cr, bool WholePixelAdvances);

}  // namespace plat
