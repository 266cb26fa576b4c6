// The bank's withdraw window: moves coins from the bank to the purse (53)
// with the bank password, which goes to the server only as its MD5 digest
// and is never written to a log. It shows both balances as the server last
// sent them (580).
//
// An amount that is no plain decimal number, not above 0 or not finite
// shows the message box "输入的金额不合法"; an empty password sends
// nothing. Made once by the table, hidden on close (THornSideForm). GUI
// thread only.
#pragma once

#include <memory>

#include "uBankSkinMng.h"
#include "uBullProto.h"
#include "uSideForm.h"

class TNetMng;
class TSkinEdit;

class TfrmGetMoneyForm : public THornSideForm {
 public:
  static constexpr int kWidth = 488, kHeight = 281;
  // The password box takes at most this many characters.
  static constexpr int kMaxPassword = 32;

  // Throws ESkinError when the skin cannot be used.
  TfrmGetMoneyForm(plat::Form& Owner, TNetMng& Net);
  ~TfrmGetMoneyForm() override;

  // Shows the window centred in the table with the exchange ratio.
  void Open(double Exchange);

  void B_OutClick();
  void B_AllClick();
  // A withdraw answer: both balances unless the coins were short (2).
  void DoGetMoney(const TGetBankMoneyAns& A);
  // Purse and bank.
  void DoUpDate(const TRefreshMoneyAns& A);

  TBankOutSkinMng& Skin() { return *_SKinMng; }
  TSkinEdit& AmountBox() { return *FAmount; }
  // Null when the skin has no password box.
  TSkinEdit* PasswordBox() { return FPassword; }

 private:
  bool _All = false;
  std::unique_ptr<TBankOutSkinMng> _SKinMng;
  TNetMng& FNet;
  TSkinEdit* FAmount = nullptr;
  TSkinEdit* FPassword = nullptr;
};
