/*
 * Asks the room server to exchange points for the amount typed. The constructor loads the skin,
 * binds the buttons and shows the own score; Refresh reads the score again for a later showing.
 * B_OkClick checks the amount, sends it and hides the window.
 */
#include "ufrmScore2MoneyForm.h"

#include "log.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "uMoneyFormat.h"
#include "uMoneyRoom.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"
#include "uUserMng.h"
#include "vg_objects.h"

namespace {


}  // namespace

TfrmScore2MoneyForm::TfrmScore2MoneyForm(plat::Form* Owner)
    : TRoomPartForm("TfrmScore2MoneyForm", Owner, u"积分兑换", 340, 250) {
  FSkin = std::make_unique<TScore2MoneyFormSkinMng>(nullptr);
  FSkin->LoadScore2MoneySkin(*this);
  TScore2MoneyFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  // Points into the skin, so it ends with FSkin; it must be set before ShowScore writes to it.
  FAmount = &s.Edit("E_Score");
  s.B_All->OnClick = [this](TvgObject*) { B_AllClick(); };
  s.B_Ok->OnClick = [this](TvgObject*) { B_OkClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Hide(); };
  s.B_Close->OnClick = [this](TvgObject*) { Hide(); };
  GetWindow().SetTaskbarEntry(false);
  ShowScore();
  CentreOnScreen(*this);
}

TfrmScore2MoneyForm::~TfrmScore2MoneyForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmScore2MoneyForm::Refresh() {
  Note("Refresh");
  ShowScore();
}

void TfrmScore2MoneyForm::ShowScore() {
  const UnicodeString score = moneyfmt::General(moneyroom::OwnScore());
  if (FSkin->L_Score) FSkin->L_Score->SetText(score);
  FAmount->SetText(score);
}

void TfrmScore2MoneyForm::B_AllClick() { FAmount->SetText(moneyfmt::General(moneyroom::OwnScore())); }

void TfrmScore2MoneyForm::B_OkClick() {
  // Text that does not parse becomes 0 and is refused. The negated test also refuses NaN.
  const double amount = moneyfmt::ParseAmount(FAmount->Text()).value_or(0);
  if (!(amount > 0)) {
    sFunc.ShowInfoBox(kNotAbove0);
    return;
  }
  // Without a room connection the request is only logged, and the window still closes.
  if (TRoom3NetMng* net = moneyroom::Net()) net->SendScore2Money(amount);
  else plat::LogLine("points exchange: no room to ask");
  Hide();
}
