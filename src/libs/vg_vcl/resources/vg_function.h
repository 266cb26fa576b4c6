// Drawing helpers of the scene's picture controls: colour texts, three- and
// nine-slice stretching of skin pictures, frames cut from strips and grids,
// rectangle conversions, the design-time frame, a plain message box, the
// height of the task bar, the major colour of a background picture, and a
// 32-bit picture loaded from a file.
//
// Stateless: every method works on its arguments only. One instance,
// vgFunction(), made on first use. GUI thread (the message box and the
// canvas), the pixel helpers on any thread that owns their bitmaps.
#pragma once

#include "bitmap32.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_types.h"

class TvgFunction {
 public:
  // "#RRGGBBAA" -> 0xAARRGGBB; another length or no "#" gives opaque
  // white, pairs that are not hexadecimal raise EConvertError.
  TColor32 Str2Clolor32(const AnsiString& s);
  // A modal message box, caption "提示", one OK button.
  void ShowMessage(const UnicodeString& s);
  // The height of the task bar: the screen's height less the work area's.
  Integer GetTrayHeight();
  TvgRect vgRect2(const plat::Rect& r);
  // Each edge rounded to the nearest integer, halves to even.
  plat::Rect vg2Rect(const TvgRect& r);

  // The whole bitmap unscaled with its top-left corner at (X, Y).
  void DrawBitmap(TvgCanvas& c, TvgBitmap& b, Single X, Single Y, Single AOpacity);
  // The design-time frame of a control: r inset by half a pixel, one pixel
  // wide, dashed, in $FFABC3DC, square corners. The dash is solid again
  // afterwards.
  void DrawControlDefRect(TvgCanvas& c, const TvgRect& r);

  // bs drawn onto _mem in three pieces across: the left AL and right AR
  // columns unscaled at _mem's edges, the middle stretched between them;
  // every piece in bs's height. Pieces that come out empty or inverted, or
  // that would read outside bs, are left out.
  void ZoomPanel_LR(TvgBitmap& bs, TvgBitmap& _mem, Integer AL, Integer AR);
  // The same in both directions: corners unscaled, edges stretched along,
  // the centre both ways, over the whole of _mem.
  void ZoomPanel_LTRB(TvgBitmap& bs, TvgBitmap& _mem, Integer AT, Integer AB, Integer AL, Integer AR);

  // Frame AIndex of ACount equal frames side by side (frame width = width
  // div ACount) into Dst, resized to it. False, Dst untouched, for a count
  // below 1 or an index outside 0..ACount-1.
  bool SpliteBitmap(TvgBitmap& Src, Integer ACount, TvgBitmap& Dst, Integer AIndex);
  // Cell (Ax, Ay) of an AxCount x AyCount grid; False as above.
  bool SpliteBitmapVH(TvgBitmap& Src, Integer AxCount, Integer AyCount, TvgBitmap& Dst, Integer Ax, Integer Ay);

  // The light tint (lightness 0.9) of the average colour of every pixel
  // (R does not restrict it), red in the low byte; 0 for an empty bitmap.
  TColor Get_Major_Color(const TvgBitmap& b, const plat::Rect& R);
  // The light tint of the average of the pixels whose hue stands more than
  // 5 (of 255) off the reference hue: the sum of the hues inside R over
  // the number of all pixels. 0xFFRRGGBB; 0 for an empty bitmap or when no
  // pixel stands out.
  TColor32 Get_Major_Color32(const TvgBitmap& b, const plat::Rect& R);

  // The picture of a file (PNG with its alpha, JPEG, GIF's first frame,
  // BMP); an empty bitmap when the file is missing or unreadable.
  bool LoadBitmap32(const UnicodeString& AFileName, plat::TBitmap32& b);
};

TvgFunction& vgFunction();
