// Factory exports of the library: one per class, each creating the object
// with its defaults and storing one counted reference to its interface in
// *out (whatever *out held before is released). A failure is logged and
// leaves *out nil.
//
// Each export has a file of its own, so other libraries can link the classes
// without taking these names.
#pragma once

#include "uPollex_Intf.h"

#define POLLEX_EXPORT extern "C" __attribute__((visibility("default")))

POLLEX_EXPORT void __Get_Thread_Timer_class(IsTimer** out);
POLLEX_EXPORT void __Get_sTimer_class(IsTimer** out);
POLLEX_EXPORT void __Get_StrFunc_Class(IsStrFunc** out);
POLLEX_EXPORT void __Get_sHash_Class(IsHash** out);
POLLEX_EXPORT void __Get_sThreadSafe_Hash_Class(IsThreadSafeHash** out);
POLLEX_EXPORT void __Get_sLinkList_Class(IsLinkList** out);
POLLEX_EXPORT void __Get_sThreadSafe_LinkList_Class(IsThreadSafeLinkList** out);
POLLEX_EXPORT void __Get_sList3_Class(IsList3** out);
POLLEX_EXPORT void __Get_sThreadSafe_sList3_Class(IsThreadSafeList3** out);
POLLEX_EXPORT void __Get_sMemList3_Class(IsMemList3** out);
POLLEX_EXPORT void __Get_sThreadSafe_sMemList3_Class(IsThreadSafeMemList3** out);
POLLEX_EXPORT void __Get_sMem_Class(IsMem** out);
POLLEX_EXPORT void __Get_sThreadSafe_Mem_Class(IsThreadSafeMem** out);
POLLEX_EXPORT void __Get_sPackCache_Class(IsPackCache** out);
POLLEX_EXPORT void __Get_sSendCache_Class(IsSendCache** out);
POLLEX_EXPORT void __Get_sIntList3_Class(IsIntList3** out);
POLLEX_EXPORT void __Get_sThreadSafes_IntList3_Class(IsThreadSafeIntList3** out);
POLLEX_EXPORT void __Get_sPackList_Class(IsPackList** out);
POLLEX_EXPORT void __Get_sThreadSafe_sPackList_Class(IsThreadSafePackList** out);
POLLEX_EXPORT void __Get_Crc32_Class(IsCrc32** out);
POLLEX_EXPORT void __Get_SimpleEnc_Class(IsSimpleEnc** out);
POLLEX_EXPORT void __Get_sTick(IsTick** out);
POLLEX_EXPORT void __Get_IB2_Class(IsBF** out);
POLLEX_EXPORT void __Get_unaMemoryStream(IsMemoryStream** out);
POLLEX_EXPORT void __Get_sLog_Class(IsLog** out);
POLLEX_EXPORT void __Get_sLog2_Class(IsLog2** out);
POLLEX_EXPORT void __Get_id_udp_Server(IBaseudpServer** out);
POLLEX_EXPORT void __Get_id_udp_Server2(IBaseudpServer2** out);
POLLEX_EXPORT void __Get_qn_udp_Server(IBaseudpServer** out);
POLLEX_EXPORT void __Get_qn_udp_Server2(IBaseudpServer2** out);
POLLEX_EXPORT void __Get_sNetFunc_Class(IsNetFunc** out);
POLLEX_EXPORT void __Get_sNetFunc2_Class(IsNetFunc2** out);
POLLEX_EXPORT void __Get_Audio_Drv_List(IsAudioDrvList** out);
POLLEX_EXPORT void __Get_AudioDrvList2_Class(IsAudioDrvList2** out);
POLLEX_EXPORT void __Get_Video_Drv_list(IsVideoDrvList** out);

// An object made by one of the factories above, held by one reference.
template <class I>
TIntf<I> PollexMake(void (*Factory)(I**)) {
  TIntf<I> r;
  Factory(r.put());
  return r;
}
