// The bull-game client's main window: the skinned table. It owns the scene
// skin, the connection to the game server (its handler the protocol's
// dispatch table), the user store and the round: the three phases the
// server announces (betting, showing, banker change) with their countdown,
// the seven chips and the four betting positions, the dealing-to-settlement
// timeline of the showing phase, the result history and the banker queue.
//
// It logs in with the command line when it is first shown and sends the
// logouts when it closes: ten from the close button, ten more at the start
// of its destruction and ten before the connection is freed. A login
// refusal shows why and asks the application to quit.
//
// The side windows (lottery, bank, chat and users) are parts of their own,
// constructed with the form: they find their skin objects, wire their
// buttons and set their handlers in Dispatcher().Handlers(); the table calls
// them back through the hooks below.
//
// Everything runs on the GUI thread: the connection's 1 ms drain timer,
// the window's timers and the scene's animations and delayed events.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uBullProto.h"
#include "uGameSkinMng.h"
#include "uNetMng.h"
#include "uUserMng.h"

class TvgObjectList;
class TvgAniNumManager;
class TvgNum;
class TsTimerEvent;
class TBankPanel;
class TLotteryPanel;
class TChatPanel;

// One own bet of the round.
struct TChipItem {
  Cardinal UserID = 0;
  Integer PosID = 0;
  double ChipA = 0;
};

// The objects of one hand: its layout, five card pictures (cells of the
// card grid), the face-down deck picture and the niu picture.
struct TPokerItem {
  TvgVisualObject* LayOut = nullptr;
  std::array<TvgVisualObject*, 5> ListA{};
  TvgVisualObject* Hand = nullptr;
  TvgVisualObject* NiuNum = nullptr;
};

// One betting position.
struct TBetItem {
  Integer CardID = 0;
  TvgVisualObject* Rect = nullptr;    // the click area "r<i>"
  TvgNum* NumAll = nullptr;           // all bets on the position
  TvgNum* NumSelf = nullptr;          // own bets
  TvgVisualObject* FalshImg = nullptr;  // winner highlight
  TPokerItem* Poker = nullptr;
};

// A coin update held back until the settlement.
struct TOpenList {
  Cardinal UserID = 0;
  double Money = 0;
};

// The four rows of the banker queue.
struct TBankerList {
  std::array<TvgVisualObject*, 4> BankerName{};
  std::array<TvgVisualObject*, 4> BankerMoney{};
};

// Own bets of the round: 1 per position bet on, and the amount.
struct TBettingPosHis {
  std::array<Integer, 4> Pos{};
  std::array<double, 4> Money{};
};

class TfrmMainForm : public plat::Form {
 public:
  static constexpr int kClientWidth = 648;
  static constexpr int kClientHeight = 425;
  // Bet clicks count only this long after the betting phase began.
  static constexpr std::uint64_t kBetGuardMs = 50;
  // The banker button takes one press in this many ms.
  static constexpr std::uint64_t kBankerThrottleMs = 3000;
  // The settlement comes this long after the showing phase began.
  static constexpr Cardinal kSettleMs = 22000;
  // The first hand's niu shows this long after queuing, the others this
  // far apart.
  static constexpr Cardinal kFirstNiuMs = 8000;
  static constexpr Cardinal kNiuStepMs = 2700;
  // Screen cursors of the seven chips: 10 + chip.
  static constexpr int kChipCursor = 10;
  // Cell of the card back in the card grid.
  static constexpr Integer kCardBack = 54;

  // Params: the program's parameters (after its own name). Terminate: the
  // application's quit request; the window calls it when it closes or the
  // login cannot go on. Throws ESkinError when the skin cannot be used.
  // BeforeChat, when given, runs once the table is built, before the chat
  // panel is made (the program hands over work done at start there).
  TfrmMainForm(std::vector<Utf8String> Params, std::function<void()> Terminate,
               std::function<void()> BeforeChat = {});
  ~TfrmMainForm() override;

  // Shows the window; the first time also logs in from the command line.
  void ShowMain();
  // Hides the window and ends the program.
  void Close() override;
  // The table's lottery and bank parts (null while they are being made).
  TBankPanel* BankPanel() const { return FBankPanel.get(); }
  TLotteryPanel* LotteryPanel() const { return FLotteryPanel.get(); }
  // Keys on the window itself go to the table's scene.
  void KeyDown(int vk, unsigned mods) override;
  // The close button: the logout, every sound stopped, then Close.
  void CloseClick();

  // ---- What the side parts use
  TGameSkinMng& SkinMng() { return *_skinMng; }
  TNetMng& NetMng() { return *FNetMng; }
  TBullDispatcher& Dispatcher() { return FDispatcher; }
  hornfray::TUserMng& UserMng() { return *FUserMng; }
  TDeskInfo& Deskinfo() { return _Deskinfo; }
  // Own id (0 before the login answer).
  Cardinal UserID() const;
  // Other users' chat and plain notices hidden.
  bool ChatHidden() const { return _Chat; }
  void SetChatHidden(bool Value) { _Chat = Value; }
  // Notice into "W_Chat": "<font size=2>%s</font>", system icon prefix when
  // IsSystem; a plain notice only while other users' chat is shown. C is
  // HTML: callers escape what came from the wire.
  void DoSystemChat(const UnicodeString& C, bool IsSystem);
  // Plays a wave relative to the program folder through the scene; nothing
  // while sounds are off.
  void PlaySound(const UnicodeString& RelPath, Single ADelay = 0, bool ALoop = false);
  // The program folder, with trailing separator.
  UnicodeString AppDir() const;
  // The password of the command line, for the web-page links.
  const UnicodeString& UserPass() const { return _UserPass; }

  // Hooks the side parts fill.
  std::function<void()> OnLoginZeroCoins;   // own coins exactly 0 at login
  std::function<void()> OnUserListChanged;  // repaint the user list
  std::function<void()> OnLoggedIn;         // after the login answer was applied

  // ---- Inputs (the skin's buttons call these; tests too)
  void ChipClick(int Chip);
  void PosClick(int Pos);
  void B_SoundClick();
  void B_UpDownClick();
  void B_UpClick();
  void B_DownClick();
  void B_LeftClick();
  void B_RightClick();
  void B_UserInfoClick();
  void B_RechargeClick();

  // ---- State (tests, the state dump)
  bool SoundOn() const { return _Sound; }
  bool BankerChange() const { return _BankerChange; }
  double BetMoney() const { return _BetMoney; }
  int Chip() const { return _Chip; }
  Integer HisPos() const { return _HisPos; }
  Integer BankerPos() const { return _BankerPos; }
  Cardinal COpenTime() const { return _COpenTime; }
  const std::vector<THisList>& CHisList() const { return _CHisList; }
  const std::vector<TBankerInfo>& BankerQueue() const { return _BankerList; }
  const std::vector<TChipItem>& BetList() const { return _BetList; }
  const TBettingPosHis& Betting() const { return _Betting; }
  const std::deque<TOpenList>& OpenList() const { return _OpenList; }
  const TPokerA& PokerArray() const { return _PokerArray; }
  // Tick (ms) when the showing phase began; the timeline counts from it.
  std::uint64_t ShowTime() const { return FShowTime; }
  TvgObjectList& ChipList() { return *_ChipList; }
  TvgAniNumManager& AniNumMng() { return *_AniNumMng; }
  // The scene's delayed-event list (settlement and niu displays).
  TsTimerEvent& EventMng();
  // Where a dropped chip lands: a number in [0, n) for each axis.
  std::function<int(int n)> Random;
  // Web pages are opened through this (the shell's default action).
  std::function<void(const UnicodeString& Url)> OnOpenUrl;
  // The named texts and numbers of the table as JSON (the state dump), and
  // the same written to File (mode 0600, replaced as one step).
  Utf8String StateJson();
  bool DumpState(const Utf8String& File);
  // Every notice as it goes to "W_Chat", and every sound the table plays
  // (the scene plays them when unset); tests record them.
  std::function<void(const UnicodeString& Html)> OnNotice;
  std::function<void(const UnicodeString& RelPath, Single Delay, bool Loop)> OnPlay;

 private:
  void FormCreate();
  void FormShow();
  void BindTable();
  void WireButtons();
  void LoadCursors();

  // Login, table state and phases.
  void DoLogin(const TLoginAns& A);
  void ApplyDeskInfo(const TDeskInfo& D);
  void DoDeskInfo(const TDeskInfoAns& A);
  void DoDeskState(const TDeskStateAns& A);
  void StartBetting();
  void ResetTable();
  void ClockTick();

  // Chips and bets.
  void DoBetting(const TBettingAns& A);
  void DropChip(int Chip, int Pos);
  // A floating amount DY pixels below the top of Beside, fading out as it
  // rises.
  void FloatNumber(double Money, TvgVisualObject* Beside, Single DY);
  int ChipOfValue(double Money) const;
  void SetPosCursor(int Cursor);

  // Dealing, showing and settlement.
  void DoPoker(const TPokerA& A);
  void DoHisList(const THisListAns& A);
  void DoUserOpen(const TUserOpenAns& A);
  void DoBankerOpen(const TBankerOpenAns& A);
  void RunShowing();
  void DealerFrames(Single At, int First, int Last);
  void LayOutHand(int Hand, Single At);
  void ShowNiu(int Hand);
  void ApplyOpenList();
  void DrawHis(Integer h);
  void DrawHisNewest();
  void AddAtSettle(TvgVisualObject* Label, double Add);
  Single SinceShowing() const;

  // Banker queue.
  void DoBankerGet(const TBankerGetAns& A);
  void DoBankerCancel(const TBankerCancelAns& A);
  void DoBankerList(const TBankerListAns& A);
  void DoBankerForce(const TBankerForceAns& A);
  void DoNewBanker(const TNewBankerAns& A);
  void ClearBankerLabels();
  void ClearBankerRows();
  void DrawBankerRows(Integer Last, bool Top);
  void SetBankerButton(bool Apply);

  std::vector<Utf8String> FParams;
  std::function<void()> FTerminate;
  std::function<void()> FBeforeChat;
  TBullDispatcher FDispatcher;
  std::unique_ptr<TNetMng> FNetMng;
  std::unique_ptr<hornfray::TUserMng> FUserMng;

  // Fields of the table, in the order the program declares them.
  std::deque<TOpenList> _OpenList;
  TDeskInfo _Deskinfo;
  double _BetMoney = 0;
  std::vector<TChipItem> _BetList;
  std::array<TBetItem, 4> _PosA{};
  std::array<TPokerItem, 5> _PokerA{};
  TPokerA _PokerArray;
  std::array<TvgVisualObject*, 7> _ChipA{};
  std::unique_ptr<TvgObjectList> _ChipList;
  std::array<TvgVisualObject*, 40> _HisList{};
  std::unique_ptr<TvgAniNumManager> _AniNumMng;
  TPokerItem* _BankerPoker = nullptr;
  TBankerList _BankerListVg;
  std::vector<TBankerInfo> _BankerList;
  Integer _Pos = 0;
  Integer _Chip = 0;
  bool _BankerChange = true;
  std::array<TvgPoint, 6> _PointList{};
  std::vector<THisList> _CHisList;
  TBettingPosHis _Betting;
  Integer _HisPos = 0;
  Integer _BankerPos = 3;
  std::uint64_t _Time = 0;     // tick (ms) of the last accepted banker press
  bool _Sound = true;
  bool _Chat = false;
  std::uint64_t _BetTime = 0;  // tick (ms) when betting began
  Cardinal _COpenTime = 0;
  std::uint64_t FShowTime = 0;  // tick (ms) when showing began
  Single FCardChangeTop = 0;    // where "Img_CardChange" starts its rise
  Single FBankerChangeTop = 0;  // where "Img_BankerChange" ends its rise
  bool FBankerPressed = false;  // the banker button was pressed once
  UnicodeString _UserCenterUrl, _UserPayUrl;  // from Config\server.xml
  UnicodeString _UserPass;
  std::unique_ptr<TGameSkinMng> _skinMng;
  bool FShown = false;
  std::mt19937 FRandom;
  // The lottery and the coin bank.
  std::unique_ptr<TBankPanel> FBankPanel;
  std::unique_ptr<TLotteryPanel> FLotteryPanel;
  // The chat and the user list.
  std::unique_ptr<TChatPanel> FChatPanel;
  // The last notices shown in the chat view, oldest first (the state dump).
  static constexpr std::size_t kNoticesKept = 40;
  std::deque<UnicodeString> FNotices;
};
