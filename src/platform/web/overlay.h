// A control of the form's picture shown above the native widgets. Native
// widgets cover the form's picture, so a control painted into the picture
// where one lies (the chat panel's lock box and clear button over its HTML
// view) is neither seen nor clicked. An overlay is a native control of its
// own, laid over the form's window after the widgets beneath it: it shows
// its guest's painting and hands the guest the pointer's presses,
// releases, moves and leave. The guest stays where its owner put it in the
// control tree; Sync gives the overlay the guest's place and showing state
// and its picture again.
//
// GTK only: headless nothing covers the guest, so Create gives no overlay
// and the guest takes the form's input itself.
//
// Ownership: the creator owns the overlay; the guest outlives it. GUI
// thread only.
#pragma once

#include <memory>

#include "native.h"

namespace plat {

class ControlOverlay : public NativeControl {
 public:
  // An overlay for the guest where the active UI backend needs one; nullptr
  // where none is needed. The overlay goes beside the guest (same parent).
  static std::unique_ptr<ControlOverlay> Create(Control& guest);
  ~ControlOverlay() override;

  Control& Guest() const { return guest_; }
  // Takes the guest's rectangle and visibility, and shows its picture again.
  void Sync();

  // The guest's picture as the overlay shows it: painted on white (the
  // views it sits over are white where the skins expect it).
  void PaintGuest(BackendKey, Bitmap32& surface);
  // A press or release on the widget (overlay coordinates = the guest's).
  void GuestButton(BackendKey, bool down, MouseButton b, int x, int y, unsigned mods);
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseLeave() override;

 protected:
  explicit ControlOverlay(Control& guest);
  // The widget shows the guest's picture again.
  virtual void Repaint() {}

 private:
  Control& guest_;
  std::weak_ptr<const void> guestLife_;
};

}  // namespace plat
