// The scrambler's factory, in a header of its own: the older library builds
// the same scrambler behind a cut-down interface under the same name, so
// its code must not see this declaration.
#pragma once

#include "uQuillet_Intf.h"

extern "C" __attribute__((visibility("default"))) void __Get_BufferEnc_Class(Iv4BufferEnc** out);
