/*
 * Exports the factory function that delivers the polled TsTimer2 as IsTimer.
 */
#include "usTimer2.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_Thread_Timer_class(IsTimer** out) { v4Deliver<pollex::TsTimer2>(out, "__Get_Thread_Timer_class"); }
