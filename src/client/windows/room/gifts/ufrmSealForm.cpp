#include "ufrmSealForm.h"

TfrmSealForm::TfrmSealForm(plat::Form* Owner)
    : TRoomPartForm("TfrmSealForm", Owner, u"盖章", 360, 240) {}
