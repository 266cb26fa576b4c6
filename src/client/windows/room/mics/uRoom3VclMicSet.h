// The microphone and sound buttons of the room.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclMicSet : public TRoomSkinPart {
 public:
  TRoom3VclMicSet(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void Reset();
};
