/*
 * Binds exported C names to concrete classes: each function passes its class as the template
 * argument of v4Deliver, together with the caller's out pointer and its own name as text. That
 * text is a separate literal, so renaming an export means changing both. The datagram servers come
 * in two families, id and qn, each offered through the older interface and through
 * IBaseudpServer2.
 */
#include "uBrindleExports.h"

#include "uV2Classes.h"
#include "usPrims.h"
#include "uv4HttpDownload.h"
#include "usQnUdpServer.h"
#include "usidudpServer.h"
#include "uv4Checksum.h"
#include "uv4Factory.h"
#include "uv4MemoryStream.h"
#include "uv4UnZip.h"

BRINDLE_EXPORT void __Get_id_udp_Server(IBaseudpServer** out) {
  v4Deliver<brindle::TV2idudpServer>(out, "__Get_id_udp_Server");
}
// TqzudpServer::Init gets its socket here and, if the pointer stays nil, logs an error and remains
// without one.
BRINDLE_EXPORT void __Get_id_udp_Server2(IBaseudpServer2** out) {
  v4Deliver<pollex::TsidudpServer2>(out, "__Get_id_udp_Server2");
}
BRINDLE_EXPORT void __Get_qn_udp_Server(IBaseudpServer** out) {
  v4Deliver<brindle::TV2QnUdpServer>(out, "__Get_qn_udp_Server");
}
BRINDLE_EXPORT void __Get_qn_udp_Server2(IBaseudpServer2** out) {
  v4Deliver<pollex::TQnudpServer2>(out, "__Get_qn_udp_Server2");
}
BRINDLE_EXPORT void __Get_Http_DownLoad_Class(IV2HttpDownload** out) {
  v4Deliver<THttpDownload>(out, "__Get_Http_DownLoad_Class");
}
BRINDLE_EXPORT void __Get_UnZip_Class(IV2UnZip** out) { v4Deliver<TUnZip>(out, "__Get_UnZip_Class"); }
BRINDLE_EXPORT void __Get_MemoryStream_Class(IV2MemoryStream** out) {
  v4Deliver<TMemoryStream>(out, "__Get_MemoryStream_Class");
}
BRINDLE_EXPORT void __Get_LB_Class(IV2LB** out) { v4Deliver<brindle::TV2LB>(out, "__Get_LB_Class"); }
BRINDLE_EXPORT void __Get_Crc32_Class(IV2Crc32** out) { v4Deliver<TCrc32>(out, "__Get_Crc32_Class"); }
BRINDLE_EXPORT void __Get_Md5_Class(IV2Md532** out) { v4Deliver<TMd532>(out, "__Get_Md5_Class"); }
BRINDLE_EXPORT void __Get_BufferEnc_Class(IV2BufferEnc** out) {
  v4Deliver<pollex::TSimpleEnc>(out, "__Get_BufferEnc_Class");
}
BRINDLE_EXPORT void __Get_Function_Class(IV2Function** out) {
  v4Deliver<brindle::TV2Function>(out, "__Get_Function_Class");
}
// Default construction matters here: that constructor selects the EveryMode muting pass.
BRINDLE_EXPORT void __Get_Mixer_Class(IV2Mixer** out) { v4Deliver<brindle::TV2Mixer>(out, "__Get_Mixer_Class"); }
