/*
 * Exports the factory function that delivers a TSimpleEnc as IsSimpleEnc.
 */
#include "usPrims.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_SimpleEnc_Class(IsSimpleEnc** out) { v4Deliver<pollex::TSimpleEnc>(out, "__Get_SimpleEnc_Class"); }
