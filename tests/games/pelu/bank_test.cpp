// The lamp-wheel table's bank, winners and chat on the headless backend and
// the virtual clock, against the scripted game server (127.0.0.240-254):
// the banker labels and the queue pages, applying and resigning with their
// questions, the server's answers and the banker state they lead to, the
// winners list and its scrolling line, the chat both ways, and boxes that
// stay open while messages arrive.
#include <algorithm>
#include <string>
#include <vector>

#include "lsan_fonts.h"  // the table lays out text with pango
#include "table_fixture.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (const unsigned char c : bytes) h += d[c >> 4], h += d[c & 15];
  return h;
}

std::string U32(std::uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A 17001 as the server sends it, the text as raw bytes.
std::string ChatPack(std::uint32_t sender, const std::string& name_gbk, const std::string& text) {
  std::string name(17, '\0');
  name[0] = char(name_gbk.size());
  name.replace(1, name_gbk.size(), name_gbk);
  return U32(17001) + U32(sender) + name + U32(0) + U32(static_cast<std::uint32_t>(text.size())) + text;
}

std::string Gbk(const char* utf8) { return plat::Utf8ToAnsi(utf8); }

// A dialog backend whose boxes stay open while During runs (a user who
// takes time to answer); it answers questions with Answer.
class TSlowBoxes : public plat::DialogBackend {
 public:
  std::function<void()> During;
  bool Answer = true;
  std::vector<std::string> Texts;
  std::vector<bool> DefaultYes;
  plat::InputDialogResult ShowInput(const plat::InputDialogRequest&) override { return {}; }
  void ShowMessage(const plat::MessageBoxRequest& r) override {
    Texts.push_back(plat::ToUtf8(r.Text));
    if (During) During();
  }
  bool AskYesNo(const plat::QuestionRequest& r) override {
    Texts.push_back(plat::ToUtf8(r.Text));
    DefaultYes.push_back(r.DefaultYes);
    if (During) During();
    return Answer;
  }
  Integer ScreenWidth() override { return 1280; }
  bool ShowFont(plat::FontChoice&) override { return false; }
  bool ShowColor(std::uint32_t&) override { return false; }
};

class PeluBank : public PeluTable {
 protected:
  void TearDown() override {
    plat::SetDialogBackend(nullptr);
    PeluTable::TearDown();
  }
  void StartAt(const char* server, Cardinal user = 10001) {
    StartLoggedIn(server, user);
    // the login's banker list (system bank, two waiting) is in
    ASSERT_TRUE(PumpUntil([&] { return form->QueueTexts[2]->Visible(); }));
  }
  std::string Text(const TD2_Lable* l) const { return Utf8Of(l->Caption); }
  std::vector<std::string> ShownQueue() const {
    std::vector<std::string> v;
    for (auto* t : form->QueueTexts)
      if (t->Visible()) v.push_back(Text(t));
    return v;
  }
  std::vector<std::string> Chat() const {
    std::vector<std::string> v;
    for (const auto& l : form->ChatBox.Lines()) v.push_back(plat::ToUtf8(l));
    return v;
  }
  std::vector<std::string> Questions() const {
    std::vector<std::string> v;
    for (const auto& q : plat::HeadlessDialogBackend().Questions()) v.push_back(plat::ToUtf8(q.Text));
    return v;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> v;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) v.push_back(plat::ToUtf8(m.Text));
    return v;
  }
  // Waits until the peer's reliable messages are all acknowledged (a
  // status asked for after this call says none is pending).
  bool NothingPending() {
    return WaitReal([&] {
      const std::size_t seen = peer->Find({"STATUS "}).size();
      peer->Control("{\"status\": 1}");
      if (!WaitReal([&] { return peer->Find({"STATUS "}).size() > seen; })) return false;
      return peer->Find({"STATUS "}).back().find("\"pending\": 0,") != std::string::npos;
    }, 10000);
  }
  // Pushes n chat lines and waits until the peer has sent them.
  bool PushChat(int n, const char* text) {
    const std::size_t pushed = peer->Find({"PUSHED"}).size();
    peer->Control(std::string("{\"push\": 17001, \"fields\": {\"sender\": 20001, \"name\": \"群\", \"text\": \"") +
                  text + "\"}, \"repeat\": " + std::to_string(n) + "}");
    return WaitReal([&] { return peer->Find({"PUSHED"}).size() > pushed; }, 10000);
  }
};

}  // namespace

// ----- Banker labels and queue ---------------------------------------------------------------

// 150014: an empty name shows "系统坐庄"; the user's own id as the banker's
// shows the resign button, "我是店长" and the deposit; someone else's leaves
// the apply button.
TEST_F(PeluBank, TheBankerListNamesTheHolderAndShowsTheOwnBankersControls) {
  StartAt("127.0.0.240");
  EXPECT_EQ(Text(form->L_BankerName), "系统坐庄");
  struct TCase {
    const char* name;
    Cardinal banker;
    const char* shown;
    bool own;
  } cases[] = {{"", 0, "系统坐庄", false}, {"庄家乙", 20002, "庄家乙", false}, {"", 10001, "系统坐庄", true},
               {"自己", 10001, "自己", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    form->B_Apply->SetVisible(true);
    form->B_Resign->SetVisible(false);
    form->L_IamBanker->SetVisible(false);
    PushTo(kesh::cmdBankerList, std::string("{\"name\": \"") + c.name + "\", \"rounds\": 4, \"coins\": 123456, "
                                    "\"deposit\": 50000, \"banker\": " + std::to_string(c.banker) + "}");
    ASSERT_TRUE(PumpUntil([&] { return form->BankerDeposit == 50000 && form->BankerID == c.banker; }));
    EXPECT_EQ(Text(form->L_BankerName), c.shown);
    EXPECT_EQ(Text(form->L_BankerRounds), "4");
    EXPECT_EQ(Text(form->L_BankerCoins), "123456");
    EXPECT_EQ(form->B_Apply->Visible(), !c.own);
    EXPECT_EQ(form->B_Resign->Visible(), c.own);
    EXPECT_EQ(form->L_IamBanker->Visible(), c.own);
    EXPECT_EQ(form->L_Deposit->Visible(), c.own);
    if (c.own) {
      EXPECT_EQ(Text(form->L_Deposit), "50000");
      EXPECT_EQ(Text(form->L_IamBanker), "我是店长");
    }
    form->BankerDeposit = 0;
  }
  // 16012: a holder of 0 is the system; another keeps the name shown
  PushTo(kesh::cmdBankerList, "{\"name\": \"庄家乙\", \"banker\": 20002}");
  ASSERT_TRUE(PumpUntil([&] { return form->BankerID == 20002; }));
  PushTo(kesh::cmdBankerInfo, "{\"holder\": 7, \"rounds\": 9, \"coins\": 5, \"deposit\": 700, \"banker\": 20003}");
  ASSERT_TRUE(PumpUntil([&] { return form->BankerID == 20003; }));
  EXPECT_EQ(Text(form->L_BankerName), "庄家乙");
  EXPECT_EQ(Text(form->L_BankerRounds), "9");
  EXPECT_EQ(form->BankerDeposit, 700);
  PushTo(kesh::cmdBankerInfo, "{\"holder\": 0, \"rounds\": 0, \"banker\": 0}");
  ASSERT_TRUE(PumpUntil([&] { return form->BankerID == 0; }));
  EXPECT_EQ(Text(form->L_BankerName), "系统坐庄");
  EXPECT_EQ(QzCount("DoDeskStateChangeNotify"), 2u);
}

// Names in places 1, 2 and 7: page 1 shows places 1 and 2, page 2 only
// place 7. Place texts are cut to 19 bytes (20 for place 10), never inside
// a character.
TEST_F(PeluBank, QueuePagesShowTheTakenPlacesAndCutNamesOnCharacterBoundaries) {
  StartAt("127.0.0.241");
  EXPECT_EQ(ShownQueue(), (std::vector<std::string>{"1、排队甲", "3、排队乙"}));
  PushTo(kesh::cmdQueueList,
         "{\"queue\": [\"甲\", \"a一二三四五六七八\", \"\", \"\", \"\", \"\", \"七号\", \"\", \"\", \"b一二三四五六七八\"]}");
  ASSERT_TRUE(PumpUntil([&] { return Utf8Of(form->QueueNames[6]) == "7、七号"; }));
  EXPECT_EQ(ShownQueue(), (std::vector<std::string>{"1、甲", "2、a一二三四五六七"}));
  EXPECT_EQ(form->QueueNames[1].size(), 18u);  // 19 would cut the eighth character
  EXPECT_EQ(Utf8Of(form->QueueNames[9]), "10、b一二三四五六七");  // 19 bytes: 20 would cut
  form->B_QueueDown->Click();
  EXPECT_EQ(ShownQueue(), (std::vector<std::string>{"7、七号", "10、b一二三四五六七"}));
  form->B_QueueUp->Click();
  EXPECT_EQ(ShownQueue(), (std::vector<std::string>{"1、甲", "2、a一二三四五六七"}));
  EXPECT_EQ(form->QueueTexts[0]->Left(), 625);
  EXPECT_EQ(form->QueueTexts[6]->Top(), form->QueueTexts[1]->Top());
}

// 150019: a named banker gets the notice "恭喜 " + name (the two cut to 21
// bytes on a character boundary) + " 成功当选店长！", shown on the first
// tick of its timer and hidden on the fourth; an empty name is the system.
TEST_F(PeluBank, ANewBankerIsAnnouncedForThreeSeconds) {
  StartAt("127.0.0.242");
  PushTo(kesh::cmdNewBanker, "{\"name\": \"a一二三四五六七八九\", \"rounds\": 1, \"coins\": 9, \"deposit\": 100, "
                             "\"banker\": 30003, \"queue\": [\"乙\"]}");
  ASSERT_TRUE(PumpUntil([&] { return form->BankerID == 30003; }));
  EXPECT_EQ(Text(form->L_BankerName), "a一二三四五六七八九");
  EXPECT_EQ(Text(form->L_NewBanker), "恭喜 a一二三四五六七 成功当选店长！");
  EXPECT_LE(form->L_NewBanker->Caption.size(), 36u);
  EXPECT_EQ(ShownQueue(), (std::vector<std::string>{"1、乙"}));
  EXPECT_FALSE(form->B_Resign->Visible()) << "no own-banker step";
  std::vector<bool> shown;
  for (int s = 0; s < 5; ++s) {
    plat::GuiManualLoop().RunFor(1000);
    shown.push_back(form->L_NewBanker->Visible());
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));
  PushTo(kesh::cmdNewBanker, "{\"name\": \"\", \"banker\": 0}");
  ASSERT_TRUE(PumpUntil([&] { return form->BankerID == 0; }));
  EXPECT_EQ(Text(form->L_BankerName), "系统坐庄");
}

// ----- Applying and resigning --------------------------------------------------------------

// The banker state table: apply with No sends nothing; with coins under the
// deposit warns; with Yes sends 150015 and hides the button, and the
// accepted answer shows the notice; automatic queueing applies without a
// question at the clock's next second; 150018 makes the user the banker,
// resigning with Yes sends 150020, and 150022 ends the bank with the
// reason's line; each draw while a player holds the bank counts a round.
TEST_F(PeluBank, TheBankerStateFollowsTheQuestionsAndTheServersAnswers) {
  StartAt("127.0.0.243");
  form->timer1->SetEnabled(false);
  form->BankerDeposit = 3000;
  auto& dialogs = plat::HeadlessDialogBackend();
  // No
  dialogs.QueueNo();
  form->B_Apply->Click();
  EXPECT_EQ(Questions(), (std::vector<std::string>{"申请店长将冻结金币3000.您确定要继续吗？"}));
  EXPECT_TRUE(form->B_Apply->Visible());
  // Yes, but the coins are under the deposit
  form->BankerDeposit = 6000;
  dialogs.QueueYes();
  form->B_Apply->Click();
  EXPECT_TRUE(form->B_Apply->Visible());
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_EQ(Warning(), "金币不足！");
  PumpFor(200);
  EXPECT_EQ(peer->Received(kesh::cmdApplyBanker).size(), 0u);
  // Yes with the coins: sent, and the server accepts
  form->BankerDeposit = 5000;
  dialogs.QueueYes();
  form->B_Apply->Click();
  EXPECT_FALSE(form->B_Apply->Visible());
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdApplyBanker, 1, 5000, [] { Tick(); }));
  ASSERT_TRUE(PumpUntil([&] { return form->timer_dianzhangok->GetEnabled(); }));
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_TRUE(form->L_ApplyNotice->Visible());
  EXPECT_EQ(Text(form->L_ApplyNotice), "店长申请成功！");
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_FALSE(form->L_ApplyNotice->Visible());
  EXPECT_EQ(dialogs.Questions().size(), 3u);

  // automatic queueing: no question, the clock's next second applies
  form->B_Apply->SetVisible(true);
  plat::headless::ToggleCheck(form->CheckBox2);
  ASSERT_TRUE(form->CheckBox2.Checked());
  form->timer1->SetEnabled(true);
  plat::GuiManualLoop().RunFor(1000);
  form->timer1->SetEnabled(false);
  EXPECT_FALSE(form->B_Apply->Visible());
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdApplyBanker, 2, 5000, [] { Tick(); }));
  EXPECT_EQ(dialogs.Questions().size(), 3u);

  // the server makes the user the banker
  PushTo(kesh::cmdBankerList, "{\"name\": \"user10001\", \"rounds\": 0, \"coins\": 5000, \"deposit\": 5000, "
                              "\"banker\": 10001}");
  PushTo(kesh::cmdBecomeBanker, "{\"coins\": 0}");
  ASSERT_TRUE(PumpUntil([&] { return form->Common().User.Coins == 0; }));
  EXPECT_EQ(Balance(), "0");
  EXPECT_TRUE(form->L_IamBanker->Visible());
  EXPECT_TRUE(form->B_Resign->Visible());
  EXPECT_FALSE(form->B_Apply->Visible());
  EXPECT_EQ(Text(form->L_Deposit), "5000");
  EXPECT_EQ(Chat().back(), "《系统消息》说:恭喜您成为店长！");

  // each draw's start counts a round while a player holds the bank
  for (int round = 1; round <= 2; ++round) {
    form->Desk.State = 1;
    form->Common().DrawPending = true;
    form->timer1->SetEnabled(true);
    plat::GuiManualLoop().RunFor(1000);
    form->timer1->SetEnabled(false);
    form->Tmo->SetEnabled(false);
    EXPECT_EQ(Text(form->L_BankerRounds), std::to_string(round));
  }

  // resign: No keeps the bank, Yes sends 150020; the answer's box
  dialogs.QueueNo();
  form->B_Resign->Click();
  EXPECT_TRUE(form->B_Resign->Visible());
  dialogs.QueueYes();
  form->B_Resign->Click();
  EXPECT_EQ(Questions().back(), "您确定放弃当店长吗？");
  EXPECT_FALSE(form->B_Resign->Visible());
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdResignBanker, 1, 5000, [] { Tick(); }));
  ASSERT_TRUE(PumpUntil([&] { return !dialogs.Messages().empty(); }));
  EXPECT_EQ(Messages().back(), "您将在这局游戏结束后下庄！");

  // the bank ends, by each reason
  struct TCase {
    int reason;
    const char* line;
    bool warns;
  } cases[] = {{0, "您已成功放弃店长！", false},
               {1, "您因金币不足，放弃店长！加油赚金币吧！", true},
               {2, "您已连续担任店长超过20届，自动下庄！你可继续申请店长！", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    form->L_IamBanker->SetVisible(true);
    form->L_Warning->SetVisible(false);
    const double coins = 7000 + c.reason;
    PushTo(kesh::cmdBankerOff, "{\"coins\": " + std::to_string(coins) + ", \"reason\": " + std::to_string(c.reason) + "}");
    ASSERT_TRUE(PumpUntil([&] { return form->Common().User.Coins == coins; }));
    EXPECT_EQ(Chat().back(), std::string("《系统消息》说:") + c.line);
    EXPECT_EQ(Balance(), std::to_string(7000 + c.reason));
    EXPECT_TRUE(form->B_Apply->Visible());
    EXPECT_FALSE(form->B_Resign->Visible());
    EXPECT_FALSE(form->L_IamBanker->Visible());
    EXPECT_FALSE(form->L_Deposit->Visible());
    EXPECT_EQ(Text(form->L_Deposit), "0");
    plat::GuiManualLoop().RunFor(1000);
    EXPECT_EQ(form->L_Warning->Visible(), c.warns);
    plat::GuiManualLoop().RunFor(3000);
  }
  // the question's Yes is the default button
  TSlowBoxes boxes;
  plat::SetDialogBackend(&boxes);
  form->B_Apply->Click();
  ASSERT_EQ(boxes.DefaultYes.size(), 1u);
  EXPECT_TRUE(boxes.DefaultYes[0]);
}

// 150016: result 0 hides the apply button; a refusal brings it back and
// switches automatic queueing off, after the warning (1) or its box (2, 3).
TEST_F(PeluBank, ARefusedApplicationBringsTheButtonBackAndStopsAutomaticQueueing) {
  StartAt("127.0.0.244");
  struct TCase {
    int result;
    const char* box;
    bool warns;
  } cases[] = {{1, "", true}, {2, "店长申请人数过多，请稍后再申请！", false}, {3, "您已经申请过店长了，请稍等！", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    plat::HeadlessDialogBackend().Reset();
    form->B_Apply->SetVisible(false);
    form->CheckBox2.SetChecked(true);
    PushTo(kesh::cmdApplyBankerAns, "{\"result\": " + std::to_string(c.result) + "}");
    ASSERT_TRUE(PumpUntil([&] { return form->B_Apply->Visible(); }));
    EXPECT_FALSE(form->CheckBox2.Checked());
    EXPECT_EQ(Messages(), c.box[0] ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    plat::GuiManualLoop().RunFor(1000);
    EXPECT_EQ(form->L_Warning->Visible(), c.warns);
    plat::GuiManualLoop().RunFor(3000);
  }
  PushTo(kesh::cmdApplyBankerAns, "{\"result\": 0}");
  ASSERT_TRUE(PumpUntil([&] { return !form->B_Apply->Visible(); }));
  EXPECT_TRUE(form->timer_dianzhangok->GetEnabled());
}

// A box opened by a handler (150016 result 2) stays open while 200 chat
// messages arrive: the server sees every one acknowledged, none reaches its
// handler while the box is open, and once it closes all 200 follow in
// order. A question the user takes long to answer holds them the same way.
TEST_F(PeluBank, OpenBoxesStallNothingAndTheMessagesFollowInOrder) {
  StartAt("127.0.0.245");
  TSlowBoxes boxes;
  plat::SetDialogBackend(&boxes);
  std::size_t lines_while_open = 0;
  bool acked = false;
  boxes.During = [&] {
    const std::size_t before = form->ChatBox.Lines().size();
    ASSERT_TRUE(PushChat(200, "x"));
    acked = NothingPending();
    // the box's own loop goes on meanwhile
    for (int i = 0; i < 200; ++i) Tick();
    lines_while_open = form->ChatBox.Lines().size() - before;
    ASSERT_TRUE(PushChat(1, "last"));
  };
  const std::size_t before = form->ChatBox.Lines().size();
  PushTo(kesh::cmdApplyBankerAns, "{\"result\": 2}");
  ASSERT_TRUE(PumpUntil([&] { return form->ChatBox.Lines().size() >= before + 201; }, 20000));
  EXPECT_TRUE(acked);
  EXPECT_EQ(lines_while_open, 0u);
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"店长申请人数过多，请稍后再申请！"}));
  EXPECT_EQ(Chat().back(), "群说:last");
  EXPECT_EQ(form->ChatBox.Lines().size(), before + 201);

  // the same while the apply question is open
  const std::size_t before2 = form->ChatBox.Lines().size();
  form->BankerDeposit = 100;
  boxes.Answer = false;
  lines_while_open = 1;
  acked = false;
  form->B_Apply->Click();
  ASSERT_TRUE(PumpUntil([&] { return form->ChatBox.Lines().size() >= before2 + 201; }, 20000));
  EXPECT_TRUE(acked);
  EXPECT_EQ(lines_while_open, 0u);
  EXPECT_FALSE(form->Pump()->Held());
}

// ----- Winners ---------------------------------------------------------------------------------

// 15012 with 5, 9, 9, 1: sorted 9, 9, 5, 1 (the nines in the order they
// came); the winners mode fills the list; the line fades in (opacity
// rising) and out (falling), glides down 6 pixels a tick, and stops after
// the tenth name even when more have amounts. A count of 0 changes
// nothing; more than 40 entries keep the first 40.
TEST_F(PeluBank, WinnersAreSortedListedAndScrolledTenAtMost) {
  StartAt("127.0.0.246");
  form->ShowWinners();
  EXPECT_TRUE(form->WinnersMode());
  PushTo(kesh::cmdWinnerList, "{\"winners\": [[\"五\", 5], [\"九甲\", 9], [\"九乙\", 9], [\"一\", 1]]}");
  ASSERT_TRUE(PumpUntil([&] { return form->Common().Winners[0].Amount == 9; }));
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) names.push_back(Utf8Of(form->Common().Winners[static_cast<std::size_t>(i)].Name));
  EXPECT_EQ(names, (std::vector<std::string>{"九甲", "九乙", "五", "一", ""}));
  EXPECT_EQ(Text(form->RecordNames[1]), "九乙");
  EXPECT_EQ(Text(form->RecordAmounts[2]), "   5");
  EXPECT_EQ(Text(form->RecordNames[4]), "");
  EXPECT_EQ(Text(form->L_RecordsHeader), "昵称          金币");
  // the line: the first name fades in and glides down
  std::vector<int> opacity, tops;
  std::vector<std::string> texts;
  auto& loop = plat::GuiManualLoop();
  while (form->MarqueeTimer->GetEnabled() && texts.size() < 1000) {
    loop.RunFor(50);
    opacity.push_back(form->L_Marquee->Opacity);
    tops.push_back(form->L_Marquee->Top());
    texts.push_back(Text(form->L_Marquee));
  }
  ASSERT_EQ(texts.size(), 4u * 33u);
  EXPECT_EQ(texts[0], "九甲 赚了 9");
  EXPECT_EQ(texts[33 * 3], "一 赚了 1");
  EXPECT_EQ(opacity[0], 20);
  EXPECT_EQ(opacity[11], 240);
  EXPECT_EQ(opacity[15], 240);
  EXPECT_EQ(opacity[25], 130);
  EXPECT_EQ(opacity[31], 10);
  EXPECT_EQ(tops[0], 50);
  EXPECT_EQ(tops[31], 50 + 31 * 6);
  // twelve winners: ten names, then the line stops
  std::string twelve = "{\"winners\": [";
  for (int i = 0; i < 12; ++i) twelve += std::string(i ? "," : "") + "[\"w" + std::to_string(i) + "\", " + std::to_string(100 - i) + "]";
  PushTo(kesh::cmdWinnerList, twelve + "]}");
  ASSERT_TRUE(PumpUntil([&] { return form->Common().Winners[11].Amount == 89; }));
  std::vector<std::string> seen;
  for (int i = 0; i < 1000 && form->MarqueeTimer->GetEnabled(); ++i) {
    loop.RunFor(50);
    if (seen.empty() || seen.back() != Text(form->L_Marquee)) seen.push_back(Text(form->L_Marquee));
  }
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.back(), "w9 赚了 91");
  // the longest name with " 赚了 " fills the 22 bytes whole
  PushTo(kesh::cmdWinnerList, "{\"winners\": [[\"ab一二三四五六七\", 3]]}");
  ASSERT_TRUE(PumpUntil([&] { return form->Common().Winners[0].Amount == 3; }));
  loop.RunFor(50);
  EXPECT_EQ(Text(form->L_Marquee), "ab一二三四五六七 赚了 3");
  // none: nothing changes; 45: the first 40
  PushTo(kesh::cmdWinnerList, "{\"winners\": [], \"count\": 0}");
  PumpFor(300);
  EXPECT_EQ(form->Common().Winners[0].Amount, 3);
  std::string many = "{\"winners\": [";
  for (int i = 0; i < 45; ++i) many += std::string(i ? "," : "") + "[\"m\", " + std::to_string(i + 1) + "]";
  PushTo(kesh::cmdWinnerList, many + "]}");
  ASSERT_TRUE(PumpUntil([&] { return form->Common().Winners[0].Amount == 40; }));
  EXPECT_EQ(form->Common().Winners[39].Amount, 1);
  // draw-records mode leaves the list alone
  form->ShowDrawRecords();
  EXPECT_FALSE(form->WinnersMode());
  EXPECT_EQ(Text(form->L_RecordsHeader), "序号       君主  倍率");
}

// ----- Chat ------------------------------------------------------------------------------------

// Received chat: the name, or the sender's id when it is empty, then "说:";
// bytes that are no GBK text are replaced, control characters (NUL too)
// shown as blanks, and each message stays one line.
TEST_F(PeluBank, ReceivedChatIsOneCleanLinePerMessage) {
  StartAt("127.0.0.247");
  const std::size_t before = form->ChatBox.Lines().size();
  const std::string packs[] = {ChatPack(20001, "", Gbk("你好")), ChatPack(20002, Gbk("乙"), std::string("a\0b\r\nc\x01", 7)),
                               ChatPack(20003, Gbk("丙"), std::string("\x81 ") + Gbk("好") + "\xff")};
  for (const auto& p : packs) peer->Control("{\"push\": \"raw\", \"hex\": \"" + Hex(p) + "\"}");
  ASSERT_TRUE(PumpUntil([&] { return form->ChatBox.Lines().size() >= before + 3; }));
  PumpFor(200);
  const auto chat = Chat();
  ASSERT_EQ(chat.size(), before + 3);
  EXPECT_EQ(chat[before], "20001说:你好");
  EXPECT_EQ(chat[before + 1], "乙说:a b  c ");
  const std::string third = chat[before + 2];
  EXPECT_EQ(third.rfind("丙说:", 0), 0u) << third;
  EXPECT_NE(third.find("\xEF\xBF\xBD"), std::string::npos) << third;  // U+FFFD
  EXPECT_NE(third.find("好"), std::string::npos) << third;
}

// Typed chat and Enter: the own line shows under the nick name, the server
// gets 17001 with the text's GBK bytes, the line empties. An empty or
// blank line sends nothing; a line over 200 bytes is not sent, stays in
// the input and the warning says it is too long. The input takes 255
// characters at most.
TEST_F(PeluBank, TypedChatGoesOutAsGbkAndTooLongLinesStayInTheInput) {
  StartAt("127.0.0.248");
  const std::size_t before = form->ChatBox.Lines().size();
  plat::headless::TypeText(form->ChatInput, u"大家好 hi");
  int enter = 13;
  form->ChatInput.OnKeyDown(&form->ChatInput, enter, 0);
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdChat, 1, 5000, [] { Tick(); }));
  EXPECT_EQ(CountWith(*peer, kesh::cmdChat, {"\"text\": \"大家好 hi\"", "\"n\": 9", "\"size\": 42", "\"errors\": []"}), 1u);
  EXPECT_EQ(form->ChatInput.Text(), u"");
  // the own line at once, and the server's echo to everyone
  ASSERT_TRUE(PumpUntil([&] { return form->ChatBox.Lines().size() >= before + 2; }));
  EXPECT_EQ(Chat()[before], "user10001说:大家好 hi");
  // blanks only: nothing
  plat::headless::TypeText(form->ChatInput, u"   ");
  form->B_Send->Click();
  EXPECT_EQ(form->ChatInput.Text(), u"   ");
  // 101 characters of two bytes: 202 bytes
  form->ChatInput.SetText(u"");
  const UnicodeString long_line(101, u'汉');
  plat::headless::TypeText(form->ChatInput, long_line);
  const std::size_t lines = form->ChatBox.Lines().size();
  form->B_Send->Click();
  EXPECT_EQ(form->ChatInput.Text(), long_line);
  EXPECT_EQ(form->ChatBox.Lines().size(), lines);
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_TRUE(form->L_Warning->Visible());
  EXPECT_EQ(Warning(), "发言太长，请删减后再发送！");
  PumpFor(300);
  EXPECT_EQ(peer->Received(kesh::cmdChat).size(), 1u);
  // the limit
  form->ChatInput.SetText(u"");
  plat::headless::TypeText(form->ChatInput, UnicodeString(300, u'a'));
  EXPECT_EQ(form->ChatInput.Text().size(), 255u);
  EXPECT_EQ(form->ChatInput.MaxLength(), 255);
}

// The desk switch is the operator's (user 10000): its buttons send 16009
// with 0 and 1 and take each other's place.
TEST_F(PeluBank, TheDeskSwitchIsShownToTheOperatorOnly) {
  StartAt("127.0.0.249", 10000);
  ASSERT_TRUE(form->B_DeskSwitchOff->Visible());
  form->B_DeskSwitchOff->Click();
  EXPECT_TRUE(form->B_DeskSwitchOn->Visible());
  EXPECT_FALSE(form->B_DeskSwitchOff->Visible());
  form->B_DeskSwitchOn->Click();
  EXPECT_TRUE(form->B_DeskSwitchOff->Visible());
  ASSERT_TRUE(peer->WaitReceived(kesh::cmdDeskSwitch, 2, 5000, [] { Tick(); }));
  EXPECT_EQ(CountWith(*peer, kesh::cmdDeskSwitch, {"\"on\": 0"}), 1u);
  EXPECT_EQ(CountWith(*peer, kesh::cmdDeskSwitch, {"\"on\": 1"}), 1u);
  form.reset();
  peer.reset();
  StartAt("127.0.0.250", 10001);
  EXPECT_FALSE(form->B_DeskSwitchOff->Visible());
  EXPECT_FALSE(form->B_DeskSwitchOn->Visible());
}
