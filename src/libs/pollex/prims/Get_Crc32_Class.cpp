/*
 * Exports the factory function that delivers a TCrc32 as IsCrc32.
 */
#include "usPrims.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_Crc32_Class(IsCrc32** out) { v4Deliver<pollex::TCrc32>(out, "__Get_Crc32_Class"); }
