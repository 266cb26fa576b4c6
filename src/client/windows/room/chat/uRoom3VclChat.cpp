#include "uRoom3VclChat.h"

#include "text.h"

TRoom3VclChat::TRoom3VclChat(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclChat", Owner, Room, Skin, Tables) {}

void TRoom3VclChat::Reset() { Note("Reset"); }

void TRoom3VclChat::LoadFont() { Note("LoadFont"); }

void TRoom3VclChat::SetTarget(Cardinal UserID) { Note("SetTarget " + std::to_string(UserID)); }

void TRoom3VclChat::InsertText(const UnicodeString& Text) { Note("InsertText " + plat::ToUtf8(Text)); }

void TRoom3VclChat::PasteText() { Note("PasteText"); }
