#include "uv2HtmlEdit.h"

VG_CLASS_BEGIN(Tv2HtmlEdit, Tv2Base)
VG_CLASS_END

Tv2HtmlEdit::Tv2HtmlEdit(Tv2CustMng* AMng)
    : Tv2HostedCtl(AMng),
      FEdit(std::make_unique<TV2RichEdit>()),
      FControl(std::make_unique<plat::RichEditControl>(FEdit->Edit())) {
  Host(*FControl, true);
  SetDispRect({10, 10, 100, 50});
}

// The control leaves the manager before the editor it shows goes.
Tv2HtmlEdit::~Tv2HtmlEdit() {
  FControl.reset();
}
