#include "ufrmWinForm.h"

TfrmWinForm::TfrmWinForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmWinForm", Parent, 0xFFFFF0F0u) {}

void TfrmWinForm::Clear() { Note("Clear"); }

void TfrmWinForm::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
