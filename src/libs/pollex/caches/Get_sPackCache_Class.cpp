/*
 * Exports the factory that delivers a pollex::TsPackCache as an IsPackCache.
 */
#include "uPackCache.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sPackCache_Class(IsPackCache** out) { v4Deliver<pollex::TsPackCache>(out, "__Get_sPackCache_Class"); }
