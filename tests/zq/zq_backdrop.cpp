// A window of one known colour that fills the screen and reports every
// button press it gets ("down X Y", screen coordinates) on standard output:
// what lies beneath the gift effect in the X session test. Prints "ready"
// once painted; ends when its standard input closes or after 60 s.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "loop.h"
#include "window.h"

using namespace plat;

namespace {

struct Backdrop : WindowEvents {
  std::uint32_t colour = 0xFF2060A0u;
  void OnPaint(Bitmap32& s, const Rect& d) override {
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) s.Row(y)[x] = colour;
  }
  void OnMouseDown(MouseButton, int x, int y, unsigned, ClickKind) override {
    std::printf("down %d %d\n", x, y);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display");
    return 77;
  }
  Loop& loop = SelectLoop(LoopBackend::GLib);
  Backdrop ev;
  if (argc > 1) ev.colour = 0xFF000000u | static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16));
  auto w = CreateWindow(ev);
  w->SetTitle(u"zq-backdrop");
  w->SetBounds(ScreenRect());
  w->Show(Activation::NoActivate);
  bool ready = false, ended = false;
  const std::uint64_t start = GetTickCount64();
  // Standard input closing is the sign to end; looked at between events.
  auto tick = loop.StartTimer(20, [&] {
    if (!ready && w->PaintCount() > 0) {
      ready = true;
      std::puts("ready");
      std::fflush(stdout);
    }
    fd_set in;
    FD_ZERO(&in);
    FD_SET(0, &in);
    timeval now{0, 0};
    char c;
    if (::select(1, &in, nullptr, nullptr, &now) > 0 && ::read(0, &c, 1) <= 0) ended = true;
    if (GetTickCount64() - start > 60000) ended = true;
  });
  loop.RunUntil([&] { return ended; });
  loop.StopTimer(tick);
  return 0;
}
