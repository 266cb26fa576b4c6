// The table's lottery part: the panel (pool "N_TotalMoney", last drawn
// digits "Num0".."Num2", the countdown "N_Time" / "L_CTime" with the
// picture "Img_Font" shown between a draw and the next countdown), the
// buttons "B_Bet" (ticket window), "B_MyBet" (own tickets of the period as
// a notice) and "B_CHis" (own wins window), and the lottery messages 60 to
// 63 and 65. A 1000 ms timer counts the countdown down.
//
// Text from the wire reaches the chat view escaped. Made with the table
// window; its windows are made on first use. GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "uBullProto.h"

class TfrmMainForm;
class TBankPanel;
class TBettingForm;
class TfrmCLuckForm;
class TsTimer;
class TvgVisualObject;

class TLotteryPanel {
 public:
  static constexpr Cardinal kTickMs = 1000;

  // Bank: where the own coins are shown.
  TLotteryPanel(TfrmMainForm& Main, TBankPanel& Bank);
  ~TLotteryPanel();
  TLotteryPanel(const TLotteryPanel&) = delete;
  TLotteryPanel& operator=(const TLotteryPanel&) = delete;

  // The part made for a table window; null when it has none.
  static TLotteryPanel* Of(const TfrmMainForm& Main);

  void B_BetClick();
  void B_MyBetClick();
  void B_CHisClick();

  void DoCBet(const TCBettingAns& A);   // 60
  void DoCOpen(const TCOpenAns& A);     // 61
  void DoCMoney(const TCMoneyAns& A);   // 62
  void DoCTime(const TCTimeAns& A);     // 63
  void DoCHis(const TCLuckHisAns& A);   // 65
  // The countdown's tick: "L_CTime" shows the minutes and seconds left and
  // the count goes one down; at 0 the text stays.
  void DoShowCTime();

  // Seconds to the next draw.
  Cardinal COpenTime() const { return _COpenTime; }
  void SetCOpenTime(Cardinal Value) { _COpenTime = Value; }
  // Null until first opened.
  TBettingForm* BettingForm() { return FBetting.get(); }
  TfrmCLuckForm* CLuckForm() { return FCLuck.get(); }

 private:
  TfrmMainForm& FMain;
  TBankPanel& FBank;
  // The table's login hook before this part took it.
  std::function<void()> FPrevLoggedIn;
  std::unique_ptr<TsTimer> _TCOpenTimer;
  Cardinal _COpenTime = 0;
  std::unique_ptr<TBettingForm> FBetting;
  std::unique_ptr<TfrmCLuckForm> FCLuck;
  TvgVisualObject *N_TotalMoney = nullptr, *N_Time = nullptr, *Img_Font = nullptr, *L_CTime = nullptr;
  std::array<TvgVisualObject*, 3> NumC{};
};

// Seconds of a countdown message as the panel counts them: a value that
// is no number gives nothing, others are held to 0 .. 4294967295 and
// rounded half to even.
std::optional<Cardinal> CountdownSeconds(float Seconds);
