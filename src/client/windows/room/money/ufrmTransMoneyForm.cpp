/*
 * Sends an amount to a user fixed at the last Refresh, and keeps the single window behind the user
 * menu. The installed opener makes the window if needed, refreshes and shows it; B_OkClick then
 * sends to the stored target, so the refresh must come before the showing.
 */
#include "ufrmTransMoneyForm.h"

#include <string>

#include "log.h"
#include "text.h"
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


std::unique_ptr<TfrmTransMoneyForm>& Window() {
  static std::unique_ptr<TfrmTransMoneyForm> w;
  return w;
}

}  // namespace

TfrmTransMoneyForm::TfrmTransMoneyForm(plat::Form* Owner)
    : TRoomPartForm("TfrmTransMoneyForm", Owner, u"转账", 340, 250) {
  FSkin = std::make_unique<TTransMoneySkinMng>(nullptr);
  FSkin->LoadTransMoneySkin(*this);
  TTransMoneySkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  FAmount = &s.Edit("E_Money");
  s.B_All->OnClick = [this](TvgObject*) { B_AllClick(); };
  s.B_Ok->OnClick = [this](TvgObject*) { B_OkClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Hide(); };
  s.B_Close->OnClick = [this](TvgObject*) { Hide(); };
  GetWindow().SetTaskbarEntry(false);
  Refresh();
  CentreOnScreen(*this);
}

TfrmTransMoneyForm::~TfrmTransMoneyForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmTransMoneyForm::Refresh() {
  Note("Refresh");
  // A copy, so a later change of the selection does not redirect the transfer; without a session
  // it is 0.
  FTarget = Common ? Common->SelUserID : 0;
  if (FSkin->L_dUserID) FSkin->L_dUserID->SetText(plat::U(std::to_string(FTarget)));
  if (FSkin->L_Money) FSkin->L_Money->SetText(moneyfmt::General(moneyroom::OwnMoney()));
}

void TfrmTransMoneyForm::B_AllClick() { FAmount->SetText(moneyfmt::General(moneyroom::OwnMoney())); }

void TfrmTransMoneyForm::B_OkClick() {
  // Unparsable text counts as 0 and is refused like a negative amount.
  const double amount = moneyfmt::ParseAmount(FAmount->Text()).value_or(0);
  if (!(amount > 0)) {
    sFunc.ShowInfoBox(kNotAbove0);
    return;
  }
  if (TRoom3NetMng* net = moneyroom::Net()) net->SendTransMoney(FTarget, amount);
  else plat::LogLine("transfer: no room to ask");
  Hide();
}

void InstallTransMoneyWindow() {
  // The ID passed in is unused: Refresh takes the receiver from Common->SelUserID, which must be
  // set before this call.
  DmWindows().ShowTransMoney = [](Cardinal /*UserID*/) {
    std::unique_ptr<TfrmTransMoneyForm>& w = Window();
    if (!w) w = std::make_unique<TfrmTransMoneyForm>(nullptr);
    w->Refresh();
    w->ShowPart();
  };
}

void RemoveTransMoneyWindow() {
  // The opener goes first, so no menu click can make the window again after the reset.
  DmWindows().ShowTransMoney = nullptr;
  Window().reset();
}

TfrmTransMoneyForm* TransMoneyWindow() { return Window().get(); }
