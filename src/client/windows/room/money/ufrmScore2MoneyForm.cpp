#include "ufrmScore2MoneyForm.h"

TfrmScore2MoneyForm::TfrmScore2MoneyForm(plat::Form* Owner)
    : TRoomPartForm("TfrmScore2MoneyForm", Owner, u"积分兑换", 360, 240) {}

void TfrmScore2MoneyForm::Refresh() { Note("Refresh"); }
