#include "uRoom3VclApp.h"

TRoom3VclApp::TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomPartLog("TRoom3VclApp"), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

void TRoom3VclApp::Init() { Note("Init"); }

void TRoom3VclApp::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
