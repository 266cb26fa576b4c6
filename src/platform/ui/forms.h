// Forms and window controls: the small control tree the skinned windows are
// built on. A form is a top-level window; a control is a rectangle in its
// parent's client area that paints into the form's picture and receives the
// input that falls on it.
//
// Ownership: whoever creates a control owns it. A control that is freed
// leaves its parent, and its own children lose their parent (they are not
// freed with it). Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "gfx.h"
#include "types.h"
#include "window.h"

namespace plat {

class Form;
class NativeControl;

// Results of a modal form.
enum ModalResultValue : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // ---- Tree ----
  // Appends the control to the new parent's list (painted last, on top).
  void SetParent(Control* parent);
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Controls() const { return children_; }
  // Moves the control to the front of its parent's list: painted first,
  // under its siblings, and the last to take input that falls on them.
  void SendToBack();
  virtual bool IsForm() const { return false; }
  // The form the control sits on (itself for a form); nullptr when none.
  Form* ParentForm();
  // The control's window exists: it sits on a form.
  bool HandleAllocated() { return ParentForm() != nullptr; }

  // ---- Geometry (a form: screen coordinates; others: the parent's client area) ----
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  Rect ClientRect() const { return {0, 0, width_, height_}; }
  virtual void SetBounds(int left, int top, int width, int height);
  // Where the control's client (0, 0) lies in its form's window.
  void OriginInForm(int& x, int& y) const;
  void ClientToScreen(int& x, int& y) const;
  void ScreenToClient(int& x, int& y) const;

  // A control aligned to its parent's client area follows the parent's size.
  enum class Align { None, Client };
  Align GetAlign() const { return align_; }
  void SetAlign(Align a);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool on);
  // Visible here and in every parent.
  bool Showing() const;
  std::int64_t Tag() const { return tag_; }
  void SetTag(std::int64_t t) { tag_ = t; }
  Cursor CursorShape() const { return cursor_; }
  void SetCursorShape(Cursor c);
  const UnicodeString& Hint() const { return hint_; }
  void SetHint(const UnicodeString& h);
  // Takes the pointer on a press until the release (on by default).
  bool CaptureOnPress() const { return captureOnPress_; }
  void SetCaptureOnPress(bool on) { captureOnPress_ = on; }

  // ---- Painting ----
  // Marks part of the client area (client coordinates) for the next paint.
  void Invalidate(const Rect& r);
  void InvalidateAll() { Invalidate(ClientRect()); }
  // Paints the control and its children into the form's picture; (ox, oy)
  // is the control's origin in `surface`, `dirty` the part to paint in
  // client coordinates.
  virtual void Paint(Bitmap32& surface, int ox, int oy, const Rect& dirty);
  // The control's own background (a form fills its colour); nothing here.
  virtual void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty);
  void PaintChildren(Bitmap32& surface, int ox, int oy, const Rect& dirty);
  // The control sets every pixel of its rectangle itself (nothing under it
  // shows through): what its parent and the siblings below it would paint
  // there is skipped. Off unless the control's owner says so.
  virtual bool PaintsOpaque() const { return opaque_; }
  void SetPaintsOpaque(bool on) { opaque_ = on; }

  // ---- Input (client coordinates) ----
  virtual void MouseDown(MouseButton, int /*x*/, int /*y*/, unsigned /*mods*/, ClickKind) {}
  virtual void MouseUp(MouseButton, int /*x*/, int /*y*/, unsigned /*mods*/) {}
  virtual void MouseMove(int /*x*/, int /*y*/, unsigned /*mods*/) {}
  virtual void MouseLeave() {}
  // True when handled; otherwise the parent is asked.
  virtual bool MouseWheel(int /*delta*/, int /*x*/, int /*y*/, unsigned /*mods*/) { return false; }
  virtual void KeyDown(int /*vk*/, unsigned /*mods*/) {}
  virtual void KeyUp(int /*vk*/, unsigned /*mods*/) {}
  virtual void KeyChar(char32_t) {}
  // Text committed by the input method.
  virtual void ImeResult(const UnicodeString& text);
  // Drags from other programs; EnterDrop false refuses the drag.
  virtual bool DropEnter(const DropData&, int /*x*/, int /*y*/) { return false; }
  virtual DropEffect DropMove(const DropData&, int /*x*/, int /*y*/) { return DropEffect::None; }
  virtual void DropLeave() {}
  virtual void DropDrop(const DropData&, int /*x*/, int /*y*/) {}
  virtual void FocusChanged(bool /*gained*/) {}
  // The control took a new size (also from the window system).
  virtual void Resize() {}

  // ---- Pointer capture and keyboard focus ----
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture();
  void SetFocus();
  bool Focused();

  // ---- Drags inside the program ----
  // Starts a drag with this control as its source; the pointer's moves ask
  // the controls under it, the release drops or cancels, and the source
  // hears EndDrag.
  void BeginDrag();
  bool Dragging();
  virtual bool DragOver(Control* /*source*/, int /*x*/, int /*y*/) { return false; }
  virtual void DragLeave(Control* /*source*/) {}
  virtual void DragDrop(Control* /*source*/, int /*x*/, int /*y*/) {}
  // target: the control the source was dropped on; nullptr when cancelled.
  virtual void EndDrag(Control* /*target*/, int /*x*/, int /*y*/) {}

  // The deepest showing control at (x, y) (client coordinates) among this
  // one's children, else this one; nullptr outside.
  Control* ControlAt(int x, int y);

  // Expires when the control is freed: holders of a control they do not
  // own keep this beside the pointer.
  std::weak_ptr<const void> Watch() const { return life_; }

 protected:
  // The control got, or is about to lose, its window (it was put on a form
  // or taken off one).
  virtual void HandleCreated() {}
  virtual void HandleDestroying() {}

 private:
  friend class Form;
  void NotifyHandle(bool created);
  void RealignChildren();
  void NativesMayHaveMoved();

  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  Align align_ = Align::None;
  bool captureOnPress_ = true;
  bool opaque_ = false;
  std::int64_t tag_ = 0;
  Cursor cursor_ = Cursor::Arrow;
  UnicodeString hint_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

class Form : public Control, private WindowEvents {
 public:
  Form();
  ~Form() override;

  bool IsForm() const override { return true; }
  Window& GetWindow() { return *window_; }
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool on) override;
  void Show(Activation how = Activation::Activate);
  void Hide() { SetVisible(false); }
  // Runs a modal loop until ModalResult is set (or the form is hidden);
  // returns the result and hides the form. A capture held by any window
  // ends first (CancelCaptures).
  int ShowModal();
  // Ends the pointer capture of whichever form holds it, as a window or box
  // that becomes modal does before it shows: the press that opened it must
  // not keep the pointer for the window it came from.
  static void CancelCaptures();
  bool IsModal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  // Closing: a modal form ends with mrCancel, others hide.
  virtual void Close();
  // A disabled form takes no pointer, wheel, key or drop input; what it
  // shows goes on, and the modal boxes it opens (forms of their own) work.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Minimised to the task bar (the next Show brings it back).
  void Minimize() { window_->Minimize(); }
  bool Minimized() const { return window_->Minimized(); }
  // Minimises every shown form of the program, the whole application going
  // to the task bar; hidden forms stay hidden.
  static void MinimizeAll();
  Form* OwnerForm() const { return ownerForm_; }
  void SetOwnerForm(Form* f) { ownerForm_ = f; }
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t argb);
  // The window's icon from an .ico file (its largest picture). A missing
  // or unreadable file leaves the window without an icon and logs why.
  bool LoadIconFile(const std::string& path);

  // Layered (per-pixel alpha) forms show a picture handed to them whole.
  // Where the window cannot have per-pixel alpha (no compositor), only the
  // picture's pixels with alpha above 0 show: the picture shapes the window.
  // The window keeps the picture as its surface (pass it with std::move
  // when the caller has no further use for it: no copy is made then).
  bool Layered() const { return layered_; }
  void SetLayered(bool on);
  void UpdateLayered(Bitmap32 picture, const Rect& screen);
  // The picture UpdateLayered showed last, for the next one to be painted
  // in (an empty one when none is shown); the window keeps showing what it
  // showed until then.
  Bitmap32 TakeLayeredPicture();

  // A new instance of this form's class, for code that needs a second copy
  // of a window; nullptr when the class cannot make one.
  virtual std::unique_ptr<Form> CloneForm() { return nullptr; }
  // Every control on the form, depth first.
  std::vector<Control*> AllControls();

  Control* FocusedControl() const { return focus_; }
  Control* CaptureControl() const { return capture_; }
  Control* HoverControl() const { return hover_; }

  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override;

  // The form whose window this is; nullptr for none.
  static Form* OfWindow(const Window* w);
  // The program's active form; nullptr when another program is active.
  static Form* ActiveForm() { return OfWindow(ActiveWindow()); }

 protected:
  // The form gained (or lost) activation; `other` is the form that lost
  // (or gained) it, nullptr when it is none of ours.
  virtual void ActivationChanged(bool active, Form* other) {
    (void)active;
    (void)other;
  }
  // The form moved on the screen (the program's SetBounds or the user's
  // drag); windows that stand over it follow here.
  virtual void FormMoved() {}

 private:
  friend class Control;
  friend class NativeControl;
  void Forget(Control* c);
  // Places the native controls on the form again after a control moved,
  // showed or hid (any of their parents may have).
  void SyncNatives();
  void SetFocusControl(Control* c);
  void SetCaptureControl(Control* c);
  void UpdateHover(Control* c);
  Control* TargetAt(int x, int y);
  static void ToLocal(Control* c, int& x, int& y);

  // Window events.
  void OnPaint(Bitmap32& surface, const Rect& dirty) override;
  void OnMouseDown(MouseButton, int x, int y, unsigned mods, ClickKind) override;
  void OnMouseUp(MouseButton, int x, int y, unsigned mods) override;
  void OnMouseMove(int x, int y, unsigned mods) override;
  void OnMouseLeave() override;
  void OnWheel(int delta, int x, int y, unsigned mods) override;
  void OnKeyDown(int vk, unsigned mods) override;
  void OnKeyUp(int vk, unsigned mods) override;
  void OnChar(char32_t c) override;
  void OnImeResult(const UnicodeString& text) override;
  void OnMoved(int x, int y) override;
  void OnResized(int w, int h) override;
  void OnFocus(bool gained) override;
  void OnCaptureLost() override;
  void OnCloseRequest() override { Close(); }
  void OnActivate(bool active, Window* other) override { ActivationChanged(active, OfWindow(other)); }
  bool OnDropEnter(const DropData&, int x, int y) override;
  DropEffect OnDropMove(const DropData&, int x, int y) override;
  void OnDropLeave() override;
  void OnDrop(const DropData&, int x, int y) override;

  std::unique_ptr<Window> window_;
  Control* focus_ = nullptr;
  Control* capture_ = nullptr;
  Control* hover_ = nullptr;
  Control* dropTarget_ = nullptr;
  Control* dragSource_ = nullptr;
  Control* dragTarget_ = nullptr;
  bool dragAccepted_ = false;
  bool autoCapture_ = false;
  // gone with the form: an input handler may free it
  std::shared_ptr<bool> formAlive_ = std::make_shared<bool>(true);
  bool modal_ = false;
  bool enabled_ = true;
  bool inBoundsChange_ = false;
  int modalResult_ = mrNone;
  Form* ownerForm_ = nullptr;
  std::uint32_t color_ = 0xFFF0F0F0u;
  bool layered_ = false;
  bool layeredShaped_ = false;  // layered without per-pixel alpha
  bool layeredShown_ = false;   // the window's surface holds the picture
  std::vector<NativeControl*> natives_;  // on the form now, not owned
};

// A control that shows a drawing bitmap at its top-left corner, unscaled
// (what lies outside the bitmap shows the parent). A press, a move and a
// release first fire the events below (sender, button, shift, x, y), then
// reach the subclass through the Image* handlers; a handler that frees the
// control ends the dispatch.
class ImageControl : public Control {
 public:
  using MouseEvent = std::function<void(ImageControl* sender, MouseButton, unsigned shift, int x, int y)>;
  using MouseMoveEvent = std::function<void(ImageControl* sender, unsigned shift, int x, int y)>;

  TBitmap32& Bitmap() { return bitmap_; }
  const TBitmap32& Bitmap() const { return bitmap_; }
  // Shows the bitmap again after it was drawn on.
  void Changed() { InvalidateAll(); }

  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseMoveEvent OnMouseMove;

  void MouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k) final;
  void MouseUp(MouseButton b, int x, int y, unsigned mods) final;
  void MouseMove(int x, int y, unsigned mods) final;
  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override;
  // Copied as it is, the bitmap hides what is under it where it reaches.
  bool PaintsOpaque() const override;

 protected:
  virtual void ImageMouseDown(MouseButton, unsigned /*shift*/, int /*x*/, int /*y*/, ClickKind) {}
  virtual void ImageMouseUp(MouseButton, unsigned /*shift*/, int /*x*/, int /*y*/) {}
  virtual void ImageMouseMove(unsigned /*shift*/, int /*x*/, int /*y*/) {}

 private:
  TBitmap32 bitmap_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // gone with the control
};

}  // namespace plat
