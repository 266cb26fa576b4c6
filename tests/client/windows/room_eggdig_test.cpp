// The golden egg and treasure dig windows of the room's application page,
// against the scripted room server and on the virtual clock: the smash and
// the dig requests as the server checks them, the steps of a result at
// their times, the refusals, the packet lengths, the sound switch, the
// dig's placements near the screen's edges, a result that comes in time or
// too late, the treasure plate and its bobbing picture, the hint line, and
// a game cut short that never plays over a fresh one.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "room_fixture.h"
#include "uNewEggSkinMng.h"
#include "uRoom3VclApp.h"
#include "uUserMng.h"
#include "ufrmGoldEggForm.h"
#include "ufrmWbForm.h"
#include "uwbSkinMng.h"
#include "vg_buttons.h"
#include "vg_cursors.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4ani.h"
#include "vg_v4num.h"

using namespace roomfix;

namespace {

void PutF64(std::vector<Byte>& p, std::size_t at, double v) { std::memcpy(p.data() + at, &v, sizeof v); }

std::vector<Byte> SmashResult(Cardinal user, double prize, double balance, Byte result, std::size_t size = 33) {
  std::vector<Byte> p = Packet(51002, std::max<std::size_t>(size, 33));
  PutU32(p, 12, user);
  PutF64(p, 16, prize);
  PutF64(p, 24, balance);
  p[32] = result;
  p.resize(size);
  return p;
}

std::vector<Byte> DigResult(Cardinal user, Byte level, double value, const std::string& gbkName, int nameLen = -1) {
  std::vector<Byte> p = Packet(54003, 54);
  PutU32(p, 12, user);
  p[24] = level;
  PutF64(p, 25, value);
  p[33] = static_cast<Byte>(nameLen < 0 ? gbkName.size() : static_cast<std::size_t>(nameLen));
  std::memcpy(p.data() + 34, gbkName.data(), std::min<std::size_t>(gbkName.size(), 20));
  return p;
}

double NumberOf(TvgVisualObject* o) {
  auto* n = dynamic_cast<TvgNum*>(o);
  return n ? n->Value() : std::nan("");
}

class RoomEggDigTest : public RoomTest {
 protected:
  void TearDown() override {
    peer.reset();
    RoomTest::TearDown();
  }
  void Enter(int host, const std::vector<std::string>& more = {}) {
    Open();
    peer = RoomServer(host, more);
    EnterAndSettle(*peer, host);
  }
  // Results are handed to the room by the test: the server keeps its own
  // answers back (the smash's for ten minutes, the dig's for good) and
  // leaves the balance as it is.
  void Quiet() {
    peer->Control("{\"push\": \"egg\", \"delay\": 600000}");
    peer->Control("{\"push\": \"dig\", \"result\": false, \"balance\": 100000}");
    ASSERT_TRUE(Pump([&] { return peer->Find({"STORED {\"push\": \"dig\""}).size() == 1; }));
  }
  TRoom3VclApp& App() { return Room().App(); }
  void Click(const char* name) {
    TvgVisualObject* b = Skin().FindObj(name, true);
    ASSERT_TRUE(b->OnClick);
    b->OnClick(b);
  }
  static void ClickObj(TvgVisualObject* o) {
    ASSERT_TRUE(o->OnClick);
    o->OnClick(o);
  }
  std::vector<std::string> Received(unsigned cmd) {
    return peer->Find({"RECV {\"cmd\": " + std::to_string(cmd) + ","});
  }
  // The golden egg window, opened by its button with the sounds recorded.
  TfrmGoldEggForm& Egg() {
    hall->UserMng().SetUserMoney(kUser, 100000);
    Click("B_App_Egg");
    TfrmGoldEggForm* w = App().GoldEggForm();
    EXPECT_NE(w, nullptr);
    w->OnPlay = [this](const Utf8String& f) { played.push_back(std::filesystem::path(f).filename().string()); };
    return *w;
  }
  TfrmWbForm& Wb() {
    hall->UserMng().SetUserMoney(kUser, 100000);
    Click("B_App_WB");
    TfrmWbForm* w = App().WbForm();
    EXPECT_NE(w, nullptr);
    w->OnPlay = [this](const Utf8String& f) { played.push_back(std::filesystem::path(f).filename().string()); };
    return *w;
  }
  static void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }

  std::unique_ptr<TNetPeer> peer;
  std::vector<std::string> played;
};

}  // namespace

TEST_F(RoomEggDigTest, TheSmashGoesToTheServerAndItsAnswerIsPlayedToTheEnd) {
  Enter(141);
  peer->Control("{\"push\": \"egg\", \"prize\": 2000, \"balance\": 98000.5, \"result\": 0}");
  TfrmGoldEggForm& w = Egg();
  TNewEggSkinMng& s = w.Skin();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(NumberOf(s.N_UserMoney), 100000);
  EXPECT_FALSE(s.B_Start->Visible());
  // The hammer is cursor 2, read from the window's own cursor file.
  const plat::CursorPicture* ready = plat::FindCursorPicture(TfrmGoldEggForm::kCursorReady);
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->HotX, 6);
  EXPECT_EQ(ready->HotY, 6);
  EXPECT_EQ(CursorOf(s.Ani_Egg[0]->Cursor()), plat::NumberedCursor(TfrmGoldEggForm::kCursorReady));
  // The hammer is raised while the button is down.
  s.Ani_Egg[1]->OnMouseDown(s.Ani_Egg[1], mbLeft, {}, 10, 10);
  EXPECT_EQ(s.Ani_Egg[1]->Cursor(), TfrmGoldEggForm::kCursorRaised);
  s.Ani_Egg[1]->OnMouseUp(s.Ani_Egg[1], mbLeft, {}, 10, 10);
  EXPECT_EQ(s.Ani_Egg[1]->Cursor(), TfrmGoldEggForm::kCursorReady);
  ClickObj(s.Ani_Egg[1]);
  EXPECT_EQ(w.CurrentEgg(), 1);
  for (TvgPngAni* egg : s.Ani_Egg) EXPECT_FALSE(egg->HitTest());
  ASSERT_TRUE(Pump([&] { return !Received(51001).empty(); }));
  const auto got = Received(51001);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\"value\": 1"), std::string::npos) << got[0];
  EXPECT_EQ(got[0].find("\"errors\": [\""), std::string::npos) << got[0];
  // The answer and the notice: the stored balance, both numbers, and the
  // steps played out to the try-again button.
  ASSERT_TRUE(Pump([&] { return w.Skin().B_Try->Visible(); }));
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 98000.5);
  EXPECT_EQ(NumberOf(s.N_UserMoney), 98000.5);
  EXPECT_EQ(NumberOf(s.N_Gold), 2000);
  EXPECT_EQ(w.LastNotice().size(), 32u);
  EXPECT_TRUE(s.Img_havegold->Visible());
  EXPECT_TRUE(s.Ani_Award[1]->Visible());
  EXPECT_FALSE(s.Ani_Egg[1]->Visible());
  EXPECT_EQ(played, (std::vector<std::string>{"click.wav", "win.wav"}));
}

TEST_F(RoomEggDigTest, TheStepsOfAResultComeAtTheirTimes) {
  Enter(142);
  Quiet();
  TfrmGoldEggForm& w = Egg();
  TNewEggSkinMng& s = w.Skin();
  struct Probe {
    std::uint32_t at;  // ms after the result
    std::function<bool()> done;
    const char* what;
  };
  auto smashed = [&] { return s.Ani_No[2]->Visible() && !s.Ani_Egg[2]->Visible(); };
  auto prize = [&] { return s.Ani_Award[2]->Visible() && !s.Ani_No[2]->Visible(); };
  auto gold = [&] { return s.Img_havegold->Visible() && s.Img_gold->Active() && !s.Ani_Award[2]->Active(); };
  auto tryAgain = [&] { return s.Img_try->Visible(); };
  auto end = [&] { return s.B_Try->Visible() && !s.B_Start->Visible(); };
  struct Case {
    double prize;
    Byte result;
    std::vector<Probe> probes;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {2000, 0, {{0, smashed, "smashed"}, {500, prize, "prize"}, {1650, gold, "gold"}, {2450, end, "end"}},
       {"click.wav", "win.wav"}},
      {0, 0, {{0, smashed, "smashed"}, {500, tryAgain, "try"}, {1300, end, "end"}}, {"click.wav", "lose.wav"}},
      {700, 1, {{0, smashed, "smashed"}, {500, tryAgain, "try"}, {1300, end, "end"}}, {"click.wav", "lose.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prize);
    played.clear();
    w.B_TryClick();
    w.SmashEgg(2);
    Dispatch(SmashResult(kUser, c.prize, 5000, c.result));
    std::uint32_t now = 0;
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.what);
      // Each step fires in the millisecond after its time, never before.
      if (p.at > now) Run(p.at - now);
      EXPECT_FALSE(p.done());
      Run(1);
      now = p.at + 1;
      EXPECT_TRUE(p.done());
    }
    EXPECT_EQ(played, c.sounds);
    EXPECT_EQ(s.Img_havegold->Visible(), c.prize != 0 && c.result == 0);
  }
}

TEST_F(RoomEggDigTest, RefusalsLengthsAndOtherUsersResults) {
  Enter(143);
  Quiet();
  TfrmGoldEggForm& w = Egg();
  TNewEggSkinMng& s = w.Skin();
  w.SmashEgg(0);
  // Not enough second currency: the box, a start button that takes no
  // clicks, the eggs still shut, nothing queued.
  Dispatch(SmashResult(kUser, 0, 5, 2));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), u"澜石币不足");
  EXPECT_TRUE(s.B_Start->Enabled());
  EXPECT_FALSE(s.B_Start->HitTest());
  for (TvgPngAni* egg : s.Ani_Egg) EXPECT_FALSE(egg->HitTest());
  EXPECT_EQ(w.Steps().Count(), 0);
  EXPECT_EQ(NumberOf(s.N_UserMoney), 100000);
  Dispatch(SmashResult(kUser, 0, 5, 3));
  EXPECT_EQ(Boxes().back(), u"Error!");
  EXPECT_EQ(w.Steps().Count(), 0);
  // 32 and 34 bytes are no result.
  const std::size_t boxes = Boxes().size();
  for (std::size_t size : {32u, 34u}) {
    Dispatch(SmashResult(kUser, 900, 1, 0, size));
    EXPECT_EQ(w.Steps().Count(), 0) << size;
    EXPECT_EQ(NumberOf(s.N_Gold), 0) << size;
  }
  EXPECT_EQ(Boxes().size(), boxes);
  // Another user's result shows both numbers but stores no balance.
  Dispatch(SmashResult(20001, 300, 7777, 0));
  EXPECT_EQ(NumberOf(s.N_UserMoney), 7777);
  EXPECT_EQ(NumberOf(s.N_Gold), 300);
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 100000);
  // The notice: only the own user's, only at 32 bytes.
  std::vector<Byte> notice = Packet(51003, 32);
  PutU32(notice, 12, 20001);
  Dispatch(notice);
  EXPECT_TRUE(w.LastNotice().empty());
  PutU32(notice, 12, kUser);
  notice.push_back(0);
  Dispatch(notice);
  EXPECT_TRUE(w.LastNotice().empty());
  notice.pop_back();
  Dispatch(notice);
  EXPECT_EQ(w.LastNotice().size(), 32u);
  // Closed and opened again, the eggs take clicks again.
  w.B_CloseClick();
  EXPECT_FALSE(w.Visible());
  Click("B_App_Egg");
  EXPECT_TRUE(w.Visible());
  for (TvgPngAni* egg : s.Ani_Egg) EXPECT_TRUE(egg->HitTest() && egg->Enabled());
}

TEST_F(RoomEggDigTest, TheSoundSwitchSilencesTheGameAndAResetDropsTheQueuedSteps) {
  Enter(144);
  Quiet();
  TfrmGoldEggForm& w = Egg();
  TNewEggSkinMng& s = w.Skin();
  s.B_Sound->SetIsChecked(true);
  w.SmashEgg(0);
  Dispatch(SmashResult(kUser, 2000, 5000, 0));
  Run(600);
  EXPECT_TRUE(s.Ani_Award[0]->Visible());
  EXPECT_TRUE(played.empty());
  // Try again in the middle of the win: nothing of it plays later.
  s.B_Sound->SetIsChecked(false);
  w.B_TryClick();
  EXPECT_EQ(w.Steps().Count(), 0);
  Run(3000);
  EXPECT_FALSE(s.Img_havegold->Visible());
  EXPECT_FALSE(s.B_Try->Visible());
  EXPECT_FALSE(s.Ani_Award[0]->Visible());
  EXPECT_TRUE(s.Ani_Egg[0]->Visible());
  EXPECT_TRUE(played.empty());
}

TEST_F(RoomEggDigTest, TheDigFillsTheScreenGoesToTheServerAndShowsTheTreasure) {
  Enter(145, {"--own-nick", "<i>明</i>"});
  peer->Control("{\"push\": \"dig\", \"level\": 2, \"value\": 500, \"name\": \"玉<b>&\", \"balance\": 91000}");
  TfrmWbForm& w = Wb();
  TwbSkinMng& s = w.Skin();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.BoundsRect(), (plat::Rect{0, 0, 1366, 768}));
  EXPECT_EQ(s.bg->Width2(), 1366);
  EXPECT_EQ(plat::CursorNumber(CursorOf(s.bg->Cursor())), TfrmWbForm::kNoneCursor);
  w.Dig(400, 300);
  w.Dig(410, 310);  // a second click while digging does nothing
  ASSERT_TRUE(Pump([&] { return w.ResultArrived() && hall->UserMng().GetUserMoney(kUser) == 91000; }));
  EXPECT_EQ(Received(54001).size(), 1u);
  EXPECT_EQ(Received(54001)[0].find("\"errors\": [\""), std::string::npos) << Received(54001)[0];
  Run(TfrmWbForm::kOutcomeMs + 10);
  EXPECT_TRUE(s.win_bg->Visible());
  EXPECT_EQ(s.Text_OpenLever->Text(), u"二等奖");
  EXPECT_EQ(s.Text_OpenName->Text(), u"玉<b>&");
  EXPECT_EQ(s.Text_OpenMoney->Text(), u"500金币");
  EXPECT_EQ(NumberOf(s.Num0), 500);
  // The names reach the hint as text.
  EXPECT_TRUE(PrivateHas("在古墓寻宝游戏中寻得宝物 &#91;玉&lt;b&gt;&amp;&#93;，价值500金币！")) << Private();
  EXPECT_NE(Private().find("恭喜&lt;i&gt;明&lt;/i&gt;(10001)"), std::string::npos) << Private();
  EXPECT_EQ(Private().find("<b>&"), std::string::npos);
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "Win.wav"}));
  // Esc closes it; the button opens it fresh.
  plat::headless::Key(w.GetWindow(), plat::kVkEscape);
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.FollowTimer().GetEnabled());
  hall->UserMng().SetUserMoney(kUser, 100000);
  Click("B_App_WB");
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(w.Digging());
  EXPECT_FALSE(s.win_bg->Visible());
  EXPECT_TRUE(s.bg->Visible());
}

TEST_F(RoomEggDigTest, ThePlatesKeepInsideTheScreen) {
  Enter(146);
  Quiet();
  TfrmWbForm& w = Wb();
  TwbSkinMng& s = w.Skin();
  const int pw = s.win_bg->Width2(), ph = s.win_bg->Height2();
  const int fw = s.Fail->Width2(), fh = s.Fail->Height2();
  struct Case {
    Single x, y;
    int winLeft, winTop, failLeft, failTop;
  };
  const Case cases[] = {
      {400, 300, 300, 170, 300, 200},
      {1360.4f, 300, 1366 - pw - 20, 170, 1366 - fw - 20, 200},
      {400, 767, 300, 768 - ph - 60, 300, 768 - fh - 60},
      {1365, 767, 1366 - pw - 20, 768 - ph - 60, 1366 - fw - 20, 768 - fh - 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    w.Reset();
    w.Dig(c.x, c.y);
    EXPECT_EQ(s.win_bg->Left(), c.winLeft);
    EXPECT_EQ(s.win_bg->Top(), c.winTop);
    EXPECT_EQ(s.win_bg->TagLeft, c.winLeft);
    EXPECT_EQ(s.win_bg->TagTop, c.winTop);
    EXPECT_EQ(s.Fail->Left(), c.failLeft);
    EXPECT_EQ(s.Fail->Top(), c.failTop);
    EXPECT_EQ(s.ani->Left(), static_cast<int>(std::lround(c.x)) - 100);
  }
}

TEST_F(RoomEggDigTest, AResultInTimeShowsALateOneIsKeptAndNoneFails) {
  Enter(147);
  Quiet();
  TfrmWbForm& w = Wb();
  TwbSkinMng& s = w.Skin();
  // At 3199 ms: shown at 3200.
  w.Dig(500, 400);
  Run(3199);
  EXPECT_FALSE(s.cur->Visible());
  EXPECT_TRUE(s.ani->Visible());
  Dispatch(DigResult(kUser, 1, 8800, "\xd2\xb9\xc3\xf7\xd6\xe9"));  // 夜明珠 in code page 936
  Run(2);
  EXPECT_TRUE(s.win_bg->Visible());
  EXPECT_EQ(s.Text_OpenLever->Text(), u"一等奖");
  EXPECT_EQ(s.Text_OpenName->Text(), u"夜明珠");
  EXPECT_FALSE(s.B_Again->Visible());
  Run(1000);
  for (TvgVisualObject* b : {s.B_Again, s.B_Exit, s.B_Again1, s.B_Exit1}) EXPECT_TRUE(b->Visible());
  // At 3201 ms: kept, but the dig has failed already.
  played.clear();
  ClickObj(s.B_Again);
  EXPECT_FALSE(w.ResultArrived() && w.Digging());
  w.Dig(500, 400);
  EXPECT_FALSE(w.ResultArrived());
  Run(3201);
  EXPECT_TRUE(s.Fail->Visible());
  EXPECT_FALSE(s.win_bg->Visible());
  EXPECT_FALSE(s.cur->Visible());
  EXPECT_FALSE(s.ani->Visible());
  Dispatch(DigResult(kUser, 3, 100, "x"));
  EXPECT_TRUE(w.ResultArrived());
  Run(998);
  EXPECT_FALSE(s.B_Again1->Visible());
  Run(2);
  EXPECT_TRUE(s.B_Again1->Visible());
  Run(3000);
  EXPECT_FALSE(s.win_bg->Visible());
  EXPECT_EQ(s.Text_OpenLever->Text(), u"一等奖");
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "Fail.wav"}));
  // Lengths and other users: nothing kept.
  ClickObj(s.B_Again1);
  w.Dig(500, 400);
  std::vector<Byte> longer = DigResult(kUser, 1, 5, "a");
  longer.push_back(0);
  Dispatch(longer);
  Dispatch(DigResult(20001, 1, 5, "a"));
  EXPECT_FALSE(w.ResultArrived());
  std::vector<Byte> balance = Packet(54002, 25);
  PutU32(balance, 12, 20001);
  PutF64(balance, 16, 5);
  Dispatch(balance);
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 100000);
  PutU32(balance, 12, kUser);
  Dispatch(balance);
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 5);
}

TEST_F(RoomEggDigTest, LevelFiveTheClampedNameAndNineMovesOfTheTreasure) {
  Enter(148);
  Quiet();
  TfrmWbForm& w = Wb();
  TwbSkinMng& s = w.Skin();
  s.Text_OpenLever->SetText(u"kept");
  const Single top = s.Win_Gift->Position()->Y();
  constexpr Single kStep = TfrmWbForm::kGiftStep;
  w.Dig(500, 400);
  // A name's length byte beyond 20 is cut to the 20 bytes the record holds.
  Dispatch(DigResult(kUser, 5, 1234, "abcdefghijklmnopqrstuvwxyz", 200));
  Run(TfrmWbForm::kOutcomeMs + 1);
  EXPECT_TRUE(s.win_bg->Visible());
  EXPECT_EQ(s.Text_OpenLever->Text(), u"kept");
  EXPECT_TRUE(s.Win_Gift->v4ResName().ends_with(u"w5.png")) << Text(s.Win_Gift->v4ResName());
  EXPECT_EQ(s.Text_OpenName->Text(), u"abcdefghijklmnopqrst");
  EXPECT_FALSE(s.Win_Gift->Visible());
  Run(299);
  EXPECT_FALSE(s.Win_Gift->Visible());
  Run(1);
  EXPECT_TRUE(s.Win_Gift->Visible());
  // Down 15 pixels, back up, a second apart, each over 0.8 s: nine moves,
  // the first with the treasure. Each move is an animation of the picture's
  // top: counted a second at a time, the first two watched to their ends.
  auto moves = [&] {
    int n = 0;
    for (int i = 0; i < s.Win_Gift->ChildrenCount(); ++i)
      if (s.Win_Gift->Children(i)->ClassName2() == "TvgFloatAnimation") ++n;
    return n;
  };
  EXPECT_EQ(moves(), 1);
  Run(700);  // the first move's end (or the second's start)
  EXPECT_EQ(s.Win_Gift->Position()->Y() - top, kStep);
  Run(1000);  // the second move's end (or the third's start)
  EXPECT_EQ(s.Win_Gift->Position()->Y() - top, 0);
  // Sampled half a second after each move began.
  Run(500);
  std::vector<int> counts = {moves()};
  for (int i = 0; i < 9; ++i) {
    Run(1000);
    counts.push_back(moves());
  }
  const std::vector<int> want = {3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
  EXPECT_EQ(counts, want);
}

TEST_F(RoomEggDigTest, AResetDropsTheDigsPendingActionsAndARestingPointerPaintsNothing) {
  Enter(149);
  Quiet();
  TfrmWbForm& w = Wb();
  TwbSkinMng& s = w.Skin();
  // Cut during the digging: no outcome plays over the fresh game.
  w.Dig(500, 400);
  Run(1000);
  w.Reset();
  EXPECT_EQ(s.EventMng()->Count(), 0);
  Run(6000);
  EXPECT_FALSE(s.Fail->Visible());
  EXPECT_FALSE(s.B_Again->Visible());
  EXPECT_TRUE(s.bg->Visible());
  EXPECT_TRUE(s.cur->Visible());
  // Cut during the treasure: no more moves or buttons.
  w.Dig(500, 400);
  Dispatch(DigResult(kUser, 1, 10, "a"));
  Run(TfrmWbForm::kOutcomeMs + 100);
  EXPECT_TRUE(s.win_bg->Visible());
  w.Reset();
  Run(10000);
  EXPECT_FALSE(s.win_bg->Visible());
  EXPECT_FALSE(s.B_Again->Visible());
  // The shovel follows the pointer; at rest nothing is painted again.
  if (auto* torch = dynamic_cast<TvgPngAni*>(s.BitmapAnimation0)) torch->SetActive(false);
  plat::headless::SetPointerPos(700, 500);
  Run(50);
  EXPECT_EQ(s.cur->Position()->X(), 600);
  EXPECT_EQ(s.cur->Position()->Y(), 500);
  const std::uint64_t draws = s.DrawCount();
  const std::uint64_t paints = w.GetWindow().PaintCount();
  Run(200);
  EXPECT_EQ(s.DrawCount(), draws);
  EXPECT_EQ(w.GetWindow().PaintCount(), paints);
  plat::headless::SetPointerPos(720, 510);
  Run(50);
  EXPECT_EQ(s.cur->Position()->X(), 620);
  EXPECT_GT(s.DrawCount(), draws);
}

TEST_F(RoomEggDigTest, TheEggsMinimiseButtonTakesEveryShownClientFormToTheTaskBar) {
  Enter(188);
  Quiet();
  // The hall and the room on the screen (the fixture leaves them hidden),
  // the dig window beside them, owned by no other, then the egg window.
  hall->Show(plat::Activation::NoActivate);
  Room().Show(plat::Activation::NoActivate);
  TfrmWbForm& dig = Wb();
  TfrmGoldEggForm& egg = Egg();
  plat::Form never_shown;
  const std::initializer_list<plat::Form*> shown = {&egg, &Room(), hall.get(), &dig};
  for (plat::Form* f : shown) ASSERT_TRUE(f->GetWindow().Visible());
  ClickObj(egg.Skin().B_Min);
  for (plat::Form* f : shown) EXPECT_TRUE(f->Minimized());
  EXPECT_FALSE(never_shown.GetWindow().Visible());
  EXPECT_FALSE(never_shown.Minimized());
}
