/*
 * Hands out a new integer set built on TsThreadSafe, through its IsThreadSafeIntList3 interface.
 */
#include "uIntList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafes_IntList3_Class(IsThreadSafeIntList3** out) { v4Deliver<pollex::TThreadSafeIntList3>(out, "__Get_sThreadSafes_IntList3_Class"); }
