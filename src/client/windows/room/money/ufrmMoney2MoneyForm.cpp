#include "ufrmMoney2MoneyForm.h"

TfrmMoney2MoneyForm::TfrmMoney2MoneyForm(plat::Form* Owner)
    : TRoomPartForm("TfrmMoney2MoneyForm", Owner, u"兑换", 360, 240) {}

void TfrmMoney2MoneyForm::Refresh(Integer Mode) { Note("Refresh " + std::to_string(Mode)); }
