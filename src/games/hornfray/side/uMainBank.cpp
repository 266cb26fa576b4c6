/*
 * Connects the table's bank buttons and money messages to the coin labels, the user store and two
 * bank windows. The constructor finds the skin objects and puts its handlers into the table's
 * dispatcher; the destructor takes them out. A click makes its window on first use and asks the
 * server for fresh balances, which come back through DoRefresh. Deposit and withdraw answers about
 * another user go to the store and the user list instead.
 */
#include "uMainBank.h"

#include <string>

#include "uBankSaveForm.h"
#include "uGetMoneyForm.h"
#include "uHornText.h"
#include "uMainForm.h"

using namespace horntext;

TBankPanel* TBankPanel::Of(const TfrmMainForm& Main) { return Main.BankPanel(); }

TBankPanel::TBankPanel(TfrmMainForm& Main) : FMain(Main) {
  TGameSkinMng& s = Main.SkinMng();
  FUserMoney = s.FindObj("L_UserMoney", false);
  FMoney = s.FindObj("L_Money", false);
  FBankerMoney = s.FindObj("L_BankerMoney", false);
  for (int i = 0; i < 7; ++i) FChips[i] = s.FindObj("B_Gold" + std::to_string(i), false);
  s.FindObj("B_Save", true)->OnClick = [this](TvgObject*) { B_SaveClick(); };
  s.FindObj("B_GetOut", true)->OnClick = [this](TvgObject*) { B_GetOutClick(); };
  Main.OnLoginZeroCoins = [this] { B_GetOutClick(); };
  TBullHandlers& h = Main.Dispatcher().Handlers;
  h.OnGetBank = [this](const TGetBankMoneyAns& A) { DoGetBank(A); };
  h.OnSaveBank = [this](const TSaveBankMoneyAns& A) { DoSaveBank(A); };
  h.OnUserMoney = [this](const TUserMoneyAns& A) { DoUserMoney(A); };
  h.OnRefresh = [this](const TRefreshMoneyAns& A) { DoRefresh(A); };
}

TBankPanel::~TBankPanel() {
  // The handlers capture this and sit in the table's dispatcher, so a message after this part is
  // gone would call into a destroyed object.
  TBullHandlers& h = FMain.Dispatcher().Handlers;
  h.OnGetBank = nullptr;
  h.OnSaveBank = nullptr;
  h.OnUserMoney = nullptr;
  h.OnRefresh = nullptr;
  FMain.OnLoginZeroCoins = nullptr;
}

void TBankPanel::B_SaveClick() {
  if (!FSave) FSave = std::make_unique<TfrmBankSaveForm>(FMain, FMain.NetMng());
  FSave->Open(FMain.Deskinfo().Exchange);
  // The window is already made and open here, so DoRefresh finds it when the balances arrive.
  FMain.NetMng().SendRefresh();
}

void TBankPanel::B_GetOutClick() {
  if (!FGet) FGet = std::make_unique<TfrmGetMoneyForm>(FMain, FMain.NetMng());
  FGet->Open(FMain.Deskinfo().Exchange);
  FMain.NetMng().SendRefresh();
}

// If both ids were 0, equality alone would make the user the banker, so 0 is ruled out first.
bool TBankPanel::IsBanker() { return FMain.UserID() != 0 && FMain.Deskinfo().BankerUserID == FMain.UserID(); }

void TBankPanel::ShowCoinLabels(double Amount) {
  const UnicodeString t = GeneralText(Amount);
  SetObjText(FUserMoney, t);
  SetObjText(FMoney, t);
  if (IsBanker()) SetObjText(FBankerMoney, t);
}

void TBankPanel::ShowOwnMoney(double Amount) {
  ShowCoinLabels(Amount);
  // The store is written before the hook runs, so a list that reads the store sees the new amount.
  FMain.UserMng().SetUserMoney(FMain.UserID(), Amount);
  if (FMain.OnUserListChanged) FMain.OnUserListChanged();
}

// Another user's coins changed: the store and the list.
void TBankPanel::SetUserCoins(Cardinal UserID, double Amount) {
  FMain.UserMng().SetUserMoney(UserID, Amount);
  if (FMain.OnUserListChanged) FMain.OnUserListChanged();
}

void TBankPanel::DoSaveBank(const TSaveBankMoneyAns& A) {
  if (A.UserID != FMain.UserID()) {
    SetUserCoins(A.UserID, A.UserMoney);
    return;
  }
  switch (A.ErrorCode) {
    case 0:
      FMain.DoSystemChat(u"存款成功", true);
      // The deposit window may not have been made yet; the coins are shown either way.
      if (FSave) FSave->DOSaveMoney(A);
      ShowOwnMoney(A.UserMoney);
      if (FSave) FSave->Hide();
      break;
    case 1: FMain.DoSystemChat(u"存款失败，请稍后重试", true); break;
    case 2: FMain.DoSystemChat(u"金币不足", true); break;
    case 3: FMain.DoSystemChat(u"押注或开奖时间不能存款", true); break;
    default: break;
  }
}

void TBankPanel::DoGetBank(const TGetBankMoneyAns& A) {
  if (A.UserID != FMain.UserID()) {
    SetUserCoins(A.UserID, A.UserMoney);
    return;
  }
  if (!FGet) return;
  switch (A.ErrorCode) {
    case 0: {
      FMain.DoSystemChat(u"取款成功", true);
      FGet->Hide();
      ShowOwnMoney(A.UserMoney);
      // Coins to bet with again, while bets are taken.
      if (FMain.Deskinfo().State == tsBetting) {
        for (TvgVisualObject* chip : FChips)
          if (chip) chip->SetEnabled(true);
      }
      break;
    }
    case 1: FMain.DoSystemChat(u"密码错误金币不足", true); break;
    case 2: FMain.DoSystemChat(u"金币不足", true); break;
    default: break;
  }
}

void TBankPanel::DoRefresh(const TRefreshMoneyAns& A) {
  if (A.UserID != FMain.UserID()) return;
  // Works on a copy so that a replaced purse reaches the labels, the store and both windows alike.
  // With error 2 and a label reading 1500, 1500 is kept; a label that does not parse falls back to
  // the answer's own value.
  TRefreshMoneyAns r = A;
  // The server could not read the purse: the one shown stays.
  if (r.ErrorCode == 2)
    r.UserMoney = ParseAmount(GetObjText(FUserMoney)).value_or(A.UserMoney);
  ShowOwnMoney(r.UserMoney);
  if (FSave) FSave->DoUpdate(r);
  if (FGet) FGet->DoUpDate(r);
}

// This message changes the labels alone; the user store and its list keep their amount.
void TBankPanel::DoUserMoney(const TUserMoneyAns& A) { ShowCoinLabels(A.UserMoney); }
