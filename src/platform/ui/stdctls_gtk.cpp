// GTK widgets of the standard native controls.
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>

#include "native_impl.h"
#include "stdctls_impl.h"
#include "text.h"

namespace plat::gtkctl {

namespace {

// Set while a control pushes its state into its widget: the widget's
// signals are the program's own change then, not the user's.
bool g_pushing = false;
// A widget being destroyed is no user either.
bool Quiet() { return g_pushing || gtkhost::TearingDown(); }
struct Pushing {
  Pushing() { g_pushing = true; }
  ~Pushing() { g_pushing = false; }
};

auto Key() { return NativeBackendAccess::Key(); }

void SetBackground(GtkWidget* w, std::uint32_t argb);

// Style rules of ours for every widget of the screen, above the theme's.
void AddScreenRules(const char* rules) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, rules, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// UTF-16 offsets to and from GTK's character offsets.
int CharsBefore(const UnicodeString& t, int utf16) {
  int chars = 0;
  for (int i = 0; i < utf16 && i < int(t.size()); ++i)
    if (!(t[std::size_t(i)] >= 0xDC00 && t[std::size_t(i)] < 0xE000)) ++chars;
  return chars;
}
int Utf16Before(const UnicodeString& t, int chars) {
  int i = 0;
  for (int c = 0; c < chars && i < int(t.size()); ++c) {
    const bool pair = t[std::size_t(i)] >= 0xD800 && t[std::size_t(i)] < 0xDC00;
    i += pair ? 2 : 1;
  }
  return std::min(i, int(t.size()));
}

UnicodeString TextOf(GtkTextBuffer* b) {
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(b, &s, &e);
  gchar* t = gtk_text_buffer_get_text(b, &s, &e, TRUE);
  UnicodeString out = FromUtf8(t ? t : "");
  g_free(t);
  return out;
}

GtkWidget* InScroller(GtkWidget* inner) {
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(sw), inner);
  gtk_widget_show(inner);
  return sw;
}

int SelectedRow(GtkTreeSelection* sel) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter it;
  if (!gtk_tree_selection_get_selected(sel, &model, &it)) return -1;
  GtkTreePath* p = gtk_tree_model_get_path(model, &it);
  const int row = gtk_tree_path_get_indices(p)[0];
  gtk_tree_path_free(p);
  return row;
}

void SelectRow(GtkTreeView* view, int row) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(view);
  if (row < 0) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreePath* p = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(sel, p);
  gtk_tree_path_free(p);
}

// A tree view given the keyboard puts its cursor on a row of its own accord
// and, with no cursor yet, selects that row: no pick of the user's. The
// selection stays what the program or the user made it; a click still
// picks its row after the focus moved.
constexpr const char* kFocusing = "dunso-focusing";

bool Focusing(GtkTreeSelection* sel) {
  return g_object_get_data(G_OBJECT(gtk_tree_selection_get_tree_view(sel)), kFocusing) != nullptr;
}

void KeepSelectionThroughFocus(GtkWidget* view) {
  g_signal_connect(view, "grab-focus", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     const int row = SelectedRow(gtk_tree_view_get_selection(GTK_TREE_VIEW(w)));
                     g_object_set_data(G_OBJECT(w), kFocusing, GINT_TO_POINTER(row + 2));  // never null
                   }),
                   nullptr);
  g_signal_connect_after(view, "grab-focus", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                           const int before = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kFocusing)) - 2;
                           auto* tv = GTK_TREE_VIEW(w);
                           if (SelectedRow(gtk_tree_view_get_selection(tv)) != before) SelectRow(tv, before);
                           g_object_set_data(G_OBJECT(w), kFocusing, nullptr);
                         }),
                         nullptr);
}

// An entry left to itself picks its password mask again at every change
// of its style (its font's, its parent's, ...), shaping the candidates in
// its font each time; the one picked when it was made is kept instead. A
// password box picks again once, in its own font (PickMask).
GtkWidget* NewEntry() {
  GtkWidget* e = gtk_entry_new();
  gtk_entry_set_invisible_char(GTK_ENTRY(e), gtk_entry_get_invisible_char(GTK_ENTRY(e)));
  return e;
}

void PickMask(GtkEntry* e) {
  gboolean fixed = FALSE;
  g_object_get(e, "invisible-char-set", &fixed, nullptr);
  if (fixed) gtk_entry_unset_invisible_char(e);
}

}  // namespace

// ---- edit ----

void* Create(NativeEdit& c) {
  GtkWidget* e = NewEntry();
  gtk_entry_set_has_frame(GTK_ENTRY(e), FALSE);
  gtk_entry_set_width_chars(GTK_ENTRY(e), 1);
  g_signal_connect(e, "changed", G_CALLBACK(+[](GtkEditable* ed, NativeEdit* self) {
                     if (Quiet()) return;
                     const UnicodeString t = FromUtf8(gtk_entry_get_text(GTK_ENTRY(ed)));
                     self->NativeTextChanged(Key(), t, Utf16Before(t, gtk_editable_get_position(ed)));
                   }),
                   &c);
  return e;
}

void Push(NativeEdit& c, void* widget) {
  Pushing p;
  auto* e = GTK_ENTRY(widget);
  const std::string now = ToUtf8(c.Text());
  if (now != gtk_entry_get_text(e)) gtk_entry_set_text(e, now.c_str());
  gtk_editable_set_editable(GTK_EDITABLE(e), !c.ReadOnly());
  if (c.PasswordMode()) PickMask(e);
  gtk_entry_set_visibility(e, !c.PasswordMode());
  gtk_entry_set_max_length(e, c.MaxLength());
  const int from = CharsBefore(c.Text(), c.SelStart());
  gtk_editable_select_region(GTK_EDITABLE(e), from, CharsBefore(c.Text(), c.SelStart() + c.SelLength()));
}

// ---- memo ----

void* Create(NativeMemo& c, void** focus) {
  GtkWidget* tv = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(tv), GTK_WRAP_WORD_CHAR);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(tv)), "changed",
                   G_CALLBACK(+[](GtkTextBuffer* b, NativeMemo* self) {
                     if (Quiet()) return;
                     GtkTextIter at;
                     gtk_text_buffer_get_iter_at_mark(b, &at, gtk_text_buffer_get_insert(b));
                     const UnicodeString t = TextOf(b);
                     self->NativeTextChanged(Key(), t, Utf16Before(t, gtk_text_iter_get_offset(&at)));
                   }),
                   &c);
  *focus = tv;
  return InScroller(tv);
}

void Push(NativeMemo& c, void* focus) {
  Pushing p;
  auto* tv = GTK_TEXT_VIEW(focus);
  GtkTextBuffer* b = gtk_text_view_get_buffer(tv);
  if (TextOf(b) != c.Text()) {
    const std::string t = ToUtf8(c.Text());
    gtk_text_buffer_set_text(b, t.c_str(), gssize(t.size()));
  }
  gtk_text_view_set_editable(tv, !c.ReadOnly());
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(b, &at, CharsBefore(c.Text(), c.CaretPos()));
  gtk_text_buffer_place_cursor(b, &at);
}

// ---- list box ----

void* Create(NativeListBox& c, void** focus) {
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                   G_CALLBACK(+[](GtkTreeSelection* sel, NativeListBox* self) {
                     if (!Quiet() && !Focusing(sel)) self->NativePicked(Key(), SelectedRow(sel));
                   }),
                   &c);
  KeepSelectionThroughFocus(view);
  *focus = view;
  return InScroller(view);
}

void Push(NativeListBox& c, void* focus) {
  Pushing p;
  auto* view = GTK_TREE_VIEW(focus);
  // A new store filled while no view watches it, then shown in one go: the
  // view hears of the rows once, not of each of them.
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  for (int i = 0; i < c.Count(); ++i)
    gtk_list_store_insert_with_values(store, nullptr, -1, 0, ToUtf8(c.Item(i)).c_str(), -1);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  g_object_unref(store);
  SelectRow(view, c.ItemIndex());
}

// ---- list view ----

void* Create(NativeListView& c, void** focus) {
  GtkWidget* view = gtk_tree_view_new();
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), TRUE);
  // Every column has a fixed width and every row one line: the rows are
  // measured once, not each of them at every refill.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                   G_CALLBACK(+[](GtkTreeSelection* sel, NativeListView* self) {
                     if (!Quiet() && !Focusing(sel)) self->NativePicked(Key(), SelectedRow(sel));
                   }),
                   &c);
  KeepSelectionThroughFocus(view);
  *focus = view;
  return InScroller(view);
}

namespace {
int ViewColumns(const NativeListView& c) { return std::max(int(c.Columns().size()), 1); }

// A new store of the control's rows, filled before any view sees it.
GtkListStore* RowStore(const NativeListView& c, int n) {
  std::vector<GType> types(std::size_t(n), G_TYPE_STRING);
  GtkListStore* store = gtk_list_store_newv(n, types.data());
  const auto count = static_cast<std::size_t>(n);
  std::vector<std::string> cells(count);
  std::vector<gint> columns(count);
  std::vector<GValue> values(count, G_VALUE_INIT);
  for (int i = 0; i < n; ++i) {
    columns[std::size_t(i)] = i;
    g_value_init(&values[std::size_t(i)], G_TYPE_STRING);
  }
  for (int r = 0; r < c.Count(); ++r) {
    const auto& item = c.Items(r);
    for (int i = 0; i < n; ++i) {
      const UnicodeString& cell = i == 0 ? item.Caption
                                         : (std::size_t(i - 1) < item.SubItems.size() ? item.SubItems[std::size_t(i - 1)]
                                                                                     : UnicodeString());
      cells[std::size_t(i)] = ToUtf8(cell);
      g_value_set_static_string(&values[std::size_t(i)], cells[std::size_t(i)].c_str());
    }
    // the row with all its cells at once
    gtk_list_store_insert_with_valuesv(store, nullptr, -1, columns.data(), values.data(), n);
  }
  for (GValue& v : values) g_value_unset(&v);
  return store;
}
}  // namespace

void PushColumns(NativeListView& c, void* focus) {
  Pushing p;
  auto* view = GTK_TREE_VIEW(focus);
  const int n = ViewColumns(c);
  while (GtkTreeViewColumn* col = gtk_tree_view_get_column(view, 0)) gtk_tree_view_remove_column(view, col);
  for (int i = 0; i < n; ++i) {
    const auto* spec = i < int(c.Columns().size()) ? &c.Columns()[std::size_t(i)] : nullptr;
    GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes(
        spec ? ToUtf8(spec->Caption).c_str() : "", gtk_cell_renderer_text_new(), "text", i, nullptr);
    gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(col, spec ? std::max(spec->Width, 1) : 80);
    gtk_tree_view_append_column(view, col);
  }
  GtkListStore* store = RowStore(c, n);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  g_object_unref(store);
  SelectRow(view, c.ItemIndex());
}

void PushRows(NativeListView& c, void* focus) {
  auto* view = GTK_TREE_VIEW(focus);
  const int n = ViewColumns(c);
  // a view made before its columns were set gets them now
  if (int(gtk_tree_view_get_n_columns(view)) != n) {
    PushColumns(c, focus);
    return;
  }
  Pushing p;
  GtkListStore* store = RowStore(c, n);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  g_object_unref(store);
  SelectRow(view, c.ItemIndex());
}

void PushSelection(NativeListView& c, void* focus) {
  auto* view = GTK_TREE_VIEW(focus);
  if (!gtk_tree_view_get_model(view)) {
    PushRows(c, focus);
    return;
  }
  Pushing p;
  SelectRow(view, c.ItemIndex());
}

// ---- combo box ----
//
// A box that is typed into is an entry with a drop arrow; a fixed list
// draws its face itself: the selection's text in the control's font and the
// arrow, in a frame. The list is a menu made when it drops. (A GtkComboBox
// brings its tree menu, cell views and theme icons into every window that
// has one, about 2 MB for a window with two of them; an entry brings an
// input method, a text buffer and two windows of its own, and four of them
// took longer to make and show than the window they stood on.)

namespace {
// The skins give a combo box the height of a text line: the theme's entry
// padding would cut the text, so combo boxes of ours drop it.
constexpr char kCompactClass[] = "dunso-compact";
constexpr char kMenuKey[] = "dunso-combo-menu";
constexpr char kRowKey[] = "dunso-combo-row";
constexpr char kShownKey[] = "dunso-combo-text";
constexpr int kArrowSize = 12;

void MakeCompact(GtkWidget* entry) {
  static const bool once = (AddScreenRules("entry.dunso-compact { min-height: 0; padding-top: 0; padding-bottom: 0; "
                                            "margin-top: 0; margin-bottom: 0; }"),
                            true);
  (void)once;
  gtk_style_context_add_class(gtk_widget_get_style_context(entry), kCompactClass);
}

// The drop arrow, drawn once (no icon theme needed).
GdkPixbuf* ArrowPicture() {
  static GdkPixbuf* const pic = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kArrowSize, kArrowSize);
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, 2, 4);
    cairo_line_to(cr, 10, 4);
    cairo_line_to(cr, 6, 9);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.27, 0.27, 0.27);
    cairo_fill(cr);
    cairo_destroy(cr);
    GdkPixbuf* p = gdk_pixbuf_get_from_surface(surface, 0, 0, kArrowSize, kArrowSize);
    cairo_surface_destroy(surface);
    return p;
  }();
  return pic;
}

// Puts text on the box's face: the entry's text, or what the fixed list
// draws.
void ShowText(GtkWidget* w, const UnicodeString& text) {
  if (GTK_IS_ENTRY(w)) {
    gtk_entry_set_text(GTK_ENTRY(w), ToUtf8(text).c_str());
    return;
  }
  g_object_set_data_full(G_OBJECT(w), kShownKey, g_strdup(ToUtf8(text).c_str()), g_free);
  gtk_widget_queue_draw(w);
}

// Shows row's text, then tells the control (whose handler may end it).
void PickRow(GtkWidget* w, NativeComboBox* self, int row) {
  if (row < 0 || row >= self->Count()) return;
  {
    Pushing p;
    ShowText(w, self->ItemText(row));
  }
  self->NativePicked(Key(), row);
}

void DropList(GtkWidget* box, NativeComboBox* self, const GdkEvent* trigger) {
  if (self->Count() == 0 || !gtk_widget_is_sensitive(box)) return;
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* current = nullptr;
  for (int i = 0; i < self->Count(); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(ToUtf8(self->ItemText(i)).c_str());
    g_object_set_data(G_OBJECT(item), kRowKey, GINT_TO_POINTER(i));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* mi, NativeComboBox* c) {
                       GtkWidget* b = gtk_menu_get_attach_widget(GTK_MENU(gtk_widget_get_parent(GTK_WIDGET(mi))));
                       if (b) PickRow(b, c, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(mi), kRowKey)));
                     }),
                     self);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (i == self->ItemIndex()) current = item;
  }
  gtk_widget_show_all(menu);
  gtk_widget_set_size_request(menu, gtk_widget_get_allocated_width(box), -1);
  // The box holds the menu (the last one made) and ends it with itself;
  // attaching holds another reference, given back when the box goes.
  g_object_ref_sink(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), box, nullptr);
  g_object_set_data_full(G_OBJECT(box), kMenuKey, menu, [](gpointer m) {
    gtk_widget_destroy(GTK_WIDGET(m));
    g_object_unref(m);
  });
  gtk_menu_popup_at_widget(GTK_MENU(menu), box, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  if (current) gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), current);
}

// F4 and Alt+Down drop the list (after the control's own key handler).
bool DropKey(const GdkEventKey* ev) {
  const bool alt = (ev->state & GDK_MOD1_MASK) != 0;
  return ev->keyval == GDK_KEY_F4 || (alt && (ev->keyval == GDK_KEY_Down || ev->keyval == GDK_KEY_KP_Down));
}

// The fixed list's face: white (grey while disabled) in a grey frame, a blue
// one while it has the keyboard; the text in the control's font and colour,
// cut short with an ellipsis before the arrow.
gboolean DrawFixedList(GtkWidget* w, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
  const bool enabled = gtk_widget_is_sensitive(w);
  const double inside = enabled ? 1.0 : 0.94;
  cairo_set_source_rgb(cr, inside, inside, inside);
  cairo_paint(cr);
  if (gtk_widget_has_focus(w))
    cairo_set_source_rgb(cr, 0.20, 0.45, 0.80);
  else
    cairo_set_source_rgb(cr, 0.48, 0.48, 0.48);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, std::max(width - 1, 0), std::max(height - 1, 0));
  cairo_stroke(cr);
  const int arrowX = width - kArrowSize - 4;
  gdk_cairo_set_source_pixbuf(cr, ArrowPicture(), arrowX, (height - kArrowSize) / 2);
  cairo_paint_with_alpha(cr, enabled ? 1.0 : 0.5);
  const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(w), kShownKey));
  if (!text || !*text || arrowX <= 6) return TRUE;
  PangoLayout* layout = gtk_widget_create_pango_layout(w, text);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_width(layout, (arrowX - 6) * PANGO_SCALE);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  GtkStyleContext* sc = gtk_widget_get_style_context(w);
  GdkRGBA colour{};
  gtk_style_context_get_color(sc, gtk_style_context_get_state(sc), &colour);
  if (!enabled) colour = {0.55, 0.55, 0.55, 1.0};
  gdk_cairo_set_source_rgba(cr, &colour);
  cairo_move_to(cr, 4, (height - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return TRUE;
}

GtkWidget* NewFixedList(NativeComboBox& c) {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area, TRUE);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(area, "draw", G_CALLBACK(&DrawFixedList), nullptr);
  auto redraw = +[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
    gtk_widget_queue_draw(w);
    return FALSE;
  };
  g_signal_connect(area, "focus-in-event", G_CALLBACK(redraw), nullptr);
  g_signal_connect(area, "focus-out-event", G_CALLBACK(redraw), nullptr);
  // It drops wherever it is clicked.
  g_signal_connect(area, "button-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventButton* ev, NativeComboBox* self) -> gboolean {
                     if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return FALSE;
                     gtk_widget_grab_focus(w);
                     DropList(w, self, reinterpret_cast<GdkEvent*>(ev));
                     return TRUE;
                   }),
                   &c);
  // The arrows step through it.
  g_signal_connect_after(area, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* ev, NativeComboBox* self) -> gboolean {
                           if (DropKey(ev)) {
                             DropList(w, self, reinterpret_cast<GdkEvent*>(ev));
                             return TRUE;
                           }
                           if ((ev->state & GDK_MOD1_MASK) != 0) return FALSE;
                           int step = 0;
                           if (ev->keyval == GDK_KEY_Down || ev->keyval == GDK_KEY_KP_Down) step = 1;
                           if (ev->keyval == GDK_KEY_Up || ev->keyval == GDK_KEY_KP_Up) step = -1;
                           if (step == 0) return FALSE;
                           const int row = self->ItemIndex() < 0 ? 0 : self->ItemIndex() + step;
                           PickRow(w, self, row);
                           return TRUE;
                         }),
                         &c);
  return area;
}

GtkWidget* NewTypedBox(NativeComboBox& c) {
  GtkWidget* widget = NewEntry();
  auto* entry = GTK_ENTRY(widget);
  MakeCompact(widget);
  gtk_entry_set_width_chars(entry, 1);
  gtk_entry_set_icon_from_pixbuf(entry, GTK_ENTRY_ICON_SECONDARY, ArrowPicture());
  g_signal_connect(entry, "icon-press",
                   G_CALLBACK(+[](GtkEntry* e, GtkEntryIconPosition, GdkEvent* ev, NativeComboBox* self) {
                     DropList(GTK_WIDGET(e), self, ev);
                   }),
                   &c);
  g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable* ed, NativeComboBox* self) {
                     if (Quiet()) return;
                     self->NativeTyped(Key(), FromUtf8(gtk_entry_get_text(GTK_ENTRY(ed))));
                   }),
                   &c);
  g_signal_connect_after(entry, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* ev, NativeComboBox* self) -> gboolean {
                           if (!DropKey(ev)) return FALSE;
                           DropList(w, self, reinterpret_cast<GdkEvent*>(ev));
                           return TRUE;
                         }),
                         &c);
  return widget;
}
}  // namespace

void* Create(NativeComboBox& c, NativeComboBox::Style s, void** focus) {
  GtkWidget* widget = s == NativeComboBox::Style::DropDown ? NewTypedBox(c) : NewFixedList(c);
  *focus = widget;
  return widget;
}

void Push(NativeComboBox& c, void* widget) {
  Pushing p;
  // A list that is down shows rows that may be gone: it goes up (the next
  // drop makes a new one; this may run inside one of its rows' handlers).
  if (auto* menu = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kMenuKey)))
    gtk_menu_popdown(GTK_MENU(menu));
  ShowText(static_cast<GtkWidget*>(widget), c.Text());
}

// ---- image view ----

namespace {
struct ImageSurface {
  Bitmap32 picture;
  cairo_surface_t* cairo = nullptr;
  ~ImageSurface() {
    if (cairo) cairo_surface_destroy(cairo);
  }
};
gboolean DrawImage(GtkWidget* w, cairo_t* cr, NativeImageView* self) {
  auto* s = static_cast<ImageSurface*>(g_object_get_data(G_OBJECT(w), "dunso-image"));
  const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
  if (width <= 0 || height <= 0) return TRUE;
  if (s->picture.Width != width || s->picture.Height != height) {
    s->picture.Width = width;
    s->picture.Height = height;
    s->picture.Pixels.assign(std::size_t(width) * std::size_t(height), 0);
    if (s->cairo) cairo_surface_destroy(s->cairo);
    s->cairo = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  self->PaintInto(Key(), s->picture, 0, 0, {0, 0, width, height});
  cairo_surface_flush(s->cairo);
  unsigned char* data = cairo_image_surface_get_data(s->cairo);
  const int stride = cairo_image_surface_get_stride(s->cairo);
  for (int y = 0; y < height; ++y)
    std::copy(s->picture.Row(y), s->picture.Row(y) + width,
              reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)));
  cairo_surface_mark_dirty(s->cairo);
  cairo_set_source_surface(cr, s->cairo, 0, 0);
  cairo_paint(cr);
  return TRUE;
}
}  // namespace

void* Create(NativeImageView& c) {
  GtkWidget* area = gtk_drawing_area_new();
  g_object_set_data_full(G_OBJECT(area), "dunso-image", new ImageSurface,
                         [](gpointer p) { delete static_cast<ImageSurface*>(p); });
  g_signal_connect(area, "draw", G_CALLBACK(&DrawImage), &c);
  return area;
}

void Push(NativeImageView&, void* widget) { gtk_widget_queue_draw(static_cast<GtkWidget*>(widget)); }

// ---- memo's background and end; button, check box, label ----

namespace {

const char kBackProviderKey[] = "dunso-back-css";

// The background colour of a widget (and of the text area of a text view),
// through a style provider per colour shared by all widgets that show it
// (parsed once); alpha 0 leaves the theme's.
void SetBackground(GtkWidget* w, std::uint32_t argb) {
  static std::map<std::uint32_t, GtkCssProvider*> providers;
  auto* had = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(w), kBackProviderKey));
  GtkStyleProvider* want = nullptr;
  if (argb >> 24) {
    GtkCssProvider*& provider = providers[argb & 0xFFFFFFu];
    if (!provider) {
      provider = gtk_css_provider_new();
      char colour[16];
      g_snprintf(colour, sizeof colour, "#%06x", unsigned(argb & 0xFFFFFFu));
      const std::string css = std::string("*, text { background-color: ") + colour + "; background-image: none; }";
      gtk_css_provider_load_from_data(provider, css.c_str(), gssize(css.size()), nullptr);
    }
    want = GTK_STYLE_PROVIDER(provider);
  }
  if (had == want) return;
  GtkStyleContext* sc = gtk_widget_get_style_context(w);
  if (had) gtk_style_context_remove_provider(sc, had);
  if (want) gtk_style_context_add_provider(sc, want, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // the providers live as long as the program: the widget holds no reference
  g_object_set_data(G_OBJECT(w), kBackProviderKey, want);
}

}  // namespace

void SetColor(NativeMemo& c, void* focus) { SetBackground(static_cast<GtkWidget*>(focus), c.Color()); }

void Append(NativeMemo&, void* focus, const UnicodeString& tail) {
  Pushing p;
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus));
  const std::string t = ToUtf8(tail);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(b, &end);
  gtk_text_buffer_insert(b, &end, t.c_str(), gssize(t.size()));
  gtk_text_buffer_get_end_iter(b, &end);
  gtk_text_buffer_place_cursor(b, &end);
}

void ScrollToEnd(NativeMemo&, void* focus) {
  auto* tv = GTK_TEXT_VIEW(focus);
  GtkTextBuffer* b = gtk_text_view_get_buffer(tv);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(b, &end);
  gtk_text_buffer_place_cursor(b, &end);
  // the scroll waits for the new lines' layout
  gtk_text_view_scroll_to_mark(tv, gtk_text_buffer_get_insert(b), 0.0, TRUE, 0.0, 1.0);
}

void* Create(NativeButton& c) {
  GtkWidget* b = gtk_button_new();
  g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton*, NativeButton* self) {
                     if (!Quiet()) self->NativeClicked(Key());
                   }),
                   &c);
  return b;
}

void Push(NativeButton& c, void* widget) {
  Pushing p;
  const std::string t = ToUtf8(c.Caption());
  gtk_button_set_label(GTK_BUTTON(widget), t.c_str());
}

// A check box gets the rectangle of a Windows one (its box 13 pixels with
// its border, the whole often 17 high and just as wide as its caption, or
// 14 square without one): the theme's margins and padding go, and the
// caption may shorten itself, so that the box asks for no more than it is
// given.
void MakeCompactCheck(GtkWidget* b) {
  static const bool once =
      (AddScreenRules("checkbutton.dunso-compact { min-height: 0; padding: 0; margin: 0; }"
                      "checkbutton.dunso-compact check { min-width: 11px; min-height: 11px; margin: 0; padding: 0; }"
                      "checkbutton.dunso-compact label { margin-left: 3px; }"),
       true);
  (void)once;
  gtk_style_context_add_class(gtk_widget_get_style_context(b), kCompactClass);
}

void* Create(NativeCheckBox& c) {
  GtkWidget* b = gtk_check_button_new();
  MakeCompactCheck(b);
  g_signal_connect(b, "toggled", G_CALLBACK(+[](GtkToggleButton* t, NativeCheckBox* self) {
                     if (!Quiet()) self->NativeToggled(Key(), gtk_toggle_button_get_active(t));
                   }),
                   &c);
  return b;
}

void Push(NativeCheckBox& c, void* widget) {
  Pushing p;
  const std::string t = ToUtf8(c.Caption());
  gtk_button_set_label(GTK_BUTTON(widget), t.c_str());
  // A box without a caption is the box alone.
  if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget)); label && GTK_IS_LABEL(label)) {
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_no_show_all(label, TRUE);
    gtk_widget_set_visible(label, !t.empty());
  }
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), c.Checked());
  SetBackground(static_cast<GtkWidget*>(widget), c.Color());
}

void* Create(NativeLabel&) {
  GtkWidget* l = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(l), 0.5f);
  return l;
}

void Push(NativeLabel& c, void* widget) {
  const std::string t = ToUtf8(c.Caption());
  gtk_label_set_text(GTK_LABEL(widget), t.c_str());
  SetBackground(static_cast<GtkWidget*>(widget), c.Color());
}

}  // namespace plat::gtkctl
