// The room window's three news panels as the room window makes them, on the
// manual loop and the virtual clock: the runway's queue of gift broadcasts
// and its banner steps, the city banner and its templates, the chest panel's
// counts, pool and opening (the last against the scripted room server,
// tests/peers/room_server.py on 127.0.0.201-209).
#include <cmath>
#include <cstring>

#include "room_fixture.h"
#include "room_packet.h"
#include "uCommon.h"
#include "uMessageMng2.h"
#include "uMoneyFormat.h"
#include "vg_v4num.h"

using namespace roomfix;
using roompacket::Pk;

namespace {

// Gifts of the test's table: a plain one with a sound file, a plain one
// without, a wish gift and a find-a-person gift.
constexpr Cardinal kRose = 5, kCar = 7, kWish = 9, kFind = 11;
constexpr Cardinal kOther = 20000;

// Writes a length-prefixed text field: one length byte, then at most n bytes, so the field takes n
// + 1 bytes. The room name at 16 with n = 60 ends at byte 76, and the sender id follows at 77. The
// cut counts bytes, not characters. Only the index of the length byte is checked, so the caller
// must leave room for the text behind it.
void PutUtf8(std::vector<Byte>& b, std::size_t at, std::size_t n, const std::string& s) {
  const std::size_t len = std::min(s.size(), n);
  b.at(at) = static_cast<Byte>(len);
  std::memcpy(b.data() + at + 1, s.data(), len);
}

// Stores UTF-16 units low byte first, with neither a length nor a closing zero, and stops at the
// end of the packet. From byte 173 of a 273-byte packet that leaves 100 bytes, or 50 units.
void PutUtf16(std::vector<Byte>& b, std::size_t at, const std::u16string& s) {
  for (std::size_t i = 0; i < s.size() && at + 2 * i + 1 < b.size(); ++i) {
    b[at + 2 * i] = static_cast<Byte>(s[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<Byte>(s[i] >> 8);
  }
}

// The defaults describe a broadcast that is queued and shown with every part of its row, so a test
// sets only the fields it is about.
struct Broadcast {
  Cardinal sender = 30001;
  Byte hidden = 0;
  Cardinal gift = kRose;
  Byte kind = 1;
  Byte userType = 2;
  std::string nick = "张三";
  std::string room = "欢乐厅";
  std::u16string message = u"祝你快乐";
  // Days since 1899-12-30 with the time of day as the fraction: .5 is noon, which the room label
  // shows as 12:00.
  double time = 45000.5;  // 2023-03-15 12:00
  std::size_t size = 273;
};

// Lays a Broadcast out as packet 41004. Room id 777, receiver 30002 with its nick, and gift count
// 3 are fixed here, and the expected texts of the row tests rely on them.
std::vector<Byte> Runway(const Broadcast& b) {
  std::vector<Byte> p = Pk(41004, b.size);
  auto put32 = [&](std::size_t at, Cardinal v) {
    if (at + 4 <= p.size()) dbconfig::PutU32(p, at, v);
  };
  // A packet too short for the fields goes out with no more than its header. A longer one is
  // filled in completely, so the 274-byte case can be refused for its length alone.
  if (p.size() < 273) return p;
  put32(12, 777);
  PutUtf8(p, 16, 60, b.room);
  put32(77, b.sender);
  p[81] = b.hidden;
  put32(82, 30002);
  put32(86, b.gift);
  p[90] = b.kind;
  p[91] = b.userType;
  PutUtf8(p, 95, 30, b.nick);
  PutUtf8(p, 126, 30, "李四");
  put32(157, 3);
  dbconfig::PutF64(p, 161, b.time);
  PutUtf16(p, 173, b.message);
  return p;
}

// The 88-byte city record at `at` of a packet.
void PutCity(std::vector<Byte>& p, std::size_t at, Cardinal gift, double time, Cardinal count = 9) {
  dbconfig::PutU32(p, at, gift);
  dbconfig::PutU32(p, at + 4, 40001);
  dbconfig::PutU32(p, at + 8, 40002);
  PutUtf8(p, at + 12, 30, "王五");
  PutUtf8(p, at + 43, 30, "赵六");
  // The two names end at byte 74 of the record (12 + 31 + 31), and the count starts at 76; the two
  // bytes between are left untouched. The time at 80 closes the 88 bytes.
  dbconfig::PutU32(p, at + 76, count);
  dbconfig::PutF64(p, at + 80, time);
}

class RoomPanelsTest : public RoomTest {
 protected:
  // The peer is a member of this class and would otherwise live until the fixture's destructor,
  // after the base teardown has run. Resetting it here ends it first.
  void TearDown() override {
    peer.reset();
    RoomTest::TearDown();
  }
  // Opens the window, writes four gifts into the shared configuration image and has the room's
  // gift table read them from there. LoadFromCommon must come after the writes, or the table would
  // not hold these gifts. Sounds are collected in a list instead of being played.
  void OpenWithGifts(int width = 1366) {
    Open(width);
    const std::span<Byte> img(Common->DbConfig);
    auto gift = [&](std::size_t slot, Cardinal id, const char* name, const char* unit, Byte kind) {
      TGiftInfo g;
      g.Id = static_cast<Word>(id);
      g.Name.Set(name);
      g.UnitName.Set(unit);
      g.GiftKind = kind;
      // The table begins with a 4-byte count and its records follow without gaps, so slot 2 starts
      // at Offset + 4 + 2 * Size.
      g.Write(img.subspan(dbconfig::kGifts.Offset + 4 + slot * TGiftInfo::Size, TGiftInfo::Size));
    };
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 4);
    gift(0, kRose, "玫瑰", "朵", 0);
    gift(1, kCar, "跑车", "辆", 3);
    gift(2, kWish, "许愿", "个", 2);
    gift(3, kFind, "寻人", "个", 8);
    Room().Tables().Gifts.LoadFromCommon();
    Room().Runway().SetSoundPlayer([this](const Utf8String& f) { sounds.push_back(f); });
  }
  TfrmRunwayForm& Run() { return Room().Runway(); }
  TRunwayFormSkinMng& RS() { return Run().Skin(); }
  std::string T(TvgText* t) { return t ? Text(t->Text()) : "<none>"; }
  // The own user in the room's table.
  void AddMe(Integer boxes, double money = 10) {
    TRoomUserInfo me = User(kUser, "小明");
    me.BoxCount = boxes;
    me.Money = money;
    Room().Tables().Users.Add(me);
  }
  // The number as it stands at this moment of its roll. A test that wants the final amount has to
  // advance the clock past the roll first.
  double Pool() { return Room().Box().Skin().N_Money->Value(); }
  // Runs the loop for ms of virtual time.
  static void Advance(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }

  std::vector<Utf8String> sounds;
  std::unique_ptr<TNetPeer> peer;
};

// ---- Runway --------------------------------------------------------------------------

TEST_F(RoomPanelsTest, RunwayQueuesKindsOneTwoAndEightAtExactly273Bytes) {
  OpenWithGifts();
  struct Case {
    Byte kind;
    std::size_t size;
    bool queued;
  };
  // Each refused case differs from an accepted one in a single point: a kind outside 1, 2 and 8,
  // or a length one byte off.
  const Case cases[] = {{1, 273, true}, {2, 273, true}, {8, 273, true}, {3, 273, false},
                        {0, 273, false}, {1, 272, false}, {1, 274, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.size));
    // Read again for each case because broadcasts accepted earlier may still be waiting; only the
    // difference counts.
    const std::size_t before = Run().Waiting();
    Broadcast b;
    b.kind = c.kind;
    b.size = c.size;
    Dispatch(Runway(b));
    EXPECT_EQ(Run().Waiting(), before + (c.queued ? 1 : 0));
  }
  // Three of the seven packets are accepted, and the refused ones must not move the counter.
  EXPECT_EQ(Run().Counter(), 3u);
  EXPECT_TRUE(Run().AnyArrived);
}

TEST_F(RoomPanelsTest, ThreeBroadcastsLeaveFastThenTheLastCirclesSlowly) {
  OpenWithGifts();
  TvgVisualObject& banner = *RS().r_bg;
  EXPECT_FALSE(banner.Visible()) << "nothing arrived yet";
  const std::string nicks[3] = {"甲", "乙", "丙"};
  for (const auto& n : nicks) {
    Broadcast b;
    b.nick = n;
    Dispatch(Runway(b));
  }
  Room().FormResize();
  const int skinWidth = RS().Width();
  ASSERT_GT(skinWidth, 100);
  EXPECT_EQ(skinWidth, Run().Width());
  EXPECT_TRUE(banner.Visible());
  EXPECT_TRUE(Run().Timer().GetEnabled());
  EXPECT_EQ(banner.Width2(), TfrmRunwayForm::kBannerWidth);
  banner.SetLeft(100);
  // Each step: 40 to the left while broadcasts wait (interval 80 ms), the
  // next one taken when the banner's right edge is below 1; afterwards 2 to
  // the left every 40 ms, round and round.
  int shown = 0, x = 100, ticks = 0;
  // The local x repeats the banner's expected path beside the real one. The limit of 200 ticks
  // ends the loop if the banner never takes a broadcast, and the assertion on shown then reports
  // it.
  while (shown < 3 && ticks < 200) {
    // The width has to be read before the tick: a tick that takes the next broadcast lays the row
    // out anew and may change it, while the edge test still concerns the old banner.
    const int w = banner.Width2();
    Run().Tick();
    ++ticks;
    x -= 40;
    // With a width of 300, for example, the start at 100 reaches -300 after ten ticks; the right
    // edge is then 0, below 1, so the next broadcast enters one pixel beyond the skin's right
    // side.
    if (x + w < 1) {
      x = skinWidth + 1;
      EXPECT_EQ(T(RS().L_sNickName), nicks[shown] + "(30001)");
      ++shown;
    }
    ASSERT_EQ(banner.Left(), x) << "tick " << ticks;
    // Holds even for the tick that takes the last broadcast. The slower interval is first seen on
    // the tick after it, when nothing was waiting any more.
    EXPECT_EQ(Run().Timer().GetInterval(), TfrmRunwayForm::kBusyMs);
  }
  ASSERT_EQ(shown, 3);
  EXPECT_EQ(Run().Waiting(), 0u);
  const int w = banner.Width2();
  EXPECT_LT(w, TfrmRunwayForm::kBannerWidth) << "the banner is as long as its row";
  // One full circle and two ticks more. From skinWidth + 1 the right edge falls below 1 at tick
  // (skinWidth + w) / 2 + 1; with 1000 and 200 that is tick 601 of 603, so the jump back to the
  // right is covered too.
  for (int i = 0; i < (skinWidth + w) / 2 + 3; ++i) {
    Run().Tick();
    x -= 2;
    if (x + w < 1) x = skinWidth + 1;
    ASSERT_EQ(banner.Left(), x) << "slow tick " << i;
    EXPECT_EQ(Run().Timer().GetInterval(), TfrmRunwayForm::kIdleMs);
  }
  EXPECT_EQ(T(RS().L_sNickName), "丙(30001)") << "the last one keeps circling";
  // And the real timer moves it on the virtual clock.
  const int before = banner.Left();
  // Ten idle ticks of 2 pixels. The banner re-entered on the right just before, so it can't wrap
  // in this time and its left edge must be smaller.
  Advance(400);
  EXPECT_LT(banner.Left(), before);
}

// The banner's timer runs only while there is something to move: laid out
// with nothing arrived, or after a broadcast without a sender hid the banner,
// it stops at its next tick; the next broadcast starts it again.
TEST_F(RoomPanelsTest, TheRunwayTimerRestsWhileNothingIsShownOrWaiting) {
  OpenWithGifts();
  Room().FormResize();
  ASSERT_FALSE(RS().r_bg->Visible());
  Advance(500);
  EXPECT_FALSE(Run().Timer().GetEnabled()) << "nothing arrived";
  const int rest = RS().r_bg->Left();
  Dispatch(Runway(Broadcast{}));
  EXPECT_TRUE(Run().Timer().GetEnabled());
  // At 80 ms and 40 pixels a tick, five seconds carry a banner up to 2480 pixels, time enough for
  // the waiting broadcast to get its turn.
  Advance(5000);
  EXPECT_EQ(Run().Waiting(), 0u);
  EXPECT_TRUE(RS().r_bg->Visible());
  EXPECT_TRUE(Run().Timer().GetEnabled()) << "the shown broadcast circles";
  EXPECT_NE(RS().r_bg->Left(), rest);
  Broadcast none;
  // A broadcast with sender 0 passes through the queue like the others and hides the banner only
  // when its turn comes, hence the wait after the dispatch.
  none.sender = 0;
  Dispatch(Runway(none));
  Advance(5000);
  EXPECT_FALSE(RS().r_bg->Visible());
  EXPECT_FALSE(Run().Timer().GetEnabled()) << "a hidden banner with nothing waiting";
  Dispatch(Runway(Broadcast{}));
  EXPECT_TRUE(Run().Timer().GetEnabled());
  Advance(5000);
  EXPECT_TRUE(RS().r_bg->Visible());
  EXPECT_EQ(T(RS().L_sNickName), "张三(30001)");
}

TEST_F(RoomPanelsTest, TheRowShowsSenderReceiverGiftAndRoomByTheGiftsKind) {
  OpenWithGifts();
  // Only the rose has its sound in this folder.
  std::filesystem::remove(dir.path() / "pic" / "107-2.wav");
  // Makes sure the sound count at the end means something: without this file no gift could play a
  // sound. The file number is the gift id plus 100, so 5 gives 105.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "pic" / "105-2.wav"));
  struct Case {
    const char* what;
    Cardinal gift;
    Byte hidden;
    std::string sender, receiver, unit, name, room;
    bool giveShown;
  };
  // The wish and the find-a-person gift put the message in the receiver's place, after a
  // full-width colon, and hide the verb, unit and gift name. The wish also leaves the room id and
  // time out of the room label.
  const Case cases[] = {
      {"plain", kRose, 0, "张三(30001)", "李四(30002)", "3朵", "玫瑰", "[欢乐厅(777) 12:00]", true},
      {"hidden sender", kCar, 1, "神秘人", "李四(30002)", "3辆", "跑车", "[欢乐厅(777) 12:00]", true},
      {"wish", kWish, 0, "张三(30001)", "：祝你快乐", "", "", "[欢乐厅]", false},
      {"find a person", kFind, 0, "张三(30001)", "：祝你快乐", "", "", "[欢乐厅(777) 12:00]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Broadcast b;
    b.gift = c.gift;
    b.hidden = c.hidden;
    // Shows the row directly, without queue or timer. The span points into a temporary packet,
    // which lives until the end of this full expression and thus through the call.
    Run().ShowBroadcast(std::span<const Byte, 273>(Runway(b).data(), 273));
    EXPECT_EQ(T(RS().L_sNickName), c.sender);
    EXPECT_EQ(T(RS().L_dNickName), c.receiver);
    EXPECT_EQ(RS().img_sUserTypePic->Visible(), c.hidden == 0);
    EXPECT_EQ(RS().L_Give->Visible(), c.giveShown);
    EXPECT_EQ(RS().L_GiftUnit->Visible(), c.giveShown);
    EXPECT_EQ(RS().L_GiftName->Visible(), c.giveShown);
    // The texts are compared only where they are visible; the expectations say nothing of what a
    // hidden label holds.
    if (c.giveShown) {
      EXPECT_EQ(T(RS().L_GiftUnit), c.unit);
      EXPECT_EQ(T(RS().L_GiftName), c.name);
    }
    EXPECT_EQ(T(RS().L_RoomName), c.room);
    EXPECT_EQ(Text(RS().img_gift->v4ResName()), "pic\\" + std::to_string(c.gift + 100) + "-2.gif");
    // The row: each visible object right after the one before, from 0.
    const std::array<TvgVisualObject*, 8> row = {RS().img_gift,    RS().img_sUserTypePic, RS().L_sNickName,
                                                 RS().L_Give,      RS().L_dNickName,      RS().L_GiftUnit,
                                                 RS().L_GiftName,  RS().L_RoomName};
    int x = 0;
    for (TvgVisualObject* o : row) {
      // A hidden object takes no space: the next visible one moves up to its place, and the
      // banner's width is the sum of the visible widths alone.
      if (!o->Visible()) continue;
      EXPECT_EQ(o->Left(), x) << o->Name();
      x += o->Width2();
    }
    EXPECT_EQ(RS().r_bg->Width2(), x);
    EXPECT_EQ(RS().img_gift->Top(), (Run().Height() - RS().img_gift->Height2()) / 2);
  }
  // The sound plays only for the gift whose file is there (pic\105-2.wav).
  EXPECT_EQ(sounds.size(), 1u);
  // The size check above does not stop the test, so an empty list must not be indexed here.
  if (!sounds.empty()) {
    EXPECT_NE(sounds[0].find("105-2.wav"), std::string::npos) << sounds[0];
  }
}

TEST_F(RoomPanelsTest, SenderZeroHidesTheBannerAndKeepsTheRow) {
  OpenWithGifts();
  Broadcast b;
  Run().ShowBroadcast(std::span<const Byte, 273>(Runway(b).data(), 273));
  ASSERT_TRUE(RS().r_bg->Visible());
  b.sender = 0;
  // A different nick makes the check meaningful: had the row been filled again before hiding, the
  // old name would be gone.
  b.nick = "别人";
  Run().ShowBroadcast(std::span<const Byte, 273>(Runway(b).data(), 273));
  EXPECT_FALSE(RS().r_bg->Visible());
  EXPECT_EQ(T(RS().L_sNickName), "张三(30001)");
}

TEST_F(RoomPanelsTest, TheMessageStopsAtItsFirstZeroAndAtFiftyUnits) {
  OpenWithGifts();
  const std::u16string fifty(50, u'字');
  struct Case {
    std::u16string message;
    std::u16string shown;
  };
  // The explicit length 3 keeps the zero inside the third message. In the last one the emoji needs
  // units 50 and 51; only its first half fits the field, and the text must end after the 49
  // letters.
  const Case cases[] = {
      {u"短", u"短"},
      {fifty, fifty},                          // the whole field, no 0: up to byte 273
      {std::u16string(u"前\0后", 3), u"前"},
      {std::u16string(49, u'a') + u"\U0001F600", std::u16string(49, u'a')},  // half a pair is not shown
  };
  for (const Case& c : cases) {
    Broadcast b;
    // The wish gift is used because its row shows the message, in the receiver's label.
    b.gift = kWish;
    b.message = c.message;
    Run().ShowBroadcast(std::span<const Byte, 273>(Runway(b).data(), 273));
    EXPECT_EQ(RS().L_dNickName->Text(), u"：" + c.shown);
  }
}

TEST_F(RoomPanelsTest, AtMostAThousandBroadcastsWaitTheRestAreDroppedWithOneLogLine) {
  OpenWithGifts();
  const std::vector<Byte> p = Runway(Broadcast{});
  // The first 1000 fill the queue and the last 5 are dropped. Those five together may write one
  // log line only.
  for (int i = 0; i < 1005; ++i) Dispatch(p);
  EXPECT_EQ(Run().Waiting(), TfrmRunwayForm::kMaxWaiting);
  EXPECT_EQ(Run().Dropped(), 5u);
  int lines = 0;
  for (const auto& l : log.Lines()) lines += l.find("runway: 1000 broadcasts waiting") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(RoomPanelsTest, ATimeThatIsNotADateShowsNoTime) {
  OpenWithGifts();
  // Not a number, infinite, far too large, and some 27000 years before the epoch. The label must
  // keep its room name and id and merely leave the time blank.
  for (double t : {double(NAN), double(INFINITY), 1e300, -1e7}) {
    Broadcast b;
    b.time = t;
    Run().ShowBroadcast(std::span<const Byte, 273>(Runway(b).data(), 273));
    EXPECT_EQ(T(RS().L_RoomName), "[欢乐厅(777) ]") << t;
  }
}

// ---- City ----------------------------------------------------------------------------

TEST_F(RoomPanelsTest, CityFillsItsTemplatesFromEitherPacketAndFreezesTheTime) {
  OpenWithGifts();
  TfrmCityForm& city = Room().City();
  TCityFormSkinMng& s = city.Skin();
  const double now = plat::Now();
  std::vector<Byte> p = Pk(41005, 100);
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds, divided by 86400 because times count in
  // days. The record fills the packet exactly: 12 + 88 = 100.
  PutCity(p, 12, kRose, now - 3725.0 / 86400);
  Dispatch(p);
  EXPECT_EQ(T(s.L_sUserID), "王五(40001)");
  EXPECT_EQ(T(s.L_Count), "送出((9))");
  EXPECT_EQ(T(s.L_dUserID), "给 赵六(40002)");
  EXPECT_EQ(T(s.L_Time), "1小时2分5秒前");
  EXPECT_TRUE(s.R_bg->Visible());
  EXPECT_TRUE(city.Timer().GetEnabled());
  EXPECT_EQ(s.R_bg->Width2(), s.L_Time->Left() + s.L_Time->Width2());
  // One pixel per 25 ms tick; the time text stays as it was shown.
  const int x = s.R_bg->Left();
  Advance(250);
  EXPECT_EQ(s.R_bg->Left(), x - 10);
  EXPECT_EQ(T(s.L_Time), "1小时2分5秒前");
  // Leaving on the left, it comes back at the skin's width + 1.
  s.R_bg->SetLeft(-s.R_bg->Width2() + 1);
  // The right edge stands at 1 before this tick and at 0 after it, which is the first position
  // that counts as gone.
  city.Tick();
  EXPECT_EQ(s.R_bg->Left(), s.Width() + 1);
  // The strip takes the room skin's major colour on every tick.
  auto* strip = dynamic_cast<TvgShape*>(s.Rectangle0);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Fill()->SolidColor(), 0xFF000000u | dm->MajorColor32);
  // The login answer's record, a gift from the future (0 elapsed), and
  // packets of other lengths and unknown gifts that change nothing.
  std::vector<Byte> login = Pk(30102, 1342);
  // The record ends at byte 1340, just before the answer's result byte at 1341. now + 1 is a full
  // day ahead, and its elapsed time is shown as 0 rather than negative.
  PutCity(login, 1253, kCar, now + 1, 4);
  Dispatch(login);
  EXPECT_EQ(T(s.L_Count), "送出((4))");
  EXPECT_EQ(T(s.L_Time), "0秒前");
  std::vector<Byte> shortOne = Pk(41005, 99), unknown = Pk(41005, 100);
  // Only the gift id is written, since a whole record would run past the end of 99 bytes. A known
  // gift leaves the length as the reason for refusal.
  dbconfig::PutU32(shortOne, 12, kRose);
  PutCity(unknown, 12, 999, now, 2);
  Dispatch(shortOne);
  Dispatch(unknown);
  EXPECT_EQ(T(s.L_Count), "送出((4))");
  // A time that is not a date shows no time.
  std::vector<Byte> bad = Pk(41005, 100);
  PutCity(bad, 12, kRose, NAN, 5);
  Dispatch(bad);
  EXPECT_EQ(T(s.L_Time), "前");
}

TEST_F(RoomPanelsTest, CityPlaceholdersAreFoundInAnyLetterCase) {
  // A skin whose templates write the placeholders in other cases, twice.
  const auto file = dir.path() / "skin" / "ui" / "CityForm.ui";
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  std::string ui = all.str();
  // Replaces the first occurrence only. If the skin lacks the searched text, find returns npos and
  // replace throws, so a changed skin file fails the test instead of weakening it.
  auto swap = [&](const std::string& a, const std::string& b) { ui.replace(ui.find(a), a.size(), b); };
  swap("'{sNickNameID}'", "'{SNICKNAMEID}/{snicknameid}'");
  swap("'送出({Count})'", "'{COUNT}'");
  swap("'给 {dNickNameID}'", "'{DNickNameId}'");
  swap("'{Time}前'", "'{tIME}'");
  // The changed skin must be on disk before the window opens, because the window takes its
  // templates from there.
  fixture::WriteFile(file, ui);
  OpenWithGifts();
  TCityFormSkinMng& s = Room().City().Skin();
  std::vector<Byte> p = Pk(41005, 100);
  // The count is inserted with parentheses of its own, so the bare placeholder gives (9) here,
  // while the usual template with its own pair gives ((9)).
  PutCity(p, 12, kRose, plat::Now() - 5.0 / 86400);
  Dispatch(p);
  EXPECT_EQ(T(s.L_sUserID), "王五(40001)/王五(40001)");
  EXPECT_EQ(T(s.L_Count), "(9)");
  EXPECT_EQ(T(s.L_dUserID), "赵六(40002)");
  EXPECT_EQ(T(s.L_Time), "5秒");
}

// ---- Chest ---------------------------------------------------------------------------

TEST_F(RoomPanelsTest, ChestOpensOnlyWithAChestAndElseSaysSo) {
  OpenWithGifts();
  peer = RoomServer(201);
  EnterAndSettle(*peer, 201);
  TfrmBoxForm& box = Room().Box();
  Room().Tables().Users.SetBoxCount(kUser, 0);
  box.Skin().B_Open->Click();
  EXPECT_TRUE(PrivateHas("您还没有宝箱"));
  Room().Tables().Users.SetBoxCount(kUser, 2);
  box.Skin().B_Open->Click();
  ASSERT_TRUE(Pump([&] { return !peer->Find({"RECV {\"cmd\": 44001"}).empty(); }));
  // Exactly one request for two clicks: the click with a count of 0 must have sent nothing.
  EXPECT_EQ(peer->Find({"RECV {\"cmd\": 44001"}).size(), 1u);
  EXPECT_EQ(peer->Find({"RECV {\"cmd\": 44001", "\"errors\": []"}).size(), 1u);
}

TEST_F(RoomPanelsTest, ThePoolRollsFromZeroOverOneSecondAfterTheLogin) {
  OpenWithGifts();
  std::vector<Byte> login = Pk(30102, 1342);
  // The login answer carries the chest count at 99 and the pool as a double at 1245, directly
  // before the city record at 1253.
  dbconfig::PutU32(login, 99, 7);
  dbconfig::PutF64(login, 1245, 1000);
  Dispatch(login);
  EXPECT_EQ(T(Room().Box().Skin().L_BoxCount), "7");
  EXPECT_NEAR(Pool(), 0, 1);
  Advance(500);
  // Half of the second gives half of 1000. The margin of 30 allows for the steps in which the
  // number rolls.
  EXPECT_NEAR(Pool(), 500, 30);
  Advance(600);
  EXPECT_DOUBLE_EQ(Pool(), 1000);
  // A refused login changes nothing.
  login[1341] = 3;
  // The count changes along with the result byte; if the refused answer were read, the label would
  // show 8.
  dbconfig::PutU32(login, 99, 8);
  Dispatch(login);
  EXPECT_EQ(T(Room().Box().Skin().L_BoxCount), "7");
}

TEST_F(RoomPanelsTest, ChestCountsTakeTheirMarkerByteAndOnly41002StoresTheCount) {
  OpenWithGifts();
  AddMe(1);
  TBoxFormSkinMng& s = Room().Box().Skin();
  struct Case {
    Cardinal cmd;
    std::size_t size, at, marker;
    Byte mark;
    Cardinal count;
    const char* label;
    Integer stored;
  };
  // Expected values carry over from row to row: a packet with a nonzero marker or a wrong length
  // leaves what the last good one set. 41012 moves the label to 9 while the table keeps the 5 from
  // 41002.
  const Case cases[] = {
      {41002, 17, 12, 16, 0, 5, "5", 5}, {41002, 17, 12, 16, 1, 6, "5", 5}, {41002, 18, 12, 16, 0, 6, "5", 5},
      {41012, 46, 41, 45, 0, 9, "9", 5}, {41012, 46, 41, 45, 2, 10, "9", 5}, {41012, 45, 41, 44, 0, 10, "9", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cmd) + "/" + std::to_string(c.size) + "/" + std::to_string(c.mark));
    std::vector<Byte> p = Pk(c.cmd, c.size);
    dbconfig::PutU32(p, c.at, c.count);
    p[c.marker] = c.mark;
    Dispatch(p);
    EXPECT_EQ(T(s.L_BoxCount), c.label);
    EXPECT_EQ(Room().Tables().Users.GetBoxCount(kUser), c.stored);
  }
  // Reads the count back from the user table, so the label returns from 41012's 9 to the stored 5.
  Room().Box().RefreshCount();
  EXPECT_EQ(T(s.L_BoxCount), "5");
}

TEST_F(RoomPanelsTest, OpeningAnswersSetBalanceCountAndPool) {
  OpenWithGifts();
  AddMe(3, 10);
  Room().Tables().Users.Add(User(kOther, "别人"));
  peer = RoomServer(202);
  EnterAndSettle(*peer, 202);
  // Added again after entering, so that both users are in the table whatever the entry did to it.
  AddMe(3, 10);
  Room().Tables().Users.Add(User(kOther, "别人"));
  TBoxFormSkinMng& s = Room().Box().Skin();
  auto answer = [](Byte error, float money, Cardinal user, float balance, Cardinal count, float pool) {
    return Pk(44002, 33).U32(12, user).U8(16, error).F32(17, money).F32(21, balance).U32(25, count).F32(29, pool);
  };
  // The refused answer carries a full set of values, and the label staying at 0 shows that its
  // count of 2 was not taken.
  Dispatch(answer(1, 50, kUser, 60, 2, 900));
  EXPECT_TRUE(PrivateHas("打开宝箱失败!"));
  EXPECT_EQ(T(s.L_BoxCount), "0");
  Dispatch(answer(0, 50, kUser, 60.5f, 2, 900));
  EXPECT_TRUE(PrivateHas("恭喜您打开宝箱"));
  EXPECT_TRUE(PrivateHas("50"));
  EXPECT_EQ(T(s.L_BoxCount), "2");
  EXPECT_DOUBLE_EQ(Room().Tables().Users.GetUserMoney(kUser), 60.5);
  // The room's own balance label shows it (halves to even).
  EXPECT_EQ(Text(Skin().L_UserMoney->Text()), "60澜石币");
  Advance(1100);
  EXPECT_DOUBLE_EQ(Pool(), 900);
  // Another user's answer still sets that user's balance and the count.
  Dispatch(answer(0, 5, kOther, 77, 1, 950));
  EXPECT_DOUBLE_EQ(Room().Tables().Users.GetUserMoney(kOther), 77);
  EXPECT_EQ(T(s.L_BoxCount), "1");
  Advance(1100);
  // 44003: the own opening and an unknown user change nothing; another's
  // known one rolls the pool.
  Dispatch(Pk(44003, 55).U32(12, kUser).F32(51, 1));
  Dispatch(Pk(44003, 55).U32(12, 31337).F32(51, 2));
  // Long enough for a wrong roll to 1 or 2 to finish, so the unchanged 950 proves that neither
  // packet started one.
  Advance(1100);
  EXPECT_DOUBLE_EQ(Pool(), 950);
  Dispatch(Pk(44003, 55).U32(12, kOther).F32(51, 1200));
  Advance(1100);
  EXPECT_DOUBLE_EQ(Pool(), 1200);
  // 41003 rolls it in 0.2 s.
  Dispatch(Pk(41003, 93).F64(85, 1300));
  Advance(250);
  EXPECT_DOUBLE_EQ(Pool(), 1300);
}

TEST_F(RoomPanelsTest, AmountsThatAreNotNumbersAreNeitherStoredNorShownAndLoggedOnce) {
  OpenWithGifts();
  peer = RoomServer(203);
  EnterAndSettle(*peer, 203);
  AddMe(3, 10);
  Room().Tables().Users.Add(User(kOther, "别人"));
  TBoxFormSkinMng& s = Room().Box().Skin();
  // Gives the pool a known finite value first, against which the bad amounts can be seen to change
  // nothing.
  Dispatch(Pk(41003, 93).F64(85, 400));
  Advance(250);
  ASSERT_DOUBLE_EQ(Pool(), 400);
  const std::string before = Private();
  // The second round sends the same bad amounts again and must add no log line.
  for (int twice = 0; twice < 2; ++twice) {
    Dispatch(Pk(44002, 33).U32(12, kUser).F32(17, NAN).F32(21, INFINITY).U32(25, 2).F32(29, NAN));
    Dispatch(Pk(44003, 55).U32(12, kOther).F32(51, -INFINITY));
    Dispatch(Pk(41003, 93).F64(85, NAN));
    // The count bytes of this answer are not set here, and the label reads 0 in the end although
    // the 44002 before it carried a count of 2.
    std::vector<Byte> login = Pk(30102, 1342);
    dbconfig::PutF64(login, 1245, INFINITY);
    Dispatch(login);
    Advance(1100);
  }
  EXPECT_DOUBLE_EQ(Pool(), 400);
  EXPECT_DOUBLE_EQ(Room().Tables().Users.GetUserMoney(kUser), 10);
  EXPECT_EQ(Private().find("恭喜您打开宝箱"), std::string::npos);
  EXPECT_EQ(T(s.L_BoxCount), "0") << "the login answer's count still counts";
  int lines = 0;
  for (const auto& l : log.Lines()) lines += l.find("chest panel:") != std::string::npos;
  EXPECT_EQ(lines, 6) << "money, balance and pool of 44002, pool of 44003, 41003 and the login";
}

// ---- The room server's records --------------------------------------------------------

TEST_F(RoomPanelsTest, TheRoomServersLoginPushesAndChestAnswerReachThePanels) {
  OpenWithGifts();
  peer = RoomServer(205);
  peer->Control("{\"push\": \"login_fields\", \"boxes\": 4, \"pool\": 800.0, \"city\": {\"gift\": 5, \"count\": 12}}");
  peer->Control("{\"push\": \"answer\", \"request\": 44001, \"record\": \"box_open\", \"fields\": {\"money\": 25.0, "
                "\"balance\": 77.0, \"count\": 3, \"pool\": 900.0}}");
  // Waits until the server has stored the scripted answer, so that it is in place before the login
  // and the click that need it.
  ASSERT_TRUE(Pump([&] { return peer->Find({"STORED {\"push\": \"answer\""}).size() == 1; }));
  EnterAndSettle(*peer, 205);
  TBoxFormSkinMng& box = Room().Box().Skin();
  EXPECT_EQ(T(box.L_BoxCount), "4");
  EXPECT_EQ(T(Room().City().Skin().L_Count), "送出((12))");
  Advance(1100);
  EXPECT_DOUBLE_EQ(Pool(), 800);
  // A runway broadcast, then the chest opened through the server's answer.
  peer->Control("{\"push\": \"record\", \"name\": \"runway\", \"fields\": {\"sender_nick\": \"推送\", \"kind\": 2, "
                "\"gift\": 9, \"message\": \"新年快乐\"}}");
  ASSERT_TRUE(Pump([&] { return Run().Waiting() == 1; }));
  // The click sends a request only if the user table holds a chest, so the count is set there and
  // not just on the label.
  Room().Tables().Users.SetBoxCount(kUser, 4);
  box.B_Open->Click();
  ASSERT_TRUE(Pump([&] { return T(box.L_BoxCount) == "3"; }));
  EXPECT_DOUBLE_EQ(Room().Tables().Users.GetUserMoney(kUser), 77);
  Advance(1100);
  EXPECT_DOUBLE_EQ(Pool(), 900);
  // The pool of a gift.
  peer->Control("{\"push\": \"record\", \"name\": \"gift\", \"fields\": {\"pool\": 950.0}}");
  // The roll follows the virtual clock, so the condition advances it by 50 ms on each pass.
  // Comparing for equality works because a finished roll stands exactly on its target.
  ASSERT_TRUE(Pump([&] {
    Advance(50);
    return Pool() == 950;
  }));
  // Counts of 41002 and 41012.
  peer->Control("{\"push\": \"chests\", \"count\": 6}");
  ASSERT_TRUE(Pump([&] { return T(box.L_BoxCount) == "6"; }));
  peer->Control("{\"push\": \"gift_group\", \"boxes\": 2}");
  ASSERT_TRUE(Pump([&] { return T(box.L_BoxCount) == "2"; }));
}

}  // namespace
