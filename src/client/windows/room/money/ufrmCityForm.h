// The city panel: the room's city ranking beside the chest panel.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TfrmCityForm : public TRoomPanelPart {
 public:
  explicit TfrmCityForm(plat::Control& Parent);
};
