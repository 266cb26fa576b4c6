/*
 * Draws buttons whose looks are the frames of a skin picture strip. TvgPngButton2 keeps its own
 * state and picks the frame from the strip at each paint, while the TvgPngButton family cuts the
 * frames in InitPic into state bitmaps that the base class paints. InitPic runs again whenever
 * something it depends on is set: name or count, the pressed state of a check box, the width or
 * side margins of a wide button. Radio boxes and tabs act as groups across the scene: a click
 * releases the others with the same GroupName and then presses the clicked one, and a tab also
 * switches linked pages. A click handler may free its button, so the Click overrides check that it
 * is alive before going on.
 */
#include "vg_v4button.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "vg_function.h"
#include "vg_sceneintf.h"
#include "vg_v4panel.h"

VG_CLASS_BEGIN(TvgPngButton2, TvgVisualObject)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("PicCount", &Self::PicCount, &Self::SetPicCount).Default(4),
  P::Prop("IsDown", &Self::IsDown, &Self::SetIsDown).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngButton, TvgBitmapStateButton)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("v4PicCount", &Self::v4PicCount, &Self::Setv4PicCount).Default(4),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngCheckBox, TvgPngButton)
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngRadioBox, TvgPngButton)
  P::Prop("GroupName", &Self::GroupName, &Self::SetGroupName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngButtonMax, TvgPngButton)
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngButtonW, TvgPngButton)
  P::Prop("v4si_left", &Self::v4si_left, &Self::Setv4si_left).Default(10),
  P::Prop("v4si_Right", &Self::v4si_Right, &Self::Setv4si_Right).Default(10),
VG_CLASS_END

VG_CLASS_BEGIN(TvgTab4, TvgPngButtonW)
  P::Prop("GroupName", &Self::GroupName, &Self::SetGroupName),
  P::Prop("LinkObj", &Self::LinkObj, &Self::SetLinkObj),
  P::Prop("LinkShowObj", &Self::LinkShowObj, &Self::SetLinkShowObj),
VG_CLASS_END

namespace {

// Every control of the scene of `self` that is a T other than self.
template <class T>
std::vector<T*> OtherControls(TvgObject* self) {
  // The result is a list made in advance, so callers can change the controls while going through
  // it. Without a scene or root it is empty.
  std::vector<T*> out;
  TvgObject* root = self->Scene() ? self->Scene()->GetRoot() : nullptr;
  if (!root) return out;
  std::vector<TvgObject*> all;
  root->AddControlsToList(all);
  for (TvgObject* o : all)
    if (auto* t = dynamic_cast<T*>(o); t && o != self) out.push_back(t);
  return out;
}

// The visual object of that name under the scene's root.
TvgVisualObject* FindVisual(TvgObject* self, const AnsiString& name) {
  if (name.empty() || !self->Scene() || !self->Scene()->GetRoot()) return nullptr;
  TvgObject* o = self->Scene()->GetRoot()->FindChildObj(name);
  // An object of that name without a visual side counts as not found.
  return o ? o->Visual() : nullptr;
}

}  // namespace

// ---- TvgPngButton2 -----------------------------------------------------------------------

TvgPngButton2::TvgPngButton2(TComponent* AOwner) : TvgVisualObject(AOwner) {
  // A starting size only; Paint replaces it with the frame size once the strip is there.
  SetWidth(64);
  SetHeight(64);
}

void TvgPngButton2::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  Repaint();
}

void TvgPngButton2::SetPicCount(Integer Value) {
  fPicCount = Value;
  Repaint();
}

void TvgPngButton2::SetState(Tv2ButtonState s) {
  if (fButtonStyle == s) return;
  fButtonStyle = s;
  Repaint();
}

void TvgPngButton2::SetIsDown(bool Value) {
  // A disabled button ignores the call altogether, FIsDown included. Once set, FIsDown latches the
  // down state: MouseLeave and MouseUp do not release it.
  if (!GetAbsoluteEnabled()) return;
  FIsDown = Value;
  SetState(Value ? v2bsDown : v2bsUp);
}

void TvgPngButton2::MouseEnter() {
  const TvgLiveCheck live(this);
  TvgVisualObject::MouseEnter();
  // The base may run a handler that frees the button, hence the live check. Only the up state
  // turns hot, so a button held or latched down keeps its look.
  if (live.Alive() && GetAbsoluteEnabled() && fButtonStyle == v2bsUp) SetState(v2bsHot);
}

void TvgPngButton2::MouseLeave() {
  TvgVisualObject::MouseLeave();
  if (GetAbsoluteEnabled() && !FIsDown) SetState(v2bsUp);
}

void TvgPngButton2::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgVisualObject::MouseDown(Button, Shift, X, Y);
  if (live.Alive() && Button == mbLeft && GetAbsoluteEnabled() &&
      (fButtonStyle == v2bsUp || fButtonStyle == v2bsHot))
    SetState(v2bsDown);
}

void TvgPngButton2::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  // The state first: the click the base may run can free the button.
  if (GetAbsoluteEnabled() && !FIsDown && fButtonStyle == v2bsDown) SetState(v2bsHot);
  TvgVisualObject::MouseUp(Button, Shift, X, Y);
}

void TvgPngButton2::InvalidateEnabled() {
  TvgVisualObject::InvalidateEnabled();
  Repaint();
}

// Frames stand in the order up, hot, down, then a fourth that disabled and default share; a strip
// of five has a separate frame 4 for disabled. A state the strip has no frame for gives -1, as
// disabled does with three frames, and nothing is drawn.
Integer TvgPngButton2::FrameIndex() {
  Integer i = 0;
  if (!GetAbsoluteEnabled()) i = fPicCount == 5 ? 4 : 3;
  else if (fButtonStyle == v2bsHot) i = 1;
  else if (fButtonStyle == v2bsDown) i = 2;
  else if (fButtonStyle == v2sDefault) i = 3;
  return i < fPicCount ? i : -1;
}

void TvgPngButton2::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) {
    if (InDesign()) vgFunction().DrawControlDefRect(*cv, LocalRect());
    return;
  }
  if (pic->IsEmpty()) return;
  if (fPicCount < 1) {
    vgV4Log(*this, "PicCount below 1, nothing drawn");
    return;
  }
  // Integer division: a strip 250 wide with 4 frames gives 62, and the last 2 columns are not
  // used.
  const Integer fw = pic->Width() / fPicCount, ph = pic->Height();
  // The size follows the strip from within Paint; the comparison keeps it from being set again at
  // every paint.
  if (Single(fw) != FWidth) {
    SetWidth(Single(fw));
    SetHeight(Single(ph));
  }
  const Integer i = FrameIndex();
  // fw is 0 when the strip has fewer pixel columns than frames.
  if (i < 0 || fw < 1) return;
  const Single x = Single(i) * Single(fw);
  cv->DrawBitmap(pic, {x, 0, x + Single(fw), Single(ph)}, {0, 0, Single(fw), Single(ph)}, AbsoluteOpacity(), true);
}

// ---- TvgPngButton ------------------------------------------------------------------------

TvgPngButton::TvgPngButton(TComponent* AOwner) : TvgBitmapStateButton(AOwner) {}

namespace {

bool SamePixels(const TvgBitmap& a, const TvgBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  // Empty bitmaps of equal size are equal without a look at their pixels, which may not exist.
  if (a.IsEmpty()) return true;
  return std::memcmp(a.StartLine(), b.StartLine(),
                     static_cast<std::size_t>(a.Width()) * static_cast<std::size_t>(a.Height()) * 4) == 0;
}

// The frames cut last from each strip, kept while some button holds them.
// A frame is handed out again only when its pixels are those just cut, so
// a strip changed or freed since (another picture at its address) never
// shows an old frame.
struct TFrameKey {
  // Serves as an address to compare only and is not read through, since the strip may be gone by
  // then.
  const TvgBitmap* Strip;
  Integer Count, Index;
  auto operator<=>(const TFrameKey&) const = default;
};
std::map<TFrameKey, std::weak_ptr<TvgBitmap>>& CutFrames() {
  static std::map<TFrameKey, std::weak_ptr<TvgBitmap>> frames;
  return frames;
}

}  // namespace

// The frame is cut first and then looked up, so what sharing saves is memory, not cutting. A
// bitmap put into slot may belong to several buttons at once, so code that writes to one goes
// through Own, as InitPic does. When the cut fails, slot keeps what it had.
bool TvgPngButton::CutFrame(TvgBitmap& strip, Integer i, std::shared_ptr<TvgBitmap>& slot) {
  auto frame = std::make_shared<TvgBitmap>(1, 1);
  if (!vgFunction().SpliteBitmap(strip, Fv4PicCount, *frame, i)) return false;
  auto& frames = CutFrames();
  const TFrameKey key{&strip, Fv4PicCount, i};
  if (auto it = frames.find(key); it != frames.end()) {
    if (std::shared_ptr<TvgBitmap> kept = it->second.lock(); kept && SamePixels(*kept, *frame)) {
      slot = std::move(kept);
      return true;
    }
  }
  // Entries whose buttons are gone are dropped before a new one goes in, so the map does not fill
  // up with dead frames.
  std::erase_if(frames, [](const auto& e) { return e.second.expired(); });
  frames[key] = frame;
  slot = std::move(frame);
  return true;
}

void TvgPngButton::InitPic() {
  // The normal picture is reset before the lookup, so an unknown name does not go on showing the
  // former one.
  Own(FBitmap).SetSize(1, 1);
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  if (Fv4PicCount < 1) {
    vgV4Log(*this, "v4PicCount below 1, nothing built");
    return;
  }
  CutFrame(*pic, 0, FBitmap);
  // In a strip of two, frame 0 serves as normal and disabled, and frame 1 as hot and down. With
  // three or more, frame 2 is down, and from four on frame 3 is disabled.
  if (Fv4PicCount == 2) CutFrame(*pic, 0, FbitmapDis);
  CutFrame(*pic, 1, FBitmapHot);
  if (Fv4PicCount == 2) CutFrame(*pic, 1, FBitmapDown);
  if (Fv4PicCount > 2) CutFrame(*pic, 2, FBitmapDown);
  if (Fv4PicCount > 3) CutFrame(*pic, 3, FbitmapDis);
  HasInited = true;
  Repaint();
}

void TvgPngButton::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  // Cleared first, so that a build that fails leaves the button marked as not built and Paint
  // shows the design frame in design mode.
  HasInited = false;
  InitPic();
}

void TvgPngButton::Setv4PicCount(Integer Value) {
  Fv4PicCount = Value;
  HasInited = false;
  InitPic();
}

void TvgPngButton::Paint() {
  if (!HasInited && InDesign()) {
    if (TvgCanvas* cv = Canvas()) vgFunction().DrawControlDefRect(*cv, LocalRect());
    return;
  }
  TvgBitmapStateButton::Paint();
}

void TvgPngButton::PrefetchPaintState() const {
  TvgBitmapStateButton::PrefetchPaintState();
  // Only a hint to the processor, for the flag that Paint reads first; it changes nothing in the
  // object.
  __builtin_prefetch(&HasInited);
}

void TvgPngButton::Assign2(TvgObject* Source) {
  TvgBitmapStateButton::Assign2(Source);
  auto* s = dynamic_cast<TvgPngButton*>(Source);
  if (!s || s == this) return;
  Setv4ResName(s->Fv4ResName);
  Setv4PicCount(s->Fv4PicCount);
}

// ---- TvgPngCheckBox ----------------------------------------------------------------------

TvgPngCheckBox::TvgPngCheckBox(TComponent* AOwner) : TvgPngButton(AOwner) {
  // Eight frames: four for the released box, then four for the pressed one. The field is set
  // directly, as there is no name to build from yet.
  Fv4PicCount = 8;
  SetStaysPressed(true);
}

void TvgPngCheckBox::InitPic() {
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  if (Fv4PicCount < 1) {
    vgV4Log(*this, "v4PicCount below 1, nothing built");
    return;
  }
  // A released box takes frames 0 to 3 and a pressed one 4 to 7, each in the order normal, hot,
  // down, disabled.
  const Integer first = IsPressed() ? 4 : 0;
  CutFrame(*pic, first, FBitmap);
  CutFrame(*pic, first + 1, FBitmapHot);
  CutFrame(*pic, first + 2, FBitmapDown);
  CutFrame(*pic, first + 3, FbitmapDis);
  HasInited = true;
}

void TvgPngCheckBox::SetIsPressed(bool Value) {
  // The base stores the state first, because InitPic reads IsPressed to choose its half of the
  // strip.
  TvgPngButton::SetIsPressed(Value);
  InitPic();
  Repaint();
}

void TvgPngCheckBox::Click() {
  const TvgLiveCheck live(this);
  TvgPngButton::Click();
  if (!live.Alive()) return;
  // The pressed state may have changed in the base click, so the frames are chosen anew.
  InitPic();
  Repaint();
}

// ---- TvgPngRadioBox ----------------------------------------------------------------------

TvgPngRadioBox::TvgPngRadioBox(TComponent* AOwner) : TvgPngButton(AOwner) { SetStaysPressed(true); }

void TvgPngRadioBox::Click() {
  const TvgLiveCheck live(this);
  TvgPngButton::Click();
  if (!live.Alive() || !Scene() || !Scene()->GetRoot()) return;
  // The whole scene is searched, and boxes with an empty group name form one group together. This
  // box is pressed last, so clicking one already pressed leaves it pressed.
  for (TvgPngRadioBox* r : OtherControls<TvgPngRadioBox>(this))
    if (r->FGroupName == FGroupName) r->SetIsPressed(false);
  SetIsPressed(true);
}

// ---- TvgPngButtonMax ---------------------------------------------------------------------

TvgPngButtonMax::TvgPngButtonMax(TComponent* AOwner) : TvgPngButton(AOwner) { Setv4ResName(u"skin\\b_Max.png"); }

void TvgPngButtonMax::Click() {
  const TvgLiveCheck live(this);
  // Read before the click, as the handler may change OnClick or free the button. A handler of its
  // own replaces the automatic maximizing.
  const bool ownHandler = static_cast<bool>(OnClick);
  TvgPngButton::Click();
  if (!live.Alive() || InDesign() || !FIsAutoMaxForm || ownHandler) return;
  if (!Scene() || !Scene()->GetRoot()) return;
  // The background is found by its name "bg"; if it is absent or of another class, the click does
  // nothing more.
  if (auto* bg = dynamic_cast<TvgWindowBackground*>(Scene()->GetRoot()->FindChildObj("bg"))) bg->DoMax();
}

// ---- TvgPngButtonW -----------------------------------------------------------------------

TvgPngButtonW::TvgPngButtonW(TComponent* AOwner) : TvgPngButton(AOwner) {}

void TvgPngButtonW::InitPic() {
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  if (Fv4PicCount < 1) {
    vgV4Log(*this, "v4PicCount below 1, nothing built");
    return;
  }
  // The states are built as wide as the object and as high as the strip.
  const Integer w = vgV4Round(FWidth), h = pic->Height();
  if (!vgV4SizeOk(w, h)) {
    vgV4Log(*this, "size out of range, nothing built");
    return;
  }
  // Returns early when nothing that goes into the states has changed, as this is also reached from
  // RecalcLocalMatrix. The picture is compared by address; the name and count setters clear
  // HasInited and so force a new build.
  if (HasInited && pic == FLastPic && w == FLastW && h == FLastH && Fv4si_left == FLastL && Fv4si_Right == FLastR &&
      Fv4PicCount == FLastCount)
    return;
  // The slots stand in frame order: normal, hot, down, disabled.
  TvgBitmap* states[4] = {&Own(FBitmap), &Own(FBitmapHot), &Own(FBitmapDown), &Own(FbitmapDis)};
  for (Integer i = 0; i < 4; ++i) {
    TvgBitmap frame(1, 1);
    // A state beyond the strip is built from the untouched 1 x 1 bitmap: with three frames this is
    // the disabled one.
    if (i < Fv4PicCount) vgFunction().SpliteBitmap(*pic, Fv4PicCount, frame, i);
    TvgBitmap wide(w, h);
    vgFunction().ZoomPanel_LR(frame, wide, Fv4si_left, Fv4si_Right);
    states[i]->Assign(&wide);
  }
  FLastPic = pic;
  FLastW = w;
  FLastH = h;
  FLastL = Fv4si_left;
  FLastR = Fv4si_Right;
  FLastCount = Fv4PicCount;
  // The height follows the strip, and is set only when its rounded value differs.
  if (h != vgV4Round(FHeight)) SetHeight(Single(h));
  HasInited = true;
}

void TvgPngButtonW::Setv4si_left(Integer Value) {
  Fv4si_left = Value;
  InitPic();
  Repaint();
}

void TvgPngButtonW::Setv4si_Right(Integer Value) {
  Fv4si_Right = Value;
  InitPic();
  Repaint();
}

void TvgPngButtonW::SetWidth(Single Value) {
  // Setting the width it already has costs no rebuild.
  if (Value == FWidth) return;
  TvgPngButton::SetWidth(Value);
  InitPic();
  Repaint();
}

void TvgPngButtonW::RecalcLocalMatrix() {
  TvgPngButton::RecalcLocalMatrix();
  // Lets InitPic compare the current width after each recalculation; it returns early when nothing
  // changed.
  InitPic();
}

void TvgPngButtonW::Paint() {
  if (HasInited) {
    TvgPngButton::Paint();
    return;
  }
  // Unlike the base button, an unbuilt one shows the frame at run time too.
  if (TvgCanvas* cv = Canvas()) vgFunction().DrawControlDefRect(*cv, LocalRect());
}

void TvgPngButtonW::Assign2(TvgObject* Source) {
  TvgPngButton::Assign2(Source);
  auto* s = dynamic_cast<TvgPngButtonW*>(Source);
  if (!s || s == this) return;
  Setv4si_left(s->Fv4si_left);
  Setv4si_Right(s->Fv4si_Right);
}

// ---- TvgTab4 -----------------------------------------------------------------------------

TvgTab4::TvgTab4(TComponent* AOwner) : TvgPngButtonW(AOwner) { SetStaysPressed(true); }

void TvgTab4::Click() {
  const TvgLiveCheck live(this);
  TvgPngButtonW::Click();
  if (!live.Alive() || !Scene() || !Scene()->GetRoot()) return;
  // The pages of the other tabs are hidden before this tab's own is shown, so a page linked from
  // two tabs of the group ends up visible.
  for (TvgTab4* t : OtherControls<TvgTab4>(this)) {
    if (t->FGroupName != FGroupName) continue;
    t->SetIsPressed(false);
    if (TvgVisualObject* page = FindVisual(this, t->FLinkObj)) {
      page->SetVisible(false);
      page->Resize();
    }
  }
  SetIsPressed(true);
  TvgVisualObject* page = FindVisual(this, FLinkObj);
  // A tab without a page still switches the pressed states above.
  if (!page) return;
  page->SetVisible(true);
  page->Resize();
  TvgVisualObject* holder = FindVisual(this, FLinkShowObj);
  if (!holder) return;
  bool inside = false;
  // The walk up the parents starts at the holder itself, so a holder that is the page also counts
  // as inside.
  for (TvgObject* p = holder; p && !inside; p = p->Parent()) inside = p == page;
  if (inside) {
    // The holder lies inside the page: moving the page into it would make
    // a cycle of the tree.
    vgV4Log(*this, "LinkShowObj lies inside LinkObj, page not moved");
    return;
  }
  page->SetParent(holder);
  TvgBounds* pad = holder->Padding();
  // Fills the holder inside its padding: 400 x 300 with 10 on each side gives 10, 10, 390, 290.
  page->SetDispRect({vgV4Round(pad->Left()), vgV4Round(pad->Top()), vgV4Round(double(holder->Width()) - pad->Right()),
                     vgV4Round(double(holder->Height()) - pad->Bottom())});
}
