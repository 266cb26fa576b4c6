#include "ufrmWinForm.h"

TfrmWinForm::TfrmWinForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmWinForm", Parent, 0xFFFFF0F0u) {}

void TfrmWinForm::Clear() { Note("Clear"); }

void TfrmWinForm::BringToFront() { Note("BringToFront"); }
