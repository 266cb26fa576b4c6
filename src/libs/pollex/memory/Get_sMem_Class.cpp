/*
 * Hands out a new memory object, pollex::TsMem, through its IsMem interface.
 */
#include "usMem.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sMem_Class(IsMem** out) { v4Deliver<pollex::TsMem>(out, "__Get_sMem_Class"); }
