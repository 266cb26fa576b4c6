// Picture helpers of the skinned controls: loading a skin picture into a
// drawing bitmap, the colour texts of the layout files, a window's shape cut
// from a mask picture, and stretching a skin picture while its borders keep
// their size (three-slice and nine-slice).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bitmap32.h"
#include "forms.h"
#include "types.h"

using TColor32 = std::uint32_t;  // 0xAARRGGBB

// "#RRGGBBAA" -> 0xAARRGGBB. A text of another length or without the "#"
// gives opaque white; pairs that are not hexadecimal raise EConvertError.
TColor32 StrToColor32(std::string_view text);
inline Byte AlphaOfColor32(TColor32 c) { return Byte(c >> 24); }

// Loads a picture by its extension, in any letter case: ".gif" takes the
// first frame, ".png" keeps the alpha channel, anything else is read as
// whatever picture it is (PNG, JPEG, GIF, BMP). A missing file changes
// nothing; a picture that does not decode leaves Dst empty. True when Dst
// holds the picture. Dst keeps its draw settings.
bool LoadBitmap32FromFile(plat::TBitmap32& Dst, const UnicodeString& FileName);
// A new bitmap with the picture (empty when it could not be read), drawn
// by blending.
bool CreateBitmap32FromFile(std::unique_ptr<plat::TBitmap32>& Out, const UnicodeString& FileName);

// The window shape of a mask: every pixel that is not exactly opaque white
// ($FFFFFFFF; outside the clip rectangle the outer colour counts), as
// rectangles (rows of equal runs are joined). Empty when no pixel belongs:
// for a window, the empty shape is the whole window.
std::vector<plat::Rect> BitmapToRegion(const plat::TBitmap32& bmp);

// Src over all of Dst with the corners kept (T, B, L, R pixels), the edges
// stretched along and the centre both ways; Src's draw mode and filter
// apply. Pieces that come out empty or inverted (margins wider than a
// picture) are left out.
void DrawNineSlice(const plat::TBitmap32& Src, plat::TBitmap32& Dst, Integer T, Integer B, Integer L, Integer R);
// The same over DstRect of Dst (what falls outside Dst's clip rectangle is
// left out).
void DrawNineSlice(const plat::TBitmap32& Src, plat::TBitmap32& Dst, const plat::Rect& DstRect, Integer T, Integer B,
                   Integer L, Integer R);
// Src across Dst in Src's height: M columns kept at each end, the middle
// stretched. Rows of Dst below stay as they are.
void DrawThreeSliceH(const plat::TBitmap32& Src, plat::TBitmap32& Dst, Integer M);
// All of Src over all of Dst with the draft filter (set on both).
void StretchBitmapDraft(plat::TBitmap32& Src, plat::TBitmap32& Dst);
// A picture (a video frame) scaled, nearest pixel, to the image control's
// size and shown there.
void StretchFrameToImage32(const plat::Bitmap32& Picture, plat::ImageControl& Image);
