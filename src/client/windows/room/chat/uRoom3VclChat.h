// The chat input bar of the room: target box, input, send and its buttons.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclChat : public TRoomSkinPart {
 public:
  TRoom3VclChat(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void Reset();
  void LoadFont();
  void SetTarget(Cardinal UserID);
  void InsertText(const UnicodeString& Text);
  void PasteText();
};
