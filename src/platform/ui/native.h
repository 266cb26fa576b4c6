// Native controls: a control whose face is a widget of the window system
// (an edit, a list, a drawing area, a web view...) laid over the form's
// picture at the control's place.
//
// The base keeps what every such control shares: its place on the form's
// window (the control's origin in the form and its size), whether it shows
// (Showing(): visible here and in every parent, and put on a form),
// enabled, the font (Font32: family, points, bold, colour), keyboard focus
// the pointer's enter, move and leave, and the keys pressed in it. It is
// never reached by Tab: Tab pressed in it goes to the control's KeyDown
// like any other key of the form.
//
// Backends. On GTK a subclass makes its widget in a backend file of its
// own and hands it over with SetNativeWidget (a GtkWidget*; the control
// keeps a reference and destroys it with itself). The base wraps it in an
// event box of its own, puts that into a container laid over the form's
// window and gives it exactly the control's rectangle, whatever size the
// widget would ask for. On the headless backend there is no widget: the
// control is its state, the form's picture shows a plain box in its place
// (PaintFace) and the pointer and focus reach it through the form as they
// reach any control. The events below are the same on both.
//
// Ownership: whoever creates the control owns it (as any control); the
// widget lives exactly as long as the control. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "bitmap32.h"
#include "forms.h"

namespace plat {

class NativeControl : public Control {
 public:
  NativeControl();
  ~NativeControl() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  const Font32& Font() const { return font_; }
  void SetFont(const Font32& f);

  // Where the widget stands in the form's window and whether it shows there.
  Rect NativePlacement() const { return placed_; }
  bool NativeShown() const { return shown_; }
  // The pointer is over the control.
  bool Hovered() const { return hovered_; }

  // Events, sender first. Enter comes before the first move over the
  // control; leave when the pointer goes elsewhere (or the control hides).
  // Focus in and out follow the form's keyboard focus, also when the whole
  // window gains or loses activation. A handler may free the control.
  using NotifyEvent = std::function<void(NativeControl* sender)>;
  using MoveEvent = std::function<void(NativeControl* sender, unsigned shift, int x, int y)>;
  NotifyEvent OnMouseEnter;
  NotifyEvent OnMouseLeave;
  MoveEvent OnMouseMove;
  NotifyEvent OnFocusIn;
  NotifyEvent OnFocusOut;
  // A key pressed while the control has the keyboard, before the widget
  // acts on it; a handler that sets key to 0 takes it from the widget.
  using KeyEvent = std::function<void(NativeControl* sender, int& key, unsigned mods)>;
  KeyEvent OnKeyDown;

  // The form's input as it reaches any control (headless; on GTK the widget
  // takes the pointer over it and the backend calls the same paths).
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseLeave() override;
  void FocusChanged(bool gained) override;
  void KeyDown(int vk, unsigned mods) override;
  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override;

  // Only the window backends may call these: input that reached the widget.
  class BackendKey {
    friend struct NativeBackendAccess;
    BackendKey() = default;
  };
  void NativeMouseMove(BackendKey, int x, int y, unsigned mods) { MouseMove(x, y, mods); }
  void NativeMouseLeave(BackendKey) { MouseLeave(); }
  void NativeFocusIn(BackendKey);
  // A key reached the widget; true when a handler took it.
  bool NativeKeyDown(BackendKey, int vk, unsigned mods);

  // Brings the widget in line with the control's place and showing state
  // (the form calls it when a parent moved, showed or hid).
  void SyncPlacement();

 protected:
  // The widget behind the control (GtkWidget* on GTK; the part that takes
  // the keyboard is focusWidget, or the widget itself when null). Backend
  // files of subclasses call it once, before the control is put on a form.
  void SetNativeWidget(void* widget, void* focusWidget = nullptr);
  // Puts another widget in the old one's place (the old one is destroyed),
  // for controls whose widget cannot change a setting once made.
  void ReplaceNativeWidget(void* widget, void* focusWidget = nullptr);
  // For a widget made later: the control takes its place on the form now,
  // empty, and FillNativeWidget puts the widget into that place (nullptr:
  // none comes; the place goes and the control stays without a widget).
  void ReserveNativeWidget();
  void FillNativeWidget(void* widget, void* focusWidget = nullptr);
  void* NativeWidget() const { return widget_; }
  void* NativeFocusWidget() const { return focusWidget_; }
  // The headless face: a white box in a grey frame. Subclasses may show
  // their state instead (`face` in surface coordinates, clipped to `clip`).
  virtual void PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip);
  // The font or the enabled state changed (after the widget heard of it).
  virtual void FontChanged() {}
  virtual void EnabledChanged() {}

  void HandleCreated() override;
  void HandleDestroying() override;

 private:
  void Attach();
  void Detach();

  void* widget_ = nullptr;       // the subclass's widget
  void* focusWidget_ = nullptr;  // the part that takes the keyboard
  void* box_ = nullptr;          // the event box around it (ours)
  Window* host_ = nullptr;       // the window it sits on
  Rect placed_;
  bool shown_ = false;
  bool enabled_ = true;
  bool hovered_ = false;
  int lastX_ = 0, lastY_ = 0;  // the last move reported while hovered
  unsigned lastMods_ = 0;
  Font32 font_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plat
