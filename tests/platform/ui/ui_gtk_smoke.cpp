// Opens a real GTK window, paints it, photographs the screen with ImageMagick
// `import` and checks the pixels where the window should be. Run under
// xvfb-run (run_xvfb.sh). Exit 0 on success, 77 when no display, 1 on failure.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "loop.h"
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
  Loop& loop = SelectLoop(LoopBackend::GLib);
  TwoHalves ev;
  auto w = CreateWindow(ev);
  w->SetTaskbarEntry(false);
  w->SetTopMost(true);
  w->SetBounds({40, 30, 240, 130});
  w->Show(Activation::NoActivate);
  auto tick = loop.StartTimer(50, [] {});  // wakes the loop to look at the time
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  loop.RunUntil([&] { return std::chrono::steady_clock::now() > until && w->PaintCount() > 0; });
  loop.StopTimer(tick);
  if (w->PaintCount() == 0) return Fail("never painted");

  std::string shot = "/tmp/ui_gtk_smoke_" + std::to_string(::getpid()) + ".png";
  std::string cmd = "import -window root " + shot;
  if (std::system(cmd.c_str()) != 0) return Fail("import failed");
  std::ifstream f(shot, std::ios::binary);
  std::vector<Byte> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(shot.c_str());
  Bitmap32 pic;
  if (!DecodePng(bytes, pic)) return Fail("screenshot unreadable");
  Rect b = w->Bounds();
  auto at = [&](int x, int y) { return pic.Row(y)[x] & 0xffffffu; };
  std::printf("window at %d,%d %dx%d; left %06x right %06x outside %06x\n", b.Left, b.Top, b.Width(), b.Height(),
              at(b.Left + 20, b.Top + 50), at(b.Right - 20, b.Top + 50), at(b.Right + 20, b.Bottom + 20));
  if (at(b.Left + 20, b.Top + 50) != 0xff0000u) return Fail("left half not red");
  if (at(b.Right - 20, b.Top + 50) != 0x0000ffu) return Fail("right half not blue");
  if (at(b.Right + 20, b.Bottom + 20) == 0x0000ffu) return Fail("window larger than asked");
  std::puts("ok");
  return 0;
}
