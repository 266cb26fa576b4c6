// The tray icon and a message box on a real GTK display: the icon loads a
// PNG-in-ICO file through gdk-pixbuf, its right button opens the program's
// popup menu as a real window that XTEST clicks choose from (a press
// elsewhere closes it), the yes/no question answers as its pressed button
// says, the message box shows with its caption as the
// title, and a quit request closes the box's modal loop. Run under
// xvfb-run (run_xvfb.sh). Exit 0 on success, 77 without a display.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs.h"
#include "dialogs_ui.h"
#include "../../support/gtk_menu_probe.h"
#include "loop.h"
#include "menus.h"
#include "smoke_run.h"
#include "text.h"
#include "trayicon.h"
#include "window.h"

// after our headers: X11 defines None and Window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace plat;

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

// An .ico file holding one 24x24 picture as a BMP image (gdk-pixbuf refuses
// PNG-compressed entries).
std::string BmpIco() {
  constexpr int kSide = 24;
  std::string d;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d.push_back(char(v >> (8 * i)));
  };
  const std::uint32_t maskRow = ((kSide + 31) / 32) * 4;
  const std::uint32_t image = 40 + kSide * kSide * 4 + maskRow * kSide;
  put(0, 2), put(1, 2), put(1, 2);                          // icon file, one image
  put(kSide, 1), put(kSide, 1), put(0, 2), put(1, 2), put(32, 2), put(image, 4), put(22, 4);
  put(40, 4), put(kSide, 4), put(kSide * 2, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4);
  put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < kSide * kSide; ++i) put(0xff2080e0u, 4);  // BGRA, bottom-up
  d.append(maskRow * kSide, '\0');
  return d;
}

// Moves the pointer and, when asked, clicks there (XTEST), then lets the
// program see it.
void PointerTo(int x, int y, bool click) {
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
  smoke::Pump(GuiLoop(), 150);
  if (!click) return;
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  smoke::Pump(GuiLoop(), 150);
}

// The tray icon's own menu on the screen: opened by the right button (the
// status icon's signal, called directly: Xvfb has no notification area).
bool MenuOnScreen(TrayIcon& icon) {
  PopupMenu menu;
  int picked = -1;
  menu.Items().Add(u"显示聊天大厅", [&](MenuItem*) { picked = 0; });
  menu.Items().Add(u"退出", [&](MenuItem*) { picked = 1; });
  icon.SetPopupMenu(&menu);
  PointerTo(200, 150, false);
  icon.RightClicked(200, 150);
  const auto shown = [&] {
    GtkWidget* row = menuprobe::MenuRow(menu, 1);
    return row && gtk_widget_get_mapped(row);
  };
  smoke::Pump(GuiLoop(), 2000, shown);
  smoke::Pump(GuiLoop(), 300);
  GtkWidget* quit = menuprobe::MenuRow(menu, 1);
  smoke::Check(quit && gtk_widget_get_mapped(quit), "the menu shows on the screen");
  if (!quit) return false;
  int mx = 0, my = 0;
  menuprobe::ScreenOf(static_cast<GtkWidget*>(menu.NativeMenu()), 0, 0, mx, my);
  smoke::Check(std::abs(mx - 200) <= 4 && std::abs(my - 150) <= 4,
               "at the pointer: " + std::to_string(mx) + "," + std::to_string(my));
  int qx = 0, qy = 0;
  menuprobe::ScreenOf(quit, gtk_widget_get_allocated_width(quit) / 2, gtk_widget_get_allocated_height(quit) / 2, qx, qy);
  PointerTo(qx, qy, true);
  smoke::Pump(GuiLoop(), 1000, [&] { return picked >= 0; });
  smoke::Check(picked == 1 && !menu.IsOpen(), "a click on \"退出\" chooses it and closes the menu");
  // A press elsewhere closes without choosing.
  picked = -1;
  icon.RightClicked(200, 150);
  smoke::Pump(GuiLoop(), 2000, shown);
  smoke::Pump(GuiLoop(), 300);
  PointerTo(20, 20, true);
  smoke::Pump(GuiLoop(), 500, [&] { return !menu.IsOpen(); });
  smoke::Check(!menu.IsOpen() && picked == -1, "a press outside closes the menu");
  icon.SetPopupMenu(nullptr);
  return smoke::Failures() == 0;
}

// An owner-drawn menu's separator row is passed over by the keyboard, as
// the toolkit's own separators are: Down from the first item reaches the
// item after the line.
bool OwnerDrawnLineIsPassedOver() {
  PopupMenu menu;
  menu.OwnerDraw = true;
  int picked = -1;
  const auto measure = [](MenuItem*, TBitmap32&, int& w, int&) { w = std::max(w, 120); };
  const auto draw = [](MenuItem*, TBitmap32& c, const Rect& r, bool) { c.FillRect(r, 0xFFE0E0E0u); };
  for (const char16_t* caption : {u"第一项", u"-", u"第三项"}) {
    MenuItem* item = menu.Items().Add(caption, [&, caption](MenuItem*) { picked = caption[1] == u'一' ? 0 : 2; });
    item->OnMeasureItem = measure;
    item->OnAdvancedDrawItem = draw;
  }
  PointerTo(20, 20, false);
  menu.Popup(200, 150);
  const auto shown = [&] {
    GtkWidget* row = menuprobe::MenuRow(menu, 2);
    return row && gtk_widget_get_mapped(row);
  };
  smoke::Pump(GuiLoop(), 2000, shown);
  auto* shell = static_cast<GtkMenuShell*>(menu.NativeMenu());
  smoke::Check(shell != nullptr && shown(), "the owner-drawn menu shows");
  if (!shell) return false;
  gtk_menu_shell_select_first(shell, TRUE);
  smoke::Check(gtk_menu_shell_get_selected_item(shell) == menuprobe::MenuRow(menu, 0), "the first item is selected");
  g_signal_emit_by_name(shell, "move-current", GTK_MENU_DIR_NEXT);
  smoke::Check(gtk_menu_shell_get_selected_item(shell) == menuprobe::MenuRow(menu, 2),
               "Down passes over the owner-drawn line to the third item");
  g_signal_emit_by_name(shell, "activate-current", TRUE);
  smoke::Pump(GuiLoop(), 1000, [&] { return picked >= 0; });
  smoke::Check(picked == 2, "Enter chooses the third item");
  smoke::Pump(GuiLoop(), 1000, [&] { return !menu.IsOpen(); });
  return smoke::Failures() == 0;
}

// The yes/no question on screen: found among the top-level windows by its
// caption, with the question text, answered through its own buttons.
GtkWidget* FindQuestion() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (GTK_IS_MESSAGE_DIALOG(l->data) && t && std::string(t) == "提示" && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// GLib's and GTK's warnings and criticals, counted while the boxes show:
// a box that GTK destroyed behind the dialog's back is only seen there.
int gtkComplaints = 0;
void CountComplaint(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  ++gtkComplaints;
  std::fprintf(stderr, "%s: %s\n", domain ? domain : "", message);
}

// Closing the box from its window (Escape or the title bar does the same)
// answers No; the box goes, and nothing touches it after GTK's close.
bool QuestionClosed() {
  const guint ids[] = {g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                         CountComplaint, nullptr),
                       g_log_set_handler("GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                         CountComplaint, nullptr)};
  gtkComplaints = 0;
  bool closed = false;
  TimerId timer = 0;
  timer = GuiLoop().StartTimer(300, [&] {
    GtkWidget* box = FindQuestion();
    if (!box) return;
    GuiLoop().StopTimer(timer);
    closed = true;
    gtk_window_close(GTK_WINDOW(box));
  });
  const bool yes = Dialogs().AskYesNo({u"提示", u"你确定要添加ID10002为管理员", true});
  // The loop a little longer: whatever the close left queued runs.
  bool settled = false;
  TimerId later = 0;
  later = GuiLoop().StartTimer(200, [&] {
    GuiLoop().StopTimer(later);
    settled = true;
  });
  GuiLoop().RunUntil([&] { return settled; });
  g_log_remove_handler("Gtk", ids[0]);
  g_log_remove_handler("GLib-GObject", ids[1]);
  smoke::Check(closed, "the question shows and is closed from its window");
  smoke::Check(!yes, "closing the question answers No, even with Yes the default");
  smoke::Check(FindQuestion() == nullptr, "the closed question is gone");
  smoke::Check(gtkComplaints == 0, "no GTK complaint on closing: " + std::to_string(gtkComplaints));
  return smoke::Failures() == 0;
}

bool QuestionOnScreen() {
  for (const int response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
    std::string text, label;
    bool clicked = false;
    TimerId timer = 0;
    timer = GuiLoop().StartTimer(300, [&] {
      GtkWidget* box = FindQuestion();
      if (!box) return;
      gchar* t = nullptr;
      g_object_get(box, "text", &t, nullptr);
      text = t ? t : "";
      g_free(t);
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
      if (button) {
        const char* l = gtk_button_get_label(GTK_BUTTON(button));
        label = l ? l : "";
        GuiLoop().StopTimer(timer);
        clicked = true;
        gtk_button_clicked(GTK_BUTTON(button));
      }
    });
    const bool yes = Dialogs().AskYesNo({u"提示", u"你确定要添加ID10002为管理员"});
    smoke::Check(clicked, "the question shows with its Yes and No buttons");
    smoke::Check(text == "你确定要添加ID10002为管理员", "the question's text");
    smoke::Check(yes == (response == GTK_RESPONSE_YES), "the answer follows the button pressed");
    smoke::Check(label == (response == GTK_RESPONSE_YES ? "是" : "否"), "the buttons read 是 and 否: " + label);
  }
  return smoke::Failures() == 0;
}

// The font dialog on screen: preset with the choice it is given; OK
// returns the face, size, weight and slant shown, keeping the colour and
// underline it does not offer; Cancel leaves the choice alone.
bool FontOnScreen() {
  for (const int response : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL}) {
    bool shown = false;
    TimerId timer = 0;
    timer = GuiLoop().StartTimer(300, [&] {
      GList* all = gtk_window_list_toplevels();
      GtkWidget* found = nullptr;
      for (GList* l = all; l; l = l->next)
        if (GTK_IS_FONT_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
      g_list_free(all);
      if (!found) return;
      GuiLoop().StopTimer(timer);
      shown = true;
      gtk_dialog_response(GTK_DIALOG(found), response);
    });
    FontChoice font;
    font.Name = u"DejaVu Sans";
    font.Size = 14;
    font.Bold = true;
    font.Color = 0x0000FFu;
    font.Underline = true;
    const FontChoice before = font;
    const bool ok = Dialogs().ShowFont(font);
    smoke::Check(shown, "the font dialog shows");
    if (response == GTK_RESPONSE_OK) {
      smoke::Check(ok, "OK confirms the font");
      smoke::Check(font.Name == u"DejaVu Sans" && font.Size == 14 && font.Bold && !font.Italic,
                   "the face, size and weight shown come back: " + ToUtf8(font.Name) + " " + std::to_string(font.Size));
      smoke::Check(font.Color == 0x0000FFu && font.Underline, "colour and underline stay");
    } else {
      smoke::Check(!ok && font == before, "Cancel keeps the choice");
    }
  }
  return smoke::Failures() == 0;
}

}  // namespace

int main() {
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  if (!UseWindowDialogs()) return Fail("GTK dialogs not installed");
  const auto ico = std::filesystem::temp_directory_path() / ("ui_gtk_tray_" + std::to_string(::getpid()) + ".ico");
  std::ofstream(ico, std::ios::binary) << BmpIco();
  TrayIcon icon;
  const bool loaded = icon.LoadIconFile(ico.string());
  std::filesystem::remove(ico);
  if (!loaded) return Fail("the PNG-in-ICO file did not load");
  if (icon.IconWidth() != 24 || icon.IconHeight() != 24) return Fail("icon size");
  icon.SetHint(u"abc(10001)");
  icon.SetVisible(true);
  if (!MenuOnScreen(icon)) return Fail("the tray menu");
  if (!OwnerDrawnLineIsPassedOver()) return Fail("the owner-drawn menu's line");
  if (!QuestionOnScreen()) return Fail("the yes/no question");
  if (!QuestionClosed()) return Fail("the yes/no question closed from its window");
  if (!FontOnScreen()) return Fail("the font dialog");

  // While the box shows, look for it among the top-level windows, then ask
  // the program to quit: the box's loop must end.
  bool seen = false;
  std::string okLabel;
  GuiLoop().StartTimer(300, [&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
      if (t && std::string(t) == "提示" && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
        seen = true;
        if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK)) {
          const char* label = gtk_button_get_label(GTK_BUTTON(ok));
          okLabel = label ? label : "";
        }
      }
    }
    g_list_free(all);
    RequestQuit();
  });
  Dialogs().ShowMessage({u"提示", u"加载图标文件失败", MessageIcon::Information});
  if (!seen) return Fail("the message box did not show with its caption as title");
  if (okLabel != "确定") return Fail("the message box's button reads \"" + okLabel + "\", not 确定");
  if (!QuitRequested()) return Fail("the box ended without the quit request");
  std::puts("ok");
  return 0;
}
