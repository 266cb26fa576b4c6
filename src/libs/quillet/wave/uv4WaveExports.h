// Factory exports of the library's wave, equaliser and mixer objects.
#pragma once

#include "uQuillet_Intf.h"

#ifndef V4_EXPORT
#define V4_EXPORT extern "C" __attribute__((visibility("default")))
#endif

V4_EXPORT void __Get_WaveIn_Class(Iv4WaveIn** Intf);
V4_EXPORT void __Get_WaveOut_Class(Iv4WaveOut** Intf);
V4_EXPORT void __Get_AudioEQ_Class(Iv4AudioEQ** Intf);
V4_EXPORT void __Get_Mixer_Class(Iv4Mixer** Intf);
