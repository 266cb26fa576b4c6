// Factory exports of the library's video capture and camera list.
#pragma once

#include "uQuillet_Intf.h"

#ifndef V4_EXPORT
#define V4_EXPORT extern "C" __attribute__((visibility("default")))
#endif

V4_EXPORT void __Get_VideoDrvList_Class(Iv4VideoDrvList** Intf);
V4_EXPORT void __Get_VideoCap_Class(Iv4VideoCap** Intf);
