// Factory exports of the library's primitive objects.
#pragma once

#include "uQuillet_Intf.h"

// C linkage keeps the names unmangled for lookup by plain text, and default visibility exports
// them even when the build hides symbols by default.
#define V4_EXPORT extern "C" __attribute__((visibility("default")))

V4_EXPORT void __Get_UnZip_Class(Iv4UnZip** out);
V4_EXPORT void __Get_UnZip2_Class(Iv4UnZip2** out);
V4_EXPORT void __Get_MemoryStream_Class(Iv4MemoryStream** out);
V4_EXPORT void __Get_LB_Class(Iv4LB** out);
V4_EXPORT void __Get_Crc32_Class(Iv4Crc32** out);
V4_EXPORT void __Get_Md5_Class(Iv4Md532** out);
V4_EXPORT void __Get_Function_Class(Iv4Function** out);
