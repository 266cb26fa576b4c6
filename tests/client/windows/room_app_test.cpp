// The room's application buttons against the scripted room server: the
// dice (its balance limit and its value), the seal eraser, the treasure
// dig's balance limit and the game buttons without their game, which hand
// the hall's launcher a link of the game's type.
#include "room_fixture.h"
#include "uGameLauncher.h"
#include "uRoom3VclApp.h"
#include "uUserMng.h"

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
