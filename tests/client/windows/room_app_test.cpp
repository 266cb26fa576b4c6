// The room's application buttons against the scripted room server: the
// dice (its balance limit and its value), the seal eraser, the treasure
// dig's balance limit and the game buttons without their game, which hand
// the hall's launcher a link of the game's type.
#include <cstring>
#include <filesystem>

#include "room_fixture.h"
#include "uGuessSkinMng.h"
#include "uRoomOpeners.h"
#include "uGameLauncher.h"
#include "uRoom3VclApp.h"
#include "uUserMng.h"
#include "ufrmAcceptGuessForm.h"
#include "ufrmGuessWinForm.h"
#include "ufrmStartGuessForm.h"
#include "vg_objects.h"

using namespace roomfix;

namespace {

class RoomAppTest : public RoomTest {
 protected:
  void TearDown() override {
    peer.reset();
    RoomTest::TearDown();
  }
  void Enter(int host) {
    Open();
    peer = RoomServer(host);
    EnterAndSettle(*peer, host);
  }
  TRoom3VclApp& App() { return Room().App(); }
  void Click(const char* name) {
    TvgVisualObject* b = Skin().FindObj(name, true);
    ASSERT_TRUE(b->OnClick);
    b->OnClick(b);
  }
  std::vector<std::string> Received(unsigned cmd) {
    return peer->Find({"RECV {\"cmd\": " + std::to_string(cmd) + ","});
  }
  std::unique_ptr<TNetPeer> peer;
};

}  // namespace

TEST(RoomAppStatic, DiceValuesRoundHalvesToEven) {
  struct Case {
    double r;
    Cardinal value;
  };
  const Case cases[] = {{0.0, 1}, {0.5, 109}, {std::nextafter(1.0, 0.0), 217}, {0.5 / 216, 1}, {1.5 / 216, 3}};
  for (const Case& c : cases) EXPECT_EQ(TRoom3VclApp::DiceValue(c.r), c.value) << c.r;
}

TEST_F(RoomAppTest, DiceNeedsABalanceAbove1000) {
  Enter(131);
  App().Random = [] { return 0.5; };
  Common->SelUserID = 0;
  auto& users = hall->UserMng();
  users.SetUserMoney(kUser, 1000);
  Click("B_App_Dice");
  EXPECT_TRUE(PrivateHas("虚拟币不足，请充值"));
  users.SetUserMoney(kUser, 1000.5);
  Click("B_App_Dice");
  ASSERT_TRUE(Pump([&] { return !Received(36001).empty(); }));
  const auto got = Received(36001);
  ASSERT_EQ(got.size(), 1u) << "the balance of exactly 1000 sent nothing";
  EXPECT_NE(got[0].find("\"value\": 109"), std::string::npos) << got[0];
  EXPECT_EQ(got[0].find("\"errors\": [\""), std::string::npos) << got[0];
}

TEST_F(RoomAppTest, TheEraserNeedsASelectedUserWearingASeal) {
  Enter(132);
  auto& users = hall->UserMng();
  Common->SelUserID = 0;
  Click("B_App_Eraser");
  EXPECT_TRUE(PrivateHas("请选择您想擦除的用户!"));
  // The own user wears no seal.
  Common->SelUserID = kUser;
  users.SetSealID(kUser, 0);
  Click("B_App_Eraser");
  EXPECT_TRUE(PrivateHas("用户身上没有印章不能擦除!"));
  // Someone not in the room: nothing.
  Common->SelUserID = 777777;
  Click("B_App_Eraser");
  users.SetSealID(kUser, 203);
  Common->SelUserID = kUser;
  Click("B_App_Eraser");
  ASSERT_TRUE(Pump([&] { return !Received(41034).empty(); }));
  EXPECT_EQ(Received(41034).size(), 1u);
  EXPECT_EQ(App().EraseFrom(), kUser);
  EXPECT_EQ(App().EraseTarget(), kUser);
}

TEST_F(RoomAppTest, TheDigNeedsABalanceOf100000AndGameButtonsHandTheLauncherTheirType) {
  Enter(133);
  auto& users = hall->UserMng();
  users.SetUserMoney(kUser, 99999.5);
  Click("B_App_WB");
  EXPECT_TRUE(PrivateHas("虚拟币不足，请充值..."));
  EXPECT_TRUE(App().CallsOf("ShowWb").empty());
  users.SetUserMoney(kUser, 100000);
  Click("B_App_WB");
  EXPECT_EQ(App().CallsOf("ShowWb").size(), 1u);
  // No "Pelu" in the program folder (its data folder "pelu" stays): the
  // launcher is asked for type 4008.
  std::filesystem::remove(dir.path() / "Pelu");
  const std::size_t links = hall->GameLinks().size();
  Click("B_App_Car");
  ASSERT_EQ(hall->GameLinks().size(), links + 1);
  EXPECT_EQ(gamelaunch::CodeOfLink(hall->GameLinks().back()), 4008);
  EXPECT_TRUE(hall->timer_Game_Download->GetEnabled());
}

namespace {

// The 32-bit field at `at` and the double at `at2` of a received packet's
// raw bytes (as the peer reports them).
std::pair<Cardinal, double> FistAndAmount(const std::string& line) {
  const std::size_t at = line.find("\"raw\": \"");
  if (at == std::string::npos) return {~0u, -1};
  const std::string hex = line.substr(at + 8, 64);
  std::vector<Byte> b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<Byte>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  if (b.size() < 32) return {~0u, -1};
  Cardinal fist = 0;
  double amount = 0;
  std::memcpy(&fist, b.data() + 20, 4);
  std::memcpy(&amount, b.data() + 24, 8);
  return {fist, amount};
}

}  // namespace

TEST_F(RoomAppTest, TheStartWindowAsksForAFistAndSendsTheChallenge) {
  Enter(134);
  auto& users = hall->UserMng();
  Click("B_App_Guess");
  TfrmStartGuessForm* w = App().StartGuessForm();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  // At once: the stake of 100000 is chosen, the fist is not.
  w->B_StartGuessClick();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), u"请选择您想出的拳法(石头 剪子 布)");
  EXPECT_TRUE(w->Skin().Img_10W->Visible());
  EXPECT_FALSE(w->Skin().Img_1W->Visible());
  w->Skin().B_Paper->OnClick(w->Skin().B_Paper);
  EXPECT_TRUE(w->Skin().Img_Paper->Visible());
  EXPECT_FALSE(w->Skin().Img_Rock->Visible());
  users.SetUserMoney(kUser, 99999);
  w->B_StartGuessClick();
  EXPECT_TRUE(PrivateHas("虚拟币不足,请充值..."));
  EXPECT_TRUE(w->Visible());
  // A balance of exactly the stake is enough.
  users.SetUserMoney(kUser, 100000);
  w->B_StartGuessClick();
  EXPECT_FALSE(w->Visible());
  ASSERT_TRUE(Pump([&] { return !Received(52001).empty(); }));
  ASSERT_EQ(Received(52001).size(), 1u);
  const auto [fist, stake] = FistAndAmount(Received(52001)[0]);
  EXPECT_EQ(fist, 2u);
  EXPECT_EQ(stake, 100000);
}

TEST_F(RoomAppTest, TheAcceptWindowShowsTheStakeAndClosesOnFocusLossAfter200ms) {
  Enter(135);
  auto& users = hall->UserMng();
  TRoomOpenArgs a;
  a.Amount = 50000;
  a.X = 500;
  a.Y = 400;
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kShowGuess, a));
  TfrmAcceptGuessForm* w = App().AcceptGuessForm();
  ASSERT_NE(w, nullptr);
  TAcceptGuessSkinMng& s = w->Skin();
  for (TvgVisualObject* p : {s.Img_1W, s.Img_10W, s.Img_100W, s.Img_1000W, s.Img_1E}) EXPECT_FALSE(p->Visible());
  EXPECT_EQ(w->Left(), 500 - w->Width() / 2);
  EXPECT_EQ(w->Top(), 400 - w->Height() - 5);
  // Focus lost at 199 ms keeps it; at 201 ms it closes.
  plat::GuiManualLoop().RunFor(199);
  w->ActivationChanged(false, nullptr);
  EXPECT_TRUE(w->Visible());
  plat::GuiManualLoop().RunFor(2);
  w->ActivationChanged(false, nullptr);
  EXPECT_FALSE(w->Visible());
  // A stake of the table shows its picture alone; exactly the stake is enough.
  a.Amount = 1000000;
  TRoomOpenerTable::Instance().Open(RoomOpeners::kShowGuess, a);
  EXPECT_TRUE(s.Img_100W->Visible());
  EXPECT_FALSE(s.Img_1W->Visible());
  users.SetUserMoney(kUser, 999999);
  w->Accept(1);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), u"金币不足！请充值！");
  users.SetUserMoney(kUser, 1000000);
  w->Accept(1);
  EXPECT_FALSE(w->Visible());
  ASSERT_TRUE(Pump([&] { return !Received(52003).empty(); }));
  EXPECT_EQ(Received(52003).size(), 1u);
  EXPECT_EQ(FistAndAmount(Received(52003)[0]).first, 1u);
}

TEST_F(RoomAppTest, TheResultPopupShowsTheAmountAndStopsItsTuneAt3500ms) {
  Enter(136);
  TRoomOpenArgs a;
  a.Won = true;
  a.Amount = 9500;
  // The popup's sounds are recorded, from its first result on.
  TfrmGuessWinForm* w = &App().GuessWin();
  std::vector<std::string> played;
  int stops = 0;
  w->OnPlay = [&](const Utf8String& f) { played.push_back(std::filesystem::path(f).filename().string()); };
  w->OnStop = [&] { ++stops; };
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kShowResult, a));
  EXPECT_TRUE(w->Visible());
  TLoseSkinMng& s = w->Skin();
  struct Case {
    bool won;
    double amount;
    const char16_t* num;
    const char16_t* unit;
    bool unitShown;
  };
  const Case cases[] = {
      {true, 9500, u"9500", u"万", false},
      {true, 20000, u"2", u"万", true},
      {false, 100000000, u"1", u"亿", true},
      {true, 100000000, u"10000", u"万", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    w->ShowResult(c.won, c.amount);
    EXPECT_EQ(s.Img_WinBg->Visible(), c.won);
    EXPECT_EQ(s.Img_Losebg->Visible(), !c.won);
    TvgText* num = c.won ? s.Num_WinMoney : s.Num_LoseMoney;
    TvgText* unit = c.won ? s.T_WinMoney : s.T_LoseMoney;
    EXPECT_EQ(num->Text(), c.num);
    EXPECT_EQ(unit->Text(), c.unit);
    if (c.won) {
      EXPECT_EQ(unit->Visible(), c.unitShown);
    }
    EXPECT_EQ(played.back(), c.won ? "Win1.wav" : "Lose1.wav");
  }
  // The tune stops and the popup closes 3500 ms after a result.
  w->ShowPart();
  const int before = stops;
  plat::GuiManualLoop().RunFor(3499);
  EXPECT_EQ(stops, before);
  EXPECT_TRUE(w->Visible());
  plat::GuiManualLoop().RunFor(1);
  EXPECT_GT(stops, before);
  EXPECT_FALSE(w->Visible());
}
