#include "uRoom3VclMicSet.h"

TRoom3VclMicSet::TRoom3VclMicSet(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclMicSet", Owner, Room, Skin, Tables) {}

void TRoom3VclMicSet::Reset() { Note("Reset"); }
