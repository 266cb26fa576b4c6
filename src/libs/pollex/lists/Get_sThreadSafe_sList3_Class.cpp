/*
 * Hands out a new keyed list built on TsThreadSafeInit, as IsThreadSafeList3.
 */
#include "usList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_sList3_Class(IsThreadSafeList3** out) { v4Deliver<pollex::TsThreadSafeList3>(out, "__Get_sThreadSafe_sList3_Class"); }
