// Factory export of the library's HTTP download.
#pragma once

#include "uQuillet_Intf.h"

#ifndef V4_EXPORT
#define V4_EXPORT extern "C" __attribute__((visibility("default")))
#endif

V4_EXPORT void __Get_Http_DownLoad_Class(Iv4HttpDownload** Intf);
