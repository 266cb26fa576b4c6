/*
 * Keeps a native control in step with a guest control and passes the pointer on to it. Sync copies
 * parent, bounds and visibility from the guest, then asks for a repaint, while PaintGuest draws
 * the guest into the surface it is given. Both paths, like the pointer handlers, test guestLife_
 * first, because guest_ is a plain reference and cannot tell that its control is gone.
 */
#include "overlay.h"

#include <algorithm>

#include "window.h"

namespace plat {

#ifdef DUNSO_HAVE_GTK
std::unique_ptr<ControlOverlay> MakeGtkControlOverlay(Control& guest);
#endif

std::unique_ptr<ControlOverlay> ControlOverlay::Create(Control& guest) {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return MakeGtkControlOverlay(guest);
#endif
  (void)guest;
  return nullptr;
}

ControlOverlay::ControlOverlay(Control& guest) : guest_(guest), guestLife_(guest.Watch()) {
  SetParent(guest.Parent());
  SetCaptureOnPress(false);
}

ControlOverlay::~ControlOverlay() = default;

void ControlOverlay::Sync() {
  if (guestLife_.expired()) {
    SetVisible(false);
    return;
  }
  if (Parent() != guest_.Parent()) SetParent(guest_.Parent());
  const Rect r = guest_.BoundsRect();
  // Setters run only on a difference, so a Sync with nothing changed costs just the Repaint.
  if (r != BoundsRect()) SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (Visible() != guest_.Visible()) SetVisible(guest_.Visible());
  Repaint();
}

void ControlOverlay::PaintGuest(BackendKey, Bitmap32& surface) {
  // Opaque white first: whatever the guest leaves unpainted, or everything once it is gone, shows
  // white.
  std::fill(surface.Pixels.begin(), surface.Pixels.end(), 0xFFFFFFFFu);
  if (!guestLife_.expired()) guest_.Paint(surface, 0, 0, guest_.ClientRect());
}

void ControlOverlay::GuestButton(BackendKey, bool down, MouseButton b, int x, int y, unsigned mods) {
  if (guestLife_.expired()) return;
  // Taken before the handler runs, as a local that stays readable if the overlay is freed.
  const std::weak_ptr<const void> self = Watch();
  if (down) guest_.MouseDown(b, x, y, mods, ClickKind::Single);
  else guest_.MouseUp(b, x, y, mods);
  // A click may have freed the overlay (the guest's handler) or changed
  // the guest (checked, hidden, moved).
  if (!self.expired()) Sync();
}

void ControlOverlay::MouseMove(int x, int y, unsigned mods) {
  NativeControl::MouseMove(x, y, mods);
  if (guestLife_.expired()) return;
  guest_.MouseMove(x, y, mods);
  Repaint();
}

void ControlOverlay::MouseLeave() {
  // The base class hears the leave even when the guest is gone.
  NativeControl::MouseLeave();
  if (guestLife_.expired()) return;
  guest_.MouseLeave();
  Repaint();
}

}  // namespace plat
