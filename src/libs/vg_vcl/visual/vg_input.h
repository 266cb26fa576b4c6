// The scene's mouse button and shift state, on their own so that code
// which hosts the scene framework's window controls can name them without
// the whole visual object.
#pragma once

#include "vg_classes.h"

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TvgSet<TShiftStateItem>;
