/*
 * Hands out a new block-copying list built on TsThreadSafeInit, through its IsThreadSafeMemList3
 * interface.
 */
#include "usMemList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_sMemList3_Class(IsThreadSafeMemList3** out) { v4Deliver<pollex::TsThreadSafeMemList3>(out, "__Get_sThreadSafe_sMemList3_Class"); }
