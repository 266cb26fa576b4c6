// The rich editor on GTK: a GtkTextView shows the model.
//
// The buffer is the model's picture, never its source: every change the
// widget would make on its own (typed and input-method text, deletions,
// paste, cut, drops) is stopped and handed to the model, and the model's
// change redraws the buffer. Caret moves and selections made in the widget
// (pointer, arrow keys, shift) are read back into the model. Pictures are
// pixbufs in the buffer, one character each, as the model counts them.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "native_impl.h"
#include "richedit.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

namespace {

GdkPixbuf* PixbufOf(const Bitmap32& b) {
  if (b.Width <= 0 || b.Height <= 0) return nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, b.Width, b.Height);
  if (!pb) return nullptr;
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < b.Height; ++y) {
    const std::uint32_t* row = b.Row(y);
    guchar* out = px + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < b.Width; ++x) {
      const std::uint32_t c = row[x];
      out[4 * x] = guchar(c >> 16);
      out[4 * x + 1] = guchar(c >> 8);
      out[4 * x + 2] = guchar(c);
      out[4 * x + 3] = guchar(c >> 24);
    }
  }
  return pb;
}

std::string CssColour(std::uint32_t bgr) {
  char s[16];
  g_snprintf(s, sizeof s, "#%02x%02x%02x", unsigned(bgr & 0xFF), unsigned((bgr >> 8) & 0xFF),
             unsigned((bgr >> 16) & 0xFF));
  return s;
}

// A font's line height (ascent and descent, in pixels) in a widget. Measuring
// shapes sample text, so each font is measured once for the screen's
// resolution and font options and the font map as it stands.
double LineHeight(GtkWidget* w, const RichFont& f) {
  struct Measured {
    std::string Family;
    int Size;
    bool Bold;
    double Resolution;
    unsigned long Options;
    const void* FontMap;
    guint FontMapSerial;
    double Line;
  };
  static std::vector<Measured> kept;
  GdkScreen* screen = gtk_widget_get_screen(w);
  const cairo_font_options_t* options = gdk_screen_get_font_options(screen);
  const std::string family = ToUtf8(f.Name);
  const int size = f.Size > 0 ? f.Size : 1;
  const double resolution = gdk_screen_get_resolution(screen);
  const unsigned long hash = options ? cairo_font_options_hash(options) : 0;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  const guint serial = pango_font_map_get_serial(map);
  for (const Measured& m : kept)
    if (m.Size == size && m.Bold == f.Bold && m.Resolution == resolution && m.Options == hash &&
        m.FontMap == map && m.FontMapSerial == serial && m.Family == family)
      return m.Line;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_size(desc, size * PANGO_SCALE);
  pango_font_description_set_weight(desc, f.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(w), desc, nullptr);
  const double line =
      double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(desc);
  if (kept.size() >= 64) kept.clear();
  kept.push_back({family, size, f.Bold, resolution, hash, map, serial, line});
  return line;
}

class GtkRichEdit final : public RichEdit {
 public:
  GtkRichEdit() {
    // The text view scrolls itself to the caret and by the wheel, and shows
    // no bars: it is hosted as it is, with adjustments of its own (a
    // scrolled window around it would make two scroll bars and their parts
    // for nothing, the most of what an editor costs to open).
    view_ = gtk_text_view_new();
    widget_ = view_;
    g_object_ref_sink(widget_);
    gtk_scrollable_set_hadjustment(GTK_SCROLLABLE(view_), gtk_adjustment_new(0, 0, 0, 0, 0, 0));
    gtk_scrollable_set_vadjustment(GTK_SCROLLABLE(view_), gtk_adjustment_new(0, 0, 0, 0, 0, 0));
    gtk_widget_add_events(view_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view_), 2);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view_), 2);
    buf_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
    g_object_ref(buf_);  // the model's picture outlives a hosting control's widgets
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(view_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // Drops: text only.
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(targets, 0);
    gtk_drag_dest_set_target_list(view_, targets);
    gtk_target_list_unref(targets);

    g_signal_connect(view_, "key-press-event", G_CALLBACK(&GtkRichEdit::OnKeyPress), this);
    g_signal_connect(view_, "scroll-event", G_CALLBACK(&GtkRichEdit::OnScroll), this);
    g_signal_connect(view_, "paste-clipboard", G_CALLBACK(&GtkRichEdit::OnPaste), this);
    g_signal_connect(view_, "cut-clipboard", G_CALLBACK(&GtkRichEdit::OnCut), this);
    g_signal_connect(view_, "copy-clipboard", G_CALLBACK(&GtkRichEdit::OnCopy), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(&GtkRichEdit::OnDragData), this);
    g_signal_connect(view_, "destroy", G_CALLBACK(&GtkRichEdit::OnViewDestroyed), this);
    g_signal_connect(buf_, "insert-text", G_CALLBACK(&GtkRichEdit::OnInsertText), this);
    g_signal_connect(buf_, "delete-range", G_CALLBACK(&GtkRichEdit::OnDeleteRange), this);
    g_signal_connect(buf_, "insert-pixbuf", G_CALLBACK(&GtkRichEdit::OnForeignPixbuf), this);
    g_signal_connect(buf_, "insert-child-anchor", G_CALLBACK(&GtkRichEdit::OnForeignAnchor), this);
    g_signal_connect_after(buf_, "mark-set", G_CALLBACK(&GtkRichEdit::OnMarkSet), this);
    // The look is given to the widget when it is hosted (TakeWidget): an
    // editor's font and colour are set right after it is made, and each
    // look set on the widget restyles it.
  }

  ~GtkRichEdit() override {
    g_signal_handlers_disconnect_by_data(buf_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    for (auto& [_, pb] : pixbufs_) g_object_unref(pb.second);
    g_object_unref(css_);
    g_object_unref(buf_);
    g_object_unref(widget_);
  }

  void* TakeWidget() override {
    if (taken_) return nullptr;
    taken_ = true;
    ApplyLook();
    return widget_;
  }
  // The text view holds the keyboard.
  void* FocusWidget() const override { return view_; }

 protected:
  void ContentChanged() override { Render(); }

  void SelectionChanged() override {
    if (!reading_) PlaceSelection();
  }

  void LookChanged() override {
    if (taken_) ApplyLook();
  }

 private:
  void ApplyLook() {
    const RichFont& f = Font();
    const std::string css = "textview, textview text { font-family: " + gtkhost::CssFontFamily(f.Name) +
                            "; font-size: " + std::to_string(f.Size > 0 ? f.Size : 1) +
                            "pt; font-weight: " + (f.Bold ? "bold" : "normal") +
                            "; font-style: " + (f.Italic ? "italic" : "normal") +
                            "; text-decoration-line: " + (f.Underline ? "underline" : "none") +
                            "; color: " + CssColour(f.Color) + "; background-color: " + CssColour(BackColor()) +
                            "; caret-color: " + CssColour(f.Color) + "; }";
    if (css != css_text_) {
      gtk_css_provider_load_from_data(css_, css.c_str(), gssize(css.size()), nullptr);
      css_text_ = css;
    }
    // 130 % line spacing: the extra 30 % of the font's line height goes
    // below every line, wrapped ones too.
    if (!view_) return;
    const double line = LineHeight(view_, f);
    const int extra = int(std::lround(line * (kLineSpacingPercent - 100) / 100.0));
    gtk_text_view_set_pixels_below_lines(GTK_TEXT_VIEW(view_), extra);
    gtk_text_view_set_pixels_inside_wrap(GTK_TEXT_VIEW(view_), extra);
  }

  // Buffer character offsets and model positions differ by the surrogate
  // pairs before them (one character in the buffer, two units here).
  int OffsetOf(std::size_t pos) const {
    const auto& u = Units();
    int off = 0;
    for (std::size_t i = 0; i < pos && i < u.size(); ++i)
      if (!(u[i].Ch >= 0xDC00 && u[i].Ch < 0xE000) || u[i].Picture) ++off;
    return off;
  }
  std::size_t PosOf(int offset) const {
    const auto& u = Units();
    std::size_t i = 0;
    for (int c = 0; c < offset && i < u.size(); ++c) {
      const bool pair = !u[i].Picture && u[i].Ch >= 0xD800 && u[i].Ch < 0xDC00 && i + 1 < u.size();
      i += pair ? 2 : 1;
    }
    return std::min(i, u.size());
  }
  std::size_t PosOf(const GtkTextIter* it) const { return PosOf(gtk_text_iter_get_offset(it)); }

  GdkPixbuf* PixbufFor(const std::shared_ptr<const Bitmap32>& pic) {
    auto it = pixbufs_.find(pic.get());
    if (it != pixbufs_.end()) return it->second.second;
    GdkPixbuf* pb = PixbufOf(*pic);
    if (pb) pixbufs_[pic.get()] = {pic, pb};
    return pb;
  }

  // Writes the model into the buffer and puts caret and selection where the
  // model has them.
  void Render() {
    writing_ = true;
    gtk_text_buffer_set_text(buf_, "", 0);
    GtkTextIter end;
    std::u16string run;
    const auto flush = [&] {
      if (run.empty()) return;
      gtk_text_buffer_get_end_iter(buf_, &end);
      const std::string utf8 = ToUtf8(run);
      gtk_text_buffer_insert(buf_, &end, utf8.c_str(), gint(utf8.size()));
      run.clear();
    };
    std::map<const Bitmap32*, std::pair<std::shared_ptr<const Bitmap32>, GdkPixbuf*>> used;
    for (const Unit& u : Units()) {
      if (!u.Picture) {
        run += u.Ch;
        continue;
      }
      flush();
      gtk_text_buffer_get_end_iter(buf_, &end);
      if (GdkPixbuf* pb = PixbufFor(u.Picture)) {
        gtk_text_buffer_insert_pixbuf(buf_, &end, pb);
        if (used.emplace(u.Picture.get(), std::make_pair(u.Picture, pb)).second) g_object_ref(pb);
      } else {
        gtk_text_buffer_insert(buf_, &end, "\xEF\xBF\xBC", 3);  // keeps the count
      }
    }
    flush();
    // Pictures no longer in the content are let go.
    for (auto& [_, pb] : pixbufs_) g_object_unref(pb.second);
    pixbufs_ = std::move(used);
    writing_ = false;
    PlaceSelection();
  }

  void PlaceSelection() {
    writing_ = true;
    GtkTextIter caret, anchor;
    gtk_text_buffer_get_iter_at_offset(buf_, &caret, OffsetOf(Caret()));
    gtk_text_buffer_get_iter_at_offset(buf_, &anchor, OffsetOf(Anchor()));
    gtk_text_buffer_select_range(buf_, &caret, &anchor);
    writing_ = false;
    if (view_) gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buf_));
  }

  // ---- The widget's input, handed to the model ----
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, GtkRichEdit* self) {
    const unsigned mods = GtkModsOf(e->state);
    const bool ctrl = (mods & kModCtrl) != 0;
    const bool shift = (mods & kModShift) != 0;
    // The model takes editing keys and shortcuts itself; other keys move the
    // caret or select in the widget, and what the input method makes of
    // printable keys arrives as committed text.
    const int vk = GtkVirtualKeyOf(e->keyval);
    const bool own = vk == kVkReturn || vk == kVkBack || vk == kVkDelete ||
                     (ctrl && vk >= 'A' && vk <= 'Z');
    if (own) {
      // Editing keys and shortcuts go through the model whole: key down,
      // key press where the key types a character, the edit.
      const char16_t ch = ctrl ? 0 : vk == kVkDelete ? 0 : char16_t(vk);
      self->Key(std::uint16_t(vk), ch, shift, ctrl);
      return TRUE;
    }
    // Caret keys and printable keys: the key-down event first (0 swallows),
    // then the widget moves the caret or its input method commits text.
    std::uint16_t k = std::uint16_t(vk);
    if (vk != 0 && self->OnKeyDown) {
      self->OnKeyDown(k, shift, ctrl);
      if (k == 0) return TRUE;
    }
    return FALSE;
  }

  static void OnPaste(GtkTextView* v, GtkRichEdit* self) {
    g_signal_stop_emission_by_name(v, "paste-clipboard");
    self->PasteFromClipboard();
  }
  static void OnCut(GtkTextView* v, GtkRichEdit* self) {
    g_signal_stop_emission_by_name(v, "cut-clipboard");
    self->CutToClipboard();
  }
  static void OnCopy(GtkTextView* v, GtkRichEdit* self) {
    g_signal_stop_emission_by_name(v, "copy-clipboard");
    self->CopyToClipboard();
  }

  static void OnDragData(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* sel, guint,
                         guint time, GtkRichEdit* self) {
    g_signal_stop_emission_by_name(w, "drag-data-received");
    gchar* t = reinterpret_cast<gchar*>(gtk_selection_data_get_text(sel));
    bool ok = false;
    if (t) {
      int bx = 0, by = 0;
      gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(w), GTK_TEXT_WINDOW_WIDGET, x, y, &bx, &by);
      GtkTextIter at;
      gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(w), &at, bx, by);
      self->SetCaret(self->PosOf(&at));
      const UnicodeString text = FromUtf8(t);
      g_free(t);
      ok = self->Drop(&text);
    }
    gtk_drag_finish(ctx, ok, FALSE, time);
  }

  static void OnInsertText(GtkTextBuffer* b, GtkTextIter* at, gchar* text, gint len, GtkRichEdit* self) {
    if (self->writing_) return;
    g_signal_stop_emission_by_name(b, "insert-text");
    // Typed or committed text: the input method's way in.
    const std::size_t pos = self->PosOf(at);
    if (self->SelLength() == 0 || pos != self->Caret()) self->SetCaret(pos);
    self->InputMethodText(FromUtf8(std::string(text, len < 0 ? std::strlen(text) : std::size_t(len))));
  }

  static void OnDeleteRange(GtkTextBuffer* b, GtkTextIter* start, GtkTextIter* end, GtkRichEdit* self) {
    if (self->writing_) return;
    g_signal_stop_emission_by_name(b, "delete-range");
    const std::size_t s = self->PosOf(start), e = self->PosOf(end);
    self->EraseRange(std::min(s, e), std::max(s, e));
  }

  // Pictures come only from the model.
  static void OnForeignPixbuf(GtkTextBuffer* b, GtkTextIter*, GdkPixbuf*, GtkRichEdit* self) {
    if (!self->writing_) g_signal_stop_emission_by_name(b, "insert-pixbuf");
  }
  static void OnForeignAnchor(GtkTextBuffer* b, GtkTextIter*, GtkTextChildAnchor*, GtkRichEdit* self) {
    if (!self->writing_) g_signal_stop_emission_by_name(b, "insert-child-anchor");
  }

  static void OnMarkSet(GtkTextBuffer* b, GtkTextIter*, GtkTextMark* mark, GtkRichEdit* self) {
    if (self->writing_) return;
    if (mark != gtk_text_buffer_get_insert(b) && mark != gtk_text_buffer_get_selection_bound(b)) return;
    GtkTextIter caret, anchor;
    gtk_text_buffer_get_iter_at_mark(b, &caret, gtk_text_buffer_get_insert(b));
    gtk_text_buffer_get_iter_at_mark(b, &anchor, gtk_text_buffer_get_selection_bound(b));
    self->reading_ = true;
    self->Select(self->PosOf(&anchor), self->PosOf(&caret));
    self->reading_ = false;
  }

  // The wheel moves the lines by about two thirds of a page's root, as a
  // scrolled window would; at either end the event goes on to the window.
  static gboolean OnScroll(GtkWidget* w, GdkEventScroll* e, GtkRichEdit*) {
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(w));
    if (!v) return FALSE;
    double dy = 0;
    if (e->direction == GDK_SCROLL_UP) {
      dy = -1;
    } else if (e->direction == GDK_SCROLL_DOWN) {
      dy = 1;
    } else if (e->direction == GDK_SCROLL_SMOOTH) {
      double dx = 0;
      if (!gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &dx, &dy)) return FALSE;
    } else {
      return FALSE;
    }
    const double page = gtk_adjustment_get_page_size(v), lower = gtk_adjustment_get_lower(v);
    const double upper = std::max(lower, gtk_adjustment_get_upper(v) - page);
    const double now = gtk_adjustment_get_value(v);
    const double to = std::clamp(now + dy * std::pow(std::max(page, 1.0), 2.0 / 3.0), lower, upper);
    if (to == now) return FALSE;
    gtk_adjustment_set_value(v, to);
    return TRUE;
  }

  static void OnViewDestroyed(GtkWidget*, GtkRichEdit* self) {
    g_signal_handlers_disconnect_by_data(self->view_, self);
    self->view_ = nullptr;
  }

  GtkWidget* widget_ = nullptr;  // the view, held until the editor goes
  GtkWidget* view_ = nullptr;    // null once a hosting control destroyed it
  GtkTextBuffer* buf_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  // Pixbufs of the pictures in the buffer, each kept with its picture.
  std::map<const Bitmap32*, std::pair<std::shared_ptr<const Bitmap32>, GdkPixbuf*>> pixbufs_;
  bool writing_ = false;  // the buffer is being written by us
  bool reading_ = false;  // the model takes the widget's selection
  bool taken_ = false;
  std::string css_text_;  // the look last given to the widget's style
};

}  // namespace

std::unique_ptr<RichEdit> MakeGtkRichEdit() { return std::make_unique<GtkRichEdit>(); }

}  // namespace plat
