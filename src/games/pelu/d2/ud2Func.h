// Picture helpers of the skinned form: a frame picture stretched to any
// size, the window's shape from a picture, and the task bar's height.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap32.h"

// Fills Dest (its size kept) with Source's centre pixel, copies Source's
// four Corner x Corner corners unchanged and stretches its four edges
// (Corner wide or high) along Dest's sides. Pieces that come out empty
// (a picture or a target smaller than two corners) are left out.
void StretchFrame(const plat::TBitmap32& Source, plat::TBitmap32& Dest, int Corner);

// The shape of a picture: every run of pixels in a row whose colour is not
// within [Colour, Colour + d] on all three channels (each bound capped at
// 255) becomes a one-row rectangle. Colour is 0x..RRGGBB (alpha ignored).
// An empty result (nothing shows) is one empty rectangle.
std::vector<plat::Rect> RegionFromBitmap(const plat::Bitmap32& Bitmap, std::uint32_t Colour, int dR, int dB, int dG);

// The height the desktop keeps for its panels: the screen's height less
// its work area's.
int TaskbarHeight();
