// The room's application buttons: games and tools started from the room.
// Until the part is built it keeps, in order, what the room window asks
// of it (see uRoomPart.h). GUI thread only.
#pragma once
#include "types.h"
#include "uRoomPart.h"

class IRoomInterface;
class TRoomFormSkinMng;
struct TRoomTables;

class TRoom3VclApp : public TRoomPartLog {
 public:
  TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  void Init();
  // The packet hook: every room packet, after the window's own handlers.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

 private:
  [[maybe_unused]] plat::Form& FOwner;
  [[maybe_unused]] IRoomInterface* FRoom;
  [[maybe_unused]] TRoomFormSkinMng* FSkin;
  [[maybe_unused]] const TRoomTables& FTables;
};
