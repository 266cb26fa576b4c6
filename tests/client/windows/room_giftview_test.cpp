// The chat views' gift, seal, car, VIP and challenge lines and the gift show
// queue, in the room window the hall makes, headless on the manual loop and
// the virtual clock, against the scripted room server
// (tests/peers/room_server.py on 127.0.0.241-249): the queue's lines tick by
// tick (steps, counts of zero or less, totals near the 32-bit limits, two
// gifts taking turns), the batch gift's caps, every hint and template, the
// lucky-gift prize picture (drawn, saved under a name of its own, probed),
// and the challenge from invitation to result and the late "GuessGo" click.
#include <cstring>
#include <filesystem>
#include <limits>

#include "gfx.h"
#include "room_fixture.h"
#include "uGiftShowMng.h"
#include "uQuillet_Intf.h"
#include "uRoom3VclView.h"
#include "uRoomOpeners.h"

using namespace roomfix;

namespace {

template <typename T>
void PutRaw(std::vector<Byte>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);  // the test machine is little-endian, as the wire
}

// Gifts of the test's table.
constexpr Cardinal kRose = 5;       // 玫瑰, 朵, 10.5
constexpr Cardinal kCar = 7;        // 跑车, 辆
constexpr Cardinal kPacket = 8;     // 红包, an amount gift
constexpr Cardinal kSmallFire = 13;  // 小烟花
constexpr Cardinal kBigFire = 14;    // 大烟花
// Users: 甲 and 戊 plain, 乙 anonymous, 丙 with markup in the name, and the
// batch gift's receivers from 30000.
constexpr Cardinal kJia = 20001, kYi = 20002, kBing = 20003, kWu = 20004;
constexpr Cardinal kMany = 30000;
constexpr int kManyCount = 40;

std::string UsersJson() {
  std::string j = R"([{"id": 10001, "nick": "小明"}, {"id": 20001, "nick": "甲"}, {"id": 20002, "nick": "乙", "mystery": 1}, )"
          R"({"id": 20003, "nick": "<b>丙</b>"}, {"id": 20004, "nick": "戊"})";
  for (int i = 0; i < kManyCount; ++i)
    j += ", {\"id\": " + std::to_string(kMany + i) + ", \"nick\": \"r" + std::to_string(i) + "\"}";
  return j + "]";
}

// 41003: giver, receiver, gift, count, the receiver's running total, amount.
std::vector<Byte> GiftPack(Cardinal from, Cardinal to, Cardinal gift, std::int32_t count, std::int32_t total,
                           std::int32_t amount = 0) {
  std::vector<Byte> p = Packet(41003, 93);
  PutU32(p, 12, from);
  PutU32(p, 16, to);
  PutU32(p, 20, gift);
  PutRaw(p, 24, count);
  PutRaw(p, 28, total);
  PutRaw(p, 33, amount);
  return p;
}

// 41037: giver, gift, count for each receiver, the receivers.
std::vector<Byte> BatchPack(Cardinal from, Cardinal gift, std::int32_t count, const std::vector<Cardinal>& to) {
  std::vector<Byte> p = Packet(41037, 30 + 4 * to.size());
  PutU32(p, 12, from);
  PutU32(p, 20, gift);
  PutRaw(p, 24, count);
  PutRaw(p, 28, static_cast<std::uint16_t>(to.size()));
  for (std::size_t i = 0; i < to.size(); ++i) PutU32(p, 30 + 4 * i, to[i]);
  return p;
}

std::size_t Count(const std::string& all, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + what.size())) ++n;
  return n;
}

// The lines of a view's text, one per appended fragment.
std::vector<std::string> SplitLines(const std::string& all) {
  std::vector<std::string> r;
  for (std::size_t at = all.find("<div>"); at != std::string::npos;) {
    const std::size_t next = all.find("<div>", at + 5);
    r.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return r;
}

// Pixels of a rectangle brighter than the slots' and the banner's dark red
// in every channel (the written text is white).
int BrightPixels(const plat::Bitmap32& pic, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < pic.Height; ++y)
    for (int x = left; x < right && x < pic.Width; ++x) {
      const std::uint32_t c = pic.Row(y)[x];
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200) ++n;
    }
  return n;
}

class GiftViewTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    TRoomOpenerTable::Instance().Clear();
  }
  void TearDown() override {
    TRoomOpenerTable::Instance().Clear();
    peer.reset();
    RoomTest::TearDown();
  }

  // A settled room on 127.0.0.<host> with the test's users and gifts.
  void Settle(int host, const std::vector<std::string>& more = {}) {
    Open();
    WriteTables();
    WriteGifts();
    std::vector<std::string> a = {"--users-json", UsersJson()};
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(host, a);
    EnterAndSettle(*peer, host);
    ASSERT_TRUE(hall->UserMng().HasUser(kMany + kManyCount - 1));
  }
  void WriteGifts() {
    const std::span<Byte> img(Common->DbConfig);
    auto gift = [&](std::size_t slot, Cardinal id, const char* name, const char* unit, double price, Byte kind) {
      TGiftInfo g;
      g.Id = static_cast<Word>(id);
      g.Name.Set(name);
      g.UnitName.Set(unit);
      g.Price = price;
      g.GiftKind = kind;
      g.Write(img.subspan(dbconfig::kGifts.Offset + 4 + slot * TGiftInfo::Size, TGiftInfo::Size));
    };
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 5);
    gift(0, kRose, "玫瑰", "朵", 10.5, 0);
    gift(1, kCar, "跑车", "辆", 99, 0);
    gift(2, kPacket, "红包", "个", 1, 6);
    gift(3, kSmallFire, "小烟花", "束", 5, 3);
    gift(4, kBigFire, "大烟花", "束", 50, 4);
  }

  TRoom3VclView& V() { return Room().View(); }
  TGiftShowMng& Queue() { return V().GiftShow(); }
  void SetStep(Byte setting) { Common->CurRoom[TGiftShowMng::kStepAt] = setting; }
  void SetOwnManager(bool on) {
    TRoomUserInfo r;
    ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, r));
    r.MngType = on ? 1 : 0;
    Room().Tables().Users.SetUserInfo(r);
  }
  // Ticks of the queue by hand until it is empty (at most limit); the
  // number of ticks.
  int DrainByHand(int limit = 5000) {
    int ticks = 0;
    while (Queue().Count() > 0 && ticks < limit) {
      V().OnGiftShowTimer();
      ++ticks;
    }
    return ticks;
  }
  // Everything the views were given after their lengths `pub`/`priv`, once
  // a marker line behind it has arrived.
  std::string PublicSince(std::size_t pub) {
    const std::string mark = "pubmark" + std::to_string(++marks);
    Room().AddPubHtml(plat::FromUtf8(mark));
    EXPECT_TRUE(Pump([&] { return Public().find(mark) != std::string::npos; }, 15000)) << mark;
    const std::string all = Public();
    return all.substr(pub, all.rfind("<div>", all.find(mark)) - pub);
  }
  std::string PrivateSince(std::size_t priv) {
    const std::string mark = "privmark" + std::to_string(++marks);
    Room().AddHint(plat::FromUtf8(mark));
    EXPECT_TRUE(Pump([&] { return Private().find(mark) != std::string::npos; }, 15000)) << mark;
    const std::string all = Private();
    return all.substr(priv, all.rfind("<div>", all.find(mark)) - priv);
  }
  // A control line for the room server, then a timed broadcast behind it
  // whose line shows that everything before it was handled.
  void PushAndSettle(const std::vector<std::string>& lines) {
    for (const auto& l : lines) peer->Control(l);
    const std::string mark = "barrier" + std::to_string(++marks);
    peer->Control(R"({"push": "timer", "text": ")" + mark + "\"}");
    ASSERT_TRUE(Pump([&] { return Private().find(mark) != std::string::npos; }, 15000)) << mark;
  }
  // An opener that keeps what it was asked.
  std::vector<TRoomOpenArgs>& Record(const char* name) {
    auto& calls = recorded[name];
    TRoomOpenerTable::Instance().Register(name, [&calls](const TRoomOpenArgs& a) {
      calls.push_back(a);
      return true;
    });
    return calls;
  }
  void Click(const std::string& href) { View(Skin().Web_Private).InjectLinkClick(href); }
  double& GuessId() { return Room().RoomNet().CurGuessID; }

  std::unique_ptr<TNetPeer> peer;
  std::map<std::string, std::vector<TRoomOpenArgs>> recorded;
  int marks = 0;
};

// ---- The gift show queue ----------------------------------------------------------------

TEST_F(GiftViewTest, TheQueueSpreadsAGiftOverLinesOfTheRoomsStepUpToItsTotal) {
  Settle(241);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* what;
    Byte step;
    std::int32_t count, total;
    std::vector<int> pictures;         // per line
    std::vector<std::int64_t> totals;  // the running total each line shows
  };
  std::vector<Case> cases;
  {
    Case c{"1314 at step 50", 2, 1314, 1314, {}, {}};
    for (int i = 1; i <= 26; ++i) {
      c.pictures.push_back(50);
      c.totals.push_back(50 * i);
    }
    c.pictures.push_back(14);
    c.totals.push_back(1314);
    cases.push_back(c);
  }
  {
    Case c{"99 at step 10", 1, 99, 99, {}, {}};
    for (int i = 1; i <= 9; ++i) {
      c.pictures.push_back(10);
      c.totals.push_back(10 * i);
    }
    c.pictures.push_back(9);
    c.totals.push_back(99);
    cases.push_back(c);
  }
  cases.push_back({"3 more of a total of 10, one a line", 0, 3, 10, {1, 1, 1}, {8, 9, 10}});
  cases.push_back({"an unknown step setting is one a line", 7, 2, 2, {1, 1}, {1, 2}});
  cases.push_back({"count 0: one line without pictures", 2, 0, 5, {0}, {5}});
  cases.push_back({"a negative count: one line without pictures", 1, -3, 5, {0}, {8}});
  // In 32 bits the start (total - count) or shown + step wraps, and the
  // item would show some 43 million lines.
  cases.push_back({"a total at the 32-bit limit", 2, 2, kMax, {2}, {kMax}});
  cases.push_back({"the smallest count and the largest total", 2, kMin, kMax, {0}, {std::int64_t{kMax} - kMin}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStep(c.step);
    const std::size_t pub = Public().size();
    Dispatch(GiftPack(kJia, kBing, kRose, c.count, c.total));
    ASSERT_EQ(Queue().Count(), 1);
    EXPECT_EQ(Queue().Item(0).Shown, std::int64_t{c.total} - c.count) << "starts at total - count";
    EXPECT_EQ(DrainByHand(), static_cast<int>(c.pictures.size())) << "one line a tick until the total";
    const std::vector<std::string> lines = SplitLines(PublicSince(pub));
    ASSERT_EQ(lines.size(), c.pictures.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Count(lines[i], "pic/105.gif"), static_cast<std::size_t>(c.pictures[i])) << i;
      EXPECT_NE(lines[i].find("累计" + std::to_string(c.totals[i])), std::string::npos) << lines[i];
      EXPECT_NE(lines[i].find("甲(20001)"), std::string::npos);
      EXPECT_NE(lines[i].find("&lt;b&gt;丙&lt;/b&gt;(20003)"), std::string::npos) << "names are text";
      EXPECT_NE(lines[i].find(std::to_string(c.count) + "朵玫瑰"), std::string::npos);
    }
  }
  // The pictures of a line are the gift's own.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "pic" / "105.gif"));
}

TEST_F(GiftViewTest, TwoGiftsTakeTurnsAndARemovedOneLetsTheOtherShowOnTheNextTick) {
  Settle(242);
  SetStep(0);
  const std::size_t pub = Public().size();
  Dispatch(GiftPack(kJia, kBing, kRose, 2, 2));  // A: two lines
  Dispatch(GiftPack(kWu, kBing, kCar, 3, 3));    // B: three lines
  ASSERT_EQ(Queue().Count(), 2);
  EXPECT_EQ(Queue().Item(0).Key + 1, Queue().Item(1).Key);
  // The ticks by hand only: the views' own pumping must not tick the queue.
  ASSERT_TRUE(V().GiftShowTimer().GetEnabled());
  V().GiftShowTimer().SetEnabled(false);
  // Tick by tick: which gift showed, and how many items are left.
  struct Want {
    const char* picture;
    int left;
  };
  const Want want[] = {{"pic/105.gif", 2}, {"pic/107.gif", 2}, {"pic/105.gif", 1}, {"pic/107.gif", 1},
                       {"pic/107.gif", 0}};
  std::size_t seen = pub;
  for (const Want& w : want) {
    V().OnGiftShowTimer();
    EXPECT_EQ(Queue().Count(), w.left);
    const std::string line = PublicSince(seen);
    seen = Public().size();
    ASSERT_EQ(SplitLines(line).size(), 1u) << "one line each tick";
    EXPECT_EQ(Count(line, w.picture), 1u) << line;
  }
  // An empty queue shows nothing.
  V().OnGiftShowTimer();
  EXPECT_EQ(SplitLines(PublicSince(seen)).size(), 0u);

  // A gift of a user who left still runs its course, without lines.
  seen = Public().size();
  Dispatch(GiftPack(kWu, kBing, kRose, 2, 2));
  Dispatch(Departure(kWu));
  EXPECT_EQ(DrainByHand(), 2);
  EXPECT_EQ(Count(PublicSince(seen), "pic/105.gif"), 0u);

  // Gift lines switched off: nothing is queued; switching them off empties
  // the queue; the keys go on.
  Dispatch(GiftPack(kJia, kBing, kRose, 5, 5));
  const Cardinal key = Queue().Item(0).Key;
  ASSERT_TRUE(DmWindows().ClearGiftShow);
  DmWindows().ClearGiftShow();
  EXPECT_EQ(Queue().Count(), 0);
  Common->DisableGive = true;
  Dispatch(GiftPack(kJia, kBing, kRose, 5, 5));
  EXPECT_EQ(Queue().Count(), 0);
  Common->DisableGive = false;
  Dispatch(GiftPack(kJia, kBing, kRose, 5, 5));
  ASSERT_EQ(Queue().Count(), 1);
  EXPECT_EQ(Queue().Item(0).Key, key + 1);
  // A gift of an unknown gift, giver or receiver is not queued at all.
  Dispatch(GiftPack(kJia, kBing, 99, 5, 5));
  Dispatch(GiftPack(29999, kBing, kRose, 5, 5));
  Dispatch(GiftPack(kJia, 29999, kRose, 5, 5));
  EXPECT_EQ(Queue().Count(), 1);
  // A room entry empties the queue.
  V().ClearViews();
  EXPECT_EQ(Queue().Count(), 0);
}

TEST_F(GiftViewTest, TheFirstGiftStartsTheThirtyMillisecondTimerWhichEmptiesTheQueue) {
  Settle(243);
  EXPECT_FALSE(V().GiftShowTimer().GetEnabled());
  EXPECT_EQ(V().GiftShowTimer().GetInterval(), 30u);
  SetStep(1);
  const std::size_t pub = Public().size();
  // Through the server, with the peer's own record of the gift.
  PushAndSettle({R"({"push": "gift", "giver": 20001, "receiver": 20004, "gift": 5, "count": 99, "total": 99})"});
  EXPECT_TRUE(V().GiftShowTimer().GetEnabled());
  ASSERT_TRUE(Pump([&] { return Queue().Count() == 0; }, 20000));
  const std::string text = PublicSince(pub);
  EXPECT_EQ(Count(text, "pic/105.gif"), 99u);
  EXPECT_EQ(Count(text, "累计"), 10u);
  EXPECT_NE(text.find("累计99"), std::string::npos);
  // It keeps running with nothing to show.
  EXPECT_TRUE(V().GiftShowTimer().GetEnabled());
}

// ---- Gift lines -------------------------------------------------------------------------

TEST_F(GiftViewTest, TheBatchGiftCapsItsPicturesAndNamesAndEscapesTheNames) {
  Settle(244);
  std::vector<Cardinal> five = {kJia, kBing, kWu, kMany, kMany + 1};
  std::vector<Cardinal> many;
  for (int i = 0; i < 33; ++i) many.push_back(kMany + static_cast<Cardinal>(i));
  // The list ends after the first known receiver at place 31 or later:
  // an unknown receiver first leaves room for 31 names.
  std::vector<Cardinal> unknownFirst = many;
  unknownFirst.insert(unknownFirst.begin(), 29999);
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    std::size_t pictures;
    std::size_t names;
    const char* count;  // "{UserCount}位用户每人{GiveCount}"
  };
  std::vector<Byte> wrongLength = BatchPack(kJia, kRose, 1, five);
  wrongLength.push_back(0);
  const Case cases[] = {
      {"5 receivers of 100", BatchPack(kJia, kRose, 100, five), 202, 5, "5位用户每人100朵"},
      {"5 receivers of 2", BatchPack(kJia, kRose, 2, five), 10, 5, "5位用户每人2朵"},
      {"33 receivers", BatchPack(kJia, kRose, 1, many), 33, 32, "33位用户每人1朵"},
      {"34 receivers, the first unknown", BatchPack(kJia, kRose, 1, unknownFirst), 34, 31, "34位用户每人1朵"},
      {"a negative count", BatchPack(kJia, kRose, -7, five), 0, 5, "5位用户每人-7朵"},
      {"n x count past 32 bits", BatchPack(kJia, kRose, std::numeric_limits<std::int32_t>::max(), five), 202, 5,
       nullptr},
      {"no receivers", BatchPack(kJia, kRose, 3, {}), 0, 0, "0位用户"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t pub = Public().size();
    Dispatch(c.packet);
    const std::vector<std::string> lines = SplitLines(PublicSince(pub));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Count(lines[0], "pic/105.gif"), c.pictures);
    EXPECT_EQ(Count(lines[0], "href=\"UserID:"), c.names + 1) << "the names and the giver";
    if (c.count) {
      EXPECT_NE(lines[0].find(c.count), std::string::npos) << lines[0];
    }
  }
  // The 32 names are the first 32 known receivers, in order.
  {
    const std::size_t pub = Public().size();
    Dispatch(BatchPack(kJia, kRose, 1, many));
    const std::string line = PublicSince(pub);
    EXPECT_NE(line.find(">r0(30000)</a>&nbsp;<a"), std::string::npos) << line;
    EXPECT_NE(line.find("r31(30031)"), std::string::npos);
    EXPECT_EQ(line.find("r32(30032)"), std::string::npos);
  }
  // Names are text.
  {
    const std::size_t pub = Public().size();
    Dispatch(BatchPack(kJia, kRose, 1, five));
    const std::string line = PublicSince(pub);
    EXPECT_NE(line.find("&lt;b&gt;丙&lt;/b&gt;(20003)"), std::string::npos) << line;
    EXPECT_EQ(line.find("<b>丙"), std::string::npos);
  }
  // Of a wrong length, an unknown giver or an unknown gift: nothing.
  {
    const std::size_t pub = Public().size(), priv = Private().size();
    Dispatch(wrongLength);
    Dispatch(BatchPack(29999, kRose, 1, five));
    Dispatch(BatchPack(kJia, 99, 1, {kUser}));
    EXPECT_EQ(SplitLines(PublicSince(pub)).size(), 0u);
    EXPECT_EQ(SplitLines(PrivateSince(priv)).size(), 0u);
  }
  // The own user among the receivers: a private line and a flash; with gift
  // lines off only that.
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "gift lines off" : "gift lines on");
    Common->DisableGive = off;
    const std::size_t pub = Public().size(), priv = Private().size();
    Dispatch(BatchPack(kYi, kRose, 3, {kJia, kUser}));
    const std::vector<std::string> mine = SplitLines(PrivateSince(priv));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_NE(mine[0].find("神秘人 送给您 3朵玫瑰"), std::string::npos) << mine[0];
    EXPECT_EQ(mine[0].find("乙"), std::string::npos);
    EXPECT_TRUE(Room().FlashPending());
    EXPECT_EQ(SplitLines(PublicSince(pub)).size(), off ? 0u : 1u);
  }
  Common->DisableGive = false;
}

TEST_F(GiftViewTest, EachGiftSealShopAndFireworkLineGoesToItsViewWithItsTemplate) {
  Settle(245);
  struct Case {
    const char* what;
    std::string push;       // a control line of the room server
    bool pub;               // the line's view
    std::vector<const char*> has;
    std::vector<const char*> hasNot;
    bool flashes = false;
  };
  const Case cases[] = {
      {"a gift of mine", R"({"push": "gift", "giver": 10001, "receiver": 20004, "gift": 7, "count": 2, "total": 4})",
       false, {"小明(10001)</a> 送给", "戊(20004)</a> 2辆跑车", "价值198澜石币"}, {"thank:"}},
      {"a gift to a group", R"({"push": "group_gift", "giver": 20001, "group": 3, "gift": 5, "count": 9})", true,
       {"甲(20001)</a> 送给女用户 每人9朵玫瑰", "pic/105.gif"}, {}},
      {"a gift to an unknown group", R"({"push": "group_gift", "giver": 20002, "group": 9, "gift": 5, "count": 1})",
       true, {"神秘人 送给 每人1朵玫瑰"}, {"乙"}},
      {"my small firework", R"({"push": "firework_sent", "giver": 10001, "gift": 13, "count": 2})", false,
       {"小明(10001)</a> 燃放了2束小烟花（小烟花）"}, {}},
      {"my big firework", R"({"push": "firework_sent", "giver": 10001, "gift": 14, "count": 1})", false,
       {"燃放了1束大烟花（大烟花）"}, {}},
      {"a seal on another user", R"({"push": "seal", "stamper": 20001, "target": 20002})", true,
       {"甲(20001)</a> 给", "神秘人 盖上了印章"}, {"乙"}},
      {"a seal erased", R"({"push": "seal_clear", "eraser": 20001, "target": 20004})", true,
       {"甲(20001)</a> 擦掉了", "戊(20004)</a> 的印章", "B_Eraser"}, {}},
      {"a car bought", R"({"push": "car_bought_note", "user": 20001, "car": 3})", true, {"甲(20001)</a> 买下了座驾 宝马",
       "car/car3.gif"}, {}},
      {"my car sold", R"({"push": "car_sold_note", "user": 10001})", false, {"小明(10001)</a> 卖掉了自己的座驾"}, {}},
      {"a VIP identity bought", R"({"push": "vip_bought_note", "user": 20002, "vip": 1})", true,
       {"神秘人 成为了尊贵的"}, {"乙"}},
      {"a gift to me", R"({"push": "gift", "giver": 20001, "receiver": 10001, "gift": 5, "count": 10, "total": 10})",
       false, {"甲(20001)</a> 送给", "小明(10001)</a> 10朵玫瑰", "价值105澜石币", "thank:{fsuid:20001,arg1:10朵,arg2:玫瑰}", "pic/105.gif"},
       {}, true},
      {"an amount gift to me", R"({"push": "gift", "giver": 20002, "receiver": 10001, "gift": 8, "count": 1, "total": 1, )"
          R"("amount": 1234567})",
       false, {"神秘人 送给", "价值123万澜石币"}, {"乙"}, true},
      {"a firework for me", R"({"push": "firework", "giver": 20001, "receiver": 10001, "gift": 14, "amount": 12.5})",
       false, {"甲(20001)</a> 为您燃放了大烟花", "12.500000"}, {}, true},
      {"a seal on me", R"({"push": "seal", "stamper": 20004, "target": 10001})", false, {"戊(20004)</a> 给"}, {}, true},
  };
  bool flashed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The gifts' own lines; the queue's public lines are another test's.
    Common->DisableGive = std::string_view(c.push).starts_with(R"({"push": "gift",)");
    const std::size_t pub = Public().size(), priv = Private().size();
    PushAndSettle({c.push});
    const std::string pubText = PublicSince(pub), privText = PrivateSince(priv);
    // The barrier's line is the last private one.
    const std::vector<std::string> pubLines = SplitLines(pubText), privLines = SplitLines(privText);
    ASSERT_EQ(pubLines.size(), c.pub ? 1u : 0u) << pubText;
    ASSERT_EQ(privLines.size(), c.pub ? 1u : 2u) << privText;
    const std::string& line = c.pub ? pubLines[0] : privLines[0];
    for (const char* h : c.has) EXPECT_NE(line.find(h), std::string::npos) << h << "\n" << line;
    for (const char* h : c.hasNot) EXPECT_EQ(line.find(h), std::string::npos) << h << "\n" << line;
    flashed = flashed || c.flashes;
    EXPECT_EQ(Room().FlashPending(), flashed);
  }
  // Other users' gifts show only through the queue; fireworks only for
  // the giver or receiver, only with gift lines on.
  Common->DisableGive = false;
  const std::size_t pub = Public().size(), priv = Private().size();
  PushAndSettle({R"({"push": "gift", "giver": 20001, "receiver": 20004, "gift": 5, "count": 1, "total": 1})",
                 R"({"push": "firework_sent", "giver": 20001, "gift": 13})",
                 R"({"push": "firework_sent", "giver": 10001, "gift": 5})",
                 R"({"push": "firework", "giver": 20001, "receiver": 20004, "gift": 14})"});
  Common->DisableGive = true;
  PushAndSettle({R"({"push": "firework_sent", "giver": 10001, "gift": 13})",
                 R"({"push": "firework", "giver": 20001, "receiver": 10001, "gift": 14})",
                 R"({"push": "group_gift", "giver": 20001})"});
  Common->DisableGive = false;
  EXPECT_EQ(Count(PrivateSince(priv), "<div>"), 2u) << "the two barriers only";
  EXPECT_EQ(PublicSince(pub).find("燃放"), std::string::npos);
  EXPECT_EQ(PublicSince(pub).find("女用户"), std::string::npos);
}

TEST_F(GiftViewTest, EachResultHintAtItsExactLengthOnly) {
  Settle(246);
  struct Case {
    const char* record;
    const char* fields;  // besides the size
    int size;
    const char* hint;  // nullptr: none
  };
  const Case cases[] = {
      {"chests", R"("error": 1)", 17, "赠送失败，虚拟币不足,请充值"},
      {"chests", R"("error": 0)", 17, nullptr},
      {"gift_group", R"("error": 2)", 46, "赠送失败，虚拟币不足或没有赠送对象,请充值"},
      {"own_balance", R"("error": 1)", 41, "赠送失败，虚拟币不足或没有赠送对象,请充值"},
      {"seal_failed", "", 13, "盖章失败，虚拟币不足"},
      {"gift_paid", R"("error": 0)", 29, "清除印章成功"},
      {"gift_paid", R"("error": 1)", 29, "清除印章失败，虚拟币不足"},
      {"car_bought", R"("error": 0)", 25, "购车成功"},
      {"car_bought", R"("error": 1)", 25, "购车失败，请充值"},
      {"car_sold", R"("error": 0)", 21, "卖车成功"},
      {"car_sold", R"("error": 1, "user": 20001)", 21, "卖车失败"},
      {"vip_bought", R"("error": 0)", 25, "购买会员成功!"},
      {"vip_bought", R"("error": 1)", 25, "购买会员失败，请充值!"},
      {"firework_sent", R"("error": 1, "giver": 10001, "gift": 13)", 33, "赠送烟花礼物失败，余额不足"},
      {"firework_sent", R"("error": 1, "giver": 20001, "gift": 13)", 33, nullptr},
      {"guess_started", R"("error": 1)", 33, "猜拳大战正在进行中，请等待游戏结束后发起挑战"},
      {"guess_taken", R"("ended": 1, "taken": 1)", 26, "该战斗已经结束 不能再迎战！"},
      {"guess_taken", R"("taken": 1)", 26, "有英雄已经先发夺人抢到了决斗，请您等待下一次机会"},
      {"guess_taken", R"("taken": 1, "user": 20001)", 26, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.fields);
    const std::string fields = std::string(c.fields) + (*c.fields ? ", " : "");
    auto line = [&](int size) {
      return "{\"push\": \"" + std::string(c.record) + "\", " + fields + "\"size\": " + std::to_string(size) + "}";
    };
    std::size_t priv = Private().size();
    PushAndSettle({line(c.size - 1), line(c.size + 1)});
    std::string got = PrivateSince(priv);
    if (c.hint) {
      EXPECT_EQ(got.find(c.hint), std::string::npos) << "one byte off";
    }
    priv = Private().size();
    PushAndSettle({line(c.size)});
    got = PrivateSince(priv);
    EXPECT_EQ(Count(got, "<div>"), c.hint ? 2u : 1u) << got;
    if (c.hint) {
      EXPECT_EQ(Count(got, c.hint), 1u) << got;
    }
  }
}

// ---- The lucky-gift prize -----------------------------------------------------------------

TEST_F(GiftViewTest, ALuckyPrizeIsAPictureOfItsCountsForTheWinnerAndTheManagers) {
  Settle(247);
  const std::filesystem::path temp = dir.path() / "temp";
  auto pictures = [&] { return V().PrizePictures().size(); };
  // Another user's prize for a user who is no manager: nothing at all.
  std::size_t pub = Public().size(), priv = Private().size();
  PushAndSettle({R"({"push": "lucky", "user": 20001, "prize": 5000})"});
  EXPECT_EQ(pictures(), 0u);
  EXPECT_EQ(Count(PublicSince(pub), "<div>"), 0u);

  // The own prize: a picture in the private view, the window flashes.
  EXPECT_FALSE(Room().FlashPending());
  pub = Public().size();
  priv = Private().size();
  PushAndSettle({R"({"push": "lucky", "user": 10001, "gift": 5, "prize": 5000, "prizes": 1, "prizes50": 2, )"
          R"("prizes10": 3})"});
  ASSERT_EQ(pictures(), 1u);
  const std::vector<std::string> mine = SplitLines(PrivateSince(priv));
  ASSERT_EQ(mine.size(), 2u);
  const std::string first = std::filesystem::path(V().PrizePictures()[0]).filename().string();
  EXPECT_NE(mine[0].find("<img src=\"file://"), std::string::npos) << mine[0];
  EXPECT_NE(mine[0].find("/temp/" + first), std::string::npos) << mine[0];
  EXPECT_TRUE(Room().FlashPending());
  EXPECT_EQ(Count(PublicSince(pub), "<div>"), 0u) << "no wish line for a user who is no manager";

  // The picture: the banner with white counts in its three slots and the
  // text below them; the banner itself has no white there.
  std::vector<Byte> bytes;
  plat::Bitmap32 drawn, banner;
  ASSERT_TRUE(plat::ReadFileBytes(V().PrizePictures()[0], bytes));
  EXPECT_EQ(plat::SniffFormat(bytes), plat::PictureFormat::Jpeg);
  ASSERT_TRUE(plat::DecodeJpeg(bytes, drawn));
  ASSERT_TRUE(plat::ReadFileBytes((dir.path() / "icon" / "roomprice.jpg").string(), bytes));
  ASSERT_TRUE(plat::DecodeJpeg(bytes, banner));
  ASSERT_EQ(drawn.Width, banner.Width);
  ASSERT_EQ(drawn.Height, banner.Height);
  for (int left : {75, 186, 295}) {
    SCOPED_TRACE(left);
    EXPECT_EQ(BrightPixels(banner, left, 10, left + 60, 30), 0);
    EXPECT_GT(BrightPixels(drawn, left, 10, left + 60, 30), 20);
    EXPECT_EQ(BrightPixels(drawn, left - 40, 10, left - 2, 30), BrightPixels(banner, left - 40, 10, left - 2, 30))
        << "nothing left of the slot";
  }
  EXPECT_GT(BrightPixels(drawn, 35, 32, 300, drawn.Height), BrightPixels(banner, 35, 32, 300, banner.Height) + 50);

  // A manager sees every prize, with the wish line after it; two prizes
  // within one tick keep a file each.
  SetOwnManager(true);
  pub = Public().size();
  PushAndSettle({R"({"push": "lucky", "user": 20001, "prize": 888})",
                 R"({"push": "lucky", "user": 20002, "prize": 999, "name": "乙"})"});
  ASSERT_EQ(pictures(), 3u);
  EXPECT_NE(V().PrizePictures()[1], V().PrizePictures()[2]);
  for (const auto& p : V().PrizePictures()) EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  const std::vector<std::string> lines = SplitLines(PublicSince(pub));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("/temp/"), std::string::npos);
  EXPECT_NE(lines[1].find("href=\"wish:{fsuid:20001,money:888}\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("将此消息转发到临时公告！"), std::string::npos);
  EXPECT_NE(lines[3].find("wish:{fsuid:20002,money:999}"), std::string::npos) << lines[3];

  // A name's length byte past its field reads the field only; the prize is
  // still drawn.
  {
    std::vector<Byte> p = Packet(41017, 89);
    PutU32(p, 12, kJia);
    p[18] = 200;
    std::memset(p.data() + 19, 'x', 34);
    PutU32(p, 53, kRose);
    Dispatch(p);
    EXPECT_EQ(pictures(), 4u);
  }
  // Switched off, or without the banner: nothing.
  Common->DisableGiveLuck = true;
  PushAndSettle({R"({"push": "lucky", "user": 10001})"});
  Common->DisableGiveLuck = false;
  std::filesystem::remove(dir.path() / "icon" / "roomprice.jpg");
  plat::ClearPathCache();
  PushAndSettle({R"({"push": "lucky", "user": 10001})"});
  EXPECT_EQ(pictures(), 4u);
  EXPECT_TRUE(std::filesystem::is_directory(temp));
}

// ---- The challenge ------------------------------------------------------------------------

TEST_F(GiftViewTest, AChallengeFromInvitationToResult) {
  Settle(248);
  auto& guesses = Record(RoomOpeners::kShowGuess);
  auto& results = Record(RoomOpeners::kShowResult);
  // The invitation, only at its exact length.
  std::size_t priv = Private().size();
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "stake": 100, "number": 7, "size": 27})",
                 R"({"push": "guess_invite", "challenger": 20001, "stake": 100, "number": 7, "size": 29})"});
  EXPECT_EQ(GuessId(), 0);
  EXPECT_EQ(Count(PrivateSince(priv), "<div>"), 1u);
  priv = Private().size();
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "stake": 100, "number": 7})"});
  EXPECT_EQ(GuessId(), 7);
  EXPECT_EQ(V().ChallengerID, 20001);
  EXPECT_EQ(V().ChallengeStake, 100);
  std::string text = PrivateSince(priv);
  EXPECT_NE(text.find("甲(20001)</a> 发起了猜拳挑战，彩金 100.000000 澜石币"), std::string::npos) << text;
  EXPECT_NE(text.find("href=\"GuessGo:7\""), std::string::npos) << text;

  // Taking it up: the accept window for the stake at the pointer.
  plat::headless::SetPointerPos(400, 300);
  Click("GuessGo:7");
  ASSERT_EQ(guesses.size(), 1u);
  EXPECT_EQ(guesses[0].Amount, 100);
  EXPECT_EQ(guesses[0].X, 400);
  EXPECT_EQ(guesses[0].Y, 300);
  int left = 0, top = 0;
  TRoom3VclView::AcceptWindowPlace(400, 300, 200, 120, left, top);
  EXPECT_EQ(left, 300);
  EXPECT_EQ(top, 175);
  // Not enough money: the box.
  const double money = hall->UserMng().GetUserMoney(kUser);
  hall->UserMng().SetUserMoney(kUser, 99);
  Click("GuessGo:7");
  EXPECT_EQ(guesses.size(), 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Text(Boxes()[0]), "虚拟币不足请充值！");
  hall->UserMng().SetUserMoney(kUser, money);
  // Another number: over.
  priv = Private().size();
  Click("GuessGo:6");
  EXPECT_EQ(guesses.size(), 1u);
  EXPECT_NE(PrivateSince(priv).find("该战斗已经结束 不能再迎战！"), std::string::npos);

  // The results. Own user as B: its balance, a private line, the window.
  struct Case {
    const char* what;
    std::string push;
    bool own;                 // a private line
    const char* has;          // in the line
    std::vector<const char*> fists;  // the pictures the line shows
    int window;               // -1 none, 0 lost, 1 won
    double amount;            // in the window
    double balance;           // the own balance after it (0: unchanged)
  };
  const Case cases[] = {
      {"a draw of others", R"({"push": "guess_result", "a": 20001, "fist_a": 0, "b": 20004, "fist_b": 0, "result": 0})",
       false, "戊(20004)</a> 猜拳打成平手", {"rockPic"}, -1, 0, 0},
      {"a draw of mine", R"({"push": "guess_result", "a": 20001, "fist_a": 1, "b": 10001, "fist_b": 1, "result": 0, )"
          R"("money_b": 950})", true, "打成平手", {"scissorsPic"}, -1, 0, 950},
      {"A beats me", R"({"push": "guess_result", "a": 20001, "fist_a": 0, "b": 10001, "fist_b": 1, "result": 1, )"
          R"("amount": 200, "money_b": 900})", true, "甲(20001)</a> ", {"rockPic", "scissorsPic"}, 0, 100, 900},
      {"I beat A", R"({"push": "guess_result", "a": 20001, "fist_a": 2, "b": 10001, "fist_b": 1, "result": 2, )"
          R"("amount": 300, "money_b": 1200})", true, "小明(10001)</a> ", {"scissorsPic", "paperPic"}, 1, 300, 1200},
      {"I as A beat B", R"({"push": "guess_result", "a": 10001, "fist_a": 2, "b": 20001, "fist_b": 0, "result": 1, )"
          R"("amount": 50, "money_a": 1250, "money_b": 1})", true, "小明(10001)</a> ", {"paperPic", "rockPic"}, 1, 50, 1250},
      {"others, B wins", R"({"push": "guess_result", "a": 20001, "fist_a": 0, "b": 20002, "fist_b": 2, "result": 2, )"
          R"("amount": 70})", false, "乙(20002)</a> ", {"paperPic", "rockPic"}, -1, 0, 0},
  };
  double guessId = GuessId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t pub = Public().size();
    priv = Private().size();
    const std::size_t windows = results.size();
    const double before = hall->UserMng().GetUserMoney(kUser);
    PushAndSettle({c.push});
    EXPECT_EQ(GuessId(), ++guessId);
    const std::vector<std::string> pubLines = SplitLines(PublicSince(pub)), privLines = SplitLines(PrivateSince(priv));
    ASSERT_EQ(pubLines.size(), c.own ? 0u : 1u);
    ASSERT_EQ(privLines.size(), c.own ? 2u : 1u);
    const std::string& line = c.own ? privLines[0] : pubLines[0];
    EXPECT_NE(line.find(c.has), std::string::npos) << line;
    EXPECT_EQ(Count(line, "Mora/"), c.fists.size()) << line;
    std::size_t at = 0;
    for (const char* f : c.fists) {
      at = line.find(f, at);
      EXPECT_NE(at, std::string::npos) << f << "\n" << line;
    }
    EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), c.balance ? c.balance : before);
    if (c.window < 0) {
      EXPECT_EQ(results.size(), windows);
    } else {
      ASSERT_EQ(results.size(), windows + 1);
      EXPECT_EQ(results.back().Won, c.window == 1);
      EXPECT_EQ(results.back().Amount, c.amount);
    }
  }
  // The results shown name the anonymous user as it is.
  EXPECT_NE(Public().find("乙(20002)"), std::string::npos);

  // A late click after a result or an end: over.
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "stake": 10, "number": 40})"});
  PushAndSettle({R"({"push": "guess_end", "challenger": 20004, "amount": 5})"});
  EXPECT_EQ(GuessId(), 42);
  priv = Private().size();
  Click("GuessGo:40");
  EXPECT_NE(PrivateSince(priv).find("该战斗已经结束 不能再迎战！"), std::string::npos);
  EXPECT_EQ(guesses.size(), 1u);
  // The own end stores the balance; the line tells the stake came back.
  priv = Private().size();
  PushAndSettle({R"({"push": "guess_end", "challenger": 10001, "amount": 30, "money": 777})"});
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 777);
  EXPECT_NE(PrivateSince(priv).find("小明(10001)</a> 的猜拳挑战无人应战，退回 30.000000 澜石币"), std::string::npos);
  // The own start: the hint with name, stake and time, and the balance.
  priv = Private().size();
  PushAndSettle({R"({"push": "guess_started", "stake": 100, "money": 654})"});
  EXPECT_NE(PrivateSince(priv).find("用户小明(10001)发起了了猜拳大战的决斗！彩金为100澜石币！哪位英雄敢来迎战！！！"),
            std::string::npos);
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 654);

  // Challenge lines off: the numbers still count, nothing shows, no
  // balance is stored, no window opens.
  Common->DisableGuess = true;
  const std::size_t pub = Public().size();
  priv = Private().size();
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "number": 50})",
                 R"({"push": "guess_result", "a": 20001, "b": 10001, "result": 2, "money_b": 1})",
                 R"({"push": "guess_end", "challenger": 10001, "money": 2})"});
  EXPECT_EQ(GuessId(), 53);
  EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 654);
  EXPECT_EQ(Count(PrivateSince(priv), "<div>"), 1u) << "the barrier only";
  EXPECT_EQ(Count(PublicSince(pub), "<div>"), 0u);
  EXPECT_EQ(results.size(), 3u);
  // The own invitation shows no line, but is the current challenge.
  Common->DisableGuess = false;
  priv = Private().size();
  PushAndSettle({R"({"push": "guess_invite", "challenger": 10001, "number": 60})"});
  EXPECT_EQ(GuessId(), 60);
  EXPECT_EQ(Count(PrivateSince(priv), "<div>"), 1u);
}

TEST_F(GiftViewTest, TheChallengeWindowsWithoutTheirOpenersAreLogged) {
  Settle(249);
  // The application page registers both: taken away, a click is logged.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kShowGuess);
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kShowResult);
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "stake": 1, "number": 3})",
                 R"({"push": "guess_result", "a": 20001, "b": 10001, "result": 2, "amount": 5})"});
  PushAndSettle({R"({"push": "guess_invite", "challenger": 20001, "stake": 1, "number": 9})"});
  Click("GuessGo:9");
  EXPECT_EQ(TRoomOpenerTable::Instance().Unopened(),
            (std::vector<std::string>{RoomOpeners::kShowResult, RoomOpeners::kShowGuess}));
  EXPECT_EQ(log.Count("room: no opener for ShowResult"), 1);
  EXPECT_EQ(log.Count("room: no opener for ShowGuess"), 1);
}

}  // namespace
