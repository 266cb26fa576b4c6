// Giving gifts in the room against the scripted room server (127.0.0.101-
// 109, which checks every giving request field by field), on the manual loop
// and the virtual clock with headless windows and scripted dialogs: the
// gift bar's checks in their order, its grid, receiver and count boxes; the
// effect queue and the player it starts (a fixture script in the scratch
// program folder); the gift hint, the seal picker, batch giving and the
// cheque's dialog; the lucky-gift popup.
#include <cmath>
#include <functional>
#include <limits>

#include "proc.h"
#include "room_fixture.h"
#include "room_packet.h"
#include "stdctls.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uRoomOpeners.h"
#include "ufrmBatchGiveForm.h"
#include "ufrmCheckForm.h"
#include "ufrmGiftHintForm.h"
#include "ufrmSealForm.h"
#include "ufrmWinForm.h"
#include "uzqMng.h"
#include "vg_listbox.h"
#include "vg_textbox.h"
#include "vg_v4button.h"
#include "window.h"

using namespace roomfix;
using roompacket::Pk;

namespace {

constexpr Cardinal kOther = 20000, kOther2 = 20001, kOther3 = 20002;
// Gifts of the gift room (tests/fixtures/roomdata.py: each at the slot of
// its id less one).
constexpr Integer kWish = 1, kBeer = 2, kGoldBar = 4, kRose = 5, kCar = 7, kFirework = 8, kSalute = 9,
                  kCheque = 10, kFind = 11, kBatch = 12, kDice = 13, kSealGift = 14, kCrown = 15, kFree = 16,
                  kStar = 19;

class RoomGiftsTest : public RoomTest {
 protected:
  void TearDown() override {
    for (int p : players) plat::EndChild(p, 0);
    peer.reset();
    RoomTest::TearDown();
  }

  // The gift room's image, then a room on 127.0.0.<host> with the own user
  // (balances 5000 and 100) and users 20000-20002.
  void Enter(int host, const std::vector<std::string>& more = {}) {
    Open();
    const auto image = dir.path() / "giftroom.bin";
    fixture::RunScript("tests/fixtures/roomdata.py", {"giftroom", image.string()});
    const std::string bytes = fixture::ReadFile(image);
    ASSERT_EQ(bytes.size(), Common->DbConfig.size());
    std::memcpy(Common->DbConfig.data(), bytes.data(), bytes.size());
    std::vector<std::string> a = {"--users", "3", "--own-money", "5000", "--own-gold", "100"};
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(host, a);
    EnterAndSettle(*peer, host);
  }
  TRoom3VclGiftList& Bar() { return Room().GiftList(); }
  TUserMng& Users() { return hall->UserMng(); }
  plat::NativeComboBox& Target() { return *Bar().TargetBox(); }
  plat::NativeComboBox& Num() { return *Bar().CountBox(); }

  // Every request before this one has reached the peer once the peer
  // reports this one (the room client keeps the order).
  void Fence() {
    const std::size_t n = peer->Received(10105).size();
    Room().RoomNet().SendGetUserInfo(kUser);
    ASSERT_TRUE(peer->WaitReceived(10105, n + 1, 10000, [] { manualpump::Tick(); }));
    // The peer answers every gift with a 41003 that sets the balances: those
    // answers are in before the test sets a balance of its own.
    const std::size_t gifts = peer->Find({"GIFT {"}).size();
    ASSERT_TRUE(Pump([&] { return dm->RoomCalls().CallsOf("DoPack 41003 93").size() >= gifts; }));
  }
  // The giving requests the peer reported, as their lines.
  std::vector<std::string> Requests() {
    std::vector<std::string> r;
    for (unsigned cmd : {41001u, 41011u, 41014u, 41041u, 36001u, 41031u, 41037u})
      for (const auto& l : peer->Received(cmd)) r.push_back(l);
    return r;
  }
  // How often the private view shows a text, once the lines given to it
  // so far are drawn (the views draw on their next tick).
  std::size_t Hints(const std::string& text) {
    for (int i = 0; i < 3; ++i) manualpump::Tick();
    const std::string all = Private();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  bool HintsReach(const std::string& text, std::size_t n) {
    return Pump([&] { return Hints(text) == n; }, 3000);
  }
  void SetMoney(double money, double gold) {
    Users().SetUserMoney(kUser, money);
    Users().SetUserGold(kUser, gold);
  }
  void Patch(Cardinal id, const std::function<void(TRoomUserInfo&)>& f) {
    TRoomUserInfo u;
    ASSERT_TRUE(Users().GetUser(id, u));
    f(u);
    Users().SetUserInfo(u);
  }
  // Answers the modal dialog of class TForm once it shows.
  template <class TForm>
  void WhenShown(std::function<void(TForm&)> Act) {
    plat::GuiLoop().Post([Act] {
      auto* f = dynamic_cast<TForm*>(plat::Form::ActiveForm());
      ASSERT_NE(f, nullptr) << "no dialog of that class is active";
      Act(*f);
    });
  }

  std::unique_ptr<TNetPeer> peer;
  std::vector<int> players;
};

// ---- Giving: every check in its order ---------------------------------------------------

TEST_F(RoomGiftsTest, AClickRunsTheChecksInOrderAndSendsWhatThePeerAccepts) {
  Enter(101);
  struct Row {
    const char* name;
    std::function<void()> setup;  // on the state the rows before left
    Integer gift;
    // The request the peer should have got ("" for none) and pieces of it.
    const char* cmd;
    std::vector<std::string> fields;
    // A hint line that must appear ("" for none).
    const char* hint;
  };
  auto target = [&](Cardinal id) { return [&, id] { Bar().SelectTarget(id); }; };
  auto count = [&](const char* text) {
    return [&, text] {
      Bar().SelectTarget(kOther);
      Num().SetText(plat::FromUtf8(text));
    };
  };
  const std::vector<Row> rows = {
      {"an unknown gift", {}, 99, "", {}, ""},
      {"no receiver yet", {}, kRose, "", {}, "请先在赠送对象中选择一位用户"},
      {"a plain gift", target(kOther), kRose, "41001", {"\"target\": 20000", "\"gift\": 5", "\"count\": 1", "\"amount\": 0"}, ""},
      {"a noble gift without the rights", target(kOther), kCrown, "", {}, "请升级您的身份才能刷贵族礼物!"},
      {"a noble gift with a noble VIP group", [&] { Patch(kUser, [](TRoomUserInfo& u) { u.VipType = 55; }); },
       kCrown, "41001", {"\"gift\": 15"}, ""},
      {"the seal pseudo-gift", [&] { Patch(kUser, [](TRoomUserInfo& u) { u.VipType = 0; }); }, kSealGift, "", {}, ""},
      {"both balances below 50", [&] { SetMoney(49.99, 49.99); }, kRose, "", {}, "虚拟币不足，请充值"},
      {"exactly 50 of the second currency", [&] { SetMoney(50, 0); }, kRose, "41001", {"\"gift\": 5"}, ""},
      {"exactly 50 gold", [&] { SetMoney(0, 50); }, kBeer, "41001", {"\"gift\": 2"}, ""},
      {"a firework without a receiver",
       [&] {
         SetMoney(5000, 100);
         Bar().ClearTargets();
       },
       kFirework, "41014", {"\"gift\": 8", "\"count\": 1"}, ""},
      {"the other firework kind", {}, kSalute, "41014", {"\"gift\": 9"}, ""},
      {"a typed count that is no number", count("abc"), kRose, "", {}, "不正确的礼物数量"},
      {"a typed count of 0", count("0"), kRose, "", {}, "不正确的礼物数量"},
      {"a typed count of 999,999", count("999999"), kRose, "41001", {"\"count\": 999999"}, ""},
      {"a typed count of 1,000,000", count("1000000"), kRose, "", {}, "不正确的礼物数量"},
      {"without room right 6",
       [&] {
         // Group 2 (the own user's) loses the right to give.
         const std::span<Byte> img(Common->DbConfig);
         for (std::size_t i = 0; i < 7; ++i) {
           const std::size_t at = dbconfig::kRoomRights.Offset + 4 + 3 * i;
           if (img[at] == 2 && img[at + 1] == 6) img[at + 2] = 0;
         }
         hall->RoomCmdMng().LoadFromImage(Common->DbConfig);
       },
       kRose, "", {}, "您没有赠送礼物的权限，请升级"},
      {"the right again, a user group as receiver",
       [&] {
         const std::span<Byte> img(Common->DbConfig);
         for (std::size_t i = 0; i < 7; ++i) {
           const std::size_t at = dbconfig::kRoomRights.Offset + 4 + 3 * i;
           if (img[at] == 2 && img[at + 1] == 6) img[at + 2] = 1;
         }
         hall->RoomCmdMng().LoadFromImage(Common->DbConfig);
         Target().Add(u"全体女士", -3);
         Target().SetItemIndex(Target().Count() - 1);
         Num().SetText(u"7");
       },
       kBeer, "41011", {"\"group\": 3", "\"gift\": 2", "\"count\": 7"}, ""},
      {"a hidden receiver",
       [&] {
         Patch(kOther2, [](TRoomUserInfo& u) { u.Mystery = 1; });
         Bar().SelectTarget(kOther2);
       },
       kRose, "", {}, "不能对隐身用户操作！"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.setup) r.setup();
    const std::vector<std::string> before = Requests();
    const std::size_t hints = r.hint[0] ? Hints(r.hint) : 0;
    Bar().GiftClick(r.gift);
    Fence();
    const std::vector<std::string> after = Requests();
    if (r.cmd[0]) {
      ASSERT_EQ(after.size(), before.size() + 1);
      const std::string sent = peer->Received(static_cast<unsigned>(std::stoul(r.cmd))).back();
      EXPECT_NE(sent.find(std::string("\"cmd\": ") + r.cmd + ","), std::string::npos) << sent;
      EXPECT_NE(sent.find("\"errors\": []"), std::string::npos) << sent;
      for (const auto& f : r.fields) EXPECT_NE(sent.find(f), std::string::npos) << f << " in " << sent;
    } else {
      EXPECT_EQ(after.size(), before.size()) << "nothing is sent";
    }
    if (r.hint[0]) {
      EXPECT_TRUE(HintsReach(r.hint, hints + 1)) << r.hint;
    }
  }
}

TEST_F(RoomGiftsTest, TheCountBoxIsResetAfterAGiftUnlessLocked) {
  Enter(102);
  Bar().SelectTarget(kOther);
  ASSERT_GT(Num().Count(), 1);
  EXPECT_EQ(Num().ItemIndex(), 0);
  // A refused count goes back to the first preset too.
  Num().SetText(u"0");
  Bar().GiftClick(kRose);
  EXPECT_EQ(Num().ItemIndex(), 0);
  // Unlocked: every gift ends on the first preset.
  Num().SetText(u"12");
  Bar().GiftClick(kRose);
  EXPECT_EQ(Num().ItemIndex(), 0);
  // Locked: the box keeps the count sent and takes no input.
  Num().SetItemIndex(2);
  const Integer preset = Num().ItemId(2);
  Skin().B_NumLock->OnClick(Skin().B_NumLock);
  EXPECT_TRUE(Bar().CountLocked());
  EXPECT_FALSE(Num().Enabled());
  EXPECT_EQ(dynamic_cast<TvgPngButton*>(Skin().B_NumLock)->v4ResName(), u"Skin\\Chat\\Room\\b_lock.png");
  Bar().GiftClick(kRose);
  EXPECT_EQ(Num().ItemIndex(), -1);
  EXPECT_EQ(Num().Text(), plat::U(std::to_string(preset)));
  Bar().GiftClick(kBeer);
  EXPECT_EQ(Num().Text(), plat::U(std::to_string(preset))) << "the typed count is sent again";
  // Unlocking returns to the first preset.
  Skin().B_NumLock->OnClick(Skin().B_NumLock);
  EXPECT_FALSE(Bar().CountLocked());
  EXPECT_TRUE(Num().Enabled());
  EXPECT_EQ(Num().ItemIndex(), 0);
  Fence();
  const auto gifts = peer->Received(41001);
  ASSERT_EQ(gifts.size(), 3u);
  EXPECT_NE(gifts[0].find("\"count\": 12"), std::string::npos) << gifts[0];
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_NE(gifts[i].find("\"count\": " + std::to_string(preset)), std::string::npos) << gifts[i];
}

TEST_F(RoomGiftsTest, WishAndFindTextsAreAskedForAndHeldToFiftyUnits) {
  Enter(103);
  Bar().SelectTarget(kOther);
  auto& dlg = plat::HeadlessDialogBackend();
  const UnicodeString fifty(50, u'爱'), fiftyOne(51, u'爱');
  struct Row {
    const char* name;
    Integer gift;
    bool ok;
    UnicodeString text;
    const char* cmd;  // "" when nothing is sent
    const char* hint;
  };
  const Row rows[] = {
      {"a wish of 50 units", kWish, true, fifty, "41001", ""},
      {"a wish of 51 units", kWish, true, fiftyOne, "", "请输入赠言(50字以内)"},
      {"a wish cancelled", kWish, false, {}, "", ""},
      {"a find message of 50 units", kFind, true, fifty, "41041", ""},
      {"a find message of 51 units", kFind, true, fiftyOne, "", "请输入消息内容(50字以内)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Num().SetText(u"3");
    if (r.ok) dlg.QueueOk(r.text);
    else dlg.QueueCancel();
    const std::size_t before = Requests().size(), hints = r.hint[0] ? Hints(r.hint) : 0;
    const std::size_t asked = dlg.Requests().size();
    Bar().GiftClick(r.gift);
    ASSERT_EQ(dlg.Requests().size(), asked + 1);
    const auto& req = dlg.Requests().back();
    EXPECT_EQ(req.Caption, r.gift == kWish ? u"赠言" : u"找人");
    EXPECT_TRUE(req.Text.empty()) << "the input starts empty";
    Fence();
    const auto all = Requests();
    if (r.cmd[0]) {
      ASSERT_EQ(all.size(), before + 1);
      const std::string l = peer->Received(static_cast<unsigned>(std::stoul(r.cmd))).back();
      EXPECT_NE(l.find("\"text\": \"" + Text(r.text) + "\""), std::string::npos) << l;
      EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
    } else {
      EXPECT_EQ(all.size(), before);
    }
    if (r.hint[0]) {
      EXPECT_TRUE(HintsReach(r.hint, hints + 1));
    }
    // A cancelled wish still ends on the first preset; a find message never
    // touches the box.
    if (r.gift == kWish && (r.cmd[0] || !r.ok)) {
      EXPECT_EQ(Num().ItemIndex(), 0);
    }
  }
}

TEST_F(RoomGiftsTest, TheChequeAsksForAnAmountInTenThousandsThatFitsThirtyTwoBits) {
  Enter(104);
  Bar().SelectTarget(kOther);
  struct Row {
    const char* name;
    bool ok;
    const char16_t* typed;
    Integer amount;  // sent; 0 for nothing sent
    bool box;        // "金额错误"
  };
  const Row rows[] = {
      {"cancelled", false, u"5", 0, false},
      {"no number", true, u"abc", 0, true},
      {"zero", true, u"0", 0, true},
      {"below zero", true, u"-3", 0, true},
      {"the largest that fits", true, u"214748", 2147480000, false},
      {"one more", true, u"214749", 0, true},
      {"far beyond", true, u"99999999999999999999", 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t boxes = Boxes().size(), before = Requests().size();
    std::string shownName;
    WhenShown<TfrmCheckForm>([&, r](TfrmCheckForm& f) {
      shownName = Text(f.Skin().L_NickName->Text());
      f.SetAmount(r.typed);
      f.Skin().B_OK->OnClick(r.ok ? f.Skin().B_OK : f.Skin().B_Cancel);
      if (!r.ok) f.Skin().B_Cancel->OnClick(f.Skin().B_Cancel);
    });
    Bar().GiftClick(kCheque);
    EXPECT_EQ(shownName, "user0(20000)");
    Fence();
    if (r.amount) {
      ASSERT_EQ(Requests().size(), before + 1);
      const std::string l = peer->Received(41001).back();
      EXPECT_NE(l.find("\"amount\": " + std::to_string(r.amount)), std::string::npos) << l;
      EXPECT_NE(l.find("\"gift\": 10"), std::string::npos) << l;
    } else {
      EXPECT_EQ(Requests().size(), before);
    }
    ASSERT_EQ(Boxes().size(), boxes + (r.box ? 1 : 0));
    if (r.box) {
      EXPECT_EQ(Boxes().back(), u"金额错误");
    }
  }
  // Without a chosen user a cheque goes nowhere.
  Bar().ClearTargets();
  const std::size_t hints = Hints("请先在赠送对象中选择一位用户");
  Bar().GiftClick(kCheque);
  EXPECT_TRUE(HintsReach("请先在赠送对象中选择一位用户", hints + 1));
}

TEST_F(RoomGiftsTest, TheDiceNeedMoreThanAThousandAndThrowOneTo217) {
  Enter(105);
  struct Row {
    double money;
    double random;
    int value;  // 0: refused
  };
  const Row rows[] = {{1000, 0.5, 0}, {1000.01, 0.0, 1}, {1000.01, 0.9999, 217}, {5000, 0.5, 109},
                      {5000, 1.0 / 432, 1}, {5000, 3.0 / 432, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.random);
    SetMoney(r.money, 5000);
    Bar().Random = [v = r.random] { return v; };
    const std::size_t before = peer->Received(36001).size(), hints = Hints("虚拟币不足，请充值");
    Bar().GiftClick(kDice);
    Fence();
    if (r.value) {
      ASSERT_EQ(peer->Received(36001).size(), before + 1);
      const std::string l = peer->Received(36001).back();
      EXPECT_NE(l.find("\"value\": " + std::to_string(r.value) + ","), std::string::npos) << l;
      EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
    } else {
      EXPECT_EQ(peer->Received(36001).size(), before);
      EXPECT_TRUE(HintsReach("虚拟币不足，请充值", hints + 1));
    }
  }
}

TEST_F(RoomGiftsTest, TheBatchPseudoGiftAndTheButtonEachOpenANewWindow) {
  Enter(106);
  Bar().GiftClick(kBatch);
  Bar().GiftClick(kBatch);
  Skin().B_BGive->OnClick(Skin().B_BGive);
  const auto forms = Bar().BatchForms();
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_NE(forms[0], forms[1]);
  for (auto* f : forms) EXPECT_TRUE(f->Visible());
  // Closed, a window goes once its close has returned.
  forms[1]->Skin().B_Close->OnClick(forms[1]->Skin().B_Close);
  ASSERT_TRUE(Pump([&] { return Bar().BatchForms().size() == 2; }));
  EXPECT_EQ(Bar().BatchForms(), (std::vector<TfrmBatchGiveForm*>{forms[0], forms[2]}));
}

// ---- The grid and the boxes --------------------------------------------------------------

TEST_F(RoomGiftsTest, AGroupShowsItsPricedGiftsInRowsOfThreeInTableOrder) {
  Enter(107);
  TvgVisualObject* tmpl = Bar().Cell(0);
  const int cw = static_cast<int>(tmpl->Width()), ch = static_cast<int>(tmpl->Height());
  struct Row {
    int group;
    std::vector<int> cells;  // shown, in place order
    int rows;                // of the surface: every record of the group counts
  };
  const Row rows[] = {
      // 免费花 (price 0) and the empty slot are left out but counted.
      {0, {1, 2, 3, 4, 19}, 3},
      {1, {0, 5, 18}, 1},
      {2, {7, 8, 10}, 1},
      {3, {6, 9, 17}, 1},
      {4, {11, 12, 13}, 1},
      {5, {14}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.group);
    Skin().GiftTab[static_cast<std::size_t>(r.group)]->OnClick(Skin().GiftTab[static_cast<std::size_t>(r.group)]);
    EXPECT_EQ(Bar().Group(), r.group);
    std::vector<int> shown;
    for (int i = 0; i < TRoom3VclGiftList::kCellCount; ++i)
      if (Bar().Cell(i)->Visible()) shown.push_back(i);
    std::vector<int> sorted = r.cells;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      TvgVisualObject* c = Bar().Cell(r.cells[k]);
      EXPECT_EQ(c->Left(), cw * static_cast<int>(k % 3)) << r.cells[k];
      EXPECT_EQ(c->Top(), ch * static_cast<int>(k / 3)) << r.cells[k];
      EXPECT_EQ(c->Tag(), r.cells[k] + 1);
    }
    EXPECT_EQ(static_cast<int>(Skin().Obj("GiftList_bg")->Height()), ch * r.rows);
  }
  // Names are cut to four characters for their cells.
  auto name = [&](int cell) {
    return Text(dynamic_cast<TvgText*>(Bar().Cell(cell)->FindChildObj_TagString("GiftName0"))->Text());
  };
  EXPECT_EQ(name(kStar - 1), "超级幸运");
  EXPECT_EQ(name(kFind - 1), "寻人启事");
  EXPECT_EQ(name(kRose - 1), "玫瑰");
  EXPECT_EQ(name(16), "") << "the empty slot";
  // The pictures follow the cells.
  EXPECT_EQ(dynamic_cast<TvgImage4*>(Bar().Cell(41)->FindChildObj_TagString("GiftPic0"))->v4ResName(), u"Pic\\142.png");
}

TEST_F(RoomGiftsTest, TheReceiverBoxFollowsTheSelectedUserAndUsersLeaving) {
  Enter(108);
  struct Row {
    const char* name;
    Cardinal select;
    std::vector<int> items;
    int selected;  // id of the selected item, -1 for none
  };
  const Row rows[] = {
      {"the own user is never a receiver", kUser, {}, -1},
      {"an unknown user", 30000, {}, -1},
      {"a user", kOther, {20000}, 20000},
      {"another", kOther2, {20000, 20001}, 20001},
      {"the first again: no second item", kOther, {20000, 20001}, 20000},
      {"the own user leaves the choice as it is", kUser, {20000, 20001}, 20000},
  };
  auto items = [&] {
    std::vector<int> r;
    for (int i = 0; i < Target().Count(); ++i) r.push_back(Target().ItemId(i));
    return r;
  };
  auto selected = [&] { return Target().ItemIndex() < 0 ? -1 : Target().ItemId(Target().ItemIndex()); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Bar().SelectTarget(r.select);
    EXPECT_EQ(items(), r.items);
    EXPECT_EQ(selected(), r.selected);
  }
  EXPECT_EQ(Text(Target().ItemText(0)), "user0");
  // 31014 of exactly 16 bytes removes the user; the choice stays when it
  // was another user, and is gone when it was the one leaving.
  Bar().SelectTarget(kOther3);
  auto leave = [&](Cardinal id, std::size_t size) {
    std::vector<Byte> p = Pk(31014, 16).U32(12, id);
    p.resize(size);
    Bar().DoPack(31014, p.data(), static_cast<Integer>(p.size()));
  };
  leave(kOther, 15);
  leave(kOther, 17);
  EXPECT_EQ(items(), (std::vector<int>{20000, 20001, 20002}));
  leave(kOther, 16);
  EXPECT_EQ(items(), (std::vector<int>{20001, 20002}));
  EXPECT_EQ(selected(), 20002);
  leave(kOther3, 16);
  EXPECT_EQ(items(), (std::vector<int>{20001}));
  EXPECT_EQ(selected(), -1);
  // A room reset empties the box.
  Bar().ClearTargets();
  EXPECT_EQ(Target().Count(), 0);
}

// ---- The effect queue --------------------------------------------------------------------

class ZqQueueTest : public RoomGiftsTest {
 protected:
  // The player: records its folder and its arguments, one a line.
  void WritePlayer() {
    std::filesystem::create_directories(Recs());
    fixture::WriteFile(dir.path() / "zq", "#!/bin/sh\nrec='" + Recs().string() +
                                              "'\n{ pwd; echo $#; for a in \"$@\"; do echo \"$a\"; done; } > \"$rec/$$.tmp\"\n"
                                              "mv \"$rec/$$.tmp\" \"$rec/$$.run\"\n");
    std::filesystem::permissions(dir.path() / "zq", std::filesystem::perms::owner_all);
  }
  std::filesystem::path Recs() const { return dir.path() / "zqrec"; }
  std::vector<std::string> Record(int pid) {
    const auto file = Recs() / (std::to_string(pid) + ".run");
    EXPECT_TRUE(manualpump::WaitReal([&] { return std::filesystem::exists(file); }, 10000)) << pid;
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(ZqQueueTest, ThreeGiftsStartThePlayerAtTheNextTickThenEveryFifteenSecondsAcrossTheWrap) {
  for (const std::uint64_t start : {std::uint64_t{5000}, std::uint64_t{0xFFFFFFFFu} - 20000}) {
    SCOPED_TRACE(start);
    plat::UseVirtualClock(start);
    Open();
    WritePlayer();
    TzqMng q;
    q.Add(7, 520, u"甲", u"乙", u"辆", u"跑车");
    q.Add(7, 666, u"丙", u"丁", u"辆", u"跑车");
    q.Add(6, 999, u"戊", u"己", u"枚", u"钻戒");
    EXPECT_EQ(q.Waiting(), 3u);
    const Cardinal t0 = plat::GetTickCount();
    struct Step {
      Cardinal at;   // ms after the adds
      std::size_t started;
    };
    const Step steps[] = {{99, 0}, {100, 1}, {15099, 1}, {15100, 2}, {30099, 2}, {30100, 3}, {90000, 3}};
    Cardinal now = 0;
    for (const Step& s : steps) {
      plat::GuiManualLoop().RunFor(s.at - now);
      now = s.at;
      EXPECT_EQ(q.Players().size(), s.started) << s.at;
    }
    ASSERT_EQ(q.Players().size(), 3u);
    EXPECT_EQ(q.Waiting(), 0u);
    EXPECT_EQ(static_cast<Cardinal>(q.StartTick() - t0), 30100u);
    // Each player got one argument, which the independent unscrambler turns
    // back into the exact code-page text, and started in the program folder.
    const char* want[] = {"zq|7|520|甲|乙|辆|跑车", "zq|7|666|丙|丁|辆|跑车", "zq|6|999|戊|己|枚|钻戒"};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto rec = Record(q.Players()[i]);
      ASSERT_EQ(rec.size(), 3u);
      EXPECT_TRUE(std::filesystem::equivalent(rec[0], dir.app())) << rec[0];
      EXPECT_EQ(rec[1], "1");
      const std::string plain = fixture::RunScript("tests/peers/str_scramble.py", {"dec", "23100", wirebytes::Hex(std::vector<Byte>(rec[2].begin(), rec[2].end()))});
      const AnsiString gbk = plat::Utf8ToAnsi(want[i]);
      EXPECT_EQ(plain.substr(0, plain.find_last_not_of("\r\n") + 1), wirebytes::Hex(std::vector<Byte>(gbk.begin(), gbk.end())));
    }
    for (int p : q.Players()) plat::WaitProcess(p, 10000);
    hall.reset();
    std::filesystem::remove_all(Recs());
  }
}

TEST_F(ZqQueueTest, NamesKeepTheirFieldsTheQueueIsBoundedAndAFailedStartStillPauses) {
  Open();
  // A bar inside a name becomes the full-width bar: seven fields always.
  const TzqItem item{7, 520, u"a|b", u"c", u"|", u"跑|车"};
  const AnsiString text = TzqMng::PlayerText(item);
  EXPECT_EQ(text, plat::Utf8ToAnsi("zq|7|520|a｜b|c|｜|跑｜车"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 6);
  // No player in the folder: the start fails, is logged with its errno, and
  // the pause still begins.
  std::filesystem::remove(dir.path() / "zq");
  TzqMng q;
  for (int i = 0; i < 1005; ++i) q.Add(7, 520, u"甲", u"乙", u"辆", u"跑车");
  EXPECT_EQ(q.Waiting(), TzqMng::kMaxItems);
  EXPECT_EQ(log.Count("zq: queue full (1000 gifts waiting), gift 7 x520 dropped"), 5);
  // A flood beyond the bound logs 20 lines a minute.
  for (int i = 0; i < 100; ++i) q.Add(7, 520, u"甲", u"乙", u"辆", u"跑车");
  EXPECT_EQ(log.Count("zq: queue full (1000 gifts waiting), gift 7 x520 dropped"), 20);
  plat::GuiManualLoop().RunFor(100);
  EXPECT_TRUE(q.Started());
  EXPECT_EQ(q.Waiting(), TzqMng::kMaxItems - 1);
  EXPECT_TRUE(q.Players().empty());
  EXPECT_EQ(log.Count("zq: the gift-effect player did not start: No such file or directory (errno 2)"), 1);
  plat::GuiManualLoop().RunFor(14000);
  EXPECT_EQ(q.Waiting(), TzqMng::kMaxItems - 1);
  // A minute after the flood's first line (four more failed starts), the
  // next dropped gift's line says how many were held back.
  plat::GuiManualLoop().RunFor(46000);
  ASSERT_EQ(q.Waiting(), TzqMng::kMaxItems - 5);
  for (int i = 0; i < 6; ++i) q.Add(7, 520, u"甲", u"乙", u"辆", u"跑车");
  EXPECT_EQ(log.Count("gift 7 x520 dropped (85 similar lines held back)"), 1);
}

TEST_F(ZqQueueTest, AQualifyingGiftFromThePeerStartsThePlayerAndTheQueueOutlivesARoomReset) {
  Enter(109);
  WritePlayer();
  Room().DeMng().ClearCalls();
  peer->Control("{\"push\": \"gift\", \"giver\": 20000, \"receiver\": 10001, \"gift\": 7, \"count\": 520}");
  peer->Control("{\"push\": \"gift\", \"giver\": 20000, \"receiver\": 10001, \"gift\": 7, \"count\": 521}");
  peer->Control("{\"push\": \"gift\", \"giver\": 20001, \"receiver\": 10001, \"gift\": 6, \"count\": 1314}");
  ASSERT_TRUE(Pump([&] { return Room().DeMng().CallsOf("Add").size() == 2 && Room().DeMng().Players().size() == 1; }));
  EXPECT_EQ(Room().DeMng().CallsOf("Add"),
            (std::vector<std::string>{"Add 7,520,user0,小明,辆,跑车", "Add 6,1314,user1,小明,枚,钻戒"}));
  Room().ResetParts();
  EXPECT_EQ(Room().DeMng().Waiting(), 1u);
  plat::GuiManualLoop().RunFor(15100);
  EXPECT_EQ(Room().DeMng().Players().size(), 2u);
  for (int p : Room().DeMng().Players()) players.push_back(p);
}

// ---- The gift hint ------------------------------------------------------------------------

TEST_F(RoomGiftsTest, TheHintCountsWhatTheBalanceBuysInTheGiftsCurrency) {
  Enter(101);
  auto* hint = Room().GiftHintForm();
  ASSERT_NE(hint, nullptr);
  TGiftHintFormSkinMng& s = hint->Skin();
  struct Row {
    const char* name;
    Integer id;
    double money, gold;
    const char* price;
    const char* currency;
    const char* line;
    bool nameShown;
  };
  const Row rows[] = {
      {"150 buys one car", kCar, 150, 0, "100", "澜石币", "可以赠送1个", true},
      {"99 buys none", kCar, 99, 1000, "100", "澜石币", "买不起", true},
      {"exactly the price", kCar, 100, 0, "100", "澜石币", "可以赠送1个", true},
      {"a gold gift counts gold", kGoldBar, 0, 35, "10", "金币", "可以赠送3个", true},
      {"a gold gift with no gold", kGoldBar, 1e6, 9, "10", "金币", "买不起", true},
      {"a count beyond 32 bits", kRose, 1e13, 0, "1", "澜石币", "可以赠送10000000000000个", true},
      {"a gift priced 0 shows no count", kFree, 1000, 0, "0", "澜石币", "", true},
      {"a seal: the second currency", 203, 25, 1e6, "12", "澜石币", "可以赠送2个", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetMoney(r.money, r.gold);
    hint->ShowItem(r.id);
    EXPECT_EQ(Text(s.L_Price->Text()), r.price);
    if (r.id < 200) {
      EXPECT_EQ(Text(s.Text6->Text()), r.currency);
    }
    EXPECT_EQ(Text(s.L_Hint->Text()), r.line);
    EXPECT_EQ(s.L_GiftName->Visible(), r.nameShown);
  }
  // The eraser is priced by setting 21 and always counts the second currency.
  const double eraser = Common->GetConfigValue(TfrmGiftHintForm::kEraserPriceValue);
  ASSERT_GT(eraser, 0);
  SetMoney(eraser * 3 + 0.5, 1e9);
  hint->ShowItem(TfrmGiftHintForm::kEraserID);
  EXPECT_EQ(s.L_Price->Text(), v4Func.Float2Str2(eraser));
  EXPECT_EQ(Text(s.L_Hint->Text()), "可以购买3个");
  EXPECT_EQ(Text(s.L_GiftName->Text()), "橡皮擦");
  EXPECT_FALSE(s.L_GiftName2->Visible());
  EXPECT_EQ(s.Img_Gift->v4ResName(), u"Skin\\Chat\\Room\\app\\B_Eraser.gif");
  // The cheque names no price; a seal after it reads no stale name.
  hint->ShowItem(kCheque);
  EXPECT_EQ(Text(s.L_Price->Text()), "未填写");
  hint->ShowItem(201);
  EXPECT_EQ(Text(s.L_Price->Text()), "10");
  EXPECT_EQ(s.Img_Gift->v4ResName(), u"Seal\\1.Gif");
  // An id that is none of them leaves the card as it was.
  hint->ShowItem(777);
  EXPECT_EQ(Text(s.L_Price->Text()), "10");
  // Over a cell: above-left of the pointer, shown without activation.
  plat::headless::SetPointerPos(600, 500);
  Bar().ShowHint(Bar().Cell(kCar - 1));
  EXPECT_TRUE(hint->Visible());
  EXPECT_EQ(hint->Left(), 600 - hint->Width() + 30);
  EXPECT_EQ(hint->Top(), 500 - hint->Height() - 20);
  EXPECT_NE(plat::ActiveWindow(), &hint->GetWindow());
  Bar().HideHint();
  EXPECT_FALSE(hint->Visible());
}

// ---- The seal picker ------------------------------------------------------------------------

TEST_F(RoomGiftsTest, TheSealPickerShowsGroupsInRowsOfSixAndStampsOthersOnly) {
  Enter(102);
  TfrmSealForm* seal = Room().SealForm();
  ASSERT_NE(seal, nullptr);
  TvgVisualObject* tmpl = seal->Skin().Sealbg0;
  const int cw = static_cast<int>(tmpl->Width());
  for (int g = 0; g < 6; ++g) {
    SCOPED_TRACE(g);
    seal->Skin().Tab[static_cast<std::size_t>(g)]->OnClick(seal->Skin().Tab[static_cast<std::size_t>(g)]);
    std::vector<int> shown;
    for (int i = 0; i < TfrmSealForm::kCellCount; ++i)
      if (seal->Cell(i)->Visible()) shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int>{g, g + 6, g + 12, g + 18}));
    for (std::size_t k = 0; k < shown.size(); ++k) {
      TvgVisualObject* c = seal->Cell(shown[k]);
      EXPECT_EQ(c->Left(), cw * static_cast<int>(k % 6));
      EXPECT_EQ(c->Top(), 0);
      EXPECT_EQ(c->Tag(), 201 + shown[k]);
    }
  }
  // The chat bar's opener and the menus' hook open it for a user.
  ASSERT_TRUE(TRoomOpenerTable::Instance().Has(RoomOpeners::kSealForm));
  TRoomOpenArgs a;
  a.UserID = static_cast<Integer>(kUser);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kSealForm, a);
  EXPECT_TRUE(seal->Visible());
  EXPECT_EQ(seal->TargetUserID, kUser);
  // Oneself: nothing, and the picker stays.
  seal->Cell(3)->OnClick(seal->Cell(3));
  Fence();
  EXPECT_TRUE(peer->Received(41031).empty());
  EXPECT_TRUE(seal->Visible());
  // A user who left: nothing.
  DmWindows().ShowSeal(30000);
  seal->Cell(3)->OnClick(seal->Cell(3));
  Fence();
  EXPECT_TRUE(peer->Received(41031).empty());
  // Another user: the seal of the cell's tag, and the picker closes.
  DmWindows().ShowSeal(kOther);
  seal->Cell(3)->OnClick(seal->Cell(3));
  Fence();
  ASSERT_EQ(peer->Received(41031).size(), 1u);
  const std::string l = peer->Received(41031)[0];
  EXPECT_NE(l.find("\"target\": 20000, \"seal\": 204"), std::string::npos) << l;
  EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
  EXPECT_FALSE(seal->Visible());
}

// ---- Batch giving ---------------------------------------------------------------------------

TEST_F(RoomGiftsTest, BatchGivingCollectsEachChosenUserOnceAndRefusesWhatCannotBeSent) {
  Enter(103);
  // Presets with a 0 in the middle: batch giving skips it, the rest count.
  auto& presets = Common->ConfigMng->GiftBatchGiveCount;
  presets.fill({});
  presets[0] = {10, u"十"};
  presets[1] = {0, u"空"};
  presets[2] = {99, u"九十九"};
  // The users: 20000 a singer member, 20001 a manager member, 20002 a
  // guest whose room role is 2, a hidden member 20003.
  Patch(kOther, [](TRoomUserInfo& u) { u.UserType = 14; });
  Patch(kOther2, [](TRoomUserInfo& u) {
    u.UserType = 2;
    u.RoomRole = 5;
  });
  Patch(kOther3, [](TRoomUserInfo& u) {
    u.UserType = 1;
    u.RoomRole = 2;
  });
  TRoomUserInfo hidden = User(20003, "hidden");
  hidden.UserType = 2;
  hidden.Mystery = 1;
  Users().Add(hidden);
  Bar().OpenBatchGive();
  TfrmBatchGiveForm& f = *Bar().BatchForms().back();
  TBatchGiveFormSkinMng& s = f.Skin();
  std::vector<std::string> counts;
  for (int i = 0; i < f.CountBox().Count(); ++i) counts.push_back(Text(f.CountBox().Item(i)));
  EXPECT_EQ(counts, (std::vector<std::string>{"10", "99"}));
  // Group 0 offers its gifts (the priced-0 one too), never an empty slot.
  std::vector<std::intptr_t> gifts;
  for (int i = 0; i < f.GiftBox().Count(); ++i) gifts.push_back(f.GiftBox().Object(i));
  EXPECT_EQ(gifts, (std::vector<std::intptr_t>{2, 3, 4, 5, 16, 20}));
  auto check = [&](TvgCheckBox* c, bool on) {
    c->SetIsChecked(on);
    c->OnClick(c);
  };
  auto group = [&](Byte id, bool on) {
    TvgListBox* list = s.List_UserType;
    for (int i = 0; i < list->Count(); ++i) {
      Int64 v = 0;
      if (list->GetItemObject(i, v) && v == id) list->SetIsChecked(i, on);
    }
  };
  auto receivers = [&] {
    std::vector<Cardinal> r = f.Receivers();
    std::sort(r.begin(), r.end());
    return r;
  };
  struct Row {
    const char* name;
    std::function<void()> act;
    std::vector<Cardinal> want;
  };
  const std::vector<Row> rows = {
      {"nobody chosen", [] {}, {}},
      {"singers", [&] { check(s.C_Singer, true); }, {kOther}},
      {"managers and members, each once",
       [&] {
         check(s.C_Singer, false);
         check(s.C_Mng, true);
         check(s.C_Vip, true);
       },
       {kOther, kOther2}},
      {"the guest group by type",
       [&] {
         check(s.C_Mng, false);
         check(s.C_Vip, false);
         group(1, true);
       },
       {kOther3}},
      {"a role of 2 never selects through the group of id 2",
       [&] {
         group(1, false);
         group(2, true);
       },
       {kOther2}},
      {"everybody but the own and hidden users", [&] { check(s.C_All, true); }, {kOther, kOther2, kOther3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.act();
    EXPECT_EQ(receivers(), r.want);
  }
  // C_All checked every group too.
  for (int i = 0; i < s.List_UserType->Count(); ++i) EXPECT_TRUE(s.List_UserType->IsChecked(i));
  // The sums: three receivers of 10 beers (2 each).
  f.GiftBox().SetItemIndex(0);
  f.Recalc();
  EXPECT_EQ(Text(s.L_Count->Text()), "3");
  EXPECT_EQ(Text(s.L_Price->Text()), "2");
  EXPECT_EQ(Text(s.L_Money->Text()), "60");
  EXPECT_EQ(s.Img_Gift->v4ResName(), u"pic\\102.png");
  // "abc" counts as 1.
  f.CountBox().SetText(u"abc");
  EXPECT_EQ(Text(s.L_Money->Text()), "6");
  // Refusals: a count out of range, nobody, an unknown gift.
  struct Refusal {
    const char* name;
    std::function<void()> act;
    const char16_t* box;
  };
  const std::vector<Refusal> refusals = {
      {"count 0", [&] { f.CountBox().SetText(u"0"); }, u"不正确的礼物数量"},
      {"count 1,000,000", [&] { f.CountBox().SetText(u"1000000"); }, u"不正确的礼物数量"},
      {"nobody",
       [&] {
         f.CountBox().SetText(u"999999");
         check(s.C_All, false);
       },
       u"没有选中任何赠送对象"},
      {"an unknown gift",
       [&] {
         check(s.C_All, true);
         f.GiftBox().Clear();
         f.Recalc();
       },
       u"请选择要赠送的礼物"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    r.act();
    const std::size_t boxes = Boxes().size();
    s.B_Send->OnClick(s.B_Send);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), r.box);
    EXPECT_TRUE(f.Visible()) << "the window stays";
  }
  Fence();
  EXPECT_TRUE(peer->Received(41037).empty());
  // Sent: one 41037 with every receiver, and the window closes.
  f.FillGifts();
  f.CountBox().SetText(u"999999");
  s.B_Send->OnClick(s.B_Send);
  Fence();
  ASSERT_EQ(peer->Received(41037).size(), 1u);
  const std::string l = peer->Received(41037)[0];
  EXPECT_NE(l.find("\"gift\": 2, \"count\": 999999, \"users\": 3"), std::string::npos) << l;
  EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
  for (Cardinal id : {kOther, kOther2, kOther3}) EXPECT_NE(l.find(std::to_string(id)), std::string::npos);
  ASSERT_TRUE(Pump([&] { return Bar().BatchForms().empty(); }));
}

TEST_F(RoomGiftsTest, ABatchTooLargeForTheRequestIsRefusedWithABoxAndTheWindowStays) {
  Enter(104);
  for (Cardinal i = 0; i < 2553; ++i) {
    TRoomUserInfo u = User(50000 + i, "u");
    Users().Add(u);
  }
  Bar().OpenBatchGive();
  TfrmBatchGiveForm& f = *Bar().BatchForms().back();
  f.Skin().C_All->SetIsChecked(true);
  f.AllClick();
  EXPECT_EQ(f.Receivers().size(), 2556u);
  const std::size_t boxes = Boxes().size();
  f.Skin().B_Send->OnClick(f.Skin().B_Send);
  ASSERT_EQ(Boxes().size(), boxes + 1);
  EXPECT_EQ(Boxes().back(), u"赠送对象太多，请减少赠送对象后再试");
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Bar().BatchForms().size(), 1u);
}

// ---- The lucky-gift popup -------------------------------------------------------------------

std::vector<Byte> Lucky(Cardinal giver, const char* nick, Cardinal gift, Integer big, Integer mid = 0, Integer small = 0) {
  std::vector<Byte> p = Pk(41017, 89).U32(12, giver).U32(53, gift).U32(73, static_cast<Cardinal>(big)).U32(77, static_cast<Cardinal>(mid)).U32(81, static_cast<Cardinal>(small));
  const std::size_t n = std::strlen(nick);
  p[18] = static_cast<Byte>(n);
  std::memcpy(p.data() + 19, nick, n);
  return p;
}

TEST_F(RoomGiftsTest, ThePopupQueuesAPagePerBigBonusPagesEveryThreeSecondsAndHides) {
  Enter(105);
  TfrmWinForm& w = Room().WinForm();
  TWinFormSkinMng& s = w.Skin();
  auto give = [&](const std::vector<Byte>& p) { w.DoPack(41017, p.data(), static_cast<Integer>(p.size())); };
  // Where the popup stands in room-window coordinates; its window is there
  // on the screen.
  auto at = [&] {
    int x = w.RoomLeft(), y = w.RoomTop();
    Room().ClientToScreen(x, y);
    EXPECT_EQ(std::make_pair(w.Left(), w.Top()), std::make_pair(x, y)) << "the window is off its room place";
    return std::make_pair(w.RoomLeft(), w.RoomTop());
  };
  // No big bonus: no page, but the page timer runs.
  give(Lucky(kOther, "user0", kCar, 0, 3, 4));
  EXPECT_EQ(w.PageCount(), 0);
  EXPECT_TRUE(w.PageTimerEnabled());
  EXPECT_FALSE(w.Visible());
  // Wrong sizes, unknown givers and unknown gifts: nothing.
  auto shortOne = Lucky(kOther, "user0", kCar, 2);
  shortOne.pop_back();
  give(shortOne);
  give(Lucky(30000, "x", kCar, 2));
  give(Lucky(kOther, "user0", 99, 2));
  EXPECT_EQ(w.PageCount(), 0);
  // Two big bonuses: two pages, the first shown at once with a shake.
  w.SetRoomBounds(40, 50, w.Width(), w.Height());
  give(Lucky(kOther, "user0", kCar, 2));
  ASSERT_EQ(w.PageCount(), 2);
  EXPECT_EQ(w.PageIndex(), 0);
  EXPECT_TRUE(w.Visible());
  EXPECT_TRUE(w.Shaking());
  EXPECT_EQ(Text(s.L_Index2->Text()), "1.");
  EXPECT_EQ(Text(s.L_Content2->Text()), "user0送出跑车后得到");
  EXPECT_EQ(Text(s.L_Bei2->Text()), "500倍奖金");
  EXPECT_EQ(Text(s.N_Money2->Text()), "50000");
  EXPECT_EQ(s.img_Gift2->v4ResName(), u"pic\\107.png");
  EXPECT_FALSE(s.L_Index->Visible());
  EXPECT_TRUE(s.L_Index2->Visible());
  // The row: each object 2 pixels right of the one before.
  EXPECT_EQ(s.img_Gift2->Left(), s.L_Index2->Left() + static_cast<int>(s.L_Index2->Width()) + 2);
  EXPECT_EQ(s.L_Money2->Left(), s.N_Money2->Left() + static_cast<int>(s.N_Money2->Width()) + 2);
  // The shake: a place every 20 ms, back where it started after 240 ms.
  const std::pair<int, int> places[] = {{40, 47}, {37, 47}, {37, 50}, {40, 50}, {40, 47}, {37, 47},
                                        {37, 50}, {40, 50}, {40, 47}, {37, 47}, {37, 50}, {40, 50}};
  for (const auto& [x, y] : places) {
    plat::GuiManualLoop().RunFor(20);
    EXPECT_EQ(at(), std::make_pair(x, y));
  }
  EXPECT_FALSE(w.Shaking());
  // A shake asked for while one runs is skipped.
  w.Shake();
  w.Shake();
  plat::GuiManualLoop().RunFor(240);
  EXPECT_EQ(at(), std::make_pair(40, 50));
  // The second page 3 s after the first; its colour marks 500 times.
  plat::GuiManualLoop().RunFor(3000 - 480 - 1);
  EXPECT_EQ(w.PageIndex(), 0);
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(w.PageIndex(), 1);
  EXPECT_EQ(Text(s.L_Index2->Text()), "2.");
  EXPECT_EQ(s.L_Bei2->Fill()->Color(), "#FFFF0000");
  plat::GuiManualLoop().RunFor(240);
  // A later page hides 5 s after it was shown.
  plat::GuiManualLoop().RunFor(5000 - 240 - 1);
  EXPECT_TRUE(w.Visible());
  plat::GuiManualLoop().RunFor(1);
  EXPECT_FALSE(w.Visible());
  // Paging: within the pages only, never showing or shaking.
  s.B_Down->OnClick(s.B_Down);
  EXPECT_EQ(w.PageIndex(), 1) << "B_Down on the last page";
  s.B_Up->OnClick(s.B_Up);
  EXPECT_EQ(w.PageIndex(), 0);
  s.B_Up->OnClick(s.B_Up);
  EXPECT_EQ(w.PageIndex(), 0) << "B_Up on the first page";
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.Shaking());
  // A hidden giver is the mysterious one on every page.
  s.B_Down->OnClick(s.B_Down);
  Patch(kOther2, [](TRoomUserInfo& u) { u.Mystery = 1; });
  give(Lucky(kOther2, "user1", kRose, 1));
  EXPECT_EQ(w.PageIndex(), 2);
  EXPECT_EQ(Text(s.L_Content2->Text()), "神秘人送出玫瑰后得到");
  // Clear: no pages, no timer; the first page after it hides at 4 s.
  w.Clear();
  EXPECT_EQ(w.PageCount(), 0);
  EXPECT_FALSE(w.PageTimerEnabled());
  w.SetVisible(false);
  plat::GuiManualLoop().RunFor(10000);
  give(Lucky(kOther, "user0", kRose, 1));
  EXPECT_TRUE(w.Visible());
  plat::GuiManualLoop().RunFor(3999);
  EXPECT_TRUE(w.Visible());
  plat::GuiManualLoop().RunFor(1);
  EXPECT_FALSE(w.Visible());
}

TEST_F(RoomGiftsTest, ThePopupIsAWindowOverTheRoomThatFollowsItAndDragsOnlyWithinIt) {
  Enter(107);
  TfrmWinForm& w = Room().WinForm();
  TWinFormSkinMng& s = w.Skin();
  // The room's chat views are native and would cover a control drawn in the
  // room window: the popup is a window of its own, tied above the room's,
  // that never takes the activation.
  EXPECT_TRUE(w.IsForm());
  EXPECT_EQ(w.GetWindow().TransientFor(), &Room().GetWindow());
  EXPECT_TRUE(w.GetWindow().NoActivate());
  // Its corners are the ground's rounded ones: the corner pixels are not
  // the window's, the edges' middles and the centre are.
  const auto& shape = dynamic_cast<plat::WindowBase&>(w.GetWindow()).Shape();
  auto inShape = [&](int x, int y) {
    return std::any_of(shape.begin(), shape.end(), [&](const plat::Rect& r) { return r.Contains(x, y); });
  };
  const int W = w.Width(), H = w.Height();
  for (const auto& [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
    EXPECT_FALSE(inShape(x, y)) << x << "," << y;
  for (const auto& [x, y] : {std::pair{W / 2, 0}, {0, H / 2}, {W - 1, H / 2}, {W / 2, H - 1}, {W / 2, H / 2}})
    EXPECT_TRUE(inShape(x, y)) << x << "," << y;
  auto screenOf = [&](int x, int y) {
    Room().ClientToScreen(x, y);
    return std::make_pair(x, y);
  };
  auto place = [&] { return std::make_pair(w.Left(), w.Top()); };
  Room().Show();
  plat::Window* active = plat::ActiveWindow();
  ASSERT_EQ(active, &Room().GetWindow());
  const auto p = Lucky(kOther, "user0", kRose, 1);
  w.SetRoomBounds(40, 50, w.Width(), w.Height());
  w.DoPack(41017, p.data(), static_cast<Integer>(p.size()));
  ASSERT_TRUE(w.Visible());
  ASSERT_TRUE(w.GetWindow().Visible());
  EXPECT_EQ(plat::ActiveWindow(), active) << "the popup took the activation";
  EXPECT_EQ(place(), screenOf(40, 50));
  plat::GuiManualLoop().RunFor(240);  // the shake ends where it began
  // The room window moves (its own SetBounds, the user's drag): the popup
  // keeps its place on it.
  Room().SetBounds(Room().Left() + 100, Room().Top() + 30, Room().Width(), Room().Height());
  EXPECT_EQ(place(), screenOf(40, 50));
  Room().GetWindow().SetBounds({Room().Left() - 7, Room().Top() + 11, Room().Left() - 7 + Room().Width(),
                                Room().Top() + 11 + Room().Height()});
  EXPECT_EQ(place(), screenOf(40, 50));
  EXPECT_EQ(std::make_pair(w.RoomLeft(), w.RoomTop()), std::make_pair(40, 50));
  // The drag band: the top 30 pixels short of the last 50. The popup goes
  // with the pointer but stays inside the room window.
  const int maxX = Room().Width() - w.Width(), maxY = Room().Height() - w.Height();
  struct Drag {
    int bandX, bandY, dx, dy;
    std::pair<int, int> room;
  };
  const Drag drags[] = {
      {5, 5, 20, 10, {60, 60}},                         // within
      {5, 29, -1000, -1000, {0, 0}},                    // past the top left corner
      {5, 5, 100000, 100000, {maxX, maxY}},             // past the bottom right one
      {5, 30, 20, 20, {40, 50}},                        // below the band: no drag
      {w.Width() - 50, 5, 20, 20, {40, 50}},            // the band's right end: no drag
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(std::to_string(d.bandX) + "," + std::to_string(d.bandY) + " by " + std::to_string(d.dx));
    w.SetRoomBounds(40, 50, w.Width(), w.Height());
    const auto [px, py] = screenOf(40 + d.bandX, 50 + d.bandY);
    plat::headless::SetPointerPos(px, py);
    s.bg->OnMouseDown(s.bg, mbLeft, {}, static_cast<Single>(d.bandX), static_cast<Single>(d.bandY));
    plat::headless::SetPointerPos(px + d.dx, py + d.dy);
    s.bg->OnMouseMove(s.bg, {}, 0, 0, 0, 0);
    s.bg->OnMouseUp(s.bg, mbLeft, {}, 0, 0);
    EXPECT_EQ(std::make_pair(w.RoomLeft(), w.RoomTop()), d.room);
    EXPECT_EQ(place(), screenOf(d.room.first, d.room.second));
  }
}

TEST_F(RoomGiftsTest, ThePopupKeepsAtMostAHundredPagesABroadcastAndAThousandInAll) {
  Enter(106);
  TfrmWinForm& w = Room().WinForm();
  auto give = [&](Integer big) {
    const auto p = Lucky(kOther, "user0", kRose, big);
    w.DoPack(41017, p.data(), static_cast<Integer>(p.size()));
  };
  give(-5);
  EXPECT_EQ(w.PageCount(), 0);
  give(0x7FFFFFFF);
  EXPECT_EQ(w.PageCount(), 100);
  EXPECT_EQ(log.Count("lucky popup: 2147483647 bonuses announced, 100 pages kept (at most 100 a broadcast, 1000 in all)"), 1);
  for (int i = 0; i < 8; ++i) give(100);
  EXPECT_EQ(w.PageCount(), 900);
  give(150);
  EXPECT_EQ(w.PageCount(), 1000);
  give(1);
  EXPECT_EQ(w.PageCount(), 1000);
  EXPECT_EQ(log.Count("lucky popup: 1 bonuses announced, 0 pages kept (at most 100 a broadcast, 1000 in all)"), 1);
}

}  // namespace
