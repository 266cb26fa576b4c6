#include "uRoom3VclMicSet.h"

TRoom3VclMicSet::TRoom3VclMicSet(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomPartLog("TRoom3VclMicSet"), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

void TRoom3VclMicSet::Reset() { Note("Reset"); }

void TRoom3VclMicSet::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
