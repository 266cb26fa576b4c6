/*
 * Hands out a new log for counted texts, pollex::TsLog, as IsLog.
 */
#include "usLog.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sLog_Class(IsLog** out) { v4Deliver<pollex::TsLog>(out, "__Get_sLog_Class"); }
