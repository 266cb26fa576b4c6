// Opens a real GTK window, paints it, photographs the screen with ImageMagick
// `import` and checks the pixels where the window should be. Run under
// xvfb-run (run_xvfb.sh). Exit 0 on success, 77 when no display, 1 on failure.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "loop.h"
#include "proc_tree.h"
#include "smoke_run.h"
#include "window.h"

using namespace plat;

namespace {

struct TwoHalves : WindowEvents {
  void OnPaint(Bitmap32& s, const Rect& d) override {
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) s.Row(y)[x] = x < s.Width / 2 ? 0xffff0000u : 0xff0000ffu;
  }
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  // The display opens without the GL libraries (nothing here draws through
  // them), and the setting that keeps them out is not passed on to the
  // programs started from here.
  if (proctree::Mapped("libGLX")) return Fail("the GL libraries were opened with the display");
  if (std::getenv("GDK_GL") != nullptr) return Fail("GDK_GL is left set");
  Loop& loop = SelectLoop(LoopBackend::GLib);
  TwoHalves ev;
  auto w = CreateWindow(ev);
  w->SetTaskbarEntry(false);
  w->SetTopMost(true);
  w->SetBounds({40, 30, 240, 130});
  w->Show(Activation::NoActivate);
  smoke::Pump(loop, 800);
  smoke::Pump(loop, 5000, [&] { return w->PaintCount() > 0; });
  if (w->PaintCount() == 0) return Fail("never painted");

  const std::string shot = "/tmp/ui_gtk_smoke_" + std::to_string(::getpid()) + ".png";
  const Bitmap32 pic = smoke::ScreenShot(shot);
  std::remove(shot.c_str());
  if (pic.Empty()) return Fail("no screenshot");
  Rect b = w->Bounds();
  auto at = [&](int x, int y) { return pic.Row(y)[x] & 0xffffffu; };
  std::printf("window at %d,%d %dx%d; left %06x right %06x outside %06x\n", b.Left, b.Top, b.Width(), b.Height(),
              at(b.Left + 20, b.Top + 50), at(b.Right - 20, b.Top + 50), at(b.Right + 20, b.Bottom + 20));
  if (at(b.Left + 20, b.Top + 50) != 0xff0000u) return Fail("left half not red");
  if (at(b.Right - 20, b.Top + 50) != 0x0000ffu) return Fail("right half not blue");
  if (at(b.Right + 20, b.Bottom + 20) == 0x0000ffu) return Fail("window larger than asked");

  // Grown, the window paints into a new surface: what reaches the screen
  // must come from it, also in the part the old one did not cover.
  const std::uint64_t before = w->PaintCount();
  w->SetBounds({40, 30, 400, 230});
  smoke::Pump(loop, 5000, [&] { return w->PaintCount() > before; });
  smoke::Pump(loop, 500);
  const Bitmap32 grown = smoke::ScreenShot(shot);
  std::remove(shot.c_str());
  if (grown.Empty()) return Fail("no screenshot after the resize");
  b = w->Bounds();
  auto now = [&](int x, int y) { return grown.Row(y)[x] & 0xffffffu; };
  std::printf("grown to %dx%d; left %06x middle-left %06x right %06x bottom %06x\n", b.Width(), b.Height(),
              now(b.Left + 20, b.Top + 50), now(b.Left + 160, b.Top + 50), now(b.Right - 20, b.Top + 50),
              now(b.Right - 20, b.Bottom - 10));
  if (b.Width() != 360 || b.Height() != 200) return Fail("not resized");
  if (now(b.Left + 160, b.Top + 50) != 0xff0000u) return Fail("old right half not repainted red");
  if (now(b.Right - 20, b.Top + 50) != 0x0000ffu || now(b.Right - 20, b.Bottom - 10) != 0x0000ffu)
    return Fail("new part not painted blue");
  std::puts("ok");
  return 0;
}
