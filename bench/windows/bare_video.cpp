// The anchor of bench_video_slots: three undecorated windows of a video
// slot's size, each showing one user's stream from its relay: the codec
// library's receiver decodes (libavcodec) and converts (yuvcast), and each
// frame is painted with cairo into its window, scaled to the window, on the
// main loop. Prints "READY" once the windows stand and, when its standard
// input ends, "PAINTED a b c" (frames painted per window).
//
//   windows_bare_video HOST W H PORT:USER PORT:USER PORT:USER
// The project's headers before Xlib's, whose macros they would meet.
#include "intf.h"
#include "net.h"
#include "umedl_Intf.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;

struct Slot {
  std::mutex m;
  std::vector<std::uint32_t> argb = std::vector<std::uint32_t>(kW * kH);
  bool fresh = false;
  int painted = 0;
  Window win = 0;
  cairo_surface_t* target = nullptr;
  TIntf<Imedl_Recv> recv;
};

void OnFrame(void* owner, const TVideoFrame* f, Integer size) {
  auto* s = static_cast<Slot*>(owner);
  if (size < 23 + kW * kH * 3) return;
  const auto* px = reinterpret_cast<const std::uint8_t*>(f) + 23;
  std::lock_guard l(s->m);
  // Bottom-up BGR rows to top-first 32-bit pixels.
  for (int y = 0; y < kH; ++y) {
    const std::uint8_t* row = px + (kH - 1 - y) * kW * 3;
    std::uint32_t* out = s->argb.data() + y * kW;
    for (int x = 0; x < kW; ++x) out[x] = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
  }
  s->fresh = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: windows_bare_video HOST W H PORT:USER PORT:USER PORT:USER\n");
    return 2;
  }
  plat::Ipv4 host = 0;
  if (!plat::ParseIpv4(argv[1], host)) return 2;
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (!d || w <= 0 || h <= 0) return 1;
  std::vector<Slot> slots(3);
  for (int i = 0; i < 3; ++i) {
    Slot& s = slots[i];
    XSetWindowAttributes a{};
    a.override_redirect = True;
    // Along the bottom of the screen, clear of the room's slots.
    const int bottom = DisplayHeight(d, DefaultScreen(d)) - h;
    s.win = XCreateWindow(d, DefaultRootWindow(d), i * (w + 4), bottom, w, h, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect, &a);
    XMapWindow(d, s.win);
    s.target = cairo_xlib_surface_create(d, s.win, DefaultVisual(d, DefaultScreen(d)), w, h);
    unsigned port = 0, user = 0;
    if (std::sscanf(argv[4 + i], "%u:%u", &port, &user) != 2) return 2;
    __Get_medl_Recv(s.recv.put());
    s.recv->Init(nullptr, nullptr, 0, 0, 0, 0);
    s.recv->SetOnVideoFrame(&OnFrame, &s);
    s.recv->SetAudioEnabled(0);
    s.recv->SetUserID(90000 + static_cast<Cardinal>(i));
    s.recv->SetServerIP(host);
    s.recv->SetServerPort(static_cast<Word>(port));
    s.recv->SetRemoteUserID(user);
    s.recv->Start();
  }
  XSync(d, False);
  std::printf("READY\n");
  std::fflush(stdout);
  std::vector<std::uint32_t> copy(kW * kH);
  for (;;) {
    pollfd pfd[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(d), POLLIN, 0}};
    ::poll(pfd, 2, 5);
    if (pfd[0].revents) {
      char buf[64];
      if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    for (Slot& s : slots) {
      {
        std::lock_guard l(s.m);
        if (!s.fresh) continue;
        s.fresh = false;
        copy = s.argb;
      }
      cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
                                                                 CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
      cairo_t* cr = cairo_create(s.target);
      cairo_scale(cr, static_cast<double>(w) / kW, static_cast<double>(h) / kH);
      cairo_set_source_surface(cr, src, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(src);
      cairo_surface_flush(s.target);
      ++s.painted;
    }
    XFlush(d);
  }
  for (Slot& s : slots) {
    s.recv->SetOnVideoFrame(nullptr, nullptr);
    s.recv->Stop();
  }
  std::printf("PAINTED %d %d %d\n", slots[0].painted, slots[1].painted, slots[2].painted);
  std::fflush(stdout);
  for (Slot& s : slots) cairo_surface_destroy(s.target);
  XCloseDisplay(d);
  return 0;
}
