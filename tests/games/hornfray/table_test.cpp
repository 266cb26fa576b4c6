// The bull-game table window with its built skin, headless, on the virtual
// clock, against the scripted bull-game server (logins, bets, banker
// requests and every pushed answer on real loopback sockets). The showing
// timeline is read at fixed times after the phase change; the long-run
// check feeds its rounds straight to the window's dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "answers.h"
#include "skinned_fixture.h"
#include "gfx.h"
#include "path.h"
#include "text.h"
#include "uHornText.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"
#include "vg_animation.h"
#include "vg_classes.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_v4num.h"
#include "window.h"
#include "window_impl.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace bulltest;

namespace {

// Values of the seven chips as a JSON array, spliced into the desk as "bA". Entry i is 10 to the
// power i, so chip 2 is worth 100 and chip 5 is worth 100000; the tests below count on this.
constexpr const char* kChips = "[1, 10, 100, 1000, 10000, 100000, 1000000]";

struct TSound {
  UnicodeString Path;
  Single Delay;
  bool Loop;
};

class TableTest : public SkinnedFixture {
 protected:
  // The form goes first, while the animation thread, the loop and the application folder that its
  // skin objects use still exist.
  void TearDown() override {
    form.reset();
    // The animation timer sits on this test's loop and clock.
    vgAniThreadFree();
    SkinnedFixture::TearDown();
  }

  // Builds the form without showing it. The callbacks are set after the constructor, so they
  // record what happens from here on, and they hold this fixture's address, so the form must not
  // outlive it.
  void MakeForm(const char* ip) {
    form = std::make_unique<TfrmMainForm>(
        std::vector<Utf8String>{std::to_string(Ip(ip)) + "|0|10001|pw"}, [this] { ++terminated; });
    form->OnNotice = [this](const UnicodeString& h) { notices.push_back(h); };
    form->OnPlay = [this](const UnicodeString& p, Single d, bool l) { sounds.push_back({p, d, l}); };
    form->OnLoginZeroCoins = [this] { ++zeroCoins; };
    // A fixed middle value instead of a random one, so that whatever the form draws comes out the
    // same in every run.
    form->Random = [](int n) { return n / 2; };
  }
  // Returns once the form knows its user id. A failed ASSERT leaves just this helper, not the test
  // that called it, and the same holds for PushAndWait.
  void LogIn(const char* ip) {
    MakeForm(ip);
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->UserID() == 10001; }));
  }
  // A named push of the peer to every client it knows.
  static void Push(TNetPeer& peer, int cmd, const std::string& fields) {
    // The fields are pasted in unquoted, so they must already be a complete JSON object.
    peer.Control("{\"push\": " + std::to_string(cmd) + ", \"fields\": " + fields + "}");
  }
  // The condition should be one that is false before the push, or its being true says nothing
  // about the message having been handled.
  void PushAndWait(TNetPeer& peer, int cmd, const std::string& fields, const std::function<bool()>& done) {
    Push(peer, cmd, fields);
    ASSERT_TRUE(PumpUntil(done)) << cmd << " " << fields;
  }

  TvgVisualObject* O(const std::string& name) { return form->SkinMng().FindObj(name, false); }
  UnicodeString Text(const std::string& name) { return horntext::GetObjText(O(name)); }
  // Gives -1 when the object is missing or lacks the property; the value is read only after the
  // lookup has succeeded.
  Int64 Prop(const std::string& name, const char* prop) {
    TvgValue v;
    TvgVisualObject* o = O(name);
    return o && vgGetPropValue(*o, prop, v) ? v.Int : -1;
  }
  Int64 Index(const std::string& name) { return Prop(name, "v4Index"); }
  // Takes the object rather than a name, so that chips dropped on the table can be compared with
  // the named buttons of the skin.
  UnicodeString Res(TvgObject* o) {
    TvgValue v;
    return o && vgGetPropValue(*o, "v4ResName", v) ? v.Str : UnicodeString();
  }
  double Num(const std::string& name) {
    auto* n = dynamic_cast<TvgNum*>(O(name));
    return n ? n->Value() : -1;
  }
  bool Visible(const std::string& name) { return O(name) && O(name)->Visible(); }
  // Moves the virtual clock (and every timer, animation and delayed event
  // with it) to tick.
  static void RunTo(std::uint64_t tick) {
    // Steps of at most 5 ms, the last one shortened to end on the tick: 12 ms away runs as 5, 5
    // and 2. A tick already reached runs nothing.
    while (plat::GetTickCount64() < tick)
      plat::GuiManualLoop().RunFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(5, tick - plat::GetTickCount64())));
  }
  // Seconds are counted from the form's own start of the showing phase, so 1.5 means 1500 ticks
  // after ShowTime.
  void At(double seconds) { RunTo(form->ShowTime() + static_cast<std::uint64_t>(seconds * 1000)); }
  // Looks through every notice kept since the list was last cleared, not just the newest.
  bool Noticed(const std::u16string& piece) {
    for (const auto& n : notices)
      if (n.find(piece) != std::u16string::npos) return true;
    return false;
  }
  // Sounds pile up over a test, so a caller waiting for a repeated sound compares the count with
  // an earlier one.
  std::size_t Played(const std::u16string& piece) {
    std::size_t n = 0;
    for (const auto& s : sounds) n += s.Path.find(piece) != std::u16string::npos;
    return n;
  }

  // Declared before the lists and counters its callbacks write to. Members are destroyed in
  // reverse order, so without the reset in TearDown the form would outlive them.
  std::unique_ptr<TfrmMainForm> form;
  std::vector<UnicodeString> notices;
  std::vector<TSound> sounds;
  int terminated = 0, zeroCoins = 0;
};

// Builds the desk's JSON from common settings plus extra, a bare list of "key": value pairs. The
// comma is added only when extra is not empty, since a trailing one would not be valid JSON. The
// phase lengths of 25, 20 and 5 seconds are what the expected clocks are worked out from.
std::string Desk(const std::string& extra) {
  return std::string("{\"bA\": ") + kChips +
         ", \"BankerMinMoney\": 50000, \"UserMinMoney\": 100, \"OpenTime\": 25, \"BetTime\": 20, \"ChangeTime\": 5" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

}  // namespace

// ===== Login ==========================================================================

TEST_F(TableTest, LoginAnswerFillsTheTableForEachPhase) {
  // The clock is the phase's length less the time already spent: 5 - 1 = 4 for changing, 20 - 5 =
  // 15 for betting and 25 - 3 = 22 for showing. The seconds to the draw are COpenTime subtracted
  // from CTime, in whole seconds: (125400 - 400) / 1000 = 125, while 1000 - 5000 is below zero and
  // gives 0.
  const struct {
    const char* name;
    std::string desk;
    const char* money;
    double clock;
    // The frame order differs from the State numbers: state 2 shows frame 0, state 0 frame 1 and
    // state 1 frame 2.
    Int64 timeFrame;
    bool chips;          // chips enabled and areas shown
    bool ownBanker;
    Cardinal openSeconds;  // to the next lottery draw
  } cases[] = {
      {"change", Desk("\"State\": 2, \"Time\": 1, \"CTime\": 125400, \"COpenTime\": 400"), "1000", 4, 0, false,
       false, 125},
      {"betting", Desk("\"State\": 0, \"Time\": 5, \"CTime\": 1000, \"COpenTime\": 5000"), "1000", 15, 1, true,
       false, 0},
      {"showing", Desk("\"State\": 1, \"Time\": 3"), "1000", 22, 2, false, false, 0},
      {"own banker", Desk("\"State\": 0, \"Time\": 0, \"BankerUserID\": 10001, \"BankerName\": \"我\""), "1000", 20,
       1, false, true, 0},
      {"no coins", Desk("\"State\": 2, \"Time\": 0"), "0", 5, 0, false, false, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's records last through the whole loop, and the notices are read by index below,
    // so each case starts with them empty.
    notices.clear();
    zeroCoins = 0;
    const std::string ip = "127.0.0." + std::to_string(120 + n++);
    auto peer = Peer(ip.c_str(), c.desk, {"--money", c.money});
    LogIn(ip.c_str());
    EXPECT_EQ(Text("L_UserName"), u"我");
    EXPECT_EQ(Text("L_Name"), u"我");
    EXPECT_EQ(Text("L_Money"), plat::FromUtf8(c.money));
    EXPECT_EQ(Text("L_UserMoney"), plat::FromUtf8(c.money));
    EXPECT_EQ(Text("L_Sex"), u"男");
    EXPECT_EQ(Text("L_Score"), u"0");
    EXPECT_EQ(Num("Num_Clock"), c.clock);
    EXPECT_EQ(Index("Img_Time"), c.timeFrame);
    // Chip 3 is worth 1000, exactly the balance in the betting case, so a chip equal to the
    // balance is still enabled.
    EXPECT_EQ(O("B_Gold3")->Enabled(), c.chips);
    // The own banker sees the areas during betting although the chips are disabled.
    EXPECT_EQ(Visible("r2"), c.chips || c.ownBanker);
    EXPECT_EQ(form->BankerChange(), !c.ownBanker);
    EXPECT_EQ(Res(O("B_UpDown")).find(c.ownBanker ? u"b_busy" : u"b_maker") != std::u16string::npos, true);
    EXPECT_EQ(form->COpenTime(), c.openSeconds);
    EXPECT_EQ(form->UserMng().GetUserMoney(10001), std::atof(c.money));
    // The zero-coins callback fires once for a balance of 0 and not at all otherwise.
    EXPECT_EQ(zeroCoins, std::atof(c.money) == 0 ? 1 : 0);
    // Guards the two indexed reads that follow.
    ASSERT_GE(notices.size(), 2u);
    EXPECT_NE(notices[0].find(u"{APPDIR}rilex\\skin\\Common\\system.png"), std::u16string::npos);
    EXPECT_NE(notices[0].find(u"欢迎进入百人牛牛,祝您游戏愉快！"), std::u16string::npos);
    // The numbers are the desk's BankerMinMoney and UserMinMoney, each padded with blanks to
    // twelve places.
    EXPECT_NE(notices[1].find(u"本房间上庄条件为:       50000,玩家限制为:         100"), std::u16string::npos);
    // Frees the window while its server is still running. Without this the next MakeForm would
    // build its form before the old one was destroyed, and two would exist at once.
    form.reset();
  }
}

// ===== Chips and bets =================================================================

TEST_F(TableTest, OwnBetCountsFromThePhaseStartAndLandsInItsArea) {
  // Starts in the changing phase, so that the pushed state 0 is a real phase start with a known
  // moment for the 50 ms limit.
  auto peer = Peer("127.0.0.110", Desk("\"State\": 2"));
  LogIn("127.0.0.110");
  // Waits for one more start sound than before, not just for one, because the lambda runs twice.
  const auto bettingBegins = [&] {
    const std::size_t before = Played(u"startbetting");
    PushAndWait(*peer, 51, "{\"state\": 0, \"seconds\": 20}", [&] { return Played(u"startbetting") > before; });
  };
  bettingBegins();
  form->ChipClick(2);
  EXPECT_EQ(O("r1")->Cursor(), TfrmMainForm::kChipCursor + 2);
  // Clicks before 50 ms of betting send nothing, in this phase and the next.
  form->PosClick(1);
  plat::GuiManualLoop().RunFor(60);
  form->PosClick(1);
  // Num01 is the own stake on area 1; Num11, checked further down, is the stake of all players
  // there.
  ASSERT_TRUE(PumpUntil([&] { return Num("Num01") == 100; }));
  // The answer's floating amount lives until it has faded out completely
  // (the pump stops within a millisecond of the answer).
  EXPECT_EQ(form->AniNumMng().Count(), 1);
  // The amount is still there after 1500 ms and gone after 2200 ms.
  plat::GuiManualLoop().RunFor(1500);
  EXPECT_EQ(form->AniNumMng().Count(), 1);
  plat::GuiManualLoop().RunFor(700);
  EXPECT_EQ(form->AniNumMng().Count(), 0);
  bettingBegins();
  form->PosClick(3);
  // Time for a wrongly sent bet to reach the server before the counts are taken.
  PumpFor(200);
  // One accepted bet in total, and the next line finds that same one with area 1 and amount 100,
  // so neither early click was sent.
  EXPECT_EQ(CountWith(*peer, bull::cmdBetting, {kNoErrors}), 1u);
  EXPECT_EQ(CountWith(*peer, bull::cmdBetting, {kNoErrors, "\"pos\": 1", "\"amount\": 100.0"}), 1u);
  // The own bet as the server answered it.
  EXPECT_TRUE(Visible("Num01"));
  EXPECT_EQ(Num("Num11"), 100);
  // The stake of 100 has come off the balance. The second betting push did not clear the bet: its
  // stake, its chip and the reduced balance are all still shown.
  EXPECT_EQ(Text("L_Money"), u"900");
  EXPECT_EQ(Text("L_UserMoney"), u"900");
  EXPECT_EQ(Text("L_Bet"), u"100");
  EXPECT_EQ(form->Betting().Pos[1], 1);
  ASSERT_EQ(form->ChipList().Count(), 1);
  auto* chip = dynamic_cast<TvgVisualObject*>(form->ChipList().Items(0));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(Res(chip), Res(O("B_Gold2")));
  TvgVisualObject* area = O("r1");
  // The chip's whole box must lie within the area, not just its corner; touching the edge is
  // allowed.
  EXPECT_GE(chip->Position()->X(), area->Position()->X());
  EXPECT_LE(chip->Position()->X() + chip->Width(), area->Position()->X() + area->Width());
  EXPECT_GE(chip->Position()->Y(), area->Position()->Y());
  EXPECT_LE(chip->Position()->Y() + chip->Height(), area->Position()->Y() + area->Height());
}

// The own bet's chip is the chip of its amount, whatever another player's
// bet made the chosen chip in between.
TEST_F(TableTest, TheOwnBetDropsTheChipOfItsAmount) {
  auto peer = Peer("127.0.0.128", Desk("\"State\": 0"));
  LogIn("127.0.0.128");
  form->ChipClick(2);
  // 100000 is the value of chip 5, so this bet moves the form's current chip from 2 to 5.
  PushAndWait(*peer, 230, "{\"user\": 20001, \"pos\": 2, \"amount\": 100000.0}", [&] { return Num("Num12") == 100000; });
  EXPECT_EQ(form->Chip(), 5);
  // The own answer is pushed instead of being caused by a click, which fixes its place after the
  // other player's bet.
  PushAndWait(*peer, 230, "{\"user\": 10001, \"pos\": 1, \"amount\": 100.0}", [&] { return Num("Num01") == 100; });
  ASSERT_EQ(form->ChipList().Count(), 2);
  // The list keeps the order of arrival: first the other player's chip, then the own one, whose
  // picture follows its amount of 100 and not the current chip 5.
  EXPECT_EQ(Res(form->ChipList().Items(0)), Res(O("B_Gold5")));
  EXPECT_EQ(Res(form->ChipList().Items(1)), Res(O("B_Gold2")));
}

TEST_F(TableTest, BetAnswersOfOthersRefusalsAndBadPositions) {
  auto peer = Peer("127.0.0.111", Desk("\"State\": 0"));
  LogIn("127.0.0.111");
  // Another player's bet takes the chip of its value.
  PushAndWait(*peer, 230, "{\"user\": 20001, \"pos\": 2, \"amount\": 1000.0}", [&] { return Num("Num12") == 1000; });
  EXPECT_EQ(form->Chip(), 3);
  ASSERT_EQ(form->ChipList().Count(), 1);
  EXPECT_EQ(Res(form->ChipList().Items(0)), Res(O("B_Gold3")));
  // The own stake on area 2 stays hidden, as another player's bet adds to the total alone.
  EXPECT_FALSE(Visible("Num02"));
  // Refusals of the own bet: chip 4 and all above it are disabled.
  PushAndWait(*peer, 230, "{\"user\": 10001, \"pos\": 0, \"amount\": 10000.0, \"result\": 1}",
              [&] { return Noticed(u"你金币不足"); });
  // The refused 10000 is the value of chip 4, so chips 0 to 3 remain usable.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(O("B_Gold" + std::to_string(i))->Enabled(), i < 4) << i;
  PushAndWait(*peer, 230, "{\"user\": 20002, \"pos\": 1, \"amount\": 5.0, \"result\": 2}",
              [&] { return Noticed(u"庄家金币不足，停止押注,提前开牌"); });
  // A click with the disabled chip chosen sends nothing and resets the cursor.
  form->ChipClick(5);
  // Gets past the first 50 ms of betting, so that the click is dropped because of the disabled
  // chip and not because it came too early.
  plat::GuiManualLoop().RunFor(60);
  form->PosClick(0);
  EXPECT_EQ(O("r0")->Cursor(), 0);
  // A position outside 0..3 is dropped with a log line.
  PushAndWait(*peer, 230, "{\"user\": 20001, \"pos\": 7, \"amount\": 10.0}", [&] { return log.Count("position 7") > 0; });
  // Still the one chip from the first bet: neither the refusals nor the bad position dropped
  // another.
  EXPECT_EQ(form->ChipList().Count(), 1);
  PumpFor(200);
  EXPECT_EQ(peer->Received(bull::cmdBetting).size(), 0u);
}

// A single message carries both fields that are taken over and fields that must be ignored, the
// latter with values unlike those of the login, so that a wrong copy would show.
TEST_F(TableTest, SettingsUpdateCopiesOnlyItsFields) {
  auto peer = Peer("127.0.0.112", Desk("\"State\": 2, \"BankerName\": \"老王\", \"CMoney\": 77"));
  LogIn("127.0.0.112");
  PushAndWait(*peer, 2333,
              "{\"desk\": {\"OpenIndex\": 5, \"Exchange\": 2.5, \"BankerMinMoney\": 777, \"bA\": [2, 3, 4, 5, 6, 7, 8], "
              "\"BankerChanged\": 1, \"OpenTime\": 30, \"BetTime\": 15, \"CBetSeal\": 9, \"BankerName\": \"x\", "
              "\"State\": 0, \"ChangeTime\": 99, \"CMoney\": 5, \"UserMinMoney\": 1}}",
              [&] { return form->Deskinfo().OpenIndex == 5; });
  const TDeskInfo& d = form->Deskinfo();
  EXPECT_EQ(d.Exchange, 2.5);
  EXPECT_EQ(d.BankerMinMoney, 777);
  EXPECT_EQ(d.bA[6], 8);
  EXPECT_EQ(d.BankerChanged, 1);
  EXPECT_EQ(d.OpenTime, 30u);
  EXPECT_EQ(d.BetTime, 15u);
  EXPECT_EQ(d.CBetSeal, 9);
  // The rest stays, and nothing is redrawn.
  EXPECT_EQ(d.State, tsChangeBanker);
  EXPECT_EQ(d.ChangeTime, 5u);
  EXPECT_EQ(d.CMoney, 77);
  EXPECT_EQ(d.UserMinMoney, 100);
  EXPECT_EQ(plat::FromAnsi(d.BankerName), u"老王");
  EXPECT_EQ(Text("L_BankerName"), u"老王");
}

// ===== The showing phase ==============================================================

TEST_F(TableTest, HistoryScrollsBackTenRowsAtATime) {
  auto peer = Peer("127.0.0.115", Desk("\"State\": 2"));
  LogIn("127.0.0.115");
  // Twelve entries; entry k has code k mod 4 at position 0.
  std::string his = "[";
  for (int k = 0; k < 12; ++k) his += (k ? ", [" : "[") + std::to_string(k % 4) + ", 0, 0, 0]";
  // Counted relative to what the login may have brought; the table of presses below uses absolute
  // positions and therefore asserts twelve entries first.
  const std::size_t before = form->CHisList().size();
  PushAndWait(*peer, 10, "{\"his\": " + his + "]}", [&] { return form->CHisList().size() == before + 12; });
  const auto n = static_cast<Integer>(form->CHisList().size());
  EXPECT_EQ(form->HisPos(), n - 1);
  // The argument is the index of the entry in the bottom row; the top row holds the one nine
  // before it. With 11 the rows show entries 2 to 11. It must be at least 9, or the index would go
  // below zero.
  const auto shown = [&](Integer newest) {
    for (int row = 0; row < 10; ++row)
      EXPECT_EQ(Index("c0" + std::to_string(row)), form->CHisList()[static_cast<std::size_t>(newest - 9 + row)].His[0])
          << "row " << row;
  };
  shown(n - 1);
  // With twelve entries the position runs from 11 down to 9, where the top row holds entry 0.
  // Reaching an end leaves the button enabled; the next press, which cannot move, disables it. A
  // press the other way enables it again.
  const struct {
    bool left;
    Integer pos;
    bool leftEnabled, rightEnabled;
  } presses[] = {{true, 10, true, true},   {true, 9, true, true},    {true, 9, false, true},
                 {false, 10, true, true},  {false, 11, true, true},  {false, 11, true, false}};
  ASSERT_EQ(n, 12);
  for (const auto& p : presses) {
    if (p.left) form->B_LeftClick();
    else form->B_RightClick();
    EXPECT_EQ(form->HisPos(), p.pos);
    EXPECT_EQ(O("B_Left")->Enabled(), p.leftEnabled);
    EXPECT_EQ(O("B_Right")->Enabled(), p.rightEnabled);
    shown(form->HisPos());
  }
}

// ===== The banker seat ================================================================

TEST_F(TableTest, BankerQueueScrolls) {
  auto peer = Peer("127.0.0.117", Desk("\"State\": 2"));
  LogIn("127.0.0.117");
  // Pushes n waiting players, with the own account at index own, or nowhere for -1. Entry i is
  // named "q" plus i and has 1000 * (i + 1) coins. The wait looks at the length alone, so
  // successive queues need different lengths.
  const auto queue = [&](int n, int own) {
    std::string q = "[";
    for (int i = 0; i < n; ++i)
      q += std::string(i ? ", " : "") + "[" + std::to_string(i == own ? 10001 : 20001 + i) + ", \"q" +
           std::to_string(i) + "\", " + std::to_string(1000 * (i + 1)) + "]";
    PushAndWait(*peer, 25, "{\"queue\": " + q + "]}",
                [&] { return static_cast<int>(form->BankerQueue().size()) == n; });
  };
  // Checks the four rows against the entries from first on; rows past the end of the queue must be
  // blank.
  const auto rows = [&](int first, int count) {
    for (int r = 0; r < 4; ++r) {
      const int e = first + r;
      EXPECT_EQ(Text("L_BankerName" + std::to_string(r)), e < count ? u"q" + plat::FromUtf8(std::to_string(e)) : u"")
          << r;
      EXPECT_EQ(Text("L_BankerMoney" + std::to_string(r)),
                e < count ? plat::FromUtf8(std::to_string(1000 * (e + 1))) : u"")
          << r;
    }
  };
  queue(6, 4);
  rows(0, 6);
  // The own account is at index 4, just below the visible rows, so its place counted from one is
  // shown. After scrolling by one it is in a row itself and the label empties.
  EXPECT_EQ(Text("L_List"), u"5");
  form->B_DownClick();
  rows(1, 6);
  EXPECT_EQ(Text("L_List"), u"");
  form->B_DownClick();
  rows(2, 6);
  // Six entries in four rows allow a first row of 2 at most, so the third press moves nothing and
  // disables the button.
  form->B_DownClick();
  rows(2, 6);
  EXPECT_FALSE(O("B_Down")->Enabled());
  EXPECT_TRUE(O("B_Up")->Enabled());
  form->B_UpClick();
  form->B_UpClick();
  rows(0, 6);
  form->B_UpClick();
  EXPECT_FALSE(O("B_Up")->Enabled());
  queue(3, -1);
  rows(0, 3);
  EXPECT_EQ(Text("L_List"), u"");
  // Enabled by hand, so that its being disabled afterwards comes from this press: three entries
  // fit into the four rows and leave nothing to scroll.
  O("B_Down")->SetEnabled(true);
  form->B_DownClick();
  rows(0, 3);
  EXPECT_FALSE(O("B_Down")->Enabled());
}

// ===== Long runs and the state dump ===================================================

TEST_F(TableTest, StateDumpWritesTheNamedTextsAndCoins) {
  auto peer = Peer("127.0.0.126", Desk("\"State\": 0"), {"--money", "4321"});
  LogIn("127.0.0.126");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "hornfray_state_test.json";
  // Removes a file left by an earlier run that stopped at an ASSERT before its own clean-up, so
  // that what is read comes from this dump.
  std::filesystem::remove(file);
  ASSERT_TRUE(form->DumpState(file.string()));
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  const std::string j = s.str();
  // The balance appears three times: as a number, as the label's quoted text and in the entry
  // keyed by the user id.
  EXPECT_NE(j.find("\"coins\": 4321"), std::string::npos) << j;
  EXPECT_NE(j.find("\"L_Money\": \"4321\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"L_UserName\": \"我\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"10001\": 4321"), std::string::npos) << j;
  EXPECT_NE(j.find("\"listRows\": 0"), std::string::npos) << j;  // the list is there, no user list came
  // Other users of the machine must not be able to read the dump.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  std::filesystem::remove(file);
}

// The window is opaque and shaped by the table picture's alpha: its cut
// corners lie outside the region, the table inside it.
TEST_F(TableTest, TheWindowIsOpaqueWithTheTablesCutCornersLeftOut) {
  // The pictures from the built folder, as the program finds them.
  const UnicodeString before = v4Func.AppPath;
  v4Func.AppPath = plat::FromUtf8(plat::AppPath());
  auto peer = Peer("127.0.0.127", Desk("\"State\": 0"));
  LogIn("127.0.0.127");
  // The path is a global shared with the other tests, so it is put back as soon as the login has
  // loaded the pictures. A failed ASSERT in LogIn still reaches this line.
  v4Func.AppPath = before;
  EXPECT_FALSE(form->Layered());
  const auto& shape = static_cast<plat::WindowBase&>(form->GetWindow()).Shape();
  // An empty region would contain no point and so pass the corner checks below without proving
  // anything.
  ASSERT_FALSE(shape.empty());
  // Right and bottom edges are exclusive, so the last pixel of a window of width w is at w - 1.
  const auto inside = [&](int x, int y) {
    for (const plat::Rect& r : shape)
      if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
  };
  const int w = form->Width(), h = form->Height();
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
    EXPECT_FALSE(inside(x, y)) << x << "," << y;
  // The centre, points 12 pixels in from two opposite corners (w - 13 is w - 1 less 12) and the
  // middle of the top edge, which shows that the cut is confined to the corners there.
  for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {12, 12}, {w - 13, h - 13}, {w / 2, 0}})
    EXPECT_TRUE(inside(x, y)) << x << "," << y;
}
