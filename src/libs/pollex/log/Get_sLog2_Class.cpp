/*
 * Hands out a new log for zero-terminated texts, pollex::TsLog2, as IsLog2.
 */
#include "usLog.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sLog2_Class(IsLog2** out) { v4Deliver<pollex::TsLog2>(out, "__Get_sLog2_Class"); }
