/*
 * Hands out a new integer set, pollex::TIntList3, through its IsIntList3 interface.
 */
#include "uIntList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sIntList3_Class(IsIntList3** out) { v4Deliver<pollex::TIntList3>(out, "__Get_sIntList3_Class"); }
