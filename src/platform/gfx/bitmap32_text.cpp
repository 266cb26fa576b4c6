// One-line text of the drawing bitmap: pango shapes and measures, cairo
// renders the coverage into an 8-bit mask, and the font colour is blended
// through it here, so text lands on straight-alpha pixels like any draw.
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bitmap32.h"
#include "text.h"
#include "textlayout.h"
#include "vector32.h"

namespace plat {

namespace {

constexpr int kMaxTextUnits = 4096;  // longer texts are cut: one line never needs more
constexpr int kMaxFontPixels = 512;

struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;

// Measuring needs a context but no pixels.
cairo_t* MeasureContext() {
  static std::unique_ptr<cairo_t, CairoFree> ctx = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* c = cairo_create(s);
    cairo_surface_destroy(s);
    return std::unique_ptr<cairo_t, CairoFree>(c);
  }();
  return ctx.get();
}

LayoutPtr MakeLayout(cairo_t* cr, const Font32& font, const UnicodeString& text) {
  SetupFonts();
  PangoLayout* layout = NewGreyLayout(cr, true);

  PangoFontDescription* fd = pango_font_description_new();
  const Utf8String family = ToUtf8(font.Name);
  pango_font_description_set_family(fd, family.empty() ? "Tahoma" : family.c_str());
  // points at 96 pixels per inch
  const int px = std::clamp(int(std::lround(std::abs(font.Size) * 96.0 / 72.0)), 1, kMaxFontPixels);
  pango_font_description_set_absolute_size(fd, px * PANGO_SCALE);
  if (font.Bold) pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
  if (font.Italic) pango_font_description_set_style(fd, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);

  // one line: line breaks show as blanks
  UnicodeString line(CutUtf16(text, kMaxTextUnits));
  for (char16_t& c : line)
    if (c == u'\r' || c == u'\n') c = u' ';
  const Utf8String utf8 = ToUtf8(line);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (font.Underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return LayoutPtr(layout);
}

TextSize LogicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return {std::max(logical.width, 0), std::max(logical.height, 0)};
}

bool IsCjk(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

// ---- what a text in a font measures and covers, kept ------------------------------
//
// Skinned windows measure and draw the same captions at every paint. A
// text's size and its glyphs' coverage depend only on the font (its colour
// aside), the text and the fonts installed: each is kept per thread until
// a font is added or another font map taken, and the lot is dropped when
// it grows past its bound.

namespace {

std::atomic<unsigned> g_fontGeneration{0};

constexpr std::size_t kKeptSizes = 4096;
constexpr std::size_t kKeptMaskBytes = std::size_t{8} << 20;
constexpr int kMaxKeptMaskPixels = 256 * 1024;

std::u16string TextKey(const Font32& font, const UnicodeString& text) {
  std::u16string k;
  k.reserve(font.Name.size() + text.size() + 4);
  k += font.Name;
  k += u'\0';
  k += static_cast<char16_t>(static_cast<unsigned>(font.Size) & 0xffffu);
  k += static_cast<char16_t>(static_cast<unsigned>(font.Size) >> 16);
  k += static_cast<char16_t>((font.Bold ? 1 : 0) | (font.Italic ? 2 : 0) | (font.Underline ? 4 : 0));
  k += text;
  return k;
}

// The glyphs of a text drawn at (0, 0): their coverage over the box from
// (Left, Top), Width x Height.
struct TKeptMask {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<unsigned char> Coverage;
};

struct TKeptText {
  unsigned Generation = 0;
  std::unordered_map<std::u16string, TextSize> Sizes;
  // a mask handed out stays where it is until the next one is made
  std::unordered_map<std::u16string, TKeptMask> Masks;
  std::size_t MaskBytes = 0;

  // This thread's, emptied when the fonts changed since.
  static TKeptText& Current() {
    thread_local TKeptText kept;
    const unsigned g = g_fontGeneration.load(std::memory_order_acquire);
    if (kept.Generation != g) {
      kept.Sizes.clear();
      kept.Masks.clear();
      kept.MaskBytes = 0;
      kept.Generation = g;
    }
    return kept;
  }
};

TextSize MeasureNow(const Font32& font, const UnicodeString& text) {
  if (text.empty()) {
    // the height of a line still counts
    TextSize s = LogicalSize(MakeLayout(MeasureContext(), font, u" ").get());
    return {0, s.Height};
  }
  return LogicalSize(MakeLayout(MeasureContext(), font, text).get());
}

// The glyph box of a laid-out text drawn at (0, 0): ink and logical
// extents with a pixel to spare.
Rect GlyphBox(PangoLayout* layout) {
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  return {std::min(ink.x, logical.x) - 1, std::min(ink.y, logical.y) - 1,
          std::max(ink.x + ink.width, logical.x + logical.width) + 1,
          std::max(ink.y + ink.height, logical.y + logical.height) + 1};
}

// Renders the coverage of the glyphs drawn at (x, y) over box (in the
// same coordinates) into an 8-bit mask; null when cairo cannot.
cairo_surface_t* RenderCoverage(PangoLayout* layout, int x, int y, const Rect& box) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  {
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(mask));
    pango_cairo_update_layout(cr.get(), layout);
    cairo_move_to(cr.get(), x - box.Left, y - box.Top);
    pango_cairo_show_layout(cr.get(), layout);
  }
  cairo_surface_flush(mask);
  return mask;
}

// The kept coverage of a text, made on its first draw; null for a text too
// large to keep (it is drawn straight). Valid until the next call.
const TKeptMask* KeptMask(const Font32& font, const UnicodeString& text) {
  TKeptText& kept = TKeptText::Current();
  std::u16string key = TextKey(font, text);
  if (auto it = kept.Masks.find(key); it != kept.Masks.end()) return &it->second;
  LayoutPtr layout = MakeLayout(MeasureContext(), font, text);
  const Rect g = GlyphBox(layout.get());
  if (g.IsEmpty() || std::int64_t{g.Width()} * g.Height() > kMaxKeptMaskPixels) return nullptr;
  cairo_surface_t* surface = RenderCoverage(layout.get(), 0, 0, g);
  if (!surface) return nullptr;
  TKeptMask m{g.Left, g.Top, g.Width(), g.Height(), {}};
  m.Coverage.resize(std::size_t(m.Width) * std::size_t(m.Height));
  const unsigned char* cov = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < m.Height; ++row)
    std::copy_n(cov + std::size_t(row) * std::size_t(stride), m.Width,
                m.Coverage.begin() + std::ptrdiff_t(std::size_t(row) * std::size_t(m.Width)));
  cairo_surface_destroy(surface);
  const std::size_t bytes = m.Coverage.size() + key.size() * sizeof(char16_t);
  if (kept.MaskBytes + bytes > kKeptMaskBytes) {
    kept.Masks.clear();
    kept.MaskBytes = 0;
  }
  kept.MaskBytes += bytes;
  return &kept.Masks.emplace(std::move(key), std::move(m)).first->second;
}

// The font colour through a coverage mask onto dst over box; (ox, oy) is
// where the mask's first pixel lands.
void BlendCoverage(Bitmap32& dst, const Rect& box, const unsigned char* cov, std::size_t stride, int ox, int oy,
                   const Font32& font) {
  const std::uint32_t color = 0xff000000u | (font.Color & 0xffffffu);
  for (int row = box.Top; row < box.Bottom; ++row) {
    const unsigned char* c = cov + std::size_t(row - oy) * stride + std::size_t(box.Left - ox);
    std::uint32_t* d = dst.Row(row) + box.Left;
    for (int i = 0; i < box.Width(); ++i)
      if (c[i]) d[i] = BlendPixel(color, d[i], c[i]);
  }
}

}  // namespace

void ForgetKeptText() { g_fontGeneration.fetch_add(1, std::memory_order_acq_rel); }

TextSize MeasureText(const Font32& font, const UnicodeString& text) {
  TKeptText& kept = TKeptText::Current();
  std::u16string key = TextKey(font, text);
  if (auto it = kept.Sizes.find(key); it != kept.Sizes.end()) return it->second;
  const TextSize s = MeasureNow(font, text);
  if (kept.Sizes.size() >= kKeptSizes) kept.Sizes.clear();
  kept.Sizes.emplace(std::move(key), s);
  return s;
}

void DrawText(Bitmap32& dst, const Rect& clip, int x, int y, const Font32& font, const UnicodeString& text) {
  if (text.empty() || dst.Empty()) return;
  const auto inside = [&](const Rect& glyphs) {
    return Rect{std::max({glyphs.Left, clip.Left, 0}), std::max({glyphs.Top, clip.Top, 0}),
                std::min({glyphs.Right, clip.Right, dst.Width}), std::min({glyphs.Bottom, clip.Bottom, dst.Height})};
  };
  if (const TKeptMask* m = KeptMask(font, text)) {
    const Rect glyphs{x + m->Left, y + m->Top, x + m->Left + m->Width, y + m->Top + m->Height};
    const Rect box = inside(glyphs);
    if (!box.IsEmpty())
      BlendCoverage(dst, box, m->Coverage.data(), std::size_t(m->Width), glyphs.Left, glyphs.Top, font);
    return;
  }
  // a text too large to keep: the coverage of the part inside the clip only
  LayoutPtr layout = MakeLayout(MeasureContext(), font, text);
  const Rect g = GlyphBox(layout.get());
  const Rect box = inside({x + g.Left, y + g.Top, x + g.Right, y + g.Bottom});
  if (box.IsEmpty()) return;
  cairo_surface_t* mask = RenderCoverage(layout.get(), x, y, box);
  if (!mask) return;
  BlendCoverage(dst, box, cairo_image_surface_get_data(mask), std::size_t(cairo_image_surface_get_stride(mask)),
                box.Left, box.Top, font);
  cairo_surface_destroy(mask);
}

UnicodeString EllipsizeWord(const Font32& font, const UnicodeString& text, int width) {
  if (MeasureText(font, text).Width <= width) return text;
  static const UnicodeString kDots = u"...";
  const auto fits = [&](std::size_t n) {
    UnicodeString t = text.substr(0, n);
    while (!t.empty() && IsBlank(t.back())) t.pop_back();
    return MeasureText(font, t + kDots).Width <= width;
  };
  // The places a cut may fall: ends of words, then (for a first word that
  // is too long) ends of characters.
  std::vector<std::size_t> words, chars;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (IsLowSurrogate(text[i])) continue;
    chars.push_back(i);
    const bool blankStarts = IsBlank(text[i]) && !IsBlank(text[i - 1]);
    const bool cjkEdge = IsCjk(text[i]) || IsCjk(text[i - 1]);
    if (blankStarts || (cjkEdge && !IsBlank(text[i]) && !IsBlank(text[i - 1]))) words.push_back(i);
  }
  // Longer starts are wider: the last place that fits is found by halving.
  const auto longest = [&](const std::vector<std::size_t>& at) -> std::size_t {
    std::size_t lo = 0, hi = at.size();  // at[0 .. lo) fit
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (fits(at[mid])) lo = mid + 1;
      else hi = mid;
    }
    return lo == 0 ? 0 : at[lo - 1];
  };
  std::size_t cut = longest(words);
  if (cut == 0) cut = longest(chars);
  UnicodeString t = text.substr(0, cut);
  while (!t.empty() && IsBlank(t.back())) t.pop_back();
  return t + kDots;
}

namespace {
std::mutex g_warmLock;
PangoFontMap* g_warm = nullptr;  // a helper thread's font map, fonts loaded
}  // namespace

void WarmFontsWith(const std::function<void()>& LayOut) {
  SetupFonts();
  LayOut();
  PangoFontMap* map = pango_cairo_font_map_get_default();  // this thread's, as the layouts used
  {
    std::lock_guard<std::mutex> g(g_warmLock);
    if (g_warm) g_object_unref(g_warm);
    g_warm = PANGO_FONT_MAP(g_object_ref(map));
  }
  // The map is the GUI thread's from now on: a later text of this thread
  // (a helper the process keeps) lays out on a map of its own.
  pango_cairo_font_map_set_default(nullptr);
}

void WarmFonts(const std::vector<Font32>& fonts) {
  if (fonts.empty()) return;
  WarmFontsWith([&fonts] {
    // a context of this thread's own: the measuring one is the GUI thread's
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(s));
    cairo_surface_destroy(s);
    for (const Font32& f : fonts) LogicalSize(MakeLayout(cr.get(), f, u"国W0,").get());
  });
}

bool AdoptWarmFonts() {
  PangoFontMap* map = nullptr;
  {
    std::lock_guard<std::mutex> g(g_warmLock);
    std::swap(map, g_warm);
  }
  if (!map) return false;
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
  g_object_unref(map);
  ForgetKeptText();
  return true;
}

// ---- text as glyph outlines ---------------------------------------------------------

void DrawTextPath(Bitmap32& dst, const Rect& clip, int x, int y, const Font32& font, const UnicodeString& text,
                  std::uint32_t color, const TextShadow* shadow) {
  if (text.empty() || dst.Empty()) return;
  if (shadow && !(std::isfinite(shadow->Dx) && std::isfinite(shadow->Dy) && std::abs(shadow->Dx) < 1e5 &&
                  std::abs(shadow->Dy) < 1e5))
    shadow = nullptr;
  LayoutPtr layout = MakeLayout(MeasureContext(), font, text);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  Rect glyphs{x + std::min(ink.x, logical.x) - 1, y + std::min(ink.y, logical.y) - 1,
              x + std::max(ink.x + ink.width, logical.x + logical.width) + 1,
              y + std::max(ink.y + ink.height, logical.y + logical.height) + 1};
  if (shadow && (shadow->Color >> 24) != 0) {
    glyphs.Left += std::min(0, int(std::floor(shadow->Dx)));
    glyphs.Top += std::min(0, int(std::floor(shadow->Dy)));
    glyphs.Right += std::max(0, int(std::ceil(shadow->Dx)));
    glyphs.Bottom += std::max(0, int(std::ceil(shadow->Dy)));
  } else {
    shadow = nullptr;
  }
  const Rect box{std::max({glyphs.Left, clip.Left, 0}), std::max({glyphs.Top, clip.Top, 0}),
                 std::min({glyphs.Right, clip.Right, dst.Width}), std::min({glyphs.Bottom, clip.Bottom, dst.Height})};
  if (box.IsEmpty()) return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(), box.Height());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  {
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(s));
    cairo_t* c = cr.get();
    pango_cairo_update_layout(c, layout.get());
    const auto rgba = [c](std::uint32_t v) {
      cairo_set_source_rgba(c, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0,
                            (v >> 24) / 255.0);
    };
    cairo_move_to(c, x - box.Left, y - box.Top);
    pango_cairo_layout_path(c, layout.get());
    rgba(color);
    cairo_fill_preserve(c);
    if (shadow) {
      // the shadow goes only where the glyphs are not
      cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_new_sub_path(c);
      cairo_rectangle(c, 0, 0, box.Width(), box.Height());
      cairo_clip(c);
      cairo_move_to(c, x - box.Left + shadow->Dx, y - box.Top + shadow->Dy);
      pango_cairo_layout_path(c, layout.get());
      cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
      rgba(shadow->Color);
      cairo_fill(c);
    } else {
      cairo_new_path(c);
    }
  }
  cairo_surface_flush(s);
  BlendPremultiplied(dst, box.Left, box.Top, cairo_image_surface_get_data(s), box.Width(), box.Height(),
                     cairo_image_surface_get_stride(s));
  cairo_surface_destroy(s);
}

PangoLayout* NewGreyLayout(cairo_t* cr, bool WholePixelAdvances) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* ctx = pango_layout_get_context(layout);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, WholePixelAdvances ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, fo);
  cairo_font_options_destroy(fo);
  if (!WholePixelAdvances) pango_context_set_round_glyph_positions(ctx, FALSE);
  pango_layout_context_changed(layout);
  return layout;
}

}  // namespace plat
