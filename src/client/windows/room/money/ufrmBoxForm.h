// The chest panel: the own chests and their opening.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;

class TfrmBoxForm : public TRoomPanelPart {
 public:
  explicit TfrmBoxForm(plat::Control& Parent);
  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  void RefreshCount();

 private:
  IRoomInterface* FRoom = nullptr;
};
