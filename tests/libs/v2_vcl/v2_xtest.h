// What the skinned controls' on-screen programs share: the GTK backend on
// the GLib loop with the X display and its XTEST extension, the folder for
// photographs, pointer moves and presses made through XTEST and settled by
// pumping the loop, and pixels read from a photograph. Include after the
// project's headers (X11 defines None and Window).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "loop.h"
#include "smoke_run.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace v2xtest {

inline const std::string& Artifacts() {
  static const std::string dir = std::string(DUNSO_BINARY_DIR) + "/v2_artifacts";
  return dir;
}

// The display, or null after saying why the program skips (no display, no
// XTEST).
inline Display* Open() {
  plat::UseUiBackend(plat::UiBackend::Gtk);
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::puts("no display: skipped");
    return nullptr;
  }
  plat::SelectLoop(plat::LoopBackend::GLib);
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int evb, erb, major, minor;
  if (!XTestQueryExtension(dpy, &evb, &erb, &major, &minor)) {
    std::puts("no XTEST: skipped");
    return nullptr;
  }
  std::filesystem::create_directories(Artifacts());
  return dpy;
}

inline std::string Hex(std::uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "%06x", c & 0xffffffu);
  return b;
}

inline void Pump(int ms) { smoke::Pump(plat::GuiLoop(), ms); }

// The whole screen, kept under name.
inline plat::Bitmap32 Shot(const std::string& name) { return smoke::ScreenShot(Artifacts() + "/" + name + ".png"); }

// The colour at (x, y) without alpha; a value no colour has outside.
inline std::uint32_t At(const plat::Bitmap32& pic, int x, int y) {
  return x >= 0 && y >= 0 && x < pic.Width && y < pic.Height ? pic.Row(y)[x] & 0xffffffu : 0x1000000u;
}

inline void MovePointer(Display* dpy, int x, int y, int settle = 250) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XFlush(dpy);
  Pump(settle);
}

// How many pixels of r (clipped to the picture) lie within tol of rgb in
// every channel.
inline int CountNear(const plat::Bitmap32& pic, const plat::Rect& r, std::uint32_t rgb, int tol) {
  const auto near = [tol](std::uint32_t a, std::uint32_t b) { return std::abs(int(a & 255) - int(b & 255)) <= tol; };
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(pic.Height, r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(pic.Width, r.Right); ++x) {
      const std::uint32_t c = pic.Row(y)[x];
      if (near(c >> 16, rgb >> 16) && near(c >> 8, rgb >> 8) && near(c, rgb)) ++n;
    }
  return n;
}

// A press and release of button (1 left, 3 right) at (x, y).
inline void Click(Display* dpy, int x, int y, unsigned button = 1) {
  MovePointer(dpy, x, y, 150);
  XTestFakeButtonEvent(dpy, button, True, CurrentTime);
  XFlush(dpy);
  Pump(80);
  XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  XFlush(dpy);
  Pump(300);
}

inline void PressLeft(Display* dpy, bool down) {
  XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
  XFlush(dpy);
  Pump(250);
}

}  // namespace v2xtest
