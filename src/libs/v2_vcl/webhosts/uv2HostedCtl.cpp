/*
 * Keeps one window control in step with its object: rectangle changes go straight to it,
 * visibility goes through SyncVisible. FHosted is null until Host runs, so the overrides test it
 * before use.
 */
#include "uv2HostedCtl.h"

#include "uv2CustMng.h"
#include "uv2Paint.h"

void Tv2HostedCtl::Host(plat::Control& control, bool hidden) {
  FHosted = &control;
  if (Tv2CustMng* m = Mng()) control.SetParent(m);
  control.SetVisible(!hidden && !DesignMode());
  const plat::Rect& r = DispRect();
  control.SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

bool Tv2HostedCtl::DesignMode() const { return Mng() && Mng()->IsDesignMode(); }

void Tv2HostedCtl::SyncVisible() {
  const bool show = Visible() && !DesignMode();
  if (FHosted && FHosted->Visible() != show) FHosted->SetVisible(show);
}

// The manager paints only visible objects: hiding must reach the control
// at once.
void Tv2HostedCtl::SetVisible(bool v) {
  Tv2Base::SetVisible(v);
  SyncVisible();
}

void Tv2HostedCtl::DoSetDispRect(const plat::Rect& ANew) {
  Tv2Base::DoSetDispRect(ANew);
  if (FHosted) FHosted->SetBounds(ANew.Left, ANew.Top, ANew.Width(), ANew.Height());
}

void Tv2HostedCtl::DoPaint(plat::TBitmap32& Buffer) {
  Tv2Base::DoPaint(Buffer);
  // DoDesignPaint hides the control without changing the object's Visible, so the first normal
  // paint after design mode brings it back.
  SyncVisible();
}

void Tv2HostedCtl::DoDesignPaint(plat::TBitmap32& Buffer) {
  if (FHosted && FHosted->Visible()) FHosted->SetVisible(false);
  v2DrawDesignFrame(Buffer, DispRect(), Name());
}
