#include "uRoom3VclGiftList.h"

TRoom3VclGiftList::TRoom3VclGiftList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomPartLog("TRoom3VclGiftList"), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

void TRoom3VclGiftList::ClearTargets() { Note("ClearTargets"); }

void TRoom3VclGiftList::InitGifts() { Note("InitGifts"); }

void TRoom3VclGiftList::SelectTarget(Cardinal UserID) { Note("SelectTarget " + std::to_string(UserID)); }

void TRoom3VclGiftList::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
