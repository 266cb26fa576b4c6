// A native control hosting a real GtkEntry on a form's GTK window, run under
// xvfb-run (run_xvfb.sh): the widget stands exactly on the control's place
// above the form's picture (seen in a screenshot), follows its parents,
// never grows the window, and pointer, focus and keys made with XTEST reach
// it and come out as the control's events. Exit 0 on success, 77 when no
// display, 1 on failure.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "native.h"
#include "smoke_run.h"
#include "stdctls.h"
#include "window_impl.h"

// after our headers: X11 defines None and Window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

using namespace plat;

namespace {

using smoke::Check;
using smoke::Pump;

// The smallest real native control: a one-line GTK entry.
class EntryControl : public NativeControl {
 public:
  EntryControl() {
    entry_ = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 1);
    SetNativeWidget(entry_);
  }
  GtkWidget* Entry() const { return entry_; }
  std::string Text() const { return gtk_entry_get_text(GTK_ENTRY(entry_)); }
  std::vector<int> keys;
  void KeyDown(int vk, unsigned) override { keys.push_back(vk); }

 private:
  GtkWidget* entry_;
};

// A combo box whose GTK widget the test may look at.
class ComboProbe : public NativeComboBox {
 public:
  using NativeControl::NativeWidget;
  GtkWidget* Widget() const { return static_cast<GtkWidget*>(NativeWidget()); }
  // What the face shows: the entry's text, or the text a fixed list draws.
  std::string Shown() const {
    if (GTK_IS_ENTRY(Widget())) return gtk_entry_get_text(GTK_ENTRY(Widget()));
    const auto* t = static_cast<const char*>(g_object_get_data(G_OBJECT(Widget()), "dunso-combo-text"));
    return t ? t : "";
  }
};

Display* Dpy() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void MoveTo(Loop& loop, int x, int y) {
  XTestFakeMotionEvent(Dpy(), -1, x, y, CurrentTime);
  XFlush(Dpy());
  Pump(loop, 120);
}

void Click(Loop& loop, int x, int y) {
  MoveTo(loop, x, y);
  XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
  XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
  XFlush(Dpy());
  Pump(loop, 150);
}

void Type(Loop& loop, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(Dpy(), sym);
  XTestFakeKeyEvent(Dpy(), code, True, CurrentTime);
  XTestFakeKeyEvent(Dpy(), code, False, CurrentTime);
  XFlush(Dpy());
  Pump(loop, 100);
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += "[" + l + "]";
  return s;
}

// Where the widget lies in the window (its allocation, window coordinates).
Rect WidgetRect(GtkWidget* w) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(w, gtk_widget_get_toplevel(w), 0, 0, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  return {x, y, x + a.width, y + a.height};
}

}  // namespace

int main() {
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  int evb = 0, erb = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(Dpy(), &evb, &erb, &major, &minor)) {
    std::puts("no XTEST: skipped");
    return 77;
  }
  g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
  Loop& loop = SelectLoop(LoopBackend::GLib);

  std::vector<std::string> log;
  {
    Form form;
    form.SetColor(0xFFC00000u);
    form.SetBounds(40, 30, 300, 200);
    Control panel;
    panel.SetBounds(10, 10, 280, 180);
    panel.SetParent(&form);
    EntryControl edit;
    edit.OnMouseEnter = [&](NativeControl*) { log.push_back("enter"); };
    edit.OnMouseLeave = [&](NativeControl*) { log.push_back("leave"); };
    edit.OnMouseMove = [&](NativeControl*, unsigned, int x, int y) {
      log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    edit.OnFocusIn = [&](NativeControl*) { log.push_back("focus in"); };
    edit.OnFocusOut = [&](NativeControl*) { log.push_back("focus out"); };
    edit.SetBounds(20, 30, 150, 26);
    edit.SetParent(&panel);
    form.Show(Activation::Activate);
    Pump(loop, 3000, [&] { return form.GetWindow().PaintCount() > 0 && gtk_widget_get_mapped(edit.Entry()); });
    Pump(loop, 300);
    Check(!gtk_widget_has_focus(edit.Entry()) && form.FocusedControl() != &edit,
          "showing the window gives the entry no keyboard");

    const Rect placed = WidgetRect(edit.Entry());
    Check(placed == (Rect{30, 40, 180, 66}), "the entry stands on the control's place: " +
                                                 std::to_string(placed.Left) + "," + std::to_string(placed.Top) +
                                                 " " + std::to_string(placed.Width()) + "x" +
                                                 std::to_string(placed.Height()));

    const std::string shot = "/tmp/ui_native_gtk_" + std::to_string(::getpid()) + ".png";
    const Bitmap32 pic = smoke::ScreenShot(shot);
    std::remove(shot.c_str());
    Check(!pic.Empty(), "screenshot taken");
    if (!pic.Empty()) {
      const Rect b = form.GetWindow().Bounds();
      auto at = [&](int x, int y) { return pic.Row(b.Top + y)[b.Left + x] & 0xffffffu; };
      Check(at(5, 5) == 0xc00000u, "the form's picture shows around the entry");
      Check(at(100, 53) != 0xc00000u, "the entry covers the picture");
    }

    // the pointer over the entry and away again
    const Rect b = form.GetWindow().Bounds();
    MoveTo(loop, b.Left + 5, b.Top + 5);
    log.clear();
    MoveTo(loop, b.Left + 40, b.Top + 50);
    MoveTo(loop, b.Left + 60, b.Top + 52);
    MoveTo(loop, b.Left + 5, b.Top + 150);
    Pump(loop, 3000, [&] { return !log.empty() && log.back() == "leave"; });
    Check(log.size() >= 3 && log.front() == "enter" && log.back() == "leave",
          "the pointer enters, moves and leaves: " + Joined(log));
    bool movedAt = false;
    for (const auto& l : log) movedAt = movedAt || l == "move 30,12";
    Check(movedAt, "moves come in the control's coordinates");

    // a click gives it the form's keyboard; keys go to the entry, Tab to the form
    log.clear();
    Click(loop, b.Left + 60, b.Top + 52);
    Pump(loop, 2000, [&] { return form.FocusedControl() == &edit; });
    Check(form.FocusedControl() == &edit, "a click focuses the control");
    Check(log == std::vector<std::string>{"enter", "move 30,12", "focus in"}, "and it hears so: " + Joined(log));
    Type(loop, XK_a);
    Type(loop, XK_b);
    Pump(loop, 1000, [&] { return edit.Text() == "ab"; });
    Check(edit.Text() == "ab", "typed keys reach the entry: '" + edit.Text() + "'");
    Type(loop, XK_Tab);
    Pump(loop, 1000, [&] { return !edit.keys.empty(); });
    Check(edit.keys == std::vector<int>{kVkTab} && form.FocusedControl() == &edit && edit.Text() == "ab",
          "Tab goes to the form as a key and moves nothing");

    // focus taken by a drawn control gives the window its keys back
    panel.SetFocus();
    Pump(loop, 200);
    Check(!gtk_widget_has_focus(edit.Entry()), "the entry loses the keyboard with the form's focus");
    Type(loop, XK_c);
    Check(edit.Text() == "ab", "keys no longer reach it");

    // parents hide and move it; it never grows the window
    panel.SetVisible(false);
    Pump(loop, 200);
    Check(!gtk_widget_is_visible(edit.Entry()), "hidden with its parent");
    panel.SetVisible(true);
    panel.SetBounds(200, 150, 280, 180);
    edit.SetBounds(50, 20, 150, 60);
    Pump(loop, 400);
    Check(gtk_widget_is_visible(edit.Entry()), "shown again with its parent");
    const Rect moved = WidgetRect(edit.Entry());
    Check(moved.Left == 250 && moved.Top == 170, "follows a moved parent");
    const Rect now = form.GetWindow().Bounds();
    Check(now.Width() == 300 && now.Height() == 200, "a control partly outside does not grow the window");

    // the standard controls: a typed edit, a picture, a combo switching style
    panel.SetBounds(10, 10, 280, 180);
    edit.SetVisible(false);
    NativeEdit nedit;
    int changes = 0;
    nedit.OnChange = [&](NativeControl*) { ++changes; };
    nedit.SetBounds(10, 10, 120, 24);
    nedit.SetParent(&form);
    NativeImageView image;
    Bitmap32 blue;
    blue.Width = 8;
    blue.Height = 8;
    blue.Pixels.assign(64, 0xFF0000FFu);
    image.SetPicture(blue);
    image.SetStretch(true);
    image.SetBounds(150, 10, 60, 40);
    image.SetParent(&form);
    ComboProbe combo;
    combo.Add(u"one", 1);
    combo.Add(u"two", 2);
    combo.SetItemIndex(1);
    combo.SetBounds(10, 100, 120, 28);
    combo.SetParent(&form);
    combo.SetStyle(NativeComboBox::Style::DropDown);
    Pump(loop, 500);
    Click(loop, b.Left + 40, b.Top + 20);
    Type(loop, XK_x);
    Type(loop, XK_y);
    Pump(loop, 1000, [&] { return nedit.Text() == u"xy"; });
    Check(nedit.Text() == u"xy" && changes == 2, "typing reaches a NativeEdit and its change event");
    // Keys reach the control's handler before the widget: a taken key never
    // reaches the text, others go on as typed.
    int downs = 0;
    nedit.OnKeyDown = [&](NativeControl*, int& key, unsigned) {
      if (key == 'Q') key = 0;
      downs += key == kVkDown;
    };
    Type(loop, XK_q);
    Type(loop, XK_Down);
    Type(loop, XK_z);
    Pump(loop, 1000, [&] { return nedit.Text() == u"xyz"; });
    Check(nedit.Text() == u"xyz" && downs == 1, "a key handler sees keys first and may take them");
    // A password box keeps its text but shows only masks: its picture differs.
    const std::string shotPlain = "/tmp/ui_native_gtk3_" + std::to_string(::getpid()) + ".png";
    const Bitmap32 plain = smoke::ScreenShot(shotPlain);
    std::remove(shotPlain.c_str());
    nedit.SetPasswordMode(true);
    Pump(loop, 300);
    const Bitmap32 masked = smoke::ScreenShot(shotPlain);
    std::remove(shotPlain.c_str());
    bool differs = false;
    if (!plain.Empty() && !masked.Empty())
      for (int y = b.Top + 12; y < b.Top + 32 && !differs; ++y)
        for (int x = b.Left + 12; x < b.Left + 128; ++x) differs = differs || plain.Row(y)[x] != masked.Row(y)[x];
    Check(differs && nedit.Text() == u"xyz" && nedit.PasswordMode(), "a password box masks what it shows");
    Check(combo.Count() == 2 && combo.ItemIndex() == 1 && combo.Text() == u"two",
          "the combo keeps items and selection through a new widget");
    const std::string shot2 = "/tmp/ui_native_gtk2_" + std::to_string(::getpid()) + ".png";
    const Bitmap32 pic2 = smoke::ScreenShot(shot2);
    std::remove(shot2.c_str());
    if (!pic2.Empty()) {
      Check((pic2.Row(b.Top + 30)[b.Left + 180] & 0xffffffu) == 0x0000ffu, "the image view shows its picture");
    } else {
      Check(false, "second screenshot");
    }

    // The combo box: its arrow drops the list as a menu and a click on a row
    // picks it; typing into an editable one is its text; a fixed list drops
    // where it is clicked, and the arrow keys step through it.
    int picks = 0;
    // The first pick grows the list from inside the row's own handler.
    combo.OnChange = [&](NativeControl*) {
      if (++picks == 1 && combo.Count() == 2) combo.Add(u"three", 3);
    };
    auto comboEntry = [&] { return GTK_ENTRY(combo.Widget()); };
    auto droppedMenu = [&]() -> GtkWidget* {
      auto* menu = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(combo.Widget()), "dunso-combo-menu"));
      return menu && gtk_widget_get_mapped(menu) ? menu : nullptr;
    };
    // The screen point in the middle of row `row` of the dropped list.
    auto rowPoint = [&](GtkWidget* menu, int row, int& x, int& y) {
      GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
      auto* item = static_cast<GtkWidget*>(g_list_nth_data(items, guint(row)));
      g_list_free(items);
      if (!item) return false;
      const Rect r = WidgetRect(item);
      gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(item)), &x, &y);
      x += (r.Left + r.Right) / 2;
      y += (r.Top + r.Bottom) / 2;
      return true;
    };
    Check(GTK_IS_ENTRY(combo.Widget()) && combo.Shown() == "two", "the typed combo is an entry showing its selection");
    GdkRectangle arrow{};
    gtk_entry_get_icon_area(comboEntry(), GTK_ENTRY_ICON_SECONDARY, &arrow);
    const Rect placedCombo = WidgetRect(GTK_WIDGET(comboEntry()));
    Click(loop, b.Left + placedCombo.Left + arrow.x + arrow.width / 2, b.Top + placedCombo.Top + arrow.y + arrow.height / 2);
    Pump(loop, 2000, [&] { return droppedMenu() != nullptr; });
    GtkWidget* menu = droppedMenu();
    int rx = 0, ry = 0;
    Check(menu && rowPoint(menu, 0, rx, ry), "a click on the arrow drops the list");
    if (menu) {
      Pump(loop, 300);  // the list settles in its place
      rowPoint(menu, 0, rx, ry);
      Click(loop, rx, ry);
      Pump(loop, 2000, [&] { return picks > 0; });
    }
    Check(picks == 1 && combo.ItemIndex() == 0 && combo.Text() == u"one" && combo.Count() == 3 &&
              combo.Shown() == "one" && !droppedMenu(),
          "a click on a row picks it, shows it and closes the list");
    Click(loop, b.Left + 60, b.Top + 114);
    Type(loop, XK_End);
    Type(loop, XK_x);
    Pump(loop, 1000, [&] { return picks > 1; });
    Check(picks == 2 && combo.ItemIndex() == -1 && combo.Text() == u"onex", "typed text is the editable box's text");

    combo.SetStyle(NativeComboBox::Style::DropDownList);
    combo.SetItemIndex(0);
    picks = 0;
    Pump(loop, 300);
    Check(!GTK_IS_ENTRY(combo.Widget()) && gtk_widget_get_mapped(combo.Widget()) && combo.Shown() == "one" &&
              combo.Count() == 3,
          "a fixed list is a face of its own, in the entry's place, with the items");
    Click(loop, b.Left + 40, b.Top + 114);
    Pump(loop, 2000, [&] { return droppedMenu() != nullptr; });
    Check(droppedMenu() != nullptr && form.FocusedControl() == &combo && gtk_widget_is_focus(combo.Widget()),
          "a fixed list drops where it is clicked and takes the keyboard");
    Type(loop, XK_Escape);
    Pump(loop, 1000, [&] { return droppedMenu() == nullptr; });
    Check(!droppedMenu() && picks == 0 && combo.ItemIndex() == 0, "Escape closes the list and picks nothing");
    Type(loop, XK_Down);
    Pump(loop, 1000, [&] { return picks > 0; });
    Check(picks == 1 && combo.ItemIndex() == 1 && combo.Shown() == "two", "Down steps to the next row");
    Type(loop, XK_Down);
    Type(loop, XK_Down);
    Type(loop, XK_x);
    Pump(loop, 1000, [&] { return picks > 1; });
    Check(picks == 2 && combo.ItemIndex() == 2 && combo.Shown() == "three",
          "past the last row and typed keys change nothing");
    Type(loop, XK_Up);
    Pump(loop, 1000, [&] { return picks > 2; });
    Check(picks == 3 && combo.ItemIndex() == 1 && combo.Text() == u"two", "Up steps back");
    // Typed into again: an entry in its place, with the keyboard it had.
    combo.SetStyle(NativeComboBox::Style::DropDown);
    Pump(loop, 300);
    Check(GTK_IS_ENTRY(combo.Widget()) && gtk_widget_is_focus(combo.Widget()) && form.FocusedControl() == &combo &&
              combo.Shown() == "two" && combo.ItemIndex() == 1,
          "a change of style keeps the selection and the keyboard");
  }
  {
    // A drag begun on the form's picture and released over a hosted
    // widget: the control that took the press gets the release, in its
    // own coordinates, and the widget gets neither.
    Form form;
    form.SetColor(0xFF202020u);
    form.SetBounds(60, 50, 320, 160);
    struct Pad : Control {
      std::vector<std::string> seen;
      void MouseDown(MouseButton, int x, int y, unsigned, ClickKind) override {
        seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
      }
      void MouseUp(MouseButton, int x, int y, unsigned) override {
        seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
      }
    } pad;
    pad.SetBounds(10, 10, 100, 100);
    pad.SetParent(&form);
    EntryControl edit;
    int widgetPresses = 0;
    gboolean (*countPress)(int*) = [](int* n) -> gboolean {
      ++*n;
      return FALSE;
    };
    g_signal_connect_swapped(edit.Entry(), "button-press-event", G_CALLBACK(countPress), &widgetPresses);
    edit.SetBounds(150, 40, 150, 26);
    edit.SetParent(&form);
    form.Show(Activation::Activate);
    Pump(loop, 3000, [&] { return form.GetWindow().PaintCount() > 0 && gtk_widget_get_mapped(edit.Entry()); });
    Pump(loop, 300);
    MoveTo(loop, 60 + 30, 50 + 30);
    XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
    XFlush(Dpy());
    Pump(loop, 1000, [&] { return !pad.seen.empty(); });
    MoveTo(loop, 60 + 200, 50 + 50);
    XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
    XFlush(Dpy());
    Pump(loop, 1000, [&] { return pad.seen.size() > 1; });
    Check(pad.seen == std::vector<std::string>{"down 20,20", "up 190,40"},
          "the release over a hosted widget reaches the control that took the press: " + Joined(pad.seen));
    Check(widgetPresses == 0 && !form.GetWindow().HasCapture(), "the widget saw nothing and the capture ended");
  }
  Pump(loop, 100);
  std::puts(smoke::Failures() ? "failed" : "ok");
  return smoke::Failures() ? 1 : 0;
}
