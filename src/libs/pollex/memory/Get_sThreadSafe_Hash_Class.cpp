/*
 * Hands out a new hash object, pollex::TsThreadSafeHash, through its IsThreadSafeHash interface.
 */
#include "usHash.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_Hash_Class(IsThreadSafeHash** out) { v4Deliver<pollex::TsThreadSafeHash>(out, "__Get_sThreadSafe_Hash_Class"); }
