/*
 * Exports the factory that delivers a pollex::TDShowVideoDrvList as an IsVideoDrvList.
 */
#include "usDeviceList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_Video_Drv_list(IsVideoDrvList** out) { v4Deliver<pollex::TDShowVideoDrvList>(out, "__Get_Video_Drv_list"); }
