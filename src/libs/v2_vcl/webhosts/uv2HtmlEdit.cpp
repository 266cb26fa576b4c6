#include "uv2HtmlEdit.h"

VG_CLASS_BEGIN(Tv2HtmlEdit, Tv2Base)
VG_CLASS_END

Tv2HtmlEdit::Tv2HtmlEdit(Tv2CustMng* AMng)
    : Tv2Base(AMng),
      FEdit(std::make_unique<TV2RichEdit>()),
      FControl(std::make_unique<plat::RichEditControl>(FEdit->Edit())) {
  FHost = std::make_unique<Tv2HostedCtl>(*this, *FControl, true);
  SetDispRect({10, 10, 100, 50});
}

// The control leaves the manager before the editor it shows goes.
Tv2HtmlEdit::~Tv2HtmlEdit() {
  FHost.reset();
  FControl.reset();
}

void Tv2HtmlEdit::SetVisible(bool v) {
  Tv2Base::SetVisible(v);
  FHost->SyncVisible();
}

void Tv2HtmlEdit::DoSetDispRect(const plat::Rect& ANew) {
  Tv2Base::DoSetDispRect(ANew);
  if (FHost) FHost->Place(ANew);
}

void Tv2HtmlEdit::DoPaint(plat::TBitmap32& Buffer) {
  Tv2Base::DoPaint(Buffer);
  FHost->SyncVisible();
}

void Tv2HtmlEdit::DoDesignPaint(plat::TBitmap32& Buffer) { FHost->DesignPaint(Buffer); }
