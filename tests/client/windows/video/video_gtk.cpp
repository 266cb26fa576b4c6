// The settings window's camera preview and the zoom window as real GTK
// windows under xvfb-run, over a copy of the built application folder: the
// settings window on its video page shows the test-pattern camera's bars;
// the zoom window, hovered and then clicked on its bigger-size button with
// real pointer events (XTEST), grows to 640 x 524 and shows the slot's
// picture top row first. The screens are kept as the PNGs named by the
// first two arguments. Exit 0 on success, 77 when no display, 1 on failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "path.h"
#include "smoke_run.h"
#include "text.h"
#include "uCommon.h"
#include "uQuillet_Intf.h"
#include "uSkinMng.h"
#include "uVideoZoomForm.h"
#include "ufrmavSetForm.h"
#include "vg_resmanager.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "videocapture.h"
#include "window.h"

// after our headers: X11 defines None and Window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "gtk_xtest.h"

using gtkxtest::At;
using gtkxtest::Pointer;
using smoke::Check;

namespace {

int R(std::uint32_t c) { return (c >> 16) & 0xFF; }
int G(std::uint32_t c) { return (c >> 8) & 0xFF; }
int B(std::uint32_t c) { return c & 0xFF; }

void Click(int x, int y) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: video_gtk SETTINGS.png ZOOM.png APPDIR\n");
    return 1;
  }
  if (!gtkxtest::Start()) return 77;
  plat::SetupFonts();
  vgRegisterSceneClasses();
  vgRegisterV4Classes();
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  const std::filesystem::path app = "/tmp/dunso_video_gtk_" + std::to_string(::getpid());
  std::filesystem::copy(argv[3], app, std::filesystem::copy_options::recursive);
  ::setenv("DUNSO_APPDIR", (app.string() + "/").c_str(), 1);
  ::setenv("DUNSO_TEST_CAMERA", "1", 1);
  plat::ClearPathCache();
  v4Func.AppPath = plat::FromUtf8(plat::AppPath());
  vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  {
    TCommon session(app.string() + "/");
    Common = &session;

    // The settings window's video page on the pattern camera.
    TfrmavSetForm set(nullptr);
    set.ShowFor(nullptr, nullptr);
    set.SetBounds(40, 40, set.Width(), set.Height());
    smoke::Pump(loop, 500);
    int pattern = -1;
    for (int i = 0; i < set.VideoList().Count(); ++i)
      if (set.VideoList().Item(i) == plat::FromUtf8(plat::kPatternCameraName)) pattern = i;
    Check(pattern >= 0, "the pattern camera is listed");
    set.VideoList().SetItemIndex(pattern);
    set.B_VideoClick();
    smoke::Pump(loop, 5000, [&] { return set.PreviewsShown() >= 3; });
    Check(set.PreviewsShown() >= 3, "preview frames are shown");
    smoke::Pump(loop, 300);
    plat::Bitmap32 shot = smoke::ScreenShot(argv[1]);
    Check(!shot.Empty(), "settings screen taken");
    // Img_Video: 200 x 150 at (20, 78) of the window; eight bars of 25.
    const int x0 = set.Left() + 20, y0 = set.Top() + 78;
    bool bars = false;
    for (int dy : {110, 125, 140}) {
      const std::uint32_t white = At(shot, x0 + 12, y0 + dy), red = At(shot, x0 + 137, y0 + dy),
                          black = At(shot, x0 + 187, y0 + dy);
      if (R(white) > 180 && G(white) > 180 && B(white) > 180 && R(red) > 150 && G(red) < 90 && B(red) < 90 &&
          R(black) < 60 && G(black) < 60 && B(black) < 60)
        bars = true;
    }
    Check(bars, "the preview shows the pattern's bars");
    set.B_CancelClick();
    Check(!set.PreviewOpen(), "Cancel closes the camera");

    // The zoom window with a slot picture: a red band on top, blue below.
    std::vector<Byte> frame(230400);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        Byte* p = frame.data() + y * 960 + x * 3;
        p[0] = y < 24 ? 0 : 220;
        p[1] = 0;
        p[2] = y < 24 ? 220 : 0;
      }
    TVideoZoomForm zoom(nullptr);
    zoom.SetFrameSource([&](std::vector<Byte>& out) { out = frame; return true; }, [] { return false; });
    zoom.SetUserID(20001);
    zoom.SetBounds(60, 60, zoom.Width(), zoom.Height());
    zoom.Show();
    smoke::Pump(loop, 800);
    // Hover, then click the bigger-size button (right of the title band).
    const int bx = zoom.Left() + zoom.Width() - 64, by = zoom.Top() + 15;
    Pointer(bx, by);
    smoke::Pump(loop, 300);
    Click(bx, by);
    smoke::Pump(loop, 3000, [&] { return zoom.Step() == 2; });
    Check(zoom.Step() == 2 && zoom.Width() == 640 && zoom.Height() == 524, "B_ZoomOut makes it 640 x 524");
    Check(zoom.GetWindow().Bounds().Width() == 640, "the window system window follows");
    smoke::Pump(loop, 500);
    shot = smoke::ScreenShot(argv[2]);
    Check(!shot.Empty(), "zoom screen taken");
    const std::uint32_t top = At(shot, zoom.Left() + 320, zoom.Top() + 30 + 10);
    const std::uint32_t low = At(shot, zoom.Left() + 320, zoom.Top() + 30 + 300);
    Check(R(top) > 150 && B(top) < 80, "the picture's top band is at the top");
    Check(B(low) > 150 && R(low) < 80, "the rest of the picture below");
    Common = nullptr;
  }
  std::error_code ec;
  std::filesystem::remove_all(app, ec);
  return smoke::Failures() == 0 ? 0 : 1;
}
