#include "ufrmGiftHintForm.h"

TfrmGiftHintForm::TfrmGiftHintForm(plat::Form* Owner)
    : TRoomPartForm("TfrmGiftHintForm", Owner, u"礼物说明", 360, 240) {}
