// The emoticon picker as a real GTK window under xvfb-run, over a copy of the
// built application folder (its scene file and emoticons): kept above the
// others and off the task bar (checked from the window system's side with
// xprop), active once shown; its first cells photographed (white, framed,
// the hovered one framed again and its picture changing as its animation
// plays); a click on the owner window (real pointer events through XTEST)
// hides it without a choice, and a click on an emoticon hands the choice to
// the handler and hides it. The screen with the picker is kept as the PNG
// named by the first argument. Exit 0 on success, 77 when no display, 1 on
// failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialogs_ui.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "path.h"
#include "smoke_run.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uEmotionForm2.h"
#include "uUserMng.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vcltree.h"
#include "window.h"

// after our headers: X11 defines None and Window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "gtk_xtest.h"

using gtkxtest::At;
using gtkxtest::Pointer;
using smoke::Check;

namespace {

constexpr std::uint32_t kFrame = 0xFFD3E4F0u;  // (211, 228, 240)
constexpr std::uint32_t kHot = 0xFF4CA0D9u;    // (76, 160, 217)



void ClickAt(plat::Loop& loop, int x, int y) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Pointer(x, y);
  smoke::Pump(loop, 60);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XFlush(dpy);
  smoke::Pump(loop, 60);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
}

// What xprop says of the state of our shown window of that title.
std::string WmState(const char* title) {
  GtkWidget* widget = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i; i = i->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(i->data));
    if (!widget && t && std::string(t) == title && gtk_widget_get_mapped(GTK_WIDGET(i->data)))
      widget = GTK_WIDGET(i->data);
  }
  g_list_free(all);
  if (!widget) return "";
  const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(widget));
  std::string out;
  if (FILE* p = ::popen(("xprop -id " + std::to_string(xid) + " _NET_WM_STATE").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emotion_gtk SHOT.png APPDIR\n");
    return 1;
  }
  if (!gtkxtest::Start()) return 77;
  plat::SetupFonts();
  vgRegisterSceneClasses();
  vgRegisterV4Classes();
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  plat::UseWindowDialogs();  // the refusal is a real message box
  // A copy of the application folder: the session object writes its
  // settings into it.
  const std::filesystem::path app = "/tmp/dunso_emotion_gtk_" + std::to_string(::getpid());
  std::filesystem::copy(argv[2], app, std::filesystem::copy_options::recursive);
  ::setenv("DUNSO_APPDIR", (app.string() + "/").c_str(), 1);
  plat::ClearPathCache();
  int failures = 0;
  {
    TCommon session(app.string() + "/");
    session.UserID = 10001;
    TUserGroupMng groups;
    TGiftInfoMng gifts;
    TUserMng users(groups, gifts);
    TRoomUserInfo me;
    me.UserID = 10001;
    me.UserType = 60;
    users.Add(me);

    plat::Form owner;
    owner.SetColor(0xFF3060A0u);
    owner.SetBounds(40, 40, 560, 420);
    owner.Show(plat::Activation::Activate);
    smoke::Pump(loop, 2000, [&] { return plat::ActiveWindow() == &owner.GetWindow(); });

    TEmotionForm2 picker(&owner, users, session);
    picker.LoadEmotions();
    std::vector<std::pair<Integer, UnicodeString>> picks;
    picker.SetOnSelEmotion([&picks](TEmotionForm2*, Integer n, const UnicodeString& f) { picks.emplace_back(n, f); });
    const int px = 120, py = 100;
    picker.SetBounds(px, py, picker.Width(), picker.Height());
    picker.Show();
    smoke::Pump(loop, 3000, [&] { return plat::ActiveWindow() == &picker.GetWindow(); });
    Check(plat::ActiveWindow() == &picker.GetWindow(), "the picker takes the activation when shown");
    const std::string state = WmState("表情");
    Check(state.find("_NET_WM_STATE_ABOVE") != std::string::npos, "kept above the other windows");
    Check(state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos, "no task bar entry");

    // The first grid's first cell on the screen.
    TvgVclIconView& grid = picker.Grid(0);
    int gx = 0, gy = 0;
    grid.Tree().OriginInForm(gx, gy);
    const int cw = grid.GetItemWidth(), ch = grid.GetItemHeight();
    const int cx = px + gx, cy = py + gy;
    smoke::Pump(loop, 300);
    plat::Bitmap32 shot = smoke::ScreenShot(argv[1]);
    Check(At(shot, cx + cw + 1, cy) == kFrame, "a cell's frame is (211, 228, 240)");
    Check(At(shot, cx + cw + 2, cy + 2) == 0xFFFFFFFFu, "a cell is white inside its frame");

    // Hovered: framed again, and its picture changes as it plays.
    Pointer(cx + cw / 2, cy + ch / 2);
    smoke::Pump(loop, 2000, [&] { return picker.HotNumber() != 0; });
    smoke::Pump(loop, 200);
    shot = smoke::ScreenShot(argv[1]);
    Check(picker.HotNumber() == 1000 && At(shot, cx, cy) == kHot, "the hovered cell is framed in (76, 160, 217)");
    std::set<std::vector<std::uint32_t>> seen;
    for (int i = 0; i < 16 && seen.size() < 2; ++i) {
      shot = smoke::ScreenShot("/tmp/dunso_emotion_gtk_frame.png");
      std::vector<std::uint32_t> cell;
      for (int y = 2; y < ch - 2; ++y)
        for (int x = 2; x < cw - 2; ++x) cell.push_back(At(shot, cx + x, cy + y));
      seen.insert(cell);
      smoke::Pump(loop, 120);
    }
    Check(seen.size() >= 2, "the hovered emoticon plays its animation");
    shot = smoke::ScreenShot(argv[1]);

    // Another window takes the activation: the picker goes, without a choice.
    ClickAt(loop, 560, 420);
    smoke::Pump(loop, 3000, [&] { return !picker.Visible(); });
    Check(!picker.Visible(), "a click on the owner window hides the picker");
    Check(picks.empty(), "... without a choice");

    // A user below the noble types gets the refusal box over the picker,
    // which stays open and active again once the box is answered (Return,
    // sent once the box holds the keyboard).
    users.Del(10001);
    me.UserType = 52;
    users.Add(me);
    picker.Show();
    smoke::Pump(loop, 3000, [&] { return plat::ActiveWindow() == &picker.GetWindow(); });
    picker.ShowGroup(6);
    smoke::Pump(loop, 300);
    TvgVclIconView& noble = picker.Grid(6);
    int nx = 0, ny = 0;
    noble.Tree().OriginInForm(nx, ny);
    bool boxShown = false;
    const plat::TimerId answer = loop.StartTimer(100, [&] {
      if (plat::ActiveWindow() != nullptr || boxShown) return;  // the box is none of our forms
      boxShown = true;
      Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
      const KeyCode ret = XKeysymToKeycode(dpy, XK_Return);
      XTestFakeKeyEvent(dpy, ret, True, CurrentTime);
      XTestFakeKeyEvent(dpy, ret, False, CurrentTime);
      XFlush(dpy);
    });
    ClickAt(loop, px + nx + noble.GetItemWidth() / 2, py + ny + noble.GetItemHeight() / 2);
    smoke::Pump(loop, 5000, [&] { return boxShown && plat::ActiveWindow() == &picker.GetWindow(); });
    loop.StopTimer(answer);
    Check(boxShown, "a noble emoticon for type 52 shows the refusal box");
    Check(picker.Visible() && plat::ActiveWindow() == &picker.GetWindow(),
          "the picker stays open behind the box and is active again after it");
    Check(picks.empty(), "... without a choice");
    users.Del(10001);
    me.UserType = 60;
    users.Add(me);
    picker.ShowGroup(0);
    smoke::Pump(loop, 200);

    // A click on an emoticon is the choice.
    picker.Show();
    smoke::Pump(loop, 3000, [&] { return plat::ActiveWindow() == &picker.GetWindow(); });
    ClickAt(loop, cx + cw + cw / 2, cy + ch / 2);
    smoke::Pump(loop, 3000, [&] { return !picks.empty(); });
    Check(picks.size() == 1 && picks[0].first == 1001 &&
              picks[0].second == plat::FromUtf8(app.string() + "/") + u"Emotion\\1001.gif",
          "a click on emoticon 1001 hands it and its picture file to the handler");
    Check(!picker.Visible(), "... and hides the picker");
    failures = smoke::Failures();
  }
  std::error_code ec;
  std::filesystem::remove_all(app, ec);
  std::filesystem::remove("/tmp/dunso_emotion_gtk_frame.png", ec);
  return failures ? 1 : 0;
}
