// The room's popup menus against the scripted room server
// (tests/peers/room_server.py on 127.0.0.191-199), in a room entered on the
// manual loop: what each preparation shows for the user it is opened on,
// what each choice sends (as the server decodes it, with only the room
// commands the test allows), the hints, the display filters kept through
// UserSet.xml, the quick replies file, and choices that come after their
// user left or the right went away.
#include <fstream>
#include <optional>

#include "clipboard.h"
#include "dialogs.h"
#include "room_fixture.h"
#include "uCommon.h"
#include "uDm.h"
#include "uRoomOpeners.h"
#include "vg_menustyler.h"

using namespace roomfix;

namespace {

constexpr Cardinal kOther = 20000, kGuard = 20001;
// The own user's room role that holds the rights, and the other users' type.
constexpr Byte kOwnRole = 10, kTargetType = 1;

class RoomMenusTest : public RoomTest {
 protected:
  void TearDown() override {
    // No request the menus sent was malformed or a room command the test
    // did not allow.
    if (peer) {
      for (unsigned cmd : {34001u, 33002u, 33004u, 33005u, 45001u, 41034u, 46001u, 42001u, 10105u})
        for (const auto& l : peer->Received(cmd)) EXPECT_NE(l.find(kNoErrors), std::string::npos) << l;
    }
    peer.reset();
    RoomTest::TearDown();
  }

  // Room rights (own role) and manager rights (own role on the users of
  // type 1), then the room with users 20000 (type 1) and 20001 (type 2),
  // and the own user given its role.
  void EnterRoom(int host, const std::string& roomcmds, const std::vector<Cardinal>& roomRights,
                 const std::vector<Cardinal>& mngRights, const std::vector<std::string>& more = {}) {
    Open();
    const std::span<Byte> img(Common->DbConfig);
    dbconfig::PutU32(img, dbconfig::kRoomRights.Offset, static_cast<Cardinal>(roomRights.size()));
    for (std::size_t i = 0; i < roomRights.size(); ++i) {
      Byte* r = img.data() + dbconfig::kRoomRights.Offset + 4 + 3 * i;
      r[0] = kOwnRole;
      r[1] = static_cast<Byte>(roomRights[i]);
      r[2] = 1;
    }
    // On members, and on them as temporary managers (room role 3).
    dbconfig::PutU32(img, dbconfig::kMngRights.Offset, static_cast<Cardinal>(2 * mngRights.size()));
    for (std::size_t i = 0; i < 2 * mngRights.size(); ++i) {
      Byte* r = img.data() + dbconfig::kMngRights.Offset + 4 + 4 * i;
      r[0] = kOwnRole;
      r[1] = static_cast<Byte>(mngRights[i / 2]);
      r[2] = i % 2 ? 3 : kTargetType;
      r[3] = 1;
    }
    std::vector<std::string> a = {"--users-json",
                                  "[{\"id\": 20000, \"nick\": \"小红\", \"type\": 1}, "
                                  "{\"id\": 20001, \"nick\": \"守卫\", \"type\": 2}]",
                                  "--roomcmds", roomcmds};
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(host, a);
    EnterAndSettle(*peer, host);
    SetState(kUser, "\"type\": 2, \"role\": 10");
  }

  TUserMng& Users() { return Room().Tables().Users; }
  TRoomUserInfo Rec(Cardinal id) {
    TRoomUserInfo r;
    Users().GetUser(id, r);
    return r;
  }
  // A user's state part as the server pushes it (31015), applied.
  void SetState(Cardinal id, const std::string& fields) {
    const std::string nick = id == kUser ? "小明" : id == kOther ? "小红" : "守卫";
    peer->Control("{\"push\": \"state\", \"user\": {\"id\": " + std::to_string(id) + ", \"nick\": \"" + nick +
                  "\", " + fields + "}}");
    ASSERT_TRUE(Pump([&] { return StateSeen(id, fields); })) << fields;
  }
  bool StateSeen(Cardinal id, const std::string& fields) {
    const TRoomUserInfo r = Rec(id);
    // A field the push leaves out is zero (the room role: as it comes).
    auto want = [&](const char* key, int value, bool anyIfAbsent = false) {
      const std::string k = std::string("\"") + key + "\": ";
      const auto at = fields.find(k);
      if (at == std::string::npos) return anyIfAbsent || value == 0;
      return std::stoi(fields.substr(at + k.size())) == value;
    };
    return want("role", r.RoomRole, true) && want("mic", r.MicState) && want("mng", r.MngType) &&
           want("mystery", r.Mystery) && want("refuse_mic", r.RefuseMic);
  }

  plat::MenuItem& It(const char16_t* name) {
    plat::MenuItem* i = dm->FindItem(name);
    if (!i) throw std::runtime_error("no item " + plat::ToUtf8(name));
    return *i;
  }
  // Opens the user menu on a user, as the user list does.
  void PopUser(Cardinal id, Integer orderIndex = -1, Integer orderCount = 0) {
    Common->SelUserID = id;
    Common->SelMicOrderIndex = orderIndex;
    Common->MicOrderCount = orderCount;
    dm->pop_User.Popup(100, 100);
  }
  // Chooses a shown item of an open menu and lets its click run.
  bool Choose(plat::PopupMenu& m, plat::MenuItem& item) {
    if (!item.Visible || !m.Choose(&item)) return false;
    manualpump::PumpFor(20);
    return true;
  }
  // Room commands of a code the server received.
  std::size_t Cmds(int code, Cardinal target, Cardinal arg1 = 0) {
    return CountWith(*peer, 34001, {"\"code\": " + std::to_string(code) + ",",
                                    "\"target\": " + std::to_string(target) + ",",
                                    "\"arg1\": " + std::to_string(arg1) + ","});
  }
  // Waits for a request that carries every piece.
  bool Got(unsigned cmd, const std::vector<std::string>& pieces, std::size_t n = 1) {
    return Pump([&] { return CountWith(*peer, cmd, pieces) >= n; });
  }
  // Everything sent before this has reached the server: a marker command
  // (the microphone-control state) sent now has arrived.
  void Flush() {
    const std::size_t n = Cmds(30, kUser);
    dm->SendMicControlState();
    ASSERT_TRUE(Pump([&] { return Cmds(30, kUser) > n; }));
  }

  bool Logged(const std::string& piece) {
    for (const auto& l : log.Lines())
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<TNetPeer> peer;
};

// ---- Preparation -------------------------------------------------------------

struct Prep {
  const char* what;
  bool self;
  std::string state;  // the user's state fields
  bool muted;
  Integer orderIndex, orderCount;
  std::vector<const char16_t*> shown, hidden, enabled, disabled;
  std::vector<std::pair<const char16_t*, const char16_t*>> captions;
};

TEST_F(RoomMenusTest, TheUserMenuShowsWhatTheRightsAndTheUsersStateAllow) {
  EnterRoom(191, "[[30, 10001]]", {5, 10, 11, 15}, {1, 2, 3, 4, 5, 8, 9, 13});
  const std::vector<Prep> cases = {
      {"self", true, "\"type\": 2, \"role\": 10", false, -1, 0,
       {u"N_Hide_ED", u"N_AddToMic_Pub1", u"N_PutToPMic", u"N_Mic_Cancel"},
       {u"N_Seal", u"N_TransMoney", u"N_NoChat", u"N_NoChat_", u"N_ReqChat", u"N_User_SetFixedMng", u"N_OpenPVideo",
        u"N_Drop"},
       {},
       {},
       {{u"N_UserInfo", u"修改我的资料"}, {u"N_Hide_ED", u"隐身"}}},
      {"self hidden", true, "\"type\": 2, \"role\": 10, \"mystery\": 1", false, -1, 0, {u"N_Hide_ED"}, {}, {}, {},
       {{u"N_Hide_ED", u"显身"}}},
      {"other, off the microphone", false, "\"type\": 1", false, -1, 0,
       {u"N_Seal", u"N_TransMoney", u"N_NoChat", u"N_AddToMic_Pub1", u"N_AddToMicList", u"N_Drop", u"N_Drop_No",
        u"N_Drop_Computer", u"N_AddToBlankList", u"N_Chat_ED", u"N_TempMng_ED", u"N_GetUserIPAddr",
        u"N_User_SetFixedMng", u"N_ReqChat"},
       {u"N_Hide_ED", u"N_OpenPVideo", u"N_MicOrderUp", u"N_MicOrderDown"},
       {u"N_AddToMic_Pub1", u"N_PutToPMic", u"N_AddToMic_First", u"N_AddToMicList", u"N_ReqChat", u"N_TempMng_ED"},
       {u"N_Mic_Replace", u"N_Mic_Cancel"},
       {{u"N_UserInfo", u"小红(20000)"}, {u"N_NoChat", u"禁止和我聊天"}, {u"N_Chat_ED", u"禁止发言"},
        {u"N_TempMng_ED", u"设为临时管理"}}},
      {"other on the second public microphone", false, "\"type\": 1, \"mic\": 3", false, -1, 0, {u"N_Mic_Replace"}, {},
       {u"N_Mic_Replace", u"N_Mic_Cancel"}, {u"N_AddToMic_Pub1", u"N_AddToMic_First", u"N_PutToPMic"}, {}},
      {"other on a private microphone", false, "\"type\": 1, \"mic\": 6", false, -1, 0, {u"N_OpenPVideo"}, {},
       {u"N_Mic_Cancel"}, {u"N_Mic_Replace"}, {}},
      {"hidden other", false, "\"type\": 1, \"mystery\": 1", false, -1, 0, {u"N_AddToMic_Pub1"},
       {u"N_AddToMicList", u"N_Mic_Replace", u"N_Mic_Cancel", u"N_ReqChat"},
       {}, {u"N_AddToMic_Pub1", u"N_AddToMic_First"}, {}},
      {"muted temporary manager", false, "\"type\": 1, \"mng\": 1", true, -1, 0, {}, {},
       {u"N_TempMng_ED"}, {}, {{u"N_Chat_ED", u"允许发言"}, {u"N_TempMng_ED", u"取消临时管理"}}},
      {"fixed manager", false, "\"type\": 1, \"mng\": 2", false, -1, 0, {}, {u"N_User_SetFixedMng"}, {},
       {u"N_TempMng_ED"}, {}},
      {"second in the order", false, "\"type\": 1, \"mic\": 1", false, 1, 3,
       {u"N_MicOrderMoveToFirst", u"N_MicOrderUp", u"N_MicOrderDown"}, {}, {}, {}, {}},
      {"last in the order", false, "\"type\": 1, \"mic\": 1", false, 2, 3, {u"N_MicOrderUp"}, {u"N_MicOrderDown"}, {}, {},
       {}},
      {"first in the order", false, "\"type\": 1, \"mic\": 1", false, 0, 3, {u"N_MicOrderDown"},
       {u"N_MicOrderMoveToFirst", u"N_MicOrderUp"}, {}, {}, {}},
  };
  for (const Prep& c : cases) {
    SCOPED_TRACE(c.what);
    const Cardinal id = c.self ? kUser : kOther;
    SetState(id, c.state);
    if (c.muted) {
      // The muted byte is not among the keys the peer's state push takes:
      // the table is given it directly.
      TRoomUserInfo r = Rec(id);
      r.Muted = 1;
      Users().SetUserInfo(r);
    }
    PopUser(id, c.orderIndex, c.orderCount);
    for (auto* n : c.shown) EXPECT_TRUE(It(n).Visible) << Text(n);
    for (auto* n : c.hidden) EXPECT_FALSE(It(n).Visible) << Text(n);
    for (auto* n : c.enabled) EXPECT_TRUE(It(n).Enabled) << Text(n);
    for (auto* n : c.disabled) EXPECT_FALSE(It(n).Enabled) << Text(n);
    for (auto& [n, caption] : c.captions) EXPECT_EQ(Text(It(n).Caption), Text(caption)) << Text(n);
    dm->pop_User.Close();
    TRoomUserInfo r = Rec(id);
    r.Muted = 0;
    Users().SetUserInfo(r);
  }
  // The guard (user type 2) is nobody's to kick; users 8001-8003 get no transfer.
  PopUser(kGuard);
  EXPECT_FALSE(It(u"N_Drop").Visible);
  EXPECT_FALSE(It(u"N_User_SetFixedMng").Visible);
  EXPECT_TRUE(It(u"N_TransMoney").Visible);
  dm->pop_User.Close();
  Users().Add(User(8002, "守麦员"));
  PopUser(8002);
  EXPECT_FALSE(It(u"N_TransMoney").Visible);
  EXPECT_TRUE(It(u"N_Seal").Visible);
  dm->pop_User.Close();
  // A seal on the user shows the clearing item, for the own user on it.
  Users().SetSealID(kOther, 7);
  PopUser(kOther);
  EXPECT_TRUE(It(u"N_ClearSeal").Visible);
  EXPECT_EQ(dm->SealActorID, kUser);
  EXPECT_EQ(dm->SealTargetID, kOther);
  dm->pop_User.Close();
}

// The user menu as it shows: one row per shown item (separators thin),
// captions drawn, the highlighted row drawn apart from the others.
TEST_F(RoomMenusTest, TheUserMenusPictureHasARowPerShownItem) {
  EnterRoom(191, "[[30, 10001]]", {5}, {1, 5});
  PopUser(kOther);
  const std::vector<plat::MenuItem*> shown = dm->pop_User.LevelItems(0);
  int height = 0, drop = -1, dropTop = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == &It(u"N_Drop")) {
      drop = static_cast<int>(i);
      dropTop = height;
    }
    height += shown[i]->IsLine() ? TV2Menu::kLineHeight : TV2Menu::kItemHeight;
  }
  ASSERT_GE(drop, 0);
  const plat::TBitmap32 plain = dm->pop_User.LevelPicture(0);
  ASSERT_EQ(plain.Height, height);
  auto rowInk = [&](const plat::TBitmap32& pic, int top) {
    std::set<std::uint32_t> colours;
    for (int y = top; y < top + TV2Menu::kItemHeight; ++y)
      for (int x = TV2Menu::kLineLeft; x < pic.Width; ++x) colours.insert(pic.PixelS(x, y));
    return colours.size();
  };
  EXPECT_GT(rowInk(plain, dropTop), 2u) << "the caption 踢出房间 is drawn";
  dm->pop_User.Hover(0, drop);
  const plat::TBitmap32 hot = dm->pop_User.LevelPicture(0);
  ASSERT_EQ(hot.Height, height);
  int changedRows = 0;
  for (int y = 0; y < height; ++y) {
    bool differs = false;
    for (int x = 0; x < hot.Width && !differs; ++x) differs = hot.PixelS(x, y) != plain.PixelS(x, y);
    if (differs) {
      EXPECT_GE(y, dropTop);
      EXPECT_LT(y, dropTop + TV2Menu::kItemHeight);
      ++changedRows;
    }
  }
  EXPECT_GT(changedRows, TV2Menu::kItemHeight / 2);
  dm->pop_User.Close();
}

TEST_F(RoomMenusTest, WithoutRightsTheUserMenuOffersNoCommands) {
  EnterRoom(192, "[[30, 10001]]", {}, {});
  PopUser(kUser);
  for (auto* n : {u"N_Hide_ED", u"N_AddToMic_Pub1", u"N_AddToMicList", u"N_Mic_Replace", u"N_PutToPMic",
                  u"N_Mic_Cancel"})
    EXPECT_FALSE(It(n).Visible) << Text(n);
  dm->pop_User.Close();
  PopUser(kOther);
  for (auto* n : {u"N_AddToMic_Pub1", u"N_Drop", u"N_Chat_ED", u"N_GetUserIPAddr", u"N_User_SetFixedMng",
                  u"N_ReqChat"})
    EXPECT_FALSE(It(n).Visible) << Text(n);
  EXPECT_TRUE(It(u"N_ViewUserInfo").Visible);
  dm->pop_User.Close();
}

// ---- Choices -------------------------------------------------------------------

struct Click {
  const char16_t* item;
  std::string state;  // the target's state before the menu opens
  int code;           // the room command expected, -1 for none
  Cardinal target, arg1;
  const char* hint;   // the hint expected instead, or null
};

TEST_F(RoomMenusTest, EachUserMenuChoiceSendsItsCommandOrGivesItsHint) {
  const std::string allowed =
      "[[8, 20000], [9, 20000], [11, 20000], [14, 20000], [33, 20000], [32, 20000], [12, 20000], [13, 20000], "
      "[16, 20000], [18, 20000], [19, 20000], [20, 20000], [46, 20000], [26, 20000], [22, 20000], [24, 20000], "
      "[27, 20000], [28, 20000], [29, 20000], [30, 10001], [0, 0], [1, 0]]";
  EnterRoom(193, allowed, {5, 10, 11, 15}, {1, 2, 3, 4, 5, 8, 9, 13});
  const std::vector<Click> cases = {
      {u"N_Drop", "\"type\": 1", 8, kOther, 0, nullptr},
      {u"N_Drop_No", "\"type\": 1", 9, kOther, 0, nullptr},
      {u"N_Drop_Computer", "\"type\": 1", 11, kOther, 0, nullptr},
      {u"N_AddToBlankList", "\"type\": 1", 14, kOther, 0, nullptr},
      {u"N_Chat_ED", "\"type\": 1", 33, kOther, 0, nullptr},
      {u"N_TempMng_ED", "\"type\": 1", 12, kOther, 0, nullptr},
      {u"N_TempMng_ED", "\"type\": 1, \"mng\": 1", 13, kOther, 0, nullptr},
      {u"N_User_SetFixedMng", "\"type\": 1", 16, kOther, 0, nullptr},
      {u"N_AddToMic_Pub2", "\"type\": 1", 19, kOther, 0, nullptr},
      {u"N_AddToMic_Pub3", "\"type\": 1, \"refuse_mic\": 1", -1, 0, 0, "对方禁止抱麦"},
      {u"N_PutToPMic", "\"type\": 1", 46, kOther, 0, nullptr},
      {u"N_PutToPMic", "\"type\": 1, \"refuse_mic\": 1", -1, 0, 0, "对方禁止抱麦！"},
      {u"N_AddToMic_First", "\"type\": 1", 26, kOther, 0, nullptr},
      {u"N_ReqChat", "\"type\": 1", 22, kOther, 0, nullptr},
      {u"N_Mic_Cancel", "\"type\": 1, \"mic\": 2", 24, kOther, 0, nullptr},
      {u"N_MicOrderUp", "\"type\": 1, \"mic\": 1", 28, kOther, 1, nullptr},
      {u"N_MicOrderDown", "\"type\": 1, \"mic\": 1", 29, kOther, 1, nullptr},
  };
  for (const Click& c : cases) {
    SCOPED_TRACE(Text(c.item) + " " + c.state);
    SetState(kOther, c.state);
    const std::size_t before = c.code >= 0 ? Cmds(c.code, c.target, c.arg1) : 0;
    PopUser(kOther, 1, 3);
    ASSERT_TRUE(Choose(dm->pop_User, It(c.item)));
    if (c.code >= 0) {
      ASSERT_TRUE(Pump([&] { return Cmds(c.code, c.target, c.arg1) > before; }));
    } else {
      EXPECT_TRUE(PrivateHas(c.hint));
    }
  }
  SetState(kOther, "\"type\": 1");
  // Requests of their own: the profile, the address, the private video, the seal.
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_ViewUserInfo")));
  EXPECT_TRUE(Got(10105, {"\"value\": 20000"}));
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_GetUserIPAddr")));
  EXPECT_TRUE(Got(46001, {"\"value\": 20000"}));
  Users().SetSealID(kOther, 3);
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_ClearSeal")));
  EXPECT_TRUE(Got(41034, {"\"actor\": 10001", "\"target\": 20000"}));
  SetState(kOther, "\"type\": 1, \"mic\": 5");
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_OpenPVideo")));
  EXPECT_TRUE(Got(42001, {"\"value\": 20000"}));
  // Hiding and showing the own user: the caption says which.
  PopUser(kUser);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_Hide_ED")));
  EXPECT_TRUE(Pump([&] { return Cmds(0, 0) == 1; }));
  SetState(kUser, "\"type\": 2, \"role\": 10, \"mystery\": 1");
  PopUser(kUser);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_Hide_ED")));
  EXPECT_TRUE(Pump([&] { return Cmds(1, 0) == 1; }));
  // Copying and the ignore list stay local.
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_CopyNickName")));
  EXPECT_EQ(Text(plat::ClipboardText()), "小红");
  PopUser(kOther);
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_NoChat")));
  EXPECT_EQ(Common->IgnoreList, std::vector<Cardinal>{kOther});
  PopUser(kOther);
  EXPECT_EQ(Text(It(u"N_NoChat").Caption), "允许和我聊天");
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_NoChat")));
  EXPECT_TRUE(Common->IgnoreList.empty());
}

TEST_F(RoomMenusTest, TheMicrophoneOrderSubmenuPlacesTheUser) {
  EnterRoom(194, "[[26, 20000], [30, 10001]]", {10}, {5},
            {"--mic-order", "[20001, 10001]", "--mic-order-count", "2"});
  plat::MenuItem& list = It(u"N_AddToMicList");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(Text(list.Items(0)->Caption), "置顶");
  EXPECT_EQ(Text(list.Items(1)->Caption), "守卫(20001)");
  EXPECT_EQ(Text(list.Items(2)->Caption), "小明(10001)");
  // Only the first 80 ids of an order are read.
  std::vector<Cardinal> many(120);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = 30000 + static_cast<Cardinal>(i);
  dm->SetMicOrderMenu(many);
  EXPECT_EQ(list.Count(), 81);
  dm->SetMicOrderMenu({20001, 10001});
  for (int pos : {-1, 1}) {
    PopUser(kOther);
    ASSERT_TRUE(list.Visible && list.Enabled) << int(Rec(kOther).MicState) << " " << int(Rec(kUser).RoomRole);
    const std::vector<plat::MenuItem*> shown = dm->pop_User.LevelItems(0);
    dm->pop_User.Hover(0, static_cast<int>(std::find(shown.begin(), shown.end(), &list) - shown.begin()));
    ASSERT_EQ(dm->pop_User.OpenLevels(), 2);
    ASSERT_TRUE(dm->pop_User.Choose(list.Items(pos + 1)));
    ASSERT_TRUE(Pump([&] { return Cmds(26, kOther, static_cast<Cardinal>(pos)) == 1; })) << pos;
  }
}

TEST_F(RoomMenusTest, AChoiceAfterItsUserLeftOrTheRightWentSendsNothing) {
  EnterRoom(195, "[[30, 10001], [9, 20000]]", {5, 10}, {1, 3});
  // The kick is chosen while the menu is open and the user leaves meanwhile.
  PopUser(kOther);
  ASSERT_TRUE(It(u"N_Drop").Visible);
  peer->Control("{\"push\": \"leave\", \"user\": 20000}");
  ASSERT_TRUE(Pump([&] { return !Users().HasUser(kOther); }));
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_Drop")));
  Flush();
  EXPECT_EQ(Cmds(8, kOther), 0u);
  EXPECT_TRUE(Logged("N_Drop for user 20000, who is no longer in the room"));
  // A user who comes back is another user: the menu opened on someone else
  // does not act on them.
  peer->Control("{\"push\": \"arrive\", \"users\": [{\"id\": 20000, \"nick\": \"小红\", \"type\": 1}]}");
  ASSERT_TRUE(Pump([&] { return Users().HasUser(kOther); }));
  // The right to kick goes while the menu is open (the own role changes).
  PopUser(kOther);
  ASSERT_TRUE(It(u"N_Drop").Visible);
  SetState(kUser, "\"type\": 2, \"role\": 0");
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_Drop")));
  Flush();
  EXPECT_EQ(Cmds(8, kOther), 0u);
  EXPECT_TRUE(Logged("N_Drop for user 20000 no longer allowed"));
  // The selection moving to another user while the menu is open does not
  // move the choice: it acts on the user the menu was opened on.
  SetState(kUser, "\"type\": 2, \"role\": 10");
  PopUser(kOther);
  Common->SelUserID = kGuard;
  ASSERT_TRUE(Choose(dm->pop_User, It(u"N_Drop_No")));
  ASSERT_TRUE(Pump([&] { return Cmds(9, kOther) == 1; }));
}

TEST_F(RoomMenusTest, MicrophoneAndRecordingMenusActForTheOwnUser) {
  EnterRoom(192, "[[30, 10001], [2, 10001], [41, 10001], [40, 10001], [43, 10001], [3, 10001]]", {}, {});
  EXPECT_EQ(dm->HallIntf, static_cast<IHallInterface*>(hall.get()));
  struct T {
    plat::PopupMenu* menu;
    const char16_t* item;
    int code;
    const char* hint;
  };
  const std::vector<T> cases = {
      {&dm->pop_Mic, u"N_Mic_Pub1", 2, nullptr},
      {&dm->pop_Mic, u"N_Mic_PAll", -1, "您没有上私麦权限！请升级"},
      {&dm->pop_AvSet, u"N_RecAudio_Enable", 41, nullptr},  // checked by default: now off
      {&dm->pop_AvSet, u"N_RecAudio_Enable", 40, nullptr},
      {&dm->pop_AvSet, u"N_RecVideo_Enable", 43, nullptr},
  };
  for (const T& c : cases) {
    SCOPED_TRACE(Text(c.item));
    const std::size_t before = c.code >= 0 ? Cmds(c.code, kUser) : 0;
    c.menu->Popup(0, 0);
    ASSERT_TRUE(Choose(*c.menu, It(c.item)));
    if (c.code >= 0) ASSERT_TRUE(Pump([&] { return Cmds(c.code, kUser) == before + 1; }));
    else EXPECT_TRUE(PrivateHas(c.hint));
  }
  // The microphone button's leave action.
  dm->N_Mic_PutDownClick();
  EXPECT_TRUE(Pump([&] { return Cmds(3, kUser) == 1; }));
  // Switching the own microphone off reaches the room window and back.
  dm->pop_AvSet.Popup(0, 0);
  ASSERT_TRUE(Choose(dm->pop_AvSet, dm->N_SendAudio_Enable));
  EXPECT_FALSE(dm->N_SendAudio_Enable.Checked);
}

// ---- The video-slot menu ------------------------------------------------------

TEST_F(RoomMenusTest, MicrophoneTimeOutsideItsRangeCountsAsTenMinutes) {
  EnterRoom(196, "[[30, 10001]]", {4}, {});
  struct T {
    const char16_t* typed;
    Cardinal ms;
  };
  const std::vector<T> cases = {{u"abc", 600000},   {u"-1", 600000},    {u"71583", 600000},
                                {u"71582", 4294920000u}, {u" 5 ", 300000}, {u"", 600000}};
  std::array<Byte, 14> entry{};
  entry[0] = 1;  // the second slot, free, two minutes
  dbconfig::PutU32(entry, 6, 120000);
  std::size_t n = 0;
  for (const T& c : cases) {
    SCOPED_TRACE(Text(c.typed));
    Common->SelUserID = kOther;
    Common->SelMic = entry;
    dm->pop_Video.Popup(10, 10);
    plat::HeadlessDialogBackend().QueueOk(c.typed);
    ASSERT_TRUE(Choose(dm->pop_Video, It(u"N_Video_SetTime")));
    ++n;
    ASSERT_TRUE(Pump([&] { return peer->Received(33005).size() == n; }));
    const std::string last = peer->Received(33005).back();
    EXPECT_NE(last.find("\"slot\": 1, \"managed\": 0, \"time\": " + std::to_string(c.ms) + "}"), std::string::npos)
        << last;
  }
  EXPECT_EQ(plat::HeadlessDialogBackend().Requests().back().Text, u"2");
  // A managed slot takes no time; its type can be set free.
  entry[5] = 1;
  Common->SelMic = entry;
  dm->pop_Video.Popup(10, 10);
  EXPECT_FALSE(It(u"N_Video_SetMicType_Mng").Enabled);
  ASSERT_TRUE(Choose(dm->pop_Video, It(u"N_Video_SetTime")));
  EXPECT_TRUE(PrivateHas("该麦为管理麦，只有管理员可上，不允许设置麦时"));
  dm->pop_Video.Popup(10, 10);
  ASSERT_TRUE(Choose(dm->pop_Video, It(u"N_Video_SetMicType_Free")));
  EXPECT_TRUE(Got(33005, {"\"slot\": 1,", "\"managed\": 0,", "\"time\": 120000}"}, 1));
  EXPECT_EQ(Tdm::MicMinutes(u"+7"), 7);
  EXPECT_EQ(Tdm::MicMinutes(u"99999999999999"), 10);
}

// ---- Managers, filters, quick replies, flowers ---------------------------------

TEST_F(RoomMenusTest, TheSystemBroadcastTakesAtMost1200Characters) {
  EnterRoom(197, "[[30, 10001]]", {4, 5}, {});
  SetState(kUser, "\"type\": 2, \"role\": 18");
  dm->pop_Mng.Popup(0, 0);
  EXPECT_TRUE(It(u"N_system_Message").Visible);
  EXPECT_TRUE(It(u"N_Mng_TimerMessage").Visible);
  EXPECT_FALSE(It(u"N_Mng_Message").Visible);
  EXPECT_FALSE(It(u"N_Mng_SetMng").Enabled);  // the rights are the role's, now 18
  plat::HeadlessDialogBackend().QueueOk(UnicodeString(1201, u'长'));
  ASSERT_TRUE(Choose(dm->pop_Mng, It(u"N_system_Message")));
  EXPECT_TRUE(PrivateHas("信息过长发送失败！最多可以输入1200个字符"));
  dm->pop_Mng.Popup(0, 0);
  plat::HeadlessDialogBackend().QueueOk(UnicodeString(1200, u'长'));
  ASSERT_TRUE(Choose(dm->pop_Mng, It(u"N_system_Message")));
  ASSERT_TRUE(Got(33002, {"\"name\": \"小明\"", "\"units\": 1200"}));
  EXPECT_EQ(peer->Received(33002).size(), 1u);
  EXPECT_EQ(plat::HeadlessDialogBackend().Requests().back().Caption, u"系统广播");
  // Finding the room is for everybody.
  dm->pop_Mng.Popup(0, 0);
  ASSERT_TRUE(Choose(dm->pop_Mng, It(u"N_Mng_FindRoom")));
  EXPECT_TRUE(peer->WaitReceived(46009, 1, 10000, [] { manualpump::PumpFor(5); }));
}

TEST_F(RoomMenusTest, FiltersSendTheirCommandsAndComeBackThroughUserSetXml) {
  EnterRoom(198, "[[30, 10001], [31, 10001], [44, 0], [45, 0]]", {26}, {});
  bool backImage = true;
  const auto keptClear = DmWindows().ClearGiftShow;
  DmWindows().ClearGiftShow = [&] { backImage = !backImage; };
  dm->pop_UserSet.Popup(0, 0);
  EXPECT_TRUE(It(u"N_UserSet_DisableMicControl").Enabled);
  ASSERT_TRUE(Choose(dm->pop_UserSet, dm->N_UserSet_ViewPrivateChat));
  ASSERT_TRUE(Pump([&] { return Cmds(44, 0) == 1; }));
  EXPECT_TRUE(Common->ViewPrivateChat);
  dm->pop_UserSet.Popup(0, 0);
  ASSERT_TRUE(Choose(dm->pop_UserSet, dm->N_UserSet_DisableMicControl));
  ASSERT_TRUE(Pump([&] { return Cmds(31, kUser) == 1; }));
  dm->pop_UserSet.Popup(0, 0);
  ASSERT_TRUE(Choose(dm->pop_UserSet, dm->N_UserSet_DisablePrivateChat));
  EXPECT_TRUE(Common->DisablePrivateChat);
  EXPECT_FALSE(Common->DisablePubChat);
  dm->pop_UserSet.Popup(0, 0);
  ASSERT_TRUE(Choose(dm->pop_UserSet, dm->N_UserSet_DisableGive));
  EXPECT_FALSE(backImage);  // the gift show queue was emptied
  DmWindows().ClearGiftShow = keptClear;
  // Kept in UserSet.xml, read back into a session, and shown on the next
  // room entry; the microphone state goes out as refused.
  Common->UserPath = (dir.path() / "UserInfo" / "10001").string() + "/";
  ASSERT_TRUE(Common->SaveUserSet());
  Common->ViewPrivateChat = Common->DisablePrivateChat = Common->DisableMicControl = false;
  Common->UserSetXml = std::make_unique<plat::XmlDocument>();
  Common->LoadUserSet();
  EXPECT_TRUE(Common->ViewPrivateChat && Common->DisablePrivateChat && Common->DisableMicControl);
  dm->N_UserSet_ViewPrivateChat.Checked = dm->N_UserSet_DisablePrivateChat.Checked = false;
  dm->SetRoomForm(&Room());
  EXPECT_TRUE(dm->N_UserSet_ViewPrivateChat.Checked);
  EXPECT_TRUE(dm->N_UserSet_DisablePrivateChat.Checked);
  EXPECT_FALSE(dm->N_UserSet_DisablePubChat.Checked);
  const std::size_t refused = Cmds(31, kUser);
  dm->SendMicControlState();
  EXPECT_TRUE(Pump([&] { return Cmds(31, kUser) == refused + 1; }));
}

TEST_F(RoomMenusTest, QuickRepliesComeFromTheFileThenTheUsersOwn) {
  struct T {
    const char* what;
    std::optional<std::string> file;
    std::vector<std::string> items;
  };
  const std::string gbk = plat::Utf8ToAnsi("你好\r\n再见\r\n");
  const std::vector<T> cases = {
      {"UTF-8 with an empty third line", "欢迎\n 谢谢 \n  \n不见\n", {"欢迎", " 谢谢 "}},
      {"code page 936", gbk, {"你好", "再见"}},
      {"no file", std::nullopt, {}},
  };
  Open();
  // The program's own replies come first.
  Common->FastReply = {};
  dm->RebuildFastReply();
  ASSERT_EQ(dm->Pop_FastReply.Items().Count(), 6);
  EXPECT_EQ(Text(dm->Pop_FastReply.Items().Items(0)->Caption), "大家好！");
  for (const T& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir.path() / "Config" / "FastReply.txt";
    std::filesystem::remove(path);
    if (c.file) fixture::WriteFile(path, *c.file);
    Common->FastReply = {};
    Common->FastReply[0] = u"我的回复";
    Common->FastReply[2] = u"不读";
    dm->RebuildFastReply();
    std::vector<std::string> got;
    for (int i = 0; i < dm->Pop_FastReply.Items().Count(); ++i)
      got.push_back(Text(dm->Pop_FastReply.Items().Items(i)->Caption));
    std::vector<std::string> want = c.items;
    want.push_back("我的回复");
    want.push_back("编辑快捷回复...");
    EXPECT_EQ(got, want);
    EXPECT_EQ(dm->Pop_FastReply.Items().Items(dm->Pop_FastReply.Items().Count() - 1)->Tag, -1);
  }
}

TEST_F(RoomMenusTest, FlowersAndTheChatBarsMenusGoThroughTheOpeners) {
  EnterRoom(199, "[[30, 10001]]", {}, {});
  Common->FlowerToUserID = kOther;
  TRoomOpenArgs at;
  at.X = 40;
  at.Y = 50;
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kPopFlower, at));
  ASSERT_TRUE(dm->pop_Flower.IsOpen());
  EXPECT_EQ(dm->pop_Flower.PopupX(), 40);
  ASSERT_TRUE(Choose(dm->pop_Flower, It(u"N_Flower7")));
  EXPECT_TRUE(Got(33004, {"\"target\": 20000", "\"flower\": 7"}));
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kPopUserSet, at));
  EXPECT_TRUE(dm->pop_UserSet.IsOpen());
  dm->pop_UserSet.Close();
  // The announcement: without the right a hint; the view's links reach the
  // announcement window's hook, read-only without the right.
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kRoomMessage));
  EXPECT_TRUE(PrivateHas("您没有权限发布房间公告，请升级您的身份!"));
  UnicodeString title, text;
  bool readOnly = false;
  const auto keptShow = DmWindows().ShowRoomMessage;
  DmWindows().ShowRoomMessage = [&](IRoomInterface*, const UnicodeString& t, const UnicodeString& x, bool ro) {
    title = t;
    text = x;
    readOnly = ro;
  };
  TRoomOpenArgs link;
  link.Title = u"临时公告-感谢！";
  link.Text = u"谢谢大家";
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kOpenRoomMessage, link));
  DmWindows().ShowRoomMessage = keptShow;
  EXPECT_EQ(title, u"临时公告-感谢！");
  EXPECT_EQ(text, u"谢谢大家");
  EXPECT_TRUE(readOnly);
  // The room information menu copies into the chat input.
  dm->pop_RoomInfo.Popup(0, 0);
  EXPECT_EQ(Text(It(u"N_RoomID").Caption), "房间号码:501 -->点击复制");
  ASSERT_TRUE(Choose(dm->pop_RoomInfo, It(u"N_RoomID")));
  EXPECT_EQ(Text(plat::ClipboardText()), "房间号码:501");
}

}  // namespace
