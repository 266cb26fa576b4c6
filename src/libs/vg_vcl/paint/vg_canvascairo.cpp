// The platform canvas: cairo draws into the bitmap's own pixels (wrapped,
// not copied) or into an off-screen buffer; pango lays out, measures, wraps
// and outlines text. A transform that cannot be inverted (a scale of 0 from
// an animation, a zero-size target) is never handed to cairo: drawing is
// skipped while it is current, and a context that fell into an error state
// anyway is replaced by a fresh one.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bitmap32.h"
#include "gfx.h"
#include "log.h"
#include "text.h"
#include "textlayout.h"
#include "vg_canvas.h"

namespace {

struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_matrix_t ToCairo(const TvgMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
  return c;
}

bool Invertible(const TvgMatrix& m) {
  const double det = static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21;
  return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.m31) && std::isfinite(m.m32);
}

bool FiniteRect(const TvgRect& r) {
  return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

void Channels(TvgColor c, double& r, double& g, double& b, double& a) {
  a = (c >> 24) / 255.0;
  r = ((c >> 16) & 0xFF) / 255.0;
  g = ((c >> 8) & 0xFF) / 255.0;
  b = (c & 0xFF) / 255.0;
}

// Pango breaks a paragraph into lines item by item, and for each line it
// sums the widths of the rest of the current item: a long text laid out as
// one item costs time quadratic in its length (a word of 100,000 characters
// takes half a minute to wrap), and past about two million pixels the sum
// overflows and the text is not wrapped at all. A long text to be wrapped
// is therefore prepared in two steps:
// - a run of more than 256 characters without a blank (which has to be cut
//   into lines anyway) gets a zero-width space every 64 characters, a break
//   opportunity that shows nothing;
// - the text is cut into items of a few hundred bytes, after a blank or such
//   a space, by giving every other piece a font-fallback attribute that is
//   the default already: the pieces look the same, they are only shaped
//   apart. (An item cut where no line may break makes pango overfill lines.)
// Neither step goes between a character and its combining marks or joiners.
constexpr std::size_t kLongRun = 256, kBreakEvery = 64, kItemBytes = 256;
constexpr gunichar kZeroWidthSpace = 0x200B;

bool IsBlank(gunichar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000; }

// Whether a character may start where c stands, after prev.
bool StartsCluster(gunichar prev, gunichar c) {
  if (g_unichar_ismark(c) || prev == 0x200D || c == 0x200D || c == 0x200C) return false;
  if (c >= 0x1F3FB && c <= 0x1F3FF) return false;  // emoji skin tones
  const auto regional = [](gunichar u) { return u >= 0x1F1E6 && u <= 0x1F1FF; };
  return !(regional(prev) && regional(c));
}

const char* NextChar(const char* p) { return g_utf8_next_char(p); }

Utf8String WithBreaksInLongRuns(Utf8String s) {
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  // Most texts have no such run: they pass untouched.
  std::size_t run = 0;
  bool long_run = false;
  for (const char* p = begin; p < end && !long_run; p = NextChar(p)) {
    run = IsBlank(g_utf8_get_char(p)) ? 0 : run + 1;
    long_run = run > kLongRun;
  }
  if (!long_run) return s;
  Utf8String out;
  out.reserve(s.size() + s.size() / 16);
  const char* run_start = begin;
  std::size_t run_length = 0;
  auto flush_run = [&](const char* run_end) {
    if (run_length <= kLongRun) {
      out.append(run_start, run_end);
      return;
    }
    std::size_t since = 0;
    gunichar prev = 0;
    for (const char* p = run_start; p < run_end; p = NextChar(p)) {
      const gunichar c = g_utf8_get_char(p);
      if (since >= kBreakEvery && StartsCluster(prev, c)) {
        out += "\u200B";  // kZeroWidthSpace
        since = 0;
      }
      out.append(p, NextChar(p));
      ++since;
      prev = c;
    }
  };
  for (const char* p = begin; p < end; p = NextChar(p)) {
    if (IsBlank(g_utf8_get_char(p))) {
      flush_run(p);
      out.append(p, NextChar(p));
      run_start = NextChar(p);
      run_length = 0;
    } else {
      ++run_length;
    }
  }
  flush_run(end);
  return out;
}

void SplitLongTextIntoItems(const Utf8String& utf8, PangoAttrList* attrs) {
  if (utf8.size() <= 4 * kItemBytes) return;
  const char* const begin = utf8.data();
  const char* const end = begin + utf8.size();
  const char* start = begin;  // of the current piece
  bool marked = false;        // whether the current piece carries the attribute
  auto close_piece = [&](const char* at) {
    if (marked) {
      PangoAttribute* a = pango_attr_fallback_new(TRUE);
      a->start_index = static_cast<guint>(start - begin);
      a->end_index = static_cast<guint>(at - begin);
      pango_attr_list_insert(attrs, a);
    }
    marked = !marked;
    start = at;
  };
  gunichar prev = 0;
  for (const char* p = begin; p < end; p = NextChar(p)) {
    const gunichar c = g_utf8_get_char(p);
    // Runs are never longer than 256 characters of four bytes between two
    // break opportunities, so pieces stay within a few kilobytes.
    if (static_cast<std::size_t>(p - start) >= kItemBytes && (IsBlank(prev) || prev == kZeroWidthSpace) &&
        StartsCluster(prev, c))
      close_piece(p);
    prev = c;
  }
  close_piece(end);
}

// A surface over a scene bitmap's pixels; nullptr for an empty bitmap.
// Drawn on, it writes to the bitmap's own pixels; as a source it only reads
// them, shared or not.
cairo_surface_t* SurfaceOf(TvgBitmap& b, bool drawnOn) {
  if (b.IsEmpty()) return nullptr;
  const std::uint32_t* bits = drawnOn ? b.StartLine() : std::as_const(b).StartLine();
  if (!bits) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bits)), CAIRO_FORMAT_ARGB32, b.Width(), b.Height(),
      b.Width() * 4);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

Single FontSize(Single size) { return std::isfinite(size) ? std::clamp(size, 0.5f, 4096.0f) : 11.0f; }
int WrapWidth(const TvgRect& rect) {
  const double w = std::max<double>(0, rect.Right - rect.Left);
  return static_cast<int>(std::min(w, 1e6) * PANGO_SCALE);
}

// The text in a font, laid out for use with cr as the canvas shows it (the
// caller drops the reference).
PangoLayout* NewTextLayout(cairo_t* cr, const AnsiString& Family, Single Size, TvgFontStyle st,
                           const UnicodeString& text, const TvgRect& rect, bool wrap, TvgTextAlign align) {
  PangoLayout* layout = plat::NewGreyLayout(cr, false);

  PangoFontDescription* fd = pango_font_description_new();
  const Utf8String family = plat::AnsiToUtf8(Family);
  pango_font_description_set_family(fd, family.c_str());
  const Single size = FontSize(Size);
  pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
  if (st == vgFontBold || st == vgFontBoldItalic) pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
  if (st == vgFontItalic || st == vgFontBoldItalic) pango_font_description_set_style(fd, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  const Utf8String utf8 = wrap ? WithBreaksInLongRuns(plat::ToUtf8(text)) : plat::ToUtf8(text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (st == vgFontUnderline || st == vgFontStrikeout)
    pango_attr_list_insert(attrs, st == vgFontUnderline ? pango_attr_underline_new(PANGO_UNDERLINE_SINGLE)
                                                        : pango_attr_strikethrough_new(TRUE));
  if (wrap) SplitLongTextIntoItems(utf8, attrs);
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  if (wrap) {
    pango_layout_set_width(layout, WrapWidth(rect));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, align == vgTextAlignCenter ? PANGO_ALIGN_CENTER
                                       : align == vgTextAlignFar  ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
  }
  return layout;
}

// What a text's layout depends on besides the cairo context: the text,
// the font and, for wrapped text, the width and the alignment.
struct TLayoutKey {
  UnicodeString Text;
  AnsiString Family;
  Single Size = 0;
  TvgFontStyle Style{};
  bool Wrap = false;
  int Width = 0;
  TvgTextAlign Align{};
  bool operator==(const TLayoutKey&) const = default;
};
struct TLayoutKeyHash {
  std::size_t operator()(const TLayoutKey& k) const {
    std::size_t h = std::hash<std::u16string_view>()(k.Text);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>()(k.Family));
    mix(std::hash<float>()(k.Size));
    mix(static_cast<std::size_t>(k.Style) << 16 ^ static_cast<std::size_t>(k.Wrap) << 8 ^
        static_cast<std::size_t>(k.Align));
    mix(static_cast<std::size_t>(k.Width));
    return h;
  }
};
// What pango took from a cairo context the last time the layout was
// brought to one: the matrix without its translation and the font options
// of the context's surface. pango lays the layout out again at every
// update, even to the same state, so a layout whose state holds is drawn
// as it is.
struct TLayoutState {
  double Xx = 0, Yx = 0, Xy = 0, Yy = 0;
  cairo_font_options_t* SurfaceOptions = nullptr;  // owned
};
struct TKeptLayout {
  TLayoutKey Key;
  PangoLayout* Layout = nullptr;  // owned
  TLayoutState State;
};

// The layouts kept by the canvases of one thread (pango's objects stay on
// the thread that made them), at most kMax; the one used longest ago goes
// first.
class TKeptLayouts {
 public:
  static constexpr std::size_t kMax = 512;
  // Longer texts (a pasted page, say) are laid out at each use and not
  // kept, so that what is kept stays small whatever the texts.
  static constexpr std::size_t kMaxText = 4096;
  PangoFontMap* Map = nullptr;  // the font map they were made with

  TKeptLayouts() = default;
  TKeptLayouts(const TKeptLayouts&) = delete;
  TKeptLayouts& operator=(const TKeptLayouts&) = delete;
  ~TKeptLayouts() { Clear(); }

  TKeptLayout* Find(const TLayoutKey& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    lru_.splice(lru_.end(), lru_, it->second);
    return &*it->second;
  }
  TKeptLayout& Add(TLayoutKey key, PangoLayout* layout) {
    if (lru_.size() >= kMax) {
      Forget(lru_.front());
      index_.erase(lru_.front().Key);
      lru_.pop_front();
    }
    lru_.push_back({std::move(key), layout, {}});
    index_.emplace(lru_.back().Key, std::prev(lru_.end()));
    return lru_.back();
  }
  void Clear() {
    for (TKeptLayout& e : lru_) Forget(e);
    index_.clear();
    lru_.clear();
  }

 private:
  static void Forget(TKeptLayout& e) {
    g_object_unref(e.Layout);
    if (e.State.SurfaceOptions) cairo_font_options_destroy(e.State.SurfaceOptions);
  }
  std::list<TKeptLayout> lru_;  // the one used last at the end
  std::unordered_map<TLayoutKey, std::list<TKeptLayout>::iterator, TLayoutKeyHash> index_;
};

TKeptLayouts& ThreadLayouts() {
  thread_local TKeptLayouts kept;
  return kept;
}

class TvgCanvasCairo final : public TvgCanvas {
 public:
  // Draws into the bitmap's pixels.
  explicit TvgCanvasCairo(TvgBitmap& bitmap) {
    plat::SetupFonts();
    FBitmap = &bitmap;
    FWidth = bitmap.Width();
    FHeight = bitmap.Height();
    surface_ = SurfaceOf(bitmap, true);
    NewContext();
  }
  // Draws into a buffer of its own.
  TvgCanvasCairo(int w, int h) {
    plat::SetupFonts();
    ResizeBuffer(w, h);
  }
  ~TvgCanvasCairo() override {
    FreeBuffer();
    for (KeptSource& k : sources_)
      if (k.surface) cairo_surface_destroy(k.surface);
    if (scratchOptions_) cairo_font_options_destroy(scratchOptions_);
  }

  bool BeginScene() override { return cr_ != nullptr && FWidth > 0 && FHeight > 0; }
  void EndScene() override {
    if (surface_) cairo_surface_flush(surface_);
    if (FBitmap) FBitmap->SetNeedUpdate(true);
  }

  void FlushBuffer(int X, int Y, std::intptr_t DC) override {
    FlushBufferRect(X, Y, DC, {0, 0, static_cast<Single>(FWidth), static_cast<Single>(FHeight)});
  }
  void FlushBufferRect(int X, int Y, std::intptr_t DC, const TvgRect& ARect) override {
    auto* dst = reinterpret_cast<plat::Bitmap32*>(DC);
    if (!dst) return;
    if (surface_) cairo_surface_flush(surface_);
    vgCopyBufferRect(Pixels(), FWidth, FHeight, X, Y, *dst, ARect, TvgFlushMode::Straight);
  }

  void FreeBuffer() override {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    buffer_.clear();
    FBufferBits = nullptr;
    FBuffered = false;
  }

  void ResizeBuffer(int AWidth, int AHeight) override {
    if (FBitmap) return;  // a bitmap canvas has no buffer of its own
    FreeBuffer();
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    if (!plat::SizeAllowed(FWidth, FHeight)) FWidth = FHeight = 0;
    FResized = true;
    FBuffered = true;
    if (FWidth == 0 || FHeight == 0) return;
    buffer_.assign(static_cast<std::size_t>(FWidth) * FHeight, 0);
    FBufferBits = buffer_.data();
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FBufferBits),
                                                   CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4);
    NewContext();
  }

  void Clear(TvgColor Color) override {
    std::uint32_t* bits = Pixels();
    if (!bits) return;
    if (surface_) cairo_surface_flush(surface_);
    std::fill_n(bits, static_cast<std::size_t>(FWidth) * FHeight, vgAlphaPremul(Color));
    if (surface_) cairo_surface_mark_dirty(surface_);
  }

  void ClearRect(const TvgRect& ARect, TvgColor AColor) override {
    if (!cr_ || !FiniteRect(ARect)) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    double r, g, b, a;
    Channels(AColor, r, g, b, a);
    cairo_set_source_rgba(cr_, r, g, b, a);
    cairo_rectangle(cr_, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    cairo_fill(cr_);
    cairo_restore(cr_);
    Check();
  }

  void SetMatrix(const TvgMatrix& M) override {
    FMatrix = M;
    singular_ = !Invertible(M);
  }
  void MultyMatrix(const TvgMatrix& M) override { SetMatrix(vgMatrixProduct(M, FMatrix)); }
  bool Singular() const { return singular_; }

  std::uint32_t SaveCanvas() override {
    std::size_t i = 0;
    while (i < FSaveData.size() && FSaveData[i].Index != 0xFFFFFFFFu) ++i;
    if (i == FSaveData.size()) FSaveData.emplace_back();
    TvgSaveData& s = FSaveData[i];
    s.Index = static_cast<std::uint32_t>(i);
    s.Matrix = FMatrix;
    // A slot keeps its brushes and font from one save to the next: a save
    // is made for every picture painted, and a brush is some twenty
    // allocations. Assign copies all a restore reads back.
    if (!s.Fill) s.Fill = std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFFu);
    s.Fill->Assign(FFill.get());
    if (!s.Stroke) s.Stroke = std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000u);
    s.Stroke->Assign(FStroke.get());
    s.StrokeThickness = FStrokeThickness;
    s.StrokeCap = FStrokeCap;
    s.StrokeJoin = FStrokeJoin;
    s.StrokeDash = FStrokeDash;
    s.Dash = FDash;
    s.DashOffset = FDashOffset;
    if (!s.Font) s.Font = std::make_unique<TvgFont>();
    s.Font->Assign(FFont.get());
    s.Data = depth_;
    if (cr_) {
      cairo_save(cr_);
      ++depth_;
    }
    return s.Index;
  }

  void RestoreCanvas(std::uint32_t AState) override {
    if (AState >= FSaveData.size() || FSaveData[AState].Index == 0xFFFFFFFFu) return;
    TvgSaveData& s = FSaveData[AState];
    while (cr_ && depth_ > s.Data && depth_ > 0) {
      cairo_restore(cr_);
      --depth_;
    }
    SetMatrix(s.Matrix);
    FFill->Assign(s.Fill.get());
    FStroke->Assign(s.Stroke.get());
    FStrokeThickness = s.StrokeThickness;
    FStrokeCap = s.StrokeCap;
    FStrokeJoin = s.StrokeJoin;
    FStrokeDash = s.StrokeDash;
    FDash = s.Dash;
    FDashOffset = s.DashOffset;
    FFont->Assign(s.Font.get());
    s.Index = 0xFFFFFFFFu;
    // A brush that names an object (a visual or a resource) would keep
    // that object's notice of its end: it is let go.
    const auto links = [](const std::unique_ptr<TvgBrush>& b) {
      return b && (b->Style() == vgBrushVisual || b->Style() == vgBrushResource);
    };
    if (links(s.Fill)) s.Fill.reset();
    if (links(s.Stroke)) s.Stroke.reset();
  }

  void SetClipRects(const TvgClipRects& ARects) override {
    if (!cr_) return;
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_identity_matrix(cr_);
    for (const TvgRect& r : ARects)
      if (FiniteRect(r)) cairo_rectangle(cr_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    cairo_clip(cr_);
    Check();
  }

  void IntersectClipRect(const TvgRect& ARect) override {
    if (!cr_ || !FiniteRect(ARect)) return;
    if (singular_) {
      // Nothing of a degenerate transform is visible: clip everything.
      cairo_identity_matrix(cr_);
      cairo_new_path(cr_);
      cairo_rectangle(cr_, 0, 0, 0, 0);
      cairo_clip(cr_);
      return;
    }
    ApplyMatrix();
    cairo_new_path(cr_);
    cairo_rectangle(cr_, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    cairo_clip(cr_);
    Check();
  }

  void ExcludeClipRect(const TvgRect& ARect) override {
    if (!cr_ || singular_ || !FiniteRect(ARect)) return;
    cairo_new_path(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, -1, -1, FWidth + 2.0, FHeight + 2.0);
    ApplyMatrix();
    cairo_rectangle(cr_, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    Check();
  }

  void ResetClipRect() override {
    if (cr_) cairo_reset_clip(cr_);
  }

  void DrawLine(const TvgPoint& A, const TvgPoint& B, Single AOpacity) override {
    if (!Ready()) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, A.X, A.Y);
    cairo_line_to(cr_, B.X, B.Y);
    StrokeCurrent({std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)}, AOpacity);
  }

  void FillRect(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners, Single AOpacity,
                TvgCornerType ACornerType) override {
    if (!Ready() || !FiniteRect(ARect)) return;
    RectOutline(ARect, xRadius, yRadius, ACorners, ACornerType);
    FillCurrent(ARect, AOpacity);
  }

  void DrawRect(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners, Single AOpacity,
                TvgCornerType ACornerType) override {
    if (!Ready() || !FiniteRect(ARect)) return;
    RectOutline(ARect, xRadius, yRadius, ACorners, ACornerType);
    StrokeCurrent(ARect, AOpacity);
  }

  void FillEllipse(const TvgRect& ARect, Single AOpacity) override {
    if (!Ready() || !FiniteRect(ARect)) return;
    EllipseOutline(ARect);
    FillCurrent(ARect, AOpacity);
  }

  void DrawEllipse(const TvgRect& ARect, Single AOpacity) override {
    if (!Ready() || !FiniteRect(ARect)) return;
    EllipseOutline(ARect);
    StrokeCurrent(ARect, AOpacity);
  }

  bool PtInPath(const TvgPoint& APoint, const TvgRect& ARect, const TvgPathData& APath) override {
    if (!cr_ || singular_ || APath.IsEmpty()) return false;
    ApplyMatrix();
    AppendPath(APath, ARect);
    const bool in = cairo_in_fill(cr_, APoint.X, APoint.Y);
    cairo_new_path(cr_);
    Check();
    return in;
  }

  void FillPath(const TvgPathData& APath, const TvgRect& ARect, Single AOpacity) override {
    if (!Ready() || APath.IsEmpty()) return;
    AppendPath(APath, ARect);
    FillCurrent(ARect, AOpacity);
  }

  void DrawPath(const TvgPathData& APath, const TvgRect& ARect, Single AOpacity) override {
    if (!Ready() || APath.IsEmpty()) return;
    AppendPath(APath, ARect);
    StrokeCurrent(ARect, AOpacity);
  }

  void DrawBitmap(TvgBitmap* ABitmap, const TvgRect& SrcRect, const TvgRect& DstRect, Single AOpacity,
                  bool HighSpeed) override {
    if (!Ready() || !ABitmap || !FiniteRect(SrcRect) || !FiniteRect(DstRect) || AOpacity <= 0) return;
    TvgBitmap* bmp = ABitmap->ResourceBitmap() ? ABitmap->ResourceBitmap() : ABitmap;
    const double sw = SrcRect.Right - SrcRect.Left, sh = SrcRect.Bottom - SrcRect.Top;
    const double dw = DstRect.Right - DstRect.Left, dh = DstRect.Bottom - DstRect.Top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_surface_t* src = SourceOf(*bmp);
    if (!src) return;
    PatternPtr pat(cairo_pattern_create_for_surface(src));
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, SrcRect.Left, SrcRect.Top);
    cairo_matrix_scale(&m, sw / dw, sh / dh);
    cairo_matrix_translate(&m, -DstRect.Left, -DstRect.Top);
    cairo_pattern_set_matrix(pat.get(), &m);
    cairo_pattern_set_filter(pat.get(), HighSpeed ? CAIRO_FILTER_FAST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_PAD);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, DstRect.Left, DstRect.Top, dw, dh);
    if (AOpacity >= 1) {
      // Filling the rectangle draws what clipping to it and painting would,
      // without building a clip for every picture; only the source changes,
      // and is put back.
      PatternPtr before(cairo_pattern_reference(cairo_get_source(cr_)));
      cairo_set_source(cr_, pat.get());
      cairo_fill(cr_);
      cairo_set_source(cr_, before.get());
    } else {
      cairo_save(cr_);
      cairo_set_source(cr_, pat.get());
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, AOpacity);
      cairo_restore(cr_);
    }
    Check();
  }

  // A surface over the picture's pixels, owned by the canvas; nullptr for
  // an empty picture. The same pixels (address and size) keep their surface,
  // told that the pixels may have changed since. A surface only points at
  // the pixels, so one kept for pixels since freed is never read unless the
  // same address and size are drawn again, and then it shows them.
  cairo_surface_t* SourceOf(TvgBitmap& b) {
    if (b.IsEmpty()) return nullptr;
    const std::uint32_t* bits = std::as_const(b).StartLine();
    for (KeptSource& k : sources_) {
      if (k.surface && k.bits == bits && k.width == b.Width() && k.height == b.Height()) {
        cairo_surface_mark_dirty(k.surface);
        return k.surface;
      }
    }
    cairo_surface_t* s = SurfaceOf(b, false);
    if (!s) return nullptr;
    KeptSource& slot = sources_[nextSource_];
    nextSource_ = (nextSource_ + 1) % sources_.size();
    if (slot.surface) cairo_surface_destroy(slot.surface);
    slot = {s, bits, b.Width(), b.Height()};
    return s;
  }

  void DrawThumbnail(TvgBitmap* ABitmap, Single Width, Single Height) override {
    if (!ABitmap || ABitmap->IsEmpty()) return;
    DrawBitmap(ABitmap, {0, 0, static_cast<Single>(ABitmap->Width()), static_cast<Single>(ABitmap->Height())},
               {0, 0, Width, Height}, 1, false);
  }

  void FillText(const TvgRect& ARect, const TvgRect& AClipRect, const UnicodeString& AText, bool WordWrap,
                Single AOpacity, TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) override {
    if (!Ready() || AText.empty() || !FiniteRect(ARect) || !FiniteRect(AClipRect)) return;
    PangoLayout* layout = KeptLayout(cr_, AText, ARect, WordWrap, ATextAlign);
    double x, y;
    Place(layout, ARect, WordWrap, ATextAlign, AVTextAlign, x, y, nullptr);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, AClipRect.Left, AClipRect.Top, AClipRect.Right - AClipRect.Left,
                    AClipRect.Bottom - AClipRect.Top);
    cairo_clip(cr_);
    cairo_new_path(cr_);
    // Glyphs go through the font's own rasteriser and its glyph cache when
    // the brush is one pattern at full strength; other fills take the
    // glyphs' outlines as a path.
    double extra = 1;
    PatternPtr pat = MakePattern(FFill.get(), ARect, AOpacity, extra);
    const bool direct = pat && extra >= 1;
    if (direct) cairo_set_source(cr_, pat.get());
    // Only the lines the clip lets show are drawn: a long wrapped text in a
    // small box costs its visible lines, not all of them.
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      const double top = y + line.y / double(PANGO_SCALE), height = line.height / double(PANGO_SCALE);
      // A line's ink may reach past its logical box by about its height.
      if (top + 2 * height < cy1) continue;
      if (top - height > cy2) break;
      cairo_move_to(cr_, x + line.x / double(PANGO_SCALE), y + pango_layout_iter_get_baseline(it) / double(PANGO_SCALE));
      if (direct)
        pango_cairo_show_layout_line(cr_, pango_layout_iter_get_line_readonly(it));
      else
        pango_cairo_layout_line_path(cr_, pango_layout_iter_get_line_readonly(it));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (!direct) FillCurrent(ARect, AOpacity);
    cairo_restore(cr_);
    g_object_unref(layout);
    Check();
  }

  void MeasureText(TvgRect& ARect, const TvgRect&, const UnicodeString& AText, bool WordWrap, TvgTextAlign ATextAlign,
                   TvgTextAlign AVTextAlign) override {
    if (!FiniteRect(ARect)) return;
    cairo_t* cr = MeasureContext();
    PangoLayout* layout = KeptLayout(cr, AText, ARect, WordWrap, ATextAlign);
    double x, y;
    TvgRect ink;
    Place(layout, ARect, WordWrap, ATextAlign, AVTextAlign, x, y, &ink);
    g_object_unref(layout);
    if (AText.empty()) ink.Right = ink.Left;
    ARect = ink;
  }

  // One layout of the line; each glyph's advance counted to the first
  // character of its cluster (a combining mark adds nothing to the letter
  // it sits on), summed in the text's order.
  void TextAdvances(const UnicodeString& AText, std::vector<Single>& Out) override {
    cairo_t* cr = MeasureContext();
    // The line as it is drawn: the layout kept for the text is only read.
    PangoLayout* layout = KeptLayout(cr, AText, {0, 0, 10000, 20}, false, vgTextAlignNear);
    const char* text = pango_layout_get_text(layout);
    const std::size_t bytes = std::strlen(text);
    // The character each byte of the layout's text belongs to.
    std::vector<int> charAt(bytes + 1, 0);
    int count = 0;
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
      const std::size_t from = std::size_t(p - text), to = std::min(bytes, std::size_t(g_utf8_next_char(p) - text));
      for (std::size_t k = from; k < to; ++k) charAt[k] = count;
      ++count;
    }
    std::vector<int> advance(std::size_t(count), 0);
    bool fits = true;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
      if (!run) continue;
      const PangoItem* item = run->item;
      for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
        const long at = long(item->offset) + run->glyphs->log_clusters[g];
        if (at < 0 || std::size_t(at) >= bytes) {
          fits = false;
          break;
        }
        advance[std::size_t(charAt[std::size_t(at)])] += run->glyphs->glyphs[g].geometry.width;
      }
    } while (fits && pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    // One character of the layout per character of the text (a pair is
    // one); anything else is measured the slow way.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < AText.size(); ++chars)
      i += AText[i] >= 0xD800 && AText[i] < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
                   AText[i + 1] < 0xE000
               ? 2
               : 1;
    if (!fits || chars != advance.size()) {
      TvgCanvas::TextAdvances(AText, Out);
      return;
    }
    Out.assign(AText.size() + 1, 0);
    long sum = 0;
    std::size_t c = 0;
    for (std::size_t i = 0; i < AText.size(); ++c) {
      const bool pair = AText[i] >= 0xD800 && AText[i] < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
                        AText[i + 1] < 0xE000;
      const std::size_t next = i + (pair ? 2 : 1);
      sum += advance[c];
      Out[next] = static_cast<Single>(double(sum) / PANGO_SCALE);
      if (pair) Out[i + 1] = Out[i];
      i = next;
    }
  }

  bool TextToPath(TvgPathData& Path, const TvgRect& ARect, const UnicodeString& AText, bool WordWrap,
                  TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) override {
    Path.Clear();
    if (AText.empty() || !FiniteRect(ARect)) return false;
    cairo_t* cr = MeasureContext();
    PangoLayout* layout = MakeLayout(cr, AText, ARect, WordWrap, ATextAlign);
    double x, y;
    Place(layout, ARect, WordWrap, ATextAlign, AVTextAlign, x, y, nullptr);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    cairo_path_t* p = cairo_copy_path(cr);
    cairo_new_path(cr);
    g_object_unref(layout);
    if (p->status == CAIRO_STATUS_SUCCESS) {
      for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t* d = &p->data[i];
        auto pt = [&](int k) { return TvgPoint{static_cast<Single>(d[k].point.x), static_cast<Single>(d[k].point.y)}; };
        switch (d->header.type) {
          case CAIRO_PATH_MOVE_TO: Path.MoveTo(pt(1)); break;
          case CAIRO_PATH_LINE_TO: Path.LineTo(pt(1)); break;
          case CAIRO_PATH_CURVE_TO: Path.CurveTo(pt(1), pt(2), pt(3)); break;
          case CAIRO_PATH_CLOSE_PATH: Path.ClosePath(); break;
        }
      }
    }
    cairo_path_destroy(p);
    return !Path.IsEmpty();
  }

  bool LoadFontFromStream(std::istream& AStream) override {
    std::vector<Byte> data;
    char buf[65536];
    while (AStream.read(buf, sizeof buf) || AStream.gcount() > 0) {
      data.insert(data.end(), buf, buf + AStream.gcount());
      if (data.size() > (std::size_t{64} << 20)) return false;
    }
    if (!plat::AddFontData(data)) return false;
    // The shared font map is rebuilt on next use, so it sees the new font.
    pango_cairo_font_map_set_default(nullptr);
    return true;
  }

 private:
  std::uint32_t* Pixels() { return FBitmap ? FBitmap->StartLine() : FBufferBits; }

  void NewContext() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    depth_ = 0;
    if (!surface_) return;
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  }

  // A context in an error state stays there; it is replaced so that one bad
  // call does not end all drawing. The clip and saved cairo states are lost
  // with it.
  void Check() {
    if (!cr_) return;
    const cairo_status_t st = cairo_status(cr_);
    if (st == CAIRO_STATUS_SUCCESS) return;
    plat::LogLine(std::string("canvas: drawing context recovered from: ") + cairo_status_to_string(st));
    NewContext();
  }

  bool Ready() {
    if (!cr_ || singular_) return false;
    ApplyMatrix();
    return true;
  }

  void ApplyMatrix() {
    const cairo_matrix_t m = ToCairo(FMatrix);
    cairo_set_matrix(cr_, &m);
  }

  // The context text is measured with: this canvas's, or a scratch one for a
  // canvas without pixels.
  cairo_t* MeasureContext() {
    if (!scratch_) {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      scratch_.reset(cairo_create(s));
      cairo_surface_destroy(s);
    }
    cairo_identity_matrix(scratch_.get());
    return scratch_.get();
  }

  // The text laid out for use with cr (a reference the caller drops): a
  // text drawn or measured again with the same font and box, by any canvas
  // of the thread, takes the layout kept from before, so a label painted at
  // every frame is shaped once, and again only when its text, font or
  // width change; a window opened again finds the layouts of its texts. The
  // kept layout is brought to cr's matrix and font options when they differ
  // from those it was laid out for. A new default font map (fonts added)
  // drops everything kept.
  PangoLayout* KeptLayout(cairo_t* cr, const UnicodeString& text, const TvgRect& rect, bool wrap,
                          TvgTextAlign align) {
    if (text.size() > TKeptLayouts::kMaxText) return MakeLayout(cr, text, rect, wrap, align);
    TKeptLayouts& kept = ThreadLayouts();
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (map != kept.Map) {
      kept.Clear();
      kept.Map = map;
    }
    TLayoutKey key{text, FFont->Family(), FontSize(FFont->Size()), FFont->Style(), wrap, wrap ? WrapWidth(rect) : 0,
                   wrap ? align : TvgTextAlign{}};
    if (TKeptLayout* e = kept.Find(key)) {
      if (!SameState(cr, e->State)) {
        pango_cairo_update_layout(cr, e->Layout);
        TakeState(cr, e->State);
      }
      return PANGO_LAYOUT(g_object_ref(e->Layout));
    }
    PangoLayout* layout = MakeLayout(cr, text, rect, wrap, align);
    TKeptLayout& e = kept.Add(std::move(key), PANGO_LAYOUT(g_object_ref(layout)));
    TakeState(cr, e.State);
    return layout;
  }
  // The surface's font options are read into a scratch set for comparing.
  bool SameState(cairo_t* cr, const TLayoutState& st) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != st.Xx || m.yx != st.Yx || m.xy != st.Xy || m.yy != st.Yy || !st.SurfaceOptions) return false;
    if (!scratchOptions_) scratchOptions_ = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), scratchOptions_);
    return cairo_font_options_equal(scratchOptions_, st.SurfaceOptions);
  }
  static void TakeState(cairo_t* cr, TLayoutState& st) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    st.Xx = m.xx;
    st.Yx = m.yx;
    st.Xy = m.xy;
    st.Yy = m.yy;
    if (!st.SurfaceOptions) st.SurfaceOptions = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), st.SurfaceOptions);
  }

  PangoLayout* MakeLayout(cairo_t* cr, const UnicodeString& text, const TvgRect& rect, bool wrap,
                          TvgTextAlign align) {
    return NewTextLayout(cr, FFont->Family(), FFont->Size(), FFont->Style(), text, rect, wrap, align);
  }

  // Where the layout's origin goes in rect, and the rectangle its text takes.
  static void Place(PangoLayout* layout, const TvgRect& rect, bool wrap, TvgTextAlign align, TvgTextAlign valign,
                    double& x, double& y, TvgRect* used) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double lx = logical.x / double(PANGO_SCALE), ly = logical.y / double(PANGO_SCALE);
    const double lw = logical.width / double(PANGO_SCALE), lh = logical.height / double(PANGO_SCALE);
    const double rw = rect.Right - rect.Left, rh = rect.Bottom - rect.Top;
    x = rect.Left;
    if (!wrap) {
      if (align == vgTextAlignCenter) x = rect.Left + (rw - lw) / 2 - lx;
      if (align == vgTextAlignFar) x = rect.Right - lw - lx;
      if (align == vgTextAlignNear) x = rect.Left - lx;
    }
    y = rect.Top - ly;
    if (valign == vgTextAlignCenter) y = rect.Top + (rh - lh) / 2 - ly;
    if (valign == vgTextAlignFar) y = rect.Bottom - lh - ly;
    if (used)
      *used = {static_cast<Single>(x + lx), static_cast<Single>(y + ly), static_cast<Single>(x + lx + lw),
               static_cast<Single>(y + ly + lh)};
  }

  void RectOutline(const TvgRect& r, Single xr, Single yr, TvgCorners corners, TvgCornerType type) {
    cairo_new_path(cr_);
    if (corners.Bits == 0 || xr <= 0 || yr <= 0) {
      cairo_rectangle(cr_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      return;
    }
    TvgPathData p;
    RectSidesPath(p, r, xr, yr, corners, {vgSideTop, vgSideLeft, vgSideBottom, vgSideRight}, type);
    p.ClosePath();
    AppendRaw(p, 1, 1, 0, 0);
  }

  void EllipseOutline(const TvgRect& r) {
    // Four cubic quarters; no scaling of the context, so a flat ellipse is
    // just an empty shape.
    const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const double rx = (r.Right - r.Left) / 2, ry = (r.Bottom - r.Top) / 2, k = 0.5522847498;
    cairo_new_path(cr_);
    cairo_move_to(cr_, cx + rx, cy);
    cairo_curve_to(cr_, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr_, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    cairo_curve_to(cr_, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr_, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    cairo_close_path(cr_);
  }

  // The path scaled from its bounds into rect.
  void AppendPath(const TvgPathData& path, const TvgRect& rect) {
    cairo_new_path(cr_);
    const TvgRect b = path.GetBounds();
    const double bw = b.Right - b.Left, bh = b.Bottom - b.Top;
    const double sx = bw > 0 ? (rect.Right - rect.Left) / bw : 1, sy = bh > 0 ? (rect.Bottom - rect.Top) / bh : 1;
    AppendRaw(path, sx, sy, rect.Left - b.Left * sx, rect.Top - b.Top * sy);
  }

  void AppendRaw(const TvgPathData& path, double sx, double sy, double dx, double dy) {
    const auto& d = path.PathData;
    for (std::size_t i = 0; i < d.size(); ++i) {
      const double x = d[i].Point.X * sx + dx, y = d[i].Point.Y * sy + dy;
      switch (d[i].Kind) {
        case vgPathPointMoveTo: cairo_move_to(cr_, x, y); break;
        case vgPathPointLineTo: cairo_line_to(cr_, x, y); break;
        case vgPathPointCurveTo:
          if (i + 2 < d.size()) {
            cairo_curve_to(cr_, x, y, d[i + 1].Point.X * sx + dx, d[i + 1].Point.Y * sy + dy,
                           d[i + 2].Point.X * sx + dx, d[i + 2].Point.Y * sy + dy);
          }
          i += 2;
          break;
        case vgPathPointClose: cairo_close_path(cr_); break;
      }
    }
  }

  // The brush's paint for a shape covering rect; extraAlpha is the opacity
  // still to apply (bitmap paints). nullptr: nothing to paint.
  PatternPtr MakePattern(TvgBrush* brush, const TvgRect& rect, Single opacity, double& extraAlpha, int depth = 0) {
    extraAlpha = 1;
    if (!brush || depth > 16) return nullptr;
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    if (opacity <= 0) return nullptr;
    const double W = rect.Right - rect.Left, H = rect.Bottom - rect.Top;
    switch (brush->Style()) {
      case vgBrushNone: return nullptr;
      case vgBrushSolid: {
        double r, g, b, a;
        Channels(brush->SolidColor(), r, g, b, a);
        if (a <= 0) return nullptr;
        return PatternPtr(cairo_pattern_create_rgba(r, g, b, a * opacity));
      }
      case vgBrushGradient: {
        TvgGradient* gr = brush->Gradient();
        PatternPtr pat;
        if (gr->Style() == vgLinearGradient) {
          pat.reset(cairo_pattern_create_linear(
              rect.Left + gr->StartPosition()->X() * W, rect.Top + gr->StartPosition()->Y() * H,
              rect.Left + gr->StopPosition()->X() * W, rect.Top + gr->StopPosition()->Y() * H));
        } else {
          pat.reset(cairo_pattern_create_radial(0.5, 0.5, 0, 0.5, 0.5, 0.5));
          TvgMatrix place = vgIdentityMatrix;
          place.m11 = static_cast<Single>(W);
          place.m22 = static_cast<Single>(H);
          place.m31 = rect.Left;
          place.m32 = rect.Top;
          const TvgMatrix m = vgMatrixProduct(gr->RadialTransform()->Matrix(), place);
          if (!Invertible(m)) return nullptr;
          cairo_matrix_t cm = ToCairo(m);
          cairo_matrix_invert(&cm);
          cairo_pattern_set_matrix(pat.get(), &cm);
        }
        for (int i = 0; i < gr->Points()->Count(); ++i) {
          const TvgGradientPoint* p = gr->Points()->Points(i);
          double r, g, b, a;
          Channels(p->IntColor(), r, g, b, a);
          cairo_pattern_add_color_stop_rgba(pat.get(), std::clamp<double>(p->Offset(), 0, 1), r, g, b,
                                            a * opacity);
        }
        return pat;
      }
      case vgBrushBitmap: {
        TvgBitmap* bmp = brush->Bitmap()->Bitmap();
        if (bmp->ResourceBitmap()) bmp = bmp->ResourceBitmap();
        cairo_surface_t* s = SurfaceOf(*bmp, false);
        if (!s) return nullptr;
        PatternPtr pat(cairo_pattern_create_for_surface(s));
        cairo_surface_destroy(s);
        cairo_matrix_t m;
        switch (brush->Bitmap()->WrapMode()) {
          case vgWrapTile:
            cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_REPEAT);
            cairo_matrix_init_translate(&m, -rect.Left, -rect.Top);
            break;
          case vgWrapTileOriginal:
            cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_NONE);
            cairo_matrix_init_translate(&m, -rect.Left, -rect.Top);
            break;
          case vgWrapTileStretch:
            if (W <= 0 || H <= 0) return nullptr;
            cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_PAD);
            cairo_matrix_init_scale(&m, bmp->Width() / W, bmp->Height() / H);
            cairo_matrix_translate(&m, -rect.Left, -rect.Top);
            break;
        }
        cairo_pattern_set_matrix(pat.get(), &m);
        cairo_pattern_set_filter(pat.get(), CAIRO_FILTER_GOOD);
        extraAlpha = opacity;
        return pat;
      }
      case vgBrushResource: {
        TvgBrush* target = brush->Resource()->GetBrush();
        if (!target || target == brush) return nullptr;
        return MakePattern(target, rect, opacity, extraAlpha, depth + 1);
      }
      case vgBrushVisual:
        // Painting another object's picture needs the visual object's own
        // painting, which this canvas does not reach.
        return nullptr;
    }
    return nullptr;
  }

  void FillCurrent(const TvgRect& rect, Single opacity) {
    double extra = 1;
    PatternPtr pat = MakePattern(FFill.get(), rect, opacity, extra);
    if (!pat) {
      cairo_new_path(cr_);
      return;
    }
    cairo_set_source(cr_, pat.get());
    if (extra >= 1) {
      cairo_fill(cr_);
    } else {
      cairo_save(cr_);
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, extra);
      cairo_restore(cr_);
      cairo_new_path(cr_);
    }
    Check();
  }

  void StrokeCurrent(const TvgRect& rect, Single opacity) {
    double extra = 1;
    PatternPtr pat = MakePattern(FStroke.get(), rect, opacity, extra);
    const double w = FStrokeThickness;
    if (!pat || !(w > 0) || !std::isfinite(w)) {
      cairo_new_path(cr_);
      return;
    }
    cairo_set_line_width(cr_, w);
    cairo_set_line_cap(cr_, FStrokeCap == vgCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, FStrokeJoin == vgJoinRound   ? CAIRO_LINE_JOIN_ROUND
                             : FStrokeJoin == vgJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
    std::vector<double> dash;
    bool anyDash = false;
    for (Single d : FDash) {
      dash.push_back(std::max<double>(0, d) * w);
      anyDash = anyDash || d > 0;
    }
    if (anyDash)
      cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), FDashOffset * w);
    else
      cairo_set_dash(cr_, nullptr, 0, 0);
    if (extra < 1) cairo_push_group(cr_);
    cairo_set_source(cr_, pat.get());
    cairo_stroke(cr_);
    if (extra < 1) {
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, extra);
    }
    Check();
  }

  struct CrDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
  };

  std::vector<std::uint32_t> buffer_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<cairo_t, CrDeleter> scratch_;
  cairo_font_options_t* scratchOptions_ = nullptr;
  // The surfaces over the pixels of the pictures drawn last, kept for the
  // next drawings of the same pixels. A table's chips come in a handful of
  // pictures drawn in no order, thousands of times a frame; with only the
  // last one kept, nearly every chip made and freed a surface.
  struct KeptSource {
    cairo_surface_t* surface = nullptr;
    const std::uint32_t* bits = nullptr;
    int width = 0, height = 0;
  };
  std::array<KeptSource, 16> sources_{};
  std::size_t nextSource_ = 0;  // the slot given to the next new picture
  std::intptr_t depth_ = 0;  // cairo_save calls not yet restored
  bool singular_ = false;
};

}  // namespace

void vgWarmFonts(const std::vector<TvgWarmFont>& Fonts) {
  if (Fonts.empty()) return;
  plat::WarmFontsWith([&Fonts] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);
    for (const TvgWarmFont& f : Fonts) {
      PangoLayout* layout = NewTextLayout(cr, f.Family, f.Size, f.Style, u"国W0,", TvgRect{}, false, vgTextAlignNear);
      int w = 0, h = 0;
      pango_layout_get_size(layout, &w, &h);
      g_object_unref(layout);
    }
    cairo_destroy(cr);
  });
}

std::unique_ptr<TvgCanvas> vgCreateDefaultCanvas(TvgBitmap& bitmap) { return std::make_unique<TvgCanvasCairo>(bitmap); }

std::unique_ptr<TvgCanvas> vgCreateBufferedCanvas(int AWidth, int AHeight) {
  return std::make_unique<TvgCanvasCairo>(AWidth, AHeight);
}
