/*
 * Runs the table window: clicks become requests to the server, and its answers become changes of
 * scene objects. FormCreate loads the skin, binds its objects into arrays and gives the dispatcher
 * a handler per kind of answer. The first ShowMain sends the login; DoLogin fills the labels and
 * joins the phase the table is in. DoDeskState then moves the table between banker change, betting
 * and showing, with _Deskinfo as the state the handlers share. A bet is only sent on a click;
 * chips, sums and coins change when DoBetting receives the answer.
 */
#include "uMainForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "clock.h"
#include "dialogs.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCmdLine.h"
#include "uHornText.h"
#include "uMainBank.h"
#include "uMainChat.h"
#include "uBankSaveForm.h"
#include "uBettingForm.h"
#include "uGetMoneyForm.h"
#include "uMainLottery.h"
#include "uQuillet_Intf.h"
#include "uv4XmlFunc.h"
#include "vg_classes.h"
#include "vg_scene.h"
#include "vg_v4.h"
#include "vg_v4num.h"
#include "vg_vclhosts.h"
#include "window.h"
#include "xml.h"

using horntext::Fixed0;
using horntext::Fixed12;
using horntext::GeneralText;
using horntext::GetObjText;
using horntext::SetObjNumber;
using horntext::SetObjText;

namespace {

// Frames of the clock picture "Img_Time".
constexpr Integer kTimeChange = 0, kTimeBetting = 1, kTimeShowing = 2;
// The dealer's frame shown while bets are taken.
constexpr Integer kPeopleIdle = 7;
// Background of the user list: RGB 19, 95, 126.
constexpr char16_t kUserListColor[] = u"#135F7EFF";
// The clock warns with a tick below this many seconds of betting.
constexpr double kWarnSeconds = 6;
// Largest spread of dropped chips inside an area, in pixels.
constexpr int kMaxChipSide = 1 << 12;

// Null is accepted because a skin need not supply every object, and the callers pass its pointers
// on unchecked.
void ShowObj(TvgVisualObject* o, bool on) {
  if (o) o->SetVisible(on);
}

void SetInt(TvgVisualObject* o, const char* Prop, Integer v) {
  if (o) (void)vgSetPropValue(*o, Prop, TvgValue::OfInt(v));
}

// The number a label shows (0 when it shows none).
double LabelNumber(TvgVisualObject* o) {
  // The label itself is the store of the amount, so DoBetting reads it back through here before
  // adding or subtracting a bet.
  return horntext::ParseAmount(GetObjText(o)).value_or(0);
}

UnicodeString Cp(const AnsiString& s) { return plat::FromAnsi(s); }

}  // namespace

TfrmMainForm::TfrmMainForm(std::vector<Utf8String> Params, std::function<void()> Terminate,
                           std::function<void()> BeforeChat)
    : FParams(std::move(Params)),
      FTerminate(std::move(Terminate)),
      FBeforeChat(std::move(BeforeChat)),
      FRandom(std::random_device{}()) {
  // Gives 0 to n - 1. An n of 1 or less is answered with 0 at once, since the distribution
  // requires an upper bound not below its lower one.
  Random = [this](int n) {
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(FRandom);
  };
  OnOpenUrl = [](const UnicodeString& Url) { v4Func.ShellExecute(Url); };
  FormCreate();
}

// The order counts: BindTable and WireButtons need the objects of the loaded skin, and the panels
// are built last, on a form that already has its skin, user store and connection. The lottery
// panel takes the bank panel by reference, so the bank panel comes before it.
void TfrmMainForm::FormCreate() {
  // 1. The dropped chips, the floating numbers and the user store.
  _ChipList = std::make_unique<TvgObjectList>(nullptr);
  _AniNumMng = std::make_unique<TvgAniNumManager>(nullptr);
  FUserMng = std::make_unique<hornfray::TUserMng>();
  // 2. The skin: borderless, centred on the screen, sized from "bg".
  SetBounds(0, 0, kClientWidth, kClientHeight);
  GetWindow().SetTitle(plat::ApplicationTitle());
  _skinMng = std::make_unique<TGameSkinMng>(nullptr);
  _skinMng->LoadGameSkin(*this);
  const plat::Rect screen = plat::ScreenRect();
  // Placed only now because loading the skin can change the size. A form 800 wide on a screen 1280
  // wide starting at 0 gets its left edge at 240.
  SetBounds(screen.Left + (screen.Width() - Width()) / 2, screen.Top + (screen.Height() - Height()) / 2, Width(),
            Height());
  // 3. The table's objects.
  BindTable();
  // 4.-7. Buttons, settings, cursors, banker labels.
  WireButtons();
  _Chat = false;
  _Sound = true;
  _BankerPos = 3;
  _PointList = {TvgPoint{161, 341}, TvgPoint{310, 341}, TvgPoint{462, 341},
                TvgPoint{610, 341}, TvgPoint{347, 159}, TvgPoint{457, 153}};
  {
    plat::XmlDocument xml;
    const Utf8String file = plat::ResolvePath(std::u16string_view(u"Config\\server.xml"));
    if (xml.LoadFromFile(file)) {
      _UserCenterUrl = XmlFunc.PathGetAttAsString(xml, u"\\Server0\\UserCenterUrl", u"value");
      _UserPayUrl = XmlFunc.PathGetAttAsString(xml, u"\\Server0\\UserPayUrl", u"value");
    } else {
      plat::LogLine("Hornfray: Config\\server.xml unreadable; the page buttons open nothing");
    }
  }
  LoadCursors();
  ClearBankerLabels();
  // 8. The connection and its dispatcher.
  TBullHandlers& h = FDispatcher.Handlers;
  h.OnLogin = [this](const TLoginAns& A) { DoLogin(A); };
  h.OnDeskState = [this](const TDeskStateAns& A) { DoDeskState(A); };
  h.OnBetting = [this](const TBettingAns& A) { DoBetting(A); };
  h.OnDeskInfo = [this](const TDeskInfoAns& A) { DoDeskInfo(A); };
  h.OnPoker = [this](const TPokerA& A) { DoPoker(A); };
  h.OnHisList = [this](const THisListAns& A) { DoHisList(A); };
  h.OnUserOpen = [this](const TUserOpenAns& A) { DoUserOpen(A); };
  h.OnBankerOpen = [this](const TBankerOpenAns& A) { DoBankerOpen(A); };
  h.OnBankerGet = [this](const TBankerGetAns& A) { DoBankerGet(A); };
  h.OnBankerCancel = [this](const TBankerCancelAns& A) { DoBankerCancel(A); };
  h.OnBankerList = [this](const TBankerListAns& A) { DoBankerList(A); };
  h.OnBankerForce = [this](const TBankerForceAns& A) { DoBankerForce(A); };
  h.OnNewBanker = [this](const TNewBankerAns& A) { DoNewBanker(A); };
  FNetMng = std::make_unique<TNetMng>();
  // Attached after the handlers above are filled in, so that no answer can meet an empty one.
  FNetMng->SetOnPack(FDispatcher.AsMethod());
  _BankerChange = true;
  // side parts
  FBankPanel = std::make_unique<TBankPanel>(*this);
  FLotteryPanel = std::make_unique<TLotteryPanel>(*this, *FBankPanel);
  if (FBeforeChat) FBeforeChat();
  FChatPanel = std::make_unique<TChatPanel>(*this);
}

void TfrmMainForm::BindTable() {
  TGameSkinMng& s = *_skinMng;
  // The resting height is remembered because DoDeskState moves this picture upwards in each
  // betting phase and must start again from the same place.
  if (s.Img_CardChange) FCardChangeTop = s.Img_CardChange->Position()->Y();
  if (s.Img_BankerChange) FBankerChangeTop = s.Img_BankerChange->Position()->Y();
  for (int i = 0; i < 7; ++i) {
    // The tag carries the index, which lets the click handler tell which chip was hit. Later loops
    // use _ChipA without a null test, so the skin has to supply all seven chips.
    TvgVisualObject* c = s.B_Gold[i];
    c->SetTag(i);
    c->OnClick = [this](TvgObject* Sender) { ChipClick(static_cast<int>(Sender->Tag())); };
    c->SetEnabled(false);
    _ChipA[i] = c;
  }
  // Hands 0 to 3 belong to the betting areas with the same index; hand 4 is the banker's, reached
  // through _BankerPoker.
  for (int h = 0; h < 5; ++h) {
    TPokerItem& p = _PokerA[h];
    p.LayOut = s.ly_p[h];
    for (int k = 0; k < 5; ++k) p.ListA[k] = s.p[h][k];
    p.Hand = s.Img_h[h];
    p.NiuNum = s.n[h];
  }
  for (int i = 0; i < 4; ++i) {
    TBetItem& b = _PosA[i];
    b.CardID = i;
    b.Rect = s.r[i];
    if (b.Rect) {
      b.Rect->SetTag(i);
      b.Rect->OnClick = [this](TvgObject* Sender) { PosClick(static_cast<int>(Sender->Tag())); };
      // Without a fill the area lets the table picture show through, yet it still takes clicks. It
      // stays hidden until StartBetting shows it.
      b.Rect->SetHitTest(true);
      (void)vgSetPropValue(*b.Rect, "Fill.Style", TvgValue::OfIdent("vgBrushNone"));
      b.Rect->SetVisible(false);
    }
    b.NumAll = dynamic_cast<TvgNum*>(s.Num1[i]);
    b.NumSelf = dynamic_cast<TvgNum*>(s.Num0[i]);
    for (TvgNum* n : {b.NumAll, b.NumSelf}) {
      if (!n) continue;
      n->SetIsPaintZero(true);
      n->SetIsCommaFormat(false);
      n->SetValue(0);
      // The sums must not catch clicks that are meant for the area.
      n->SetHitTest(false);
      n->SetVisible(false);
    }
    b.FalshImg = s.Img_bg[i];
    ShowObj(b.FalshImg, false);
    ShowObj(s.ly_p[i], false);
    b.Poker = &_PokerA[i];
  }
  ShowObj(s.ly_p[4], false);
  _BankerPoker = &_PokerA[4];
  for (int i = 0; i < 4; ++i) {
    _BankerListVg.BankerName[i] = s.L_BankerNameRow[i];
    _BankerListVg.BankerMoney[i] = s.L_BankerMoneyRow[i];
  }
  ClearBankerRows();
  // The history pictures are stored flat, ten rows to a position: position 2, row 3 is element 23.
  for (int pos = 0; pos < 4; ++pos)
    for (int row = 0; row < 10; ++row) _HisList[pos * 10 + row] = s.c[pos][row];
}

void TfrmMainForm::WireButtons() {
  TGameSkinMng& s = *_skinMng;
  // A button the skin lacks is passed over. The callback is moved into the object's own handler,
  // so nothing refers to this local helper afterwards.
  const auto on = [](TvgVisualObject* o, std::function<void()> f) {
    if (o) o->OnClick = [f = std::move(f)](TvgObject*) { f(); };
  };
  on(s.B_Close, [this] { CloseClick(); });
  on(s.B_Min, [] { plat::Form::MinimizeAll(); });
  on(s.B_Sound, [this] { B_SoundClick(); });
  on(s.B_UpDown, [this] { B_UpDownClick(); });
  on(s.B_Up, [this] { B_UpClick(); });
  on(s.B_Down, [this] { B_DownClick(); });
  on(s.B_Left, [this] { B_LeftClick(); });
  on(s.B_Right, [this] { B_RightClick(); });
  on(s.B_UserInfo, [this] { B_UserInfoClick(); });
  on(s.B_Recharge, [this] { B_RechargeClick(); });
  s.B_Bet->SetEnabled(true);
  s.B_Laba->SetVisible(false);
  s.B_Laba->OnClick = nullptr;
  // The clock calls back into ClockTick, which plays the warning sound near the end of betting.
  if (auto* clock = dynamic_cast<TvgNumClock*>(s.Num_Clock))
    clock->OnClock = [this](TvgObject*) { ClockTick(); };
  if (auto* list = dynamic_cast<TvgVirtualListbox*>(s.L_UserList))
    if (list->Obj()) list->Obj()->SetColor_Back(kUserListColor);
}

void TfrmMainForm::LoadCursors() {
  for (int i = 0; i < 7; ++i) {
    char rel[64];
    std::snprintf(rel, sizeof rel, "rilex\\skin\\cur\\Cursor%d.cur", i);
    const Utf8String file = plat::ResolvePath(std::string_view(rel));
    std::string error;
    // Slot kChipCursor + i must match the number ChipClick passes to SetPosCursor. A file that
    // fails to load is logged and the other cursors are still tried.
    if (!plat::LoadCursorFile(kChipCursor + i, file, &error))
      plat::LogLine(std::string("Hornfray: cursor ") + rel + ": " + error);
  }
}

TfrmMainForm::~TfrmMainForm() {
  FNetMng->SendLogOut();
  FNetMng->SendLogOut();
  // The connection goes before the scene and the user store, because the handlers of its answers
  // use both.
  FNetMng.reset();
  // The floating numbers and dropped chips are scene objects: freed before
  // the scene.
  _AniNumMng.reset();
  _ChipList.reset();
  _skinMng.reset();
  FUserMng.reset();
}

void TfrmMainForm::ShowMain() {
  Show();
  // FormShow sends the login, so it runs on the first showing only; a later call merely makes the
  // window visible again.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfrmMainForm::Close() {
  Hide();
  if (FTerminate) FTerminate();
}

// Logs out while the connection object still exists; Close only hides the window and asks for
// termination, and does not destroy the form.
void TfrmMainForm::CloseClick() {
  FNetMng->SendLogOut();
  _skinMng->Sound_StopAll();
  Close();
}

// The login from the command line: "<server>|0|<user id>|<password>".
void TfrmMainForm::FormShow() {
  // Without a parameter there is no account to log in with, so the program is asked to end before
  // anything is sent.
  if (FParams.empty()) {
    if (FTerminate) FTerminate();
    return;
  }
  const TGameCmdLine c = ParseGameCmdLine(FParams[0]);
  FNetMng->SetServerIP(c.ServerIP);
  FNetMng->SetServerPort(TNetMng::kServerPort);
  FNetMng->_UserID = c.UserID;
  _UserPass = c.Password;
  FNetMng->SendLogin(FNetMng->_UserID, _UserPass);
}

// Gives 0 until a login has set a session id, even though _UserID is filled in earlier.
// ApplyDeskInfo and StartBetting test for 0 so that a banker id of 0 is not taken for this player.
Cardinal TfrmMainForm::UserID() const { return FNetMng->GetSessionID() ? FNetMng->_UserID : 0; }

UnicodeString TfrmMainForm::AppDir() const { return plat::FromUtf8(plat::AppPath()); }

TsTimerEvent& TfrmMainForm::EventMng() { return *_skinMng->EventMng(); }

// ----- Notices and sounds ------------------------------------------------------------

void TfrmMainForm::DoSystemChat(const UnicodeString& C, bool IsSystem) {
  if (!IsSystem && _Chat) return;
  UnicodeString html = u"<font size=2>" + C + u"</font>";
  if (IsSystem) html = u"<img src=\"{APPDIR}rilex\\skin\\Common\\system.png\"/> " + html;
  if (OnNotice) OnNotice(html);
  FNotices.push_back(html);
  // Only the newest kNoticesKept notices stay; StateJson lists them.
  if (FNotices.size() > kNoticesKept) FNotices.pop_front();
  if (auto* web = dynamic_cast<TvgWeb*>(_skinMng->W_Chat)) web->AddContent(html);
}

void TfrmMainForm::PlaySound(const UnicodeString& RelPath, Single ADelay, bool ALoop) {
  if (!_Sound) return;
  // A set OnPlay takes the place of the skin's player, but it too is called only while the sound
  // is on.
  if (OnPlay) {
    OnPlay(RelPath, ADelay, ALoop);
    return;
  }
  _skinMng->Sound_Play(plat::ToAnsi(RelPath), 0, ADelay, ALoop);
}

void TfrmMainForm::B_SoundClick() {
  _Sound = !_Sound;
  // Switching off also ends the loops already running. Switching on does not bring them back; they
  // start again with the next StartBetting.
  if (!_Sound) _skinMng->Sound_StopAll();
}

// ----- Web pages -----------------------------------------------------------------------

void TfrmMainForm::B_UserInfoClick() {
  // The address stays empty when server.xml could not be loaded, and the button then does nothing.
  if (_UserCenterUrl.empty()) return;
  OnOpenUrl(_UserCenterUrl + u"?uid=" + horntext::IntText(UserID()) + u"&pas=" + v4Func.Md5(_UserPass) +
            u"&ctype=center");
}

void TfrmMainForm::B_RechargeClick() {
  if (_UserPayUrl.empty()) return;
  OnOpenUrl(_UserPayUrl + u"?uid=" + horntext::IntText(UserID()) + u"&pas=" + v4Func.Md5(_UserPass) +
            u"&ctype=pay");
}

// ----- Login and the table state ----------------------------------------------------------

void TfrmMainForm::DoLogin(const TLoginAns& A) {
  // A refused login changes nothing on the table: the player sees the reason, with error 2 meaning
  // too few coins, and the program is asked to end.
  if (A.Error != 0) {
    v4Func.ShowMessageBox(A.Error == 2 ? u"金币不足,无法进入房间" : u"登陆失败");
    if (FTerminate) FTerminate();
    return;
  }
  TGameSkinMng& s = *_skinMng;
  FNetMng->SetSessionID(A.SessionID);
  const TcUserInfo& u = A.User;
  SetObjText(s.L_UserName, Cp(u.Base.NickName));
  SetObjText(s.L_Name, Cp(u.Base.NickName));
  SetObjText(s.L_UserMoney, GeneralText(u.Online.UserMoney));
  SetObjText(s.L_Money, GeneralText(u.Online.UserMoney));
  SetObjText(s.L_Sex, Cp(u.Base.UserSex));
  SetObjText(s.L_Score, u"0");
  SetObjText(s.L_Bet, u"0");
  // From here on the store holds this player's coins, and DoBetting takes accepted bets off them.
  FUserMng->Add(u);
  // Seconds to the next lottery draw; a draw time already passed is 0, not
  // an unsigned wrap of some 49 days.
  const std::int64_t left = std::int64_t{A.Desk.CTime} - std::int64_t{A.Desk.COpenTime};
  // Milliseconds become whole seconds: 61500 gives 61.5 and rounds to 62. In the default rounding
  // mode halves go to the even number, so 62500 gives 62 as well.
  _COpenTime = left <= 0 ? 0 : static_cast<Cardinal>(std::nearbyint(static_cast<double>(left) / 1000.0));
  // Must precede ApplyDeskInfo, which compares the banker with UserID() to decide whether this
  // player holds the bank.
  FNetMng->_UserID = u.Base.UserID;
  ApplyDeskInfo(A.Desk);
  FNetMng->SetSessionID(A.SessionID);
  if (auto* web = dynamic_cast<TvgWeb*>(s.W_Chat))
    web->SetCssFileName(plat::FromUtf8(plat::ResolvePath(std::u16string_view(u"rilex\\skin\\view.css"))));
  DoSystemChat(u"欢迎进入百人牛牛,祝您游戏愉快！", true);
  DoSystemChat(u"本房间上庄条件为:" + Fixed12(A.Desk.BankerMinMoney) + u",玩家限制为:" + Fixed12(A.Desk.UserMinMoney),
               true);
  // Called after the labels, the user store and the table are filled, so a listener finds them
  // ready.
  if (OnLoggedIn) OnLoggedIn();
  if (u.Online.UserMoney == 0) {
    if (OnLoginZeroCoins) OnLoginZeroCoins();
    else plat::LogLine("Hornfray: no coins at login; the withdraw window is not there yet");
  }
}

// Joins a table that may be in the middle of a phase: the clock starts with what is left of the
// phase, not with its full length.
void TfrmMainForm::ApplyDeskInfo(const TDeskInfo& D) {
  TGameSkinMng& s = *_skinMng;
  s.B_Up->SetEnabled(false);
  _BankerPos = 3;
  // The whole record is copied before the switch below, because StartBetting reads the banker's id
  // from it.
  _Deskinfo = D;
  SetObjText(s.L_BankerName, Cp(D.BankerName));
  SetObjText(s.L_BankerMoney, Fixed0(D.BankerMoney));
  SetObjText(s.L_BankerScore, Fixed0(D.BankerScore));
  SetObjText(s.L_Index, horntext::IntText(D.BankerNumber));
  SetObjNumber(s.N_TotalMoney, D.CMoney);
  for (int i = 0; i < 3; ++i) SetObjNumber(s.NumC[i], D.COpenNum.Num[i]);
  if (D.BankerUserID == UserID() && UserID() != 0) SetBankerButton(false);
  const auto clock = [&](Cardinal Phase) {
    // With a phase of 20 and a time of 5 the clock starts at 15. The operands are widened to
    // signed 64 bits because an unsigned difference would wrap when the time exceeds the phase.
    SetObjNumber(s.Num_Clock, static_cast<double>(std::int64_t{Phase} - std::int64_t{D.Time}));
    if (auto* c = dynamic_cast<TvgNumClock*>(s.Num_Clock)) c->SetActive(true);
  };
  switch (D.State) {
    case tsChangeBanker:
      clock(D.ChangeTime);
      SetInt(s.Img_Time, "v4Index", kTimeChange);
      break;
    case tsBetting:
      clock(D.BetTime);
      StartBetting();
      break;
    case tsOpen:
      clock(D.OpenTime);
      SetInt(s.Img_Time, "v4Index", kTimeShowing);
      break;
    default:
      break;
  }
}

// Merges the listed settings only. State, banker id and ChangeTime keep their values, so a change
// of settings does not disturb the running phase.
void TfrmMainForm::DoDeskInfo(const TDeskInfoAns& A) {
  const TDeskInfo& d = A.Desk;
  _Deskinfo.OpenIndex = d.OpenIndex;
  _Deskinfo.Exchange = d.Exchange;
  _Deskinfo.BankerMinMoney = d.BankerMinMoney;
  _Deskinfo.bA = d.bA;
  _Deskinfo.BankerChanged = d.BankerChanged;
  _Deskinfo.OpenTime = d.OpenTime;
  _Deskinfo.BetTime = d.BetTime;
  _Deskinfo.CBetSeal = d.CBetSeal;
}

// Records the state first, since ClockTick and PosClick decide by it, and then sets up the table
// for the new phase. An unknown state is recorded but changes nothing on the screen.
void TfrmMainForm::DoDeskState(const TDeskStateAns& A) {
  TGameSkinMng& s = *_skinMng;
  _Deskinfo.State = A.State;
  const auto clock = [&](double Seconds) {
    SetObjNumber(s.Num_Clock, Seconds);
    if (auto* c = dynamic_cast<TvgNumClock*>(s.Num_Clock)) c->SetActive(true);
  };
  switch (A.State) {
    case tsBetting:
      clock(A.Time);
      if (TvgVisualObject* o = s.Img_CardChange) {
        // Opacity and height are put back first because the animation of the round before left
        // them changed. It then moves the picture 50 pixels up from its resting height while
        // fading it out.
        o->SetOpacity(1);
        o->Position()->SetY(FCardChangeTop);
        o->SetVisible(true);
        o->BringToFront();
        o->Animate2_FadeoutAndMoveY(static_cast<int>(FCardChangeTop), static_cast<int>(FCardChangeTop) - 50, 1.5f,
                                    0);
      }
      _BetList.clear();
      StartBetting();
      break;
    case tsOpen:
      _BetMoney = 0;
      for (TvgVisualObject* c : _ChipA) c->SetEnabled(false);
      // The areas stay visible while the cards are shown, so clicks are shut out by turning off
      // the hit test instead.
      for (TBetItem& b : _PosA)
        if (b.Rect) b.Rect->SetHitTest(false);
      SetInt(s.Img_Time, "v4Index", kTimeShowing);
      clock(A.Time);
      // Ends the loops StartBetting began. It comes before RunShowing so that it cannot cut off a
      // sound started from there.
      _skinMng->Sound_StopAll();
      RunShowing();
      break;
    case tsChangeBanker:
      ResetTable();
      // The length of this phase comes from the stored table settings, not from the answer's own
      // time.
      clock(_Deskinfo.ChangeTime);
      break;
    default:
      break;
  }
}

// Opens betting both for a new round and for a login in mid-phase. The banker sees the areas but
// gets disabled chips. The clock is not touched here; both callers set it before the call.
void TfrmMainForm::StartBetting() {
  TGameSkinMng& s = *_skinMng;
  const bool banker = UserID() != 0 && _Deskinfo.BankerUserID == UserID();
  for (TvgVisualObject* c : _ChipA) c->SetEnabled(!banker);
  for (TBetItem& b : _PosA) {
    if (!b.Rect) continue;
    if (!banker) b.Rect->SetHitTest(true);
    b.Rect->SetVisible(true);
  }
  SetInt(s.Img_Time, "v4Index", kTimeBetting);
  SetInt(s.Img_People, "v4Index", kPeopleIdle);
  ShowObj(s.Img_People, true);
  PlaySound(u"rilex\\Sound\\startbetting.wav");
  // This sound and the two after it loop until Sound_StopAll is called, as happens when the cards
  // are opened or the sound is switched off.
  PlaySound(u"rilex\\Sound\\betbg1.wav", 0, true);
  PlaySound(u"rilex\\Sound\\betbg2.wav", 2.0f, true);
  PlaySound(u"rilex\\Sound\\bg.wav", 0, true);
  // PosClick measures its waiting time from this moment, also for a player who joined in
  // mid-phase.
  _BetTime = plat::GetTickCount64();
}

void TfrmMainForm::ClockTick() {
  auto* clock = dynamic_cast<TvgNum*>(_skinMng->Num_Clock);
  // The same clock runs in the other phases too, hence the test of the state. A value of 6 is
  // still silent; 5 gives the tick.
  if (clock && _Deskinfo.State == tsBetting && clock->Value() < kWarnSeconds) PlaySound(u"rilex\\Sound\\betoption.wav");
}

// Clears what the last round left on the table: hands, result labels, sums and chips. The sums are
// set to 0 as well as hidden, because DoBetting adds to the value it finds.
void TfrmMainForm::ResetTable() {
  TGameSkinMng& s = *_skinMng;
  for (int i = 0; i < 4; ++i) {
    ShowObj(s.ly_p[i], false);
    ShowObj(_PosA[i].FalshImg, false);
  }
  ShowObj(s.Img_OverShow, false);
  for (TvgVisualObject* o : {s.L_OverUScore, s.L_OverUMoney, s.L_OverBScore, s.L_OverBMoney}) SetObjText(o, u"0");
  for (TBetItem& b : _PosA) {
    for (TvgNum* n : {b.NumAll, b.NumSelf}) {
      if (!n) continue;
      n->SetValue(0);
      n->SetVisible(false);
    }
    if (b.Rect) b.Rect->SetVisible(false);
  }
  // Holds the chips DropChip put on the table during the round.
  _ChipList->Clear();
  DrawHisNewest();
  ShowObj(s.ly_p[4], false);
  SetInt(s.Img_Time, "v4Index", kTimeChange);
  // The round number lives in the label alone: "12" becomes 13. A text that ParseCount rejects
  // counts as 0, so the numbering starts again at 1.
  const auto index = horntext::ParseCount(GetObjText(s.L_Index));
  SetObjText(s.L_Index, horntext::IntText(static_cast<long long>(index.value_or(0)) + 1));
}

// ----- Chips and bets ---------------------------------------------------------------------

void TfrmMainForm::SetPosCursor(int Cursor) {
  for (TBetItem& b : _PosA)
    if (b.Rect) b.Rect->SetCursor(Cursor);
}

// Chooses the amount for the following bets without sending anything. The range check protects the
// index into bA, and the areas take the cursor of the chosen chip.
void TfrmMainForm::ChipClick(int Chip) {
  if (Chip < 0 || Chip > 6) return;
  _Chip = Chip;
  _BetMoney = _Deskinfo.bA[static_cast<std::size_t>(Chip)];
  SetPosCursor(kChipCursor + Chip);
}

// Sends a bet of the chosen amount if the phase is betting, at least kBetGuardMs have passed since
// StartBetting and the chosen chip is enabled. Nothing is drawn or deducted here; that waits for
// the answer in DoBetting.
void TfrmMainForm::PosClick(int Pos) {
  if (Pos < 0 || Pos > 3) return;
  if (_Deskinfo.State != tsBetting) return;
  // Every click counts from the start of the betting phase.
  if (plat::GetTickCount64() - _BetTime < kBetGuardMs) return;
  // The chosen chip may have been disabled after a refused bet. The chip cursor is then taken off
  // the areas instead of sending the same amount again.
  if (!_ChipA[static_cast<std::size_t>(_Chip)]->Enabled()) {
    SetPosCursor(0);
    return;
  }
  _Pos = Pos;
  FNetMng->SendBetting(Pos, _BetMoney);
}

// Exact comparison works because PosClick sends an unchanged copy of a bA entry. An amount that
// matches no current chip gives -1, and of equal chips the first one wins.
int TfrmMainForm::ChipOfValue(double Money) const {
  for (int i = 0; i < 7; ++i)
    if (_Deskinfo.bA[static_cast<std::size_t>(i)] == Money) return i;
  return -1;
}

void TfrmMainForm::DropChip(int Chip, int Pos) {
  TvgVisualObject* area = _PosA[static_cast<std::size_t>(Pos)].Rect;
  TvgVisualObject* face = _ChipA[static_cast<std::size_t>(Chip)];
  if (!area || !area->Parent()) return;
  // The copy stays in the unique_ptr until the cast has succeeded, so an early return frees it;
  // after release the pointer goes to _ChipList.
  std::unique_ptr<TvgObject> copy = face->Clone(nullptr);
  auto* chip = dynamic_cast<TvgVisualObject*>(copy.get());
  if (!chip) return;
  copy.release();
  // The clone takes over the state of the chip button, which may be disabled and has a click
  // handler. A dropped chip is only a picture and must let clicks through to the area.
  chip->SetHitTest(false);
  chip->SetEnabled(true);
  chip->SetVisible(true);
  chip->OnClick = nullptr;
  // Room left for the corner of the chip: an area 120 wide and a chip 40 wide give 80, and
  // Random(81) picks an offset from 0 to 80, which keeps the chip inside. A chip larger than the
  // area gets offset 0.
  const int w = std::clamp(static_cast<int>(area->Width() - chip->Width()), 0, kMaxChipSide);
  const int h = std::clamp(static_cast<int>(area->Height() - chip->Height()), 0, kMaxChipSide);
  chip->Position()->SetX(area->Position()->X() + static_cast<Single>(Random(w + 1)));
  chip->Position()->SetY(area->Position()->Y() + static_cast<Single>(Random(h + 1)));
  // The position was computed from the area's own, so the chip needs the same parent for it to
  // mean the same place.
  chip->SetParent(area->Parent());
  _ChipList->Add(chip);
}

// Shows an amount that rises and fades beside an object. With the object at 300 and DY of -50 it
// starts at 250 and ends at 100 after two seconds. Without an object or a parent nothing is
// created.
void TfrmMainForm::FloatNumber(double Money, TvgVisualObject* Beside, Single DY) {
  if (!Beside || !Beside->Parent()) return;
  auto* n = new TvgNum(nullptr);
  n->Setv4ResName(u"rilex\\skin\\niuniu\\img_num.png");
  n->SetIsPaintZero(true);
  n->SetIsCommaFormat(false);
  n->SetHitTest(false);
  const Single y = Beside->Position()->Y() + DY;
  n->SetBounds(Beside->Position()->X(), y, Beside->Width(), 29);
  n->SetValue(Money);
  n->SetParent(Beside->Parent());
  // The number is handed to the manager, which the destructor releases before the scene.
  _AniNumMng->Add(n);
  n->Animate2_FadeoutAndMoveY(static_cast<int>(y), static_cast<int>(y) - 150, 2.0f, 0);
}

void TfrmMainForm::DoBetting(const TBettingAns& A) {
  // The position comes from the server and is used as an index into _PosA below, so anything
  // outside 0 to 3 is logged and dropped.
  if (A.Pos < 0 || A.Pos > 3) {
    plat::LogLine("Hornfray: a bet answer for position " + std::to_string(A.Pos) + " ignored");
    return;
  }
  TGameSkinMng& s = *_skinMng;
  // Answers arrive for the bets of other players as well; only an own one touches this player's
  // labels and chip buttons.
  const bool own = A.UserID == UserID();
  TBetItem& b = _PosA[static_cast<std::size_t>(A.Pos)];
  if (A.Result != 0) {
    if (own) {
      DoSystemChat(A.Result == 1 ? u"你金币不足" : u"庄家金币不足，停止押注,提前开牌", false);
      const int chip = ChipOfValue(A.Money);
      if (chip >= 0) {
        // Makes the refused chip the chosen one, so that the next click on an area finds it
        // disabled and clears the cursor.
        _Chip = chip;
        // A refusal of chip 2 disables chips 2 to 6 and leaves 0 and 1 usable, which takes the
        // amounts in bA to rise with the index. StartBetting enables them again.
        for (int i = chip; i < 7; ++i) _ChipA[static_cast<std::size_t>(i)]->SetEnabled(false);
      }
    } else if (A.Result == 2) {
      DoSystemChat(u"庄家金币不足，停止押注,提前开牌", false);
    }
    return;
  }
  PlaySound(u"rilex\\Sound\\Betting.wav");
  // Done for any player whose bet was accepted, not just this one, because the store holds the
  // coins of the others too.
  FUserMng->SetUserMoney(A.UserID, FUserMng->GetUserMoney(A.UserID) - A.Money);
  // ResetTable hides the sums, so the first bet on an area has to show its number again.
  const auto raise = [](TvgNum* n, double Add) {
    if (!n) return;
    n->SetValue(n->Value() + Add);
    n->SetVisible(true);
    n->BringToFront();
  };
  if (own) {
    // The picture of the chip of the amount answered: another player's bet
    // may have changed the chosen chip between the click and the answer.
    const int chip = ChipOfValue(A.Money);
    DropChip(chip >= 0 ? chip : _Chip, A.Pos);
    raise(b.NumSelf, A.Money);
    raise(b.NumAll, A.Money);
    FloatNumber(A.Money, b.NumSelf, -50);
    _Betting.Pos[static_cast<std::size_t>(A.Pos)] = 1;
    _Betting.Money[static_cast<std::size_t>(A.Pos)] = A.Money;
    // With 1000 coins and a bet of 100, the money label goes to 900 and the bet label rises by
    // 100. L_UserMoney then copies the new text, so both money labels agree.
    SetObjText(s.L_Money, GeneralText(LabelNumber(s.L_Money) - A.Money));
    SetObjText(s.L_Bet, GeneralText(LabelNumber(s.L_Bet) + A.Money));
    SetObjText(s.L_UserMoney, GetObjText(s.L_Money));
    _BetList.push_back({A.UserID, A.Pos, A.Money});
  } else {
    const int chip = ChipOfValue(A.Money);
    if (chip >= 0) _Chip = chip;
    DropChip(_Chip, A.Pos);
    FloatNumber(A.Money, b.Rect, 60);
    raise(b.NumAll, A.Money);
  }
  // Comes last, when the store already holds the reduced amount.
  if (OnUserListChanged) OnUserListChanged();
}

// ----- The state dump -------------------------------------------------------------------------

namespace {

std::string JsonText(const UnicodeString& s) {
  const Utf8String u = plat::ToUtf8(s);
  std::string j = "\"";
  for (unsigned char c : u) {
    if (c == '"' || c == '\\') {
      j += '\\';
      j += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      j += b;
    } else {
      j += static_cast<char>(c);
    }
  }
  return j + "\"";
}

// JSON has no notation for infinity or NaN, so they become null. Seventeen significant digits are
// enough to read back the same double.
std::string JsonNum(double v) {
  if (!std::isfinite(v)) return "null";
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

}  // namespace

// Builds one JSON object by hand from the live labels, the stores and the side windows that exist.
// Nothing is escaped by the add helper: values must already be JSON, which is why texts pass
// through JsonText and amounts through JsonNum.
Utf8String TfrmMainForm::StateJson() {
  TGameSkinMng& s = *_skinMng;
  std::string j = "{";
  const auto add = [&j](const std::string& k, const std::string& v) {
    // A length above 1 means that something follows the opening brace, so a comma is due.
    if (j.size() > 1) j += ", ";
    j += "\"" + k + "\": " + v;
  };
  add("user", std::to_string(UserID()));
  add("state", std::to_string(_Deskinfo.State));
  add("banker", std::to_string(_Deskinfo.BankerUserID));
  add("coins", JsonNum(FUserMng->GetUserMoney(UserID())));
  std::string texts = "{";
  for (const auto& [name, o] : std::initializer_list<std::pair<const char*, TvgVisualObject*>>{
           {"L_UserName", s.L_UserName}, {"L_Name", s.L_Name}, {"L_Money", s.L_Money},
           {"L_UserMoney", s.L_UserMoney}, {"L_Score", s.L_Score}, {"L_Bet", s.L_Bet},
           {"L_Sex", s.L_Sex}, {"L_BankerName", s.L_BankerName}, {"L_BankerMoney", s.L_BankerMoney},
           {"L_BankerScore", s.L_BankerScore}, {"L_Index", s.L_Index}, {"L_List", s.L_List},
           {"L_OverUScore", s.L_OverUScore}, {"L_OverUMoney", s.L_OverUMoney},
           {"L_OverBScore", s.L_OverBScore}, {"L_OverBMoney", s.L_OverBMoney}, {"L_CTime", s.L_CTime},
           {"Num_Clock", s.Num_Clock}, {"N_TotalMoney", s.N_TotalMoney}}) {
    // An object the skin lacks is left out rather than reported as an empty text.
    if (!o) continue;
    if (texts.size() > 1) texts += ", ";
    texts += "\"" + std::string(name) + "\": " + JsonText(GetObjText(o));
  }
  // The lottery panel's last drawn digits and countdown number.
  for (const char* name : {"Num0", "Num1", "Num2", "N_Time"})
    if (TvgVisualObject* o = s.FindObj(name, false))
      texts += ", \"" + std::string(name) + "\": " + JsonText(GetObjText(o));
  add("texts", texts + "}");
  add("bankerChange", _BankerChange ? "true" : "false");
  // The side windows' texts, once a window was made.
  std::string side = "{";
  const auto part = [&side](const char* window, std::initializer_list<std::pair<const char*, UnicodeString>> t) {
    if (side.size() > 1) side += ", ";
    side += "\"" + std::string(window) + "\": {";
    bool first = true;
    for (const auto& [name, text] : t) {
      side += (first ? "\"" : ", \"") + std::string(name) + "\": " + JsonText(text);
      first = false;
    }
    side += "}";
  };
  // Both the panel and its window can be null; the window's entry is then missing from "side".
  if (TBettingForm* b = FLotteryPanel ? FLotteryPanel->BettingForm() : nullptr) {
    TBettingSkinMng& k = b->Skin();
    part("betting", {{"T_Cost", GetObjText(k.T_Cost)}, {"T_TotalCost", GetObjText(k.T_TotalCost)},
                     {"T_Num", GetObjText(k.T_Num)}, {"TB_MP", b->MultipleText()}});
  }
  if (TfrmBankSaveForm* b = FBankPanel ? FBankPanel->SaveForm() : nullptr)
    part("save", {{"Num_NowMoney", GetObjText(b->Skin().Num_NowMoney)},
                  {"Num_BankMoney", GetObjText(b->Skin().Num_BankMoney)}});
  if (TfrmGetMoneyForm* b = FBankPanel ? FBankPanel->GetMoneyForm() : nullptr)
    part("out", {{"Num_NowMoney", GetObjText(b->Skin().Num_NowMoney)},
                 {"Num_BankMoney", GetObjText(b->Skin().Num_BankMoney)}});
  add("side", side + "}");
  std::string notices = "[";
  for (const UnicodeString& n : FNotices) notices += (notices.size() > 1 ? ", " : "") + JsonText(n);
  add("notices", notices + "]");
  std::string own = "[", all = "[";
  // A sum without a number object is reported as 0, so both lists keep four entries in the order
  // of the areas.
  for (std::size_t i = 0; i < 4; ++i) {
    own += (i ? ", " : "") + JsonNum(_PosA[i].NumSelf ? _PosA[i].NumSelf->Value() : 0);
    all += (i ? ", " : "") + JsonNum(_PosA[i].NumAll ? _PosA[i].NumAll->Value() : 0);
  }
  add("own", own + "]");
  add("all", all + "]");
  add("chips", std::to_string(_ChipList->Count()));
  std::string users = "{";
  _pKeyA keys = nullptr;
  // GetKeyA returns the number of ids and sets keys to an array of them, which goes back through
  // FreeKeyA once the loop has finished with it.
  const Integer n = FUserMng->List().GetKeyA(keys);
  for (Integer i = 0; i < n && keys; ++i) {
    const Cardinal id = keys[i].key;
    if (users.size() > 1) users += ", ";
    users += "\"" + std::to_string(id) + "\": " + JsonNum(FUserMng->GetUserMoney(id));
  }
  if (keys) FUserMng->List().FreeKeyA(keys);
  add("users", users + "}");
  // Rows of the user list's control (-1 while it has none).
  const auto* list = dynamic_cast<TvgVirtualListbox*>(s.L_UserList);
  add("listRows", std::to_string(list && list->Obj() ? list->Obj()->RowCount() : -1));
  std::string his = "[";
  for (std::size_t i = 0; i < _CHisList.size(); ++i) {
    const auto& e = _CHisList[i].His;
    his += (i ? ", [" : "[") + std::to_string(e[0]) + ", " + std::to_string(e[1]) + ", " + std::to_string(e[2]) +
           ", " + std::to_string(e[3]) + "]";
  }
  add("history", his + "]");
  return j + "}\n";
}

void TfrmMainForm::KeyDown(int vk, unsigned mods) {
  // The skin is null until FormCreate makes it and again once the destructor has released it; a
  // key pressed then is ignored.
  if (_skinMng) _skinMng->KeyDown(vk, mods);
}

// The mode is octal 0600, read and write for the owner alone. A result of 0 from ReplaceFile
// counts as success.
bool TfrmMainForm::DumpState(const Utf8String& File) { return plat::ReplaceFile(File, StateJson(), 0600) == 0; }
