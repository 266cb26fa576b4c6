// What the GTK widgets of the standard native controls show, read back from
// the widgets on a real window under xvfb-run (run_xvfb.sh): fonts and
// background colours shared between controls stay each control's own when
// one of them changes, a password box masks with a character its font has,
// and lists, list views and combo boxes show the rows, columns and
// selection the program gave them in whatever order it gave them, and
// check boxes fit the small rectangles they are given. Exit 0
// on success, 77 when no display, 1 on failure.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "forms.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "smoke_run.h"
#include "stdctls.h"

#include <gtk/gtk.h>

using namespace plat;

namespace {

using smoke::Check;
using smoke::Pump;

// The controls with their GTK widgets open to the test.
template <class C>
struct Probe : C {
  using NativeControl::NativeFocusWidget;
  using NativeControl::NativeWidget;
  GtkWidget* Widget() const { return static_cast<GtkWidget*>(this->NativeWidget()); }
  GtkWidget* Focus() const { return static_cast<GtkWidget*>(this->NativeFocusWidget()); }
};

struct ShownFont {
  std::string Family;
  int Points = 0;
  bool Bold = false;
  std::uint32_t Color = 0;
};

ShownFont FontOf(GtkWidget* w) {
  GtkStyleContext* sc = gtk_widget_get_style_context(w);
  const GtkStateFlags state = gtk_style_context_get_state(sc);
  PangoFontDescription* desc = nullptr;
  gtk_style_context_get(sc, state, GTK_STYLE_PROPERTY_FONT, &desc, nullptr);
  GdkRGBA c{};
  gtk_style_context_get_color(sc, state, &c);
  ShownFont f;
  if (desc) {
    f.Family = pango_font_description_get_family(desc) ? pango_font_description_get_family(desc) : "";
    f.Points = pango_font_description_get_size(desc) / PANGO_SCALE;
    f.Bold = pango_font_description_get_weight(desc) >= PANGO_WEIGHT_BOLD;
    pango_font_description_free(desc);
  }
  auto byte = [](double v) { return std::uint32_t(v * 255.0 + 0.5); };
  f.Color = byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
  return f;
}

bool Shows(GtkWidget* w, const Font32& want) {
  const ShownFont f = FontOf(w);
  return f.Family == std::string(want.Name.begin(), want.Name.end()) && f.Points == want.Size &&
         f.Bold == want.Bold && f.Color == (want.Color & 0xFFFFFFu);
}

std::string Describe(GtkWidget* w) {
  const ShownFont f = FontOf(w);
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", unsigned(f.Color));
  return f.Family + " " + std::to_string(f.Points) + (f.Bold ? " bold " : " ") + colour;
}

// What a combo box's face shows: an entry's text, or the text a fixed list
// draws.
std::string ComboShown(GtkWidget* w) {
  if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
  const auto* t = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "dunso-combo-text"));
  return t ? t : "";
}

// names in ASCII: the family read back compares byte for byte
Font32 MakeFont(const char* name, int size, bool bold, std::uint32_t colour) {
  Font32 f;
  f.Name = std::u16string(name, name + std::char_traits<char>::length(name));
  f.Size = size;
  f.Bold = bold;
  f.Color = colour;
  return f;
}

std::uint32_t BackgroundOf(GtkWidget* w) {
  GtkStyleContext* sc = gtk_widget_get_style_context(w);
  GdkRGBA* c = nullptr;
  gtk_style_context_get(sc, gtk_style_context_get_state(sc), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &c, nullptr);
  std::uint32_t out = 0;
  if (c) {
    auto byte = [](double v) { return std::uint32_t(v * 255.0 + 0.5); };
    out = byte(c->alpha) << 24 | byte(c->red) << 16 | byte(c->green) << 8 | byte(c->blue);
    gdk_rgba_free(c);
  }
  return out;
}

std::string Hex(std::uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08x", unsigned(v));
  return s;
}

// A list view's widget: its column titles, its rows' cells, the selected row.
struct ShownTable {
  std::vector<std::string> Titles;
  std::vector<std::vector<std::string>> Rows;
  int Selected = -1;
  bool operator==(const ShownTable&) const = default;
};

ShownTable TableOf(GtkWidget* focus) {
  auto* view = GTK_TREE_VIEW(focus);
  ShownTable t;
  for (guint i = 0; i < gtk_tree_view_get_n_columns(view); ++i) {
    const char* title = gtk_tree_view_column_get_title(gtk_tree_view_get_column(view, int(i)));
    t.Titles.push_back(title ? title : "");
  }
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter it;
  for (bool ok = model && gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
    std::vector<std::string> row;
    for (int c = 0; c < gtk_tree_model_get_n_columns(model); ++c) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &it, c, &text, -1);
      row.push_back(text ? text : "");
      g_free(text);
    }
    t.Rows.push_back(row);
  }
  GtkTreeModel* m = nullptr;
  if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &m, &it)) {
    GtkTreePath* p = gtk_tree_model_get_path(m, &it);
    t.Selected = gtk_tree_path_get_indices(p)[0];
    gtk_tree_path_free(p);
  }
  return t;
}

std::string Describe(const ShownTable& t) {
  std::string s = "titles";
  for (const auto& x : t.Titles) s += " [" + x + "]";
  s += " rows";
  for (const auto& r : t.Rows) {
    s += " (";
    for (const auto& c : r) s += "[" + c + "]";
    s += ")";
  }
  return s + " selected " + std::to_string(t.Selected);
}

}  // namespace

int main() {
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
  Loop& loop = SelectLoop(LoopBackend::GLib);

  Form form;
  form.SetColor(0xFF204060u);
  form.SetBounds(40, 30, 420, 320);

  {
    // Fonts: controls showing the same font, one of them given another and
    // then the first again; a memo's text takes its font too.
    const Font32 plain = MakeFont("DejaVu Sans", 10, false, 0x112233u);
    const Font32 loud = MakeFont("DejaVu Serif", 14, true, 0xAA0000u);
    Probe<NativeEdit> a, b;
    Probe<NativeComboBox> c;
    Probe<NativeMemo> m;
    int y = 10;
    for (NativeControl* n : std::initializer_list<NativeControl*>{&a, &b, &c, &m}) {
      n->SetFont(plain);
      n->SetBounds(10, y, 180, 26);
      n->SetParent(&form);
      y += 30;
    }
    form.Show(Activation::NoActivate);
    Pump(loop, 3000, [&] { return form.GetWindow().PaintCount() > 0 && gtk_widget_get_mapped(b.Widget()); });
    struct Step {
      const char* what;
      NativeControl* change;
      const Font32* to;
      const Font32* a;
      const Font32* b;
      const Font32* c;
      const Font32* m;
    };
    const Step steps[] = {
        {"one font for all", nullptr, nullptr, &plain, &plain, &plain, &plain},
        {"one edit given another", &b, &loud, &plain, &loud, &plain, &plain},
        {"the combo given it too", &c, &loud, &plain, &loud, &loud, &plain},
        {"the memo given it", &m, &loud, &plain, &loud, &loud, &loud},
        {"the edit back to the first", &b, &plain, &plain, &plain, &loud, &loud},
        {"all back to the first", &c, &plain, &plain, &plain, &plain, &loud},
    };
    for (const Step& s : steps) {
      if (s.change) s.change->SetFont(*s.to);
      // the theme may animate a change of style: it is waited out
      auto shown = [&] {
        return Shows(a.Widget(), *s.a) && Shows(b.Widget(), *s.b) && Shows(c.Widget(), *s.c) && Shows(m.Focus(), *s.m);
      };
      Pump(loop, 3000, shown);
      const bool ok = shown();
      Check(ok, std::string("fonts: ") + s.what + ": " + Describe(a.Widget()) + " | " + Describe(b.Widget()) +
                    " | " + Describe(c.Widget()) + " | memo " + Describe(m.Focus()));
    }

    // A password box masks with a character its own font has.
    b.SetText(u"secret");
    b.SetPasswordMode(true);
    Pump(loop, 50);
    const gunichar mask = gtk_entry_get_invisible_char(GTK_ENTRY(b.Widget()));
    char utf8[8] = {};
    g_unichar_to_utf8(mask, utf8);
    PangoLayout* layout = gtk_widget_create_pango_layout(b.Widget(), utf8);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_fallback_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    Check(mask != 0 && !gtk_entry_get_visibility(GTK_ENTRY(b.Widget())) &&
              pango_layout_get_unknown_glyphs_count(layout) == 0,
          "a password box masks with a character of its font: U+" + Hex(mask));
    g_object_unref(layout);
    form.Hide();
  }
  {
    // Background colours: check boxes and labels sharing one, one of them
    // changed, then given none (the theme's).
    Probe<NativeCheckBox> x, y;
    Probe<NativeLabel> l;
    x.SetColor(0xFF336699u);
    y.SetColor(0xFF336699u);
    l.SetColor(0xFF336699u);
    x.SetBounds(10, 10, 120, 24);
    y.SetBounds(10, 40, 120, 24);
    l.SetBounds(10, 70, 120, 24);
    x.SetParent(&form);
    y.SetParent(&form);
    l.SetParent(&form);
    form.Show(Activation::NoActivate);
    Pump(loop, 3000, [&] { return gtk_widget_get_mapped(l.Widget()); });
    const std::uint32_t theme = [] {
      GtkWidget* bare = gtk_check_button_new();
      g_object_ref_sink(bare);
      const std::uint32_t c = BackgroundOf(bare);
      g_object_unref(bare);
      return c;
    }();
    struct Step {
      const char* what;
      NativeControl* change;
      std::uint32_t to;
      std::uint32_t x, y, l;
    };
    const Step steps[] = {
        {"one colour for all", nullptr, 0, 0xFF336699u, 0xFF336699u, 0xFF336699u},
        {"one box changed", &y, 0xFFCC8800u, 0xFF336699u, 0xFFCC8800u, 0xFF336699u},
        {"the label too", &l, 0xFFCC8800u, 0xFF336699u, 0xFFCC8800u, 0xFFCC8800u},
        {"the first box given none", &x, 0x00000000u, theme, 0xFFCC8800u, 0xFFCC8800u},
        {"the first box given it again", &x, 0xFF336699u, 0xFF336699u, 0xFFCC8800u, 0xFFCC8800u},
    };
    for (const Step& s : steps) {
      if (auto* box = dynamic_cast<NativeCheckBox*>(s.change)) box->SetColor(s.to);
      if (auto* label = dynamic_cast<NativeLabel*>(s.change)) label->SetColor(s.to);
      Pump(loop, 3000, [&] {
        return BackgroundOf(x.Widget()) == s.x && BackgroundOf(y.Widget()) == s.y && BackgroundOf(l.Widget()) == s.l;
      });
      const std::uint32_t bx = BackgroundOf(x.Widget()), by = BackgroundOf(y.Widget()), bl = BackgroundOf(l.Widget());
      Check(bx == s.x && by == s.y && bl == s.l,
            std::string("backgrounds: ") + s.what + ": " + Hex(bx) + " " + Hex(by) + " " + Hex(bl));
    }
    form.Hide();
  }
  {
    // Check boxes in the rectangles the programs give them, a caption's
    // (67 x 17) and a bare box's (14 x 14), ask for no more than that: GTK
    // would otherwise complain on every layout and cut the box off.
    Probe<NativeCheckBox> captioned, bare;
    captioned.SetCaption(u"自动排庄");
    captioned.SetBounds(10, 10, 67, 17);
    bare.SetBounds(10, 40, 14, 14);
    captioned.SetParent(&form);
    bare.SetParent(&form);
    form.Show(Activation::NoActivate);
    Pump(loop, 3000, [&] { return gtk_widget_get_mapped(bare.Widget()); });
    struct Box {
      const char* what;
      GtkWidget* widget;
      int width, height;
    };
    for (const Box& b : {Box{"the captioned box", captioned.Widget(), 67, 17}, Box{"the bare box", bare.Widget(), 14, 14}}) {
      GtkRequisition least{};
      gtk_widget_get_preferred_size(b.widget, &least, nullptr);
      Check(least.width <= b.width && least.height <= b.height,
            std::string(b.what) + " asks for " + std::to_string(least.width) + "x" + std::to_string(least.height));
      GtkAllocation a{};
      gtk_widget_get_allocation(b.widget, &a);
      Check(a.width == b.width && a.height == b.height,
            std::string(b.what) + " was given " + std::to_string(a.width) + "x" + std::to_string(a.height));
    }
    // (GTK makes a new label for each caption.)
    auto label = [&] { return gtk_bin_get_child(GTK_BIN(captioned.Widget())); };
    Check(label() && gtk_widget_get_visible(label()), "the caption shows");
    captioned.SetCaption(u"");
    Check(!label() || !gtk_widget_get_visible(label()), "an emptied caption leaves the box alone");
    form.Hide();
  }
  {
    // A list view given rows before its columns, then a selection, more
    // rows, other columns and none; the program's changes are no picks.
    Probe<NativeListView> v;
    int picks = 0;
    v.OnSelectItem = [&](NativeControl*) { ++picks; };
    v.SetBounds(10, 10, 380, 200);
    v.SetParent(&form);
    // The keyboard stays with a drawn control: a list given it moves its
    // cursor (and selection) to a row of its own accord.
    Control keeper;
    keeper.SetBounds(10, 300, 10, 10);
    keeper.SetParent(&form);
    keeper.SetFocus();
    form.Show(Activation::NoActivate);
    Pump(loop, 3000, [&] { return gtk_widget_get_mapped(v.Widget()); });
    using Row = std::vector<std::string>;
    struct Step {
      const char* what;
      std::function<void()> act;
      ShownTable want;
    };
    const std::vector<Step> steps = {
        {"rows before columns",
         [&] { v.SetItems({{u"甲", {u"1", u"x"}}, {u"乙", {u"2"}}}); },
         {{""}, {Row{"甲"}, Row{"乙"}}, -1}},
        {"two columns",
         [&] { v.SetColumns({{u"名", 60}, {u"数", 40}}); },
         {{"名", "数"}, {Row{"甲", "1"}, Row{"乙", "2"}}, -1}},
        {"a row selected", [&] { v.SetItemIndex(1); }, {{"名", "数"}, {Row{"甲", "1"}, Row{"乙", "2"}}, 1}},
        {"a row added keeps the selection",
         [&] { v.Add({u"丙", {u"3", u"z"}}); },
         {{"名", "数"}, {Row{"甲", "1"}, Row{"乙", "2"}, Row{"丙", "3"}}, 1}},
        {"three columns keep rows and selection",
         [&] { v.SetColumns({{u"名", 60}, {u"数", 40}, {u"注", 80}}); },
         {{"名", "数", "注"}, {Row{"甲", "1", "x"}, Row{"乙", "2", ""}, Row{"丙", "3", "z"}}, 1}},
        {"another row selected",
         [&] { v.SetItemIndex(2); },
         {{"名", "数", "注"}, {Row{"甲", "1", "x"}, Row{"乙", "2", ""}, Row{"丙", "3", "z"}}, 2}},
        {"selection outside the rows is none",
         [&] { v.SetItemIndex(7); },
         {{"名", "数", "注"}, {Row{"甲", "1", "x"}, Row{"乙", "2", ""}, Row{"丙", "3", "z"}}, -1}},
        {"cleared", [&] { v.Clear(); }, {{"名", "数", "注"}, {}, -1}},
    };
    for (const Step& s : steps) {
      s.act();
      Pump(loop, 30);
      const ShownTable got = TableOf(v.Focus());
      Check(got == s.want, std::string("list view: ") + s.what + ": " + Describe(got));
    }
    Check(picks == 0, "the program's changes are no picks");

    // The keyboard given to the list: its cursor goes to a row, but nothing
    // is selected or picked by it, and a selection made before stays.
    v.SetItems({{u"甲", {u"1"}}, {u"乙", {u"2"}}});
    v.SetFocus();
    Pump(loop, 3000, [&] { return gtk_widget_has_focus(v.Focus()); });
    Pump(loop, 30);
    Check(gtk_widget_has_focus(v.Focus()) && picks == 0 && v.ItemIndex() == -1 && TableOf(v.Focus()).Selected == -1,
          "the keyboard given to a list picks and selects nothing (" + std::to_string(picks) + " picks, row " +
              std::to_string(TableOf(v.Focus()).Selected) + ")");
    keeper.SetFocus();
    v.SetItemIndex(1);
    v.SetFocus();
    Pump(loop, 3000, [&] { return gtk_widget_has_focus(v.Focus()); });
    Pump(loop, 30);
    Check(picks == 0 && v.ItemIndex() == 1 && TableOf(v.Focus()).Selected == 1,
          "and keeps the row the program selected");

    // A list box filled in one go keeps its selection in step.
    Probe<NativeListBox> lb;
    int clicks = 0;
    lb.OnClick = [&](NativeControl*) { ++clicks; };
    lb.SetBounds(10, 220, 200, 90);
    lb.SetParent(&form);
    lb.SetItems({u"一", u"二", u"三"});
    lb.SetItemIndex(2);
    lb.Add(u"四");
    Pump(loop, 100);
    const ShownTable box = TableOf(lb.Focus());
    Check(box.Rows == std::vector<Row>{Row{"一"}, Row{"二"}, Row{"三"}, Row{"四"}} && box.Selected == 2 &&
              lb.ItemIndex() == 2 && clicks == 0,
          "list box: " + Describe(box));
    form.Hide();
  }
  {
    // A combo box filled before it is on a form reports its items and
    // selection to the program, and shows them once placed.
    Probe<NativeComboBox> c;
    for (int i = 0; i < 40; ++i) c.Add(u"城市" + std::u16string(1, char16_t(u'A' + i % 26)), 100 + i);
    c.SetItemIndex(27);
    Check(c.Count() == 40 && c.ItemIndex() == 27 && c.ItemId(27) == 127 && c.Text() == u"城市B",
          "the combo reports its items and selection before it is shown");
    c.SetBounds(10, 10, 160, 24);
    c.SetParent(&form);
    form.Show(Activation::NoActivate);
    Pump(loop, 3000, [&] { return gtk_widget_get_mapped(c.Widget()); });
    Check(!GTK_IS_ENTRY(c.Widget()) && ComboShown(c.Widget()) == "城市B", "and shows the selection once shown");
    // The fixed list draws that text on its white face, between the frame
    // and the arrow; without a selection the face stays white there.
    const Rect at = form.GetWindow().Bounds();
    auto face = [&] {
      const std::string shot = "/tmp/ui_native_look_" + std::to_string(::getpid()) + ".png";
      const Bitmap32 pic = smoke::ScreenShot(shot);
      std::remove(shot.c_str());
      std::vector<std::uint32_t> px;
      if (pic.Empty()) return px;
      for (int y = at.Top + 10 + 3; y < at.Top + 10 + 24 - 3 && y < pic.Height; ++y)
        for (int x = at.Left + 10 + 3; x < at.Left + 10 + 160 - 20 && x < pic.Width; ++x)
          px.push_back(pic.Row(y)[x] & 0xFFFFFFu);
      return px;
    };
    Pump(loop, 200);
    const std::vector<std::uint32_t> withText = face();
    c.SetItemIndex(-1);
    Pump(loop, 200);
    const std::vector<std::uint32_t> none = face();
    const bool white = !none.empty() && std::all_of(none.begin(), none.end(), [](std::uint32_t p) { return p == 0xFFFFFFu; });
    const auto inked = std::count_if(withText.begin(), withText.end(), [](std::uint32_t p) { return p != 0xFFFFFFu; });
    Check(white && inked > 20, "the fixed list draws its selection's text and nothing without one (" +
                                   std::to_string(inked) + " pixels inked)");
    c.SetItemIndex(27);
    // Typed into or not as its style says, keeping items and selection.
    c.SetStyle(NativeComboBox::Style::DropDown);
    const bool typedThen = GTK_IS_ENTRY(c.Widget()) && gtk_editable_get_editable(GTK_EDITABLE(c.Widget())) &&
                           ComboShown(c.Widget()) == "城市B";
    c.SetText(u"自填");
    Pump(loop, 30);
    const bool typedShown = ComboShown(c.Widget()) == "自填" && c.ItemIndex() == -1;
    c.SetStyle(NativeComboBox::Style::DropDownList);
    c.SetItemIndex(3);
    Pump(loop, 30);
    Check(typedThen && typedShown && !GTK_IS_ENTRY(c.Widget()) && gtk_widget_get_mapped(c.Widget()) &&
              c.Count() == 40 && c.Text() == u"城市D" && ComboShown(c.Widget()) == "城市D",
          "a change of style gives the other kind of widget, with the items and the selection");
    c.Delete(3);
    Pump(loop, 30);
    Check(c.ItemIndex() == -1 && ComboShown(c.Widget()).empty(), "a deleted selection leaves none shown");
    form.Hide();
  }
  Pump(loop, 100);
  std::puts(smoke::Failures() ? "failed" : "ok");
  return smoke::Failures() ? 1 : 0;
}
