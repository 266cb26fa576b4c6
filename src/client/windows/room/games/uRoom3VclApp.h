// The room's application buttons: games and tools started from the room.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclApp : public TRoomSkinPart {
 public:
  TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void Init();
};
