#include "uRoom3VclGiftList.h"

TRoom3VclGiftList::TRoom3VclGiftList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclGiftList", Owner, Room, Skin, Tables) {}

void TRoom3VclGiftList::ClearTargets() { Note("ClearTargets"); }

void TRoom3VclGiftList::InitGifts() { Note("InitGifts"); }

void TRoom3VclGiftList::SelectTarget(Cardinal UserID) { Note("SelectTarget " + std::to_string(UserID)); }
