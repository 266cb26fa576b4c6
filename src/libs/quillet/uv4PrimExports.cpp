#include "uv4PrimExports.h"

#include <exception>
#include <string>

#include "uv4Checksum.h"
#include "log.h"
#include "uv4Function.h"
#include "uv4LB.h"
#include "uv4MemoryStream.h"
#include "uv4UnZip.h"

namespace {

// The output parameter gives up what it held and receives one counted
// reference to a new object; a failure is logged and leaves it nil.
template <class Impl, class I>
void Deliver(I** out, const char* name) noexcept {
  if (!out) return;
  I* old = *out;
  *out = nullptr;
  if (old) old->Release();
  try {
    I* p = new Impl();
    p->AddRef();
    *out = p;
  } catch (const std::exception& e) {
    plat::LogLine(std::string(name) + " Error " + e.what());
  } catch (...) {
    plat::LogLine(std::string(name) + " Error");
  }
}

}  // namespace

V4_EXPORT void __Get_UnZip_Class(Iv4UnZip** out) { Deliver<TUnZip>(out, "__Get_UnZip_Class"); }
V4_EXPORT void __Get_UnZip2_Class(Iv4UnZip2** out) { Deliver<TUnZip2>(out, "__Get_UnZip2_Class"); }
V4_EXPORT void __Get_MemoryStream_Class(Iv4MemoryStream** out) {
  Deliver<TMemoryStream>(out, "__Get_MemoryStream_Class");
}
V4_EXPORT void __Get_LB_Class(Iv4LB** out) { Deliver<TLB>(out, "__Get_LB_Class"); }
V4_EXPORT void __Get_Crc32_Class(Iv4Crc32** out) { Deliver<TCrc32>(out, "__Get_Crc32_Class"); }
V4_EXPORT void __Get_Md5_Class(Iv4Md532** out) { Deliver<TMd532>(out, "__Get_Md5_Class"); }
V4_EXPORT void __Get_Function_Class(Iv4Function** out) { Deliver<TFunction>(out, "__Get_Function_Class"); }
