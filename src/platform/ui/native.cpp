/*
 * Joins a toolkit widget to a control on a form and keeps both in step. Attach, run when the
 * handle is created or a widget is set later, records the window in host_ and enters the control
 * in the form's list; Detach undoes both. SyncPlacement passes on position and visibility, while
 * input from the widget comes back through the mouse, key and focus methods to the handlers.
 * Without GTK the state is still tracked and handlers still run, but no widget is touched.
 */
#include "native.h"

#include <algorithm>

#include "native_impl.h"

namespace plat {

NativeControl::NativeControl() = default;

NativeControl::~NativeControl() {
  *alive_ = false;
  Detach();
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::Destroy(box_, focusWidget_, *this);
#endif
  box_ = widget_ = focusWidget_ = nullptr;
}

void NativeControl::SetNativeWidget(void* widget, void* focusWidget) {
  if (widget_ || !widget) return;  // one widget for the control's life
  widget_ = widget;
  focusWidget_ = focusWidget ? focusWidget : widget;
#ifdef DUNSO_HAVE_GTK
  box_ = gtkhost::Wrap(*this, widget_, focusWidget_);
  gtkhost::SetEnabled(box_, enabled_);
  gtkhost::SetFont(widget_, focusWidget_, font_);
#endif
  // With the handle already there, HandleCreated has passed, so attaching falls to this call.
  if (HandleAllocated()) Attach();
}

void NativeControl::ReserveNativeWidget() {
  if (widget_ || box_) return;
#ifdef DUNSO_HAVE_GTK
  box_ = gtkhost::Wrap(*this, nullptr, nullptr);
  gtkhost::SetEnabled(box_, enabled_);
  if (host_) {
    // already on the form: in its place from now on
    gtkhost::Attach(box_, *host_);
    // Placed directly from the stored values: SyncPlacement would find nothing changed and return
    // before reaching the new box.
    gtkhost::Place(box_, placed_, shown_);
  }
#endif
}

void NativeControl::FillNativeWidget(void* widget, void* focusWidget) {
  if (widget_) return;
  if (!box_) {
    SetNativeWidget(widget, focusWidget);
    return;
  }
#ifdef DUNSO_HAVE_GTK
  // Null gives the reservation up; with box_ and widget_ both null, a later call can still set a
  // widget.
  if (!widget) {
    gtkhost::Destroy(box_, nullptr, *this);
    box_ = nullptr;
    InvalidateAll();
    return;
  }
  widget_ = widget;
  focusWidget_ = focusWidget ? focusWidget : widget;
  gtkhost::Fill(*this, box_, widget_, focusWidget_);
  // A font set while only the box existed was merely stored, so it is applied now; the enabled
  // state already went to the box.
  gtkhost::SetFont(widget_, focusWidget_, font_);
  // the keyboard it would have had, had it been there from the start
  if (Form* f = ParentForm(); f && host_ && f->FocusedControl() == this) gtkhost::Focus(focusWidget_, true);
#endif
}

void NativeControl::ReplaceNativeWidget(void* widget, void* focusWidget) {
  if (!widget) return;
  Window* host = host_;
  if (host) Detach();
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::Destroy(box_, focusWidget_, *this);
#endif
  // Cleared first, because SetNativeWidget ignores the call while widget_ is set.
  box_ = widget_ = focusWidget_ = nullptr;
  SetNativeWidget(widget, focusWidget);
  if (host && !host_) Attach();
#ifdef DUNSO_HAVE_GTK
  // the keyboard the old widget had
  if (Form* f = ParentForm(); f && host_ && f->FocusedControl() == this) gtkhost::Focus(focusWidget_, true);
#endif
}

void NativeControl::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::SetEnabled(box_, on);
#endif
  InvalidateAll();
  EnabledChanged();
}

void NativeControl::SetFont(const Font32& f) {
  if (f == font_) return;
  font_ = f;
#ifdef DUNSO_HAVE_GTK
  if (widget_) gtkhost::SetFont(widget_, focusWidget_, font_);
#endif
  InvalidateAll();
  FontChanged();
}

void NativeControl::HandleCreated() {
  Control::HandleCreated();
  Attach();
}

void NativeControl::HandleDestroying() {
  Detach();
  Control::HandleDestroying();
}

void NativeControl::Attach() {
  Form* f = ParentForm();
  // A set host_ means already attached; this keeps the control from entering natives_ twice.
  if (!f || host_) return;
  host_ = &f->GetWindow();
  f->natives_.push_back(this);
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::Attach(box_, *host_);
#endif
  SyncPlacement();
}

void NativeControl::Detach() {
  // Cleared directly, so OnMouseLeave does not run on a detach.
  hovered_ = false;  // off the window, the pointer is over it no more
  if (!host_) return;
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::Detach(box_);
#endif
  host_ = nullptr;
  shown_ = false;
  placed_ = {};
  if (Form* f = ParentForm()) {
    auto& n = f->natives_;
    n.erase(std::remove(n.begin(), n.end(), this), n.end());
  }
}

void NativeControl::SyncPlacement() {
  if (!host_) return;
  int x = 0, y = 0;
  OriginInForm(x, y);
  const Rect r{x, y, x + Width(), y + Height()};
  // visible up to the form; the window shows or hides what it holds itself
  bool shown = true;
  // One hidden ancestor is enough: a visible control on a hidden panel gets shown == false.
  for (const Control* c = this; c && !c->IsForm(); c = c->Parent()) shown = shown && c->Visible();
  if (r == placed_ && shown == shown_) return;
  placed_ = r;
  shown_ = shown;
#ifdef DUNSO_HAVE_GTK
  if (box_) gtkhost::Place(box_, r, shown);
#endif
  if (!shown && hovered_) MouseLeave();
}

void NativeControl::MouseMove(int x, int y, unsigned mods) {
  const std::weak_ptr<bool> alive = alive_;
  if (!hovered_) {
    hovered_ = true;
    if (const auto h = OnMouseEnter) h(this);
    // The enter handler may have destroyed the control; no member may be touched after that.
    if (alive.expired()) return;
  } else if (x == lastX_ && y == lastY_ && mods == lastMods_) {
    return;  // the crossing and the motion of one step report the same point
  }
  lastX_ = x;
  lastY_ = y;
  lastMods_ = mods;
  if (const auto h = OnMouseMove) h(this, mods, x, y);
}

void NativeControl::MouseLeave() {
  if (!hovered_) return;
  hovered_ = false;
  if (const auto h = OnMouseLeave) h(this);
}

void NativeControl::FocusChanged(bool gained) {
  Form* f = ParentForm();
#ifdef DUNSO_HAVE_GTK
  if (focusWidget_ && f) {
    // A lost focus that stays ours on the form is the window deactivating:
    // the widget keeps the window's keyboard for when it comes back.
    if (gained && !gtkhost::HasFocus(focusWidget_)) gtkhost::Focus(focusWidget_, true);
    else if (!gained && f->FocusedControl() != this) gtkhost::Focus(focusWidget_, false);
  }
#else
  (void)f;
#endif
  if (const auto h = gained ? OnFocusIn : OnFocusOut) h(this);
}

void NativeControl::KeyDown(int vk, unsigned mods) {
  if (const auto h = OnKeyDown) {
    // The handler gets a local copy, and what it writes there is dropped; NativeKeyDown is the one
    // that reads it back.
    int key = vk;
    h(this, key, mods);
  }
}

bool NativeControl::NativeKeyDown(BackendKey, int vk, unsigned mods) {
  const auto h = OnKeyDown;
  if (!h || vk == 0) return false;
  int key = vk;
  h(this, key, mods);
  // True means the handler consumed the key by setting it to 0.
  return key == 0;
}

void NativeControl::NativeFocusIn(BackendKey) {
  Form* f = ParentForm();
  // Skipped when the form already counts this control as focused, so focus set from the form's
  // side is not requested again.
  if (f && f->FocusedControl() != this) SetFocus();
}

void NativeControl::PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  // Moves dirty from control to surface coordinates: {0, 0, 50, 20} with origin (100, 40) becomes
  // {100, 40, 150, 60}, cut at Right 120 on a surface 120 wide.
  const Rect clip = IntersectRect({dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy},
                                  {0, 0, surface.Width, surface.Height});
  if (clip.IsEmpty()) return;
  PaintFace(surface, {ox, oy, ox + Width(), oy + Height()}, clip);
}

// The clip must lie within the surface, as pixels are written unchecked. Edges are tested against
// face, not clip, so a partial repaint draws no false border: face {10, 10, 110, 34} has its frame
// in rows 10 and 33 and columns 10 and 109.
void NativeControl::PaintFace(Bitmap32& surface, const Rect& face, const Rect& clip) {
  constexpr std::uint32_t kInside = 0xFFFFFFFFu, kFrame = 0xFF7A7A7Au;
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    std::uint32_t* row = surface.Row(y);
    const bool edgeRow = y == face.Top || y == face.Bottom - 1;
    for (int x = clip.Left; x < clip.Right; ++x)
      row[x] = edgeRow || x == face.Left || x == face.Right - 1 ? kFrame : kInside;
  }
}

}  // namespace plat
