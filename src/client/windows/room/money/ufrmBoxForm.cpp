#include "ufrmBoxForm.h"

TfrmBoxForm::TfrmBoxForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmBoxForm", Parent, 0xFFFDF3E7u) {}

void TfrmBoxForm::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TfrmBoxForm::RefreshCount() { Note("RefreshCount"); }

void TfrmBoxForm::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
