// The emoticon picker of the chat bar.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TEmotionForm2 : public TRoomPartForm {
 public:
  explicit TEmotionForm2(plat::Form* Owner);
  void LoadEmotions();
};
