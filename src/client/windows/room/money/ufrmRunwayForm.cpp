#include "ufrmRunwayForm.h"

#include "gfx.h"

TfrmRunwayForm::TfrmRunwayForm(plat::Control& Parent)
    : TRoomPanelPart("TfrmRunwayForm", Parent, 0xFFE8F1FBu) {}

void TfrmRunwayForm::Place(const plat::Rect& R) { Note("Place " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Width()) + "," + std::to_string(R.Height())); }
