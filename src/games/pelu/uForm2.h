// The lamp-wheel table: a skinned borderless form of 755 x 620 holding the
// connection to the game server and its message pump, the game state, the
// sound bank, every table layer, the round clock and the betting.
//
// Construction runs in a fixed order (the login happens in its middle,
// before the pump exists): a cancelled login dialog or a command line
// without a usable user id asks the program to quit, and nothing after the
// login step is built. Everything runs on the GUI thread; the handlers of
// the game server's messages are called by the pump.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "soundout.h"
#include "stdctls.h"
#include "types.h"
#include "uChipsMng.h"
#include "uKeshCommon.h"
#include "uKeshScreen.h"
#include "uKeshWave.h"
#include "uQuillet_Intf.h"
#include "ufrmbaseForm.h"
#include "ukesh_NetMng.h"
#include "ukesh_PackPump.h"

class TFrmLoginForm;

// The launcher's command line "<server>|0|<user id>|<password>", split at
// '|' only: the server is a decimal 64-bit number (0 when it is none) whose
// low 32 bits are the IPv4 address as stored in memory; the password is
// everything after the third '|', verbatim.
struct TPeluCmdLine {
  Cardinal ServerIP = 0;
  bool UserOk = false;  // the user id field is a decimal number of 32 bits
  Cardinal UserID = 0;
  AnsiString Password;
};
TPeluCmdLine ParsePeluCmdLine(const Utf8String& Arg);

// Fills Format's "%s" in order with Args (missing ones empty) and "%%" with
// "%"; every other character, other '%' included, stands as written.
AnsiString FormatShows(const AnsiString& Format, const std::vector<AnsiString>& Args);

class TForm2 : public TfrmbaseForm {
 public:
  static constexpr int kWidth = 755;
  static constexpr int kHeight = 620;
  static constexpr int kChips = 5;
  static constexpr int kMaxLayers = 1500;
  static constexpr double kStartChip = 100000000;
  // The exit status of a command line without a usable user id.
  static constexpr int kExitBadCmdLine = 2;

  struct TOptions {
    // The program's parameters (after its own name).
    std::vector<Utf8String> Params;
    // Asks the application to end (the window closed or the login ended).
    std::function<void()> Terminate;
    plat::SoundOutput::Device Sound = plat::SoundOutput::Device::Open;
    Tkesh_NetMng::TOptions Net;
    // Called once before the table lays out its first text (the program
    // takes over the fonts it loaded ahead there); may be empty.
    std::function<void()> BeforeTexts;
  };

  explicit TForm2(TOptions Options);
  ~TForm2() override;

  // ----- Start-up and login
  void LoginByDialog();
  void LoginByParam();
  void DoLoginAns(const kesh::TKeshLoginAns& A);
  void FormShow();
  void FormPaint();
  void FormResize();
  void FormDestroy();
  void Close() override;

  // ----- Round clock and betting
  void timer1Timer(TsTimer* Sender);
  void DoDeskState(const kesh::TKeshDesk& D);
  void DoCounter(const kesh::TKeshCounter& C);
  void DoCoinsAns(const kesh::TKeshCoinsAns& C);
  void DoBetAns(const kesh::TKeshBetAns& A);
  void DoBetNotify(const kesh::TKeshBetNotify& N);
  void DoRoundResult(const kesh::TKeshRoundResult& R);
  void ShowDeskState();
  void BetClick(int Area);
  void SelectChip(int K);
  void ClearMyBetClick(int Area);
  void RepeatLastBets();
  AnsiString FormatCoins(double V) const;
  bool HasCoinsFor(double X) const;
  // True when the shown balance held X and now shows X less.
  bool TakeCoins(double X);
  void DropChip(int Area, double Amount);
  void RemoveChips();
  void SaveLastBets();
  void ShowWarning(const AnsiString& Text);
  void Timer_JinBiBuzuTimer(TsTimer* Sender);
  void tmr1Timer(TsTimer* Sender);

  // ----- The draw: lamp run, winner blink, history row, sound switch
  void StartDraw();
  void TmoTimer(TsTimer* Sender);
  void Timer_MengbanTimer(TsTimer* Sender);
  void ShowHistory();
  void DoGameInfo(const kesh::TKeshGameInfo& G);
  void PlaceLampOnWinCell();
  // Centres the lamp on the track point of Cell (0..31).
  void PlaceLamp(int Cell);
  void SoundOffClick();
  void SoundOnClick();

  // ----- The bank: holder, queue, application and resignation
  void DoBankerInfo(const kesh::TKeshBankerInfo& B);
  void DoBankerList(const kesh::TKeshBankerList& B);
  void DoApplyBankerAns(const kesh::TKeshApplyAns& A);
  void DoQueueList(const kesh::TKeshQueue& Q);
  void DoBecomeBanker(const kesh::TKeshBecomeBanker& B);
  void DoNewBanker(const kesh::TKeshBankerList& B);
  void DoResignAns(const kesh::TKeshResignAns& R);
  void DoBankerOff(const kesh::TKeshBankerOff& B);
  void ApplyBankerClick();
  // What Yes does: the application when the coins cover the deposit.
  void ApplyBanker();
  void ResignBankerClick();
  void ShowQueue(const kesh::TKeshQueue& Q);
  void ShowQueuePage1();
  void QueuePageUp();
  void QueuePageDown();
  void HideBankerControls();
  void timer_dianzhangokTimer(TsTimer* Sender);
  void T_showmanegerTimer(TsTimer* Sender);
  bool IsBanker() const;

  // ----- Winners: the list, the records panel and the scrolling line
  void DoWinnerList(const kesh::TKeshWinnerList& W);
  void SortWinners();
  void FillWinners();
  void StartMarquee();
  void MarqueeTick(TsTimer* Sender);
  void ShowDrawRecords();
  void ShowWinners();
  bool WinnersMode() const;

  // ----- Chat
  void DoChat(const kesh::TKeshChat& C);
  void SendChatLine();
  void ChatKeyDown(int& Key);
  // One line Name + "说:" + Text in the chat history; control characters
  // show as blanks, bytes that are no code-page text as replacement marks.
  void AddChatLine(const AnsiString& Name, const AnsiString& Text);

  // ----- Desk switch (the operator's)
  void DeskSwitchOffClick();
  void DeskSwitchOnClick();

  // Writes the table's state as JSON to File (atomically); false when it
  // could not be written.
  bool DumpState(const Utf8String& File);

  // ----- State for the program and its tests
  int ExitCode() const { return exit_code_; }
  bool Quitting() const { return quitting_; }
  bool LoggedIn() const { return logged_in_; }
  // The window's caption (not the title label).
  const UnicodeString& WindowCaption() const { return caption_; }
  Tkesh_NetMng& Net() { return *FNet; }
  Tkesh_PackPump* Pump() { return FPump.get(); }
  TKeshCommon& Common() { return *FCommon; }
  TKeshWave* Wave() { return FWave.get(); }
  plat::SoundOutput* Mixer() { return FMixer.get(); }
  TChipsMng* ChipsMng() { return FChips.get(); }
  TFrmLoginForm* LoginForm() { return FLoginForm.get(); }
  // The construction steps done so far, in order.
  const std::vector<int>& Steps() const { return steps_; }

  // Round state.
  kesh::TKeshDesk Desk;
  int Countdown = 0;
  double SelectedChip = 0;
  std::array<double, kChips + 1> ChipValues{};  // 1..5
  double RoundStake = 0;
  int ChipCount = 0;
  int AnnounceType = 0;
  AnsiString AnnounceText;
  bool ShowAll = true;
  double BankerDeposit = 0;
  Cardinal BankerID = 0;
  std::array<AnsiString, kesh::kQueuePlaces> QueueNames;
  kesh::TKeshQueue Queue;

  // The lamp run: the cell the lamp shows next, the phase (0 first step,
  // 1..6 speeding up, 7 full speed, 8 found the cell after 3 s, 9 last
  // lap), the ms run so far, and the blink's tick count.
  int LampPos = 0;
  int Phase = 0;
  int Elapsed = 0;
  bool Slowing = false;
  int BlinkCount = 0;

  // The scrolling winners line: the entry shown, its step and top.
  int MarqueeIndex = 0;
  int MarqueeStep = 0;
  int MarqueeTop = 50;

  // Timers (all disabled at creation).
  std::unique_ptr<TsTimer> timer1, Tmo, tmr1, Timer_Mengban, Timer_JinBiBuzu, timer_dianzhangok, T_showmaneger,
      MarqueeTimer;

  // Controls and layers.
  plat::NativeCheckBox CheckBox1;
  plat::NativeCheckBox CheckBox2;
  plat::NativeMemo ChatBox;
  plat::NativeEdit ChatInput;
  std::array<TD2_Button*, kesh::kAreas> BetButtons{};
  std::array<Td2_Num*, kesh::kAreas> OwnNums{};
  std::array<Td2_Num*, kesh::kAreas> AllNums{};
  std::array<TD2_Button*, kesh::kAreas> ClearButtons{};
  std::array<TD2_Button*, kChips + 1> ChipButtons{};  // 1..5
  TD2_Image* BackImage = nullptr;
  TD2_Lable* L_Balance = nullptr;
  TD2_Lable* L_Name = nullptr;
  TD2_Button* B_Repeat = nullptr;
  TD2_Lable* L_Repeat = nullptr;
  TD2_Button* B_OkMarker = nullptr;
  Td2_10Num* ClockTens = nullptr;
  Td2_10Num* ClockUnits = nullptr;
  TD2_Lable* L_Status = nullptr;
  Td2_10Num* Counter = nullptr;
  TD2_Lable* L_Warning = nullptr;
  TD2_Button* B_DeskSwitchOff = nullptr;
  TD2_Button* B_DeskSwitchOn = nullptr;
  // The draw.
  TD2_PathImage* Lamp = nullptr;
  TD2_Image* Mengban = nullptr;
  std::array<TD2_Image*, kesh::kHistory> HistoryImages{};
  TD2_Button* B_SoundOff = nullptr;
  TD2_Button* B_SoundOn = nullptr;
  // The bank.
  TD2_Lable* L_BankerName = nullptr;
  TD2_Lable* L_BankerRounds = nullptr;
  TD2_Lable* L_BankerCoins = nullptr;
  TD2_Button* B_Apply = nullptr;
  TD2_Button* B_Resign = nullptr;
  TD2_Lable* L_IamBanker = nullptr;
  TD2_Lable* L_DepositCaption = nullptr;
  TD2_Lable* L_Deposit = nullptr;
  TD2_Lable* L_ApplyNotice = nullptr;
  TD2_Lable* L_NewBanker = nullptr;
  TD2_Button* B_QueueUp = nullptr;
  TD2_Button* B_QueueDown = nullptr;
  std::array<TD2_Lable*, kesh::kQueuePlaces> QueueTexts{};
  // Winners and the records panel.
  TD2_Lable2* L_Marquee = nullptr;
  TD2_Lable* L_RecordsHeader = nullptr;
  std::array<TD2_Lable*, 10> RecordNames{};
  std::array<TD2_Lable*, 10> RecordAmounts{};
  std::array<TD2_Lable*, 10> RecordThird{};
  TD2_Button* B_DrawRecords = nullptr;
  TD2_Button* B_Winners = nullptr;
  TD2_Button* B_Send = nullptr;
  // The round result panel while it is shown.
  TD2_Image* ResultImage = nullptr;
  TD2_Lable* L_Won = nullptr;
  TD2_Lable* L_Net = nullptr;
  TD2_Lable* L_Banker1 = nullptr;
  TD2_Lable* L_Banker2 = nullptr;
  std::unique_ptr<TKeshBetAnsScreen> BetAnsScreen;
  std::unique_ptr<TKeshEndScreen> EndScreen;

  // The pair index (brand x 2 + row) of each area.
  static constexpr int kPair[kesh::kAreas] = {1, 3, 5, 7, 0, 2, 4, 6};
  // The last-round keys of pelu_lastbet.ini, in area order.
  static constexpr const char* kLastBetKeys[kesh::kAreas] = {"maxbsj", "maxbm", "maxad", "maxdz",
                                                            "minbsj", "minbm", "minad", "mindz"};
  // The shown balance as a number (0 when the text is none).
  double BalanceValue() const;
  Cardinal UserID() const;

 private:
  void Step(int N) { steps_.push_back(N); }
  void Build();
  void BuildTableLayers();
  void FillHandlers();
  void ReadSettings();
  void Quit(int Code);
  void Log(const std::string& Text);
  void SetBalanceText(const AnsiString& Text);
  void SetBetControls(bool Enabled);
  void ResetStakes();
  void ShowClock(bool Visible);
  void FreeResultPanel();
  void BuildDrawLayers();
  void BuildBankLayers();
  // A yes/no question (Yes the default) while the pump holds its messages.
  bool Ask(const char* Utf8Text);
  // A message box; the pump's handlers wait while it is open.
  void Tell(const char* Utf8Text);
  void ShowBankerFields(const AnsiString& Name, const kesh::TKeshBankerList& B);
  TD2_Button* AddButton(int X, int Y, const char* Picture, bool Visible, std::function<void()> Click);
  AnsiString ErrorText(int Code, bool FiveNamed) const;
  TD2_Lable* AddText(int X, int Y, int W, int H, std::uint32_t Color, int Size, bool Bold);

  TOptions opt_;
  std::unique_ptr<Tkesh_NetMng> FNet;
  std::unique_ptr<TKeshCommon> FCommon;
  std::unique_ptr<TChipsMng> FChips;
  std::unique_ptr<plat::SoundOutput> FMixer;
  std::unique_ptr<TKeshWave> FWave;
  std::unique_ptr<TFrmLoginForm> FLoginForm;
  std::unique_ptr<Tkesh_PackPump> FPump;
  std::mt19937 random_;  // seeded once, at construction; places the chips
  // Each chip's face as the dropped chips of its value share it (made at
  // the first drop; the chip buttons' pictures never change after loading).
  std::array<std::shared_ptr<const plat::TBitmap32>, kChips + 1> chipFaces_{};
  std::vector<int> steps_;
  int exit_code_ = 0;
  bool quitting_ = false;
  bool login_sent_ = false;
  bool logged_in_ = false;
  UnicodeString caption_;
  // Each bettor's stakes per area as the all-players numbers hold them
  // this round: what the bet notifications added, replaced by the bettor's
  // confirmed totals, so that a stake told twice shows once.
  std::map<Cardinal, std::array<double, kesh::kAreas>> counted_;
  int tmr1_count_ = 0;
  int warning_count_ = 0;
  int apply_notice_count_ = 0;
  int new_banker_count_ = 0;
};

// The table while it lives (nullptr otherwise).
TForm2* Form2();
