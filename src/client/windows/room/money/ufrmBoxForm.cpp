#include "ufrmBoxForm.h"

TfrmBoxForm::TfrmBoxForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmBoxForm", Parent, 0xFFFDF3E7u) {}

void TfrmBoxForm::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TfrmBoxForm::RefreshCount() { Note("RefreshCount"); }
