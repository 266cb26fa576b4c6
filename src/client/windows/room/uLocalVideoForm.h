// The hidden own-camera window: made by the hall (owner) at its creation
// and kept invisible; the camera sender comes with the room. GUI thread
// only.
#pragma once

#include "forms.h"

class TLocalVideoForm : public plat::Form {
 public:
  explicit TLocalVideoForm(plat::Form* Owner);
};
