#include "ufrmRoomMessage3Form.h"

TfrmRoomMessage3Form::TfrmRoomMessage3Form(plat::Control& Parent)
    : TRoomPanelPart("TfrmRoomMessage3Form", Parent, 0xFFFFF8E1u) {}

void TfrmRoomMessage3Form::RefreshNotice() { Note("RefreshNotice"); }
