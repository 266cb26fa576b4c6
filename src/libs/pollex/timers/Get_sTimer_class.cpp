/*
 * Exports the factory function that delivers the GUI-loop TsTimer as IsTimer.
 */
#include "usTimer.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sTimer_class(IsTimer** out) { v4Deliver<pollex::TsTimer>(out, "__Get_sTimer_class"); }
