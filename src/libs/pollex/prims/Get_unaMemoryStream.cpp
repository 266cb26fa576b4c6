/*
 * Exports the factory function that delivers a TunaMemoryStream as IsMemoryStream.
 */
#include "usPrims.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_unaMemoryStream(IsMemoryStream** out) { v4Deliver<pollex::TunaMemoryStream>(out, "__Get_unaMemoryStream"); }
