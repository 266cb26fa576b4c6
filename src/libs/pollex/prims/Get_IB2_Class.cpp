/*
 * Exports the factory function that delivers a TsBF as IsBF.
 */
#include "usPrims.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_IB2_Class(IsBF** out) { v4Deliver<pollex::TsBF>(out, "__Get_IB2_Class"); }
