/*
 * Exports the factory function that delivers a TsTick as IsTick.
 */
#include "usPrims.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sTick(IsTick** out) { v4Deliver<pollex::TsTick>(out, "__Get_sTick"); }
