#include "ufrmCityForm.h"

TfrmCityForm::TfrmCityForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmCityForm", Parent, 0xFFEFF7EEu) {}
