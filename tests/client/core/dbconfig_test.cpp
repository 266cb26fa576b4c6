// The configuration image's tables and their managers, on images made by the
// fixture script.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs.h"
#include "loop.h"
#include "path.h"
#include "roomdata_fixture.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uUserMng.h"

using plat::FromUtf8;
using plat::ToUtf8;

namespace {

struct Tables {
  TGiftInfoMng Gifts;
  TSealInfoMng Seals;
  TUserGroupMng Groups;
  TCarMng Cars;
  TVipMng Vips;
  TConfigMng Settings;
  TUserMng Users{Groups, Gifts};
  TRoomCmdMng RoomCmds{Users};
  TMngCmdMng MngCmds{Users};

  void Load(const dbconfig::Image& image) {
    Gifts.LoadFromImage(image);
    Seals.LoadFromImage(image);
    Groups.LoadFromImage(image);
    Cars.LoadFromImage(image);
    Vips.LoadFromImage(image);
    Settings.LoadFromImage(image);
    RoomCmds.LoadFromBuf(std::span<const Byte>(image).subspan(dbconfig::kRoomRights.Offset));
    MngCmds.LoadFromBuf(std::span<const Byte>(image).subspan(dbconfig::kMngRights.Offset));
  }
};

class DbConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { t.Load(roomfix::StandardImage()); }
  Tables t;
};

TRoomUserInfo MakeUser(Cardinal id, Byte userType, Byte vipType = 0, Byte roomRole = 0, Byte titleType = 0,
                       Byte mngType = 0) {
  TRoomUserInfo u;
  u.UserID = id;
  u.NickName.Set("u" + std::to_string(id));
  u.UserType = userType;
  u.VipType = vipType;
  u.RoomRole = roomRole;
  u.TitleType = titleType;
  u.MngType = mngType;
  return u;
}

}  // namespace

TEST_F(DbConfigTest, GiftRecordsAndLookups) {
  TGiftInfo g;
  ASSERT_TRUE(t.Gifts.GetGift(5, g));
  EXPECT_EQ(g.Id, 5);
  EXPECT_EQ(g.Price, 10.5);
  EXPECT_EQ(g.Name.view(), "玫瑰");
  EXPECT_EQ(g.UnitName.view(), "朵");
  EXPECT_EQ(g.GroupIndex, 1);
  EXPECT_EQ(g.EffectFlag, 0);
  EXPECT_EQ(g.MoneyType, 1);
  EXPECT_EQ(g.Reserved2, 0xEE);  // bytes the client does not read survive a copy
  EXPECT_EQ(g.GiftKind, 0);
  ASSERT_TRUE(t.Gifts.GetGift(7, g));
  EXPECT_EQ(g.GiftKind, 3);
  // A unit of the full 28 bytes: its last byte is text, not a kind.
  ASSERT_TRUE(t.Gifts.GetGift(12, g));
  EXPECT_EQ(g.UnitName.view(), "一二三四五六七八九1");
  EXPECT_EQ(g.GiftKind, 0);
  // Records write back the bytes they were read from.
  for (std::size_t slot : {0u, 1u, 6u}) {
    const auto bytes = std::span<const Byte>(roomfix::StandardImage()).subspan(4 + slot * 69, 69);
    std::array<Byte, 69> out{};
    TGiftInfo::Read(bytes).Write(out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin())) << slot;
  }

  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(7)), "跑车<b>");
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftUnit(7)), "辆");
  EXPECT_EQ(t.Gifts.GetMoneyType(7), 2);
  EXPECT_TRUE(t.Gifts.IsEffectGift(7));
  EXPECT_FALSE(t.Gifts.IsEffectGift(9));  // flag 2 is not the large effect
  // The first slot with the id wins.
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(11)), "重复一");
  // Slots past the count are still searched.
  EXPECT_EQ(t.Gifts.Table().Count(), 7u);
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(42)), "藏在最后");

  EXPECT_FALSE(t.Gifts.GetGift(1234, g));
  EXPECT_TRUE(t.Gifts.GetGiftName(1234).empty());
  EXPECT_TRUE(t.Gifts.GetGiftUnit(1234).empty());
  EXPECT_EQ(t.Gifts.GetMoneyType(1234), 0);
  EXPECT_FALSE(t.Gifts.IsEffectGift(1234));
}

TEST_F(DbConfigTest, LengthBytesAreClampedToTheFieldOnCharacterBoundaries) {
  // Length byte 255 over a 24-byte field: the 24 bytes of the field only.
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(60)), "abcdefghijklmnopqrstuvwx");
  // Length byte 28: the clamp to 24 splits a character, which is dropped.
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(61)), "a玫玫玫玫玫玫玫");
  // The neighbouring field is read on its own.
  EXPECT_EQ(ToUtf8(t.Gifts.GetGiftUnit(61)), "个");
}

TEST(ShortString, ReadClampsToSpanAndWriteCutsOnBoundary) {
  // A field cut short by the end of its bytes.
  const Byte raw[] = {20, 'a', 'b', 0xE4, 0xBD};
  TShortStr<30> s;
  s.Read(raw, 0);
  EXPECT_EQ(s.view(), "ab");
  s.Read(raw, 5);  // offset at the end: empty
  EXPECT_TRUE(s.empty());

  TShortStr<4> cut;
  cut.Set("a你好");  // 7 bytes into 4: "a你" (4 bytes)
  EXPECT_EQ(cut.view(), "a你");
  cut.Set("ab你");  // 5 bytes into 4: the split character goes
  EXPECT_EQ(cut.view(), "ab");
  std::array<Byte, 5> out{};
  cut.Write(out, 0);
  EXPECT_EQ(out, (std::array<Byte, 5>{2, 'a', 'b', 0, 0}));
}

TEST_F(DbConfigTest, SealsReadOnlyTheFirst170Slots) {
  TSealInfo s;
  ASSERT_TRUE(t.Seals.GetSeal(201, s));
  EXPECT_EQ(s.Name.view(), "印章一");
  EXPECT_TRUE(t.Seals.GetSeal(299, s));   // slot 169
  EXPECT_FALSE(t.Seals.GetSeal(300, s));  // slot 170 is never read
  EXPECT_EQ(t.Seals.Table().Slots().size(), 170u);
}

TEST_F(DbConfigTest, UserGroups) {
  struct Case {
    Cardinal id;
    const char* name;
    int sort;
    int enter;
  };
  const Case cases[] = {
      {1, "游客", 50, 0}, {2, "会员", 40, 1}, {10, "房主", 1, 0}, {60, "紫钻", 10, 0}, {77, "", 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ToUtf8(t.Groups.GetGroupName(c.id)), c.name);
    EXPECT_EQ(ToUtf8(t.Groups.GetTitleName(c.id)), c.name);
    EXPECT_EQ(t.Groups.GetSortIndex(c.id), c.sort);
    EXPECT_EQ(t.Groups.GetShowEnterMsg(c.id), c.enter);
  }
  TUserGroupInfo g;
  ASSERT_TRUE(t.Groups.GetGroup(2, g));
  EXPECT_EQ(g.FaceLevel, 1);
  EXPECT_EQ(g.ColorBarSeconds, 60);

  EXPECT_EQ(t.Groups.GetMinSortIndex(2, 51, 30, 10), 1);
  EXPECT_EQ(t.Groups.GetMinSortIndex(2, 51, 30, 0), 20);
  EXPECT_EQ(t.Groups.GetMinSortIndex(2, 51, 77, 10), 99);  // one unknown group
  EXPECT_EQ(t.Groups.GetColorBarInterval(2, 51), 30000);   // 60 s and 30 s
  EXPECT_EQ(t.Groups.GetColorBarInterval(51, 2), 30000);
  EXPECT_EQ(t.Groups.GetColorBarInterval(2, 77), 240000);
}

TEST_F(DbConfigTest, CarsVipsAndSettings) {
  EXPECT_EQ(ToUtf8(t.Cars.GetCarName(3)), "宝马");
  EXPECT_EQ(t.Cars.GetCarPrice(3), 888.5);
  EXPECT_EQ(ToUtf8(t.Cars.GetCarName(30)), "最后一辆");  // slot 29, count 2
  EXPECT_EQ(t.Cars.GetCarPrice(30), 1.25);
  TCarInfo c;
  EXPECT_FALSE(t.Cars.GetCar(99, c));
  EXPECT_TRUE(t.Cars.GetCarName(99).empty());
  EXPECT_EQ(t.Cars.GetCarPrice(99), 0);

  TVipInfo v;
  ASSERT_TRUE(t.Vips.GetVip(60, v));
  EXPECT_EQ(v.Name.view(), "紫钻VIP");
  EXPECT_EQ(t.Vips.GetVipPrice(61), 200.0);
  EXPECT_TRUE(t.Vips.GetVipName(62).empty());
  EXPECT_EQ(t.Vips.GetVipPrice(62), 0);

  ASSERT_EQ(t.Settings.Table().Count(), 3u);
  ASSERT_EQ(t.Settings.Table().Slots().size(), 100u);
  EXPECT_EQ(t.Settings.Table().Slots()[1].Key, 130u);
  EXPECT_EQ(t.Settings.Table().Slots()[1].Value, 100.0f);
}

TEST(DbConfigEmpty, EveryLookupFailsBeforeTheFirstCopy) {
  TGiftInfoMng gifts;
  TUserGroupMng groups;
  TCarMng cars;
  TUserMng users(groups, gifts);
  TRoomCmdMng room(users);
  TGiftInfo g;
  EXPECT_FALSE(gifts.GetGift(0, g));
  EXPECT_EQ(groups.GetSortIndex(0), 99);
  EXPECT_EQ(groups.GetColorBarInterval(0, 0), 240000);
  EXPECT_TRUE(cars.GetCarName(0).empty());
  EXPECT_FALSE(room.CheckRight(0, 0, true));
}

TEST_F(DbConfigTest, RoomCommandRights) {
  struct Case {
    Cardinal group, cmd;
    bool force, want;
  };
  const Case cases[] = {
      {2, 6, false, true},    // allowed row
      {2, 12, false, false},  // the first matching row (denied) decides
      {2, 12, true, true},    // unless forced
      {1, 24, false, false},  // denied row
      {1, 24, true, true},
      {3, 6, true, false},  // no row: false even when forced
      {1, 6, false, false},  // the only such row lies past the count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.RoomCmds.CheckRight(c.group, c.cmd, c.force), c.want) << c.group << "/" << c.cmd << "/" << c.force;
  }
  EXPECT_TRUE(t.RoomCmds.CheckRight3(1, 3, false, 6, 2));
  EXPECT_FALSE(t.RoomCmds.CheckRight3(1, 3, false, 6, 4));
}

TEST_F(DbConfigTest, RoomCommandsOfUsers) {
  t.Users.Add(MakeUser(1, 2));              // member
  t.Users.Add(MakeUser(2, 1, 51));          // guest with VIP 51
  t.Users.Add(MakeUser(3, 2, 51));          // member with VIP 51
  t.Users.Add(MakeUser(4, 1, 0, 10));       // role 10
  t.Users.Add(MakeUser(5, 1, 0, 0, 0, 2));  // guest, fixed manager
  t.Users.Add(MakeUser(6, 1, 0, 0, 30));    // title 30

  struct Case {
    Cardinal user, cmd;
    bool want;
  };
  const Case canDo[] = {
      {1, 6, true},   {1, 24, false}, {2, 24, true},   // the VIP group decides
      {3, 6, false},                                   // VIP 51 replaces the member's right
      {3, 24, true},  {4, 30, true},  {5, 24, true},   // manager: a denied row passes
      {5, 6, false},                                   // but a missing row does not
      {6, 40, true},  {99, 6, false},                  // unknown user
  };
  for (const Case& c : canDo) EXPECT_EQ(t.RoomCmds.CanDoAs(c.user, c.cmd), c.want) << c.user << "/" << c.cmd;

  const Case userCanDo[] = {
      {3, 6, true},  // any of the four groups
      {3, 24, true}, {2, 6, false}, {99, 6, false},
  };
  for (const Case& c : userCanDo) EXPECT_EQ(t.RoomCmds.UserCanDo(c.user, c.cmd), c.want) << c.user << "/" << c.cmd;
}

TEST_F(DbConfigTest, ManagerCommandsOnTargets) {
  t.Users.Add(MakeUser(1, 1, 0, 10));          // actor: role 10
  t.Users.Add(MakeUser(2, 2));                 // member
  t.Users.Add(MakeUser(3, 2, 0, 5));           // member with role 5
  t.Users.Add(MakeUser(4, 2, 0, 4));           // member with role 4 (no row)
  t.Users.Add(MakeUser(5, 2, 0, 0, 30));       // member with title 30 (denied)
  t.Users.Add(MakeUser(6, 2, 60, 0, 30));      // title 30 denied, but VIP 60 allowed
  t.Users.Add(MakeUser(7, 2, 0, 0, 0, 1));     // actor: plain member, temporary manager
  t.Users.Add(MakeUser(8, 1, 60));             // actor: VIP 60 only

  struct Case {
    Cardinal actor, target, cmd;
    bool want;
  };
  const Case cases[] = {
      {1, 2, 1, true},  {1, 3, 1, true},  {1, 4, 1, false}, {1, 5, 1, false}, {1, 6, 1, true},
      {1, 0, 1, false},                   // target 0
      {1, 99, 1, false}, {99, 2, 1, false},
      {2, 2, 1, false},                   // member on member: denied row
      {7, 2, 1, true},                    // a manager passes a denied row
      {8, 2, 7, true},                    // the actor's VIP group counts
      {1, 2, 9, false},                   // first of two rows decides
      {2, 2, 3, false},                   // the only row lies past the count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.MngCmds.UserCanDo(c.actor, c.target, c.cmd), c.want) << c.actor << "->" << c.target << " " << c.cmd;
  }
  EXPECT_TRUE(t.MngCmds.CheckRight(10, 2, false, 1));
  EXPECT_FALSE(t.MngCmds.CheckRight(10, 30, false, 1));
  EXPECT_TRUE(t.MngCmds.CheckRight(10, 30, true, 1));
}

TEST(DbConfigCounts, HugeCountsScanOnlyTheSlots) {
  dbconfig::Image image = roomfix::StandardImage();
  for (std::size_t off : {dbconfig::kRoomRights.Offset, dbconfig::kMngRights.Offset, dbconfig::kGifts.Offset})
    dbconfig::PutU32(image, off, 0xFFFFFFFFu);
  Tables t;
  t.Load(image);
  EXPECT_EQ(t.RoomCmds.Table().Count(), 0xFFFFFFFFu);
  EXPECT_TRUE(t.RoomCmds.CheckRight(1, 6, false));  // the row past the old count now counts
  EXPECT_FALSE(t.RoomCmds.CheckRight(200, 200, true));
  EXPECT_FALSE(t.MngCmds.CheckRight(200, 200, true, 200));
  // A short buffer leaves the missing slots empty.
  TRoomCmdMng shortTable(t.Users);
  const Byte bytes[] = {5, 0, 0, 0, 2, 6, 1};
  shortTable.LoadFromBuf(bytes);
  EXPECT_TRUE(shortTable.CheckRight(2, 6, false));
  EXPECT_EQ(shortTable.Table().Slots().size(), 3000u);
}

// The session loads only a stored image of exactly 65,856 bytes; the
// managers copy their tables from it on room entry.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectLoop(plat::LoopBackend::Manual);
    fixture::RunPy({"make", dir.path().string()});
    plat::ClearPathCache();
    plat::SetDialogBackend(nullptr);
  }
  void TearDown() override {
    Common = nullptr;
    plat::SelectLoop(plat::LoopBackend::GLib);
  }
  fixture::TempDir dir;
};

TEST_F(ImageFileTest, OnlyTheExactSizeIsLoaded) {
  const std::string file = (dir.path() / "temp" / "dbConfig.dat").string();
  for (int size : {65855, 65857, 65856}) {
    SCOPED_TRACE(size);
    std::filesystem::copy_file(roomfix::ImageFile(size), file, std::filesystem::copy_options::overwrite_existing);
    TCommon session(dir.app());
    Common = &session;
    Tables t;
    t.Gifts.LoadFromCommon();
    t.Groups.LoadFromCommon();
    t.Cars.LoadFromCommon();
    t.Vips.LoadFromCommon();
    t.Seals.LoadFromCommon();
    t.Settings.LoadFromCommon();
    const bool exact = size == 65856;
    EXPECT_EQ(ToUtf8(t.Gifts.GetGiftName(5)), exact ? "玫瑰" : "");
    EXPECT_EQ(ToUtf8(t.Groups.GetGroupName(2)), exact ? "会员" : "");
    EXPECT_EQ(ToUtf8(t.Cars.GetCarName(3)), exact ? "宝马" : "");
    EXPECT_EQ(ToUtf8(t.Vips.GetVipName(60)), exact ? "紫钻VIP" : "");
    TSealInfo s;
    EXPECT_EQ(t.Seals.GetSeal(201, s), exact);
    EXPECT_EQ(t.Settings.Table().Count(), exact ? 3u : 0u);
    EXPECT_EQ(session.GetConfigValue(21), exact ? 7.5 : 0.0);  // the last matching setting
    Common = nullptr;
  }
}
