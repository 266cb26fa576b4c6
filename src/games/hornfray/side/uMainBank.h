// The table's coin bank part: the buttons "B_Save" (deposit window) and
// "B_GetOut" (withdraw window, also opened by the table when the own coins
// are 0 at login), the bank and money messages 54, 58, 123 and 580, and the
// routine that shows the own coins on the table. Made with the table
// window; its windows are made on first use and live as long as the part.
// GUI thread only.
#pragma once

#include <array>
#include <memory>

#include "uBullProto.h"

class TfrmMainForm;
class TfrmBankSaveForm;
class TfrmGetMoneyForm;
class TvgVisualObject;

class TBankPanel {
 public:
  explicit TBankPanel(TfrmMainForm& Main);
  ~TBankPanel();
  TBankPanel(const TBankPanel&) = delete;
  TBankPanel& operator=(const TBankPanel&) = delete;

  // The part made for a table window; null when it has none.
  static TBankPanel* Of(const TfrmMainForm& Main);

  // Shows the own coins: "L_UserMoney" and "L_Money" (and "L_BankerMoney"
  // while the user is the banker) as general decimal text, the own entry
  // of the user store, and asks the table to repaint its user list.
  void ShowOwnMoney(double Amount);

  void B_SaveClick();
  void B_GetOutClick();

  void DoGetBank(const TGetBankMoneyAns& A);    // 54
  void DoSaveBank(const TSaveBankMoneyAns& A);  // 58
  void DoUserMoney(const TUserMoneyAns& A);     // 123
  void DoRefresh(const TRefreshMoneyAns& A);    // 580

  // Null until first opened.
  TfrmBankSaveForm* SaveForm() { return FSave.get(); }
  TfrmGetMoneyForm* GetMoneyForm() { return FGet.get(); }

 private:
  void ShowCoinLabels(double Amount);
  void SetUserCoins(Cardinal UserID, double Amount);
  bool IsBanker();

  TfrmMainForm& FMain;
  TvgVisualObject *FUserMoney = nullptr, *FMoney = nullptr, *FBankerMoney = nullptr;
  std::array<TvgVisualObject*, 7> FChips{};
  std::unique_ptr<TfrmBankSaveForm> FSave;
  std::unique_ptr<TfrmGetMoneyForm> FGet;
};
