/*
 * Hands out a new memory object, pollex::TsThreadSafeMem, through its IsThreadSafeMem interface.
 */
#include "usMem.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_Mem_Class(IsThreadSafeMem** out) { v4Deliver<pollex::TsThreadSafeMem>(out, "__Get_sThreadSafe_Mem_Class"); }
