// The room's two chat views as the packets fill them: chat, system and gift lines.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class TRoom3VclView : public TRoomSkinPart {
 public:
  TRoom3VclView(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void ClearViews();
  void InitView();
  void LoadBackImage();
};
