#include "uRoom3VclApp.h"

TRoom3VclApp::TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclApp", Owner, Room, Skin, Tables) {}

void TRoom3VclApp::Init() { Note("Init"); }
