// Layout documents: a load must never throw or crash, whatever the bytes;
// it ends with a laid-out, painted manager or a cleared one, and a resize
// and a second load of the same bytes after it must cope too.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dialogs.h"
#include "loop.h"
#include "uv2CustMng.h"
#include "v2_layout_objects.h"
#include "window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Tv2CustMng* mng = [] {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    RegisterLayoutObjects();
    TFixBase::Recording = false;
    return new Tv2CustMng();
  }();
  if (size > (1u << 20)) return 0;
  const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(data), size);
  mng->LoadFromStream(bytes);
  // the sizes a load may set are bounded
  if (mng->Width() < 0 || mng->Width() > 16384 || mng->Height() < 0 || mng->Height() > 16384) std::abort();
  mng->SetBounds(0, 0, 37, 23);
  mng->LoadFromStream(bytes);
  // the message boxes of broken layouts are answered and forgotten
  plat::HeadlessDialogBackend().Reset();
  return 0;
}
