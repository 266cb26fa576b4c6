/*
 * Exports the factory function that delivers a TsNetFunc as IsNetFunc.
 */
#include "usNetFunc.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sNetFunc_Class(IsNetFunc** out) { v4Deliver<pollex::TsNetFunc>(out, "__Get_sNetFunc_Class"); }
