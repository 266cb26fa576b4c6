/*
 * Hands out a new block-copying list, pollex::TsMemList3, through its IsMemList3 interface.
 */
#include "usMemList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sMemList3_Class(IsMemList3** out) { v4Deliver<pollex::TsMemList3>(out, "__Get_sMemList3_Class"); }
