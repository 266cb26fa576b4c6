// What the client's on-screen programs under xvfb-run share: the GTK
// backend on a display with the XTEST extension, and pointer moves made
// through XTEST. Include after the project's headers (X11 defines None and
// Window).
#pragma once

#include <cstdint>
#include <cstdio>

#include "gfx.h"
#include "window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace gtkxtest {

// True when the GTK backend runs on a display with XTEST; otherwise says
// why the program skips.
inline bool Start() {
  plat::UseUiBackend(plat::UiBackend::Gtk);
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::puts("no display: skipped");
    return false;
  }
  int evb = 0, erb = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &evb, &erb, &major, &minor)) {
    std::puts("no XTEST: skipped");
    return false;
  }
  return true;
}

inline void Pointer(int x, int y) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XFlush(dpy);
}

// The opaque colour at (x, y); 0 outside the picture.
inline std::uint32_t At(const plat::Bitmap32& pic, int x, int y) {
  if (x < 0 || y < 0 || x >= pic.Width || y >= pic.Height) return 0;
  return pic.Row(y)[x] | 0xFF000000u;
}

}  // namespace gtkxtest
