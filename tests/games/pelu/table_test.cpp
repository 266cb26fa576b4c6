// The lamp-wheel table on the headless window backend and the virtual
// clock, against the scripted game server (tests/peers/lamp_server.py on
// port 44008 of 127.0.0.205-229, one address per test): the command line
// and the login dialog, the login answer, the settings files, the round
// clock in both states, bets and their answers, the chips, the round
// result with its announcement, the bet-answer panel and the state file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs.h"
#include "forms.h"
#include "kesh_fixture.h"
#include "table_fixture.h"
#include "lsan_fonts.h"  // the table lays out text with pango
#include "path.h"
#include "stdctls.h"
#include "text.h"
#include "uChipsMng.h"
#include "uForm2.h"
#include "uFrmLoginForm.h"
#include "wavefile.h"
#include "window.h"


// ----- Command line ------------------------------------------------------------------------

TEST(PeluCmdLine, SplitsAtBarsOnlyAndKeepsThePasswordVerbatim) {
  struct TCase {
    const char* arg;
    Cardinal ip;
    bool user_ok;
    Cardinal user;
    const char* password;
  } cases[] = {
      {"16777343|0|10001|pw", inet_addr("127.0.0.1"), true, 10001, "pw"},
      {"16777343|0|10001|a b|c d", inet_addr("127.0.0.1"), true, 10001, "a b|c d"},
      {"4311744639|0|7|x", 16777343u, true, 7, "x"},  // low 32 bits of the number
      {"host|0|10001|pw", 0, true, 10001, "pw"},
      {"16777343|0|abc|pw", inet_addr("127.0.0.1"), false, 0, "pw"},
      {"16777343|0|-1|pw", inet_addr("127.0.0.1"), false, 0, "pw"},
      {"16777343|0|4294967296|pw", inet_addr("127.0.0.1"), false, 0, "pw"},
      {"16777343|0| 10001|pw", inet_addr("127.0.0.1"), false, 0, "pw"},
      {"16777343", inet_addr("127.0.0.1"), false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const TPeluCmdLine p = ParsePeluCmdLine(c.arg);
    EXPECT_EQ(p.ServerIP, c.ip);
    EXPECT_EQ(p.UserOk, c.user_ok);
    if (c.user_ok) {
      EXPECT_EQ(p.UserID, c.user);
    }
    EXPECT_EQ(p.Password, c.password);
  }
}

// The launcher's start: 15000 for the command line's user to its address,
// port 44008; the answer shows the table with the title, the balance and
// the requests that follow the login.
TEST_F(PeluTable, CommandLineLoginShowsTheTableAfterTheAnswer) {
  StartLoggedIn("127.0.0.211");
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdLogin, 1, 5000));
  EXPECT_EQ(CountWith(*peer, kesh::cmdLogin, {"\"user\": 10001", "\"errors\": []"}), 1u);
  EXPECT_EQ(form->Steps(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(plat::ToUtf8(form->WindowCaption()), "pelu-10001");
  EXPECT_EQ(Utf8Of(form->L_Caption()->Caption), "星轨车会");
  EXPECT_EQ(Balance(), "5000");
  EXPECT_EQ(Utf8Of(form->L_Name->Caption), "user10001");
  EXPECT_EQ(form->Net().SessionID, 777u);
  // 755 x 620, centred by its client size on the 1280 x 1024 screen
  EXPECT_EQ(form->Width(), 755);
  EXPECT_EQ(form->Height(), 620);
  EXPECT_EQ(form->Left(), (1280 - 749) / 2);
  EXPECT_EQ(form->Top(), (1024 - 614) / 2);
  EXPECT_TRUE(form->timer1->GetEnabled());
  EXPECT_EQ(form->Countdown, 25);  // the answer's 25,000 ms
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdGameInfoReq, 1, 5000, [] { Tick(); }));
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdBankerListReq, 1, 5000, [] { Tick(); }));
  EXPECT_EQ(form->Wave()->Started(), (std::vector<std::string>{"Start1", "BeiJing"}));
  EXPECT_EQ(QzCount("Logined"), 1u);
  // a missing icon: a log line, no icon
  EXPECT_TRUE(form->GetWindow().Icon().Empty());
  EXPECT_GE(QzCount("LoadIcon missing"), 1u);
  // the first chip is selected: chip 1 shows its disabled frame
  EXPECT_EQ(form->SelectedChip, 1000);
  EXPECT_EQ(form->ChipButtons[1]->State(), TD2_Button::bsDisabled);
  EXPECT_EQ(form->ChipButtons[2]->State(), TD2_Button::bsNormal);
}

// A user id that is no decimal number of 32 bits: a message box, exit
// status 2, nothing built after the login step and nothing sent.
TEST_F(PeluTable, ACommandLineUserIdThatIsNoNumberEndsTheProgramWithStatusTwo) {
  TNetPeer p("lamp_server.py", {"--bind", "127.0.0.212"});
  for (const char* id : {"abc", "-5", "4294967296", ""}) {
    SCOPED_TRACE(id);
    plat::HeadlessDialogBackend().Reset();
    TForm2::TOptions o;
    o.Params = {IpNumber("127.0.0.212") + "|0|" + id + "|secret"};
    o.Sound = plat::SoundOutput::Device::None;
    o.Terminate = [this] { ++terminated; };
    form = std::make_unique<TForm2>(std::move(o));
    EXPECT_TRUE(form->Quitting());
    EXPECT_EQ(form->ExitCode(), TForm2::kExitBadCmdLine);
    EXPECT_EQ(form->Pump(), nullptr);
    EXPECT_EQ(form->Steps().back(), 14);
    ASSERT_EQ(plat::HeadlessDialogBackend().Messages().size(), 1u);
    EXPECT_EQ(plat::ToUtf8(plat::HeadlessDialogBackend().Messages()[0].Text), "请输入正确的用户名！");
    form.reset();
  }
  EXPECT_EQ(terminated, 4);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(p.Find({"RECV"}).empty());
}

// The program itself: the same command line ends Pelu with status 2.
TEST(PeluProgram, ExitsWithStatusTwoOnACommandLineUserIdThatIsNoNumber) {
  // (the font libraries' caches live as long as the program: not leaks)
  const std::string cmd = std::string("env -u DISPLAY LSAN_OPTIONS=suppressions=" PELU_LSAN_SUPP " DUNSO_APPDIR=") +
                          AppDir().string() + " " PELU_EXE " '16777343|0|x10001|pw' >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
}

// ----- Login dialog ---------------------------------------------------------------------

// The dialog starts with empty account boxes and the settings' server host;
// a cancelled dialog ends the program before the pump exists: nothing
// leaves, not even a keep-alive or a logout. The steps before the login
// are all done while it shows.
TEST_F(PeluTable, ACancelledLoginDialogQuitsAndSendsNothing) {
  WriteFile(AppDir() / "pelu" / "Global.ini", "[Server]\r\nGameServerHost=127.0.0.213\r\n");
  TNetPeer p("lamp_server.py", {"--bind", "127.0.0.213"});
  bool seen = false;
  StartWithDialog([&](TFrmLoginForm& d) {
    seen = true;
    EXPECT_EQ(d.E_UserId.Text(), u"");
    EXPECT_EQ(d.E_Password.Text(), u"");
    EXPECT_TRUE(d.E_Password.PasswordMode());
    EXPECT_EQ(d.E_IP.Text(), u"127.0.0.213");
    EXPECT_EQ(d.E_Port.Text(), u"44008");
    EXPECT_TRUE(d.GetWindow().DialogFrame());
    EXPECT_EQ(Form2()->Steps(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(Form2()->Pump(), nullptr);
    EXPECT_EQ(Utf8Of(Form2()->L_Caption()->Caption), "星轨车会");
    EXPECT_EQ(Form2()->Wave()->Started(), std::vector<std::string>{"Start1"});
    EXPECT_EQ(Form2()->Net().ServerIP.load(), inet_addr("127.0.0.213"));
    plat::headless::ClickButton(d.B_Cancel);
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(form->Quitting());
  EXPECT_EQ(form->ExitCode(), 0);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(form->Pump(), nullptr);
  plat::GuiManualLoop().RunFor(30000);  // no pump: no keep-alive either
  form.reset();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(p.Find({"RECV"}).empty());
}

// OK with a user id that is no number keeps the dialog open with its
// message; then the typed account goes to the typed address, port 44008.
TEST_F(PeluTable, TheDialogRefusesAUserIdThatIsNoNumberThenLogsInAtTheTypedAddress) {
  TNetPeer p("lamp_server.py", {"--bind", "127.0.0.214", "--user", "10002", "--password", "secret"});
  int oks = 0;
  StartWithDialog([&](TFrmLoginForm& d) {
    plat::headless::TypeText(d.E_UserId, u"abc");
    plat::headless::TypeText(d.E_Password, u"secret");
    d.E_IP.SetText(u"127.0.0.214");
    plat::headless::ClickButton(d.B_Ok);
    ++oks;
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.ModalResult(), plat::mrNone);
    d.E_UserId.SetText(u"10002");
    plat::headless::ClickButton(d.B_Ok);
    ++oks;
  });
  EXPECT_EQ(oks, 2);
  ASSERT_EQ(plat::HeadlessDialogBackend().Messages().size(), 1u);
  EXPECT_EQ(plat::ToUtf8(plat::HeadlessDialogBackend().Messages()[0].Text), "请输入正确的用户名！");
  EXPECT_EQ(form->LoginForm(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return form->LoggedIn(); }));
  EXPECT_EQ(CountWith(p, kesh::cmdLogin, {"\"user\": 10002", "\"errors\": []"}), 1u);
  EXPECT_EQ(form->UserID(), 10002u);
}

// A login answer in the draw state shows "正在开奖中..." and puts the lamp on
// its winning cell; one whose desk names a cell outside the track still
// logs in, without the block, with a log line. Both answers reach the
// table before the server's own (it waits in the queue while the dialog
// is up), and a second answer is ignored.
TEST_F(PeluTable, LoginAnswerInTheDrawStateAndWithCellsOutsideTheTrack) {
  struct TCase {
    const char* what;
    const char* server;
    int win;
    bool valid;
  } cases[] = {{"draw state", "127.0.0.215", 9, true}, {"cell 40", "127.0.0.216", 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(AppDir() / "pelu" / "Global.ini", std::string("[Server]\r\nGameServerHost=") + c.server + "\r\n");
    peer = std::make_unique<TNetPeer>("lamp_server.py", std::vector<std::string>{"--bind", c.server, "--password", "secret"});
    StartWithDialog([&](TFrmLoginForm& d) {
      Push(*peer, kesh::cmdLoginAns,
           "{\"session\": 55, \"result\": 0, \"user\": {\"id\": 10001, \"nick\": \"甲\", \"coins\": 3000.0}, "
           "\"desk\": {\"state\": 1, \"remain\": 12000, \"win\": " + std::to_string(c.win) + "}}",
           ", \"to\": \"127.0.0.1:" + std::to_string(Form2()->Net().LocalPort()) + "\"");
      ASSERT_TRUE(WaitReal([&] { return Form2()->Net().QueuedCount() == 1; }));
      plat::headless::TypeText(d.E_UserId, u"10001");
      plat::headless::TypeText(d.E_Password, u"secret");
      plat::headless::ClickButton(d.B_Ok);
    });
    ASSERT_TRUE(PumpUntil([&] { return form->LoggedIn(); }));
    ASSERT_TRUE(peer->WaitReceived(kesh::cmdLogin, 1, 5000, [] { Tick(); }));
    PumpFor(300);  // the server's own answer comes and is ignored
    EXPECT_EQ(form->Net().SessionID, 55u);
    EXPECT_EQ(Balance(), "3000");
    if (c.valid) {
      EXPECT_EQ(form->Desk.State, 1);
      EXPECT_EQ(Utf8Of(form->L_Status->Caption), "正在开奖中...");
      EXPECT_FALSE(form->ClockTens->Visible());
      EXPECT_TRUE(form->Common().Drawing);
      // the lamp stands centred on cell 9's point (705, 353)
      EXPECT_EQ(form->Lamp->Left() + form->Lamp->Width() / 2, 705);
      EXPECT_EQ(form->Lamp->Top() + form->Lamp->Height() / 2, 353);
    } else {
      EXPECT_EQ(form->Desk.State, 0);
      EXPECT_EQ(form->Desk.WinCell, 0);
      EXPECT_EQ(QzCount("desk state with cells outside the track left out"), 1u);
    }
    EXPECT_EQ(QzCount("already logged in, answer ignored"), c.valid ? 1u : 2u);
    form.reset();
    peer.reset();
  }
}

// Only user 10000 sees the desk switch; its clicks send 16009 with 0 then 1.
TEST_F(PeluTable, OnlyUserTenThousandSeesTheDeskSwitch) {
  StartLoggedIn("127.0.0.217", 10001);
  EXPECT_FALSE(form->B_DeskSwitchOff->Visible());
  form.reset();
  peer.reset();
  StartLoggedIn("127.0.0.218", 10000);
  EXPECT_TRUE(form->B_DeskSwitchOff->Visible());
  form->DeskSwitchOffClick();
  EXPECT_FALSE(form->B_DeskSwitchOff->Visible());
  EXPECT_TRUE(form->B_DeskSwitchOn->Visible());
  form->DeskSwitchOnClick();
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdDeskSwitch, 2, 5000, [] { Tick(); }));
  EXPECT_EQ(CountWith(*peer, kesh::cmdDeskSwitch, {"\"on\": 0"}), 1u);
  EXPECT_EQ(CountWith(*peer, kesh::cmdDeskSwitch, {"\"on\": 1"}), 1u);
}

// ----- Settings -------------------------------------------------------------------------

// peluOnebet.ini with key 3 alone replaces chip 3 only; IsShowAll=2 hides
// the all-players totals: another player's 150024 changes no number but
// drops eight chips.
TEST_F(PeluTable, ChipValuesAndTheAllPlayersSwitchFromTheIniFiles) {
  WriteFile(AppDir() / "peluOnebet.ini", "[config]\r\n3=5000\r\n");
  WriteFile(AppDir() / "pelu_lastbet.ini", "[config]\r\nIsShowAll=2\r\n");
  StartLoggedIn("127.0.0.219");
  EXPECT_EQ(std::vector<double>(form->ChipValues.begin() + 1, form->ChipValues.end()),
            (std::vector<double>{1000, 10000, 5000, 1000000, 10000000}));
  EXPECT_FALSE(form->ShowAll);
  form->SelectChip(3);
  EXPECT_EQ(form->SelectedChip, 5000);
  PushTo(kesh::cmdBetAns, "{\"user\": 20000, \"coins\": 1.0, \"result\": 0, \"areas\": [1,2,3,4,5,6,7,8], \"total\": 36}");
  ASSERT_TRUE(PumpUntil([&] { return Chips().size() == 8; }));
  EXPECT_EQ(Own(), std::vector<double>(8, 0));
  EXPECT_EQ(All(), std::vector<double>(8, 0));
  EXPECT_EQ(Balance(), "5000");
}

// ----- Bets -----------------------------------------------------------------------------------

// The balance must be strictly greater than the chip; a bet takes the chip
// off the shown balance at once and reaches the server with its area.
TEST_F(PeluTable, ABetNeedsMoreThanTheChipAndTakesItOffTheBalance) {
  StartLoggedIn("127.0.0.220");
  form->L_Balance->SetCaption("1000");
  form->BetClick(2);
  EXPECT_FALSE(form->L_Warning->Visible());  // shown on the warning timer's first tick
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_TRUE(form->L_Warning->Visible());
  EXPECT_EQ(Warning(), "金币不足！");
  EXPECT_EQ(Balance(), "1000");
  form->L_Balance->SetCaption("5000");
  form->BetClick(5);
  EXPECT_EQ(Balance(), "4000");
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdBet, 1, 5000, [] { Tick(); }));
  EXPECT_EQ(CountWith(*peer, kesh::cmdBet, {"\"area\": 5", "\"amount\": 1000.0", "\"errors\": []"}), 1u);
  // the warning goes on the fourth tick
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_FALSE(form->L_Warning->Visible());
}

// The server's answers to one bet (150028 and 150024): the stake counts
// once, so the round result's net is the amount less the stake; the
// answers drop chips, fill the numbers and add the system's chat line.
TEST_F(PeluTable, TheRoundStakeCountsOnceAndTheNetIsTheAmountLessTheStake) {
  StartLoggedIn("127.0.0.221");
  form->SelectChip(2);  // 10000 > 5000: take a cheaper one
  form->SelectChip(1);
  form->BetClick(5);
  ASSERT_TRUE(PumpUntil([&] { return !form->B_OkMarker->Enabled; }));
  EXPECT_EQ(form->RoundStake, 1000);
  EXPECT_EQ(Sum(Own()), 1000);
  EXPECT_EQ(form->Common().MyBets[2], 1000);  // brand Bm, small row
  EXPECT_EQ(Balance(), "4000");
  EXPECT_EQ(Chips().size(), 9u);  // one for 150028, eight for 150024
  ASSERT_FALSE(form->ChatBox.Lines().empty());
  EXPECT_EQ(plat::ToUtf8(form->ChatBox.Lines().back()), "《系统消息》说:恭喜你投注成功！总投注金额:1000！");
  EXPECT_TRUE(form->ChatBox.ScrolledToEnd());
  PushTo(kesh::cmdRoundResult, "{\"amount\": 2500.0, \"percentage\": 10, \"coins\": 6500.0, \"won\": 2500.0}");
  ASSERT_TRUE(PumpUntil([&] { return form->ResultImage != nullptr; }));
  EXPECT_EQ(Utf8Of(form->L_Net->Caption), "1500");
  EXPECT_EQ(Utf8Of(form->L_Won->Caption), "2500");
  EXPECT_EQ(Balance(), "6500");
  EXPECT_EQ(form->RoundStake, 0);
  // the answer's values come in pair-index order; its total is the stake
  PushTo(kesh::cmdBetAns, "{\"user\": 10001, \"coins\": 100.0, \"result\": 0, \"areas\": [1,2,3,4,5,6,7,8], \"total\": 36}");
  ASSERT_TRUE(PumpUntil([&] { return form->RoundStake == 36; }));
  EXPECT_EQ(Own(), (std::vector<double>{2, 4, 6, 8, 1, 3, 5, 7}));
  EXPECT_EQ(Balance(), "100");
}

// Bets told to every client (150028) and then confirmed per bettor with
// its totals (150024): the all-players numbers show each stake once.
TEST_F(PeluTable, AStakeToldTwiceShowsOnceInTheAllPlayersNumbers) {
  StartLoggedIn("127.0.0.205");
  ASSERT_TRUE(form->ShowAll);
  for (int i = 0; i < 2; ++i) PushTo(kesh::cmdBetNotify, "{\"user\": 20000, \"area\": 0, \"amount\": 5000.0}");
  PushTo(kesh::cmdBetNotify, "{\"user\": 20000, \"area\": 6, \"amount\": 300.0}");
  ASSERT_TRUE(PumpUntil([&] { return All()[6] == 300; }));
  EXPECT_EQ(All()[0], 10000);
  const std::string confirm =
      "{\"user\": 20000, \"result\": 0, \"areas\": [0, 10000, 0, 0, 300, 0, 0, 0], \"total\": 10300}";
  PushTo(kesh::cmdBetAns, confirm);
  PushTo(kesh::cmdBetAns, confirm);  // told again: still once
  PushTo(kesh::cmdBetAns, "{\"user\": 30000, \"result\": 0, \"areas\": [0, 700, 0, 0, 0, 0, 0, 0], \"total\": 700}");
  ASSERT_TRUE(PumpUntil([&] { return Chips().size() == 3 + 3 * 8; }));
  EXPECT_EQ(All(), (std::vector<double>{10700, 0, 0, 0, 0, 0, 300, 0}));
  EXPECT_EQ(Own(), std::vector<double>(8, 0));
}

// A refused 150028 gives back its own amount, whatever chip is selected;
// each error has its text.
TEST_F(PeluTable, ARefusedBetGivesBackItsOwnAmountWithTheErrorsText) {
  StartLoggedIn("127.0.0.222");
  struct TCase {
    int error;
    const char* text;
  } cases[] = {{1, "下注金额不能为空!"}, {2, "请不要重复下注!"}, {3, "下注金额超过最大限额!"},
               {4, "店长自己不能押注!"}, {5, "押注超额，本次押注失败!"}, {6, "开奖时间不能押注!"},
               {9, "金币不足！"}};
  double balance = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    PushTo(kesh::cmdBetNotify, "{\"user\": 10001, \"error\": " + std::to_string(c.error) + ", \"amount\": 10000.0}");
    balance += 10000;
    ASSERT_TRUE(PumpUntil([&] { return form->BalanceValue() == balance; }));
    EXPECT_EQ(Utf8Of(form->L_Warning->Caption), c.text);
  }
  // another bettor's refusal is not ours
  PushTo(kesh::cmdBetNotify, "{\"user\": 20000, \"error\": 3, \"amount\": 10000.0}");
  PushTo(kesh::cmdCounter, "{\"value\": 42}");
  ASSERT_TRUE(PumpUntil([&] { return form->Counter->Value() == 42; }));
  EXPECT_EQ(form->BalanceValue(), balance);
}

// A chip's picture is the largest chip button's face the amount reaches;
// a button too narrow for the chip's room puts it at its left; with more
// than 1,500 layers no chip is drawn.
TEST_F(PeluTable, ChipsTakeTheirPictureByAmountAndStopAtFifteenHundredLayers) {
  WriteSkin(40);  // bet buttons 40 wide
  StartLoggedIn("127.0.0.223");
  struct TCase {
    double amount;
    int chip;
  } cases[] = {{0, 1}, {7500, 1}, {10000, 2}, {99999, 2}, {100000, 3}, {20000000, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    form->DropChip(1, c.amount);
    TD2_Image* chip = Chips().back();
    EXPECT_EQ(chip->Bitmap().Row(0)[0], ChipColour(c.chip, 0));
    EXPECT_EQ(chip->Left(), 234);
    EXPECT_GE(chip->Top(), 182 + 20);
    EXPECT_LT(chip->Top(), 182 + 80);
    EXPECT_EQ(chip->Name, "_name" + std::to_string(form->ChipCount));
  }
  while (form->D2().LayerCount() <= TForm2::kMaxLayers) form->D2().Add<TD2_Image>();
  const int n = form->D2().LayerCount();
  form->DropChip(0, 1000);
  EXPECT_EQ(form->D2().LayerCount(), n);
  EXPECT_EQ(QzCount("max 2500"), 1u);
  form->RemoveChips();
  EXPECT_TRUE(Chips().empty());
  EXPECT_EQ(form->ChipCount, 0);
}

// On a wide button the chip lands anywhere from its left to 50 short of its
// right.
TEST_F(PeluTable, ChipsLandWithinTheirButton) {
  StartLoggedIn("127.0.0.224");
  for (int i = 0; i < 200; ++i) form->DropChip(3, 1000);
  int lo = 1 << 30, hi = -1;
  for (TD2_Image* c : Chips()) lo = std::min(lo, c->Left()), hi = std::max(hi, c->Left());
  EXPECT_GE(lo, 520);
  EXPECT_LE(hi, 520 + 130 - 51);
}

// ----- Round clock --------------------------------------------------------------------------

// The betting time from 40 down: chips cleared at 40..37, buttons enabled and
// stakes reset at 39, stakes saved at 2, buttons disabled from 1; then the
// draw: status text and hidden digits, the lamp hook, the digits back from
// 10 and the buttons again at 1.
TEST_F(PeluTable, TheClockRunsFortyToZeroThenTheDraw) {
  StartLoggedIn("127.0.0.225");
  form->DropChip(0, 1000);
  form->timer1->SetEnabled(false);
  PushTo(kesh::cmdDeskState, "{\"state\": 0, \"remain\": 40999, \"win\": 3}");
  ASSERT_TRUE(PumpUntil([&] { return form->Countdown == 40; }));
  form->timer1->SetEnabled(true);
  auto& loop = plat::GuiManualLoop();
  std::vector<int> shown;
  for (int s = 40; s >= 0; --s) {
    loop.RunFor(1000);
    shown.push_back(ShownClock());
    if (s == 40) {
      EXPECT_TRUE(Chips().empty());
    }
    if (s == 39) {
      EXPECT_TRUE(form->BetButtons[0]->Enabled);
      EXPECT_TRUE(form->B_OkMarker->Enabled);
      // a bet of this round
      form->BetClick(4);
      ASSERT_TRUE(PumpUntil([&] { return form->Common().MyBets[0] == 1000; }));
      RestartClock();
    }
    if (s == 5) {
      EXPECT_EQ(form->Wave()->Started().back(), "TimeOver");
    }
    if (s == 2) {
      const std::string ini = ReadFile(AppDir() / "pelu_lastbet.ini");
      EXPECT_NE(ini.find("minbsj=1000"), std::string::npos) << ini;
      EXPECT_NE(ini.find("maxbsj=0"), std::string::npos) << ini;
      EXPECT_EQ(form->Common().MyBets[0], 0);
    }
    if (s == 1) {
      EXPECT_FALSE(form->BetButtons[0]->Enabled);
      EXPECT_FALSE(form->B_Repeat->Enabled);
      EXPECT_FALSE(form->ClearButtons[7]->Enabled);
      EXPECT_FALSE(form->B_OkMarker->Enabled);
      EXPECT_EQ(Sum(Own()), 1000);  // confirmed by the server: kept
    }
  }
  std::vector<int> expect;
  for (int s = 40; s >= 0; --s) expect.push_back(s);
  EXPECT_EQ(shown, expect);

  // the draw
  form->timer1->SetEnabled(false);
  PushTo(kesh::cmdDeskState, "{\"state\": 1, \"remain\": 0, \"win\": 3}");
  ASSERT_TRUE(PumpUntil([&] { return form->Desk.State == 1; }));
  EXPECT_EQ(form->Countdown, 25);
  EXPECT_TRUE(form->Common().DrawPending);
  form->timer1->SetEnabled(true);
  loop.RunFor(1000);
  EXPECT_FALSE(form->Common().DrawPending);
  EXPECT_TRUE(form->Tmo->GetEnabled());
  EXPECT_EQ(Utf8Of(form->L_Status->Caption), "正在开奖中...");
  EXPECT_FALSE(form->ClockTens->Visible());
  // the digits stay hidden while the lamp runs and come back when it stops
  for (int s = 24; s >= 11; --s) {
    loop.RunFor(1000);
    EXPECT_EQ(form->ClockTens->Visible(), !form->Tmo->GetEnabled()) << s;
  }
  for (int s = 10; s >= 1; --s) {
    loop.RunFor(1000);
    EXPECT_TRUE(form->ClockTens->Visible()) << s;
    EXPECT_EQ(ShownClock(), s);
  }
  EXPECT_TRUE(form->BetButtons[3]->Enabled);
  EXPECT_EQ(Own(), std::vector<double>(8, 0));
  const auto& started = form->Wave()->Started();
  EXPECT_EQ(std::count(started.begin(), started.end(), "KaiJiang"), 1) << "one run, one stop";
}

// A repeat with the balance exactly the saved stakes' sum warns and sends
// nothing; above it every area goes out in order, zero amounts too.
TEST_F(PeluTable, RepeatSendsTheLastRoundsStakesInAreaOrder) {
  WriteFile(AppDir() / "pelu_lastbet.ini", "[config]\r\nmaxbm=1000\r\nmindz=2000\r\n");
  StartLoggedIn("127.0.0.226");
  form->L_Balance->SetCaption("3000");
  form->RepeatLastBets();
  EXPECT_FALSE(form->B_Repeat->Enabled);
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_EQ(Warning(), "金币不足！");
  form->L_Balance->SetCaption("3001");
  form->RepeatLastBets();
  EXPECT_EQ(Balance(), "1");
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdBet, 8, 5000, [] { Tick(); }));
  const auto bets = peer->Received(kesh::cmdBet);
  for (int a = 0; a < 8; ++a) {
    SCOPED_TRACE(a);
    const std::string amount = a == 1 ? "1000.0" : a == 7 ? "2000.0" : "0.0";
    EXPECT_NE(bets[static_cast<std::size_t>(a)].find("\"area\": " + std::to_string(a) + ","), std::string::npos);
    EXPECT_NE(bets[static_cast<std::size_t>(a)].find("\"amount\": " + amount), std::string::npos);
  }
}

// pelu_lastbet.ini that cannot be written: a log line, and the clock goes
// on past 2.
TEST_F(PeluTable, AFailedLastBetWriteIsLoggedAndTheClockGoesOn) {
  fs::create_directories(AppDir() / "pelu_lastbet.ini" / "blocked");
  StartLoggedIn("127.0.0.227");
  form->timer1->SetEnabled(false);
  form->Countdown = 3;
  form->Desk.State = 0;
  form->timer1->SetEnabled(true);
  auto& loop = plat::GuiManualLoop();
  for (int s = 3; s >= 0; --s) {
    loop.RunFor(1000);
    EXPECT_EQ(ShownClock(), s);
  }
  EXPECT_EQ(form->Countdown, -1);
  EXPECT_EQ(QzCount("SaveLastBets: pelu_lastbet.ini not written"), 1u);
}

// ----- Round result and announcements ----------------------------------------------------

TEST(PeluShows, OnlyPercentSAndDoublePercentAreFormats) {
  struct TCase {
    const char* format;
    std::vector<AnsiString> args;
    const char* expect;
  } cases[] = {
      {"%s wins %s", {"5", "6"}, "5 wins 6"},
      {"%s %s %s", {"1"}, "1  "},
      {"%d%x%n%p %s", {"7"}, "%d%x%n%p 7"},
      {"100%% %s%", {"a"}, "100% a%"},
      {"%5s %-s", {"z"}, "%5s %-s"},
      {"", {"1"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatShows(c.format, c.args), c.expect) << c.format;
}

// Each announcement type's texts, read at each result; type 0 and a zero
// amount.
TEST_F(PeluTable, TheRoundResultsAnnouncementByType) {
  WriteFile(AppDir() / "peluShows.ini",
            "[config]\r\ntype=1\r\ncontent1=%s|%s|%s|%d\r\ncontent2=%s:%s\r\ncontent3=[%s]\r\ncontent4=%s-%s%%\r\n");
  StartLoggedIn("127.0.0.228");
  struct TCase {
    int type;
    double amount;
    const char* line;  // nullptr: no line
  } cases[] = {{1, 1000, "《系统消息》说:1000|300|700|%d"}, {2, 1000, "《系统消息》说:1000:700"},
               {3, 1000, "《系统消息》说:[1000]"},        {4, 1000, "《系统消息》说:1000-300%"},
               {0, 1000, "《系统消息》说:"},              {1, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    form->AnnounceType = c.type;
    const std::size_t before = form->ChatBox.Lines().size();
    PushTo(kesh::cmdRoundResult, "{\"amount\": " + std::to_string(c.amount) + ", \"percentage\": 30, \"coins\": 1.0}");
    PushTo(kesh::cmdCounter, "{\"value\": " + std::to_string(c.type + 100 * (c.amount == 0)) + "}");
    ASSERT_TRUE(PumpUntil([&] { return form->Counter->Value() == c.type + 100 * (c.amount == 0); }));
    const auto lines = form->ChatBox.Lines();
    if (c.line) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(plat::ToUtf8(lines.back()), c.line);
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
}

// A second result replaces the panel shown (no layers left behind); the
// panel goes on the fifth tick of its timer; it is blended at 240.
TEST_F(PeluTable, ASecondResultReplacesThePanelWhichGoesAfterFiveSeconds) {
  WriteStrip("Game_Info.bmp", {0xFF0000FFu}, 300, 150);
  StartLoggedIn("127.0.0.229");
  const int base = form->D2().LayerCount();
  PushTo(kesh::cmdRoundResult, "{\"amount\": 10.0, \"coins\": 1.0, \"won\": 4.0}");
  ASSERT_TRUE(PumpUntil([&] { return form->ResultImage != nullptr; }));
  EXPECT_EQ(form->D2().LayerCount(), base + 5);
  EXPECT_EQ(form->ResultImage->Bitmap().MasterAlpha(), 240);
  EXPECT_EQ(form->ResultImage->Left(), 200);
  form->tmr1->SetEnabled(false);
  PushTo(kesh::cmdRoundResult, "{\"amount\": 20.0, \"coins\": 2.0, \"won\": 8.0}");
  ASSERT_TRUE(PumpUntil([&] { return Balance() == "2"; }));
  EXPECT_EQ(form->D2().LayerCount(), base + 5);
  EXPECT_EQ(Utf8Of(form->L_Won->Caption), "8");
  form->tmr1->SetEnabled(false);
  form->tmr1->SetEnabled(true);
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(4000);
  EXPECT_NE(form->ResultImage, nullptr);
  loop.RunFor(1000);
  EXPECT_EQ(form->ResultImage, nullptr);
  EXPECT_EQ(form->D2().LayerCount(), base);
  EXPECT_FALSE(form->tmr1->GetEnabled());
}

// 15008: the bet-answer panel with its text, gone after six seconds; the
// state file holds what the table shows.
TEST_F(PeluTable, TheBetAnswerPanelAndTheStateFile) {
  StartLoggedIn("127.0.0.210");
  PushTo(kesh::cmdCoinsAns, "{\"coins\": 4321, \"result\": 0}");
  ASSERT_TRUE(PumpUntil([&] { return form->BetAnsScreen->Shown(); }));
  EXPECT_EQ(Utf8Of(form->BetAnsScreen->Message()->Caption), "本局投注成功！");
  EXPECT_EQ(form->BetAnsScreen->Message()->Font.Color, 0xFFFF00u);
  EXPECT_EQ(form->BetAnsScreen->CloseButton()->Left(), 360 + 275);
  EXPECT_EQ(Balance(), "4321");
  const fs::path state = AppDir() / "state.json";
  ASSERT_TRUE(form->DumpState(state.string()));
  const std::string j = ReadFile(state);
  EXPECT_NE(j.find("\"balance\": 4321,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"bet_answer\": \"本局投注成功！\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"user\": 10001,"), std::string::npos) << j;
  form->timer1->SetEnabled(false);
  plat::GuiManualLoop().RunFor(6000);
  EXPECT_FALSE(form->BetAnsScreen->Shown());
  PushTo(kesh::cmdCoinsAns, "{\"coins\": 4000, \"result\": 1}");
  ASSERT_TRUE(PumpUntil([&] { return form->BetAnsScreen->Shown(); }));
  EXPECT_EQ(Utf8Of(form->BetAnsScreen->Message()->Caption), "本局投注失败！");
  EXPECT_EQ(form->BetAnsScreen->Message()->Font.Color, 0xFF0000u);
}

// ----- Sound bank and chip bank ----------------------------------------------------------

// Every sound at volume -10, only "BeiJing" looping; with the sound switch
// off nothing starts, yet a stop still stops.
TEST_F(PeluTable, TheSoundBankPlaysOnlyWhileTheSwitchIsOn) {
  plat::WaveData w;
  w.channels = 1;
  w.sampleRate = 8000;
  w.bitsPerSample = 16;
  w.samples.assign(800, 1000);
  const char* files[] = {"GameStart1.wav", "GameStart2.wav", "GameStart3.wav", "game01.wav",
                         "bet.wav",        "timer_over.wav", "ALARM5.WAV",     "Default.wav"};
  for (const char* f : files) {
    fs::create_directories(AppDir() / "pelu" / "sound");
    ASSERT_TRUE(plat::SaveWaveFile((AppDir() / "pelu" / "sound" / f).string(), w));
  }
  StartLoggedIn("127.0.0.208");
  plat::SoundOutput& mixer = *form->Mixer();
  ASSERT_EQ(mixer.VoiceCount(), 8u);
  TKeshWave& wave = *form->Wave();
  for (const char* n : {"Start1", "Start2", "Start3", "Goto", "Bet", "TimeOver", "KaiJiang", "BeiJing"}) {
    SCOPED_TRACE(n);
    ASSERT_GE(wave.Voice(n), 0);
    EXPECT_EQ(mixer.State(wave.Voice(n)).volume, -10);
    EXPECT_EQ(mixer.State(wave.Voice(n)).loop, std::string(n) == "BeiJing");
  }
  EXPECT_TRUE(mixer.State(wave.Voice("BeiJing")).playing);
  form->Common().SoundOn = false;
  const std::size_t started = wave.Started().size();
  wave.Play("Bet", true);
  EXPECT_EQ(wave.Started().size(), started);
  EXPECT_FALSE(mixer.State(wave.Voice("Bet")).playing);
  wave.Play("BeiJing", false);
  EXPECT_FALSE(mixer.State(wave.Voice("BeiJing")).playing);
  for (const char* f : files) fs::remove(AppDir() / "pelu" / "sound" / f);
}

// The chip picture is cut into 12 rows of 18 frames; each column's pixel
// (1, 1) of its first row is that column's transparent colour.
TEST(PeluChips, TheBankCutsTwelveRowsOfEighteenFramesWithEachColumnsKey) {
  const fs::path file = AppDir() / "pelu" / "skin" / "jetton_test.bmp";
  std::string d;
  const auto u16 = [&](unsigned v) { d += char(v & 0xFF), d += char((v >> 8) & 0xFF); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const int w = 720, h = 384;
  const std::uint32_t size = 54 + 4u * w * h;
  d += "BM";
  u32(size), u32(0), u32(54);
  u32(40), u32(w), u32(h), u16(1), u16(32), u32(0), u32(size - 54), u32(2835), u32(2835), u32(0), u32(0);
  // key of column i: 0xFF00..i; cell (i, j) otherwise (j, i, 0x80); pixel
  // (5, 5) of every cell is its column's key
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const int i = x / 40, j = y / 32, cx = x % 40, cy = y % 32;
      const std::uint32_t key = 0xFF000000u | std::uint32_t(i);
      const bool keyed = (j == 0 && cx == 1 && cy == 1) || (cx == 5 && cy == 5);
      u32(keyed ? key : 0xFF000080u | (std::uint32_t(j) << 16) | (std::uint32_t(i) << 8));
    }
  std::ofstream(file, std::ios::binary) << d;
  const TChipsMng bank(file.string());
  ASSERT_EQ(bank.Chips().size(), 216u);
  const TChipsMng::TChip* c = bank.Find(50000, 17);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Bitmap.Width, 40);
  EXPECT_EQ(c->Bitmap.Row(5)[5] >> 24, 0u);  // the column's key: transparent
  EXPECT_EQ(c->Bitmap.Row(0)[0], 0xFF000080u | (9u << 16) | (17u << 8));
  EXPECT_EQ(bank.Find(3, 0), nullptr);
  fs::remove(file);
  // a missing picture: an empty bank
  EXPECT_TRUE(TChipsMng((AppDir() / "none.bmp").string()).Chips().empty());
}

// ----- The program --------------------------------------------------------------------------

// Pelu as the launcher starts it: SIGUSR1 writes the state file the
// environment names; SIGTERM closes the table, which logs out.
TEST(PeluProgram, WritesItsStateOnSigusr1AndLogsOutOnSigterm) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.207", "--password", "secret", "--coins", "777"});
  const fs::path state = AppDir() / "program_state.json";
  fs::remove(state);
  const std::string arg = IpNumber("127.0.0.207") + "|0|10001|secret";
  const pid_t pid = fork();
  if (pid == 0) {
    ::unsetenv("DISPLAY");
    ::setenv("DUNSO_APPDIR", AppDir().c_str(), 1);
    ::setenv("PELU_STATE_FILE", state.c_str(), 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::setenv("LSAN_OPTIONS", "suppressions=" PELU_LSAN_SUPP, 1);
    ::execl(PELU_EXE, PELU_EXE, arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(peer.WaitReceived(kesh::cmdBankerListReq, 1, 20000));  // sent after the login answer
  std::string j;
  ASSERT_TRUE(manualpump::WaitReal(
      [&] {
        ::kill(pid, SIGUSR1);
        std::this_thread::sleep_for(50ms);
        j = ReadFile(state);
        return j.find("\"logged_in\": true") != std::string::npos;
      },
      20000));
  EXPECT_NE(j.find("\"balance\": 777,"), std::string::npos) << j;
  EXPECT_NE(j.find("\"user\": 10001,"), std::string::npos) << j;
  ::kill(pid, SIGTERM);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(peer.WaitReceived(kesh::cmdLogout, 5, 5000));
}

// Started by hand and stopped while the login dialog is up: the dialog is
// cancelled, the program ends with status 0 and nothing leaves it.
TEST(PeluProgram, SigtermDuringTheLoginDialogEndsItQuietly) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.206"});
  WriteFile(AppDir() / "pelu" / "Global.ini", "[Server]\r\nGameServerHost=127.0.0.206\r\n");
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ::unsetenv("DISPLAY");
    ::setenv("DUNSO_APPDIR", AppDir().c_str(), 1);
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::setenv("LSAN_OPTIONS", "suppressions=" PELU_LSAN_SUPP, 1);
    ::execl(PELU_EXE, PELU_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ::close(err[1]);
  // The icon's log line comes after the signals are watched, before the dialog.
  std::string text;
  char buf[256];
  while (text.find("no icon") == std::string::npos) {
    const ssize_t n = ::read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ASSERT_NE(text.find("no icon"), std::string::npos) << text;
  ::kill(pid, SIGTERM);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ::close(err[0]);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(peer.Find({"RECV"}).empty());
  fs::remove(AppDir() / "pelu" / "Global.ini");
}
