// The room window's balance, goods and gift answers, pushed by the scripted
// room server (tests/peers/room_server.py on 127.0.0.131-139) into a room
// entered on the manual loop and the virtual clock: each answer at its
// length only, the balances in the user table and the own labels, the
// hints, the gift effects' stand-ins, the dice line, and the outside flash
// player (a fixture script in the scratch program folder that records its
// arguments and folder, then waits), ended and collected by the window.
#include <signal.h>
#include <sys/wait.h>

#include <cmath>

#include "proc.h"
#include "room_fixture.h"
#include "uCommon.h"
#include "uPollex3_Intf.h"
#include "uzqMng.h"
#include "room_packet.h"

using namespace roomfix;

namespace {

constexpr Cardinal kOther = 20000, kOther2 = 20001, kThird = 20002;
// Gifts of the test's gift table: a plain one, an effect gift, one paid in
// gold; only the plain one has a flash picture (pic\121.swf).
constexpr Cardinal kRose = 21, kCar = 22, kGoldBar = 23, kNoPicture = 24;

using roompacket::Pk;

// A gift given (41003): giver, receiver, gift, count, then the new balance
// and score of giver, receiver and third user.
std::vector<Byte> Gift(Cardinal from, Cardinal to, Cardinal gift, Cardinal count, double base = 100) {
  return Pk(41003, 93)
      .U32(12, from).U32(16, to).U32(20, gift).U32(24, count)
      .F64(37, base + 1).F64(45, base + 2).F64(53, base + 3).F64(61, base + 4).F64(69, base + 5).F64(77, base + 6);
}

class RoomMoneyTest : public RoomTest {
 protected:
  void TearDown() override {
    for (pid_t p : foreign) plat::EndChild(p, 0);
    peer.reset();
    RoomTest::TearDown();
  }

  // The gift table, the flash picture of the plain gift and the player
  // fixture, then a room entered on 127.0.0.<host> with the own user and
  // users 20000-20002; 20002 is the room's third user.
  void Enter(int host, const std::vector<std::string>& more = {}) {
    Open();
    WriteGifts();
    fixture::WriteFile(dir.path() / "pic" / "121.swf", "a picture");
    WritePlayer();
    peer = RoomServer(host, more);
    EnterAndSettle(*peer, host);
    SetThird(kThird);
  }
  void WriteGifts() {
    const std::span<Byte> img(Common->DbConfig);
    auto gift = [&](std::size_t slot, Cardinal id, const char* name, const char* unit, Byte effect, Byte money) {
      TGiftInfo g;
      g.Id = static_cast<Word>(id);
      g.Name.Set(name);
      g.UnitName.Set(unit);
      g.EffectFlag = effect;
      g.MoneyType = money;
      g.Write(img.subspan(dbconfig::kGifts.Offset + 4 + slot * TGiftInfo::Size, TGiftInfo::Size));
    };
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 4);
    gift(0, kRose, "玫瑰", "朵", 0, 0);
    gift(1, kCar, "跑车", "辆", 1, 0);
    gift(2, kGoldBar, "金砖", "块", 0, 1);
    gift(3, kNoPicture, "气球", "个", 0, 0);
  }
  void SetThird(Cardinal id) { dbconfig::PutU32(Common->CurRoom, 5, id); }

  // The player: records its folder, its argument count and arguments, and
  // which earlier players (by their records) still had a process entry,
  // then waits.
  std::filesystem::path Records() const { return dir.path() / "flashrec"; }
  void WritePlayer() {
    std::filesystem::create_directories(Records());
    const std::string rec = Records().string();
    fixture::WriteFile(dir.path() / "morvellflash",
                       "#!/bin/sh\n"
                       "rec='" + rec + "'\n"
                       "for f in \"$rec\"/*.run; do\n"
                       "  [ -e \"$f\" ] || continue\n"
                       "  p=$(basename \"$f\" .run)\n"
                       "  [ -d /proc/$p ] && echo $p >> \"$rec/$$.alive\"\n"
                       "done\n"
                       "{ pwd; echo $#; for a in \"$@\"; do echo \"$a\"; done; } > \"$rec/$$.tmp\"\n"
                       "mv \"$rec/$$.tmp\" \"$rec/$$.run\"\n"
                       "exec sleep 600\n");
    std::filesystem::permissions(dir.path() / "morvellflash", std::filesystem::perms::owner_all);
  }
  // The record of a player once it has written it (real time: the loop and
  // the virtual clock stay where they are).
  std::string Record(int pid) {
    const auto file = Records() / (std::to_string(pid) + ".run");
    EXPECT_TRUE(manualpump::WaitReal([&] { return std::filesystem::exists(file); }, 10000)) << pid;
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Alive(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

  // Pushes a packet through the room server and waits until the data
  // module, the last part, saw it.
  void Push(const std::vector<Byte>& p) {
    const std::string seen = "DoPack " + std::to_string(dbconfig::GetU32(p, 0)) + " " + std::to_string(p.size());
    const std::size_t before = dm->RoomCalls().CallsOf(seen).size();
    PushRaw(*peer, p);
    ASSERT_TRUE(Pump([&] { return dm->RoomCalls().CallsOf(seen).size() > before; })) << seen;
    // The chat views show what they were given on their next tick.
    for (int i = 0; i < 3; ++i) manualpump::Tick();
  }

  TRoomUserInfo U(Cardinal id) {
    TRoomUserInfo u;
    EXPECT_TRUE(hall->UserMng().GetUser(id, u)) << id;
    return u;
  }
  std::string Labels() {
    return Text(Skin().L_UserMoney->Text()) + "|" + Text(Skin().L_UserScore->Text()) + "|" +
           Text(Skin().L_UserMoney2->Text());
  }
  // Everything an answer could change.
  std::string State() {
    std::string s;
    for (Cardinal id : {kUser, kOther, kOther2, kThird}) {
      for (Byte b : U(id).Bytes()) s += std::to_string(b) + ",";
      s += "\n";
    }
    s += Labels() + "\n" + Private() + Public();
    for (const auto& c : PopupCalls()) s += c + "\n";
    for (const auto& c : Room().DeMng().Calls()) s += c + "\n";
    s += std::to_string(Room().FlashPlayers().size());
    return s;
  }

  // What the lucky-gift popup was asked, packets aside.
  std::vector<std::string> PopupCalls() {
    std::vector<std::string> r;
    for (const auto& c : Room().WinForm().Calls())
      if (c.rfind("DoPack ", 0) != 0) r.push_back(c);
    return r;
  }

  std::unique_ptr<TNetPeer> peer;
  std::vector<pid_t> foreign;
};

// ---- Balances, goods and hints ----------------------------------------------------------

TEST_F(RoomMoneyTest, EachAnswerTakesOnlyItsLengthAndChangesWhatItNames) {
  Enter(131);
  struct Row {
    const char* name;
    std::vector<Byte> packet;
    std::function<void()> check;
  };
  // 0.1 as a 32-bit float, widened: not the 64-bit 0.1.
  const double f32tenth = static_cast<double>(0.1f);
  const std::vector<Row> rows = {
      {"20104 own", Pk(20104, 33).U32(13, kUser).F64(17, 1234.5).F64(25, 77),
       [&] {
         EXPECT_EQ(U(kUser).Money, 1234.5);
         EXPECT_EQ(U(kUser).Score, 77);
         EXPECT_EQ(Labels(), "1234澜石币|77积分|100金币") << "halves go to even";
         EXPECT_NE(Private().find("兑换成功"), std::string::npos);
       }},
      {"20104 error", Pk(20104, 33).U8(12, 1).U32(13, kUser).F64(17, 1).F64(25, 1),
       [&] {
         EXPECT_EQ(U(kUser).Money, 1234.5);
         EXPECT_NE(Private().find("兑换失败"), std::string::npos);
       }},
      {"20117 another", Pk(20117, 33).U32(13, kOther).F64(17, 55).F64(25, 66),
       [&] {
         EXPECT_EQ(U(kOther).Money, 55);
         EXPECT_EQ(U(kOther).Gold, 66);
         EXPECT_EQ(Labels(), "1234澜石币|77积分|100金币");
       }},
      {"31017", Pk(31017, 32).U32(12, kOther).F64(16, 12).F64(24, 13),
       [&] {
         EXPECT_EQ(U(kOther).Money, 12);
         EXPECT_EQ(U(kOther).Score, 13);
       }},
      {"36002 another", Pk(36002, 41).U32(12, kOther).F64(16, 999),
       [&] { EXPECT_EQ(U(kOther).Money, 12) << "only the own user's"; }},
      {"36002 error", Pk(36002, 41).U32(12, kUser).F64(16, 999).U8(32, 1),
       [&] {
         EXPECT_EQ(U(kUser).Money, 1234.5);
         EXPECT_NE(Private().find("摇色子失败，虚拟币不足，请vid充值"), std::string::npos);
       }},
      {"36002", Pk(36002, 41).U32(12, kUser).F64(16, 900),
       [&] { EXPECT_EQ(Labels(), "900澜石币|77积分|100金币"); }},
      {"41002 error", Pk(41002, 17).U32(12, 9).U8(16, 1), [&] { EXPECT_EQ(U(kUser).BoxCount, 0); }},
      {"41002", Pk(41002, 17).U32(12, 7), [&] { EXPECT_EQ(U(kUser).BoxCount, 7); }},
      {"41012 error", Pk(41012, 46).U32(12, kUser).F64(25, 1).U8(45, 2), [&] { EXPECT_EQ(U(kUser).Money, 900); }},
      {"41012", Pk(41012, 46).U32(12, kUser).F64(25, 800), [&] { EXPECT_EQ(Labels(), "800澜石币|77积分|100金币"); }},
      {"41013", Pk(41013, 45).U32(16, kOther).F64(29, 31).F64(37, 32),
       [&] {
         EXPECT_EQ(U(kOther).Money, 31);
         EXPECT_EQ(U(kOther).Score, 32);
       }},
      {"41003", Gift(kOther, kOther2, kNoPicture, 1, 300),
       [&] {
         EXPECT_EQ(U(kOther).Money, 301);
         EXPECT_EQ(U(kOther2).Score, 304);
         EXPECT_EQ(U(kThird).Money, 305);
         // The gift's line comes from the show queue's timer: wait it out, or
         // it lands in the middle of the next row.
         EXPECT_TRUE(PublicHas("1个气球"));
       }},
      {"41015 another", Pk(41015, 33).U32(13, kOther).U32(17, kNoPicture).F64(25, 37),
       [&] { EXPECT_EQ(U(kOther).Money, 37); }},
      {"41016", Pk(41016, 46).U32(16, kUser).U32(21, kNoPicture).F64(37, 820),
       [&] { EXPECT_EQ(Labels(), "820澜石币|77积分|100金币"); }},
      {"41017", Pk(41017, 89).U32(12, kOther2).F64(65, 39), [&] { EXPECT_EQ(U(kOther2).Money, 39); }},
      {"36001", Pk(36001, 32).U32(16, kOther).U32(24, 2).U32(28, 6),
       [&] { EXPECT_NE(Public().find("<span class=\"dice\">2 6</span>"), std::string::npos); }},
      {"41033", Pk(41033, 40).U32(12, kUser).U32(16, kOther).U32(20, 5).F64(24, 700).F64(32, 41),
       [&] {
         EXPECT_EQ(U(kOther).SealID, 5);
         EXPECT_EQ(U(kOther).Money, 41);
         EXPECT_EQ(U(kUser).SealID, 0);
         EXPECT_EQ(Labels(), "700澜石币|77积分|100金币");
       }},
      {"41035 error", Pk(41035, 29).U32(12, kUser).U8(20, 1).F64(21, 1), [&] { EXPECT_EQ(U(kUser).Money, 700); }},
      {"41035", Pk(41035, 29).U32(12, kUser).F64(21, 650), [&] { EXPECT_EQ(Labels(), "650澜石币|77积分|100金币"); }},
      {"41038 error", Pk(41038, 41).F64(20, 1).U32(36, 1).U8(40, 1), [&] { EXPECT_EQ(U(kUser).BoxCount, 7); }},
      {"41038", Pk(41038, 41).F64(20, 600).U32(36, 3),
       [&] {
         EXPECT_EQ(U(kUser).BoxCount, 3);
         EXPECT_EQ(Labels(), "600澜石币|77积分|100金币");
       }},
      {"41042 error", Pk(41042, 25).U32(12, kOther).F64(16, 1).U8(24, 1), [&] { EXPECT_EQ(U(kOther).Money, 41); }},
      {"41042", Pk(41042, 25).U32(12, kOther).F64(16, 42), [&] { EXPECT_EQ(U(kOther).Money, 42); }},
      {"43002 granted", Pk(43002, 25).F32(12, 100).F32(16, 10.5f).F32(20, 1050),
       [&] {
         EXPECT_NE(Private().find("发工资申请成功，工资总额:1050虚拟币,上管时间总计:10小时, 当天的工资为每小时100虚拟币。"),
                   std::string::npos);
       }},
      {"43002 paid", Pk(43002, 25).U8(24, 1), [&] { EXPECT_NE(Private().find("当天的工资已发，不能重复申请"), std::string::npos); }},
      {"43002 early", Pk(43002, 25).U8(24, 2),
       [&] { EXPECT_NE(Private().find("对不起，您只能在22：00以后才能申请发放工资"), std::string::npos); }},
      {"43003", Pk(43003, 32).U32(12, kOther).F32(28, 0.1f), [&] { EXPECT_EQ(U(kOther).Money, f32tenth); }},
      {"45002", Pk(45002, 28).U32(16, kOther).U32(20, 9), [&] { EXPECT_EQ(U(kOther).ColorBarID, 9); }},
      {"45012 another", Pk(45012, 25).U32(12, kOther).U8(17, 3).F32(21, 1), [&] { EXPECT_EQ(U(kOther).CarID, 0); }},
      {"45012 error", Pk(45012, 25).U32(12, kUser).U8(16, 1).U8(17, 3).F32(21, 1), [&] { EXPECT_EQ(U(kUser).CarID, 0); }},
      {"45012", Pk(45012, 25).U32(12, kUser).U8(17, 3).F32(21, 0.1f),
       [&] {
         EXPECT_EQ(U(kUser).CarID, 3);
         EXPECT_EQ(U(kUser).Money, f32tenth);
       }},
      {"45022 error", Pk(45022, 21).U32(12, kUser).U8(16, 1).F32(17, 1),
       [&] {
         EXPECT_EQ(U(kUser).CarID, 3);
         EXPECT_NE(Private().find("卖车失败，系统赠送的座驾禁止买卖！"), std::string::npos);
       }},
      {"45022", Pk(45022, 21).U32(12, kUser).F32(17, 500),
       [&] {
         EXPECT_EQ(U(kUser).CarID, 0);
         EXPECT_EQ(Labels(), "500澜石币|77积分|100金币");
       }},
      {"45032 error", Pk(45032, 25).U32(12, kUser).U8(16, 1).U8(17, 3).F32(21, 1), [&] { EXPECT_EQ(U(kUser).VipType, 0); }},
      {"45032", Pk(45032, 25).U32(12, kUser).U8(17, 3).F32(21, 450),
       [&] {
         EXPECT_EQ(U(kUser).VipType, 65);
         EXPECT_EQ(Labels(), "450澜石币|77积分|100金币");
       }},
      {"46006 another", Pk(46006, 29).U32(12, kOther).F32(25, 5), [&] { EXPECT_EQ(U(kOther).Money, f32tenth); }},
      {"46006 error", Pk(46006, 29).U32(12, kUser).U8(16, 1).F32(25, 5),
       [&] {
         EXPECT_EQ(U(kUser).Money, 450);
         EXPECT_NE(Private().find("领取工资失败"), std::string::npos);
       }},
      {"46006", Pk(46006, 29).U32(12, kUser).U32(17, 12).F32(21, 360).F32(25, 810),
       [&] {
         EXPECT_NE(Private().find("领取工资成功, 工资总额:360虚拟币,在线时长:12小时, 房主在管时间按普通管理的三倍计算。"),
                   std::string::npos);
         EXPECT_EQ(Labels(), "810澜石币|77积分|100金币");
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // One byte short and one byte long: nothing at all.
    const std::string before = State();
    std::vector<Byte> p = r.packet;
    p.pop_back();
    Push(p);
    p = r.packet;
    p.push_back(0);
    Push(p);
    EXPECT_EQ(State(), before);
    Push(r.packet);
    r.check();
  }
  // The parts still saw every packet, whatever its length.
  EXPECT_EQ(Room().View().CallsOf("DoPack 46006 ").size(), 9u);
}

TEST_F(RoomMoneyTest, GiftsSetTheBalanceOfTheirCurrencyForGiverReceiverAndThirdUser) {
  Enter(132);
  dm->N_UserSet_DisableAni.Checked = true;  // balances only here
  struct Case {
    Cardinal gift;
    Cardinal from, to, third;
    bool refresh;
  };
  const Case cases[] = {
      {kGoldBar, kOther, kOther2, kThird, false},
      {kGoldBar, kOther, kOther2, kUser, true},
      {kRose, kOther, kOther2, kThird, false},
      {kRose, kOther2, kOther, kUser, true},
      {kRose, kUser, kOther, 0, true},
  };
  double base = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gift) + " third " + std::to_string(c.third));
    SetThird(c.third);
    const bool gold = c.gift == kGoldBar;
    std::map<Cardinal, TRoomUserInfo> was;
    for (Cardinal id : {kUser, kOther, kOther2, kThird}) was[id] = U(id);
    const std::string labels = Labels();
    base += 100;
    Push(Gift(c.from, c.to, c.gift, 1, base));
    auto expect = [&](Cardinal id, double balance, double score) {
      const TRoomUserInfo u = U(id);
      EXPECT_EQ(gold ? u.Gold : u.Money, balance) << id;
      EXPECT_EQ(gold ? u.Money : u.Gold, gold ? was[id].Money : was[id].Gold) << id << ": the other currency stays";
      EXPECT_EQ(u.Score, score) << id;
    };
    expect(c.from, base + 1, base + 2);
    expect(c.to, base + 3, base + 4);
    if (c.third != 0) expect(c.third, base + 5, base + 6);
    for (Cardinal id : {kUser, kOther, kOther2, kThird})
      if (id != c.from && id != c.to && id != c.third) {
        EXPECT_EQ(U(id).Bytes(), was[id].Bytes()) << id;
      }
    if (c.third == 0) {
      EXPECT_EQ(U(0).Money, 0) << "the stand-in for everyone is no third user";
    }
    if (c.refresh) {
      EXPECT_NE(Labels(), labels);
    } else {
      EXPECT_EQ(Labels(), labels);
    }
  }
  // A giver or receiver the room does not know: nothing. (The gift show
  // queue, which replays the gifts above a line a tick, is emptied first,
  // and a line it gave the view on its last tick is let through.)
  DmWindows().ClearGiftShow();
  for (int i = 0; i < 3; ++i) manualpump::Tick();
  const std::string before = State();
  Push(Gift(30000, kUser, kRose, 1));
  Push(Gift(kUser, 30000, kRose, 1));
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(Room().DeMng().CallsOf("Add").empty());
  EXPECT_TRUE(Room().FlashPlayers().empty());
}

TEST_F(RoomMoneyTest, TheGiftsCountChoosesTheLargeEffectOrTheFlashPicture) {
  Enter(133);
  // An effect count of an effect gift: one queued effect, no picture.
  Push(Gift(kOther, kUser, kCar, 520));
  EXPECT_EQ(Room().DeMng().CallsOf("Add"), (std::vector<std::string>{"Add 22,520,user0,小明,辆,跑车"}));
  EXPECT_TRUE(Room().FlashPlayers().empty());
  // Another count: the flash picture of the gift.
  Push(Gift(kOther, kUser, kRose, 521));
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  EXPECT_NE(Record(Room().FlashPlayers()[0]).find("/pic/121.swf"), std::string::npos);
  // An effect count of a plain gift: nothing.
  const std::vector<int> players = Room().FlashPlayers();
  Push(Gift(kOther, kUser, kRose, 520));
  EXPECT_EQ(Room().DeMng().CallsOf("Add").size(), 1u);
  EXPECT_EQ(Room().FlashPlayers(), players);
  // Animations filtered out: the balances only.
  dm->N_UserSet_DisableAni.Checked = true;
  Push(Gift(kOther, kUser, kCar, 520, 5000));
  Push(Gift(kOther, kUser, kNoPicture + 0, 7, 6000));
  EXPECT_EQ(U(kUser).Money, 6003);
  EXPECT_EQ(Room().DeMng().CallsOf("Add").size(), 1u);
  EXPECT_EQ(Room().FlashPlayers(), players);
  // Fireworks: the giver's own answer plays the picture, another giver's
  // only updates that giver; a received one plays unless filtered out.
  dm->N_UserSet_DisableAni.Checked = false;
  Push(Pk(41015, 33).U32(13, kOther).U32(17, kRose).F64(25, 77));
  EXPECT_EQ(U(kOther).Money, 77);
  EXPECT_EQ(Room().FlashPlayers(), players);
  Push(Pk(41015, 33).U8(12, 1).U32(13, kUser).U32(17, kRose).F64(25, 1));
  EXPECT_EQ(Room().FlashPlayers(), players) << "refused";
  Push(Pk(41015, 33).U32(13, kUser).U32(17, kRose).F64(25, 70));
  EXPECT_EQ(Labels(), "70澜石币|6004积分|100金币");
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  EXPECT_NE(Room().FlashPlayers(), players);
  const std::vector<int> second = Room().FlashPlayers();
  dm->N_UserSet_DisableAni.Checked = true;
  Push(Pk(41016, 46).U32(16, kUser).U32(21, kRose).F64(37, 60));
  EXPECT_EQ(Room().FlashPlayers(), second);
  EXPECT_EQ(U(kUser).Money, 60);
  dm->N_UserSet_DisableAni.Checked = false;
  Push(Pk(41016, 46).U32(16, kUser).U32(21, kRose).F64(37, 1).U8(45, 1));
  EXPECT_EQ(U(kUser).Money, 60) << "refused: no balance";
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  EXPECT_NE(Room().FlashPlayers(), second) << "but the picture plays";
}

TEST_F(RoomMoneyTest, ALuckyPrizeShowsThePopupInFrontAtThePublicViewsCorner) {
  Enter(134);
  Room().WinForm().ClearCalls();
  Push(Pk(41017, 89).U32(12, kOther).F64(65, 88));
  EXPECT_EQ(U(kOther).Money, 88);
  EXPECT_TRUE(PopupCalls().empty()) << "no prize, no popup";
  Push(Pk(41017, 89).U32(12, 30000).F64(65, 88).U32(73, 2));
  EXPECT_TRUE(PopupCalls().empty()) << "an unknown user";
  Push(Pk(41017, 89).U32(12, kUser).F64(65, 99).U32(73, 2));
  EXPECT_EQ(Labels(), "99澜石币|500积分|100金币");
  const TRect view = Skin().Web_Pub->AbsDispRect();
  const auto& w = Room().WinForm();
  EXPECT_EQ(PopupCalls(), (std::vector<std::string>{"BringToFront",
                                                 "SetRoomBounds " + std::to_string(view.Left + 10) + "," +
                                                     std::to_string(view.Top) + "," + std::to_string(w.Width()) + "," +
                                                     std::to_string(w.Height()),
                                                 "Show"}));
}

// ---- The dice line ----------------------------------------------------------------------

TEST_F(RoomMoneyTest, TheDiceLineIsTheTemplateThenThePicturesElementWithBothValues) {
  Enter(135);
  const std::string element =
      "<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" width=\"240\" height=\"120\" id=\"flashvars\" "
      "align=\"middle\"><param name=\"allowScriptAccess\" value=\"sameDomain\" /><param name=\"movie\" value=\"file://" +
      dir.app() +
      "pic/dice.swf\" /><param name=\"wmode\" value=\"transparent\" /><param name=\"FlashVars\" "
      "value=\"a=3&amp;tt=5\" /><param name=\"LOOP\" value=\"false\" /><param name=\"PLAY\" value=\"true\" /><param "
      "name=\"menu\" value=\"false\" /><param name=\"quality\" value=\"high\" /><param name=\"bgcolor\" "
      "value=\"#ffffff\" /><span class=\"dice\">3 5</span></object>";
  for (const bool mystery : {false, true}) {
    SCOPED_TRACE(mystery);
    TRoomUserInfo u = U(kOther);
    u.Mystery = mystery;
    hall->UserMng().SetUserInfo(u);
    const std::size_t lines = View(Skin().Web_Pub).AppendedLog().size();
    Push(Pk(36001, 32).U32(16, kOther).U32(24, 3).U32(28, 5));
    const auto& log = View(Skin().Web_Pub).AppendedLog();
    ASSERT_EQ(log.size(), lines + 1);
    ASSERT_GT(log.back().size(), 11u);
    // Each line in the view is a block of its own.
    const std::string line = log.back().substr(5, log.back().size() - 11);
    EXPECT_EQ(log.back().substr(0, 5) + log.back().substr(log.back().size() - 6), "<div></div>");
    ASSERT_GE(line.size(), element.size());
    EXPECT_EQ(line.substr(line.size() - element.size()), element);
    const std::string head = line.substr(0, line.size() - element.size());
    EXPECT_NE(head.find("摇出了色子："), std::string::npos) << head;
    EXPECT_EQ(head.find("{"), std::string::npos) << head;
    EXPECT_EQ(head.find("神秘人") != std::string::npos, mystery) << head;
    EXPECT_EQ(head.find("user0") != std::string::npos, !mystery) << head;
    if (mystery) {
      EXPECT_EQ(head.find("<img"), std::string::npos) << "a Mystery user's pictures are removed: " << head;
    }
  }
  // An unknown thrower: no line.
  const std::size_t lines = View(Skin().Web_Pub).AppendedLog().size();
  Push(Pk(36001, 32).U32(16, 30000).U32(24, 3).U32(28, 5));
  EXPECT_EQ(View(Skin().Web_Pub).AppendedLog().size(), lines);
}

// ---- The dispatcher's guard -------------------------------------------------------------

TEST_F(RoomMoneyTest, AFailingHandlerIsLoggedAndThePartsStillSeeThePacket) {
  Enter(136);
  Room().DeMng().OnCall = [](const std::string& call) {
    if (call.rfind("Add", 0) == 0) throw std::runtime_error("queue full");
  };
  for (TRoomPartLog* part : DispatchParts()) part->ClearCalls();
  Push(Gift(kOther, kUser, kCar, 520));
  EXPECT_EQ(log.Count("Room3Main InternalDoPack Cmd:41003 Error:queue full"), 1);
  for (TRoomPartLog* part : DispatchParts())
    EXPECT_EQ(part->CallsOf("DoPack 41003 93").size(), 1u) << part->PartName();
  EXPECT_EQ(U(kUser).Money, 103) << "the balances came first";
}

// ---- The flash player -------------------------------------------------------------------

TEST_F(RoomMoneyTest, TheFlashPlayerGetsThePicturesPathInTheProgramFolder) {
  Enter(137);
  Room().ShowFlash(kRose);
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  const int pid = Room().FlashPlayers()[0];
  const std::string app = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(Record(pid), app + "\n1\n" + app + "/pic/121.swf\n");
  // No picture: no player, nothing ended, no stop armed.
  const int armed = Common->EventMng->Count();
  Room().ShowFlash(kNoPicture);
  EXPECT_EQ(Room().FlashPlayers(), std::vector<int>{pid});
  EXPECT_TRUE(Alive(pid));
  EXPECT_EQ(Common->EventMng->Count(), armed);
  // Fireworks filtered out: the running player ends, none starts.
  dm->N_UserSet_DisableFireWork.Checked = true;
  Room().ShowFlash(kRose);
  EXPECT_TRUE(Room().FlashPlayers().empty());
  EXPECT_FALSE(Alive(pid)) << "ended and collected";
  // A player file that is no program file starts nothing.
  dm->N_UserSet_DisableFireWork.Checked = false;
  std::filesystem::permissions(dir.path() / "morvellflash", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write);
  Room().ShowFlash(kRose);
  EXPECT_TRUE(Room().FlashPlayers().empty());
  std::filesystem::remove(dir.path() / "morvellflash");
  std::filesystem::create_directory(dir.path() / "morvellflash");
  Room().ShowFlash(kRose);
  EXPECT_TRUE(Room().FlashPlayers().empty());
}

TEST_F(RoomMoneyTest, ALaterGiftEndsTheEarlierPlayerAndOnlyTheLatestStopCounts) {
  Open();
  WriteGifts();
  fixture::WriteFile(dir.path() / "pic" / "121.swf", "a picture");
  WritePlayer();
  // A player of the same name that the window did not start.
  const plat::SpawnResult other = plat::Spawn((dir.path() / "morvellflash").string(), {"mine"});
  ASSERT_TRUE(other);
  foreign.push_back(other.pid);
  ASSERT_NE(Record(other.pid), "");
  // A room whose login stays unanswered: its 50 ms layout step is pending
  // on the same list as the players' stop.
  peer = RoomServer(138, {"--login-size", "0"});
  Room().Show();
  RoomTest::Enter(*peer, 138);
  for (Cardinal id : {kOther, kOther2}) hall->UserMng().Add(User(id, "x"));
  Dispatch(Gift(kOther, kOther2, kRose, 1));
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  const int first = Room().FlashPlayers()[0];
  ASSERT_NE(Record(first), "");
  EXPECT_TRUE(Room().Runway().CallsOf("Place").empty());
  plat::GuiManualLoop().RunFor(50);
  EXPECT_EQ(Room().Runway().CallsOf("Place").size(), 1u) << "the layout step still ran";

  // 4 s later a second gift: the first player is gone, collected, before
  // the second one starts.
  plat::GuiManualLoop().RunFor(3950);
  EXPECT_TRUE(Alive(first));
  Dispatch(Gift(kOther, kOther2, kRose, 1));
  ASSERT_EQ(Room().FlashPlayers().size(), 1u);
  const int second = Room().FlashPlayers()[0];
  EXPECT_NE(second, first);
  ASSERT_NE(Record(second), "");
  EXPECT_FALSE(Alive(first)) << "no zombie left";
  {
    // What the second player found still running when it started.
    std::ifstream in(Records() / (std::to_string(second) + ".alive"));
    std::string running((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(running, std::to_string(other.pid) + "\n")
        << "the first player still had a process entry when the second started";
  }

  // The first gift's stop (6 s from here) ends nothing; the second's ends
  // its player 10,000 ms after its start, not 1 ms earlier.
  plat::GuiManualLoop().RunFor(9999);
  EXPECT_TRUE(Alive(second));
  EXPECT_EQ(Room().FlashPlayers(), std::vector<int>{second});
  plat::GuiManualLoop().RunFor(1);
  EXPECT_TRUE(Room().FlashPlayers().empty());
  EXPECT_FALSE(Alive(second));
  // The other program of the same name was left alone.
  EXPECT_TRUE(Alive(other.pid));
  const auto status = plat::WaitProcess(other.pid, 0);
  EXPECT_FALSE(status.has_value()) << "still running";
}

TEST_F(RoomMoneyTest, KillTaskEndsOnlyTheProgramsThisClientStarted) {
  Open();
  WritePlayer();
  const std::string player = (dir.path() / "morvellflash").string();
  // One started by this process, one by a shell that this process started
  // and that left it running (so it is not ours).
  const plat::SpawnResult own = plat::Spawn(player, {"own"});
  ASSERT_TRUE(own);
  const std::string pidFile = (dir.path() / "stranger.pid").string();
  const plat::SpawnResult shell =
      plat::Spawn("/bin/sh", {"-c", "\"$0\" stranger & echo $! > \"$1\"", player, pidFile});
  ASSERT_TRUE(shell);
  ASSERT_TRUE(plat::WaitProcess(shell.pid, 10000).has_value());
  std::ifstream in(pidFile);
  pid_t stranger = 0;
  in >> stranger;
  ASSERT_GT(stranger, 0);
  // The fixture runs as "sleep" once it has recorded itself.
  auto sleeping = [](pid_t p) {
    return manualpump::WaitReal([p] {
      std::error_code ec;
      return std::filesystem::read_symlink("/proc/" + std::to_string(p) + "/exe", ec).filename() == "sleep";
    }, 10000);
  };
  ASSERT_TRUE(sleeping(stranger));
  ASSERT_TRUE(sleeping(own.pid));
  EXPECT_EQ(sFunc.KillTask(u"SLEEP"), 1);
  EXPECT_FALSE(Alive(own.pid)) << "ended and collected";
  EXPECT_TRUE(Alive(stranger));
  EXPECT_EQ(sFunc.KillTask(u"sleep"), 0);
  ::kill(stranger, SIGKILL);
}

}  // namespace
