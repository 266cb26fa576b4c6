// The room's user lists in a room entered on the manual loop and the
// virtual clock (the room server peer, tests/peers/room_server.py, on
// 127.0.0.236-239): seeded sequences of user packets held to a plain scan
// of the rules, the edge cases, the rows' pixels over the pictures of
// tests/fixtures/rowicons.py, the animation, the tooltips, the user card's
// place and the mouse on the lists.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "room_fixture.h"
#include "room_packet.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uPicMng.h"
#include "uv2HintWindow.h"
#include "ufrmUserHintForm.h"
#include "vg_textbox.h"
#include "vg_vcltree.h"

using namespace roomfix;
using roompacket::Pk;

namespace {

constexpr int kHost = 236;
using TList = TRoom3VclUserList;

// The groups of the room configuration: id, name, sort index.
struct Group {
  Byte id;
  const char* name;
  Byte sort;
};
const Group kGroups[] = {{0, "无", 98},     {1, "游客", 50},   {2, "会员", 40},    {3, "临管", 6},
                         {4, "副管", 4},     {5, "管理员", 3},  {6, "巡管", 2},     {10, "房主", 1},
                         {21, "称号甲", 30}, {22, "称号乙", 31}, {23, "称号丙", 32}, {24, "礼物之星", 33},
                         {30, "金牌", 25},   {50, "VIP五十", 22}, {51, "VIP五一", 20}, {60, "紫钻", 10}};

// A whole state packet (31015 or 31018) from a record: id, then the
// record's 76-byte state part.
std::vector<Byte> StatePacket(Cardinal cmd, const TRoomUserInfo& u) {
  std::vector<Byte> p = Pk(cmd, 92);
  PutU32(p, 12, u.UserID);
  const auto rec = u.Bytes();
  std::copy(rec.begin() + TRoomUserInfo::StateOffset,
            rec.begin() + TRoomUserInfo::StateOffset + TRoomUserInfo::StateSize, p.begin() + 16);
  return p;
}

std::vector<int> Rows(TvgVclVirtualTree* t) {
  std::vector<int> r;
  for (int i = 0; t && i < t->RowCount(); ++i) r.push_back(t->RowID(i));
  return r;
}

UnicodeString Caption(TvgVisualObject* tab) {
  auto* b = dynamic_cast<TvgTextControlBase*>(tab);
  return b ? b->Text() : UnicodeString();
}

class UserListTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The row pictures, before the room window loads its operator icons.
    std::filesystem::copy(ROWICONS_DIR, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    plat::ClearPathCache();
  }
  void TearDown() override {
    peer.reset();
    PicMng = nullptr;
    pics.reset();
    RoomTest::TearDown();
  }

  // The groups and the room rights (right 23 for the own group when
  // seeHidden), then a room entered with the given user list.
  void Enter(const std::string& usersJson = R"([{"id": 10001, "nick": "小明", "type": 2}])",
             bool seeHidden = false, const std::vector<std::string>& more = {}) {
    Open();
    pics = std::make_unique<TPicMng>(plat::AppPath());
    PicMng = pics.get();
    const std::span<Byte> img(Common->DbConfig);
    dbconfig::PutU32(img, dbconfig::kUserGroups.Offset, static_cast<Cardinal>(std::size(kGroups)));
    for (std::size_t i = 0; i < std::size(kGroups); ++i) {
      TUserGroupInfo g;
      g.Id = kGroups[i].id;
      g.Name.Set(kGroups[i].name);
      g.SortIndex = kGroups[i].sort;
      g.Write(img.subspan(dbconfig::kUserGroups.Offset + 4 + i * TUserGroupInfo::Size, TUserGroupInfo::Size));
    }
    dbconfig::PutU32(img, dbconfig::kRoomRights.Offset, 1);
    img[dbconfig::kRoomRights.Offset + 4] = 2;  // the own user's group
    img[dbconfig::kRoomRights.Offset + 5] = 23;
    img[dbconfig::kRoomRights.Offset + 6] = seeHidden ? 1 : 0;
    std::vector<std::string> a = {"--users-json", usersJson};
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(kHost, a);
    EnterAndSettle(*peer, kHost);
  }
  TList& Part() { return Room().UserList(); }
  TUserMng& Users() { return hall->UserMng(); }
  std::vector<int> UserRows() { return Rows(Part().UserTree()); }
  std::vector<int> MngRows() { return Rows(Part().MngTree()); }
  std::vector<int> MicRows() { return Rows(Part().MicTree()); }
  void Arrive(const std::vector<TRoomUserInfo>& users) { Dispatch(UsersPacket(31013, users)); }
  void SetFind(const std::string& text) {
    auto* find = dynamic_cast<TvgTextBox*>(Skin().E_Find);
    ASSERT_NE(find, nullptr);
    find->SetText(plat::FromUtf8(text));
  }
  // One row drawn as the list draws it, 216 pixels wide.
  plat::TBitmap32 Draw(Cardinal id, int index = 0, bool selected = false, int height = TList::kRowHeight) {
    plat::TBitmap32 b(216, height);
    Tv2PaintInfo info;
    info.Index = index;
    info.ID = static_cast<int>(id);
    info.IsSel = selected;
    info.Buffer = &b;
    Part().DrawRow(info);
    return b;
  }
  // The window point of a list's row (x from the row's left, y from its top).
  void RowPoint(TvgVclVirtualTree* t, int row, int x, int y, int& wx, int& wy) {
    const plat::Rect r = t->Tree().RowRect(row);
    wx = r.Left + x;
    wy = r.Top + y;
    t->Tree().ClientToScreen(wx, wy);
    wx -= Room().GetWindow().Bounds().Left;
    wy -= Room().GetWindow().Bounds().Top;
  }

  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<TPicMng> pics;
};

TRoomUserInfo Rec(Cardinal id, Byte type, Byte vip = 0, Byte role = 0, Byte mystery = 0) {
  TRoomUserInfo u = User(id, ("u" + std::to_string(id)).c_str());
  u.UserType = type;
  u.VipType = vip;
  u.RoomRole = role;
  u.Mystery = mystery;
  return u;
}

// ---- The plain scan -----------------------------------------------------------------------

// The lists as the rules say, by a scan over the user table's present keys.
class PlainLists {
 public:
  PlainLists(const TUserMng& users, const TUserGroupMng& groups, const TRoomCmdMng& rights, Cardinal own)
      : FUsers(users), FGroups(groups), FRights(rights), FOwn(own) {}
  std::vector<int> users, mngs;
  std::size_t userCaption = 0, mngCaption = 0;

  bool Listed(Cardinal id) const {
    TRoomUserInfo u;
    return FUsers.GetUser(id, u) && (id == FOwn || u.Mystery == 0 || FRights.CanDo(23));
  }
  void Add(std::vector<int>& list, Cardinal id) const {
    if (!Listed(id) || std::find(list.begin(), list.end(), static_cast<int>(id)) != list.end()) return;
    const auto key = Key(id);
    std::size_t at = 0;
    for (; at < list.size(); ++at) {
      TRoomUserInfo row;
      if (!FUsers.GetUser(static_cast<Cardinal>(list[at]), row)) {
        at = list.size();
        break;
      }
      if (key < Key(static_cast<Cardinal>(list[at]))) break;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(id));
  }
  static void Remove(std::vector<int>& list, Cardinal id) {
    list.erase(std::remove(list.begin(), list.end(), static_cast<int>(id)), list.end());
  }
  void Captions() {
    userCaption = users.size();
    mngCaption = mngs.size();
  }
  // The room window hands on each packet after updating the user table;
  // a departure leaves the table after the lists.
  void Packet(const std::vector<Byte>& p) {
    const Cardinal cmd = dbconfig::GetU32(p, 0);
    if (cmd == 31012 || cmd == 31013) {
      const std::size_t n = dbconfig::GetU16(p, 12);
      for (std::size_t i = 0; i < n; ++i) {
        const Integer id = dbconfig::GetI32(p, 14 + 129 * i);
        if (id <= 0) continue;
        Add(users, static_cast<Cardinal>(id));
        if (FUsers.IsMng(static_cast<Cardinal>(id))) Add(mngs, static_cast<Cardinal>(id));
      }
      Captions();
    } else if (cmd == 31014) {
      Remove(users, dbconfig::GetU32(p, 12));
      Remove(mngs, dbconfig::GetU32(p, 12));
      Captions();
    } else if (cmd == 31015) {
      const Cardinal id = dbconfig::GetU32(p, 12);
      if (p[59] == 0) Add(users, id);
      else if (!Listed(id)) {
        Remove(users, id);
        Remove(mngs, id);
      }
      if (FUsers.IsMng(id)) Add(mngs, id);
      else Remove(mngs, id);
      Captions();
    } else if (cmd == 31018) {
      const Cardinal id = dbconfig::GetU32(p, 12);
      Remove(users, id);
      Remove(mngs, id);
      Add(users, id);
      if (FUsers.IsMng(id)) Add(mngs, id);
    }
  }

 private:
  std::array<int, 5> Key(Cardinal id) const {
    TRoomUserInfo u;
    FUsers.GetUser(id, u);
    return {FGroups.GetMinSortIndex(u.UserType, u.VipType, u.TitleType, u.RoomRole), FGroups.GetSortIndex(u.UserType),
            FGroups.GetSortIndex(u.VipType), FGroups.GetSortIndex(u.RoomRole), static_cast<int>(id)};
  }
  const TUserMng& FUsers;
  const TUserGroupMng& FGroups;
  const TRoomCmdMng& FRights;
  Cardinal FOwn;
};

// A user of random groups; some groups are not in the table (sort 99).
TRoomUserInfo RandomUser(std::mt19937& rnd, Cardinal id) {
  auto pick = [&](std::initializer_list<Byte> from) {
    return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rnd));
  };
  TRoomUserInfo u = Rec(id, pick({1, 2, 2, 3, 7}), pick({0, 0, 50, 51, 60}), pick({0, 0, 0, 3, 4, 5, 10, 12}));
  u.TitleType = pick({0, 0, 21, 24, 30});
  u.MngType = pick({0, 0, 1, 2});
  u.Mystery = pick({0, 0, 0, 0, 0, 1});
  return u;
}

TEST_F(UserListTest, SeededSequencesEqualThePlainScan) {
  Enter(R"([{"id": 10001, "nick": "小明", "type": 2}])", false);
  bool sawDisorder = false;
  std::size_t orderedInsertsOverTen = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rnd(seed);
    // Half the seeds may see hidden users.
    std::array<Byte, 7> rights = {1, 0, 0, 0, 2, 23, static_cast<Byte>(seed % 2)};
    Room().Tables().RoomCmds.LoadFromBuf(rights);
    Part().ClearLists();
    PlainLists plain(Users(), Room().Tables().Groups, Room().Tables().RoomCmds, kUser);
    std::vector<Cardinal> known;
    std::set<Cardinal> used;
    auto fresh = [&] {
      Cardinal id = 0;
      while (!used.insert(id = std::uniform_int_distribution<Cardinal>(20000, 99999)(rnd)).second) {
      }
      return id;
    };
    auto send = [&](const std::vector<Byte>& p) {
      const bool ordered = Part().UserListOrdered();
      const std::size_t rows = UserRows().size();
      Dispatch(p);
      plain.Packet(p);
      if (ordered && rows > 10) ++orderedInsertsOverTen;
      sawDisorder = sawDisorder || !Part().UserListOrdered();
    };
    // The room's list first (rows of 48), then arrivals, departures and
    // state changes.
    std::vector<TRoomUserInfo> first;
    used.insert(kUser);
    for (int i = 0; i < 15; ++i) first.push_back(RandomUser(rnd, fresh()));
    for (const auto& u : first) known.push_back(u.UserID);
    send(UsersPacket(31012, first));
    for (int op = 0; op < 120; ++op) {
      const int what = std::uniform_int_distribution<int>(0, 9)(rnd);
      if (what <= 2 || known.empty()) {
        std::vector<TRoomUserInfo> arrivals;
        for (int i = std::uniform_int_distribution<int>(1, 3)(rnd); i > 0; --i) arrivals.push_back(RandomUser(rnd, fresh()));
        for (const auto& u : arrivals) known.push_back(u.UserID);
        send(UsersPacket(31013, arrivals));
        continue;
      }
      const std::size_t k = std::uniform_int_distribution<std::size_t>(0, known.size() - 1)(rnd);
      const Cardinal id = known[k];
      TRoomUserInfo u;
      if (what == 3 || !Users().GetUser(id, u)) {
        send(Departure(id));
        known.erase(known.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      const TRoomUserInfo change = RandomUser(rnd, id);
      u.TitleType = change.TitleType;
      u.RoomRole = change.RoomRole;
      u.MngType = change.MngType;
      u.Mystery = change.Mystery;
      send(StatePacket(what <= 7 ? 31015 : 31018, u));
      ASSERT_EQ(UserRows(), plain.users) << "op " << op;
      ASSERT_EQ(MngRows(), plain.mngs) << "op " << op;
    }
    EXPECT_EQ(UserRows(), plain.users);
    EXPECT_EQ(MngRows(), plain.mngs);
    EXPECT_EQ(Text(Caption(Skin().Tab_User)), "全部/" + std::to_string(plain.userCaption));
    EXPECT_EQ(Text(Caption(Skin().Tab_Mng)), "管理/" + std::to_string(plain.mngCaption));
  }
  EXPECT_TRUE(sawDisorder) << "a state change left rows out of order: the scan ran";
  EXPECT_GT(orderedInsertsOverTen, 50u) << "the binary search ran on long lists";
}

// ---- Edge cases ------------------------------------------------------------------------------

TEST_F(UserListTest, HiddenUsersAreListedForThemselvesAndWithRight23) {
  auto users = [](int ownHidden) {
    return R"([{"id": 10001, "nick": "小明", "type": 2, "mystery": )" + std::to_string(ownHidden) +
           R"(}, {"id": 20005, "nick": "藏", "type": 2, "mystery": 1},)"
           R"( {"id": 20006, "nick": "明", "type": 2, "role": 5, "mng": 1}])";
  };
  struct Case {
    const char* what;
    bool right23;
    Byte ownHidden;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"others do not see a hidden user", false, 0, {20006, 10001}},
      {"right 23 sees him", true, 0, {20006, 10001, 20005}},
      {"a hidden user sees himself", false, 1, {20006, 10001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(users(c.ownHidden), c.right23, {"--own-mystery", std::to_string(c.ownHidden)});
    EXPECT_EQ(UserRows(), c.rows);
    EXPECT_EQ(MngRows(), std::vector<int>{20006});
    EXPECT_EQ(Text(Caption(Skin().Tab_User)), "全部/" + std::to_string(c.rows.size()));
    EXPECT_EQ(Text(Caption(Skin().Tab_Mng)), "管理/1");
    if (!c.right23) {
      // Becoming hidden takes the user out of all three lists.
      Dispatch(MicState({0, 0, 0}, 3, {20006, 10001, 20006}));
      ASSERT_EQ(MicRows(), (std::vector<int>{20006, 10001, 20006}));
      TRoomUserInfo u;
      ASSERT_TRUE(Users().GetUser(20006, u));
      u.Mystery = 1;
      Dispatch(StatePacket(31015, u));
      EXPECT_EQ(UserRows(), std::vector<int>{10001});
      EXPECT_TRUE(MngRows().empty());
      EXPECT_EQ(MicRows(), std::vector<int>{10001});
    }
    peer.reset();
    PicMng = nullptr;
    pics.reset();
    hall.reset();
    HallWindows() = THallWindows{};
    Stop();
  }
}

TEST_F(UserListTest, AStateChangeKeepsTheRowAndAStoredStateSortsItAgain) {
  Enter(R"([{"id": 10001, "nick": "小明", "type": 1}, {"id": 20001, "nick": "a", "type": 2},)"
        R"( {"id": 20002, "nick": "b", "type": 2}])",
        false, {"--own-type", "1"});
  ASSERT_EQ(UserRows(), (std::vector<int>{20001, 20002, 10001}));
  TRoomUserInfo u;
  ASSERT_TRUE(Users().GetUser(20002, u));
  u.RoomRole = 10;  // the room owner's group sorts first
  Dispatch(StatePacket(31015, u));
  EXPECT_EQ(UserRows(), (std::vector<int>{20001, 20002, 10001})) << "31015 keeps the row";
  EXPECT_FALSE(Part().UserListOrdered());
  // A new user is placed by the scan, which sees the rows as they stand.
  Arrive({Rec(20003, 2)});
  EXPECT_EQ(UserRows(), (std::vector<int>{20001, 20002, 20003, 10001}));
  Dispatch(StatePacket(31018, u));
  EXPECT_EQ(UserRows(), (std::vector<int>{20002, 20001, 20003, 10001})) << "31018 sorts again";
  EXPECT_TRUE(Part().UserListOrdered());
  EXPECT_EQ(Text(Caption(Skin().Tab_User)), "全部/4");
  // Packets of any other length change nothing.
  std::vector<Byte> longer = StatePacket(31018, Rec(20003, 2, 0, 10));
  longer.push_back(0);
  Dispatch(longer);
  Dispatch(Pk(31014, 17).U32(12, 20001));
  EXPECT_EQ(UserRows(), (std::vector<int>{20002, 20001, 20003, 10001}));
}

TEST_F(UserListTest, TheMicrophoneOrderReadsAtMostEightyIdsAndSkipsZeros) {
  Enter();
  std::vector<Cardinal> order;
  for (Cardinal i = 0; i < 80; ++i) order.push_back(i == 3 ? 0 : 30000 + i);
  Dispatch(MicState({0, 0, 0}, 1000, order));
  EXPECT_EQ(MicRows().size(), 79u);
  EXPECT_EQ(MicRows().back(), 30079);
  EXPECT_EQ(Text(Caption(Skin().Tab_Mic)), "麦序/79");
  Dispatch(MicState({0, 0, 0}, 2, order));
  EXPECT_EQ(MicRows(), (std::vector<int>{30000, 30001}));
  EXPECT_EQ(Text(Caption(Skin().Tab_Mic)), "麦序/2");
}

// ---- Rows ------------------------------------------------------------------------------------

std::uint32_t Argb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }
bool Near(std::uint32_t a, std::uint32_t b, int d) {
  for (int s : {0, 8, 16})
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > d) return false;
  return true;
}
// The colour of family f's picture n in frame k (tests/fixtures/rowicons.py).
std::uint32_t IconColor(int f, int n, int k) { return Argb(f, n, 20 + 30 * k); }
constexpr int kU = 0x20, kU3 = 0x60, kS = 0xA0;

TEST_F(UserListTest, RowBackgroundsFollowSelectionFindAndParity) {
  Enter();
  dm->MajorColor = 0x00336699;  // red in the low byte
  for (Cardinal id : {1234u, 234u, 5u, 2346u}) Arrive({Rec(id, 2)});
  SetFind("12345");
  struct Case {
    const char* what;
    Cardinal id;
    int index;
    bool selected;
    std::uint32_t back;
  };
  const Case cases[] = {
      {"selected", 1234, 0, true, TList::kSelColor},  {"found 1234", 1234, 0, false, TList::kFindColor},
      {"found 234", 234, 1, false, TList::kFindColor}, {"found 5", 5, 2, false, TList::kFindColor},
      {"odd row", 2346, 1, false, TList::kOddColor},   {"even row: the major colour", 2346, 2, false, Argb(0x99, 0x66, 0x33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const plat::TBitmap32 b = Draw(c.id, c.index, c.selected);
    EXPECT_EQ(b.PixelS(5, 2), c.back);
    EXPECT_EQ(b.PixelS(210, 42), c.back);
  }
  SetFind("");
  EXPECT_EQ(Draw(1234, 0).PixelS(5, 2), Argb(0x99, 0x66, 0x33));
  // A user the table does not know: nothing is drawn.
  plat::TBitmap32 none(216, 44);
  none.Clear(0xFF010203u);
  Tv2PaintInfo info;
  info.ID = 99999;
  info.Buffer = &none;
  Part().DrawRow(info);
  EXPECT_EQ(none.PixelS(5, 2), 0xFF010203u);
}

TEST_F(UserListTest, RowPicturesStandWhereTheRulesPutThem) {
  Enter();
  TRoomUserInfo full = Rec(20001, 2, 60, 5);
  full.HeaderIndex = 1500;
  full.TitleSlots = {23, 21, 24};
  full.GiftStarID = 3;
  full.IconGroups = {30, 0, 51, 10};
  full.MicState = 3;
  full.MngIconIndex = 1;
  full.SealID = 201;
  TRoomUserInfo plainUser = Rec(20002, 2, 50, 6);  // VIP 50: no level icon
  plainUser.SealID = 200;                          // seal 0: none
  TRoomUserInfo roles[] = {Rec(20003, 2, 0, 3), Rec(20004, 3, 0, 3), Rec(20005, 3, 0, 10), Rec(20006, 1, 0, 14),
                           Rec(20007, 1, 0, 3)};
  roles[1].MngType = 2;
  roles[4].MngType = 1;
  Arrive({full, plainUser, roles[0], roles[1], roles[2], roles[3], roles[4]});
  const int k = Part().Timer().Tag % TList::kFrames;
  const plat::TBitmap32 a = Draw(20001, 1);
  // Face, stretched into (20, 9)-(50, 39).
  EXPECT_EQ(a.PixelS(20, 9), Argb(0x30, 0x90, 0x30));
  EXPECT_EQ(a.PixelS(49, 38), Argb(0x30, 0x90, 0x30));
  EXPECT_EQ(a.PixelS(50, 24), TList::kOddColor);
  // The top row from 168 leftwards: gift star, title 23, title 21, then
  // the icon groups that are set. White is left out.
  const std::pair<int, std::uint32_t> top[] = {{168, IconColor(kS, 3, k)},   {151, IconColor(kU3, 23, k)},
                                               {134, IconColor(kU3, 21, k)}, {117, IconColor(kU, 30, k)},
                                               {100, IconColor(kU, 51, k)},  {83, IconColor(kU, 10, k)}};
  for (const auto& [x, colour] : top) {
    EXPECT_EQ(a.PixelS(x + 8, 5 + 3), colour) << x;  // above the seal
    EXPECT_EQ(a.PixelS(x + 1, 5 + 1), TList::kOddColor) << x << ": white is transparent";
  }
  // Level: the VIP type (60) over the user type.
  EXPECT_EQ(a.PixelS(2 + 8, 15 + 8), IconColor(kU, 60, k));
  // Second row: the microphone (state 3), then operator 5 with its icon 1.
  EXPECT_EQ(a.PixelS(168 + 6, 26 + 6), Argb(0xC0, 1, 0x10));
  EXPECT_EQ(a.PixelS(151 + 6, 26 + 6), Argb(0xD0, 1, 0x10));
  // Seal 201 is picture 1 (20 x 14) at width - 20 - 36, y 10, laid over
  // at alpha 180.
  EXPECT_TRUE(Near(a.PixelS(216 - 20 - 36 + 6, 10 + 11), plat::BlendPixel(Argb(0xE0, 0x40, 0x40), TList::kOddColor, 180), 2));
  EXPECT_EQ(a.PixelS(216 - 20 - 36 - 1, 10 + 11), TList::kOddColor);
  EXPECT_EQ(a.PixelS(216 - 36, 10 + 11), TList::kOddColor);

  const plat::TBitmap32 b = Draw(20002, 1);
  EXPECT_EQ(b.PixelS(2 + 8, 15 + 8), TList::kOddColor) << "VIP 50: no level icon";
  EXPECT_EQ(b.PixelS(168 + 6, 26 + 6), Argb(0xD0, 2, 0x10)) << "no microphone: operator 6 first";
  EXPECT_EQ(b.PixelS(216 - 20 - 36 + 6, 10 + 11), TList::kOddColor) << "seal 200 is none";
  EXPECT_EQ(b.PixelS(168 + 8, 5 + 8), TList::kOddColor) << "no top icons";
  // Role icons of other roles: user type 2 gives u3_2; room role above 4
  // its own; manager types 3 and 4; 14 none.
  const std::pair<Cardinal, std::uint32_t> role[] = {{20003, IconColor(kU3, 2, k)},
                                                    {20004, IconColor(kU3, 4, k)},
                                                    {20005, IconColor(kU3, 10, k)},
                                                    {20006, TList::kOddColor},
                                                    {20007, IconColor(kU3, 3, k)}};
  for (const auto& [id, colour] : role) EXPECT_EQ(Draw(id, 1).PixelS(168 + 8, 26 + 8), colour) << id;
  // A level icon needs the user type's picture: user type 1's level is
  // drawn, a type without a picture draws none.
  EXPECT_EQ(Draw(20006, 1).PixelS(2 + 8, 15 + 8), IconColor(kU, 1, k));
}

TEST_F(UserListTest, AnimatedIconsShowSixFramesOverSixTicks) {
  Enter();
  Arrive({Rec(20001, 2)});
  ASSERT_TRUE(Part().Timer().GetEnabled()) << "the first user list starts the animation";
  EXPECT_EQ(Part().Timer().GetInterval(), TList::kTickMs);
  std::set<std::uint32_t> seen;
  for (int tick = 0; tick < 6; ++tick) {
    const Integer tag = Part().Timer().Tag;
    ASSERT_TRUE(Pump([&] { return Part().Timer().Tag != tag; }));
    const Integer now = Part().Timer().Tag;
    EXPECT_EQ(now, tag + 1);
    const std::uint32_t level = Draw(20001, 1).PixelS(2 + 8, 15 + 8);
    EXPECT_EQ(level, IconColor(kU, 2, now % 6)) << now;
    seen.insert(level);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(UserListTest, TextTakesTheColourOfTheLastGroupTheRulePicks) {
  Enter();
  // Each group a colour far from the others (red in the low byte).
  auto& colors = Common->ConfigMng->UserListColor;
  const std::map<int, TColor> configured = {{1, 0x0000FF}, {2, 0x00C000}, {5, 0xFF0000}, {22, 0xC000C0}, {51, 0x0060C0}};
  for (const auto& [g, c] : configured) colors[static_cast<std::size_t>(g)] = c;
  auto rgb = [&](int g) {
    const auto c = static_cast<std::uint32_t>(configured.at(g));
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  struct Case {
    const char* what;
    TRoomUserInfo u;
    int group;
  };
  TRoomUserInfo title = Rec(20004, 1, 0, 0);
  title.TitleType = 22;
  TRoomUserInfo beyond = Rec(20005, 5, 250, 220);
  TRoomUserInfo beyondType = Rec(20006, 201, 0, 0);
  const Case cases[] = {
      {"user type", Rec(20001, 1), 1},
      {"room role over type 1", Rec(20002, 1, 0, 5), 5},
      {"user type above 1 again", Rec(20003, 2, 0, 5), 2},
      {"title 21..24", title, 22},
      {"VIP above 50 last", Rec(20007, 2, 51, 5), 51},
      {"groups of 200 and more are passed over", beyond, 5},
      {"no group: black", beyondType, -1},
  };
  for (const Case& c : cases) Arrive({c.u});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const plat::TBitmap32 b = Draw(c.u.UserID, 1);
    const std::uint32_t want = c.group < 0 ? 0xFF000000u : rgb(c.group);
    int hits = 0;
    for (int y = 9; y < 40; ++y)
      for (int x = 52; x < 100; ++x) hits += Near(b.PixelS(x, y), want, 40);
    EXPECT_GT(hits, 3);
  }
}

// The program folder the build makes: every role, title and gift-star sign
// the rows name, the seals, and the list colours of the configuration.
TEST(UserListAssets, TheProgramFolderHoldsTheRowPictures) {
  TPicMng pics(std::string(DUNSO_BINARY_DIR) + "/app/");
  plat::TBitmap32* b = nullptr;
  for (int n : {2, 3, 4, 10, 12, 16, 21, 22, 23}) {
    EXPECT_TRUE(pics.GetU3Gif(n, 0, b) && b && b->Width == 16 && b->Height == 16) << "u3_" << n;
  }
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(pics.GetSGif(n, 0, b) && b && b->Width == 16) << "s_" << n;
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(pics.GetSeal(n, b) && b && !b->Empty()) << "seal " << n;
  const std::string set = fixture::ReadFile(std::string(DUNSO_BINARY_DIR) + "/app/Config/set.xml");
  for (int g : {0, 1, 2, 5, 10, 21, 51, 60})
    EXPECT_NE(set.find("<UserType" + std::to_string(g) + " RGB=\"#"), std::string::npos) << g;
}

TEST_F(UserListTest, AHiddenUsersNameIsItalic) {
  Enter();
  TRoomUserInfo plain = User(20001, "同名");
  TRoomUserInfo hidden = User(20002, "同名");
  plain.UserType = hidden.UserType = 2;
  hidden.Mystery = 1;
  Arrive({plain});
  Dispatch(UsersPacket(31012, {hidden}));  // the room's list carries hidden users
  ASSERT_TRUE(Users().HasUser(20002));
  // The same name drawn upright and slanted: the name rows differ, the
  // background does not.
  const plat::TBitmap32 a = Draw(20001, 1), b = Draw(20002, 1);
  int differ = 0;
  for (int y = 9; y < 25; ++y)
    for (int x = 52; x < 100; ++x) differ += a.PixelS(x, y) != b.PixelS(x, y);
  EXPECT_GT(differ, 10);
  EXPECT_EQ(a.PixelS(5, 2), b.PixelS(5, 2));
}

// ---- Tooltips, the card, the mouse ------------------------------------------------------------

TEST_F(UserListTest, TooltipsFollowTheColumnsOfTheRow) {
  Enter();
  Arrive({Rec(20001, 2, 60), Rec(20002, 2, 50)});
  struct Case {
    Cardinal id;
    int x, y;
    const char* tip;
  };
  const std::string title = Text(Users().GetFullTitle(20001));
  const Case cases[] = {{20001, 5, 5, "紫钻"}, {20002, 5, 5, ""},    {20001, 19, 30, "会员"}, {20001, 5, 21, ""},
                        {20001, 21, 10, "u20001"}, {20001, 125, 40, "u20001"}, {20001, 126, 10, title.c_str()},
                        {20001, 180, 10, title.c_str()}, {20001, 181, 10, ""}, {20001, 20, 10, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(Text(Part().TooltipAt(c.id, c.x, c.y)), c.tip) << c.id << " at " << c.x << "," << c.y;
  // The pointer over the nickname gives the shared hint window its text.
  Room().Show();
  TvgVclVirtualTree* t = Part().UserTree();
  const int row = t->Find(20001);
  ASSERT_GE(row, 0);
  int wx = 0, wy = 0;
  RowPoint(t, row, 60, 20, wx, wy);
  plat::headless::MouseMove(Room().GetWindow(), wx, wy);
  EXPECT_EQ(Text(v2HintWindow().d2Hint()), "u20001");
}

TEST_F(UserListTest, MouseDownSelectsRecordsTheOrderAndOpensTheMenuAndCard) {
  Enter();
  TRoomUserInfo hidden = Rec(20009, 2, 0, 0, 1);
  Arrive({Rec(20001, 2), Rec(20002, 2), Rec(20003, 2)});
  // A hidden user the room list carries: known, but in no list of ours.
  // (The window then asks for the microphone state; its answer is waited
  // for, so that it does not clear the order below.)
  const std::size_t orders = dm->RoomCalls().CallsOf("SetMicOrderMenu").size();
  Dispatch(UsersPacket(31012, {hidden}));
  ASSERT_TRUE(Pump([&] { return dm->RoomCalls().CallsOf("SetMicOrderMenu").size() > orders; }));
  ASSERT_TRUE(Users().HasUser(20009));
  Dispatch(MicState({0, 0, 0}, 3, {20003, 20009, 20001}));
  ASSERT_EQ(MicRows(), (std::vector<int>{20003, 20009, 20001}));
  Room().Show();
  Part().ShowUserTab();
  TvgVclVirtualTree* users = Part().UserTree();
  TvgVclVirtualTree* mics = Part().MicTree();
  plat::Window& w = Room().GetWindow();
  int wx = 0, wy = 0;

  // A right click on the order: its place and length, then the user menu
  // 10 pixels below the pointer.
  RowPoint(mics, 1, 100, 10, wx, wy);
  plat::headless::MouseDown(w, plat::MouseButton::Right, wx, wy);
  plat::headless::MouseUp(w, plat::MouseButton::Right, wx, wy);
  EXPECT_EQ(Common->SelUserID, 20009u);
  EXPECT_EQ(Common->SelMicOrderIndex, 1);
  EXPECT_EQ(Common->MicOrderCount, 3);
  EXPECT_TRUE(dm->pop_User.IsOpen());
  int px = 0, py = 0;
  plat::PointerPos(px, py);
  EXPECT_EQ(dm->pop_User.PopupX(), px);
  EXPECT_EQ(dm->pop_User.PopupY(), py + TList::kMenuBelow);
  dm->pop_User.Close();
  // Elsewhere the place is -1.
  RowPoint(users, users->Find(20002), 100, 10, wx, wy);
  plat::headless::MouseDown(w, plat::MouseButton::Right, wx, wy);
  plat::headless::MouseUp(w, plat::MouseButton::Right, wx, wy);
  EXPECT_EQ(Common->SelMicOrderIndex, -1);
  EXPECT_EQ(Common->SelUserID, 20002u);
  dm->pop_User.Close();
  EXPECT_EQ(Part().HintForm(), nullptr) << "a right click shows no card";

  // A left click on a face: the card at the top-right corner of the
  // user's row in List_User.
  const int row = users->Find(20001);
  RowPoint(users, row, 30, 20, wx, wy);
  plat::headless::Click(w, wx, wy);
  ASSERT_NE(Part().HintForm(), nullptr);
  TfrmUserHintForm& card = *Part().HintForm();
  EXPECT_TRUE(card.Visible());
  EXPECT_EQ(Part().HintUserID(), 20001u);
  EXPECT_EQ(users->GetSelected_ID(), 20001);
  int cx = users->Tree().RowRect(users->GetSelected_Index()).Right, cy = users->Tree().RowRect(users->GetSelected_Index()).Top;
  users->Tree().ClientToScreen(cx, cy);
  EXPECT_EQ(card.GetWindow().Bounds().Left, cx);
  EXPECT_EQ(card.GetWindow().Bounds().Top, cy);
  // Past the face: no card change.
  RowPoint(users, users->Find(20002), 80, 20, wx, wy);
  plat::headless::Click(w, wx, wy);
  EXPECT_EQ(Part().HintUserID(), 20001u);
  // The pointer over another user's row hides the card.
  plat::headless::MouseMove(w, wx, wy);
  EXPECT_FALSE(card.Visible());
  // A user without a row in List_User: the card at the clicked row.
  RowPoint(mics, 1, 30, 20, wx, wy);
  plat::headless::Click(w, wx, wy);
  EXPECT_EQ(Part().HintUserID(), 20009u);
  EXPECT_TRUE(card.Visible());
  cx = mics->Tree().RowRect(1).Right;
  cy = mics->Tree().RowRect(1).Top;
  mics->Tree().ClientToScreen(cx, cy);
  EXPECT_EQ(card.GetWindow().Bounds().Left, cx);
  EXPECT_EQ(card.GetWindow().Bounds().Top, cy);
  // The same user again while the card shows: it stays where it is.
  RowPoint(mics, 0, 30, 20, wx, wy);
  Dispatch(MicState({0, 0, 0}, 3, {20009, 20003, 20001}));
  plat::headless::Click(w, wx, wy);
  EXPECT_EQ(card.GetWindow().Bounds().Top, cy);
}

TEST_F(UserListTest, TabsSwitchTheListsAndCaptionsCountTheRows) {
  Enter(R"([{"id": 10001, "nick": "小明", "type": 2}, {"id": 20001, "nick": "管", "type": 2, "role": 5, "mng": 1}])");
  EXPECT_EQ(Text(Caption(Skin().Tab_User)), "全部/2");
  EXPECT_EQ(Text(Caption(Skin().Tab_Mng)), "管理/1");
  auto pressed = [](TvgVisualObject* o) { return dynamic_cast<TvgCustomButton*>(o)->IsPressed(); };
  Skin().Tab_Mng->Click();
  EXPECT_TRUE(pressed(Skin().Tab_Mng));
  EXPECT_FALSE(pressed(Skin().Tab_User));
  EXPECT_FALSE(pressed(Skin().Tab_Mic));
  EXPECT_TRUE(Skin().List_Mng->Visible());
  EXPECT_FALSE(Skin().List_User->Visible());
  Skin().Tab_User->Click();
  EXPECT_TRUE(pressed(Skin().Tab_User));
  EXPECT_FALSE(pressed(Skin().Tab_Mng));
  EXPECT_TRUE(Skin().List_User->Visible());
  EXPECT_FALSE(Skin().List_Mng->Visible());
  // Leaving empties the users' and managers' lists, not the order.
  Dispatch(MicState({0, 0, 0}, 1, {20001}));
  Room().ResetParts();
  EXPECT_TRUE(UserRows().empty());
  EXPECT_TRUE(MngRows().empty());
  EXPECT_EQ(MicRows(), std::vector<int>{20001});
}

}  // namespace
