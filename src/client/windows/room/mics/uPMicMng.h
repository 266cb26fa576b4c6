// The private-microphone video windows the own user opened.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;

class TPMicMng : public TRoomPartLog {
 public:
  TPMicMng();
  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const { return FRoom; }
  void CloseAll();
  void Close(Cardinal UserID);

 private:
  IRoomInterface* FRoom = nullptr;
};
