#include "uv2EmbeddedWB.h"

#include "text.h"

VG_CLASS_BEGIN(Tv2EmbeddedWB, Tv2Base)
VG_CLASS_END

Tv2EmbeddedWB::Tv2EmbeddedWB(Tv2CustMng* AMng)
    : Tv2Base(AMng), FWeb(std::make_unique<plat::WebControl>(plat::WebProfile::Page)) {
  Obj()->OnBeforeNavigate = [this](const Utf8String& uri) {
    bool cancel = false;
    if (const auto h = OnV2BeforeNavigate2) h(this, plat::FromUtf8(uri), cancel);
    return cancel;
  };
  FHost = std::make_unique<Tv2HostedCtl>(*this, *FWeb, false);
  SetDispRect({10, 10, 200, 200});
}

Tv2EmbeddedWB::~Tv2EmbeddedWB() {
  Obj()->OnBeforeNavigate = nullptr;
  FHost.reset();
}

void Tv2EmbeddedWB::SetVisible(bool v) {
  Tv2Base::SetVisible(v);
  FHost->SyncVisible();
}

void Tv2EmbeddedWB::DoSetDispRect(const plat::Rect& ANew) {
  Tv2Base::DoSetDispRect(ANew);
  if (FHost) FHost->Place(ANew);
}

void Tv2EmbeddedWB::DoPaint(plat::TBitmap32& Buffer) {
  Tv2Base::DoPaint(Buffer);
  FHost->SyncVisible();
}

void Tv2EmbeddedWB::DoDesignPaint(plat::TBitmap32& Buffer) { FHost->DesignPaint(Buffer); }
