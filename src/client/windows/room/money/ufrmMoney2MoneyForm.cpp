/*
 * Lets the user choose a direction of exchange and an amount, and sends both to the room server.
 * ShowMode is the one place that sets FMode, and it rewrites the labels, the checks and the amount
 * to match. B_AllClick fills in the whole balance, and B_OkClick checks the amount against the
 * floor of FMode before it sends.
 */
#include "ufrmMoney2MoneyForm.h"

#include <cmath>
#include <string>

#include "log.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "uMoneyFormat.h"
#include "uMoneyRoom.h"
#include "uPollex3_Intf.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uUserMng.h"
#include "vg_buttons.h"
#include "vg_objects.h"

namespace {


}  // namespace

TfrmMoney2MoneyForm::TfrmMoney2MoneyForm(plat::Form* Owner)
    : TRoomPartForm("TfrmMoney2MoneyForm", Owner, u"兑换", 340, 250) {
  FSkin = std::make_unique<TMoney2MoneyFormSkinMng>(nullptr);
  FSkin->LoadMoney2MoneySkin(*this);
  TMoney2MoneyFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  // Must be set before ShowMode(0) below, which writes to it without a null check.
  FAmount = &s.Edit("E_Money");
  s.B_All->OnClick = [this](TvgObject*) { B_AllClick(); };
  s.B_Ok->OnClick = [this](TvgObject*) { B_OkClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Hide(); };
  s.B_Close->OnClick = [this](TvgObject*) { Hide(); };
  if (s.C_Mode0) s.C_Mode0->OnClick = [this](TvgObject*) { ShowMode(0); };
  if (s.C_Mode1) s.C_Mode1->OnClick = [this](TvgObject*) { ShowMode(1); };
  GetWindow().SetTaskbarEntry(false);
  ShowMode(0);
  CentreOnScreen(*this);
}

TfrmMoney2MoneyForm::~TfrmMoney2MoneyForm() {
  // Needs the background, so it comes before the skin is freed.
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmMoney2MoneyForm::Refresh(Integer Mode) {
  Note("Refresh " + std::to_string(Mode));
  // Any value but 1 becomes mode 0.
  ShowMode(Mode == 1 ? 1 : 0);
}

void TfrmMoney2MoneyForm::ShowMode(Integer Mode) {
  TMoney2MoneyFormSkinMng& s = *FSkin;
  FMode = Mode;
  // The price of 100 units: a setting of 2.5 gives 250. Without Common the rate reads 0.
  const UnicodeString rate = v4Func.Float2Str2(100 * (Common ? Common->GetConfigValue(kRateSetting) : 0.0));
  const double have = Mode == 0 ? moneyroom::OwnMoney() : moneyroom::OwnGold();
  if (s.T_Money) s.T_Money->SetText(Mode == 0 ? u"当前可用澜石币" : u"当前可用金币");
  if (s.T_Hint)
    s.T_Hint->SetText(Mode == 0 ? u"兑换比例：100澜石币=" + rate + u"金币" : u"兑换比例：" + rate + u"金币=100澜石币");
  if (s.L_Money) s.L_Money->SetText(moneyfmt::General(std::trunc(have)));
  // Cleared on every switch, so an amount typed for one currency is not carried over to the other.
  FAmount->SetText(u"0");
  if (s.C_Mode0) s.C_Mode0->SetIsChecked(Mode == 0);
  if (s.C_Mode1) s.C_Mode1->SetIsChecked(Mode == 1);
}

void TfrmMoney2MoneyForm::B_AllClick() {
  TMoney2MoneyFormSkinMng& s = *FSkin;
  if (s.C_Mode0 && s.C_Mode0->IsChecked()) FAmount->SetText(moneyfmt::General(moneyroom::OwnMoney()));
  else if (s.C_Mode1 && s.C_Mode1->IsChecked()) FAmount->SetText(moneyfmt::General(moneyroom::OwnGold()));
}

void TfrmMoney2MoneyForm::B_OkClick() {
  // Text that does not parse counts as 0 and is refused by the next test, which is written as a
  // negation so that NaN would fail it too.
  const double amount = moneyfmt::ParseAmount(FAmount->Text()).value_or(0);
  if (!(amount > 0)) {
    sFunc.ShowInfoBox(kNotAbove0);
    return;
  }
  // The floor itself passes: 300000000 is accepted, 299999999 is not.
  if (FMode == 1 && amount < kGoldFloor) {
    sFunc.ShowInfoBox(kGoldMinimum);
    return;
  }
  if (FMode == 0 && amount < kMoneyFloor) {
    sFunc.ShowInfoBox(kMoneyMinimum);
    return;
  }
  if (TRoom3NetMng* net = moneyroom::Net()) net->SendMoney2Money(static_cast<Cardinal>(FMode), amount);
  else plat::LogLine("exchange: no room to ask");
  // Reached with or without a room to ask; the refusals above return early and leave the dialog
  // open for a correction.
  Hide();
}
