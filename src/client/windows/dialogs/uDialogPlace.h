// What the small skinned windows share when they are made: the shared style
// and the register of window backgrounds, and a place in the middle of the
// screen.
#pragma once

#include "forms.h"

class TSkinMng;
class TvgVisualObject;

// Applies the data module's style (unless told not to) and registers Bg
// with the background register; nothing without a data module.
void DialogSkinCreated(plat::Form* Form, TSkinMng& Skin, TvgVisualObject* Bg, bool ApplyStyle = true);
// Unregisters Bg (before the binder is freed).
void DialogSkinDestroying(TvgVisualObject* Bg);
// Moves the form to the middle of the screen.
void CentreOnScreen(plat::Form& Form);
