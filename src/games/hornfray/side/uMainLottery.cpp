/*
 * Runs the table's lottery: ticket, draw, pool, countdown and win-list messages become labels,
 * chat notices and coin updates. Between messages a timer counts _COpenTime down, while the login
 * hook, DoCOpen and DoCTime set it anew. The user's own coins are shown through TBankPanel; those
 * of others go straight to the user store. The ticket and win windows are made on first click, and
 * answers for them are passed on if they exist.
 */
#include "uMainLottery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text.h"
#include "uBettingForm.h"
#include "uCLuckForm.h"
#include "uHornText.h"
#include "uMainBank.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"

using namespace horntext;

namespace {

UnicodeString Utf(const char* s) { return plat::FromUtf8(s); }

void Show(TvgVisualObject* o, bool On) {
  if (o) o->SetVisible(On);
}

}  // namespace

// NaN is turned away first because clamp cannot order it and its conversion to an integer is
// undefined. The work is done in double, as a float cannot hold 4294967295 exactly. In the default
// rounding mode 2.5 gives 2, 3.5 gives 4, and -3 is held to 0.
std::optional<Cardinal> CountdownSeconds(float Seconds) {
  if (std::isnan(Seconds)) return std::nullopt;
  const double v = std::clamp(static_cast<double>(Seconds), 0.0, 4294967295.0);
  return static_cast<Cardinal>(std::nearbyint(v));
}

TLotteryPanel* TLotteryPanel::Of(const TfrmMainForm& Main) { return Main.LotteryPanel(); }

TLotteryPanel::TLotteryPanel(TfrmMainForm& Main, TBankPanel& Bank) : FMain(Main), FBank(Bank) {
  TGameSkinMng& s = Main.SkinMng();
  N_TotalMoney = s.FindObj("N_TotalMoney", false);
  N_Time = s.FindObj("N_Time", false);
  Img_Font = s.FindObj("Img_Font", false);
  L_CTime = s.FindObj("L_CTime", false);
  for (int i = 0; i < 3; ++i) NumC[i] = s.FindObj("Num" + std::to_string(i), false);
  s.FindObj("B_Bet", true)->OnClick = [this](TvgObject*) { B_BetClick(); };
  if (TvgVisualObject* b = s.FindObj("B_MyBet", false)) b->OnClick = [this](TvgObject*) { B_MyBetClick(); };
  if (TvgVisualObject* b = s.FindObj("B_CHis", false)) b->OnClick = [this](TvgObject*) { B_CHisClick(); };
  TBullHandlers& h = Main.Dispatcher().Handlers;
  h.OnCBet = [this](const TCBettingAns& A) { DoCBet(A); };
  h.OnCOpen = [this](const TCOpenAns& A) { DoCOpen(A); };
  h.OnCMoney = [this](const TCMoneyAns& A) { DoCMoney(A); };
  h.OnCTime = [this](const TCTimeAns& A) { DoCTime(A); };
  h.OnCHis = [this](const TCLuckHisAns& A) { DoCHis(A); };
  // The table works out the seconds to the draw at login.
  FPrevLoggedIn = Main.OnLoggedIn;
  // The earlier hook runs first and COpenTime() is read after it, so a value set by that hook is
  // the one taken.
  Main.OnLoggedIn = [this] {
    if (FPrevLoggedIn) FPrevLoggedIn();
    _COpenTime = FMain.COpenTime();
  };
  _TCOpenTimer = std::make_unique<TsTimer>();
  _TCOpenTimer->SetOnTimer([this](TsTimer*) { DoShowCTime(); });
  _TCOpenTimer->SetInterval(kTickMs);
  _TCOpenTimer->SetEnabled(true);
}

TLotteryPanel::~TLotteryPanel() {
  // The timer goes first, so no tick can run while the rest is taken apart.
  _TCOpenTimer.reset();
  TBullHandlers& h = FMain.Dispatcher().Handlers;
  h.OnCBet = nullptr;
  h.OnCOpen = nullptr;
  h.OnCMoney = nullptr;
  h.OnCTime = nullptr;
  h.OnCHis = nullptr;
  // Puts back the hook found at construction. One set over it later would be lost, so parts that
  // chain this hook must be destroyed in reverse order.
  FMain.OnLoggedIn = FPrevLoggedIn;
}

void TLotteryPanel::B_BetClick() {
  if (!FBetting)
    FBetting = std::make_unique<TBettingForm>(FMain, FMain.NetMng(),
                                              [this](const UnicodeString& C) { FMain.DoSystemChat(C, false); });
  FBetting->Open(FMain.Deskinfo().CBetSeal);
}

void TLotteryPanel::B_MyBetClick() {
  // The ticket window supplies this text, so nothing is said until it has been made.
  if (FBetting) FMain.DoSystemChat(FBetting->GetHis(FMain.Deskinfo().CIndex), false);
}

void TLotteryPanel::B_CHisClick() {
  // The window must exist before the answer comes, because DoCHis drops the list when FCLuck is
  // null.
  if (!FCLuck) FCLuck = std::make_unique<TfrmCLuckForm>(FMain);
  FCLuck->ShowCentred();
  FMain.NetMng().SendGetCHis();
}

void TLotteryPanel::DoCBet(const TCBettingAns& A) {
  // The answer goes to the buyer; another user's only moves that user's
  // coins.
  if (A.UserID != FMain.UserID()) {
    if (A.ErrorCode == 0) {
      FMain.UserMng().SetUserMoney(A.UserID, A.Money);
      if (FMain.OnUserListChanged) FMain.OnUserListChanged();
    }
    return;
  }
  if (A.ErrorCode == 1) {
    FMain.DoSystemChat(u"投注失败,金币不足", true);
  } else if (A.ErrorCode == 0) {
    FMain.DoSystemChat(u"恭喜投注成功", true);
    FBank.ShowOwnMoney(A.Money);
  }
  if (FBetting) {
    // Only tickets the server sold are kept as bought.
    if (A.ErrorCode == 0) FBetting->Add(A);
    FBetting->DoClear();
    FBetting->Hide();
  }
}

// One message carries three cases, told apart by UserID: the user's own win, another user's win,
// and 0 for the draw itself, which alone updates the pool and digits. The countdown restart and
// the new period number apply to all three: an Index of 41 makes 42 the current period.
void TLotteryPanel::DoCOpen(const TCOpenAns& A) {
  Show(N_Time, false);
  Show(Img_Font, true);
  _COpenTime = static_cast<Cardinal>(std::nearbyint(FMain.Deskinfo().CTime / 1000.0));
  FMain.Deskinfo().CIndex = A.Index + 1;
  char buf[512];
  if (A.UserID != 0 && A.UserID == FMain.UserID()) {
    std::snprintf(buf, sizeof buf, "恭喜你中得%d注大奖，获得%12.0f奖金", A.Count, A.Money);
    FMain.DoSystemChat(Utf(buf), false);
    FBank.ShowOwnMoney(A.UserMoney);
  } else if (A.UserID != 0) {
    // The nick is joined with markup below, so it is escaped first; raw, it could be read as tags.
    // It also stays out of buf, whose size then does not limit it.
    const UnicodeString nick = HtmlFromAnsi(FMain.UserMng().GetNickName(A.UserID));
    std::snprintf(buf, sizeof buf, "]中得%d注大奖，获得%12.0f奖金", A.Count, A.Money);
    FMain.DoSystemChat(u"恭喜玩家[<font color=red><u>" + nick + u"</u></font>" + Utf(buf), false);
    FMain.UserMng().SetUserMoney(A.UserID, A.UserMoney);
    if (FMain.OnUserListChanged) FMain.OnUserListChanged();
  } else {
    std::snprintf(buf, sizeof buf, "第%d期彩票开奖号为%d,%d,%d,共中奖%d注,每注奖金%12.0f。", A.Index, A.Num[0], A.Num[1],
                  A.Num[2], A.Count, A.Money);
    FMain.DoSystemChat(Utf(buf), true);
    SetObjNumber(N_TotalMoney, A.CMoney);
    for (int i = 0; i < 3; ++i) SetObjNumber(NumC[i], A.Num[i]);
  }
}

void TLotteryPanel::DoCMoney(const TCMoneyAns& A) { SetObjNumber(N_TotalMoney, A.CMoney); }

void TLotteryPanel::DoCTime(const TCTimeAns& A) {
  const auto secs = CountdownSeconds(A.Time);
  if (!secs) return;
  _COpenTime = *secs;
  // DoShowCTime writes the count and then lowers it, so the label changes now and not a tick
  // later. With 125 it reads 2分5秒 and leaves 124, while N_Time shows 125.
  DoShowCTime();
  Show(Img_Font, false);
  SetObjNumber(N_Time, *secs);
  Show(N_Time, true);
}

void TLotteryPanel::DoCHis(const TCLuckHisAns& A) {
  // An answer without wins is dropped as well, so rows from an earlier answer stay in the list.
  if (A.UserID != FMain.UserID() || A.Error != 0 || A.Count < 1 || !FCLuck) return;
  FCLuck->AddHis(A);
}

void TLotteryPanel::DoShowCTime() {
  // The count is unsigned: going below 0 would wrap to 4294967295. The last text written is
  // therefore 0分1秒.
  if (_COpenTime == 0) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u分%u秒", _COpenTime / 60, _COpenTime % 60);
  SetObjText(L_CTime, Utf(buf));
  --_COpenTime;
}
