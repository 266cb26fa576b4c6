/*
 * Turns the withdraw window's amount and password into a request, and server answers into its
 * balance labels. The constructor binds the skin and its buttons; B_OutClick checks both inputs
 * and sends, without changing a balance itself. The labels are written later, from the answers
 * given to DoGetMoney and DoUpDate.
 */
#include "uGetMoneyForm.h"

#include "uBankSaveForm.h"
#include "uHornText.h"
#include "uNetMng.h"
#include "uQuillet_Intf.h"
#include "vg_textbox.h"

using namespace horntext;

TfrmGetMoneyForm::TfrmGetMoneyForm(plat::Form& Owner, TNetMng& Net)
    : THornSideForm(Owner, u"BankOut", kWidth, kHeight), FNet(Net) {
  _SKinMng = std::make_unique<TBankOutSkinMng>(nullptr);
  _SKinMng->LoadBankOutSkin(*this);
  TBankOutSkinMng& s = *_SKinMng;
  DragBy(s);
  FAmount = &s.Edit("Num_Money");
  if (s.L_PassWord) {
    if (auto* box = dynamic_cast<TvgTextBox*>(s.L_PassWord)) box->SetMaxLength(kMaxPassword);
    FPassword = &s.Edit("L_PassWord");
    FPassword->SetPasswordMode(true);
    // A native box has no length limit of its own: longer text is cut.
    FPassword->OnChange = [this] {
      const UnicodeString t = FPassword->Text();
      // Should SetText raise OnChange again, the second pass finds no more than the limit and
      // stops.
      if (t.size() > static_cast<std::size_t>(kMaxPassword)) FPassword->SetText(t.substr(0, kMaxPassword));
    };
  }
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_ShutDown->OnClick = [this](TvgObject*) { Close(); };
  s.B_Refresh->OnClick = [this](TvgObject*) { FNet.SendRefresh(); };
  s.B_Out->OnClick = [this](TvgObject*) { B_OutClick(); };
  s.B_All->OnClick = [this](TvgObject*) { B_AllClick(); };
}

TfrmGetMoneyForm::~TfrmGetMoneyForm() {
  // The handler captures this, so it is detached before the members go.
  if (FPassword) FPassword->OnChange = nullptr;
}

void TfrmGetMoneyForm::Open(double Exchange) {
  SetObjText(_SKinMng->L_Option, BankRatioText(Exchange));
  ShowCentred();
}

void TfrmGetMoneyForm::B_OutClick() {
  const auto amount = ParseAmount(FAmount->Text());
  // An empty optional is text that did not parse. Written as !(x > 0), the test also refuses a
  // NaN, which x <= 0 would let through.
  if (!amount || !(*amount > 0)) {
    v4Func.ShowMessageBox(u"输入的金额不合法");
    return;
  }
  const UnicodeString pass = FPassword ? FPassword->Text() : UnicodeString();
  if (pass.empty()) return;
  FNet.SendGetBank(*amount, pass);
}

// Copies the label's text, so the amount is the bank balance last shown and is parsed again by
// B_OutClick.
void TfrmGetMoneyForm::B_AllClick() { FAmount->SetText(GetObjText(_SKinMng->Num_BankMoney)); }

void TfrmGetMoneyForm::DoGetMoney(const TGetBankMoneyAns& A) {
  if (A.ErrorCode == 2) return;
  SetObjText(_SKinMng->Num_NowMoney, Fixed0(A.UserMoney));
  SetObjText(_SKinMng->Num_BankMoney, Fixed0(A.BankMoney));
}

void TfrmGetMoneyForm::DoUpDate(const TRefreshMoneyAns& A) {
  SetObjText(_SKinMng->Num_NowMoney, Fixed0(A.UserMoney));
  SetObjText(_SKinMng->Num_BankMoney, Fixed0(A.BankMoney));
}
