/*
 * Runs the client's table window: a numbered build sequence with the login inside it, then a life
 * driven by server messages and timers. Received messages reach the Do methods through the pump's
 * handlers and update Desk, FCommon and the layers; clicks send requests, and the server's answer
 * settles the figures. timer1Timer counts Countdown down and opens and closes betting; a desk
 * state of 1 leaves DrawPending for its next tick, which starts the lamp run of TmoTimer towards
 * Desk.WinCell. The shown balance is the caption of L_Balance, read back as a number, beside
 * FCommon->User.Coins.
 */
#include "uForm2.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "clock.h"
#include "dialogs.h"
#include "inifile.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uFrmLoginForm.h"
#include "uStr2IP.h"
#include "uqzLog.h"
#include "usFunction.h"
#include "window.h"

namespace {

TForm2* g_form2 = nullptr;

// Turns the UTF-8 literals of this file into the code page text the captions hold. Where a method
// has a parameter of the same name, as DoBetAns has, the call must be written ::A.
AnsiString A(const char* Utf8) { return plat::Utf8ToAnsi(Utf8); }

// A whole decimal number of type T; nothing for any other text.
template <class T>
std::optional<T> Decimal(std::string_view s) {
  T v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars must use up the whole text, so "12" gives 12 while "12a", " 12", "+12" and an empty
  // text give nothing. A number too large for T gives nothing either, nor does "-5" for an
  // unsigned T.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Where the areas' layers stand: bet button, own stake, all players' stake,
// clear button.
struct TAreaPlace {
  const char* Picture;
  int Bx, By, Ox, Oy, Ax, Ay, Cx, Cy;
};
// Indexed by area: 0 to 3 are the upper row, 4 to 7 the lower one. Timer_MengbanTimer has the
// button positions written out again for its highlight, so a button moved here must be moved there
// too.
constexpr TAreaPlace kAreaPlaces[kesh::kAreas] = {
    {"B_BetMaxBsj.bmp", 90, 182, 203, 189, 203, 306, 210, 300},
    {"B_BetMaxBm.bmp", 234, 182, 345, 189, 345, 306, 354, 300},
    {"B_BetMaxAd.bmp", 377, 181, 487, 189, 487, 306, 497, 300},
    {"B_BetMaxDz.bmp", 520, 181, 632, 189, 632, 306, 640, 300},
    {"B_BetMinBsj.bmp", 91, 324, 203, 330, 203, 447, 210, 442},
    {"B_BetMinBm.bmp", 234, 324, 345, 330, 345, 447, 354, 442},
    {"B_BetMinAd.bmp", 377, 323, 487, 330, 487, 447, 497, 442},
    {"B_BetMinDz.bmp", 520, 323, 632, 330, 632, 447, 640, 442}};

constexpr const char* kChipPictures[TForm2::kChips] = {"B_OnebetMoneyQian.bmp", "B_OnebetMoneyWan.bmp",
                                                      "B_OnebetMoneyShiwan.bmp", "B_OnebetMoneyBaiwan.bmp",
                                                      "B_OnebetMoneyQianwan.bmp"};
constexpr int kChipLefts[TForm2::kChips] = {6, 62, 118, 174, 230};
// These tables count chips from 0, ChipValues and ChipButtons from 1, hence the k - 1 where both
// meet. The values rise from left to right, an order DropChip needs when it looks for the largest
// chip that fits an amount.
constexpr double kDefaultChips[TForm2::kChips] = {1000, 10000, 100000, 1000000, 10000000};

const char* kStatusDrawing = "正在开奖中...";
const char* kSystemName = "《系统消息》";

std::string JsonText(const AnsiString& s) {
  const std::string u = plat::AnsiToUtf8(s);
  std::string out = "\"";
  for (const char c : u) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += b;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNum(double v) {
  // JSON has no NaN or infinity, so those become null. Seventeen digits are enough to read the
  // same double back.
  if (!std::isfinite(v)) return "null";
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

}  // namespace

TForm2* Form2() { return g_form2; }

// ----- Command line and announcement texts ---------------------------------------

TPeluCmdLine ParsePeluCmdLine(const Utf8String& Arg) {
  // "7|x|10001|a|b" gives the fields 7, x and 10001 and leaves "a|b" as the password, so a
  // password may itself contain bars. The second field is not used. When the bars run out, the
  // remaining fields and the password are empty.
  std::string_view rest = Arg;
  std::string_view field[3];
  for (std::string_view& f : field) {
    const auto bar = rest.find('|');
    f = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  TPeluCmdLine c;
  // Parsed as 64 bits and then cut to 32, so an address written as a negative number keeps its bit
  // pattern: -1 becomes 0xFFFFFFFF. Text that is no number gives 0.
  c.ServerIP = static_cast<Cardinal>(Decimal<std::int64_t>(field[0]).value_or(0));
  if (const auto id = Decimal<std::uint32_t>(field[2])) {
    c.UserOk = true;
    c.UserID = *id;
  }
  c.Password = plat::Utf8ToAnsi(rest);
  return c;
}

AnsiString FormatShows(const AnsiString& Format, const std::vector<AnsiString>& Args) {
  AnsiString out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < Format.size(); ++i) {
    // "%s of %s" with the single argument 5 gives "5 of ": a missing argument is left out, spare
    // ones are ignored, and a % before another character stays as it is. Stepping byte by byte
    // works in code page 936, whose second bytes start at 0x40 and so cannot be mistaken for a %
    // sign.
    if (Format[i] == '%' && i + 1 < Format.size()) {
      if (Format[i + 1] == 's') {
        if (next < Args.size()) out += Args[next];
        ++next;
        ++i;
        continue;
      }
      if (Format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += Format[i];
  }
  return out;
}

// ----- Construction ---------------------------------------------------------------

TForm2::TForm2(TOptions Options) : opt_(std::move(Options)) {
  // Entered before Build, so that Form2() already answers while the steps run, the modal login
  // dialog among them.
  g_form2 = this;
  Build();
}

void TForm2::Build() {
  if (opt_.BeforeTexts) opt_.BeforeTexts();
  // 1. the skinned borderless base form
  Step(1);
  // 2. the chip counter, the round's stake and the connection
  ChipCount = 0;
  RoundStake = 0;
  FNet = std::make_unique<Tkesh_NetMng>(std::move(opt_.Net));
  Step(2);
  // 3. initial values
  SelectedChip = kStartChip;
  BankerDeposit = 10000;
  BankerID = 0;
  Step(3);
  // 4. the game state and Global.ini
  FCommon = std::make_unique<TKeshCommon>();
  FCommon->AppPath = sFunction().GetAppPath();
  FCommon->SkinPath = FCommon->AppPath + "pelu\\skin\\";
  FCommon->SoundOn = true;
  FCommon->LoadGlobalIni();
  FNet->ServerIP = FCommon->ServerIP;
  Step(4);
  // 5. the banker queue's places
  for (auto& n : QueueNames) n.clear();
  Step(5);
  // 6. the window's icon
  const Utf8String icon = FCommon->AppPath + "pelu\\vaviru.ico";
  if (!LoadIconFile(plat::ResolvePath(icon))) Log("LoadIcon missing: " + icon);
  Step(6);
  // 7. the chip picture bank
  FChips = std::make_unique<TChipsMng>(FCommon->SkinPath + "jel_jetton.bmp");
  Step(7);
  // 8. the fixed frame at its one size, centred by its client size
  Fixed = true;
  const plat::Rect screen = plat::ScreenRect();
  SetBounds(screen.Left + (screen.Width() - (kWidth - 2 * kBorder)) / 2,
            screen.Top + (screen.Height() - (kHeight - 2 * kBorder)) / 2, kWidth, kHeight);
  BuildTitleBar(FCommon->SkinPath);
  SetFramePicture(FCommon->SkinPath + "main.bmp");
  Step(8);
  // 9. the small ini files beside the program
  ReadSettings();
  Step(9);
  // 10. the title
  if (L_Caption()) L_Caption()->SetCaption(A("星轨车会"));
  Step(10);
  // 11. the table's background
  BackImage = D2().Add<TD2_Image>();
  BackImage->SetLeftTop(2, 26);
  if (!BackImage->LoadPicture(FCommon->SkinPath + "back.jpg")) Log("picture missing: back.jpg");
  BackImage->Bitmap().SetMasterAlpha(255);
  // The table picture is a JPEG, opaque: it is copied, not blended, under
  // what moves over it.
  BackImage->Bitmap().SetDrawMode(plat::DrawMode::Opaque);
  Step(11);
  // 12. the random generator from the clock
  random_.seed(static_cast<std::uint32_t>(plat::GetTickCount64()));
  Step(12);
  // 13. the sound bank
  FMixer = std::make_unique<plat::SoundOutput>(opt_.Sound);
  FWave = std::make_unique<TKeshWave>(*FMixer);
  FWave->Play("Start1", true);
  Step(13);
  // 14. the login
  if (opt_.Params.empty())
    LoginByDialog();
  else
    LoginByParam();
  Step(14);
  // A cancelled dialog or a bad command line leaves the pump, the layers and the timers null,
  // which is why FormDestroy tests them before use.
  if (quitting_) return;  // nothing else is built: the program ends
  // 15. the message pump
  FPump = std::make_unique<Tkesh_PackPump>(*FNet);
  // Filled as soon as the pump exists, because an empty handler drops its message. The table's
  // layers come a step later, so DoLoginAns and ShowDeskState test for layers that are still null.
  FillHandlers();
  Step(15);
  // 16. the table's layers
  BuildTableLayers();
  Step(16);
  // 17. the two panels, hidden
  BetAnsScreen = std::make_unique<TKeshBetAnsScreen>(D2(), FCommon->SkinPath);
  BetAnsScreen->SetBounds({360, 280, 360 + TKeshBetAnsScreen::kWidth, 280 + TKeshBetAnsScreen::kHeight});
  BetAnsScreen->Show(false);
  EndScreen = std::make_unique<TKeshEndScreen>(D2(), FCommon->AppPath);
  EndScreen->SetBounds({360, 280, 660, 400});
  EndScreen->Show(false);
  Step(17);
  // 18. the first chip
  SelectChip(1);
  Step(18);
  // 19. the automatic banker queueing box
  CheckBox2.SetParent(this);
  CheckBox2.SetBounds(kBorder + 490, kBorder + 30, 67, 17);
  CheckBox2.SetCaption(u"自动排庄");
  CheckBox2.SetColor(0xFF323232u);
  plat::Font32 f = CheckBox2.Font();
  f.Color = 0xFFFFFF;
  CheckBox2.SetFont(f);
  Step(19);
}

void TForm2::ReadSettings() {
  const Utf8String& app = FCommon->AppPath;
  const plat::IniFile shows(plat::ResolvePath(app + "peluShows.ini"));
  AnnounceType = static_cast<int>(shows.ReadInteger("config", "type", 0));
  const plat::IniFile onebet(plat::ResolvePath(app + "peluOnebet.ini"));
  for (int k = 1; k <= kChips; ++k)
    ChipValues[static_cast<std::size_t>(k)] =
        onebet.ReadFloat("config", std::to_string(k), kDefaultChips[k - 1]);
  const plat::IniFile last(plat::ResolvePath(app + "pelu_lastbet.ini"));
  ShowAll = last.ReadInteger("config", "IsShowAll", 1) == 1;
}

TD2_Lable* TForm2::AddText(int X, int Y, int W, int H, std::uint32_t Color, int Size, bool Bold) {
  TD2_Lable* l = D2().Add<TD2_Lable>();
  l->SetLocation({double(X), double(Y), double(X + W), double(Y + H)});
  l->Font.Color = Color;
  l->Font.Size = Size;
  l->Font.Bold = Bold;
  return l;
}

void TForm2::BuildTableLayers() {
  TD2_Manager& m = D2();
  const Utf8String& skin = FCommon->SkinPath;
  // An area's four layers are made together and kept under the area's number in four arrays. The
  // click lambdas capture a by value, so a button still knows its area after the loop has ended.
  for (int a = 0; a < kesh::kAreas; ++a) {
    const TAreaPlace& p = kAreaPlaces[a];
    const auto i = static_cast<std::size_t>(a);
    TD2_Button* b = m.Add<TD2_Button>();
    b->SetLeftTop(p.Bx, p.By);
    b->LoadStrip(skin + p.Picture, 4);
    b->Name = std::string("B_Bet") + std::to_string(a);
    b->OnClick = [this, a](TD2_Base*) { BetClick(a); };
    BetButtons[i] = b;
    Td2_Num* own = m.Add<Td2_Num>();
    own->SetLeftTop(p.Ox, p.Oy);
    own->LoadDigits(skin + "num.bmp");
    own->SetValue(0);
    OwnNums[i] = own;
    Td2_Num* all = m.Add<Td2_Num>();
    all->SetLeftTop(p.Ax, p.Ay);
    all->LoadDigits(skin + "Allnum.bmp");
    all->SetValue(0);
    AllNums[i] = all;
    TD2_Button* c = m.Add<TD2_Button>();
    c->SetLeftTop(p.Cx, p.Cy);
    c->LoadStrip(skin + "ChipInc.bmp", 4);
    c->OnClick = [this, a](TD2_Base*) { ClearMyBetClick(a); };
    ClearButtons[i] = c;
  }
  for (int k = 1; k <= kChips; ++k) {
    TD2_Button* b = m.Add<TD2_Button>();
    b->SetLeftTop(kChipLefts[k - 1], 526);
    b->LoadStrip(skin + kChipPictures[k - 1], 4);
    b->OnClick = [this, k](TD2_Base*) { SelectChip(k); };
    ChipButtons[static_cast<std::size_t>(k)] = b;
  }
  L_Balance = AddText(262, 61, 120, 14, 0xFFFF00, 9, false);
  L_Name = AddText(262, 40, 120, 14, 0xFFFF00, 9, false);
  B_Repeat = m.Add<TD2_Button>();
  B_Repeat->SetLeftTop(286, 536);
  B_Repeat->LoadStrip(skin + "xuya.bmp", 4);
  B_Repeat->OnClick = [this](TD2_Base*) { RepeatLastBets(); };
  CheckBox1.SetParent(this);
  // One pixel wider than the designer's 13: the toolkit's check mark needs 14.
  CheckBox1.SetBounds(kBorder + 464, kBorder + 157, 14, 14);
  L_Repeat = AddText(477, 158, 90, 14, 0xFFFFFF, 9, false);
  L_Repeat->SetCaption(A("自动重复上轮"));
  B_OkMarker = m.Add<TD2_Button>();
  B_OkMarker->SetLeftTop(563, 150);
  B_OkMarker->LoadStrip(skin + "ok.bmp", 4);
  ClockTens = m.Add<Td2_10Num>();
  ClockTens->SetLeftTop(362, 150);
  ClockTens->LoadDigits(skin + "numclock.bmp");
  ClockUnits = m.Add<Td2_10Num>();
  ClockUnits->SetLeftTop(378, 150);
  ClockUnits->LoadDigits(skin + "numclock.bmp");
  L_Status = AddText(297, -90, 75, 500, 0xFF0000, 11, true);
  L_Status->Align = TD2_Lable::laCenter;
  Counter = m.Add<Td2_10Num>();
  Counter->SetLeftTop(506, 69);
  Counter->LoadDigits(skin + "num2.bmp");
  L_Warning = AddText(150, 200, 300, 16, 0xFF0000, 9, false);
  L_Warning->SetVisible(false);
  // The operator's desk switch, shown to user 10000 only.
  B_DeskSwitchOff = m.Add<TD2_Button>();
  B_DeskSwitchOff->SetLeftTop(715, 585);
  B_DeskSwitchOff->LoadStrip(skin + "B_GameAudioEffect_close.bmp", 4);
  B_DeskSwitchOff->SetVisible(false);
  B_DeskSwitchOff->OnClick = [this](TD2_Base*) { DeskSwitchOffClick(); };
  B_DeskSwitchOn = m.Add<TD2_Button>();
  B_DeskSwitchOn->SetLeftTop(715, 584);
  B_DeskSwitchOn->LoadStrip(skin + "B_GameAudioEffect_open.bmp", 4);
  B_DeskSwitchOn->SetVisible(false);
  B_DeskSwitchOn->OnClick = [this](TD2_Base*) { DeskSwitchOnClick(); };
  // The chat history: read-only, no border, white text on dark grey.
  ChatBox.SetParent(this);
  ChatBox.SetBounds(kBorder + 380, kBorder + 530, 360, 44);
  ChatBox.SetReadOnly(true);
  ChatBox.SetColor(0xFF3F3F3Fu);
  plat::Font32 cf = ChatBox.Font();
  cf.Name = u"Tahoma";
  cf.Size = 8;
  cf.Color = 0xFFFFFF;
  ChatBox.SetFont(cf);
  BuildDrawLayers();
  BuildBankLayers();

  // The timers, disabled; those without an interval of their own tick each second.
  const auto timer = [](std::unique_ptr<TsTimer>& t, Cardinal ms, TsTimerProc fn) {
    t = std::make_unique<TsTimer>();
    t->SetEnabled(false);
    t->SetInterval(ms);
    t->SetOnTimer(std::move(fn));
  };
  timer(timer1, 1000, plat::Method(this, &TForm2::timer1Timer));
  // The 10 ms do not time a step: StartDraw, the one place that enables Tmo, sets 300 ms first.
  timer(Tmo, 10, plat::Method(this, &TForm2::TmoTimer));
  timer(tmr1, 1000, plat::Method(this, &TForm2::tmr1Timer));
  timer(Timer_Mengban, 200, plat::Method(this, &TForm2::Timer_MengbanTimer));
  timer(Timer_JinBiBuzu, 1000, plat::Method(this, &TForm2::Timer_JinBiBuzuTimer));
  timer(timer_dianzhangok, 1000, plat::Method(this, &TForm2::timer_dianzhangokTimer));
  timer(T_showmaneger, 1000, plat::Method(this, &TForm2::T_showmanegerTimer));
  timer(MarqueeTimer, 50, plat::Method(this, &TForm2::MarqueeTick));
  if (logged_in_) timer1->SetEnabled(true);  // the answer came during construction
}

void TForm2::FillHandlers() {
  kesh::TKeshHandlers& h = FPump->Handlers;
  h.DoLoginAns = [this](const kesh::TKeshLoginAns& a) { DoLoginAns(a); };
  h.DoCounter = [this](const kesh::TKeshCounter& c) { DoCounter(c); };
  h.DoCoinsAns = [this](const kesh::TKeshCoinsAns& c) { DoCoinsAns(c); };
  h.DoDeskState = [this](const kesh::TKeshDesk& d) { DoDeskState(d); };
  h.DoBetAns = [this](const kesh::TKeshBetAns& a) { DoBetAns(a); };
  h.DoRoundResult = [this](const kesh::TKeshRoundResult& r) { DoRoundResult(r); };
  h.DoBetNotify = [this](const kesh::TKeshBetNotify& n) { DoBetNotify(n); };
  h.DoGameInfo = [this](const kesh::TKeshGameInfo& g) { DoGameInfo(g); };
  h.DoBankerInfo = [this](const kesh::TKeshBankerInfo& b) { DoBankerInfo(b); };
  h.DoBankerList = [this](const kesh::TKeshBankerList& b) { DoBankerList(b); };
  h.DoApplyBankerAns = [this](const kesh::TKeshApplyAns& a) { DoApplyBankerAns(a); };
  h.DoQueueList = [this](const kesh::TKeshQueue& q) { DoQueueList(q); };
  h.DoBecomeBanker = [this](const kesh::TKeshBecomeBanker& b) { DoBecomeBanker(b); };
  h.DoNewBanker = [this](const kesh::TKeshBankerList& b) { DoNewBanker(b); };
  h.DoResignAns = [this](const kesh::TKeshResignAns& r) { DoResignAns(r); };
  h.DoBankerOff = [this](const kesh::TKeshBankerOff& b) { DoBankerOff(b); };
  h.DoWinnerList = [this](const kesh::TKeshWinnerList& w) { DoWinnerList(w); };
  h.DoChat = [this](const kesh::TKeshChat& c) { DoChat(c); };
}

TForm2::~TForm2() {
  FormDestroy();
  if (g_form2 == this) g_form2 = nullptr;
}

// The order matters. The pump stops first so that it delivers nothing to a half dismantled form,
// the logout needs FNet alive, and the timers stop before FWave and FCommon, which their handlers
// use, are gone. FPump was built on FNet and FWave on FMixer, so each goes before what it uses.
void TForm2::FormDestroy() {
  if (FPump) FPump->SetEnabled(false);
  // The logout only after a login went out: a cancelled start sends nothing.
  if (login_sent_ && FNet) FNet->SendLogout();
  for (auto* t : {&timer1, &Tmo, &tmr1, &Timer_Mengban, &Timer_JinBiBuzu, &timer_dianzhangok, &T_showmaneger,
                  &MarqueeTimer})
    if (*t) (*t)->SetEnabled(false);
  BetAnsScreen.reset();
  EndScreen.reset();
  FPump.reset();
  FNet.reset();
  FWave.reset();
  FMixer.reset();
  FLoginForm.reset();
  FCommon.reset();
}

void TForm2::Quit(int Code) {
  // quitting_ lets Build stop after a login that came to nothing. An exit code of 0 may still be
  // replaced by a later call, a code other than 0 may not, so the first failure is the one
  // reported.
  quitting_ = true;
  if (exit_code_ == 0) exit_code_ = Code;
  if (opt_.Terminate) opt_.Terminate();
}

void TForm2::Close() {
  Hide();
  Quit(0);
}

void TForm2::Log(const std::string& Text) { QzLog(Text); }

// ----- Login -----------------------------------------------------------------------

void TForm2::LoginByDialog() {
  FLoginForm = std::make_unique<TFrmLoginForm>(plat::AnsiToUtf8(FCommon->ServerHost));
  const int r = FLoginForm->ShowModal();
  if (r != plat::mrOk) {
    FLoginForm.reset();
    Quit(0);
    return;
  }
  FNet->ServerIP = Str2IP(plat::ToAnsi(FLoginForm->E_IP.Text()));
  FNet->ServerPort = Tkesh_NetMng::kServerPort;
  Cardinal id = 0;
  TFrmLoginForm::ParseUserId(FLoginForm->E_UserId.Text(), id);
  const AnsiString password = plat::ToAnsi(FLoginForm->E_Password.Text());
  FLoginForm.reset();
  FNet->SendLogin(id, password);
  // From here on FormDestroy sends a logout. A cancelled dialog returned earlier and leaves this
  // unset.
  login_sent_ = true;
  FNet->UserID = id;
}

void TForm2::LoginByParam() {
  const TPeluCmdLine c = ParsePeluCmdLine(opt_.Params.front());
  if (!c.UserOk) {
    Log("LoginByParam: the user id of the command line is no number");
    plat::Dialogs().ShowMessage({plat::ApplicationTitle(), u"请输入正确的用户名！", plat::MessageIcon::Error});
    Quit(kExitBadCmdLine);
    return;
  }
  FNet->UserID = c.UserID;
  FNet->Password = c.Password;
  FNet->ServerIP = c.ServerIP;
  FNet->ServerPort = Tkesh_NetMng::kServerPort;
  FNet->SendLogin(c.UserID, c.Password);
  login_sent_ = true;
}

// Gives 0 when there is no connection object, as after FormDestroy. BankerID uses 0 for the
// system's bank, so a comparison of the two must rule out 0 first, as IsBanker does.
Cardinal TForm2::UserID() const { return FNet ? FNet->UserID : 0; }

void TForm2::DoLoginAns(const kesh::TKeshLoginAns& A) {
  // A second answer would replace the session and the balance of a running table, so it is
  // dropped, whatever its result.
  if (logged_in_) {
    Log("DoLoginAns: already logged in, answer ignored");
    return;
  }
  if (A.Result != 0) {
    plat::Dialogs().ShowMessage(
        {plat::ApplicationTitle(), u"登录失败,用户名或密码错误！", plat::MessageIcon::Error});
    Quit(0);
    return;
  }
  FNet->SessionID = A.Session;
  if (A.DeskValid)
    Desk = A.Desk;
  else
    Log("DoLoginAns: desk state with cells outside the track left out");
  FCommon->User = A.User;
  FCommon->PrevCoins = FCommon->User.Coins;
  caption_ = plat::FromUtf8("pelu-" + std::to_string(UserID()));
  GetWindow().SetTitle(caption_);
  logged_in_ = true;
  Show();
  FormShow();
  ShowDeskState();
  SetBalanceText(FormatCoins(FCommon->User.Coins));
  if (L_Name) L_Name->SetCaption(FCommon->User.NickName);
  Countdown = Desk.RemainMs / 1000;
  if (timer1) timer1->SetEnabled(true);
  // Login in the middle of a draw: Drawing is set without DrawPending, so timer1Timer keeps the
  // drawing text but starts no lamp run, and the lamp is put straight on the winning cell.
  if (Desk.State == 1) {
    FCommon->Drawing = true;
    PlaceLampOnWinCell();
  }
  Log("Logined");
  FNet->SendGameInfoRequest();
  FNet->SendBankerListRequest();
  if (UserID() == 10000 && B_DeskSwitchOff) B_DeskSwitchOff->SetVisible(true);
  FWave->Play("BeiJing", true);
  // the table is up: pictures decoded ahead of it are not needed again
  DropPreloadedPictures();
}

void TForm2::FormShow() {
  if (timer1) timer1->SetEnabled(true);
}

// The window keeps its one size: it was set once at construction.
void TForm2::FormPaint() {
  if (Width() != kWidth || Height() != kHeight) SetBounds(Left(), Top(), kWidth, kHeight);
}

void TForm2::FormResize() {
  const plat::Rect screen = plat::ScreenRect();
  SetBounds(screen.Left + (screen.Width() - ClientWidth()) / 2, screen.Top + (screen.Height() - ClientHeight()) / 2,
            Width(), Height());
}

// ----- Helpers -----------------------------------------------------------------------

AnsiString TForm2::FormatCoins(double V) const {
  if (!std::isfinite(V)) return "0";
  // Whole coins without separators, because BalanceValue must be able to parse the text again:
  // 12.7 gives 13. The buffer holds even the largest double with its 309 digits. A small negative
  // such as -0.3 prints as -0 and is turned into 0.
  char b[400];
  std::snprintf(b, sizeof b, "%.0f", V);
  std::string s = b;
  if (s == "-0") s = "0";
  return s;
}

double TForm2::BalanceValue() const {
  if (!L_Balance) return 0;
  // The caption is the balance, so what is written there must be a plain number: "1,000" or an
  // empty text counts as 0 coins, and BetClick then refuses.
  const std::string& t = L_Balance->Caption;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return 0;
  return v;
}

// Strictly more than X, where TakeCoins accepts an equal balance. BetClick asks both, so with 1000
// coins left a chip of 1000 is refused.
bool TForm2::HasCoinsFor(double X) const { return BalanceValue() > X; }

bool TForm2::TakeCoins(double X) {
  const double v = BalanceValue();
  if (v < X) return false;
  // Only the caption changes. FCommon->User.Coins stays as it is until a message sets it, so the
  // two differ while bets are on their way.
  SetBalanceText(FormatCoins(v - X));
  return true;
}

void TForm2::SetBalanceText(const AnsiString& Text) {
  if (L_Balance) L_Balance->SetCaption(Text);
}

void TForm2::ShowWarning(const AnsiString& Text) {
  if (!L_Warning) return;
  L_Warning->SetCaption(Text);
  Timer_JinBiBuzu->SetEnabled(true);
}

void TForm2::Timer_JinBiBuzuTimer(TsTimer*) {
  // One tick a second: shown at tick 1, hidden at tick 4, so a warning stands for about three
  // seconds. The count returns to 0 for the next one.
  ++warning_count_;
  if (warning_count_ == 1) L_Warning->SetVisible(true);
  if (warning_count_ >= 4) {
    L_Warning->SetVisible(false);
    Timer_JinBiBuzu->SetEnabled(false);
    warning_count_ = 0;
  }
}

// B_OkMarker is not switched here, because its state has a meaning of its own: enabled means that
// the user's stakes have not been confirmed yet, and timer1Timer reads that at the end of betting.
void TForm2::SetBetControls(bool Enabled) {
  for (auto* b : BetButtons) b->SetEnabled(Enabled);
  B_Repeat->SetEnabled(Enabled);
  for (auto* b : ClearButtons) b->SetEnabled(Enabled);
}

void TForm2::ResetStakes() {
  for (auto* n : OwnNums) n->SetValue(0);
  for (auto* n : AllNums) n->SetValue(0);
  // counted_ must go together with the numbers of all players: DoBetAns subtracts it from them,
  // and a leftover from the last round would be taken off the new one. MyBets is not cleared here;
  // timer1Timer does that beside this call.
  counted_.clear();
}

void TForm2::ShowClock(bool Visible) {
  ClockTens->SetVisible(Visible);
  ClockUnits->SetVisible(Visible);
  if (Visible) {
    ClockTens->SetValue(Countdown / 10);
    ClockUnits->SetValue(Countdown % 10);
  }
}

AnsiString TForm2::ErrorText(int Code, bool FiveNamed) const {
  switch (Code) {
    case 1: return A("下注金额不能为空!");
    case 2: return A("请不要重复下注!");
    case 3: return A("下注金额超过最大限额!");
    case 4: return A("店长自己不能押注!");
    // With FiveNamed false the break leads to the last line, so code 5 and codes without a case
    // give the text about too few coins. DoBetNotify passes true, DoBetAns false.
    case 5: if (FiveNamed) return A("押注超额，本次押注失败!"); break;
    case 6: return A("开奖时间不能押注!");
    default: break;
  }
  return A("金币不足！");
}

// ----- Round clock -------------------------------------------------------------------

void TForm2::timer1Timer(TsTimer*) {
  try {
    // automatic banker queueing
    if (CheckBox2.Checked() && B_Apply && B_Apply->Visible()) ApplyBanker();
    // The betting seconds, on a count that falls by one a tick. With 40 s announced, the chips go
    // at 40 to 37, the stakes are reset and the controls open at 39, the last bets are repeated at
    // 5 if the box is ticked and saved at 2, and betting closes from 1 down. Steps tested with ==
    // run on a single value, so a desk state that starts below 39 passes over the reset.
    if (Desk.State == 0) {
      // The count is lowered even after it has run out; this holds the clock at 00 until the
      // server announces the next state.
      if (Countdown < 0) Countdown = 0;
      L_Status->SetCaption("");
      ShowClock(true);
      if (Countdown > 36 && Countdown <= 40) RemoveChips();
      if (Countdown == 39) {
        ResetStakes();
        SetBetControls(true);
        B_OkMarker->SetEnabled(true);
        FCommon->ClearMyBets();
      }
      // Three ticks after the repetition at 5, so the repeated bets that were accepted by then
      // stand in MyBets and are saved as well.
      if (Countdown == 2) SaveLastBets();
      if (Countdown == 5) {
        FWave->Play("TimeOver", true);
        if (CheckBox1.Checked()) RepeatLastBets();
      }
      if (Countdown <= 1) {
        SetBetControls(false);
        // Still enabled means that no DoBetAns confirmed the stakes this round, so the user's own
        // numbers are wiped.
        if (B_OkMarker->Enabled)
          for (auto* n : OwnNums) n->SetValue(0);
        B_OkMarker->SetEnabled(false);
      }
    } else if (Desk.State == 1) {
      // DrawPending is set by DoDeskState and used up by this one tick, so a draw starts the lamp
      // once, however many ticks the state lasts.
      if (FCommon->DrawPending) {
        StartDraw();
        FCommon->DrawPending = false;
        L_Status->SetCaption(A(kStatusDrawing));
        ShowClock(false);
        if (BankerID > 0) {
          // The round count lives in the caption; a caption that is no number counts as 0, so the
          // next value is 1.
          const auto n = Decimal<std::int64_t>(L_BankerRounds->Caption).value_or(0);
          L_BankerRounds->SetCaption(std::to_string(n + 1));
        }
      } else {
        if (!FCommon->Drawing) L_Status->SetCaption("");
        if (Countdown > 0 && Countdown <= 10) ShowClock(true);
        if (Countdown == 1) {
          ResetStakes();
          SetBetControls(true);
          B_OkMarker->SetEnabled(true);
          FCommon->ClearMyBets();
        }
      }
    }
  } catch (const std::exception& e) {
    Log(std::string("timer1Timer Error:") + e.what());
  } catch (...) {
    Log("timer1Timer Error");
  }
  // Outside the guard: a failing step never holds the clock.
  L_Status->Changed();
  --Countdown;
}

void TForm2::DoDeskState(const kesh::TKeshDesk& D) {
  Log("DoDeskStateChangeNotify");
  Desk = D;
  Countdown = D.RemainMs / 1000;
  // The lamp run is left to the next tick of timer1Timer; Drawing is set at once so that the
  // drawing text is kept. The server's remaining time is replaced by 25 seconds: 15000 ms would
  // give 15 and still end as 25.
  if (D.State == 1) {
    FCommon->DrawPending = true;
    FCommon->Drawing = true;
    Countdown = 25;
  }
  ShowDeskState();
}

void TForm2::ShowDeskState() {
  // BuildTableLayers creates L_Status after the clock digits, so a status label that exists also
  // means that ShowClock has its layers.
  if (!L_Status || Desk.State != 1) return;
  L_Status->SetCaption(A(kStatusDrawing));
  ShowClock(false);
}

void TForm2::DoCounter(const kesh::TKeshCounter& C) { Counter->SetValue(C.Value); }

// ----- Betting -------------------------------------------------------------------------

void TForm2::BetClick(int Area) {
  if (Area < 0 || Area >= kesh::kAreas) return;
  // The coins leave the shown balance before the request goes out. DoBetNotify gives the amount
  // back if the server refuses, and the stake numbers grow only when it accepts.
  if (!HasCoinsFor(SelectedChip) || !TakeCoins(SelectedChip)) {
    ShowWarning(A("金币不足！"));
    return;
  }
  FNet->SendBet(Area, SelectedChip);
}

void TForm2::SelectChip(int K) {
  if (K < 1 || K > kChips) return;
  // The chosen chip's button is the one disabled. This needs the layers and ChipValues, so
  // ReadSettings and BuildTableLayers come before it in Build.
  for (int k = 1; k <= kChips; ++k) ChipButtons[static_cast<std::size_t>(k)]->SetEnabled(k != K);
  SelectedChip = ChipValues[static_cast<std::size_t>(K)];
}

void TForm2::ClearMyBetClick(int Area) {
  if (Area < 0 || Area >= kesh::kAreas) return;
  OwnNums[static_cast<std::size_t>(Area)]->SetValue(0);
  // MyBets and the server's AreaTotals are in pair-index order, the number layers in area order;
  // kPair turns an area into its pair index. Nothing is sent: this changes only the local figures.
  FCommon->MyBets[static_cast<std::size_t>(kPair[Area])] = 0;
}

void TForm2::DoBetNotify(const kesh::TKeshBetNotify& N) {
  const bool mine = N.UserID == UserID();
  // N.Area may index the arrays in this branch alone, since its range is promised for accepted
  // bets; a refused one is handled by its amount.
  if (N.Error == 0) {
    FWave->Play("Bet", true);
    DropChip(N.Area, N.Amount);
    const auto a = static_cast<std::size_t>(N.Area);
    // Noted per user for DoBetAns, which swaps these provisional amounts for the confirmed totals.
    // The user's own bets are entered as well.
    counted_[N.UserID][a] += N.Amount;
    if (mine) {
      RoundStake += N.Amount;
      FCommon->MyBets[static_cast<std::size_t>(kPair[N.Area])] += N.Amount;
      OwnNums[a]->SetValue(OwnNums[a]->Value() + N.Amount);
      AllNums[a]->SetValue(AllNums[a]->Value() + N.Amount);
      if (N.Area == 0) {
        char b[64];
        std::snprintf(b, sizeof b, ">> %0.f", OwnNums[0]->Value());
        Log(b);
      }
    } else {
      AllNums[a]->SetValue(AllNums[a]->Value() + N.Amount);
    }
  } else if (mine) {
    // The refused bet's own amount comes back, whatever chip is selected now.
    SetBalanceText(FormatCoins(BalanceValue() + N.Amount));
    ShowWarning(ErrorText(N.Error, true));
  }
}

void TForm2::DoBetAns(const kesh::TKeshBetAns& A) {
  const bool mine = A.UserID == UserID();
  if (A.Result == 0) {
    if (mine) {
      FCommon->User.Coins = A.Coins;
      SetBalanceText(FormatCoins(A.Coins));
      // The answer's total is the round's stake: the notifications of the
      // same bets counted it already.
      RoundStake = A.Total;
      for (int a = 0; a < kesh::kAreas; ++a) {
        const double v = A.AreaTotals[static_cast<std::size_t>(kPair[a])];
        OwnNums[static_cast<std::size_t>(a)]->SetValue(v);
      }
      AddChatLine(::A(kSystemName), ::A("恭喜你投注成功！总投注金额:") + FormatCoins(A.Total) + ::A("！"));
      // The disabled marker tells timer1Timer to leave the user's numbers alone, and the controls
      // stay shut until its next reset.
      B_OkMarker->SetEnabled(false);
      SetBetControls(false);
    }
    // The bettor's confirmed totals take the place of what the bet
    // notifications of the same stakes added already.
    if (ShowAll) {
      // An area with 3000 counted from notifications and 5000 confirmed gains 5000 - 3000 = 2000,
      // and counted becomes 5000; the same answer again then adds 0.
      auto& counted = counted_[A.UserID];
      for (int a = 0; a < kesh::kAreas; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const double v = A.AreaTotals[static_cast<std::size_t>(kPair[a])];
        AllNums[i]->SetValue(AllNums[i]->Value() + v - counted[i]);
        counted[i] = v;
      }
    }
    for (int a = 0; a < kesh::kAreas; ++a) DropChip(a, A.AreaTotals[static_cast<std::size_t>(kPair[a])]);
    FWave->Play("Bet", true);
  } else if (mine) {
    ShowWarning(ErrorText(A.Result, false));
    for (auto* n : OwnNums) n->SetValue(0);
    FCommon->ClearMyBets();
    B_OkMarker->SetEnabled(true);
  }
}

void TForm2::DoCoinsAns(const kesh::TKeshCoinsAns& C) {
  BetAnsScreen->SetResult(C.Result == 0);
  BetAnsScreen->Show(true);
  FCommon->User.Coins = C.Coins;
  SetBalanceText(FormatCoins(C.Coins));
}

void TForm2::DropChip(int Area, double Amount) {
  if (Area < 0 || Area >= kesh::kAreas) return;
  // A chip is a layer that stays until RemoveChips; above this limit further chips are left out
  // while the numbers go on counting.
  if (D2().LayerCount() > kMaxLayers) {
    Log("max 2500");
    return;
  }
  const TD2_Button* b = BetButtons[static_cast<std::size_t>(Area)];
  TD2_Image* chip = D2().Add<TD2_Image>();
  // The prefix _name is what RemoveChips looks for, so a layer of another kind must not carry it.
  chip->Name = "_name" + std::to_string(ChipCount + 1);
  // With a button from 90 to 210 the chip's left edge falls between 90 and 159, which leaves 51
  // pixels to the right edge. A uniform_int_distribution needs a lower bound not above the upper
  // one, hence the test for narrow buttons.
  const int left = b->Left(), right = b->Left() + b->Width(), top = b->Top();
  // A button narrower than a chip's room puts the chip at its left.
  const int x = right - 50 > left ? std::uniform_int_distribution<int>(left, right - 51)(random_) : left;
  const int y = std::uniform_int_distribution<int>(top + 20, top + 79)(random_);
  // The largest chip not above the amount: with the default values 25000 fails at 10000000,
  // 1000000 and 100000 and stops at 10000, so k is 2. An amount below the second chip gets chip 1.
  int k = 1;
  for (int c = kChips; c >= 2; --c)
    if (Amount >= ChipValues[static_cast<std::size_t>(c)]) {
      k = c;
      break;
    }
  // placed before it has a picture: nothing to repaint where it was made
  chip->SetLeftTop(x, y);
  // One picture per chip value is made on first use and shared by the chips on the table, so many
  // layers need no copies of it. It must not be changed after that, or chips already lying there
  // would change with it.
  auto& shared = chipFaces_[static_cast<std::size_t>(k)];
  if (!shared) {
    auto made = std::make_shared<plat::TBitmap32>();
    static_cast<plat::Bitmap32&>(*made) = ChipButtons[static_cast<std::size_t>(k)]->StateBitmap(0);
    made->SetDrawMode(plat::DrawMode::Blend);
    shared = std::move(made);
  }
  if (!shared->Empty()) chip->SharePicture(shared);
  chip->FitToBitmap();
  ++ChipCount;
}

void TForm2::RemoveChips() {
  TD2_Manager& m = D2();
  // Backwards, because a deletion moves the layers behind it one index down, and going forwards
  // would skip one each time. A layer that throws is passed over so that the rest still go.
  for (int i = m.LayerCount() - 1; i >= 0; --i) {
    TD2_Base* l = m.Layer(i);
    try {
      if (l && l->Name.compare(0, 5, "_name") == 0) m.Delete(l);
    } catch (...) {
    }
  }
  ChipCount = 0;
}

void TForm2::SaveLastBets() {
  plat::IniFile ini(plat::ResolvePath(FCommon->AppPath + "pelu_lastbet.ini"));
  for (int a = 0; a < kesh::kAreas; ++a)
    ini.WriteFloat("config", kLastBetKeys[a], FCommon->MyBets[static_cast<std::size_t>(kPair[a])]);
  if (const int err = ini.Save(); err != 0) Log("SaveLastBets: pelu_lastbet.ini not written, error " + std::to_string(err));
  FCommon->ClearMyBets();
}

void TForm2::RepeatLastBets() {
  // Switched off first, so the button works once until SetBetControls(true) enables it again, also
  // after a refusal for lack of coins.
  B_Repeat->SetEnabled(false);
  const plat::IniFile ini(plat::ResolvePath(FCommon->AppPath + "pelu_lastbet.ini"));
  std::array<double, kesh::kAreas> v{};
  double sum = 0;
  for (int a = 0; a < kesh::kAreas; ++a) {
    v[static_cast<std::size_t>(a)] = ini.ReadFloat("config", kLastBetKeys[a], 0);
    sum += v[static_cast<std::size_t>(a)];
  }
  // The sum of the eight bets must be covered before the first is sent, so a repetition does not
  // run out of coins half way. Written as !(a > b), the test also refuses a sum that is NaN.
  if (!(BalanceValue() > sum)) {
    ShowWarning(A("金币不足！"));
    return;
  }
  for (int a = 0; a < kesh::kAreas; ++a)
    if (TakeCoins(v[static_cast<std::size_t>(a)])) FNet->SendBet(a, v[static_cast<std::size_t>(a)]);
}

// ----- Round result -------------------------------------------------------------------

void TForm2::FreeResultPanel() {
  TD2_Manager& m = D2();
  for (auto** l : {reinterpret_cast<TD2_Base**>(&ResultImage), reinterpret_cast<TD2_Base**>(&L_Won),
                   reinterpret_cast<TD2_Base**>(&L_Net), reinterpret_cast<TD2_Base**>(&L_Banker1),
                   reinterpret_cast<TD2_Base**>(&L_Banker2)}) {
    // Pointers are cleared along with their layers, so the method can run with no panel open, and
    // DumpState can read ResultImage as the sign of an open one.
    if (*l) m.Delete(*l);
    *l = nullptr;
  }
  tmr1->SetEnabled(false);
  tmr1_count_ = 0;
}

void TForm2::DoRoundResult(const kesh::TKeshRoundResult& R) {
  // A panel still shown gives way to the new one.
  FreeResultPanel();
  const Utf8String& skin = FCommon->SkinPath;
  ResultImage = D2().Add<TD2_Image>();
  ResultImage->SetLeftTop(200, 200);
  if (!ResultImage->LoadPicture(skin + "Game_Info.bmp")) Log("picture missing: Game_Info.bmp");
  ResultImage->Bitmap().SetMasterAlpha(240);
  L_Won = AddText(350, 330, 200, 22, 0xFFFF00, 14, true);
  L_Net = AddText(350, 270, 200, 22, 0xFFFF00, 14, true);
  // L_Banker1 lies on the same place as L_Net, so one of the two must be hidden: a player sees
  // L_Net, the banker L_Banker1.
  L_Banker1 = AddText(350, 270, 200, 22, 0xFFFF00, 14, true);
  L_Banker2 = AddText(350, 210, 200, 22, 0xFFFF00, 14, true);
  for (auto* l : {L_Won, L_Net, L_Banker1, L_Banker2}) l->SetCaption("0");
  L_Banker1->SetVisible(false);
  L_Banker2->SetVisible(false);

  SetBalanceText(FormatCoins(R.Coins));
  FCommon->User.Coins = R.Coins;
  // The round amount less the stake: 5000 on a stake of 3000 shows 2000, and a smaller amount than
  // the stake shows as a negative number. RoundStake may therefore be cleared only further down.
  L_Net->SetCaption(FormatCoins(R.RoundAmount - RoundStake));
  L_Net->SetVisible(true);
  L_BankerCoins->SetCaption(FormatCoins(R.BankerCoins));
  if (BankerID != 0 && BankerID == UserID()) {
    ResultImage->LoadPicture(skin + "Game_Infomaneger.bmp");
    ResultImage->Bitmap().SetMasterAlpha(240);
    L_Net->SetVisible(false);
    SetBalanceText("0");
    FCommon->User.Coins = 0;
    L_Banker1->SetCaption(FormatCoins(R.FigureB));
    L_Banker1->SetVisible(true);
    L_Banker2->SetCaption(FormatCoins(R.FigureA));
    L_Banker2->SetVisible(true);
  }
  tmr1->SetEnabled(true);
  ResultImage->SetVisible(true);
  L_Won->SetCaption(FormatCoins(R.Won));
  L_Won->SetVisible(true);
  RoundStake = 0;

  // With a = 2000 and p = 30, type 1 passes 2000, 600 and 1400, type 2 passes 2000 and 1400, type
  // 4 passes 2000 and 600. The order must match the %s marks of that type's content text.
  const double a = R.RoundAmount, p = R.Percentage;
  std::vector<AnsiString> args;
  switch (AnnounceType) {
    case 1: args = {FormatCoins(a), FormatCoins(p * a / 100), FormatCoins((100 - p) * a / 100)}; break;
    case 2: args = {FormatCoins(a), FormatCoins((100 - p) * a / 100)}; break;
    case 3: args = {FormatCoins(a)}; break;
    case 4: args = {FormatCoins(a), FormatCoins(p * a / 100)}; break;
    default: break;
  }
  AnnounceText.clear();
  if (AnnounceType >= 1 && AnnounceType <= 4) {
    // Read again for each result, so an edited text takes effect in the running program, while
    // AnnounceType was read once at the start. Type 2 uses the key content2.
    const plat::IniFile shows(plat::ResolvePath(FCommon->AppPath + "peluShows.ini"));
    AnnounceText = FormatShows(shows.ReadString("config", "content" + std::to_string(AnnounceType)).value_or(""), args);
  }
  if (a != 0) AddChatLine(::A(kSystemName), AnnounceText);
}

void TForm2::tmr1Timer(TsTimer*) {
  if (++tmr1_count_ < 5) return;
  FreeResultPanel();
}

// ----- The draw ------------------------------------------------------------------------------

void TForm2::BuildDrawLayers() {
  TD2_Manager& m = D2();
  const Utf8String& skin = FCommon->SkinPath;
  // The highlight over the winning area's bet button, hidden until a blink.
  Mengban = m.Add<TD2_Image>();
  if (!Mengban->LoadPicture(skin + "mengban.bmp")) Log("picture missing: mengban.bmp");
  Mengban->SetVisible(false);
  // The lamp, translucent, on the track's point (210, 116) until a draw.
  Lamp = m.Add<TD2_PathImage>();
  if (!Lamp->LoadPicture(skin + "a2.bmp")) Log("picture missing: a2.bmp");
  Lamp->Bitmap().SetMasterAlpha(180);
  Lamp->SetLeftTop(210 - Lamp->Width() / 2, 116 - Lamp->Height() / 2);
  for (int i = 0; i < kesh::kHistory; ++i) {
    TD2_Image* h = m.Add<TD2_Image>();
    h->SetLeftTop(25 + 32 * i, 581);
    HistoryImages[static_cast<std::size_t>(i)] = h;
  }
  B_SoundOff = AddButton(164, 62, "B_GameAudioEffect_close.bmp", true, [this] { SoundOffClick(); });
  B_SoundOn = AddButton(164, 63, "B_GameAudioEffect_open.bmp", false, [this] { SoundOnClick(); });
}

TD2_Button* TForm2::AddButton(int X, int Y, const char* Picture, bool Visible, std::function<void()> Click) {
  TD2_Button* b = D2().Add<TD2_Button>();
  b->SetLeftTop(X, Y);
  b->LoadStrip(FCommon->SkinPath + Picture, 4);
  b->SetVisible(Visible);
  b->OnClick = [Click = std::move(Click)](TD2_Base*) { Click(); };
  return b;
}

void TForm2::PlaceLamp(int Cell) {
  // A cell outside the track leaves the lamp where it is. The points of LampPath are centres,
  // hence half the picture's size is taken off.
  if (!Lamp || Cell < 0 || Cell >= kesh::kTrackCells) return;
  const TLampPoint& p = FCommon->LampPath[static_cast<std::size_t>(Cell)];
  Lamp->SetLeftTop(p.X - Lamp->Width() / 2, p.Y - Lamp->Height() / 2);
}

void TForm2::StartDraw() {
  // LampPos is not reset, so the run starts from the cell where the last one stopped. Elapsed
  // already holds the 300 ms that pass before the first step.
  Lamp->SetVisible(true);
  Phase = 0;
  Slowing = false;
  Tmo->SetInterval(300);
  Tmo->SetEnabled(true);
  Elapsed = 300;
}

// One step of the lamp. After the first step, phases 1 to 6 each take 44 ms off the interval, from
// 300 down to 36, and phase 7 keeps that speed until more than 3000 ms have been added up and the
// lamp stands on the winning cell. Phase 9 then adds 18 ms a step for one more lap of 32 cells,
// ends at 36 + 32 * 18 = 612 ms and stops on the winning cell, if that cell has not changed
// meanwhile.
void TForm2::TmoTimer(TsTimer*) {
  // The desk state's cell is checked on arrival (0..31); a 16011 during
  // the run moves the stop to its cell.
  const int win = Desk.WinCell;
  FWave->Play("Goto", false);
  FWave->Play("Goto", true);
  PlaceLamp(LampPos);
  if (Phase > 0 && Phase < 7) {
    ++Phase;
    Tmo->SetInterval(Tmo->GetInterval() - 44);
  }
  // Adds the nominal intervals, not measured time: after the first seven steps the sum is 1476,
  // and 43 more steps of 36 ms bring it to 3024.
  Elapsed += static_cast<int>(Tmo->GetInterval());
  // Phase 8 lasts no longer than this call: the block for the winning cell below turns it into 9
  // at once, so slowing begins on the next step, one full lap before the stop.
  if (Elapsed > 3000 && Phase == 7 && LampPos == win) Phase = 8;
  if (Phase == 9) {
    Tmo->SetInterval(Tmo->GetInterval() + 18);
    Slowing = true;
  }
  if (LampPos == win) {
    if (Phase == 9) {
      FNet->SendDrawDone();
      FNet->SendGameInfoRequest();
      FNet->SendWinnersRequest();
      Tmo->SetEnabled(false);
      Tmo->SetInterval(150);
      FCommon->Drawing = false;
      FWave->Play("KaiJiang", true);
      Timer_Mengban->SetEnabled(true);
      // If the server has gone back to the betting state during the run, timer1Timer already looks
      // after the text and the clock.
      if (Desk.State == 1) {
        L_Status->SetCaption("");
        ShowClock(true);
      }
      ShowHistory();
    } else if (Phase == 8) {
      Phase = 9;
    }
  }
  // The lamp moves on only while it runs: after the stop LampPos stays on the winning cell for the
  // next start.
  if (Tmo->GetEnabled()) {
    LampPos = (LampPos + 1) % kesh::kTrackCells;
    if (Phase == 0) Phase = 1;
  }
}

void TForm2::Timer_MengbanTimer(TsTimer*) {
  // At 200 ms a tick the highlight is visible on the odd counts 1 to 13 and hidden on the even
  // ones, seven flashes in all, and count 14 ends it. The place is worked out on count 1 alone, so
  // a change of Desk.WinCell during the blinking does not move it.
  ++BlinkCount;
  if (BlinkCount == 1) {
    const int win = Desk.WinCell;
    if (win >= 0 && win < kesh::kTrackCells) {
      const kesh::TKeshCell c = FCommon->CellTable[static_cast<std::size_t>(win)];
      const bool big = c.Row == 1;
      int left = -1, top = 0;
      // The row picks the upper or the lower button of a brand: brand 2 in row 1 gives 377, 181,
      // the place of area 2 in kAreaPlaces.
      switch (c.Brand) {
        case 0: left = big ? 90 : 91; top = big ? 182 : 324; break;
        case 1: left = 234; top = big ? 182 : 324; break;
        case 2: left = 377; top = big ? 181 : 323; break;
        case 3: left = 520; top = big ? 181 : 323; break;
        default: break;  // the highlight stays where it is
      }
      if (left >= 0) Mengban->SetLeftTop(left, top);
    }
    Mengban->SetVisible(true);
  } else if (BlinkCount >= 14) {
    BlinkCount = 0;
    Timer_Mengban->SetEnabled(false);
    Mengban->SetVisible(false);
  } else {
    Mengban->SetVisible(BlinkCount % 2 == 1);
  }
}

void TForm2::ShowHistory() {
  for (int i = 0; i < kesh::kHistory; ++i) {
    // The images run against the record: image 0 shows History[9] and image 9 shows History[0]. A
    // cell maps through CellTable to a file, brand 2 and row 1 to 2_1.bmp.
    const int cell = Desk.History[static_cast<std::size_t>(kesh::kHistory - 1 - i)];
    if (cell < 0 || cell >= kesh::kTrackCells) continue;
    const kesh::TKeshCell c = FCommon->CellTable[static_cast<std::size_t>(cell)];
    // AppPath ends in a backslash: the doubled one is the file system's to fold.
    const Utf8String file = FCommon->AppPath + "\\pelu\\skin\\" + std::to_string(c.Brand) + "_" +
                            std::to_string(c.Row) + ".bmp";
    TD2_Image* h = HistoryImages[static_cast<std::size_t>(i)];
    try {
      if (h->LoadPicture(file))
        h->Changed();
      else
        Log("history picture missing: " + file);
    } catch (...) {
      // one picture that fails leaves the others loading
    }
  }
}

void TForm2::DoGameInfo(const kesh::TKeshGameInfo& G) {
  FCommon->AreaBlock = G.AreaBlock;
  // The table is stored before ShowHistory, which looks up its pictures in it. ShowDrawRecords
  // also ends the winners mode, so FillWinners does nothing until ShowWinners is called.
  FCommon->CellTable = G.Cells;
  ShowHistory();
  ShowDrawRecords();
  Log("DoGetGameInfoAns ");
}

void TForm2::PlaceLampOnWinCell() { PlaceLamp(Desk.WinCell); }

void TForm2::SoundOffClick() {
  if (FCommon->SoundOn) {
    FCommon->SoundOn = false;
    FWave->Play("BeiJing", false);
  }
  B_SoundOn->SetVisible(true);
  B_SoundOff->SetVisible(false);
}

void TForm2::SoundOnClick() {
  if (!FCommon->SoundOn) {
    FCommon->SoundOn = true;
    FWave->Play("BeiJing", true);
  }
  B_SoundOff->SetVisible(true);
  B_SoundOn->SetVisible(false);
}

// ----- The bank ------------------------------------------------------------------------------

namespace {
const char* kSystemBank = "系统坐庄";

AnsiString Cut(const AnsiString& s, std::size_t Bytes) { return AnsiString(plat::CutAnsi(s, Bytes)); }
}  // namespace

void TForm2::BuildBankLayers() {
  TD2_Manager& m = D2();
  L_BankerName = AddText(80, 36, 120, 14, 0xFFFFFF, 9, false);
  L_BankerName->SetCaption(A(kSystemBank));
  L_BankerRounds = AddText(80, 53, 120, 14, 0xFFFFFF, 9, false);
  L_BankerRounds->SetCaption("0");
  L_BankerCoins = AddText(80, 70, 120, 14, 0xFFFFFF, 9, false);
  L_BankerCoins->SetCaption("0");
  // B_Apply and B_Resign stand on the same place, so code that shows one must hide the other, as
  // DoBecomeBanker and HideBankerControls do.
  B_Apply = AddButton(560, 32, "confirm.bmp", true, [this] { ApplyBankerClick(); });
  B_Resign = AddButton(560, 32, "B_DisposeManeger.bmp", false, [this] { ResignBankerClick(); });
  L_IamBanker = AddText(410, 30, 80, 22, 0xFFFF00, 15, true);
  L_IamBanker->SetCaption(A("我是店长"));
  L_IamBanker->SetVisible(false);
  L_DepositCaption = AddText(35, 580, 70, 14, 0xFFFF00, 9, false);
  L_DepositCaption->SetCaption(A("店长押金："));
  L_DepositCaption->SetVisible(false);
  L_Deposit = AddText(100, 580, 120, 14, 0xFFFF00, 9, false);
  L_Deposit->SetCaption("1000000");
  L_Deposit->SetVisible(false);
  L_ApplyNotice = AddText(200, 200, 200, 16, 0xFF0000, 9, false);
  L_ApplyNotice->SetCaption(A("店长申请成功！"));
  L_ApplyNotice->SetVisible(false);
  L_NewBanker = AddText(200, 200, 420, 30, 0xFFFF00, 20, true);
  L_NewBanker->SetCaption(A("恭喜新店长！"));
  L_NewBanker->SetVisible(false);
  B_QueueUp = AddButton(718, 32, "B_ManegerList_up.bmp", true, [this] { QueuePageUp(); });
  B_QueueDown = AddButton(718, 60, "B_ManegerList_down.bmp", true, [this] { QueuePageDown(); });
  for (int k = 0; k < kesh::kQueuePlaces; ++k) {
    // Places 1 to 5 and 6 to 10 share five lines: k = 7 gives 31 + 10 * 2 = 51, the line of k = 2.
    // They are made hidden, and the page methods show one half at a time.
    TD2_Lable* t = AddText(625, 31 + 10 * (k % 5), 90, 10, 0xFFFFFF, 9, false);
    t->SetVisible(false);
    QueueTexts[static_cast<std::size_t>(k)] = t;
  }
  // The winners line, above the table; a blue text that fades in and out.
  L_Marquee = m.Add<TD2_Lable2>();
  L_Marquee->SetLocation({0, 50, 877, 104});
  L_Marquee->Font.Color = 0x0000FF;
  L_Marquee->Font.Size = 25;
  L_Marquee->Font.Bold = true;
  L_Marquee->Align = TD2_Lable::laCenter;
  L_Marquee->Opacity = 0;
  // The records panel is kept but not shown: its header stands beside the
  // window, its texts are hidden (inside the window they would lie over the
  // table) and its mode buttons too; the program switches its modes. The
  // winners line is what the user sees of the winners.
  L_RecordsHeader = AddText(816, 420, 200, 16, 0x808080, 11, false);
  for (int i = 0; i < 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    RecordNames[u] = AddText(450 + 22 * i, 595, 80, 14, 0xFF0000, 10, false);
    RecordNames[u]->SetCaption(A("第0局"));
    RecordAmounts[u] = AddText(10 + 22 * i, 446, 80, 14, 0x000000, 9, false);
    RecordAmounts[u]->Align = TD2_Lable::laCenter;
    RecordThird[u] = AddText(10 + 22 * i, 446, 80, 14, 0x000000, 9, false);
    RecordThird[u]->Align = TD2_Lable::laRight;
    RecordThird[u]->SetCaption("X0");
    for (TD2_Lable* l : {RecordNames[u], RecordAmounts[u], RecordThird[u]}) l->SetVisible(false);
  }
  B_DrawRecords = AddButton(10, 10, "B_kjjl.bmp", false, [this] { ShowDrawRecords(); });
  B_Winners = AddButton(899, 380, "B_zjjl.bmp", false, [this] { ShowWinners(); });
  // The chat line and its send button.
  ChatInput.SetParent(this);
  ChatInput.SetBounds(kBorder + 381, kBorder + 588, 240, 21);
  ChatInput.SetMaxLength(255);
  ChatInput.OnKeyDown = [this](plat::NativeControl*, int& Key, unsigned) { ChatKeyDown(Key); };
  B_Send = AddButton(633, 585, "B_Send.bmp", true, [this] { SendChatLine(); });
}

// The test for 0 keeps the system's bank from matching a user id of 0, which UserID() gives
// without a connection.
bool TForm2::IsBanker() const { return BankerID != 0 && BankerID == UserID(); }

bool TForm2::Ask(const char* Utf8Text) {
  // The answer may take long: what arrives meanwhile waits for it in order.
  if (FPump) FPump->Hold();
  bool yes = false;
  try {
    yes = plat::Dialogs().AskYesNo({plat::ApplicationTitle(), plat::FromUtf8(Utf8Text), true});
  } catch (...) {
    // Released on the throwing path too; otherwise the pump would go on holding and the table
    // would get no more messages.
    if (FPump) FPump->Release();
    throw;
  }
  if (FPump) FPump->Release();
  return yes;
}

void TForm2::Tell(const char* Utf8Text) {
  if (FPump) FPump->Hold();
  try {
    plat::Dialogs().ShowMessage({plat::ApplicationTitle(), plat::FromUtf8(Utf8Text), plat::MessageIcon::Information});
  } catch (...) {
    if (FPump) FPump->Release();
    throw;
  }
  if (FPump) FPump->Release();
}

void TForm2::DoBankerInfo(const kesh::TKeshBankerInfo& B) {
  Log("DoDeskStateChangeNotify");
  // A holder other than 0 carries no name: the name shown stays.
  if (B.Holder == 0) L_BankerName->SetCaption(A(kSystemBank));
  L_BankerRounds->SetCaption(std::to_string(B.Rounds));
  L_BankerCoins->SetCaption(FormatCoins(B.Coins));
  BankerDeposit = B.Deposit;
  BankerID = B.BankerID;
}

void TForm2::ShowBankerFields(const AnsiString& Name, const kesh::TKeshBankerList& B) {
  L_BankerName->SetCaption(Name);
  L_BankerRounds->SetCaption(std::to_string(B.Rounds));
  L_BankerCoins->SetCaption(FormatCoins(B.Coins));
  BankerDeposit = B.Deposit;
  BankerID = B.BankerID;
  ShowQueue(B.Queue);
}

void TForm2::DoBankerList(const kesh::TKeshBankerList& B) {
  ShowBankerFields(B.BankerName.empty() ? A(kSystemBank) : B.BankerName, B);
  // Asked after ShowBankerFields, which sets BankerID. This turns the banker's controls on and not
  // off; taking them away is left to DoBankerOff.
  if (IsBanker()) {
    B_Apply->SetVisible(false);
    B_Resign->SetVisible(true);
    L_Deposit->SetCaption(FormatCoins(BankerDeposit));
    L_Deposit->SetVisible(true);
    L_DepositCaption->SetVisible(true);
    L_IamBanker->SetVisible(true);
  }
}

void TForm2::DoNewBanker(const kesh::TKeshBankerList& B) {
  if (!B.BankerName.empty()) {
    // The lengths are bytes in code page 936. The greeting takes 5, which leaves 16 for the name
    // in the first cut of 21; the ending takes 15, so 36 is just enough to keep it whole.
    const AnsiString head = Cut(A("恭喜 ") + B.BankerName, 21);
    L_NewBanker->SetCaption(Cut(head + A(" 成功当选店长！"), 36));
    T_showmaneger->SetEnabled(true);
    ShowBankerFields(B.BankerName, B);
  } else {
    ShowBankerFields(A(kSystemBank), B);
  }
}

void TForm2::ShowQueue(const kesh::TKeshQueue& Q) {
  Queue = Q;
  for (int k = 1; k <= kesh::kQueuePlaces; ++k) {
    const auto u = static_cast<std::size_t>(k - 1);
    // A number, the two-byte mark and up to 16 bytes of name: 1 + 2 + 16 = 19 for places 1 to 9,
    // and 20 for place 10 with its two digits.
    QueueNames[u] = Cut(std::to_string(k) + A("、") + Q.Names[u], k == kesh::kQueuePlaces ? 20 : 19);
    QueueTexts[u]->SetCaption(QueueNames[u]);
  }
  ShowQueuePage1();
}

namespace {
// A place's text holds more than its number and the mark: someone waits there.
bool Taken(const AnsiString& Text, int Place) {
  // An empty name leaves the number and the mark, for place 3 that is 1 + 2 = 3 bytes and not
  // more, so the place counts as free. The mark is measured in the code page, where it has two
  // bytes, and not in UTF-8, where it has three.
  return Text.size() > std::to_string(Place).size() + plat::Utf8ToAnsi("、").size();
}
}  // namespace

void TForm2::ShowQueuePage1() {
  for (int k = 1; k <= kesh::kQueuePlaces; ++k) {
    const auto u = static_cast<std::size_t>(k - 1);
    QueueTexts[u]->SetVisible(k <= 5 && Taken(QueueNames[u], k));
  }
}

void TForm2::QueuePageUp() { ShowQueuePage1(); }

void TForm2::QueuePageDown() {
  for (int k = 1; k <= kesh::kQueuePlaces; ++k) {
    const auto u = static_cast<std::size_t>(k - 1);
    QueueTexts[u]->SetVisible(k > 5 && Taken(QueueNames[u], k));
  }
}

void TForm2::ApplyBankerClick() {
  const std::string q = "申请店长将冻结金币" + plat::AnsiToUtf8(FormatCoins(BankerDeposit)) + ".您确定要继续吗？";
  // The question belongs to the click alone; the automatic queueing in timer1Timer calls
  // ApplyBanker directly.
  if (Ask(q.c_str())) ApplyBanker();
}

void TForm2::ApplyBanker() {
  // Compares FCommon->User.Coins and not the caption, which bets on their way have already
  // lowered. A balance equal to the deposit is enough.
  if (FCommon->User.Coins >= BankerDeposit) {
    FNet->SendApplyBanker();
    // Hiding the button also holds back the automatic queueing, which applies only while B_Apply
    // is visible; otherwise a request would go out every second until the answer.
    B_Apply->SetVisible(false);
  } else {
    ShowWarning(A("金币不足！"));
  }
}

void TForm2::DoApplyBankerAns(const kesh::TKeshApplyAns& R) {
  if (R.Result == 0) {
    timer_dianzhangok->SetEnabled(true);
    B_Apply->SetVisible(false);
    return;
  }
  if (R.Result == 1)
    ShowWarning(A("金币不足！"));
  else if (R.Result == 2)
    Tell("店长申请人数过多，请稍后再申请！");
  else if (R.Result == 3)
    Tell("您已经申请过店长了，请稍等！");
  // The button comes back, so the automatic queueing has to be unticked, or the next tick of
  // timer1Timer would apply again.
  B_Apply->SetVisible(true);
  CheckBox2.SetChecked(false);
}

void TForm2::DoQueueList(const kesh::TKeshQueue& Q) { ShowQueue(Q); }

void TForm2::DoBecomeBanker(const kesh::TKeshBecomeBanker& B) {
  SetBalanceText(FormatCoins(B.Coins));
  FCommon->User.Coins = B.Coins;
  L_IamBanker->SetVisible(true);
  B_Apply->SetVisible(false);
  B_Resign->SetVisible(true);
  // Shows the deposit of the last banker message, since this one brings coins only. BankerID is
  // not set here either: it comes with DoBankerInfo, DoBankerList or DoNewBanker.
  L_Deposit->SetCaption(FormatCoins(BankerDeposit));
  L_Deposit->SetVisible(true);
  L_DepositCaption->SetVisible(true);
  AddChatLine(A(kSystemName), A("恭喜您成为店长！"));
}

void TForm2::ResignBankerClick() {
  if (!IsBanker()) return;
  if (Ask("您确定放弃当店长吗？")) {
    FNet->SendResignBanker();
    B_Resign->SetVisible(false);
  }
}

void TForm2::DoResignAns(const kesh::TKeshResignAns& R) {
  if (R.Value == 0) Tell("您将在这局游戏结束后下庄！");
}

void TForm2::HideBankerControls() {
  B_Apply->SetVisible(true);
  B_Resign->SetVisible(false);
  L_Deposit->SetCaption("0");
  L_Deposit->SetVisible(false);
  L_DepositCaption->SetVisible(false);
}

void TForm2::DoBankerOff(const kesh::TKeshBankerOff& B) {
  // B_Apply returns for a new application, whatever the reason. The server's coins then replace
  // the 0 that DoRoundResult shows a banker.
  HideBankerControls();
  L_IamBanker->SetVisible(false);
  SetBalanceText(FormatCoins(B.Coins));
  FCommon->User.Coins = B.Coins;
  switch (B.Reason) {
    case 1:
      ShowWarning(A("金币不足！"));
      AddChatLine(A(kSystemName), A("您因金币不足，放弃店长！加油赚金币吧！"));
      break;
    case 0: AddChatLine(A(kSystemName), A("您已成功放弃店长！")); break;
    case 2: AddChatLine(A(kSystemName), A("您已连续担任店长超过20届，自动下庄！你可继续申请店长！")); break;
    default: break;
  }
}

void TForm2::timer_dianzhangokTimer(TsTimer*) {
  // Counts like the warning: visible from tick 1 to tick 4, then reset for the next use.
  // T_showmanegerTimer follows the same pattern with its own counter.
  ++apply_notice_count_;
  if (apply_notice_count_ == 1) L_ApplyNotice->SetVisible(true);
  if (apply_notice_count_ >= 4) {
    L_ApplyNotice->SetVisible(false);
    timer_dianzhangok->SetEnabled(false);
    apply_notice_count_ = 0;
  }
}

void TForm2::T_showmanegerTimer(TsTimer*) {
  ++new_banker_count_;
  if (new_banker_count_ == 1) L_NewBanker->SetVisible(true);
  if (new_banker_count_ >= 4) {
    L_NewBanker->SetVisible(false);
    T_showmaneger->SetEnabled(false);
    new_banker_count_ = 0;
  }
}

// ----- Winners ---------------------------------------------------------------------------------

void TForm2::DoWinnerList(const kesh::TKeshWinnerList& W) {
  if (W.Winners.empty()) return;
  // The store is emptied first, so a shorter list leaves entries with amount 0 behind it; these
  // end the marquee in MarqueeTick.
  for (auto& e : FCommon->Winners) e = {};
  if (WinnersMode())
    for (std::size_t i = 0; i < RecordNames.size(); ++i) {
      RecordNames[i]->SetCaption("");
      RecordAmounts[i]->SetCaption("");
      RecordThird[i]->SetCaption("");
    }
  const std::size_t n = std::min(W.Winners.size(), FCommon->Winners.size());
  for (std::size_t i = 0; i < n; ++i) FCommon->Winners[i] = {W.Winners[i].Name, W.Winners[i].Amount};
  // Sorting comes first because FillWinners and the marquee read the store from the front and show
  // at most ten entries.
  SortWinners();
  FillWinners();
  StartMarquee();
}

void TForm2::SortWinners() {
  auto& w = FCommon->Winners;
  // Plain neighbour swaps, largest amount first. Equal amounts keep the order of the message
  // because < is strict, and the emptied entries with amount 0 sink below the winners.
  for (std::size_t pass = 0; pass + 1 < w.size(); ++pass)
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
      if (w[i].Amount < w[i + 1].Amount) std::swap(w[i], w[i + 1]);
}

// The mode has no field of its own: the disabled one of the two record buttons marks the list in
// use.
bool TForm2::WinnersMode() const { return B_Winners && !B_Winners->Enabled; }

void TForm2::FillWinners() {
  if (!WinnersMode()) return;
  for (std::size_t i = 0; i < RecordNames.size(); ++i) {
    const TWinnerEntry& e = FCommon->Winners[i];
    const bool won = e.Amount > 0;
    RecordNames[i]->SetCaption(won ? e.Name : AnsiString());
    RecordAmounts[i]->SetCaption(won ? "   " + FormatCoins(e.Amount) : AnsiString());
    RecordThird[i]->SetCaption("");
    RecordNames[i]->Font.Color = 0x000000;
    RecordAmounts[i]->Font.Color = 0x000000;
  }
}

void TForm2::StartMarquee() {
  MarqueeIndex = 0;
  MarqueeStep = 0;
  MarqueeTop = 50;
  MarqueeTimer->SetEnabled(true);
}

void TForm2::MarqueeTick(TsTimer*) {
  const auto& w = FCommon->Winners;
  const TWinnerEntry& e = w[static_cast<std::size_t>(MarqueeIndex)];
  // The caption is set once per entry. Its cut of 22 bytes leaves 16 for the name and 6 for the
  // words after it; the amount is added after the cut and stays whole.
  if (MarqueeStep == 0 && e.Amount > 0)
    L_Marquee->SetCaption(Cut(e.Name + A(" 赚了 "), 22) + FormatCoins(e.Amount));
  // Two steps a tick of 50 ms: opacity climbs from 20 to 240 at step 24, holds to step 40, then
  // falls as 650 - 10 * step from 230 at 42 to 10 at 64. Step 66 ends the entry, so one winner
  // takes 33 ticks, about 1.65 s.
  MarqueeStep += 2;
  if (MarqueeStep < 25)
    L_Marquee->Opacity = MarqueeStep * 10;
  else if (MarqueeStep > 40 && MarqueeStep <= 65)
    L_Marquee->Opacity = 650 - MarqueeStep * 10;
  if (MarqueeStep < 66) {
    L_Marquee->SetLocation({0, double(MarqueeTop), 877, double(MarqueeTop + 54)});  // repaints
    MarqueeTop += 6;
  }
  if (MarqueeStep >= 66) {
    // The index stops at 9, so ten winners at most, and an amount of 0 ends the run sooner;
    // testing the index first bounds the look ahead.
    if (MarqueeIndex < 9 && w[static_cast<std::size_t>(MarqueeIndex + 1)].Amount != 0) {
      ++MarqueeIndex;
      MarqueeStep = 0;
      MarqueeTop = 50;
    } else {
      MarqueeTimer->SetEnabled(false);
      MarqueeIndex = 0;
      MarqueeStep = 0;
    }
  }
}

void TForm2::ShowDrawRecords() {
  B_DrawRecords->SetEnabled(false);
  B_Winners->SetEnabled(true);
  L_RecordsHeader->SetCaption(A("序号       君主  倍率"));
  ShowHistory();
}

void TForm2::ShowWinners() {
  B_DrawRecords->SetEnabled(true);
  // Must be disabled before FillWinners runs, which returns at once while WinnersMode() is false.
  B_Winners->SetEnabled(false);
  L_RecordsHeader->SetCaption(A("昵称          金币"));
  FillWinners();
}

// ----- Chat ------------------------------------------------------------------------------------

void TForm2::DoChat(const kesh::TKeshChat& C) {
  AddChatLine(C.SenderName.empty() ? AnsiString(std::to_string(C.SenderID)) : C.SenderName, C.Text);
}

void TForm2::SendChatLine() {
  const UnicodeString& t = ChatInput.Text();
  // blanks and control characters only: nothing to say
  if (std::all_of(t.begin(), t.end(), [](char16_t c) { return c <= u' '; })) return;
  // The limit counts bytes of the converted text, not characters: 100 Chinese characters of two
  // bytes each reach 200 and are still sent, 101 are not.
  const AnsiString text = plat::ToAnsi(t);
  if (text.size() > kesh::kMaxChatText) {
    // Not sent: it stays in the line for the user to shorten.
    ShowWarning(A("发言太长，请删减后再发送！"));
    return;
  }
  const AnsiString& nick = FCommon->User.NickName;
  AddChatLine(nick.empty() ? AnsiString(std::to_string(UserID())) : nick, text);
  FNet->SendChat(text);
  ChatInput.SetText(u"");
  ChatInput.SetFocus();
}

void TForm2::ChatKeyDown(int& Key) {
  if (Key == 13) SendChatLine();
}

namespace {
// Control characters (line breaks and NUL among them) as blanks: one
// message stays one line.
void Blank(UnicodeString& s) {
  for (char16_t& c : s)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
}
}  // namespace

// An exception while a line is added is swallowed, so a chat line cannot stop its caller, such as
// DoRoundResult or DoBetAns, half way.
void TForm2::AddChatLine(const AnsiString& Name, const AnsiString& Text) {
  try {
    // Each part on its own: a name cut inside a character cannot take the
    // first byte of what follows.
    UnicodeString line = plat::FromAnsi(Name) + u"说:" + plat::FromAnsi(Text);
    Blank(line);
    ChatBox.AddLine(line);
    ChatBox.ScrollToEnd();
  } catch (...) {
  }
}

// ----- Desk switch -----------------------------------------------------------------------------

void TForm2::DeskSwitchOffClick() {
  // The buttons swap without waiting for an answer, so they show what was asked for and not what
  // the server did.
  FNet->SendDeskSwitch(0);
  B_DeskSwitchOff->SetVisible(false);
  B_DeskSwitchOn->SetVisible(true);
}

void TForm2::DeskSwitchOnClick() {
  FNet->SendDeskSwitch(1);
  B_DeskSwitchOff->SetVisible(true);
  B_DeskSwitchOn->SetVisible(false);
}

// ----- State dump ----------------------------------------------------------------------------

bool TForm2::DumpState(const Utf8String& File) {
  std::string j = "{";
  // The comma depends on the length: j holds just the opening brace before the first entry. Values
  // must arrive ready as JSON, so a text has to pass through JsonText first.
  const auto add = [&j](const std::string& k, const std::string& v) {
    if (j.size() > 1) j += ", ";
    j += "\"" + k + "\": " + v;
  };
  const auto nums = [](const auto& arr) {
    std::string s = "[";
    for (std::size_t i = 0; i < arr.size(); ++i) s += (i ? ", " : "") + JsonNum(arr[i]->Value());
    return s + "]";
  };
  add("user", std::to_string(UserID()));
  add("logged_in", logged_in_ ? "true" : "false");
  add("state", std::to_string(Desk.State));
  add("countdown", std::to_string(Countdown));
  add("balance_text", L_Balance ? JsonText(L_Balance->Caption) : "\"\"");
  add("balance", JsonNum(BalanceValue()));
  add("coins", JsonNum(FCommon ? FCommon->User.Coins : 0));
  add("round_stake", JsonNum(RoundStake));
  add("selected_chip", JsonNum(SelectedChip));
  // The number layers are made in BuildTableLayers, so a dump taken during the login leaves these
  // two lists out.
  if (OwnNums[0]) {
    add("own", nums(OwnNums));
    add("all", nums(AllNums));
  }
  if (FCommon) {
    std::string mb = "[";
    for (std::size_t i = 0; i < FCommon->MyBets.size(); ++i) mb += (i ? ", " : "") + JsonNum(FCommon->MyBets[i]);
    add("my_bets", mb + "]");
  }
  add("chips", std::to_string(ChipCount));
  add("layers", std::to_string(D2().LayerCount()));
  add("status", L_Status ? JsonText(L_Status->Caption) : "\"\"");
  add("warning", L_Warning && L_Warning->Visible() ? JsonText(L_Warning->Caption) : "\"\"");
  add("result_shown", ResultImage ? "true" : "false");
  add("net_text", L_Net ? JsonText(L_Net->Caption) : "\"\"");
  add("won_text", L_Won ? JsonText(L_Won->Caption) : "\"\"");
  add("bet_answer", BetAnsScreen && BetAnsScreen->Shown() ? JsonText(BetAnsScreen->Message()->Caption) : "\"\"");
  std::string chat = "[";
  const auto lines = ChatBox.Lines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    chat += (i ? ", " : "") + JsonText(plat::ToAnsi(lines[i]));
  add("chat", chat + "]");
  const auto text = [](const TD2_Lable* l) { return l ? JsonText(l->Caption) : std::string("\"\""); };
  const auto shown = [](const TD2_Base* l) { return l && l->Visible() ? "true" : "false"; };
  add("sound_on", FCommon && FCommon->SoundOn ? "true" : "false");
  add("drawing", FCommon && FCommon->Drawing ? "true" : "false");
  add("win_cell", std::to_string(Desk.WinCell));
  add("lamp_pos", std::to_string(LampPos));
  add("lamp_running", Tmo && Tmo->GetEnabled() ? "true" : "false");
  // Adds back the half sizes that PlaceLamp took off, so the dump names the cell's own track point
  // even for a picture of odd size.
  add("lamp_xy", Lamp ? "[" + std::to_string(Lamp->Left() + Lamp->Width() / 2) + ", " +
                            std::to_string(Lamp->Top() + Lamp->Height() / 2) + "]"
                      : std::string("null"));
  std::string hist = "[";
  for (int i = 0; i < kesh::kHistory; ++i) hist += (i ? ", " : "") + std::to_string(Desk.History[static_cast<std::size_t>(kesh::kHistory - 1 - i)]);
  add("history", hist + "]");
  add("banker_name", text(L_BankerName));
  add("banker_rounds", text(L_BankerRounds));
  add("banker_coins", text(L_BankerCoins));
  add("banker_id", std::to_string(BankerID));
  add("banker_deposit", JsonNum(BankerDeposit));
  add("apply_shown", shown(B_Apply));
  add("resign_shown", shown(B_Resign));
  add("i_am_banker", shown(L_IamBanker));
  add("deposit_text", L_Deposit && L_Deposit->Visible() ? text(L_Deposit) : std::string("\"\""));
  add("auto_queue", CheckBox2.Checked() ? "true" : "false");
  std::string queue = "[";
  for (std::size_t i = 0; i < QueueTexts.size(); ++i)
    queue += (i ? ", " : "") + (QueueTexts[i] && QueueTexts[i]->Visible() ? text(QueueTexts[i]) : std::string("null"));
  add("queue_shown", queue + "]");
  add("marquee", text(L_Marquee));
  add("marquee_opacity", L_Marquee ? std::to_string(L_Marquee->Opacity) : "0");
  add("chat_input", JsonText(plat::ToAnsi(ChatInput.Text())));
  std::string sounds = "[";
  if (FWave)
    for (std::size_t i = 0; i < FWave->Started().size(); ++i)
      sounds += (i ? ", \"" : "\"") + FWave->Started()[i] + "\"";
  add("sounds", sounds + "]");
  j += "}\n";
  return plat::ReplaceFile(File, j) == 0;
}
