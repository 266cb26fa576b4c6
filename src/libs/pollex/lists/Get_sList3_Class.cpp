/*
 * Hands out a new keyed list, pollex::TsList3, through its IsList3 interface.
 */
#include "usList3.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sList3_Class(IsList3** out) { v4Deliver<pollex::TsList3>(out, "__Get_sList3_Class"); }
