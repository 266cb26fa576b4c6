// The runway strip: big gifts and broadcasts of the whole platform.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmRunwayForm : public TRoomPanelPart {
 public:
  explicit TfrmRunwayForm(plat::Control& Parent);
  void Place(const plat::Rect& R);
};
