// The pointer shapes of the class library's cursor numbers, which scene
// objects and skinned objects name (0 and unknown numbers: the arrow;
// positive numbers the program loaded a cursor file for: that cursor).
#pragma once

#include "window.h"

plat::Cursor CursorOf(int c);
