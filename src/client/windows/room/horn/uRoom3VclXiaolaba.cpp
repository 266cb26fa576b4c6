#include "uRoom3VclXiaolaba.h"

TRoom3VclXiaolaba::TRoom3VclXiaolaba(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclXiaolaba", Owner, Room, Skin, Tables) {}

void TRoom3VclXiaolaba::ClearHorn() { Note("ClearHorn"); }

void TRoom3VclXiaolaba::InitHorn() { Note("InitHorn"); }
