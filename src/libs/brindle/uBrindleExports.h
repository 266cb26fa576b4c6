// Factory exports of the library: one per class, each creating the object
// with its defaults and storing one counted reference to its interface in
// *out (whatever *out held before is released). A failure is logged and
// leaves *out nil.
#pragma once

#include "uV2Intf.h"

#define BRINDLE_EXPORT extern "C" __attribute__((visibility("default")))

BRINDLE_EXPORT void __Get_id_udp_Server(IBaseudpServer** out);
BRINDLE_EXPORT void __Get_id_udp_Server2(IBaseudpServer2** out);
BRINDLE_EXPORT void __Get_qn_udp_Server(IBaseudpServer** out);
BRINDLE_EXPORT void __Get_qn_udp_Server2(IBaseudpServer2** out);
BRINDLE_EXPORT void __Get_Http_DownLoad_Class(IV2HttpDownload** out);
BRINDLE_EXPORT void __Get_UnZip_Class(IV2UnZip** out);
BRINDLE_EXPORT void __Get_MemoryStream_Class(IV2MemoryStream** out);
BRINDLE_EXPORT void __Get_LB_Class(IV2LB** out);
BRINDLE_EXPORT void __Get_Crc32_Class(IV2Crc32** out);
BRINDLE_EXPORT void __Get_Md5_Class(IV2Md532** out);
BRINDLE_EXPORT void __Get_BufferEnc_Class(IV2BufferEnc** out);
BRINDLE_EXPORT void __Get_Function_Class(IV2Function** out);
BRINDLE_EXPORT void __Get_Mixer_Class(IV2Mixer** out);

namespace brindle {
void V2Load();
void V2Unload();
}  // namespace brindle
