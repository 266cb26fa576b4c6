/*
 * Slices and stretches skin pictures, cuts cells out of strips and grids, converts rectangles and
 * colours, and computes a light tint from a picture's pixels. The two zoom methods work out source
 * and destination pieces from the margins and pass them to one shared drawing step that skips
 * unusable pieces. The two split methods check their indexes, then share one raw pixel copy. The
 * two colour methods sum channels in 64 bits and share the step that averages them and raises the
 * lightness. No state is kept between calls.
 */
#include "vg_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "window.h"

namespace {

constexpr Single kMajorLightness = 0.9f;
// How far (of 255) a pixel's hue must stand off the reference hue to count
// for the major colour.
constexpr int kHueSpread = 5;

Byte ChannelR(std::uint32_t c) { return Byte(c >> 16); }
Byte ChannelG(std::uint32_t c) { return Byte(c >> 8); }
Byte ChannelB(std::uint32_t c) { return Byte(c); }

// Right and Bottom are exclusive, so neighbouring pieces share an edge value without overlapping.
struct PixelRect {
  Integer Left, Top, Right, Bottom;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
};

// One piece of a sliced picture: src of bs stretched onto dst of the
// canvas. Empty or inverted pieces, and pieces reaching outside bs, are
// left out: they would stretch what is not there.
void Piece(TvgCanvas& c, TvgBitmap& bs, const PixelRect& src, const PixelRect& dst) {
  if (src.Empty() || dst.Empty()) return;
  if (src.Left < 0 || src.Top < 0 || src.Right > bs.Width() || src.Bottom > bs.Height()) return;
  const auto r = [](const PixelRect& p) {
    return TvgRect{Single(p.Left), Single(p.Top), Single(p.Right), Single(p.Bottom)};
  };
  c.DrawBitmap(&bs, r(src), r(dst), 1, true);
}

// The light tint of an average colour, as the scene's HSL conversion makes it.
TvgColor LightTint(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t n) {
  // n must not be zero: one caller returns early for an empty bitmap, the other tests its pixel
  // count first.
  const auto avg = [n](std::uint64_t sum) { return Byte(std::nearbyint(double(sum) / double(n))); };
  Single h, s, l;
  vgColorToHsl(vgArgb(avg(r), avg(g), avg(b), 255), h, s, l);
  return vgHslToColor(h, s, kMajorLightness);
}

// The hue is scaled by 255 and rounded, so 0.5 gives 127.5 and then 128. Alpha is forced to opaque
// before the conversion.
int HueByte(std::uint32_t c) {
  Single h, s, l;
  vgColorToHsl(c | 0xFF000000u, h, s, l);
  return int(std::nearbyint(h * 255));
}

// Copies the cell at (x, y) of size w x h of Src into Dst, resized to it.
void CopyCell(const TvgBitmap& Src, TvgBitmap& Dst, int x, int y, int w, int h) {
  // Dst is resized before Src is read, so the two must be different bitmaps.
  Dst.SetSize(w, h);
  if (Dst.IsEmpty()) return;
  const std::uint32_t* src = Src.StartLine();
  std::uint32_t* dst = Dst.StartLine();
  // Rows lie one after another at four bytes a pixel. With a Src width of 100, the cell at (20,
  // 10) starts at pixel 10 * 100 + 20 = 1020.
  for (int row = 0; row < h; ++row)
    std::memcpy(dst + std::size_t(row) * w, src + std::size_t(y + row) * Src.Width() + x, std::size_t(w) * 4);
  Dst.BitmapChanged();
}

}  // namespace

TColor32 TvgFunction::Str2Clolor32(const AnsiString& s) { return StrToColor32(s); }

void TvgFunction::ShowMessage(const UnicodeString& s) { v4Func.ShowMessageBox(s); }

Integer TvgFunction::GetTrayHeight() {
  // A task bar docked at the side leaves both heights equal and gives 0.
  return std::max(0, plat::ScreenRect().Height() - plat::WorkArea().Height());
}

TvgRect TvgFunction::vgRect2(const plat::Rect& r) {
  return {Single(r.Left), Single(r.Top), Single(r.Right), Single(r.Bottom)};
}

plat::Rect TvgFunction::vg2Rect(const TvgRect& r) {
  // Edges are rounded separately, so a size can change: 1.5 to 2.5 becomes 2 to 2, an empty width.
  const auto round = [](Single v) { return Integer(std::nearbyint(double(v))); };
  return {round(r.Left), round(r.Top), round(r.Right), round(r.Bottom)};
}

void TvgFunction::DrawBitmap(TvgCanvas& c, TvgBitmap& b, Single X, Single Y, Single AOpacity) {
  const Single w = Single(b.Width()), h = Single(b.Height());
  c.DrawBitmap(&b, {0, 0, w, h}, {X, Y, X + w, Y + h}, AOpacity, true);
}

void TvgFunction::DrawControlDefRect(TvgCanvas& c, const TvgRect& r) { vgDrawDesignFrame(c, r); }

void TvgFunction::ZoomPanel_LR(TvgBitmap& bs, TvgBitmap& _mem, Integer AL, Integer AR) {
  TvgCanvas* c = _mem.Canvas();
  // BeginScene is tested last, so the early returns never leave a begun scene without its
  // EndScene.
  if (!c || bs.IsEmpty() || !c->BeginScene()) return;
  const Integer sw = bs.Width(), sh = bs.Height(), dw = _mem.Width();
  Piece(*c, bs, {0, 0, AL, sh}, {0, 0, AL, sh});
  Piece(*c, bs, {sw - AR, 0, sw, sh}, {dw - AR, 0, dw, sh});
  // With sw 30, dw 100 and both margins 10, source columns 10 to 20 are stretched over 10 to 90.
  Piece(*c, bs, {AL, 0, sw - AR, sh}, {AL, 0, dw - AR, sh});
  c->EndScene();
}

void TvgFunction::ZoomPanel_LTRB(TvgBitmap& bs, TvgBitmap& _mem, Integer AT, Integer AB, Integer AL, Integer AR) {
  TvgCanvas* c = _mem.Canvas();
  if (!c || bs.IsEmpty() || !c->BeginScene()) return;
  const Integer sw = bs.Width(), sh = bs.Height(), dw = _mem.Width(), dh = _mem.Height();
  // column and row edges of the source and of the destination
  const Integer sx[4] = {0, AL, sw - AR, sw}, dx[4] = {0, AL, dw - AR, dw};
  // Four edges bound three bands: band i runs from entry i to entry i + 1.
  const Integer sy[4] = {0, AT, sh - AB, sh}, dy[4] = {0, AT, dh - AB, dh};
  // corners first, then the edges, the centre last
  static constexpr int kOrder[9][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0}, {1, 2}, {0, 1}, {2, 1}, {1, 1}};
  for (const auto& [col, row] : kOrder)
    Piece(*c, bs, {sx[col], sy[row], sx[col + 1], sy[row + 1]}, {dx[col], dy[row], dx[col + 1], dy[row + 1]});
  c->EndScene();
}

bool TvgFunction::SpliteBitmap(TvgBitmap& Src, Integer ACount, TvgBitmap& Dst, Integer AIndex) {
  // Checked first, because the count is the divisor below.
  if (ACount < 1 || AIndex < 0 || AIndex >= ACount) return false;
  // The division drops the remainder: a width of 100 in 3 frames gives 33 each, and the last
  // column belongs to none.
  const Integer fw = Src.Width() / ACount;
  CopyCell(Src, Dst, AIndex * fw, 0, fw, Src.Height());
  return true;
}

bool TvgFunction::SpliteBitmapVH(TvgBitmap& Src, Integer AxCount, Integer AyCount, TvgBitmap& Dst, Integer Ax,
                                 Integer Ay) {
  if (AxCount < 1 || AyCount < 1 || Ax < 0 || Ay < 0 || Ax >= AxCount || Ay >= AyCount) return false;
  const Integer cw = Src.Width() / AxCount, ch = Src.Height() / AyCount;
  CopyCell(Src, Dst, Ax * cw, Ay * ch, cw, ch);
  return true;
}

TColor TvgFunction::Get_Major_Color(const TvgBitmap& b, const plat::Rect&) {
  if (b.IsEmpty()) return 0;
  const std::uint32_t* p = b.StartLine();
  const std::size_t n = std::size_t(b.Width()) * std::size_t(b.Height());
  std::uint64_t r = 0, g = 0, bl = 0;
  for (std::size_t i = 0; i < n; ++i) {
    r += ChannelR(p[i]);
    g += ChannelG(p[i]);
    bl += ChannelB(p[i]);
  }
  const TvgColor tint = LightTint(r, g, bl, n);
  // Swaps red and blue and drops alpha: 0xFFE0D0C0 becomes 0x00C0D0E0.
  return TColor(ChannelR(tint)) | TColor(ChannelG(tint)) << 8 | TColor(ChannelB(tint)) << 16;
}

TColor32 TvgFunction::Get_Major_Color32(const TvgBitmap& b, const plat::Rect& R) {
  if (b.IsEmpty()) return 0;
  const Integer w = b.Width(), h = b.Height();
  const std::uint32_t* p = b.StartLine();
  // Clipping R to the bitmap keeps the pixel reads below inside its memory.
  const plat::Rect in = plat::IntersectRect(R, {0, 0, w, h});
  std::int64_t hues = 0;
  for (Integer y = in.Top; y < in.Bottom; ++y)
    for (Integer x = in.Left; x < in.Right; ++x) hues += HueByte(p[std::size_t(y) * w + x]);
  const std::int64_t reference = hues / (std::int64_t(w) * h);
  std::uint64_t r = 0, g = 0, bl = 0, n = 0;
  const std::size_t all = std::size_t(w) * std::size_t(h);
  for (std::size_t i = 0; i < all; ++i) {
    // With a reference of 50, hues 45 to 55 are skipped while 44 and 56 count. This pass covers
    // the whole bitmap, not just R.
    if (std::abs(HueByte(p[i]) - reference) <= kHueSpread) continue;
    r += ChannelR(p[i]);
    g += ChannelG(p[i]);
    bl += ChannelB(p[i]);
    ++n;
  }
  // The test on n also prevents a division by zero in the average.
  return n ? LightTint(r, g, bl, n) : 0;
}

bool TvgFunction::LoadBitmap32(const UnicodeString& AFileName, plat::TBitmap32& b) {
  // On failure b is emptied, so a caller that ignores the result does not keep showing an earlier
  // picture.
  if (LoadBitmap32FromFile(b, AFileName)) return true;
  (void)b.SetSize(0, 0);
  return false;
}

TvgFunction& vgFunction() {
  static TvgFunction instance;
  return instance;
}
