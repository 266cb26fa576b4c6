#include "uRoom3VclXiaolaba.h"

TRoom3VclXiaolaba::TRoom3VclXiaolaba(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomPartLog("TRoom3VclXiaolaba"), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

void TRoom3VclXiaolaba::ClearHorn() { Note("ClearHorn"); }

void TRoom3VclXiaolaba::InitHorn() { Note("InitHorn"); }

void TRoom3VclXiaolaba::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
