// What both window backends share: the surface, the marked region and its
// single pending paint, capture, cursor, the system move/resize drag, the
// hint, the caret for input methods and the state of a drag from another
// program.
#pragma once

#include <memory>

#include "window.h"

namespace plat {

// A window drew a frame: the AfterNextFrame work waiting for one runs from
// the loop next (the backend flushes its drawing first).
bool FrameWaitersPending();
void RunFrameWaiters();

class WindowBase : public Window {
 public:
  explicit WindowBase(WindowEvents& ev);
  ~WindowBase() override;

  Rect Bounds() const override { return bounds_; }
  bool Visible() const override { return visible_; }
  void SetCursor(Cursor c) override { cursor_ = c; ApplyCursor(); }
  bool HasCapture() const override { return capture_; }
  void Invalidate(const Rect& r) override;
  void Update() override;
  void ShowPicture(Bitmap32&& picture) override;
  Bitmap32 TakePicture() override {
    Bitmap32 shown = std::move(surface_);
    surface_ = {};
    return shown;
  }
  const Bitmap32& Surface() const override { return surface_; }
  std::uint64_t PaintCount() const override { return paints_; }
  void BeginSystemMove(int sx, int sy) override;
  void BeginSystemResize(ResizeEdge e, int sx, int sy) override;
  void SetHintText(const UnicodeString& text) override;
  void SetImeCursor(const Rect& caret) override;
  void SetNoActivate(bool on) override { noActivate_ = on; }
  bool NoActivate() const override { return noActivate_; }
  bool TopMost() const { return topMost_; }
  std::uint64_t ShowOrder() const { return showOrder_; }

  // Activation as the backend sees it. A loss is told once the window that
  // gains activation is known (or, when none of ours gains it, from the
  // loop), so each side hears the other's name.
  void Activated();
  void Deactivated();
  void SetClickThrough(bool on) override;
  bool ClickThrough() const override { return clickThrough_; }
  bool Urgent() const override { return urgent_; }

  // Input as it arrives (window coordinates).
  void InMouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k);
  void InMouseUp(MouseButton b, int x, int y, unsigned mods);
  void InMouseMove(int x, int y, unsigned mods);
  void InWheel(int delta, int x, int y, unsigned mods) { ev_.OnWheel(delta, x, y, mods); }
  void InKeyDown(int vk, unsigned mods) { ev_.OnKeyDown(vk, mods); }
  void InKeyUp(int vk, unsigned mods) { ev_.OnKeyUp(vk, mods); }
  void InChar(char32_t c) { ev_.OnChar(c); }
  void InLeave() { ev_.OnMouseLeave(); }
  void InImeResult(const UnicodeString& text) {
    if (!text.empty()) ev_.OnImeResult(text);
  }
  // A drag from another program. Enter keeps the data (file names too long
  // to use left out) for the moves and the drop; after a refused enter the
  // rest of that drag reaches nobody.
  bool InDragEnter(const DropData& data, int x, int y);
  DropEffect InDragMove(int x, int y);
  void InDragLeave();
  bool InDrop(int x, int y);  // false: nobody took it
  const UnicodeString& HintText() const { return hint_; }
  Rect ImeCursor() const { return imeCursor_; }
  // The backend's own objects behind the window, for smoke tests that look
  // at what the window system sees: GtkWidget* and GtkIMContext*; null on a
  // headless window.
  virtual void* NativeWidget() const { return nullptr; }
  virtual void* NativeImContext() const { return nullptr; }
  // The container laid over the picture that native controls' widgets sit
  // in (GtkContainer*), made at first use; null on a headless window.
  virtual void* HostContainer() { return nullptr; }
  bool Minimized() const override { return minimized_; }
  Cursor CurrentCursor() const { return cursor_; }
  const std::vector<Rect>& Shape() const { return shape_; }
  bool PerPixelAlpha() const { return alpha_; }

 protected:
  // Backends: bring the picture on screen after a paint of `r`; make sure a
  // paint comes later.
  virtual void Present(const Rect& r) = 0;
  virtual void SchedulePaint() = 0;
  virtual void ApplyCursor() {}
  virtual void ApplyHint() {}
  virtual void ApplyImeCursor() {}
  virtual void ApplyClickThrough() {}
  // A new size or place, from the owner or the window system.
  void BoundsChanged(const Rect& b);
  // Shown now: it goes on top of the windows shown before.
  void NoteShown();

  WindowEvents& ev_;
  Bitmap32 surface_;
  Rect bounds_;
  Rect dirty_;  // the bounds of all that waits for the paint
  // The parts that wait, each painted on its own: parts far apart do not
  // repaint what lies between them.
  std::vector<Rect> dirtyParts_;
  bool visible_ = false;
  bool minimized_ = false;
  bool capture_ = false;
  bool alpha_ = false;
  bool clickThrough_ = false;
  bool urgent_ = false;
  bool paintPending_ = false;
  std::vector<Rect> shape_;
  Cursor cursor_ = Cursor::Arrow;
  std::uint64_t paints_ = 0;
  UnicodeString hint_;
  Rect imeCursor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool noActivate_ = false;
  bool topMost_ = false;
  std::uint64_t showOrder_ = 0;

 private:
  enum class Drag { None, Move, Resize };
  Drag drag_ = Drag::None;
  ResizeEdge edge_ = ResizeEdge::BottomRight;
  int dragX_ = 0, dragY_ = 0;
  Rect dragStart_;
  DropData drop_;
  bool dropTaken_ = false;  // entered and not refused
};

// Local file names of a text/uri-list: file:// URIs of this machine only,
// in the order given; other URIs and names that are not UTF-8 are left out.
std::vector<UnicodeString> FilesFromUriList(std::string_view uriList);

std::unique_ptr<Window> CreateHeadlessWindow(WindowEvents& ev);
// Every window that exists, in creation order.
const std::vector<WindowBase*>& AllWindows();
#ifdef DUNSO_HAVE_GTK
// The rectangle (window coordinates) a hosted widget of the container is
// given, whatever size it asks for.
void GtkHostSetRect(void* child, const Rect& r);
// Our modifier flags of a GDK event's state.
unsigned GtkModsOf(unsigned state);
// The virtual key of a GDK key value (0 for keys without one).
int GtkVirtualKeyOf(unsigned keyval);
bool GtkAvailable();
// When GtkAvailable() failed: the system's error number the display's
// opening ended with (0 when it ended without one).
int GtkOpenError();
std::unique_ptr<Window> CreateGtkWindow(WindowEvents& ev);
Rect GtkScreenRect(bool work);
Rect GtkWorkAreaAt(int x, int y);
int GtkScreenDpi();
void GtkPrepareLook();
bool GtkPointerPos(int& x, int& y);
#endif

}  // namespace plat
