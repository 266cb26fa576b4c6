/*
 * Exports the factory that delivers a pollex::TsSendCache as an IsSendCache.
 */
#include "uPackCache.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sSendCache_Class(IsSendCache** out) { v4Deliver<pollex::TsSendCache>(out, "__Get_sSendCache_Class"); }
