/*
 * Exports the factory that delivers a pollex::TAudioDrvList as an IsAudioDrvList2.
 */
#include "usDeviceList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_AudioDrvList2_Class(IsAudioDrvList2** out) { v4Deliver<pollex::TAudioDrvList>(out, "__Get_AudioDrvList2_Class"); }
