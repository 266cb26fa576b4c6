#include "uRoom3VclView.h"

TRoom3VclView::TRoom3VclView(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomPartLog("TRoom3VclView"), FOwner(Owner), FRoom(Room), FSkin(Skin), FTables(Tables) {}

void TRoom3VclView::ClearViews() { Note("ClearViews"); }

void TRoom3VclView::InitView() { Note("InitView"); }

void TRoom3VclView::LoadBackImage() { Note("LoadBackImage"); }

void TRoom3VclView::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
