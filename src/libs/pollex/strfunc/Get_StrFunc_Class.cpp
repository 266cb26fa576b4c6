/*
 * Exports the factory function that delivers a TStrFunc as IsStrFunc.
 */
#include "uStrFunc.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_StrFunc_Class(IsStrFunc** out) { v4Deliver<pollex::TStrFunc>(out, "__Get_StrFunc_Class"); }
