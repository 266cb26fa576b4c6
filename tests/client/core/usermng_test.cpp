// Room users: the 129-byte record as the script packs it, the user manager's
// changes and queries, titles, colours and the colour-bar wait.
#include <gtest/gtest.h>

#include "clock.h"
#include "roomdata_fixture.h"
#include "text.h"
#include "uDataMng.h"
#include "uUserMng.h"

using plat::ToUtf8;

namespace {

// Gives each test its own gift, group and user managers, the first two filled from the standard
// image. The user manager is built from the other two, so it has to be declared after them. SetUp
// loads their data only after that, and the title tests rely on the user manager seeing it.
// TearDown restores the system clock even when a test that uses the virtual one stops early.
class UserMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gifts.LoadFromImage(roomfix::StandardImage());
    groups.LoadFromImage(roomfix::StandardImage());
  }
  void TearDown() override { plat::UseSystemClock(); }

  // Fields not set here stay zero, so a test sets just those its case depends on.
  static TRoomUserInfo Make(Cardinal id, const char* name = "") {
    TRoomUserInfo u;
    u.UserID = id;
    u.NickName.Set(name);
    u.HeaderIndex = 1001;
    return u;
  }

  TGiftInfoMng gifts;
  TUserGroupMng groups;
  TUserMng users{groups, gifts};
};

}  // namespace

TEST(RoomUserRecord, ReadsEveryFieldAtItsOffsetAndWritesTheSameBytes) {
  const auto bytes = roomfix::UserBytes("full");
  const TRoomUserInfo u = TRoomUserInfo::Read(bytes);
  EXPECT_EQ(u.UserID, 123456u);
  EXPECT_EQ(u.NickName.view(), "小明");
  EXPECT_EQ(u.HeaderIndex, 1005);
  EXPECT_EQ(u.UserType, 2);
  EXPECT_EQ(u.VipType, 61);
  EXPECT_EQ(u.IconGroups, (std::array<Byte, 4>{1, 2, 3, 4}));
  EXPECT_EQ(u.MngIconIndex, 7);
  EXPECT_EQ(u.Grade, -5);
  EXPECT_EQ(u.MicState, 3);
  EXPECT_EQ(u.MngType, 2);
  EXPECT_EQ(u.RoomRole, 10);
  EXPECT_EQ(u.TitleSlots, (std::array<Byte, 3>{23, 21, 24}));
  EXPECT_EQ(u.TitleType, 30);
  EXPECT_EQ(u.GiftStarID, 5);
  EXPECT_EQ(u.SealID, 205);
  EXPECT_EQ(u.CarID, 3);
  EXPECT_EQ(u.CarDate, 36526.0);
  EXPECT_EQ(u.CarDays, 30);
  // The fractions in this record (.5, .25) are exact in binary floating point, so plain equality
  // is enough.
  EXPECT_EQ(u.VipDate, 45000.5);
  EXPECT_EQ(u.VipDays, 365);
  EXPECT_EQ(u.BoxCount, 4);
  EXPECT_EQ(u.ColorBarID, 9);
  EXPECT_EQ(u.Mystery, 1);
  EXPECT_EQ(u.Muted, 1);
  EXPECT_EQ(u.NoAudioRec, 1);
  EXPECT_EQ(u.NoVideoRec, 1);
  EXPECT_EQ(u.RefuseMic, 1);
  EXPECT_EQ(u.Money, 12.5);
  EXPECT_EQ(u.Gold, 3.25);
  EXPECT_EQ(u.Score, 100.0);
  EXPECT_EQ(u.ColorBarTick, 0xFFFFFFFFu);
  EXPECT_EQ(u.LocalFlag, 77);
  // Writing the record back must give the very bytes that were read, so a field lost or moved on
  // either side shows here.
  EXPECT_EQ(u.Bytes(), bytes);
}

TEST(RoomUserRecord, NickNameLengthIsClampedToTheField) {
  // 31 bytes packed into 30: the length byte says 31, the last character is split.
  const TRoomUserInfo u = roomfix::User("longnick");
  // The field holds 30 bytes: one for the letter and 9 * 3 = 27 for the whole characters make 28.
  // The two left over are the start of a tenth character, and the view leaves them out.
  EXPECT_EQ(u.NickName.view(), "a名名名名名名名名名");
  const TRoomUserInfo v = roomfix::User("longlen");
  // A length byte larger than the field must not make the view run into the fields behind it.
  EXPECT_EQ(v.NickName.size(), 30u);
  EXPECT_EQ(v.NickName.view().substr(0, 3), "abc");
}

TEST_F(UserMngTest, ClearLeavesTheEveryoneUser) {
  users.Add(Make(5, "a"));
  users.Clear();
  EXPECT_EQ(users.Count(), 1);
  // Id 0 stands for everyone in the room and exists even when no real user does.
  EXPECT_TRUE(users.HasUser(0));
  EXPECT_FALSE(users.HasUser(5));
  EXPECT_EQ(ToUtf8(users.GetNickName(0)), "大家");
  TRoomUserInfo u;
  ASSERT_TRUE(users.GetUser(0, u));
  TRoomUserInfo expect;
  expect.NickName.Set("大家");
  EXPECT_EQ(u.Bytes(), expect.Bytes());  // every other byte zero
}

TEST_F(UserMngTest, AddReplacesDelRemoves) {
  users.Add(Make(5, "first"));
  users.Add(Make(6, "other"));
  // Users are keyed by id: the second record for 5 takes the place of the first, so the count
  // stays 2.
  users.Add(Make(5, "second"));
  EXPECT_EQ(users.Count(), 2);
  EXPECT_EQ(ToUtf8(users.GetNickName(5)), "second");
  users.AddBytes(roomfix::UserBytes("plain"));
  EXPECT_EQ(ToUtf8(users.GetNickName(7)), "字节");
  users.Del(5);
  EXPECT_FALSE(users.HasUser(5));
  // Ids 5, 6 and 7 made three users; removing 5 leaves two.
  EXPECT_EQ(users.Count(), 2);
  users.Del(5);  // absent: nothing happens
  EXPECT_EQ(users.Count(), 2);
}

TEST_F(UserMngTest, SetUserInfoKeepsTheLocalBytes) {
  TRoomUserInfo u = Make(5, "old");
  u.ColorBarTick = 1234;
  u.LocalFlag = 9;
  users.Add(u);
  TRoomUserInfo n = Make(5, "new");
  n.Money = 50;
  // The incoming record carries other values here on purpose: SetUserInfo must keep the stored
  // tick and flag and take the rest.
  n.ColorBarTick = 1;
  n.LocalFlag = 1;
  users.SetUserInfo(n);
  TRoomUserInfo got;
  ASSERT_TRUE(users.GetUser(5, got));
  EXPECT_EQ(got.NickName.view(), "new");
  EXPECT_EQ(got.Money, 50);
  EXPECT_EQ(got.ColorBarTick, 1234u);
  EXPECT_EQ(got.LocalFlag, 9);
  users.SetUserInfo(Make(6, "absent"));  // unknown: not added
  EXPECT_FALSE(users.HasUser(6));
}

TEST_F(UserMngTest, SetUserStateCopiesTheStatePart) {
  users.Add(Make(5, "x"));
  struct Case {
    Byte mng, role, wantRole;
  };
  // Manager type 1 turns the role into 3 whatever was sent, here 10. With types 2 and 0 the sent
  // role is kept.
  for (const Case c : {Case{1, 10, 3}, Case{2, 10, 10}, Case{0, 4, 4}}) {
    TRoomUserInfo s = Make(5, "ignored");
    s.MngType = c.mng;
    s.RoomRole = c.role;
    s.MicState = 2;
    s.Gold = 7;
    // The span below only points into these bytes, so they need a name that outlives the call.
    const auto b = s.Bytes();
    // The state part is 76 bytes from offset 48. It ends at 48 + 76 = 124, so the nickname before
    // it and the last 5 bytes of the 129-byte record are not passed.
    users.SetUserState(5, std::span<const Byte, 76>(b.data() + 48, 76));
    TRoomUserInfo got;
    ASSERT_TRUE(users.GetUser(5, got));
    EXPECT_EQ(got.NickName.view(), "x");  // the base part stays
    EXPECT_EQ(got.MngType, c.mng);
    EXPECT_EQ(got.RoomRole, c.wantRole);
    EXPECT_EQ(got.MicState, 2);
    EXPECT_EQ(got.Gold, 7);
  }
}

TEST_F(UserMngTest, SingleFieldSettersAndTheirQueries) {
  users.Add(Make(5, "x"));
  users.SetBoxCount(5, 3);
  users.SetColorBarID(5, 8);
  users.SetCarID(5, 4);
  users.SetSealID(5, 210);
  users.SetUserMoney(5, 1.5);
  users.SetUserGold(5, 2.5);
  users.SetUserScore(5, 3.5);
  TRoomUserInfo u;
  ASSERT_TRUE(users.GetUser(5, u));
  EXPECT_EQ(u.BoxCount, 3);
  EXPECT_EQ(u.ColorBarID, 8);
  EXPECT_EQ(u.CarID, 4);
  EXPECT_EQ(u.SealID, 210);
  EXPECT_EQ(users.GetBoxCount(5), 3);
  EXPECT_EQ(users.GetUserMoney(5), 1.5);
  EXPECT_EQ(users.GetUserGold(5), 2.5);
  EXPECT_EQ(users.GetUserScore(5), 3.5);
  // Setters on an unknown user change nothing.
  users.SetUserMoney(6, 9);
  EXPECT_FALSE(users.HasUser(6));
}

TEST_F(UserMngTest, QueriesOfKnownAndUnknownUsers) {
  TRoomUserInfo u = Make(5, "");
  u.HeaderIndex = 1010;
  u.UserType = 2;
  u.VipType = 60;
  u.MngType = 2;
  u.RoomRole = 18;
  u.Muted = 1;
  u.RefuseMic = 1;
  u.Mystery = 1;
  users.Add(u);
  EXPECT_EQ(users.GetHeaderIndex(5), 1010);
  EXPECT_EQ(users.GetVipType(5), 60);
  EXPECT_EQ(users.GetRoomRole(5), 18);
  EXPECT_TRUE(users.IsUserType2(5));
  EXPECT_TRUE(users.IsMember(5));
  EXPECT_TRUE(users.IsMng(5));
  EXPECT_TRUE(users.IsFixedMng(5));
  EXPECT_TRUE(users.CanGetPay(5));
  EXPECT_TRUE(users.IsSuperMng(5));
  // Muted takes away the right to chat even from a super manager.
  EXPECT_FALSE(users.CanChat(5));
  EXPECT_EQ(users.GetRefuseMic(5), 1);
  EXPECT_EQ(users.IsMystery(5), 1);
  EXPECT_EQ(users.GetShowType(5), 60);

  // An unknown user gets neutral answers instead of an error: the default picture 1001, zeros,
  // empty names and no rights, chatting included.
  EXPECT_EQ(users.GetHeaderIndex(6), 1001);
  EXPECT_TRUE(users.GetNickName(6).empty());
  EXPECT_EQ(users.GetBoxCount(6), 0);
  EXPECT_EQ(users.GetUserMoney(6), 0);
  EXPECT_EQ(users.GetVipType(6), 0);
  EXPECT_FALSE(users.IsMember(6));
  EXPECT_FALSE(users.IsMng(6));
  EXPECT_FALSE(users.IsSuperMng(6));
  EXPECT_FALSE(users.CanChat(6));
  EXPECT_EQ(users.GetShowType(6), 0);
  EXPECT_EQ(users.GetTitleType(6), 0);
  EXPECT_TRUE(users.GetTitleName(6).empty());
  EXPECT_TRUE(users.GetFullTitle(6).empty());
}

TEST_F(UserMngTest, TitleTypeAndNames) {
  // The first rule that fits decides: a title that is not zero, then a role above 4, then a VIP
  // type above 50, then the user type. In the third row role 5 wins over VIP 51.
  struct Case {
    Byte title, role, vip, type, star;
    Byte want;
    const char* name;
  };
  const Case cases[] = {
      {30, 10, 60, 2, 0, 30, "<i>金牌</i>"},
      {0, 4, 51, 2, 0, 51, "VIP五一"},  // role 4 is not above 4: the VIP decides
      {0, 5, 51, 2, 0, 5, "管理员"},
      {0, 0, 50, 2, 0, 2, "会员"},      // VIP 50 is not above 50
      {24, 0, 0, 2, 5, 24, "玫瑰之星"},  // the gift-star title names the gift
      {24, 0, 0, 2, 77, 24, "之星"},     // unknown gift
  };
  // Each case gets its own id, so the id in a failure message tells the row: 12 is the third.
  Cardinal id = 10;
  for (const Case& c : cases) {
    TRoomUserInfo u = Make(id, "t");
    u.TitleType = c.title;
    u.RoomRole = c.role;
    u.VipType = c.vip;
    u.UserType = c.type;
    u.GiftStarID = c.star;
    users.Add(u);
    EXPECT_EQ(users.GetTitleType(id), c.want) << id;
    EXPECT_EQ(ToUtf8(users.GetTitleName(id)), c.name) << id;
    ++id;
  }
}

TEST_F(UserMngTest, FullTitle) {
  // The full title joins its parts with hyphens: the type or VIP group name, the role name, then
  // the suffixes from the slots. TitleType only switches the suffixes on; the name of title 30
  // itself does not appear. A slot of 0 adds nothing, and slot 24 is named after the gift in
  // GiftStarID.
  struct Case {
    Byte type, vip, role, title;
    std::array<Byte, 3> slots;
    Byte star;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, 2, 0, {0, 0, 0}, 0, "会员"},  // no title, role below 3: the type name alone
      {1, 60, 0, 0, {0, 0, 0}, 0, "紫钻"},  // a guest shows the VIP group's name
      {2, 60, 10, 0, {0, 0, 0}, 0, "会员-房主"},
      {2, 0, 5, 30, {23, 22, 24}, 5, "会员-管理员-称号乙-称号丙-玫瑰之星"},
      {2, 0, 0, 0, {23, 22, 24}, 5, "会员"},  // suffixes only with a title
      {2, 0, 0, 30, {0, 21, 0}, 0, "会员-称号甲"},
  };
  Cardinal id = 10;
  for (const Case& c : cases) {
    TRoomUserInfo u = Make(id, "t");
    u.UserType = c.type;
    u.VipType = c.vip;
    u.RoomRole = c.role;
    u.TitleType = c.title;
    u.TitleSlots = c.slots;
    u.GiftStarID = c.star;
    users.Add(u);
    EXPECT_EQ(ToUtf8(users.GetFullTitle(id)), c.want) << id;
    ++id;
  }
}

TEST_F(UserMngTest, UserColorComesFromTheListByGroupAndMissingGroupsAreBlack) {
  std::array<std::int32_t, 200> colors{};
  // Gives the entries different values, so a colour taken from a wrong index is noticed. The
  // largest, 0x010203 * 199, still fits in 24 bits.
  for (int i = 0; i < 200; ++i) colors[i] = 0x010203 * i;  // red low byte
  colors[2] = 0x00332211;
  colors[60] = 0x00ccbbaa;
  colors[199] = 0x00fedcba;
  struct Case {
    Byte type, vip;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, "#112233FF"},    // member: the show type (the level)
      {2, 60, "#aabbccFF"},   // member with VIP: the VIP level
      {1, 199, "#badcfeFF"},  // guest: the VIP type
      {1, 200, "#000000FF"},  // outside the 200 colours: black
      {2, 255, "#000000FF"},
  };
  Cardinal id = 10;
  for (const Case& c : cases) {
    TRoomUserInfo u = Make(id);
    u.UserType = c.type;
    u.VipType = c.vip;
    users.Add(u);
    EXPECT_EQ(ToUtf8(users.GetUserColorFrom(id, colors)), c.want) << id;
    ++id;
  }
  EXPECT_EQ(ToUtf8(users.GetUserColorFrom(999, colors)), "#000000FF");
}

TEST_F(UserMngTest, ColorBarWaitSurvivesTheTickWrap) {
  // Starts 1000 ms before the largest 32-bit tick, so the stored start time is close to the top of
  // the range.
  plat::UseVirtualClock(0xFFFFFFFFull - 1000);
  TRoomUserInfo u = Make(5);
  u.UserType = 2;   // 60 s
  u.RoomRole = 51;  // 30 s: the shorter counts
  users.Add(u);
  users.SetColorBarTimeOf(5);
  EXPECT_EQ(users.GetColorBarWait(5), 30000);
  plat::AdvanceVirtualClock(5000);  // the 32-bit tick wraps here
  // The tick is now 3999, less than the stored one. Unsigned subtraction still gives 5000 elapsed,
  // and 30000 - 5000 = 25000.
  EXPECT_EQ(users.GetColorBarWait(5), 25000);
  plat::AdvanceVirtualClock(25000);
  EXPECT_EQ(users.GetColorBarWait(5), 0);
  plat::AdvanceVirtualClock(1);
  // The wait is signed and goes below zero once it is over, so callers should compare with zero or
  // less, not with zero alone.
  EXPECT_LT(users.GetColorBarWait(5), 0);
  EXPECT_EQ(users.GetColorBarWait(6), 240000);  // unknown user
}

TEST(RoomUserRecord, ManagerTypeOnlyForManagerRoles) {
  // An int counter is needed: a Byte would wrap from 255 to 0 and the loop would not end.
  for (int role = 0; role < 256; ++role) {
    TRoomUserInfo u;
    u.MngType = 2;
    u.RoomRole = static_cast<Byte>(role);
    // Roles 7, 14 and 15 lie between the ranges and do not count as manager roles.
    const bool mngRole = (role >= 4 && role <= 6) || (role >= 8 && role <= 13) || (role >= 16 && role <= 20);
    EXPECT_EQ(RecMngType(u), mngRole ? 2 : 0) << role;
    // RecIsMng holds for each role here, even where RecMngType gives 0, so the two can't stand in
    // for each other.
    EXPECT_TRUE(RecIsMng(u));
  }
  TRoomUserInfo none;
  EXPECT_FALSE(RecIsMng(none));
}
