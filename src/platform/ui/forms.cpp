/*
 * Keeps trees of controls inside top-level windows, paints them and routes window events to them.
 * Events reach the form in form coordinates; it picks a target by capture, pointer position or
 * focus, shifts the point into that control's coordinates and calls its handler. Redraw requests
 * go the other way, from a control up to the form's window. The form holds plain pointers to its
 * controls, so a control must be forgotten there before it is freed or moved. Handlers may free
 * controls or forms, hence the copied lists and repeated lookups.
 */
#include "forms.h"

#include <algorithm>
#include <cstring>

#include "icofile.h"
#include "log.h"
#include "loop.h"
#include "native.h"

namespace plat {

// ---- Control -------------------------------------------------------------------------

Control::Control() = default;

// Children are not deleted but live on without a parent. The form's pointers are cleared first,
// while the parent chain leading to the form is still intact.
Control::~Control() {
  if (Form* f = ParentForm(); f && f != this) {
    // Forget this control and its subtree everywhere the form points at it.
    std::vector<Control*> stack{this};
    while (!stack.empty()) {
      Control* c = stack.back();
      stack.pop_back();
      f->Forget(c);
      stack.insert(stack.end(), c->children_.begin(), c->children_.end());
    }
  }
  for (Control* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
  }
}

// Moves the control and its subtree to the end of the new parent's list, which makes it the
// topmost child; a null parent only detaches it. NotifyHandle runs before the unlinking and again
// after the linking, so handlers can find the form through the parent chain both times.
void Control::SetParent(Control* parent) {
  if (parent == parent_) return;
  for (Control* p = parent; p; p = p->parent_)
    if (p == this) return;  // never inside its own subtree
  const bool had = HandleAllocated();
  if (had) {
    NotifyHandle(false);
    Form* f = ParentForm();
    std::vector<Control*> stack{this};
    while (!stack.empty()) {
      Control* c = stack.back();
      stack.pop_back();
      if (f != c) f->Forget(c);
      stack.insert(stack.end(), c->children_.begin(), c->children_.end());
    }
  }
  if (parent_) {
    // Taken before the client alignment below can change the bounds: the old parent has to redraw
    // the place being left.
    Rect old = BoundsRect();
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_->Invalidate(old);
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (parent_ && align_ == Align::Client) SetBounds(0, 0, parent_->width_, parent_->height_);
  if (HandleAllocated()) {
    NotifyHandle(true);
    InvalidateAll();
  }
}

// A parent is told before its children, on creation and destruction alike. The index loop stays
// valid if a handler adds a child and the list is reallocated.
void Control::NotifyHandle(bool created) {
  if (created) HandleCreated();
  else HandleDestroying();
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->NotifyHandle(created);
}

// The search starts at the control itself, so a form finds itself; that is why the destructor and
// SetVisible also test f != this.
Form* Control::ParentForm() {
  for (Control* c = this; c; c = c->parent_)
    if (c->IsForm()) return static_cast<Form*>(c);
  return nullptr;
}

// The first child is painted first and hit last. The rotation keeps the others in order: from A,
// B, C, sending C back gives C, A, B.
void Control::SendToBack() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  const auto it = std::find(sib.begin(), sib.end(), this);
  if (it == sib.begin() || it == sib.end()) return;
  std::rotate(sib.begin(), it, it + 1);
  if (visible_) parent_->Invalidate(BoundsRect());
}

// Negative sizes count as 0, and unchanged bounds do nothing. The parent redraws both the old and
// the new place. Client-aligned children are fitted before Resize runs, so an override already
// finds them at their new size.
void Control::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const Rect old = BoundsRect();
  const bool sized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_ && visible_) {
    parent_->Invalidate(old);
    parent_->Invalidate(BoundsRect());
  }
  if (sized) {
    RealignChildren();
    Resize();
  }
  NativesMayHaveMoved();
}

void Control::SetAlign(Align a) {
  align_ = a;
  if (a == Align::Client && parent_) SetBounds(0, 0, parent_->width_, parent_->height_);
}

void Control::RealignChildren() {
  // Runs over a copy, since a child's Resize may change the list.
  for (Control* c : std::vector<Control*>(children_))
    if (c->align_ == Align::Client) c->SetBounds(0, 0, width_, height_);
}

// Adds up the offsets from this control to the form, leaving out the form's own. A button at (5,
// 7) in a panel at (10, 20) gives (15, 27); a form gives (0, 0).
void Control::OriginInForm(int& x, int& y) const {
  x = 0;
  y = 0;
  for (const Control* c = this; c && !c->IsForm(); c = c->parent_) {
    x += c->left_;
    y += c->top_;
  }
}

// A form's Left and Top are its place on the screen, so they are added last, after the offset
// within the form.
void Control::ClientToScreen(int& x, int& y) const {
  int ox, oy;
  OriginInForm(ox, oy);
  x += ox;
  y += oy;
  const Control* c = this;
  while (c && !c->IsForm()) c = c->parent_;
  if (c) {
    x += c->left_;
    y += c->top_;
  }
}

// Finds where the client origin lies on the screen and subtracts it: with the origin at (115,
// 227), the screen point (120, 230) becomes (5, 3).
void Control::ScreenToClient(int& x, int& y) const {
  int ox = 0, oy = 0;
  ClientToScreen(ox, oy);
  x -= ox;
  y -= oy;
}

void Control::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  if (parent_) parent_->Invalidate(BoundsRect());
  // Hiding takes focus, capture and hover away from the whole subtree. It goes through the form's
  // setters so that FocusChanged and MouseLeave still run, whereas Forget clears the same pointers
  // silently.
  if (!on) {
    if (Form* f = ParentForm(); f && f != this) {
      std::vector<Control*> stack{this};
      while (!stack.empty()) {
        Control* c = stack.back();
        stack.pop_back();
        if (f->focus_ == c) f->SetFocusControl(nullptr);
        if (f->capture_ == c) f->SetCaptureControl(nullptr);
        if (f->hover_ == c) f->UpdateHover(nullptr);
        stack.insert(stack.end(), c->children_.begin(), c->children_.end());
      }
    }
  }
  NativesMayHaveMoved();
}

// A native control may sit anywhere below the control that changed, so all those registered with
// the form are synchronised.
void Control::NativesMayHaveMoved() {
  if (IsForm()) return;  // the window moves, not what is on it
  if (Form* f = ParentForm(); f && !f->natives_.empty()) f->SyncNatives();
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

// Only the hovered control's shape goes to the window at once; for another control OnMouseMove
// sets it when the pointer arrives.
void Control::SetCursorShape(Cursor c) {
  cursor_ = c;
  if (Form* f = ParentForm(); f && f->hover_ == this) f->window_->SetCursor(c);
}

void Control::SetHint(const UnicodeString& h) {
  if (h == hint_) return;
  hint_ = h;
  if (Form* f = ParentForm(); f && f->hover_ == this) f->window_->SetHintText(h);
}

// r is in this control's coordinates. It is clipped to the control and then shifted to the form's
// coordinates. Nothing is requested without a form, or while the control or one of its ancestors
// is hidden.
void Control::Invalidate(const Rect& r) {
  Form* f = ParentForm();
  if (!f || !Showing()) return;
  Rect c = IntersectRect(r, ClientRect());
  if (c.IsEmpty()) return;
  int ox, oy;
  OriginInForm(ox, oy);
  f->window_->Invalidate({c.Left + ox, c.Top + oy, c.Right + ox, c.Bottom + oy});
}

namespace {

// r without cut, as at most four rectangles added to out.
void SubtractRect(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
  // Full-width strips above and below the cut, then the pieces left and right of it, so none
  // overlap. Cutting {2, 3, 5, 6} from {0, 0, 10, 10} gives {0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3,
  // 2, 6} and {5, 3, 10, 6}.
  const Rect c = IntersectRect(r, cut);
  if (c.IsEmpty()) {
    out.push_back(r);
    return;
  }
  if (r.Top < c.Top) out.push_back({r.Left, r.Top, r.Right, c.Top});
  if (c.Bottom < r.Bottom) out.push_back({r.Left, c.Bottom, r.Right, r.Bottom});
  if (r.Left < c.Left) out.push_back({r.Left, c.Top, c.Left, c.Bottom});
  if (c.Right < r.Right) out.push_back({c.Right, c.Top, r.Right, c.Bottom});
}

// More pieces than this: the dirty part is painted whole, as usual.
constexpr std::size_t kMaxPaintPieces = 32;

}  // namespace

// dirty is in this control's coordinates; ox and oy are where its origin lies on the surface.
void Control::Paint(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  // Where an opaque child lies, the background and the children below it
  // would be painted over anyway: the dirty part is cut into the pieces
  // each opaque child covers (the topmost first), painted from that child
  // up, and the rest, painted as usual.
  const std::vector<Control*> kids = children_;
  std::vector<Rect> rest{dirty}, next;
  std::vector<std::pair<std::size_t, Rect>> covered;
  // Each opaque child takes its share only from what the higher ones left, so the parts never
  // overlap. With dirty {0, 0, 100, 100} and an opaque child at {0, 0, 100, 40}, that strip goes
  // to covered and {0, 40, 100, 100} stays in rest.
  for (std::size_t i = kids.size(); i-- > 0 && !rest.empty();) {
    const Control* c = kids[i];
    if (!c->visible_ || !c->PaintsOpaque()) continue;
    const Rect b = c->BoundsRect();
    next.clear();
    for (const Rect& r : rest) {
      const Rect part = IntersectRect(r, b);
      if (!part.IsEmpty()) covered.emplace_back(i, part);
      SubtractRect(r, b, next);
    }
    rest.swap(next);
    // Emptying covered selects the plain path below, which paints the whole of dirty and ignores
    // rest.
    if (rest.size() + covered.size() > kMaxPaintPieces) {
      covered.clear();
      break;
    }
  }
  if (covered.empty()) {
    PaintBackground(surface, ox, oy, dirty);
    PaintChildren(surface, ox, oy, dirty);
    return;
  }
  for (const Rect& r : rest) {
    PaintBackground(surface, ox, oy, r);
    PaintChildren(surface, ox, oy, r);
  }
  for (const auto& [from, part] : covered) {
    // Begins with the opaque child that fills this part; the siblings after it follow in order,
    // because they lie above it and may draw over it.
    for (std::size_t i = from; i < kids.size(); ++i) {
      Control* c = kids[i];
      // A paint handler may have removed a control or hidden it.
      if (std::find(children_.begin(), children_.end(), c) == children_.end() || !c->visible_) continue;
      const Rect p = IntersectRect(part, c->BoundsRect());
      if (p.IsEmpty()) continue;
      const Rect local{p.Left - c->left_, p.Top - c->top_, p.Right - c->left_, p.Bottom - c->top_};
      c->Paint(surface, ox + c->left_, oy + c->top_, local);
    }
  }
}

void Control::PaintBackground(Bitmap32&, int, int, const Rect&) {}

void Control::PaintChildren(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  // A copy: a paint handler may add or remove controls.
  const std::vector<Control*> kids = children_;
  for (Control* c : kids) {
    if (!c->visible_) continue;
    Rect part = IntersectRect(dirty, c->BoundsRect());
    if (part.IsEmpty()) continue;
    Rect local{part.Left - c->left_, part.Top - c->top_, part.Right - c->left_, part.Bottom - c->top_};
    c->Paint(surface, ox + c->left_, oy + c->top_, local);
  }
}

// Joins UTF-16 surrogate pairs so that KeyChar gets one whole character: D83D DE00 becomes 0x10000
// + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is passed on as it is.
void Control::ImeResult(const UnicodeString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    KeyChar(ch);
  }
}

void Control::SetCapture() {
  if (Form* f = ParentForm()) f->SetCaptureControl(this);
}

// Does nothing unless this control holds the capture, so it cannot end another control's.
void Control::ReleaseCapture() {
  if (Form* f = ParentForm(); f && f->capture_ == this) f->SetCaptureControl(nullptr);
}

bool Control::HasCapture() {
  Form* f = ParentForm();
  return f && f->capture_ == this;
}

void Control::SetFocus() {
  if (Form* f = ParentForm()) f->SetFocusControl(this);
}

bool Control::Focused() {
  Form* f = ParentForm();
  return f && f->focus_ == this;
}

// Taking the capture keeps mouse events coming to this form, where OnMouseMove and OnMouseUp see
// dragSource_ and run the drag instead of the usual mouse handlers.
void Control::BeginDrag() {
  Form* f = ParentForm();
  if (!f) return;
  f->dragSource_ = this;
  f->dragTarget_ = nullptr;
  f->dragAccepted_ = false;
  f->SetCaptureControl(this);
}

bool Control::Dragging() {
  Form* f = ParentForm();
  return f && f->dragSource_ == this;
}

// Later children lie on top, so the search runs backwards and returns the deepest hit. A point
// outside this control gives nullptr, even where a child extends beyond its edge.
Control* Control::ControlAt(int x, int y) {
  if (!visible_ || !ClientRect().Contains(x, y)) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Control* c = *it;
    if (Control* hit = c->ControlAt(x - c->left_, y - c->top_)) return hit;
  }
  return this;
}

// ---- Form ------------------------------------------------------------------------------

namespace {
// Forms enter in their constructor and leave in their destructor, so finding a pointer here shows
// that its form still exists. The loops over copies rely on this.
std::vector<Form*>& LiveForms() {
  static std::vector<Form*> forms;
  return forms;
}
}  // namespace

Form::Form() : window_(CreateWindow(*this)) {
  window_->SetTaskbarEntry(false);
  LiveForms().push_back(this);
}

Form* Form::OfWindow(const Window* w) {
  if (!w) return nullptr;
  for (Form* f : LiveForms())
    if (f->window_.get() == w) return f;
  return nullptr;
}

Form::~Form() {
  {
    // Done before the rest is torn down, so OfWindow cannot return a form that is half destroyed.
    auto& forms = LiveForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  }
  // Children outlive the form only as orphans.
  for (Control* c : std::vector<Control*>(Controls())) c->SetParent(nullptr);
  // The window goes last, because detaching the children may still invalidate it or release its
  // capture.
  window_.reset();
}

// The window may report the change back through OnMoved and OnResized, which ignore it while
// inBoundsChange_ is set. If the flag is already set on entry, only the control side is updated.
void Form::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != Left() || top != Top();
  Control::SetBounds(left, top, width, height);
  if (!inBoundsChange_) {
    inBoundsChange_ = true;
    window_->SetBounds({Left(), Top(), Left() + Width(), Top() + Height()});
    inBoundsChange_ = false;
  }
  if (moved) FormMoved();
}

void Form::SetVisible(bool on) {
  Control::SetVisible(on);
  if (on) window_->Show(Activation::NoActivate);
  else window_->Hide();
}

void Form::Show(Activation how) {
  Control::SetVisible(true);
  window_->Show(how);
}

void Form::CancelCaptures() {
  // a copy: a capture's end may free forms
  const std::vector<Form*> forms = LiveForms();
  for (Form* f : forms)
    if (std::find(LiveForms().begin(), LiveForms().end(), f) != LiveForms().end() && f->capture_)
      f->SetCaptureControl(nullptr);
}

void Form::MinimizeAll() {
  // a copy: a form's window events may free forms
  const std::vector<Form*> forms = LiveForms();
  for (Form* f : forms)
    if (std::find(LiveForms().begin(), LiveForms().end(), f) != LiveForms().end() && f->window_->Visible() &&
        !f->Minimized())
      f->Minimize();
}

// The result is cleared before the form shows, so an old one cannot end the loop at once. The loop
// also ends when the form is hidden; without a result set, mrNone is returned.
int Form::ShowModal() {
  CancelCaptures();
  modalResult_ = mrNone;
  modal_ = true;
  Show(Activation::Activate);
  GuiLoop().RunUntil([this] { return modalResult_ != mrNone || !Visible(); });
  modal_ = false;
  Hide();
  return modalResult_;
}

void Form::Close() {
  // A modal form is not hidden here: ShowModal's loop sees the result, ends and hides it.
  if (modal_) modalResult_ = mrCancel;
  else Hide();
}

void Form::SetColor(std::uint32_t argb) {
  color_ = argb;
  InvalidateAll();
}

void Form::SetLayered(bool on) {
  if (on == layered_) return;
  layered_ = on;
  const bool alpha = window_->SetPerPixelAlpha(on);
  if (!on) {
    layeredShown_ = false;
    if (layeredShaped_) window_->SetShape({});
  }
  // Without per-pixel alpha the window's outline is cut from the picture's alpha instead, by
  // UpdateLayered.
  layeredShaped_ = on && !alpha;
  InvalidateAll();
}

void Form::UpdateLayered(Bitmap32 picture, const Rect& screen) {
  if (!layered_) return;
  if (screen.Left != Left() || screen.Top != Top() || screen.Width() != Width() || screen.Height() != Height())
    SetBounds(screen.Left, screen.Top, screen.Width(), screen.Height());
  // The shape has to be read before the picture is moved into the window below.
  if (layeredShaped_) window_->SetShape(AlphaShape(picture));
  layeredShown_ = true;
  window_->ShowPicture(std::move(picture));
}

Bitmap32 Form::TakeLayeredPicture() {
  // Gives an empty bitmap until UpdateLayered has shown a picture, so an ordinarily painted
  // surface is not taken.
  if (!layered_ || !layeredShown_) return {};
  return window_->TakePicture();
}

// Lists each control before its children and siblings in list order; pushing them reversed makes
// the stack return them that way. With A holding A1 and A2, and B beside A, the result is A, A1,
// A2, B.
std::vector<Control*> Form::AllControls() {
  std::vector<Control*> out;
  std::vector<Control*> stack(Controls().rbegin(), Controls().rend());
  while (!stack.empty()) {
    Control* c = stack.back();
    stack.pop_back();
    out.push_back(c);
    stack.insert(stack.end(), c->Controls().rbegin(), c->Controls().rend());
  }
  return out;
}

void Form::PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  // The rows are written directly, so the area is first clipped to the surface.
  Rect r = IntersectRect({dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy},
                         {0, 0, surface.Width, surface.Height});
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(surface.Row(y) + r.Left, surface.Row(y) + r.Right, color_);
}

void Form::SyncNatives() {
  // a copy: placing one may hide another's hover, whose handler may free it
  const std::vector<NativeControl*> natives = natives_;
  for (NativeControl* n : natives)
    if (std::find(natives_.begin(), natives_.end(), n) != natives_.end()) n->SyncPlacement();
}

// Drops each pointer to c without calling its handlers, since c may be in its destructor. Only a
// held window capture needs an actual release.
void Form::Forget(Control* c) {
  if (focus_ == c) focus_ = nullptr;
  if (capture_ == c) {
    capture_ = nullptr;
    autoCapture_ = false;
    if (window_->HasCapture()) window_->ReleaseCapture();
  }
  if (hover_ == c) hover_ = nullptr;
  if (dropTarget_ == c) dropTarget_ = nullptr;
  if (dragSource_ == c) dragSource_ = nullptr;
  if (dragTarget_ == c) dragTarget_ = nullptr;
}

// focus_ changes before either handler runs, so both see the new state. The old control's handler
// may move the focus again; c is then not told that it gained it.
void Form::SetFocusControl(Control* c) {
  if (c == focus_) return;
  Control* old = focus_;
  focus_ = c;
  if (old) old->FocusChanged(false);
  if (c && focus_ == c) c->FocusChanged(true);
}

void Form::SetCaptureControl(Control* c) {
  // Cleared even when c already holds the capture: a control that asks for it during a press then
  // keeps it after the button is released.
  autoCapture_ = false;
  if (c == capture_) return;
  capture_ = c;
  if (c) window_->SetCapture();
  else if (window_->HasCapture()) window_->ReleaseCapture();
}

void Form::UpdateHover(Control* c) {
  if (c == hover_) return;
  Control* old = hover_;
  // Set before MouseLeave runs, so the handler no longer finds its control hovered.
  hover_ = c;
  if (old) old->MouseLeave();
  window_->SetHintText(c ? c->Hint() : UnicodeString());
}

void Form::ToLocal(Control* c, int& x, int& y) {
  int ox, oy;
  c->OriginInForm(ox, oy);
  x -= ox;
  y -= oy;
}

// A capture outranks the position. The form itself stands in when no control is hit, so callers
// get a target in either case.
Control* Form::TargetAt(int x, int y) {
  if (capture_) return capture_;
  Control* c = ControlAt(x, y);
  return c ? c : this;
}

void Form::OnPaint(Bitmap32& surface, const Rect& dirty) {
  // A layered form's picture is the surface itself (see UpdateLayered).
  if (layered_ && layeredShown_) return;
  Paint(surface, 0, 0, dirty);
}

void Form::OnMouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k) {
  if (!enabled_) return;
  Control* t = TargetAt(x, y);
  if (!capture_ && t != this && t->captureOnPress_) {
    SetCaptureControl(t);
    // Must follow SetCaptureControl, which clears the flag. It marks a capture taken just for this
    // press, which OnMouseUp gives back.
    autoCapture_ = true;
  }
  ToLocal(t, x, y);
  t->MouseDown(b, x, y, mods, k);
}

void Form::OnMouseUp(MouseButton b, int x, int y, unsigned mods) {
  if (!enabled_) return;
  if (dragSource_) {
    Control* src = dragSource_;
    Control* target = dragAccepted_ ? dragTarget_ : nullptr;
    // The drag state and the capture are cleared before the handlers run, so they find the drag
    // finished and may begin another.
    dragSource_ = nullptr;
    dragTarget_ = nullptr;
    dragAccepted_ = false;
    SetCaptureControl(nullptr);
    // With a target, both handlers get the point in its coordinates; without one, EndDrag gets
    // null and the point in form coordinates.
    int tx = x, ty = y;
    if (target) {
      ToLocal(target, tx, ty);
      target->DragDrop(src, tx, ty);
    }
    src->EndDrag(target, tx, ty);
    return;
  }
  Control* t = TargetAt(x, y);
  const bool release = autoCapture_ && capture_ == t;
  ToLocal(t, x, y);
  // the handler may free the form (a close button)
  const std::weak_ptr<bool> alive = formAlive_;
  t->MouseUp(b, x, y, mods);
  // The handler may have passed the capture on, so it is released only if the same control still
  // holds it.
  if (!alive.expired() && release && capture_ == t) SetCaptureControl(nullptr);
}

void Form::OnMouseMove(int x, int y, unsigned mods) {
  if (!enabled_) return;
  if (dragSource_) {
    // TargetAt would return the drag source, which holds the capture; ControlAt finds what really
    // lies under the pointer.
    Control* over = ControlAt(x, y);
    if (over != dragTarget_) {
      if (dragTarget_) dragTarget_->DragLeave(dragSource_);
      dragTarget_ = over;
    }
    dragAccepted_ = false;
    if (over) {
      int lx = x, ly = y;
      ToLocal(over, lx, ly);
      dragAccepted_ = over->DragOver(dragSource_, lx, ly);
    }
    return;
  }
  Control* t = TargetAt(x, y);
  // During a capture the hover stays as it was. The form itself counts as no hover.
  if (!capture_) UpdateHover(t == this ? nullptr : t);
  window_->SetCursor(t->CursorShape());
  ToLocal(t, x, y);
  t->MouseMove(x, y, mods);
}

void Form::OnMouseLeave() {
  if (!capture_) UpdateHover(nullptr);
}

// Offers the wheel to the target and then to each ancestor, in that control's own coordinates,
// until one reports it as handled.
void Form::OnWheel(int delta, int x, int y, unsigned mods) {
  if (!enabled_) return;
  Control* t = TargetAt(x, y);
  for (Control* c = t; c; c = c->Parent()) {
    int lx = x, ly = y;
    ToLocal(c, lx, ly);
    if (c->MouseWheel(delta, lx, ly, mods)) return;
  }
}

void Form::OnKeyDown(int vk, unsigned mods) {
  // Without a focused control the form handles the key itself.
  if (enabled_) (focus_ ? focus_ : this)->KeyDown(vk, mods);
}
void Form::OnKeyUp(int vk, unsigned mods) {
  if (enabled_) (focus_ ? focus_ : this)->KeyUp(vk, mods);
}
void Form::OnChar(char32_t c) {
  if (enabled_) (focus_ ? focus_ : this)->KeyChar(c);
}
void Form::OnImeResult(const UnicodeString& text) {
  if (enabled_) (focus_ ? focus_ : this)->ImeResult(text);
}

// The focus stays where it is, so after enabling the keys reach the same control again.
void Form::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on) {
    // A press in progress ends here: nothing would release it.
    if (capture_) SetCaptureControl(nullptr);
    UpdateHover(nullptr);
  }
  window_->SetInputEnabled(on);
}

void Form::OnMoved(int x, int y) {
  if (inBoundsChange_) return;
  inBoundsChange_ = true;
  // Calls the base version, which updates the control side without moving the window again.
  Control::SetBounds(x, y, Width(), Height());
  inBoundsChange_ = false;
  FormMoved();
}

void Form::OnResized(int w, int h) {
  if (inBoundsChange_) {
    // Our own SetBounds: the control side already holds the size.
    return;
  }
  inBoundsChange_ = true;
  Control::SetBounds(Left(), Top(), w, h);
  inBoundsChange_ = false;
}

void Form::OnFocus(bool gained) {
  // An activated form gives the keyboard to its first control.
  if (gained && !focus_)
    for (Control* c : AllControls())
      if (c->Showing()) {
        SetFocusControl(c);
        return;
      }
  // focus_ is kept when the window loses the focus, so the same control is told again on return.
  if (focus_) focus_->FocusChanged(gained);
}

// The window has already lost the capture, so just the form's record of it is cleared.
void Form::OnCaptureLost() {
  capture_ = nullptr;
  autoCapture_ = false;
}

// The control under the pointer on entry receives the later moves and the drop; OnDropMove does
// not look for another. If it refuses, the form has no drop target.
bool Form::OnDropEnter(const DropData& d, int x, int y) {
  if (!enabled_) return false;
  dropTarget_ = ControlAt(x, y);
  if (!dropTarget_) return false;
  ToLocal(dropTarget_, x, y);
  if (!dropTarget_->DropEnter(d, x, y)) {
    dropTarget_ = nullptr;
    return false;
  }
  return true;
}

DropEffect Form::OnDropMove(const DropData& d, int x, int y) {
  if (!dropTarget_) return DropEffect::None;
  ToLocal(dropTarget_, x, y);
  return dropTarget_->DropMove(d, x, y);
}

void Form::OnDropLeave() {
  if (Control* t = dropTarget_) {
    // Cleared before the handler runs, so dropTarget_ no longer points at the control should the
    // handler free it.
    dropTarget_ = nullptr;
    t->DropLeave();
  }
}

void Form::OnDrop(const DropData& d, int x, int y) {
  if (Control* t = dropTarget_) {
    dropTarget_ = nullptr;
    ToLocal(t, x, y);
    t->DropDrop(d, x, y);
  }
}

// ---- ImageControl ----------------------------------------------------------------------

// The handlers run from copies: they may free the control.

bool Form::LoadIconFile(const std::string& path) {
  std::vector<Byte> data;
  Bitmap32 icon;
  // Starts as a read failure, so an unreadable file and a decoding error share the branch below,
  // which logs the reason and clears the window's icon.
  DecodeResult r{false, "the file cannot be read"};
  if (ReadFileBytes(path, data)) r = DecodeIco(data, icon);
  if (!r) {
    LogLine("window icon " + path + ": " + r.Error + "; no icon");
    window_->SetIcon(Bitmap32{});
    return false;
  }
  window_->SetIcon(icon);
  return true;
}

void ImageControl::MouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k) {
  // The weak pointer expires when the control is destroyed, so ImageMouseDown is skipped if the
  // assigned handler freed it.
  const std::weak_ptr<bool> alive = alive_;
  if (const auto handler = OnMouseDown) handler(this, b, mods, x, y);
  if (!alive.expired()) ImageMouseDown(b, mods, x, y, k);
}

void ImageControl::MouseUp(MouseButton b, int x, int y, unsigned mods) {
  const std::weak_ptr<bool> alive = alive_;
  if (const auto handler = OnMouseUp) handler(this, b, mods, x, y);
  if (!alive.expired()) ImageMouseUp(b, mods, x, y);
}

void ImageControl::MouseMove(int x, int y, unsigned mods) {
  const std::weak_ptr<bool> alive = alive_;
  if (const auto handler = OnMouseMove) handler(this, mods, x, y);
  if (!alive.expired()) ImageMouseMove(mods, x, y);
}

// A bitmap smaller than the control leaves a margin unpainted, so what lies below must still be
// drawn: 100 by 50 does not cover 120 by 50.
bool ImageControl::PaintsOpaque() const {
  return Control::PaintsOpaque() && bitmap_.Width >= Width() && bitmap_.Height >= Height();
}

void ImageControl::PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  const Rect clip{dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy};
  // Source and destination have the same size, so the bitmap is drawn unscaled from the top left
  // corner; the clip confines it to the dirty area.
  StretchDraw(surface, clip, {ox, oy, ox + bitmap_.Width, oy + bitmap_.Height}, bitmap_, bitmap_.BoundsRect(),
              DrawSettings{});
}

}  // namespace plat
