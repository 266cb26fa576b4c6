/*
 * Exports the factory function that delivers a TsNetFunc2 as IsNetFunc2.
 */
#include "usNetFunc.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sNetFunc2_Class(IsNetFunc2** out) { v4Deliver<pollex::TsNetFunc2>(out, "__Get_sNetFunc2_Class"); }
