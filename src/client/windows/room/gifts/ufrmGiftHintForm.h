// The gift hint beside the gift bar.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmGiftHintForm : public TRoomPartForm {
 public:
  explicit TfrmGiftHintForm(plat::Form* Owner);
};
