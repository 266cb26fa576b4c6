// The loudspeaker bar of the room: loudspeaker lines from every room.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclXiaolaba : public TRoomSkinPart {
 public:
  TRoom3VclXiaolaba(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void ClearHorn();
  void InitHorn();
};
