// The room notice strip above the video slots.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmRoomMessage3Form : public TRoomPanelPart {
 public:
  explicit TfrmRoomMessage3Form(plat::Control& Parent);
  void RefreshNotice();
};
