#include "ufrmCityForm.h"

TfrmCityForm::TfrmCityForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmCityForm", Parent, 0xFFEFF7EEu) {}

void TfrmCityForm::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}
