/*
 * Turns picture files and text into the pixels of the table's layers. Pictures are loaded, cut
 * into frames if they are strips, and drawn through DrawLayerBitmap; label text is drawn once into
 * a coverage mask, which BlendInk then colours at each paint. Loading a strip or picture also sets
 * the layer's size, so a number loaded after its value was set has its width worked out again.
 * Several layers draw away from their location (aligned numbers, text, path images), so their
 * PaintBounds has to repeat the placement that Paint uses, and the two must be changed together.
 */
#include "ud2Layers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock.h"
#include "gfx.h"
#include "path.h"
#include "preload.h"
#include "text.h"
#include "window.h"

// ---- pictures ----

void PreloadLayerPictures(const std::vector<Utf8String>& FileNames) {
  std::vector<std::string> paths;
  paths.reserve(FileNames.size());
  // Paths are resolved just as LoadLayerPicture resolves them, so that its later lookup asks for
  // the same path.
  for (const Utf8String& name : FileNames)
    if (!name.empty()) paths.push_back(plat::ResolvePath(name));
  plat::PreloadPictures(paths);
}

void DropPreloadedPictures() { plat::DropPreloadedPictures(); }

std::size_t PreloadedPictureCount() { return plat::PreloadedPictureCount(); }

// Tries the picture decoded ahead first and falls back to reading and decoding the file. Decoding
// goes into a local picture, so a failure at any step leaves the caller's bitmap as it was.
bool LoadLayerPicture(const Utf8String& FileName, plat::TBitmap32& Bitmap) {
  if (FileName.empty()) return false;
  const Utf8String path = plat::ResolvePath(FileName);
  plat::Bitmap32 pic;
  if (!plat::TakePreloadedPicture(path, pic)) {
    std::vector<Byte> data;
    if (!plat::ReadFileBytes(path, data) || !plat::DecodePicture(data, pic)) return false;
  }
  // The assignment goes through the base class and replaces just that part of the bitmap. The clip
  // rectangle, draw mode and master alpha would otherwise keep their earlier values, so they are
  // set one by one below.
  static_cast<plat::Bitmap32&>(Bitmap) = std::move(pic);
  Bitmap.ResetClipRect();
  Bitmap.SetDrawMode(plat::DrawMode::Blend);
  Bitmap.SetMasterAlpha(255);
  return true;
}

std::vector<plat::TBitmap32> CutStrip(const plat::TBitmap32& Strip, int Frames) {
  std::vector<plat::TBitmap32> out;
  if (Frames <= 0 || Strip.Empty()) return out;
  // Whole-number division: a strip 103 wide cut into 10 gives frames 10 wide, and the last 3
  // columns are dropped.
  const int fw = Strip.Width / Frames, fh = Strip.Height;
  for (int i = 0; i < Frames; ++i) {
    plat::TBitmap32 f;
    // A frame that gets no size is still added as an empty bitmap, so the result has exactly
    // Frames entries for a strip that isn't empty. The number layers check for that count before
    // they index by digit.
    if (fw > 0 && f.SetSize(fw, fh)) {
      for (int y = 0; y < fh; ++y) std::copy_n(Strip.Row(y) + i * fw, fw, f.Row(y));
    }
    f.SetDrawMode(plat::DrawMode::Blend);
    out.push_back(std::move(f));
  }
  return out;
}

void DrawLayerBitmap(TD2_Canvas& Canvas, int X, int Y, const plat::TBitmap32& B) {
  if (B.Empty()) return;
  const int x = X + Canvas.Ox, y = Y + Canvas.Oy;
  // most layers lie outside a small repaint: no drawing set up for them
  const plat::Rect& c = Canvas.Clip;
  // Right and bottom edges are exclusive, so a bitmap that ends exactly at the clip's left edge
  // counts as outside.
  if (x >= c.Right || y >= c.Bottom || x + B.Width <= c.Left || y + B.Height <= c.Top) return;
  plat::StretchDraw(Canvas.Buffer, Canvas.Clip, {x, y, x + B.Width, y + B.Height}, B, B.BoundsRect(),
                    plat::DrawSettings::Of(B));
}

namespace {

plat::Font32 MakeFont(int size) {
  plat::Font32 f;
  f.Name = u"宋体";
  f.Size = size;
  return f;
}

// The decimal digits of a non-negative number.
std::vector<int> DigitsOf(std::uint64_t v) {
  std::vector<int> d;
  // The loop body runs before the test, so 0 gives the single digit 0. Digits come out lowest
  // first: 120 is collected as 0, 2, 1 and then reversed.
  do {
    d.push_back(static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  std::reverse(d.begin(), d.end());
  return d;
}

}  // namespace

// ---- TD2_Button ----

TD2_Button::TD2_Button(TD2_Manager& Owner) : TD2_Base(Owner), Font(MakeFont(10)) {}

void TD2_Button::LoadStrip(const Utf8String& FileName, int Frames) {
  plat::TBitmap32 strip;
  if (!LoadLayerPicture(FileName, strip)) return;
  // The clamp comes before the cut because the frames are moved into an array of four.
  Frames = std::clamp(Frames, 1, 4);
  std::vector<plat::TBitmap32> cut = CutStrip(strip, Frames);
  // Clears pictures of an earlier strip, which a shorter new one would not overwrite.
  for (auto& b : bitmaps_) b = plat::TBitmap32();
  for (std::size_t i = 0; i < cut.size(); ++i) bitmaps_[i] = std::move(cut[i]);
  frames_ = Frames;
  frameW_ = strip.Width / Frames;
  frameH_ = strip.Height;
  Loaded = true;
  // The top-left corner stays where it was; the right and bottom edges follow from the frame size.
  TFloatRect r = Location();
  r.Right = r.Left + frameW_;
  r.Bottom = r.Top + frameH_;
  SetLocation(r);
}

void TD2_Button::SetEnabled(bool Value) {
  Enabled = Value;
  // Hover and pressed are dropped either way, so a press begun before this call no longer ends in
  // a click.
  state_ = Value ? bsNormal : bsDisabled;
  Changed();
}

void TD2_Button::MouseEnter() {
  TD2_Base::MouseEnter();
  if (Loaded && state_ == bsNormal) {
    state_ = bsHover;
    Changed();
  }
}

void TD2_Button::MouseLeave() {
  TD2_Base::MouseLeave();
  // A pressed button stays pressed when the pointer leaves; MouseUp then decides by the release
  // point whether it was a click.
  if (Loaded && state_ == bsHover) {
    state_ = bsNormal;
    Changed();
  }
}

void TD2_Button::MouseDown(plat::MouseButton Button, unsigned, int, int) {
  // The last test accepts the normal and hover states and turns away a button that is already
  // pressed or disabled.
  if (Loaded && Visible() && Enabled && Button == plat::MouseButton::Left && state_ < bsPressed) {
    state_ = bsPressed;
    Changed();
  }
}

void TD2_Button::MouseUp(plat::MouseButton Button, unsigned, int X, int Y) {
  if (!Loaded || !Enabled || state_ != bsPressed) return;
  // The press ends before Click runs, so the handler finds the button in its normal state. A
  // release outside the button, or of another mouse button, also ends the press but gives no
  // click.
  state_ = bsNormal;
  Changed();
  if (HitTest(X, Y) && Button == plat::MouseButton::Left) Click();
}

void TD2_Button::Paint(TD2_Canvas& Canvas) {
  // The disabled picture exists only in strips of four; hover and pressed
  // pictures a shorter strip lacks show its normal one.
  int frame = state_;
  // This return skips the caption as well as the picture.
  if (state_ == bsDisabled && frames_ < 4) return;
  if (frame >= frames_) frame = 0;
  if (frames_ > 0) DrawLayerBitmap(Canvas, Left(), Top(), bitmaps_[static_cast<std::size_t>(frame)]);
  if (Caption.empty()) return;
  // A caption that cannot be converted, measured or drawn is left out; the button's picture is
  // already on the canvas by then.
  try {
    const UnicodeString text = plat::FromAnsi(Caption);
    const plat::TextSize ts = plat::MeasureText(Font, text);
    const int x = Left() + (Width() - ts.Width) / 2, y = Top() + (Height() - ts.Height) / 2;
    plat::DrawText(Canvas.Buffer, Canvas.Clip, x + Canvas.Ox, y + Canvas.Oy, Font, text);
  } catch (...) {
  }
}

// ---- TD2_Image ----

TD2_Image::TD2_Image(TD2_Manager& Owner) : TD2_Base(Owner) { bitmap_.SetDrawMode(plat::DrawMode::Blend); }

// Copy on write: the shared picture is copied into the layer's own bitmap and the share is
// released, so changes made through the returned reference don't reach other layers. Code that
// just reads should call Picture(), which makes no copy.
plat::TBitmap32& TD2_Image::Bitmap() {
  if (shared_) {
    bitmap_ = *shared_;
    shared_.reset();
  }
  return bitmap_;
}

void TD2_Image::SharePicture(std::shared_ptr<const plat::TBitmap32> Shared) {
  shared_ = std::move(Shared);
  // The layer's own pixels are freed while a shared picture stands in for them. A null pointer
  // ends the sharing and leaves the own bitmap as it is.
  if (shared_) bitmap_ = plat::TBitmap32();
}

bool TD2_Image::LoadPicture(const Utf8String& FileName) {
  // Bitmap() runs before the load, so a layer showing a shared picture ends up with its own copy
  // even if the file cannot be loaded.
  if (!LoadLayerPicture(FileName, Bitmap())) return false;
  FitToBitmap();
  return true;
}

void TD2_Image::FitToBitmap() {
  const plat::TBitmap32& b = Picture();
  TFloatRect r = Location();
  r.Right = r.Left + b.Width;
  r.Bottom = r.Top + b.Height;
  SetLocation(r);
}

void TD2_Image::MouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y) {
  if (!Visible()) return;
  // The handler is copied before the call, so it may assign or clear the event while it runs
  // without destroying the function being executed.
  if (const TD2_MouseEvent h = OnImageMouseDown) h(this, Button, Shift, X, Y);
  if (Loaded && Button == plat::MouseButton::Left) Pressed = true;
}

void TD2_Image::MouseMove(unsigned Shift, int X, int Y) {
  if (!Visible()) return;
  if (const TD2_MouseMoveEvent h = OnImageMouseMove) h(this, Shift, X, Y);
}

void TD2_Image::MouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) {
  if (Visible()) {
    if (const TD2_MouseEvent h = OnImageMouseUp) h(this, Button, Shift, X, Y);
  }
  if (Pressed) {
    // Cleared before Click, so a further release without a new press does not click again.
    Pressed = false;
    Click();
  }
}

void TD2_Image::Paint(TD2_Canvas& Canvas) { DrawLayerBitmap(Canvas, Left(), Top(), Picture()); }

bool TD2_Image::Covers(const plat::Rect& R) const {
  const plat::TBitmap32& p = Picture();
  // Blended or faded pictures let what lies beneath show through, so just an opaque one at full
  // master alpha can cover. LoadLayerPicture sets blend mode, so a loaded picture doesn't cover
  // unless its mode is changed afterwards.
  if (p.Empty() || p.GetDrawMode() != plat::DrawMode::Opaque || p.MasterAlpha() != 255) return false;
  return R.Left >= Left() && R.Top >= Top() && R.Right <= Left() + p.Width && R.Bottom <= Top() + p.Height;
}

plat::Rect TD2_Image::PaintBounds() const {
  const plat::Rect r = PixelRect();
  const plat::TBitmap32& p = Picture();
  if (p.Empty()) return r;
  const plat::Rect b{Left(), Top(), Left() + p.Width, Top() + p.Height};
  return plat::UnionRect(r, b);
}

// ---- TD2_Lable ----

TD2_Lable::TD2_Lable(TD2_Manager& Owner) : TD2_Base(Owner), Font(MakeFont(9)) {}

void TD2_Lable::SetCaption(const AnsiString& Text) {
  if (Text == Caption) return;
  Caption = Text;
  Changed();
}

void TD2_Lable::MouseDown(plat::MouseButton Button, unsigned, int, int) {
  if (Button == plat::MouseButton::Left) Pressed = true;
}

void TD2_Lable::MouseUp(plat::MouseButton, unsigned, int, int) {
  if (!Pressed) return;
  Pressed = false;
  Click();
}

// Returns the cached layout, rebuilding it when the caption or the font has changed. The check
// compares values rather than relying on SetCaption, so direct writes to Caption or Font are
// noticed too.
const TD2_Lable::TMeasured& TD2_Lable::Measured() const {
  // The ink does not depend on the colour: a new colour keeps it.
  plat::Font32 shape = Font;
  shape.Color = 0;
  if (!measured_.Valid || measured_.Caption != Caption || !(measured_.Font == shape)) {
    // Stays false until the new layout is complete: if the conversion or the measuring throws, the
    // next call starts again instead of using a half-filled entry.
    measured_.Valid = false;
    measured_.Caption = Caption;
    measured_.Font = shape;
    measured_.Text = plat::FromAnsi(Caption);
    measured_.Size = plat::MeasureText(Font, measured_.Text);
    measured_.Ink = TInk();
    measured_.Valid = true;
  }
  return measured_;
}

// Alignment applies just where the text is smaller than the layer; larger text starts at the left
// or top edge and runs over the far side. In a layer 100 wide, text 40 wide starts at Left + 60
// when right-aligned and at Left + 30 when centred.
void TD2_Lable::TextOrigin(const TMeasured& M, int& X, int& Y) const {
  const int tw = M.Size.Width, th = M.Size.Height;
  Y = Top();
  if (th < Height()) Y += (Height() - th) / 2;
  X = Left();
  if (Align == laRight && tw < Width()) X = Left() + Width() - tw;
  if (Align == laCenter && tw < Width()) X = Left() + (Width() - tw) / 2;
}

plat::Rect TD2_Lable::PaintBounds() const {
  const plat::Rect r = PixelRect();
  if (Caption.empty()) return r;
  try {
    const TMeasured& m = Measured();
    int x = 0, y = 0;
    TextOrigin(m, x, y);
    constexpr int kInk = 2;
    return {x - kInk, y - kInk, x + m.Size.Width + kInk, y + m.Size.Height + kInk};
  } catch (...) {
    return r;
  }
}

void TD2_Lable::Paint(TD2_Canvas& Canvas) {
  if (Caption.empty()) return;
  try {
    const TMeasured& m = Measured();
    int x = 0, y = 0;
    TextOrigin(m, x, y);
    const std::uint8_t alpha = Font.Size >= kLargeText ? TextAlpha() : 255;
    if (alpha == 0 || m.Size.Width <= 0 || m.Size.Height <= 0) return;
    // m refers to measured_, so the ink made here is the one drawn on the next line. It waits
    // until this point so that measuring for PaintBounds, or a fully transparent text, doesn't pay
    // for it.
    if (!m.Ink.Valid) MakeInk(measured_);
    BlendInk(Canvas, x + Canvas.Ox, y + Canvas.Oy, m.Ink, Font.Color, alpha);
  } catch (...) {
    // a text that cannot be drawn leaves the layer empty
  }
}

void TD2_Lable::MakeInk(TMeasured& M) const {
  // The text drawn in white on a clear ground: each pixel's alpha is then
  // the glyphs' coverage there, the same the text drawn in place blends
  // its colour with. The margin holds ink beyond the text's box.
  TInk& ink = M.Ink;
  ink = TInk();
  // Set before the drawing, so a bitmap that cannot be made leaves an empty ink that counts as
  // finished. It is not tried again until the caption or the font, apart from its colour, changes.
  ink.Valid = true;
  // Text 16 high gets a margin of 12 on each side. The margin is taken off again when runs are
  // stored, so ink left of or above the text's box has negative offsets.
  const int pad = 4 + M.Size.Height / 2;
  plat::Bitmap32 b;  // clear
  if (!b.Resize(M.Size.Width + 2 * pad, M.Size.Height + 2 * pad)) return;
  plat::Font32 white = Font;
  white.Color = 0xFFFFFF;
  plat::DrawText(b, {0, 0, b.Width, b.Height}, pad, pad, white, M.Text);
  for (int y = 0; y < b.Height; ++y) {
    const std::uint32_t* row = b.Row(y);
    for (int x = 0; x < b.Width;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      TInkRun r;
      r.Y = y - pad;
      r.X0 = x - pad;
      r.Offset = ink.Coverage.size();
      // Coverage of all runs lies in one array, back to back; Offset was taken before this loop
      // and marks where this run begins.
      for (; x < b.Width && (row[x] >> 24) != 0; ++x) ink.Coverage.push_back(static_cast<std::uint8_t>(row[x] >> 24));
      r.X1 = x - pad;
      ink.Runs.push_back(r);
    }
  }
}

// Walks the stored runs, cuts each to the clip and blends the colour by coverage times opacity.
// Groups of four opaque pixels take the vector path where SSE2 is there; the loop after it
// finishes the run one pixel at a time with the same rounding, so a run may change over at any
// pixel.
void TD2_Lable::BlendInk(TD2_Canvas& Canvas, int X, int Y, const TInk& Ink, std::uint32_t Color,
                         std::uint8_t Alpha) {
  plat::Bitmap32& dst = Canvas.Buffer;
  const plat::Rect clip = plat::IntersectRect(Canvas.Clip, {0, 0, dst.Width, dst.Height});
  if (clip.IsEmpty()) return;
  // the coverage at the opacity, looked up
  std::array<std::uint8_t, 256> scale;
  for (int c = 0; c < 256; ++c)
    scale[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(Alpha == 255 ? c : (c * Alpha + 127) / 255);
  const std::uint32_t s = 0xFF000000u | (Color & 0xFFFFFFu);
  const std::uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i c127 = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i opaque = _mm_set1_epi32(255);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i sv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);  // two pixels' channels
#endif
  for (const TInkRun& r : Ink.Runs) {
    const int y = Y + r.Y;
    if (y < clip.Top || y >= clip.Bottom) continue;
    const int x0 = std::max(X + r.X0, clip.Left), x1 = std::min(X + r.X1, clip.Right);
    if (x0 >= x1) continue;
    // Skips the coverage of pixels cut off on the left. With X = 10, X0 = -3 and the clip starting
    // at 9, the run would begin at 7, so x0 is 9 and the first 2 values are passed over.
    const std::uint8_t* cov = Ink.Coverage.data() + r.Offset + (x0 - X - r.X0);
    std::uint32_t* d = dst.Row(y) + x0;
    const int n = x1 - x0;
    int i = 0;
#if defined(__SSE2__)
    // Four pixels over opaque ones at a time: each channel
    // (s * a + d * (255 - a) + 127) / 255, the division as
    // (x + 1 + (x >> 8)) >> 8, which is exact over these values.
    for (; i + 4 <= n; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      // One pixel that isn't opaque among the four ends the vector loop for this run, and the rest
      // goes through the loop below, which can blend onto transparent pixels.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), opaque)) != 0xFFFF) break;
      const short a0 = scale[cov[i]], a1 = scale[cov[i + 1]], a2 = scale[cov[i + 2]], a3 = scale[cov[i + 3]];
      const __m128i alo = _mm_set_epi16(a1, a1, a1, a1, a0, a0, a0, a0);
      const __m128i ahi = _mm_set_epi16(a3, a3, a3, a3, a2, a2, a2, a2);
      const auto mix = [&](__m128i dd, __m128i a) {
        // The two weights add up to 255, so the sum is at most 255 * 255 + 127 = 65152 and fits an
        // unsigned 16-bit lane, as does the correction added next. For s = 200, a = 100, d = 50 it
        // is 27877, and (27877 + 1 + 108) >> 8 gives 109, the same as 27877 / 255.
        __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sv, a), _mm_mullo_epi16(dd, _mm_sub_epi16(c255, a))), c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
      };
      const __m128i lo = mix(_mm_unpacklo_epi8(dv, zero), alo);
      const __m128i hi = mix(_mm_unpackhi_epi8(dv, zero), ahi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
#endif
    for (; i < n; ++i) {
      const std::uint32_t a = scale[cov[i]];
      const std::uint32_t dv = d[i];
      if (a == 0) continue;
      if (a == 255) {
        d[i] = s;
      } else if ((dv >> 24) == 255) {
        // over an opaque pixel: the same rounding as the general blend
        const std::uint32_t na = 255 - a;
        const std::uint32_t r8 = (sr * a + ((dv >> 16) & 255) * na + 127) / 255;
        const std::uint32_t g8 = (sg * a + ((dv >> 8) & 255) * na + 127) / 255;
        const std::uint32_t b8 = (sb * a + (dv & 255) * na + 127) / 255;
        d[i] = 0xFF000000u | (r8 << 16) | (g8 << 8) | b8;
      } else {
        // Pixels that are not fully opaque also need their alpha worked out, which the opaque
        // formula above takes as 255.
        d[i] = plat::BlendPixel(s, dv, a);
      }
    }
  }
}

TD2_Lable2::TD2_Lable2(TD2_Manager& Owner) : TD2_Lable(Owner) {}

// The clamp comes before the narrowing cast, which would otherwise wrap: 300 would become 44
// instead of 255.
std::uint8_t TD2_Lable2::TextAlpha() const { return static_cast<std::uint8_t>(std::clamp(Opacity, 0, 255)); }

// ---- Td2_10Num ----

Td2_10Num::Td2_10Num(TD2_Manager& Owner) : TD2_Base(Owner) {}

void Td2_10Num::LoadDigits(const Utf8String& FileName) {
  // A failed load leaves the frames empty, so a later call may try again; after a successful one
  // further calls do nothing.
  if (DigitsLoaded()) return;
  plat::TBitmap32 strip;
  if (!LoadLayerPicture(FileName, strip)) return;
  frames_ = CutStrip(strip, 10);
  // Before the frames were there the layer had no width or height; setting the same value again
  // gives it its size.
  SetValue(value_);
}

void Td2_10Num::SetValue(std::int32_t Value) {
  value_ = Value;
  // The sign is dropped here as in Paint, so -250 is as wide as 250: three frames.
  const int count = static_cast<int>(DigitsOf(static_cast<std::uint64_t>(std::llabs(Value))).size());
  const int fw = frames_.empty() ? 0 : frames_[0].Width, fh = frames_.empty() ? 0 : frames_[0].Height;
  TFloatRect r = Location();
  r.Right = r.Left + static_cast<double>(count) * fw;
  r.Bottom = r.Top + fh;
  SetLocation(r);
}

// Horizontal distance from the layer's left edge to where the digits start, used by both Paint and
// PaintBounds. Right alignment moves them left by the layer's whole width, so Left() serves as the
// right edge. For centring, four digits 20 wide give -80 / 2 + 21 = -19.
int Td2_10Num::Shift() const {
  if (frames_.empty()) return 0;
  const int n = static_cast<int>(DigitsOf(static_cast<std::uint64_t>(std::llabs(value_))).size());
  if (Align == 2) return -(n * frames_[0].Width) / 2 + 21;
  if (Align == 1) return -Width();
  return 0;
}

plat::Rect Td2_10Num::PaintBounds() const {
  plat::Rect r = PixelRect();
  const int s = Shift();
  return {r.Left + s, r.Top, r.Right + s, r.Bottom};
}

void Td2_10Num::Paint(TD2_Canvas& Canvas) {
  if (frames_.size() != 10) return;
  // only the digits are drawn (a minus sign has no picture)
  const std::vector<int> d = DigitsOf(static_cast<std::uint64_t>(std::llabs(value_)));
  const int fw = frames_[0].Width, n = static_cast<int>(d.size());
  const int shift = Shift();
  for (int i = 0; i < n; ++i)
    DrawLayerBitmap(Canvas, Left() + i * (fw - 4) + shift, Top(), frames_[static_cast<std::size_t>(d[i])]);
}

// ---- Td2_Num ----

Td2_Num::Td2_Num(TD2_Manager& Owner) : TD2_Base(Owner) {}

void Td2_Num::LoadDigits(const Utf8String& FileName) {
  if (DigitsLoaded()) return;
  plat::TBitmap32 strip;
  if (!LoadLayerPicture(FileName, strip)) return;
  frames_ = CutStrip(strip, 12);
  SetValue(value_);
}

// Splits the rounded amount into groups of four decimal digits and puts a sign's frame after each
// higher group. 123450000 gives 1, sign 11, 2 3 4 5, sign 10, 0. A middle group of zero is left
// out with its sign, the last group is written even when zero, and groups carry no leading zeros,
// so 100000005 gives 1, sign 11, 5.
std::vector<int> Td2_Num::Glyphs(double Value) {
  // the largest amount money holds, in whole units
  constexpr double kMaxMoney = 922337203685477.0;
  // The range is checked before llrint, whose result is unspecified for values that do not fit.
  // The empty list tells SetValue to keep its old state.
  if (!std::isfinite(Value) || std::fabs(Value) > kMaxMoney) return {};
  const long long r = std::llrint(std::nearbyint(Value));
  const std::uint64_t a = static_cast<std::uint64_t>(r < 0 ? -r : r);  // no picture for a minus sign
  std::vector<int> g;
  const auto put = [&g](std::uint64_t v) {
    for (int d : DigitsOf(v)) g.push_back(d);
  };
  if (a / 100000000 != 0) {
    put(a / 100000000);
    g.push_back(kHundredMillion);
    if ((a % 100000000) / 10000 > 0) {
      put((a % 100000000) / 10000);
      g.push_back(kTenThousand);
    }
  } else if (a / 10000 != 0) {
    put(a / 10000);
    g.push_back(kTenThousand);
  }
  put(a % 10000);
  return g;
}

void Td2_Num::SetValue(double Value) {
  std::vector<int> g = Glyphs(Value);
  if (g.empty()) return;  // keeps the picture shown before
  value_ = Value;
  glyphs_ = std::move(g);
  // as wide as the rounded amount's decimal text
  const long long r = std::llrint(std::nearbyint(Value));
  // Counts characters, a minus sign included, and not the unit signs: 12345 makes the layer five
  // frames wide while six glyphs are drawn.
  const int len = static_cast<int>(std::to_string(r).size());
  const int fw = frames_.empty() ? 0 : frames_[0].Width, fh = frames_.empty() ? 0 : frames_[0].Height;
  TFloatRect rect = Location();
  rect.Right = rect.Left + static_cast<double>(len) * fw;
  rect.Bottom = rect.Top + fh;
  SetLocation(rect);
  // The amount can change while its width stays the same, so a repaint is asked for whatever the
  // location does.
  Changed();
}

plat::Rect Td2_Num::PaintBounds() const {
  plat::Rect r = PixelRect();
  const int fw = frames_.empty() ? 0 : frames_[0].Width;
  const int s = Align == 1 ? -Width() : 0;
  // The right edge is stretched to the last glyph, because the unit signs can carry the row beyond
  // the layer's own width.
  return {r.Left + s, r.Top, std::max(r.Right, r.Left + s + fw * static_cast<int>(glyphs_.size())), r.Bottom};
}

void Td2_Num::Paint(TD2_Canvas& Canvas) {
  if (frames_.size() != 12) return;
  const int fw = frames_[0].Width;
  int x = Left() + (Align == 1 ? -Width() : 0);
  for (int g : glyphs_) {
    DrawLayerBitmap(Canvas, x, Top(), frames_[static_cast<std::size_t>(g)]);
    x += fw;
  }
}

// ---- TD2_PathImage ----

TD2_PathImage::TD2_PathImage(TD2_Manager& Owner) : TD2_Image(Owner) { Loaded = true; }

void TD2_PathImage::StartPath() {
  Running = true;
  Index = 0;
  LastTick = plat::GetTickCount();
  if (Path.Count() > 0) FollowPoint(Path.Get(0));
  Changed();
}

// Moves on by at most one point per call, once more than the current delay has passed, then places
// the layer on the point to show. Past the last point a looping path starts over; otherwise it
// stops and stays on its last point.
void TD2_PathImage::Tick() {
  if (!Running) return;
  const std::uint32_t now = plat::GetTickCount();
  // Unsigned subtraction gives the right interval even when the tick counter wraps: from
  // 0xFFFFFFF0 to 0x10 is 32. A negative delay moves on at each tick.
  if (Delay < 0 || now - LastTick > static_cast<std::uint32_t>(Delay)) {
    LastTick = now;
    ++Index;
  }
  if (Index >= Path.Count()) {
    if (Loop && Path.Count() > 0) {
      Index = 0;
    } else {
      Running = false;
    }
  }
  if (Running) Delay = Path.Get(Index).Delay;
  // Once stopped, Index equals the point count, which is no valid point, so the last one is used.
  // PaintBounds and Paint choose their point in the same way.
  if (Path.Count() > 0) FollowPoint(Path.Get(Running ? Index : Path.Count() - 1));
  Changed();
}

void TD2_PathImage::FollowPoint(const TPathPoint& P) {
  if (P.X == Left() && P.Y == Top()) return;
  SetLeftTop(P.X, P.Y);
}

// Taken from the path's point rather than the location, because Paint draws there too and the path
// may change between ticks.
plat::Rect TD2_PathImage::PaintBounds() const {
  if (Path.Count() == 0) return TD2_Image::PaintBounds();
  const TPathPoint p = Path.Get(Running ? Index : Path.Count() - 1);
  const plat::TBitmap32& b = Picture();
  return {p.X, p.Y, p.X + b.Width, p.Y + b.Height};
}

void TD2_PathImage::Paint(TD2_Canvas& Canvas) {
  if (Path.Count() == 0) {
    DrawLayerBitmap(Canvas, Left(), Top(), Picture());
    return;
  }
  const TPathPoint p = Path.Get(Running ? Index : Path.Count() - 1);
  // Changing the master alpha on a shared picture would fade it in other layers as well, hence the
  // layer's own copy.
  plat::TBitmap32& b = Bitmap();  // drawn at the point's opacity: its own
  b.SetMasterAlpha(static_cast<std::uint8_t>(std::clamp(p.Opacity, 0, 255)));
  DrawLayerBitmap(Canvas, p.X, p.Y, b);
  // Back to full opacity, so the point's fade does not stay on the bitmap after this paint.
  b.SetMasterAlpha(255);
}
