/*
 * Draws a stack of layers through a kept frame and hands them mouse events and ticks. A layer's
 * change goes through Changed to LayerChanged, which marks parts of the frame stale or, for a new
 * layer on top, leaves it pending. The next PaintBackground composes the stale parts, draws the
 * pending layers over them and copies the dirty part to the window. stale_ and asked_ are in
 * control coordinates, painted_ in layer coordinates; the origin is the difference. Dispatches
 * walk a snapshot inside a DispatchScope, which keeps layers deleted by a handler allocated until
 * the outermost dispatch ends.
 */
#include "ud2Base.h"

#include <algorithm>
#include <cmath>

#include "ud2Layers.h"
#include "window.h"

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// negated test also catches NaN, which ends up at -1000000000 instead of in an undefined cast.
int RoundPx(double v) {
  if (!(std::fabs(v) < 1e9)) return v > 0 ? 1000000000 : -1000000000;
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// ---- TD2_Base ----

TD2_Base::TD2_Base(TD2_Manager& Owner) : owner_(Owner) {}

TD2_Base::~TD2_Base() { *alive_ = false; }

// Only records the flag: the manager's dispatch does not look at Enabled.
void TD2_Base::SetEnabled(bool Value) { Enabled = Value; }
void TD2_Base::MouseEnter() { MouseIn = true; }
void TD2_Base::MouseLeave() { MouseIn = false; }
void TD2_Base::MouseUp(plat::MouseButton, unsigned, int, int) {}
void TD2_Base::MouseDown(plat::MouseButton, unsigned, int, int) {}
void TD2_Base::MouseMove(unsigned, int, int) {}
void TD2_Base::Paint(TD2_Canvas&) {}

void TD2_Base::SetLocation(const TFloatRect& R) {
  // Brings painted_ up to date with the old place, so that the second call repaints both the old
  // and the new one.
  Changed();
  location_ = R;
  Changed();
}

void TD2_Base::SetVisible(bool Value) {
  if (Value == visible_) return;
  // Changed does nothing to the screen for a hidden layer, so the repaint is asked for directly
  // here. Unpend comes first, while painted_ still tells which part of the frame has to be
  // composed without the pending layer.
  owner_.Unpend(this);
  visible_ = Value;
  owner_.InvalidateLayerRect(plat::UnionRect(painted_, PaintBounds()));
  painted_ = PaintBounds();
}

bool TD2_Base::HitTest(int X, int Y) const {
  // Right and bottom edges are outside: a layer from 10 to 50 holds 10 to 49, so neighbours that
  // share an edge are never both hit.
  return X >= location_.Left && X < location_.Right && Y >= location_.Top && Y < location_.Bottom;
}

int TD2_Base::Left() const { return RoundPx(location_.Left); }
int TD2_Base::Top() const { return RoundPx(location_.Top); }
// The difference is rounded, not the edges: 0.4 to 1.6 gives a width of 1, while PixelRect spans 0
// to 2.
int TD2_Base::Width() const { return RoundPx(location_.Right - location_.Left); }
int TD2_Base::Height() const { return RoundPx(location_.Bottom - location_.Top); }

void TD2_Base::SetLeftTop(double X, double Y) {
  TFloatRect r = location_;
  // The far edges are worked out first, since they need the old Left and Top.
  r.Right = X + (r.Right - r.Left);
  r.Bottom = Y + (r.Bottom - r.Top);
  r.Left = X;
  r.Top = Y;
  SetLocation(r);
}

void TD2_Base::SetWidth(double W) {
  TFloatRect r = location_;
  r.Right = r.Left + W;
  SetLocation(r);
}

void TD2_Base::SetHeight(double H) {
  TFloatRect r = location_;
  r.Bottom = r.Top + H;
  SetLocation(r);
}

void TD2_Base::Click() {
  // Called through a copy, as the handler may replace OnClick or delete this layer.
  if (const TLayerEvent handler = OnClick) handler(this);
}

void TD2_Base::Changed() {
  const plat::Rect now = PaintBounds();
  // painted_ must still hold the previous bounds during this call, because LayerChanged repaints
  // those too. A hidden layer only has its bounds recorded.
  if (visible_) owner_.LayerChanged(this, now);
  painted_ = now;
}

int TD2_Base::Index() const { return owner_.IndexOf(this); }
void TD2_Base::BringToFront() { owner_.MoveLayer(this, owner_.LayerCount() - 1); }
void TD2_Base::SendToBack() { owner_.MoveLayer(this, 0); }

plat::Rect TD2_Base::PixelRect() const {
  // outward, so a repaint covers every pixel the layer may touch
  const auto lo = [](double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); };
  const auto hi = [](double v) { return static_cast<int>(std::clamp(std::ceil(v), -1e9, 1e9)); };
  return {lo(location_.Left), lo(location_.Top), hi(location_.Right), hi(location_.Bottom)};
}

// ---- TD2_Manager ----

TD2_Manager::TD2_Manager() : timer_(this) {
  timer_.OnTimer = [this](void*) { DoTick(); };
  timer_.SetInterval(kTickMs);
  timer_.SetActive(true);
}

TD2_Manager::~TD2_Manager() {
  *alive_ = false;
  // No tick may reach the manager while its layers are being freed.
  timer_.SetActive(false);
  // the layers go first: their destructors may still ask the manager
  layers_.clear();
  deleted_.clear();
}

void TD2_Manager::Adopt(std::unique_ptr<TD2_Base> Layer) {
  TD2_Base* p = Layer.get();
  // These virtual calls need the finished layer, so they are made here and not in the base
  // constructor. Changed comes last because LayerChanged reads culled_ and checks that the layer
  // is the top one in layers_.
  p->ticking_ = p->NeedsTick();
  p->culled_ = p->PaintsInsideBounds();
  if (p->ticking_) ++tickers_;
  layers_.push_back(std::move(Layer));
  p->Changed();
}

void TD2_Manager::Delete(TD2_Base* Layer) {
  const int i = IndexOf(Layer);
  if (i < 0) return;
  // Marks the layer's place for repainting while it is still in the collection. That call may
  // itself make the layer pending, so Unpend follows it; over_ holds plain pointers and must not
  // keep one to a deleted layer.
  Layer->Changed();
  if (Layer->ticking_) --tickers_;
  Unpend(Layer);
  *Layer->alive_ = false;  // out of every running dispatch from now on
  deleted_.push_back(std::move(layers_[static_cast<std::size_t>(i)]));
  layers_.erase(layers_.begin() + i);
  // Inside a dispatch the object stays in deleted_, since one of its own methods may still be
  // running; the last DispatchScope sweeps it.
  if (depth_ == 0) Sweep();
}

void TD2_Manager::ClearLayers() {
  while (!layers_.empty()) Delete(layers_.back().get());
}

void TD2_Manager::Sweep() { deleted_.clear(); }

TD2_Base* TD2_Manager::Layer(int Index) const {
  if (Index < 0 || Index >= LayerCount()) return nullptr;
  return layers_[static_cast<std::size_t>(Index)].get();
}

int TD2_Manager::IndexOf(const TD2_Base* Layer) const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == Layer) return static_cast<int>(i);
  return -1;
}

void TD2_Manager::MoveLayer(TD2_Base* Layer, int NewIndex) {
  const int i = IndexOf(Layer);
  if (i < 0) return;
  // The index counts the list after the layer is taken out: moving A to 2 in A B C D gives B C A
  // D, and index 3 puts it on top.
  NewIndex = std::clamp(NewIndex, 0, LayerCount() - 1);
  if (NewIndex == i) return;
  auto owned = std::move(layers_[static_cast<std::size_t>(i)]);
  layers_.erase(layers_.begin() + i);
  layers_.insert(layers_.begin() + NewIndex, std::move(owned));
  Layer->Changed();
}

void TD2_Manager::SetLayerOrigin(int X, int Y) {
  ox_ = X;
  oy_ = Y;
  // The frame and its rectangles were worked out with the old origin, so none of them can be kept.
  DropFrame();
  InvalidateAll();
}

void TD2_Manager::LayerChanged(TD2_Base* Layer, const plat::Rect& Now) {
  // Drawn over the frame as it stands: a layer that paints inside its
  // bounds, has nothing in the frame yet (nothing painted before, or
  // still pending) and lies above every other layer.
  const bool over = Layer->culled_ && (Layer->pending_ || Layer->painted_.IsEmpty()) && !layers_.empty() &&
                    layers_.back().get() == Layer && frame_.Width > 0;
  if (!over) {
    Unpend(Layer);
    // a jump repaints where it was and where it goes, not all between
    const plat::Rect& was = Layer->painted_;
    // A 40-pixel square going from (0, 0) to (500, 300) costs two parts of 1600 pixels instead of
    // one of 540 by 340.
    if (!was.IsEmpty() && !Now.IsEmpty() && plat::IntersectRect(was, Now).IsEmpty()) {
      InvalidateLayerRect(was);
      InvalidateLayerRect(Now);
    } else {
      InvalidateLayerRect(plat::UnionRect(was, Now));
    }
    return;
  }
  if (!Layer->pending_) {
    Layer->pending_ = true;
    over_.push_back(Layer);
  }
  // Nothing is marked stale: the frame below stays valid and the layer is drawn on it at the next
  // paint. A pending layer may move any number of times before that, as only its last place is
  // drawn.
  AskRepaint(plat::UnionRect(Layer->painted_, Now));
}

void TD2_Manager::Unpend(TD2_Base* Layer) {
  if (!Layer->pending_) return;
  Layer->pending_ = false;
  over_.erase(std::remove(over_.begin(), over_.end(), Layer), over_.end());
  // it is composed with the others wherever it painted
  const plat::Rect& r = Layer->painted_;
  AddStale({r.Left + ox_, r.Top + oy_, r.Right + ox_, r.Bottom + oy_});
}

void TD2_Manager::AddStale(const plat::Rect& R) {
  if (R.IsEmpty()) return;
  // parts that meet are merged; many small ones become their bounds
  plat::Rect r = R;
  // Starts over after each merge, because the grown part may meet one already passed. A new
  // (0,0)-(10,10) misses (20,0)-(30,5) but meets (5,5)-(25,10); their union meets the first and
  // becomes (0,0)-(30,10). Parts that only share an edge stay apart.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < stale_.size(); ++i) {
      const plat::Rect& p = stale_[i];
      if (p.Left < r.Right && r.Left < p.Right && p.Top < r.Bottom && r.Top < p.Bottom) {
        // Must precede the erase, since p refers to the element being removed.
        r = plat::UnionRect(r, p);
        stale_.erase(stale_.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  stale_.push_back(r);
  if (stale_.size() > kStaleParts) {
    plat::Rect all;
    for (const plat::Rect& p : stale_) all = plat::UnionRect(all, p);
    stale_.assign(1, all);
  }
}

void TD2_Manager::DropFrame() {
  // Compose skips pending layers, so a flag left set would keep the layer out of the next whole
  // composition.
  for (TD2_Base* l : over_) l->pending_ = false;
  over_.clear();
  frame_ = plat::Bitmap32();
  stale_.clear();
  asked_ = {};
}

std::vector<TD2_Manager::Snap> TD2_Manager::Snapshot(bool TickingOnly) const {
  // Handlers may add, delete or reorder layers, which would upset a walk over layers_ itself. A
  // layer added during a dispatch is first seen by the next one.
  std::vector<Snap> s;
  s.reserve(TickingOnly ? static_cast<std::size_t>(tickers_) : layers_.size());
  for (const auto& l : layers_)
    if (!TickingOnly || l->ticking_) s.push_back({l.get(), l->alive_});
  return s;
}

void TD2_Manager::DoTick() {
  ++ticks_;
  // a table full of chips has nothing that moves: no walk at all then
  if (tickers_ == 0) return;
  // Expires when the manager is destroyed, so a handler that frees it ends the walk before another
  // member is touched.
  const std::weak_ptr<bool> self = alive_;
  DispatchScope scope(*this);
  for (const Snap& s : Snapshot(true)) {
    if (self.expired()) return;
    if (!s.Alive.expired()) s.Layer->Tick();
  }
}

void TD2_Manager::InvalidateLayerRect(const plat::Rect& R) {
  if (R.IsEmpty()) return;
  // Unlike AskRepaint alone, this also has the part of the frame composed again.
  AddStale({R.Left + ox_, R.Top + oy_, R.Right + ox_, R.Bottom + oy_});
  AskRepaint(R);
}

void TD2_Manager::AskRepaint(const plat::Rect& R) {
  if (R.IsEmpty()) return;
  const plat::Rect r{R.Left + ox_, R.Top + oy_, R.Right + ox_, R.Bottom + oy_};
  asked_ = plat::UnionRect(asked_, r);
  Invalidate(r);
}

namespace {

bool Within(const plat::Rect& a, const plat::Rect& b) {
  return a.IsEmpty() || (a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom);
}

}  // namespace

void TD2_Manager::PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  const plat::Rect whole{0, 0, Width(), Height()};
  const plat::Bitmap32& picture = Bitmap();
  if (whole.IsEmpty() || picture.Width < whole.Right || picture.Height < whole.Bottom) {
    // what shows around a smaller picture is the parent's: no frame
    DropFrame();
    Compose(surface, ox, oy, dirty);
    return;
  }
  // A new or resized frame has no usable pixels, so all of it becomes stale.
  if (frame_.Width != whole.Right || frame_.Height != whole.Bottom) {
    if (!frame_.Resize(whole.Right, whole.Bottom)) {
      DropFrame();
      Compose(surface, ox, oy, dirty);
      return;
    }
    stale_.assign(1, whole);
  }
  // A repaint the layers did not ask for: the picture was drawn on, the
  // control resized or uncovered. That part is composed again.
  const plat::Rect wanted = plat::IntersectRect(dirty, whole);
  // With (0,0)-(50,50) asked for and (0,0)-(200,50) dirty, the whole dirty part is composed again.
  if (!Within(wanted, asked_)) AddStale(wanted);
  asked_ = {};
  // The pending layers on top of the collection are drawn over the frame
  // after the rest is composed; one under a layer that is not pending is
  // composed with the rest, in its place.
  std::size_t run = 0;
  for (auto it = layers_.rbegin(); it != layers_.rend() && (*it)->pending_; ++it) ++run;
  const std::size_t first = layers_.size() - run;
  // With A, B pending, C, D pending, the run from the top is 1 but over_ holds 2: B loses its flag
  // and is composed below C, while D is still drawn last.
  if (run != over_.size()) {
    for (std::size_t i = 0; i < first; ++i) {
      TD2_Base* l = layers_[i].get();
      if (!l->pending_) continue;
      l->pending_ = false;
      const plat::Rect& p = l->painted_;
      AddStale({p.Left + ox_, p.Top + oy_, p.Right + ox_, p.Bottom + oy_});
    }
  }
  // Every stale part is composed, even outside the dirty one, which is why the list can be cleared
  // afterwards.
  for (const plat::Rect& p : stale_) {
    const plat::Rect part = plat::IntersectRect(p, whole);
    if (!part.IsEmpty()) Compose(frame_, 0, 0, part);  // leaves out the pending ones
  }
  for (std::size_t i = first; i < layers_.size(); ++i) {
    TD2_Base* l = layers_[i].get();
    l->pending_ = false;
    const plat::Rect& p = l->painted_;
    // Clipped to the layer's own place, not to the dirty part: once its flag is cleared, the frame
    // must hold the layer whole.
    const plat::Rect r = plat::IntersectRect({p.Left + ox_, p.Top + oy_, p.Right + ox_, p.Bottom + oy_}, whole);
    if (r.IsEmpty() || !l->Visible()) continue;
    TD2_Canvas canvas{frame_, r, ox_, oy_};
    l->Paint(canvas);
  }
  over_.clear();
  stale_.clear();
  // the frame's dirty part onto the window
  plat::Rect clip{wanted.Left + ox, wanted.Top + oy, wanted.Right + ox, wanted.Bottom + oy};
  // The clip is in surface coordinates, and the copy subtracts ox and oy to find the frame's
  // pixel: with oy 20, surface row 25 comes from frame row 5.
  clip = plat::IntersectRect(clip, {0, 0, surface.Width, surface.Height});
  if (clip.IsEmpty()) return;
  for (int y = clip.Top; y < clip.Bottom; ++y)
    std::copy_n(frame_.Row(y - oy) + (clip.Left - ox), clip.Width(), surface.Row(y) + clip.Left);
}

void TD2_Manager::Compose(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  plat::Rect clip{dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy};
  clip = plat::IntersectRect(clip, {ox, oy, ox + Width(), oy + Height()});
  clip = plat::IntersectRect(clip, {0, 0, surface.Width, surface.Height});
  if (clip.IsEmpty()) {
    ImageControl::PaintBackground(surface, ox, oy, dirty);
    return;
  }
  TD2_Canvas canvas{surface, clip, ox + ox_, oy + oy_};
  // the dirty part in layer coordinates: a repaint of one chip's place
  // leaves out the many layers elsewhere without asking them
  const plat::Rect lc{clip.Left - canvas.Ox, clip.Top - canvas.Oy, clip.Right - canvas.Ox, clip.Bottom - canvas.Oy};
  // What lies under the highest layer that covers the part (the table's
  // picture) is not drawn: neither the control's picture nor lower layers.
  std::size_t first = 0;
  bool covered = false;
  // Searches from the top, so the first hit hides the most. A pending layer cannot count as cover
  // because it is not drawn here.
  for (std::size_t i = layers_.size(); i-- > 0;) {
    const TD2_Base* l = layers_[i].get();
    if (l->Visible() && !l->pending_ && l->Covers(lc)) {
      first = i;
      covered = true;
      break;
    }
  }
  if (!covered) ImageControl::PaintBackground(surface, ox, oy, dirty);
  for (std::size_t i = first; i < layers_.size(); ++i) {
    TD2_Base* l = layers_[i].get();
    if (!l->Visible() || l->pending_) continue;
    if (l->culled_) {
      // Compares the bounds recorded by the last Changed, so a layer that moves its PaintBounds
      // without calling it would be skipped wrongly.
      const plat::Rect& b = l->painted_;
      if (b.Left >= lc.Right || b.Right <= lc.Left || b.Top >= lc.Bottom || b.Bottom <= lc.Top) continue;
    }
    l->Paint(canvas);  // clipped to the dirty part
  }
}

void TD2_Manager::ImageMouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y, plat::ClickKind) {
  const std::weak_ptr<bool> self = alive_;
  const int lx = X - ox_, ly = Y - oy_;
  // With an origin of (0, 0) there is no border, and every press goes on to the layers.
  if ((ox_ > 0 || oy_ > 0) && !InLayerArea(X, Y)) {
    if (const auto h = OnBorderPress) h(Button, X, Y);
    return;
  }
  {
    DispatchScope scope(*this);
    const std::vector<Snap> snap = Snapshot();
    for (auto it = snap.rbegin(); it != snap.rend(); ++it) {
      if (it->Alive.expired()) continue;
      TD2_Base* l = it->Layer;
      if (!l->Visible() || !l->HitTest(lx, ly)) continue;
      const bool button = dynamic_cast<TD2_Button*>(l) != nullptr;
      l->MouseDown(Button, Shift, lx, ly);
      if (self.expired()) return;
      // A button stops the press from reaching lower layers; other layers let it through. The drag
      // band below is tested in either case.
      if (button) break;
    }
  }
  // the top band of the window moves it, as a caption would
  if (ly < kDragBandHeight && lx < LayerAreaWidth() - kTitleButtonsWidth) {
    plat::Form* form = ParentForm();
    if (!form) return;
    ReleaseCapture();
    int sx = X, sy = Y;
    ClientToScreen(sx, sy);
    form->GetWindow().BeginSystemMove(sx, sy);
  }
}

void TD2_Manager::ImageMouseMove(unsigned Shift, int X, int Y) {
  const std::weak_ptr<bool> self = alive_;
  const int lx = X - ox_, ly = Y - oy_;
  const bool border = !InLayerArea(X, Y);
  if (border || onBorder_) {
    // Stored before the handler runs, as the handler may free the manager. The old value lets the
    // first move back inside be reported too.
    onBorder_ = border;
    if (const auto h = OnBorderMove) h(X, Y);
    if (self.expired()) return;
  }
  DispatchScope scope(*this);
  const std::vector<Snap> snap = Snapshot();
  for (auto it = snap.rbegin(); it != snap.rend(); ++it) {
    if (self.expired()) return;
    if (it->Alive.expired()) continue;
    TD2_Base* l = it->Layer;
    // Every layer under the pointer gets the move, not just the top one, and a layer newly entered
    // gets MouseMove before MouseEnter.
    const bool hit = l->HitTest(lx, ly);
    if (hit) {
      l->MouseMove(Shift, lx, ly);
      if (self.expired()) return;
      if (it->Alive.expired()) continue;
      if (!l->MouseIn) l->MouseEnter();
    } else if (l->MouseIn) {
      l->MouseLeave();
    }
  }
}

void TD2_Manager::ImageMouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) {
  const std::weak_ptr<bool> self = alive_;
  const int lx = X - ox_, ly = Y - oy_;
  DispatchScope scope(*this);
  const std::vector<Snap> snap = Snapshot();
  for (auto it = snap.rbegin(); it != snap.rend(); ++it) {
    if (self.expired()) return;
    // No hit test: a layer pressed earlier hears the release even when the pointer has left it.
    if (!it->Alive.expired()) it->Layer->MouseUp(Button, Shift, lx, ly);
  }
}

void TD2_Manager::MouseLeave() {
  ImageControl::MouseLeave();
  const std::weak_ptr<bool> self = alive_;
  DispatchScope scope(*this);
  // No further move arrives once the pointer is off the control, so layers still marked MouseIn
  // are told here.
  for (const Snap& s : Snapshot()) {
    if (self.expired()) return;
    if (!s.Alive.expired() && s.Layer->MouseIn) s.Layer->MouseLeave();
  }
}
