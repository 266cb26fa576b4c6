/*
 * Connects a page-profile browser to the hosting base and turns its navigation callback into the
 * object's event.
 */
#include "uv2EmbeddedWB.h"

#include "text.h"

VG_CLASS_BEGIN(Tv2EmbeddedWB, Tv2Base)
VG_CLASS_END

Tv2EmbeddedWB::Tv2EmbeddedWB(Tv2CustMng* AMng)
    : Tv2HostedCtl(AMng), FWeb(std::make_unique<plat::WebControl>(plat::WebProfile::Page)) {
  Obj()->OnBeforeNavigate = [this](const Utf8String& uri) {
    bool cancel = false;
    if (const auto h = OnV2BeforeNavigate2) h(this, plat::FromUtf8(uri), cancel);
    return cancel;
  };
  Host(*FWeb, false);
  SetDispRect({10, 10, 200, 200});
}

Tv2EmbeddedWB::~Tv2EmbeddedWB() {
  // The callback captures this, so it is removed first.
  Obj()->OnBeforeNavigate = nullptr;
}
