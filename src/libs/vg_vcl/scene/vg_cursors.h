// The pointer shapes of the class library's cursor numbers, which scene
// objects and skinned objects name (0 and unknown numbers: the arrow).
#pragma once

#include "window.h"

plat::Cursor CursorOf(int c);
