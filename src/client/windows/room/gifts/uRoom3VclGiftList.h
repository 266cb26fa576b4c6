// The gift bar of the room: gift pages, target and count boxes, giving.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclGiftList : public TRoomSkinPart {
 public:
  TRoom3VclGiftList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void ClearTargets();
  void InitGifts();
  void SelectTarget(Cardinal UserID);
};
