/*
 * Connects the deposit window's buttons to the network sender and writes the server's answers into
 * its labels. A click on save or refresh only sends a request; the balances change when the owner
 * passes an answer to DOSaveMoney or DoUpdate.
 */
#include "uBankSaveForm.h"

#include <charconv>

#include "text.h"
#include "uHornText.h"
#include "uNetMng.h"

using namespace horntext;

UnicodeString BankRatioText(double Exchange) {
  // The largest double in fixed notation takes 309 digits, a point, two decimals and perhaps a
  // sign, 313 characters in all, so the conversion fits.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, Exchange, std::chars_format::fixed, 2);
  return u"兑换比例为：1:" + plat::FromUtf8(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

TfrmBankSaveForm::TfrmBankSaveForm(plat::Form& Owner, TNetMng& Net)
    : THornSideForm(Owner, u"BankSave", kWidth, kHeight), FNet(Net) {
  _SKinMng = std::make_unique<TBankSaveSkinMng>(nullptr);
  _SKinMng->LoadBankSaveSkin(*this);
  TBankSaveSkinMng& s = *_SKinMng;
  DragBy(s);
  FAmount = &s.Edit("Num_Money");
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_ShutDown->OnClick = [this](TvgObject*) { Close(); };
  s.B_Refresh->OnClick = [this](TvgObject*) { FNet.SendRefresh(); };
  s.B_Save->OnClick = [this](TvgObject*) { B_SaveClick(); };
  s.B_All->OnClick = [this](TvgObject*) { B_AllClick(); };
}

TfrmBankSaveForm::~TfrmBankSaveForm() = default;

void TfrmBankSaveForm::Open(double Exchange) {
  SetObjText(_SKinMng->L_Option, BankRatioText(Exchange));
  _Exchange = Exchange;
  ShowCentred();
}

void TfrmBankSaveForm::B_SaveClick() {
  const auto amount = ParseAmount(FAmount->Text());
  // The negated comparison also stops a NaN, for which a test for "not above 0" written as <=
  // would be false.
  if (!amount || !(*amount > 0)) return;
  FNet.SendSaveBank(*amount);
}

void TfrmBankSaveForm::B_AllClick() { FAmount->SetText(GetObjText(_SKinMng->Num_NowMoney)); }

void TfrmBankSaveForm::DOSaveMoney(const TSaveBankMoneyAns& A) {
  if (A.ErrorCode != 0) return;
  SetObjText(_SKinMng->Num_NowMoney, Fixed0(A.UserMoney));
  SetObjText(_SKinMng->Num_BankMoney, Fixed0(A.BankMoney));
}

void TfrmBankSaveForm::DoUpdate(const TRefreshMoneyAns& A) {
  SetObjText(_SKinMng->Num_NowMoney, Fixed0(A.UserMoney));
  SetObjText(_SKinMng->Num_BankMoney, Fixed0(A.BankMoney));
}
