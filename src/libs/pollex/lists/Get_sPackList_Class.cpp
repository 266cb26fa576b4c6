/*
 * Hands out a new packet list, pollex::TsPackList, through its IsPackList interface.
 */
#include "usPackList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sPackList_Class(IsPackList** out) { v4Deliver<pollex::TsPackList>(out, "__Get_sPackList_Class"); }
