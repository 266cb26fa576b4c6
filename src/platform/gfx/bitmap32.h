// The drawing bitmap of the skinned frameworks: a straight-alpha Bitmap32
// that carries how it is drawn onto others (opaque copy or alpha blend, a
// master alpha, the stretch filter), its clip rectangle and outer colour,
// and a font for one-line text.
//
// Every pixel loop is our own. Each stretch filter has a plain reference
// function beside the fast one; the two give the same bytes (tests hold
// them to it). Text is laid out by pango and its coverage blended here;
// text runs on the GUI thread only (the font map is shared), drawing
// without text on any thread that owns the bitmaps.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gfx.h"
#include "types.h"

namespace plat {

enum class DrawMode { Opaque, Blend };
// Nearest: the source pixel under each destination pixel's centre.
// Draft: the average of the source pixels a destination pixel covers when
// shrinking, nearest when enlarging. Linear: bilinear between pixel centres.
enum class StretchFilter { Nearest, Draft, Linear };

struct Font32 {
  UnicodeString Name = u"Tahoma";
  int Size = 8;                   // points, at 96 pixels per inch
  bool Bold = false;
  bool Underline = false;
  std::uint32_t Color = 0;        // 0x00RRGGBB; text is drawn opaque
  bool Italic = false;
  bool operator==(const Font32&) const = default;
};

struct TextSize {
  int Width = 0, Height = 0;
};

class TBitmap32 : public Bitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int w, int h) { (void)SetSize(w, h); }

  // New size (contents undefined, cleared to 0); the clip rectangle becomes
  // the whole bitmap. False and an empty bitmap when the size is refused.
  [[nodiscard]] bool SetSize(int w, int h);
  Rect BoundsRect() const { return {0, 0, Width, Height}; }

  DrawMode GetDrawMode() const { return drawMode_; }
  void SetDrawMode(DrawMode m) { drawMode_ = m; }
  std::uint8_t MasterAlpha() const { return masterAlpha_; }
  void SetMasterAlpha(std::uint8_t a) { masterAlpha_ = a; }
  StretchFilter GetStretchFilter() const { return filter_; }
  void SetStretchFilter(StretchFilter f) { filter_ = f; }
  // Drawing into this bitmap stays inside the clip rectangle (always within
  // the bitmap); reading with PixelS outside it gives the outer colour.
  Rect ClipRect() const;
  void SetClipRect(const Rect& r);
  void ResetClipRect() { clip_ = kWhole; }
  std::uint32_t OuterColor() const { return outer_; }
  void SetOuterColor(std::uint32_t c) { outer_ = c; }
  Font32& Font() { return font_; }
  const Font32& Font() const { return font_; }

  // The pixel, or the outer colour outside the clip rectangle.
  std::uint32_t PixelS(int x, int y) const;
  void Clear(std::uint32_t color);
  // Fills r (clipped) with the colour as it stands, no blending.
  void FillRect(const Rect& r, std::uint32_t color);
  // A one-pixel outline just inside r (clipped).
  void FrameRect(const Rect& r, std::uint32_t color);

  // Draws srcRect of src stretched into dstRect of this bitmap with src's
  // draw mode, master alpha and filter. Source pixels outside src are never
  // read: the destination pixels they would give are left alone.
  void Draw(const Rect& dstRect, const Rect& srcRect, const TBitmap32& src);
  // Unscaled, the whole of src with its top-left corner at (x, y).
  void Draw(int x, int y, const TBitmap32& src);

  // Logical size of one line of text in this bitmap's font.
  TextSize TextExtent(const UnicodeString& text) const;
  // One line with its top-left corner at (x, y), clipped to the clip
  // rectangle; the background stays.
  void Textout(int x, int y, const UnicodeString& text);
  // One line at the top-left of r, clipped to r; with wordEllipsis a text
  // too wide for r is cut at a word boundary and ends in "...".
  enum class Ellipsis { None, Word };
  void Textout(const Rect& r, const UnicodeString& text, Ellipsis how = Ellipsis::None);

 private:
  static constexpr Rect kWhole{0, 0, 0x7fffffff, 0x7fffffff};
  DrawMode drawMode_ = DrawMode::Opaque;
  std::uint8_t masterAlpha_ = 255;
  StretchFilter filter_ = StretchFilter::Nearest;
  Rect clip_ = kWhole;
  std::uint32_t outer_ = 0;
  Font32 font_;
};

// How src's pixels land on a destination; what TBitmap32 takes from src.
struct DrawSettings {
  DrawMode Mode = DrawMode::Opaque;
  std::uint8_t MasterAlpha = 255;
  StretchFilter Filter = StretchFilter::Nearest;
  static DrawSettings Of(const TBitmap32& src) {
    return {src.GetDrawMode(), src.MasterAlpha(), src.GetStretchFilter()};
  }
};

// The stretched draw on any straight-alpha picture (a window surface too),
// clipped to clip: the fast form and its plain reference.
void StretchDraw(Bitmap32& dst, const Rect& clip, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 const DrawSettings& how);
void StretchDrawReference(Bitmap32& dst, const Rect& clip, const Rect& dstRect, const Bitmap32& src,
                          const Rect& srcRect, const DrawSettings& how);

// One source pixel over a destination pixel at alpha a (0..255, the
// source's alpha already times the master alpha): straight-alpha "over".
std::uint32_t BlendPixel(std::uint32_t src, std::uint32_t dst, std::uint32_t a);

// Text on any straight-alpha picture, clipped to clip. Sizes and glyph
// coverage are kept per thread for the texts met before (the colour is no
// part of them) until ForgetKeptText.
TextSize MeasureText(const Font32& font, const UnicodeString& text);
// Drops what every thread kept of texts: the fonts on hand changed.
void ForgetKeptText();
void DrawText(Bitmap32& dst, const Rect& clip, int x, int y, const Font32& font, const UnicodeString& text);
// The longest start of text, cut after a whole word (or, when not even the
// first word fits, after whole characters), that with "..." added fits in
// width; the text itself when it fits. Words end at blanks and around
// CJK characters, which stand alone.
UnicodeString EllipsizeWord(const Font32& font, const UnicodeString& text, int width);

// Fonts loaded ahead, the one exception to text on the GUI thread:
// WarmFonts lays out a sample in each font on a helper thread's own font
// map (a thread's first text in a font pays for the font's sort and face),
// which it hands over (its next text has a map of its own); AdoptWarmFonts,
// on the GUI thread once WarmFonts has returned (the caller orders the
// two), makes that map the GUI thread's. False when nothing was warmed.
void WarmFonts(const std::vector<Font32>& fonts);
// The same for text that other code lays out with pango and cairo (with
// font options of its own): LayOut lays its samples out on the calling
// helper thread.
void WarmFontsWith(const std::function<void()>& LayOut);
bool AdoptWarmFonts();

}  // namespace plat
