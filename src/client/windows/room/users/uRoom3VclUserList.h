// The room's user lists: all users, managers, the microphone order.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclUserList : public TRoomSkinPart {
 public:
  TRoom3VclUserList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void ClearLists();
  void ShowUserTab();
  void SelectUser(Cardinal UserID);
  // A user the lists show: known, and the own user, or not hidden, or the
  // own user may see hidden users (room right 23).
  bool IsListed(Cardinal UserID) const;
};
