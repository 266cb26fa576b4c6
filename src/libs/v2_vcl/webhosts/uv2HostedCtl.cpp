#include "uv2HostedCtl.h"

#include "uv2CustMng.h"
#include "uv2Paint.h"

Tv2HostedCtl::Tv2HostedCtl(Tv2Base& owner, plat::Control& control, bool hidden)
    : owner_(owner), control_(control) {
  if (Tv2CustMng* m = owner_.Mng()) control_.SetParent(m);
  control_.SetVisible(!hidden && !DesignMode());
}

bool Tv2HostedCtl::DesignMode() const { return owner_.Mng() && owner_.Mng()->IsDesignMode(); }

void Tv2HostedCtl::Place(const plat::Rect& r) { control_.SetBounds(r.Left, r.Top, r.Width(), r.Height()); }

void Tv2HostedCtl::SyncVisible() {
  const bool show = owner_.Visible() && !DesignMode();
  if (control_.Visible() != show) control_.SetVisible(show);
}

void Tv2HostedCtl::DesignPaint(plat::TBitmap32& buffer) {
  if (control_.Visible()) control_.SetVisible(false);
  v2DrawDesignFrame(buffer, owner_.DispRect(), owner_.Name());
}
