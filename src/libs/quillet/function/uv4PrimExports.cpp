/*
 * Creates the library's primitive objects for callers that know only the interfaces. Each export
 * names the concrete class for v4Deliver and passes the out pointer with its own name as text, so
 * renaming an export means changing that text and the header's prototype too.
 */
#include "uv4PrimExports.h"

#include "uv4Checksum.h"
#include "uv4Factory.h"
#include "uv4Function.h"
#include "uv4LB.h"
#include "uv4MemoryStream.h"
#include "uv4UnZip.h"

V4_EXPORT void __Get_UnZip_Class(Iv4UnZip** out) { v4Deliver<TUnZip>(out, "__Get_UnZip_Class"); }
V4_EXPORT void __Get_UnZip2_Class(Iv4UnZip2** out) { v4Deliver<TUnZip2>(out, "__Get_UnZip2_Class"); }
V4_EXPORT void __Get_MemoryStream_Class(Iv4MemoryStream** out) {
  v4Deliver<TMemoryStream>(out, "__Get_MemoryStream_Class");
}
V4_EXPORT void __Get_LB_Class(Iv4LB** out) { v4Deliver<TLB>(out, "__Get_LB_Class"); }
V4_EXPORT void __Get_Crc32_Class(Iv4Crc32** out) { v4Deliver<TCrc32>(out, "__Get_Crc32_Class"); }
V4_EXPORT void __Get_Md5_Class(Iv4Md532** out) { v4Deliver<TMd532>(out, "__Get_Md5_Class"); }
V4_EXPORT void __Get_Function_Class(Iv4Function** out) { v4Deliver<TFunction>(out, "__Get_Function_Class"); }
