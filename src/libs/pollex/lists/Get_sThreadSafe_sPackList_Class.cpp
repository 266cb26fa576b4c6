/*
 * Hands out a new packet list built on TsThreadSafe, through its IsThreadSafePackList interface.
 */
#include "usPackList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_sPackList_Class(IsThreadSafePackList** out) { v4Deliver<pollex::TsThreadSafesPackList>(out, "__Get_sThreadSafe_sPackList_Class"); }
