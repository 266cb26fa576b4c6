/*
 * Implements the skinned buttons, tabs, check boxes and radio boxes, and the holder of a real
 * control. Mouse events move fButtonStyle between up, hot and down, and DoPaint turns that state
 * into a frame or a state bitmap. The classes that load a skin keep their old picture when
 * v2LoadSkin reports Missing, and paint a placeholder while fHasInited is false. Tabs, radio boxes
 * and held controls exclude each other by GroupIndex: the manager's functions at the end walk its
 * object list and call the setter of each group member, and the setters of tabs and radio boxes
 * call back into the manager.
 */
#include "uv2Button.h"

#include <algorithm>
#include <cmath>

#include "uv2BitmapFunc.h"
#include "uv2CustMng.h"
#include "uv2Paint.h"

namespace {

// The strip's end columns keep their size when a frame is stretched.
constexpr Integer kThreeSliceMargin = 5;
constexpr Integer kCheckFrames = 8;
constexpr Integer kCheckedOffset = 4;   // checked frames follow the four states
constexpr Integer kDownFrame = 2;
// A picture button's state bitmaps carry the picture at (2, 2) and are 6
// pixels larger; the object is 6 pixels larger again.
constexpr Integer kPngInset = 2, kPngStateGrow = 6, kPngObjectGrow = 6;
// The gap between a check box's frame and its caption when sized to it.
constexpr Integer kCheckAutoGap = 5;

Integer ClampAlpha(Integer v) { return std::clamp<Integer>(v, 0, 255); }

// One line centred in r.
void CaptionCentred(plat::TBitmap32& buf, const plat::Rect& r, const plat::Font32& font, const UnicodeString& text) {
  const plat::TextSize ts = plat::MeasureText(font, text);
  const plat::Rect clip = buf.ClipRect();
  plat::DrawText(buf, clip, r.Left + (r.Width() - ts.Width) / 2, r.Top + (r.Height() - ts.Height) / 2, font, text);
}

}  // namespace

// ---- Tv2CustButton ------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2CustButton, Tv2Base)
  P::Prop("IsDown", &Self::IsDown, &Self::SetIsDown),
  P::Prop("PicCount", &Self::PicCount, &Self::SetPicCount),
  P::Prop("SKinFileName", &Self::SKinFileName, &Self::SetSKinFileName),
  P::Prop("Enable", &Self::Enable, &Self::SetEnable),
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
VG_CLASS_END

Tv2CustButton::Tv2CustButton(Tv2CustMng* AMng) : Tv2Base(AMng) {
  SetVisible(true);
  SetIsHitTest(true);
  SetDispRect({0, 0, 100, 100});
}

bool Tv2CustButton::DesignMode() const { return v2InDesign(*this); }

void Tv2CustButton::SetPicCount(Integer v) {
  v2CheckFrameCount(v, "PicCount");
  FPicCount = v;
}

void Tv2CustButton::SetState(Tv2ButtonState s) {
  fButtonStyle = s;
  Changed();
}

void Tv2CustButton::SetEnable(bool v) {
  FEnable = v;
  SetState(v ? v2bsUp : v2bsDisable);
}

void Tv2CustButton::DoMouseEnter() {
  Tv2Base::DoMouseEnter();
  // Only an up button turns hot: one that was pressed before the pointer left and came back stays
  // down until DoMouseUp.
  if (FEnable && fButtonStyle == v2bsUp) SetState(v2bsHot);
}

void Tv2CustButton::DoMouseLeave() {
  Tv2Base::DoMouseLeave();
  if (FEnable && fButtonStyle == v2bsHot) SetState(v2bsUp);
}

void Tv2CustButton::DoMouseDown(plat::MouseButton b, unsigned, Integer, Integer) {
  if (FEnable && b == plat::MouseButton::Left && (fButtonStyle == v2bsUp || fButtonStyle == v2bsHot))
    SetState(v2bsDown);
}

void Tv2CustButton::DoMouseUp(plat::MouseButton, unsigned, Integer, Integer) {
  if (FEnable && fButtonStyle == v2bsDown) SetState(v2bsHot);
}

void Tv2CustButton::DoClick() {
  if (FEnable) Tv2Base::DoClick();
}

// ---- Tv2Button ------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Button, Tv2CustButton)
VG_CLASS_END

Tv2Button::Tv2Button(Tv2CustMng* AMng) : Tv2CustButton(AMng) {
  fBitmap.SetDrawMode(plat::DrawMode::Blend);
  // A virtual call in a constructor runs this class's own version, also when a Tv2Tab is being
  // built. SetWidth comes after it because in design mode the skin sets the width of one frame.
  SetSKinFileName(u"button.png");
  SetWidth(60);
}

void Tv2Button::SetSKinFileName(const UnicodeString& v) {
  Tv2CustButton::SetSKinFileName(v);
  const Tv2Load got = v2LoadSkin(*this, v, fBitmap);
  if (got == Tv2Load::Missing) return;
  fStretchedIndex = -1;
  // A strip 240 wide with PicCount 4 has frames of 60. SetPicCount only stores its value, so the
  // count must be set before the skin is loaded for _Width to follow it.
  _Width = fBitmap.Width / FPicCount;
  _Height = fBitmap.Height;
  fHasInited = got == Tv2Load::Loaded && _Width > 0;
  if (fHasInited && DesignMode()) {
    SetWidth(_Width);
    SetHeight(_Height);
  }
  SetAutoSize(FAutoSize);
  Changed();
}

Integer Tv2Button::FrameIndex() const {
  // Being held down outranks the mouse state, so a chosen tab shows frame 2 even while hot.
  if (FIsDown) return kDownFrame;
  return Integer(fButtonStyle);
}

void Tv2Button::DoPaint(plat::TBitmap32& Buffer) {
  if (!DesignMode() && !Visible()) return;
  if (!fHasInited) {
    v2DrawPlaceholder(Buffer, DispRect());
    return;
  }
  const Integer index = FrameIndex();
  // a strip of fewer frames than the state wants shows none
  if (index < FPicCount && Width() > 0 && Height() > 0) {
    if (fStretchedIndex != index || fStretched.Width != Width() || fStretched.Height != Height()) {
      // Marked invalid first: if a SetSize below fails, the unfinished bitmap is not taken for a
      // ready frame at the next paint.
      fStretchedIndex = -1;
      plat::TBitmap32 frame;
      if (!frame.SetSize(_Width, _Height) || !fStretched.SetSize(Width(), Height())) return;
      // Frame 2 of width 60 is copied from columns 120 to 179 of the strip.
      for (Integer y = 0; y < _Height; ++y) std::copy_n(fBitmap.Row(y) + index * _Width, _Width, frame.Row(y));
      // copied as it is; the stretched frame blends onto the surface
      frame.SetDrawMode(plat::DrawMode::Opaque);
      fStretched.SetDrawMode(plat::DrawMode::Blend);
      DrawThreeSliceH(frame, fStretched, kThreeSliceMargin);
      fStretchedIndex = index;
    }
    Buffer.Draw(Left(), Top(), fStretched);
  }
  if (!Caption().empty()) CaptionCentred(Buffer, DispRect(), Font(), Caption());
}

void Tv2Button::DoDesignPaint(plat::TBitmap32& Buffer) {
  if (fHasInited) DoPaint(Buffer);
  else v2DrawPlaceholder(Buffer, DispRect());
}

// ---- Tv2Tab ---------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Tab, Tv2Button)
  P::Prop("GroupIndex", &Self::GroupIndex, &Self::SetGroupIndex),
  P::Prop("VclName", &Self::VclName, &Self::SetVclName),
VG_CLASS_END

void Tv2Tab::SetIsDown(bool v) {
  // This test ends the mutual calls with SetTabDown. FIsDown is stored before the manager is
  // called, so when its pass comes back to this tab the value already matches and nothing more
  // happens.
  if (v == FIsDown) return;
  FIsDown = v;
  Changed();
  if (v && Mng()) Mng()->SetTabDown(this);
}

void Tv2Tab::DoClick() {
  // The click handler may destroy this tab. The token is a local and can still be asked
  // afterwards, and it must be asked before Mng() or FVclName is read.
  const std::weak_ptr<const void> life = Watch();
  Tv2CustButton::DoClick();
  if (life.expired() || !Mng()) return;
  Mng()->SetTabDown(this);
  if (life.expired() || FVclName.empty()) return;
  Mng()->SetVclVisible(Mng()->FindObjByName(FVclName));
}

// ---- Tv2sButton ---------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2sButton, Tv2CustButton)
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
VG_CLASS_END

void Tv2sButton::SetMasterAlpha(Integer v) {
  FMasterAlpha = v;
  Changed();
}

void Tv2sButton::SetSKinFileName(const UnicodeString& v) {
  if (v != FSKinFileName) FSKinFileName = v;
}

// ---- Tv2PngButton --------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2PngButton, Tv2CustButton)
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
VG_CLASS_END

Tv2PngButton::Tv2PngButton(Tv2CustMng* AMng) : Tv2CustButton(AMng) {
  for (plat::TBitmap32* b : {&fup, &fHot, &fdown, &fDis}) b->SetDrawMode(plat::DrawMode::Blend);
}

void Tv2PngButton::SetMasterAlpha(Integer v) {
  FMasterAlpha = v;
  // Clamped before narrowing, since 300 cast to a byte would give 44 instead of 255. FMasterAlpha
  // keeps the value as given.
  for (plat::TBitmap32* b : {&fup, &fHot, &fdown, &fDis}) b->SetMasterAlpha(std::uint8_t(ClampAlpha(v)));
  Changed();
}

void Tv2PngButton::SetSKinFileName(const UnicodeString& v) {
  if (v == FSKinFileName) return;
  FSKinFileName = v;
  const Tv2Load got = v2LoadSkin(*this, v, fBitmap32);
  if (got == Tv2Load::Missing) return;
  fHasInited = false;
  if (got == Tv2Load::Failed) {
    Changed();
    return;
  }
  _Width = fBitmap32.Width;
  _Height = fBitmap32.Height;
  // A 20 by 20 picture gives state bitmaps of 26 by 26 and an object of 32 by 32. Clear(0) makes
  // the border around the picture transparent.
  if (!fup.SetSize(_Width + kPngStateGrow, _Height + kPngStateGrow)) return;
  fup.Clear(0);
  fup.Draw(kPngInset, kPngInset, fBitmap32);
  for (plat::TBitmap32* b : {&fHot, &fdown, &fDis}) {
    (void)b->SetSize(fup.Width, fup.Height);
    b->Pixels = fup.Pixels;
  }
  SetWidth(fup.Width + kPngObjectGrow);
  SetHeight(fup.Height + kPngObjectGrow);
  fHasInited = true;
  Changed();
  // Called last and through a copy, since the handler may replace OnSetSkinFile or destroy the
  // button; nothing of the object is used after it.
  if (const Tv2NotifyEvent handler = OnSetSkinFile) handler(this);
}

void Tv2PngButton::DoPaint(plat::TBitmap32& Buffer) {
  if (!DesignMode() && !Visible()) return;
  if (!fHasInited) {
    v2DrawPlaceholder(Buffer, DispRect());
    return;
  }
  // Indexed by fButtonStyle, so the order has to follow the values of Tv2ButtonState.
  const plat::TBitmap32* states[] = {&fup, &fHot, &fdown, &fDis};
  Buffer.Draw(Left(), Top(), FIsDown ? fdown : *states[fButtonStyle]);
  if (Caption().empty()) return;
  const plat::TextSize ts = plat::MeasureText(Font(), Caption());
  // nearbyint rounds halves to even by default: 5 spare pixels give an offset of 2, and 7 give 4.
  plat::DrawText(Buffer, Buffer.ClipRect(), Left() + Integer(std::nearbyint((Width() - ts.Width) / 2.0)),
                 Top() + Integer(std::nearbyint((Height() - ts.Height) / 2.0)), Font(), Caption());
}

// ---- Tv2CheckBox -------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2CheckBox, Tv2CustButton)
  P::Prop("Checked", &Self::Checked, &Self::SetChecked),
VG_CLASS_END

Tv2CheckBox::Tv2CheckBox(Tv2CustMng* AMng) : Tv2CheckBox(AMng, u"checkbox.png", u"v2CheckBox") {}

Tv2CheckBox::Tv2CheckBox(Tv2CustMng* AMng, const UnicodeString& skin, const UnicodeString& caption)
    : Tv2CustButton(AMng) {
  fBitmap.SetDrawMode(plat::DrawMode::Blend);
  SetSKinFileName(skin);
  SetCaption(caption);
}

void Tv2CheckBox::SetChecked(bool v) {
  FChecked = v;
  Changed();
}

void Tv2CheckBox::SetSKinFileName(const UnicodeString& v) {
  FSKinFileName = v;
  const Tv2Load got = v2LoadSkin(*this, v, fBitmap);
  if (got == Tv2Load::Missing) return;
  fFrames = got == Tv2Load::Loaded ? v2CutFrames(fBitmap, kCheckFrames, 1) : std::vector<plat::TBitmap32>{};
  fHasInited = !fFrames.empty();
  _Width = fHasInited ? fFrames[0].Width : 0;
  _Height = fHasInited ? fFrames[0].Height : 0;
  if (fHasInited && DesignMode()) SetHeight(_Height);
  Changed();
}

void Tv2CheckBox::SetAutoSize(bool v) {
  FAutoSize = v;
  if (v && fHasInited) {
    SetWidth(_Width + kCheckAutoGap);
    SetHeight(_Height);
  }
}

Integer Tv2CheckBox::FrameIndex() const {
  // A checked box that is pressed shows frame 2 + 4 = 6. The disabled frame is picked from
  // FEnable, whatever fButtonStyle holds.
  const Integer checked = FChecked ? kCheckedOffset : 0;
  if (!FEnable) return Integer(v2bsDisable) + checked;
  return Integer(fButtonStyle) + checked;
}

void Tv2CheckBox::DoClick() {
  if (!FEnable || DesignMode()) return;
  // Switched before the click is passed on, so a handler that reads Checked sees the new value.
  SetChecked(!FChecked);
  Changed();
  Tv2CustButton::DoClick();
}

void Tv2CheckBox::DoPaint(plat::TBitmap32& Buffer) {
  if (!DesignMode() && !Visible()) return;
  if (!fHasInited) {
    v2DrawPlaceholder(Buffer, DispRect());
    return;
  }
  Buffer.Draw(Left(), Top(), fFrames[std::size_t(FrameIndex())]);
  if (Caption().empty()) return;
  const plat::Rect r{Left() + _Width, Top(), Right(), Bottom()};
  if (r.IsEmpty()) return;
  // Textout uses the font of Buffer, which belongs to the caller; font and clip rectangle are put
  // back for whatever is drawn next.
  const plat::Font32 keep = Buffer.Font();
  const plat::Rect clip = Buffer.ClipRect();
  Buffer.Font() = Font();
  Buffer.Textout(r, Caption(), plat::TBitmap32::Ellipsis::Word);
  Buffer.Font() = keep;
  Buffer.SetClipRect(clip);
}

// ---- Tv2RadioBox -------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2RadioBox, Tv2CheckBox)
  P::Prop("GroupIndex", &Self::GroupIndex, &Self::SetGroupIndex),
VG_CLASS_END

Tv2RadioBox::Tv2RadioBox(Tv2CustMng* AMng) : Tv2CheckBox(AMng, u"radiobox.png", u"RadioBox") {}

void Tv2RadioBox::SetChecked(bool v) {
  // Stops the recursion through SetRadioBoxChecked, as in Tv2Tab; it works because the base setter
  // stores the value before the manager is called.
  if (v == Checked()) return;
  Tv2CheckBox::SetChecked(v);
  if (v && Mng()) Mng()->SetRadioBoxChecked(this);
}

void Tv2RadioBox::DoClick() {
  if (!FEnable || DesignMode()) return;
  const std::weak_ptr<const void> life = Watch();
  // A click chooses and does not toggle, so clicking a checked box leaves it checked;
  // Tv2CheckBox::DoClick would switch it off.
  if (Mng()) Mng()->SetRadioBoxChecked(this);
  if (life.expired()) return;
  Changed();
  if (const Tv2NotifyEvent handler = OnClick) handler(this);
}

// ---- Tv2Vcl ------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Vcl, Tv2Base)
  P::Prop("GroupIndex", &Self::GroupIndex, &Self::SetGroupIndex),
  P::Prop("IsMakeIntf", &Self::IsMakeIntf, &Self::SetIsMakeIntf),
VG_CLASS_END

void Tv2Vcl::SetVclControl(plat::Control* v) {
  FVclControl = v;
  FVclLife = v ? v->Watch() : std::weak_ptr<const void>();
  Apply();
}

void Tv2Vcl::Apply() {
  plat::Control* c = VclControl();
  if (!c) return;
  c->SetVisible(Visible());
  const plat::Rect& r = DispRect();
  // An empty rectangle is not passed on: the control keeps its former bounds.
  if (r.Width() > 0 && r.Height() > 0) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void Tv2Vcl::SetVisible(bool v) {
  Tv2Base::SetVisible(v);
  if (plat::Control* c = VclControl()) c->SetVisible(v);
}

void Tv2Vcl::DoSetDispRect(const plat::Rect& r) {
  Tv2Base::DoSetDispRect(r);
  plat::Control* c = VclControl();
  if (c && r.Width() > 0 && r.Height() > 0) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void Tv2Vcl::DoDesignPaint(plat::TBitmap32& Buffer) { v2DrawDesignFrame(Buffer, DispRect(), Name()); }

// ---- group operations of the manager -------------------------------------------------------

void Tv2CustMng::SetTabDown(Tv2Tab* tab) {
  if (!tab) return;
  const Integer group = tab->GroupIndex();
  // The setters may run code that changes the object list, so the pass goes over a snapshot and
  // asks each entry whether it still lives before casting it. The group was read beforehand, and
  // tab itself is only compared as a pointer.
  for (const auto& w : v2Snapshot(ObjList()))
    if (w.Alive())
      if (auto* t = dynamic_cast<Tv2Tab*>(w.Item); t && t->GroupIndex() == group) t->SetIsDown(t == tab);
}

void Tv2CustMng::SetRadioBoxChecked(Tv2RadioBox* box) {
  if (!box) return;
  const Integer group = box->GroupIndex();
  // With A checked and B chosen, B coming first in the list: B is set, its setter starts an inner
  // pass that clears A, and the outer pass then finds A already clear. If A comes first, it is
  // cleared before B is set.
  for (const auto& w : v2Snapshot(ObjList()))
    if (w.Alive())
      if (auto* r = dynamic_cast<Tv2RadioBox*>(w.Item); r && r->GroupIndex() == group) r->SetChecked(r == box);
}

void Tv2CustMng::SetVclVisible(Tv2Base* obj) {
  // Null or an object of another class leaves the held controls as they are; otherwise the given
  // one is shown and the others of its group are hidden.
  auto* shown = dynamic_cast<Tv2Vcl*>(obj);
  if (!shown) return;
  const Integer group = shown->GroupIndex();
  for (const auto& w : v2Snapshot(ObjList()))
    if (w.Alive())
      if (auto* v = dynamic_cast<Tv2Vcl*>(w.Item); v && v->GroupIndex() == group) v->SetVisible(v == shown);
}
