/*
 * Exports the factory that delivers a pollex::TDShowAudioDrvList as an IsAudioDrvList.
 */
#include "usDeviceList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_Audio_Drv_List(IsAudioDrvList** out) { v4Deliver<pollex::TDShowAudioDrvList>(out, "__Get_Audio_Drv_List"); }
