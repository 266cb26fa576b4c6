/*
 * Hands out a new hash object, pollex::TsHash, through its IsHash interface.
 */
#include "usHash.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sHash_Class(IsHash** out) { v4Deliver<pollex::TsHash>(out, "__Get_sHash_Class"); }
