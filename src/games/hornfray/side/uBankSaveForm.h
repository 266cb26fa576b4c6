// The bank's deposit window: moves coins from the purse to the bank (57).
// It shows both balances as the server last sent them (580, and a
// successful deposit's answer 58) and the exchange ratio of the table.
//
// Amounts are plain decimal text (no exponent, "nan", "inf" or
// hexadecimal); an amount that is no number or not above 0 sends nothing.
// Made once by the table, hidden on close (THornSideForm). GUI thread only.
#pragma once

#include <memory>

#include "uBankSkinMng.h"
#include "uBullProto.h"
#include "uSideForm.h"

class TNetMng;
class TSkinEdit;

class TfrmBankSaveForm : public THornSideForm {
 public:
  static constexpr int kWidth = 488, kHeight = 281;

  // Throws ESkinError when the skin cannot be used.
  TfrmBankSaveForm(plat::Form& Owner, TNetMng& Net);
  ~TfrmBankSaveForm() override;

  // Shows the window centred in the table with the exchange ratio.
  void Open(double Exchange);

  void B_SaveClick();
  void B_AllClick();
  // A deposit answer: on success both balances.
  void DOSaveMoney(const TSaveBankMoneyAns& A);
  // Purse and bank.
  void DoUpdate(const TRefreshMoneyAns& A);

  TBankSaveSkinMng& Skin() { return *_SKinMng; }
  TSkinEdit& AmountBox() { return *FAmount; }
  double Exchange() const { return _Exchange; }

 private:
  bool _All = false;
  std::unique_ptr<TBankSaveSkinMng> _SKinMng;
  double _Exchange = 0;
  TNetMng& FNet;
  TSkinEdit* FAmount = nullptr;
};

// The ratio text of both bank windows: "兑换比例为：1:" and the ratio with
// two decimals.
UnicodeString BankRatioText(double Exchange);
