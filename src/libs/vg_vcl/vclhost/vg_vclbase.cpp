#include "vg_vclbase.h"

#include "forms.h"
#include "vg_canvas.h"
#include "vg_function.h"

VG_CLASS_BEGIN(TvgVclBase, TvgRectangle)
VG_CLASS_END

namespace {
// The look of a new host: a white box in a light blue frame, kept clear of
// the control by two pixels on every side.
constexpr TvgColor kHostFill = 0xFFFFFFFFu;
constexpr TvgColor kHostStroke = 0xFF62ACEBu;
constexpr Single kHostPadding = 2;
}  // namespace

TvgVclBase::TvgVclBase(TComponent* AOwner) : TvgRectangle(AOwner) {
  Fill()->SetDefaultColor(kHostFill);
  Fill()->SetSolidColor(kHostFill);
  Stroke()->SetDefaultColor(kHostStroke);
  Stroke()->SetSolidColor(kHostStroke);
  Padding()->SetRect({kHostPadding, kHostPadding, kHostPadding, kHostPadding});
  SetHeight(25);
  SetWidth(100);
  SetIsAssert(true);
}

TvgVclBase::~TvgVclBase() {
  // The control goes before the rectangle it stands on.
  _BaseObj.reset();
}

bool TvgVclBase::VisibleInTree() const {
  for (const TvgVisualObject* o = this; o; o = o->Parent() ? o->Parent()->Visual() : nullptr)
    if (!o->Visible()) return false;
  return true;
}

plat::Form* TvgVclBase::HostForm() const {
  IvgScene* s = Scene();
  TWinControl* sc = s ? s->GetSceneControl() : nullptr;
  return sc ? sc->ParentForm() : nullptr;
}

plat::Rect TvgVclBase::HostRect() {
  const TRect r = AbsDispRect2();
  int ox = 0, oy = 0;
  if (IvgScene* s = Scene())
    if (TWinControl* sc = s->GetSceneControl(); sc && !sc->IsForm()) sc->OriginInForm(ox, oy);
  return {r.Left + ox, r.Top + oy, r.Right + ox, r.Bottom + oy};
}

void TvgVclBase::SetBaseObj(std::unique_ptr<TWinControl> AControl) {
  _BaseObj = std::move(AControl);
  if (_BaseObj) _BaseObj->SetVisible(false);  // shown by the next sync
}

void TvgVclBase::EnsureBaseObj() {
  if (_BaseObj || !Scene() || InDesign() || Destroying()) return;
  CreateBaseObj();
}

void TvgVclBase::SyncBaseObj() {
  if (!_BaseObj) return;
  plat::Form* form = HostForm();
  const bool show = form && VisibleInTree();
  if (!show) {
    // Hidden first, so a control never flashes at a stale place.
    _BaseObj->SetVisible(false);
    if (!form && _BaseObj->Parent()) _BaseObj->SetParent(nullptr);
    return;
  }
  if (_BaseObj->Parent() != form) _BaseObj->SetParent(form);
  const plat::Rect r = HostRect();
  const int w = r.Right > r.Left ? r.Right - r.Left : 0, h = r.Bottom > r.Top ? r.Bottom - r.Top : 0;
  if (_BaseObj->Left() != r.Left || _BaseObj->Top() != r.Top || _BaseObj->Width() != w || _BaseObj->Height() != h)
    _BaseObj->SetBounds(r.Left, r.Top, w, h);
  if (!_BaseObj->Visible()) _BaseObj->SetVisible(true);
}

void TvgVclBase::SetVisible(bool Value) {
  TvgRectangle::SetVisible(Value);
  SyncBaseObj();
}

void TvgVclBase::TreeVisibleChanged() { SyncBaseObj(); }

void TvgVclBase::Resize() {
  TvgRectangle::Resize();
  EnsureBaseObj();
  SyncBaseObj();
}

void TvgVclBase::BindScene(IvgScene* AScene) {
  TvgRectangle::BindScene(AScene);
  SyncBaseObj();
}

void TvgVclBase::Paint() {
  // Every paint also follows moves of the object or its ancestors.
  SyncBaseObj();
  TvgRectangle::Paint();
  if (InDesign() && Canvas()) vgFunction().DrawControlDefRect(*Canvas(), LocalRect());
}
