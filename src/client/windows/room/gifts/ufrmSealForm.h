// The seal picker.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmSealForm : public TRoomPartForm {
 public:
  explicit TfrmSealForm(plat::Form* Owner);
};
