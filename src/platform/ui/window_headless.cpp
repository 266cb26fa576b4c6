// Headless windows: a surface, its bounds and flags; paint comes from the
// GUI loop like a window's paint message, once for everything marked.
#include "loop.h"
#include "window_impl.h"

namespace plat {

namespace {

// Read only when SetPerPixelAlpha runs, so a later change leaves each window's alpha_ as it was.
bool g_compositing = true;

class HeadlessWindow final : public WindowBase {
 public:
  using WindowBase::WindowBase;

  void SetBounds(const Rect& r) override { BoundsChanged(r); }
  void SetTitle(const UnicodeString&) override {}
  void Show(Activation how) override {
    minimized_ = false;
    // Only the step from hidden to shown renews the show order and marks the picture; showing a
    // visible window again can still activate it.
    if (!visible_) {
      visible_ = true;
      NoteShown();
      Invalidate({0, 0, bounds_.Width(), bounds_.Height()});
    }
    if (how == Activation::Activate) {
      ev_.OnFocus(true);
      Activated();
    }
  }
  void Hide() override {
    if (visible_ && ActiveWindow() == this) Deactivated();
    visible_ = false;
  }
  void Minimize() override {
    // visible_ stays true while minimized, so the next Show clears minimized_ without a repaint.
    if (!visible_) return;
    if (ActiveWindow() == this) Deactivated();
    minimized_ = true;
  }
  void SetTopMost(bool on) override { topMost_ = on; }
  void SetTaskbarEntry(bool) override {}
  void SetUrgent(bool on) override { urgent_ = on; }
  void SetShape(const std::vector<Rect>& region) override { shape_ = region; }
  bool SetPerPixelAlpha(bool on) override {
    // With compositing off, asking for true stores false and returns false; asking for false
    // succeeds either way.
    alpha_ = on && g_compositing;
    return alpha_ == on;
  }
  void SetCapture() override { capture_ = true; }
  void ReleaseCapture() override {
    if (capture_) {
      // Cleared before the event, so a handler that releases again finds nothing to do and the
      // loss is told once.
      capture_ = false;
      ev_.OnCaptureLost();
    }
  }

 protected:
  void Present(const Rect&) override {}
  void SchedulePaint() override {
    // The posted job can outlive the window, so it holds the flag weakly and touches `this` only
    // after finding it alive and true.
    std::weak_ptr<bool> alive = alive_;
    GuiLoop().Post([this, alive] {
      auto a = alive.lock();
      if (a && *a) Update();
    });
  }
};

}  // namespace

std::unique_ptr<Window> CreateHeadlessWindow(WindowEvents& ev) { return std::make_unique<HeadlessWindow>(ev); }

void headless::SetCompositing(bool on) { g_compositing = on; }

}  // namespace plat
