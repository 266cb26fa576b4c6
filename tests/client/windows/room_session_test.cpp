// The room window's session handlers: user information and state, the
// private-microphone lines, room commands of other users (kicks and bans of
// the own user included), room settings, timed broadcasts, private video,
// a user's address and the wage offer. On the manual loop and the virtual
// clock with headless windows, against the scripted room server
// (tests/peers/room_server.py on 127.0.0.141-146); what the parts that are
// not built yet were asked is read from their records.
#include "room_fixture.h"
#include "uDm.h"
#include "uRoomSessionPacks.h"
#include "ufrmPayForm.h"
#include "ufrmRoomTimerMessageForm.h"
#include "ufrmUserInfoForm.h"
#include "vg_textbox.h"

using namespace roomfix;

namespace {

// These ids stand again as plain text in kUsers, in the expected lines such as "甲(20001)" and in
// the link texts, so changing one here means changing it there too.
constexpr Cardinal kA = 20001, kB = 20002;
const char* const kUsers =
    R"([{"id": 10001, "nick": "小明", "type": 2}, {"id": 20001, "nick": "甲", "type": 2},)"
    R"( {"id": 20002, "nick": "乙", "type": 2}])";

// Serves both 31015 and 31018, which share the layout: id at 12, microphone state at 16, port in
// the last two bytes, low byte first. Port 7005 is 0x1B5D, so byte 90 holds 0x5D and byte 91 holds
// 0x1B.
std::vector<Byte> StatePacket(Cardinal cmd, Cardinal id, Byte mic, Word port = 0) {
  std::vector<Byte> p = Packet(cmd, 92);
  PutU32(p, 12, id);
  p[16] = mic;
  p[90] = static_cast<Byte>(port);
  p[91] = static_cast<Byte>(port >> 8);
  return p;
}

// The one-byte code at 12 puts the four numbers after it on odd offsets: actor 13, key 17, target
// 21, arg1 25. The last four bytes, 29 to 32, stay as Packet made them but count towards the 33
// the handler wants.
std::vector<Byte> RoomCmd(Byte code, Cardinal actor, Cardinal target, Cardinal arg1 = 0) {
  std::vector<Byte> p = Packet(34001, 33);
  p[12] = code;
  PutU32(p, 13, actor);
  PutU32(p, 17, 9090);
  PutU32(p, 21, target);
  PutU32(p, 25, arg1);
  return p;
}

// The state is the last byte of the 17, so a packet one byte short still holds a whole user id and
// has to be refused by its length.
std::vector<Byte> PMic(Cardinal id, Byte state) {
  std::vector<Byte> p = Packet(31016, 17);
  PutU32(p, 12, id);
  p[16] = state;
  return p;
}

// 42001 and 42004: the requester (or closer) and the owner.
std::vector<Byte> PVideo(Cardinal cmd, Cardinal from, Cardinal owner) {
  // Bytes 16 to 19 between the two ids are not set; the tests tell the two users apart by 12 and
  // 20 alone.
  std::vector<Byte> p = Packet(cmd, 24);
  PutU32(p, 12, from);
  PutU32(p, 20, owner);
  return p;
}

// The port follows the one-byte result directly, so it sits on an odd offset, low byte first: 7100
// is 0x1BBC, giving 0xBC at 25 and 0x1B at 26.
std::vector<Byte> PVideoAnswer(Cardinal requester, Cardinal owner, Byte result, Word port) {
  std::vector<Byte> p = Packet(42002, 27);
  PutU32(p, 12, requester);
  PutU32(p, 20, owner);
  p[24] = result;
  p[25] = static_cast<Byte>(port);
  p[26] = static_cast<Byte>(port >> 8);
  return p;
}

// 46002: the user id, the IP text and the place (each length byte as given).
std::vector<Byte> UserIp(Cardinal id, const std::string& ip, const std::string& place, int ipLen = -1,
                         int placeLen = -1) {
  // Two fixed fields, each after its length byte: the IP text has bytes 21 to 40 (20 bytes), the
  // place 42 to 161 (120 bytes, up to the packet's end). The texts passed in must fit these. A
  // length of -1 means the text's real size; another value lets a test claim more than is there.
  std::vector<Byte> p = Packet(46002, 162);
  PutU32(p, 16, id);
  p[20] = static_cast<Byte>(ipLen < 0 ? ip.size() : static_cast<std::size_t>(ipLen));
  std::copy(ip.begin(), ip.end(), p.begin() + 21);
  p[41] = static_cast<Byte>(placeLen < 0 ? place.size() : static_cast<std::size_t>(placeLen));
  std::copy(place.begin(), place.end(), p.begin() + 42);
  return p;
}

// The room record starts at 16, after the changer's id, so packet offsets are 16 more than offsets
// in Common->CurRoom. The name's length byte is at 9 in the record and its text at 10. The last
// three bytes, 1108 to 1110, land at 1092 to 1094, and 0x34 0x12 reads as 0x1234.
std::vector<Byte> RoomSet(Cardinal changer, const std::string& roomName) {
  std::vector<Byte> p = Packet(35005, 1111);
  PutU32(p, 12, changer);
  PutU32(p, 16, 501);
  p[16 + 9] = static_cast<Byte>(roomName.size());
  std::copy(roomName.begin(), roomName.end(), p.begin() + 16 + 10);
  p[1108] = 0x34;
  p[1109] = 0x12;
  p[1110] = 0x56;
  return p;
}

// A packet of `size` bytes with its command and every body byte numbered.
std::vector<Byte> Numbered(Cardinal cmd, std::size_t size, Cardinal id = 0) {
  std::vector<Byte> p = Packet(cmd, size);
  // The product is cut to a byte: 12 gives 84, and 37 gives 259, stored as 3. Neighbouring bytes
  // differ, so a block copied from the wrong offset does not compare equal. The id, if given, then
  // overwrites 12 to 15.
  for (std::size_t i = 12; i < size; ++i) p[i] = static_cast<Byte>(i * 7);
  if (id) PutU32(p, 12, id);
  return p;
}

// Finds do not overlap, as the search goes on behind the last one. The piece must not be empty: it
// would be found at the same place again and the loop would not end.
std::size_t Count(const std::string& all, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + piece.size())) ++n;
  return n;
}

// The lines of `after` that `before` does not hold (as many times).
std::string NewLines(const std::string& before, const std::string& after) {
  // A multiset, because a repeated line counts as new: each match uses up one earlier copy. Before
  // "a", after "a", "a", "b" gives "a" and "b". Lines that vanished are not reported.
  std::multiset<std::string> had;
  std::istringstream b(before), a(after);
  for (std::string l; std::getline(b, l);) had.insert(l);
  std::string r;
  for (std::string l; std::getline(a, l);) {
    const auto at = had.find(l);
    if (at != had.end()) had.erase(at);
    else r += l + "\n";
  }
  return r;
}

// Dispatch hands a packet to the window directly, while the views show their lines some time
// later. This fixture closes that gap: Sync brackets an action with marks, Added cuts out what
// came between them, and Snapshot turns the state into lines that NewLines can compare.
class RoomSessionTest : public RoomTest {
 protected:
  // The room entered on 127.0.0.<host>, the own user and 甲 and 乙 listed.
  std::unique_ptr<TNetPeer> Settle(int host, const std::vector<std::string>& more = {}) {
    Open();
    std::vector<std::string> args = {"--users-json", kUsers};
    // The extra arguments follow the defaults, so a test can give --users-json once more with a
    // list of its own, as APublicHintIsText does.
    args.insert(args.end(), more.begin(), more.end());
    auto peer = RoomServer(host, args);
    EnterAndSettle(*peer, host);
    // The window lays itself out once more shortly after the entry; on a
    // loaded machine that can come after the start-up answers, so it is
    // waited for here rather than seen as a packet's doing.
    EXPECT_TRUE(Pump([] { return Common->EventMng->Count() == 0; }));
    return peer;
  }
  // Puts a numbered mark into both views and waits until both show it:
  // every line handed to a view before it shows before it.
  void Sync() {
    // The closing # keeps mark 1 from being found inside mark 12. The counter only grows within a
    // test, so an old mark cannot end a later wait.
    const std::string mark = "sync#" + std::to_string(++FSync) + "#";
    Room().AddHint(plat::FromUtf8(mark));
    Room().AddPubHint(plat::FromUtf8(mark));
    // A failed ASSERT leaves Sync alone, not its caller: Added would then go on and cut at a mark
    // that has not shown.
    ASSERT_TRUE(Pump([&] {
      return Private().find(mark) != std::string::npos && Public().find(mark) != std::string::npos;
    }));
  }
  // The lines of a view between marks a and b.
  static std::string Between(const std::string& all, int a, int b) {
    // Cuts at whole lines: from behind the line with mark a up to the start of the line with mark
    // b. In "sync#1#\nX\nsync#2#\n" that is offset 8 to 10, "X\n". With nothing between the marks
    // both offsets are equal and the result is empty.
    const std::string ma = "sync#" + std::to_string(a) + "#", mb = "sync#" + std::to_string(b) + "#";
    const std::size_t from = all.find('\n', all.find(ma)) + 1;
    const std::size_t to = all.rfind('\n', all.find(mb)) + 1;
    return to > from ? all.substr(from, to - from) : std::string();
  }
  // Both hold whole lines with their line ends, so counting "\n" gives the number of lines added.
  struct TAdded {
    std::string Private, Public;
  };
  // What the views were given while Act ran.
  TAdded Added(const std::function<void()>& Act) {
    // The first Sync flushes lines still on their way from earlier steps, so they are not charged
    // to Act. Its number has to be read after it, as Sync itself raises FSync. The second waits
    // for what Act handed over; a line handed over later still is not in the result.
    Sync();
    const int a = FSync;
    Act();
    Sync();
    return {Between(Private(), a, FSync), Between(Public(), a, FSync)};
  }
  // The lines of a view without the marks.
  static std::string Unmarked(const std::string& all) {
    // The marks carry a new number each time, so leaving them in would make any two snapshots
    // differ.
    std::string r;
    std::istringstream in(all);
    for (std::string l; std::getline(in, l);)
      if (l.find("sync#") == std::string::npos) r += l + "\n";
    return r;
  }
  int FSync = 0;

  // The own user's microphone state, as the server stores it.
  void OwnMic(Byte mic) { Dispatch(StatePacket(31018, kUser, mic)); }
  TLocalVideoForm& Camera() { return *dm->LocalVideo(); }
  // Everything the handlers can change, but for the packets' own records
  // in the parts' hooks.
  std::string Snapshot() {
    // Each piece of state becomes a line of its own, since snapshots are compared by NewLines. The
    // Sync comes first so that lines already handed to the views are in the text.
    Sync();
    std::string s = Unmarked(Private()) + Unmarked(Public());
    for (const auto& l : RoomPartJournal())
      if (l.find(".DoPack ") == std::string::npos) s += l + "\n";
    // A second window for the same user repeats the line, which NewLines still counts as new.
    for (const auto& w : Room().SessionPacks().UserInfoForms())
      s += "user information " + plat::ToUtf8(w->Skin().E_UserID->Text()) + "\n";
    for (Cardinal id : {kUser, kA, kB}) {
      TRoomUserInfo u;
      // A user no longer in the table gives no line. As NewLines reports additions only, a removal
      // by itself would not show in a comparison.
      if (!hall->UserMng().GetUser(id, u)) continue;
      const auto bytes = u.Bytes();
      s += Hex(std::vector<Byte>(bytes.begin(), bytes.end())) + "\n";
    }
    // The whole room record is one line, so a change to a single byte of it shows up as one new
    // line.
    s += Hex(std::vector<Byte>(Common->CurRoom.begin(), Common->CurRoom.end())) + "\n";
    return s;
  }
};

// ---- Lengths ------------------------------------------------------------------------------

TEST_F(RoomSessionTest, EachCommandActsAtItsLengthOnlyAndOneByteMoreOrLessChangesNothing) {
  auto peer = Settle(141);
  Room().Show();
  OwnMic(0);
  struct Case {
    const char* what;
    std::vector<Byte> packet;
  };
  // Each packet must leave a new line in the snapshot at its right length, so its values have to
  // differ from the state the steps before it left. The own state, for example, goes from 0, set
  // above, to 3.
  std::vector<Case> cases = {
      {"user information", Numbered(10105, 548, kA)},
      {"own state", StatePacket(31015, kUser, 3)},
      {"private-microphone line", PMic(kA, 5)},
      {"stored state", StatePacket(31018, kA, 2)},
      {"room command", RoomCmd(24, kA, kB)},
      {"room settings", RoomSet(kA, "新房间")},
      {"timed broadcasts", Numbered(35007, 1476)},
      {"private video closed", PVideo(42004, kA, kUser)},
      {"private video answer", PVideoAnswer(kUser, kA, 0, 7100)},
      {"user address", UserIp(kA, "10.1.2.3", "北京")},
      {"wage offer", Numbered(46004, 45)},
  };
  // 42001 needs the own user on a private microphone; it comes last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both variants keep the fields intact, so only the length can be the reason for refusing
    // them: a private-microphone line of 17 bytes is tried with 16 and 18 first.
    std::vector<Byte> shorter(c.packet.begin(), c.packet.end() - 1), longer = c.packet;
    longer.push_back(0);
    const std::string before = Snapshot();
    Dispatch(shorter);
    Dispatch(longer);
    EXPECT_EQ(NewLines(before, Snapshot()), "");
    Dispatch(c.packet);
    // The comparison is with the same snapshot as for the wrong lengths. This is the
    // counter-check: without it a handler that does nothing at all would pass.
    EXPECT_NE(NewLines(before, Snapshot()), "");
  }
  // The state must be set before the new snapshot is taken, because it changes the own user's
  // record and would otherwise count as a difference.
  OwnMic(5);
  const std::string before = Snapshot();
  const auto opened = PVideo(42001, kA, kUser);
  Dispatch(std::vector<Byte>(opened.begin(), opened.end() - 1));
  auto longer = opened;
  longer.push_back(0);
  Dispatch(longer);
  EXPECT_EQ(NewLines(before, Snapshot()), "");
  Dispatch(PVideo(42001, kA, kUser));
  EXPECT_NE(NewLines(before, Snapshot()), "");
}

TEST_F(RoomSessionTest, StoredTimedBroadcastsAreConfirmedWhateverTheLength) {
  auto peer = Settle(142);
  // Twelve bytes are the header alone, with no body behind it.
  EXPECT_EQ(Count(Added([&] { Dispatch(Packet(35009, 12)); }).Private, "房间定时广播已设置成功"), 1u);
  // The largest a packet can be, through the room client.
  peer->Control(R"({"push": "big", "size": 60000})");
  // The whole view is counted here, so two means the line from the packet dispatched above plus
  // one from the pushed packet.
  ASSERT_TRUE(Pump([&] { return Count(Private(), "房间定时广播已设置成功") == 2; }));
}

// ---- Room commands ----------------------------------------------------------------------

TEST_F(RoomSessionTest, RoomCommandsByCodeAndWhoIsTheTarget) {
  auto peer = Settle(143);
  struct Case {
    Byte code;
    Cardinal actor, target, arg1;
    const char* privateLine;  // "" for none
    const char* publicLine;   // "" for none
    Cardinal opensVideoOf;    // 42001 sent for this user (0: none)
  };
  // Codes 8, 9 and 11 speak in the public view, the others in the private one. The wording turns
  // on the roles: the own user as target is addressed as 您, and an actor who is also the target
  // took the step alone (20, 46). For 23, arg1 0 accepts and 1 refuses; accepting asks for the
  // other party's video, whichever side accepted. An unknown actor leaves only the id in brackets.
  const Case cases[] = {
      {8, kA, kB, 0, "", "乙(20002)已被管理员 甲(20001) 请出房间", 0},
      {9, kA, kB, 0, "", "乙(20002)已被管理员 甲(20001) 封号", 0},
      {11, kA, kB, 0, "", "乙(20002)已被管理员 甲(20001) 封MAC", 0},
      {8, 99999, kB, 0, "", "乙(20002)已被管理员 (99999) 请出房间", 0},
      {18, kA, kUser, 0, "您已被甲(20001)抱上公麦", "", 0},
      {19, kA, kB, 0, "乙(20002)已被甲(20001)抱上公麦", "", 0},
      {20, kA, kA, 0, "甲(20001)已上公麦进行直播", "", 0},
      {46, kA, kUser, 0, "您已被甲(20001)抱上私麦", "", 0},
      {46, kB, kB, 0, "乙(20002)已上私麦", "", 0},
      {46, kA, kB, 0, "乙(20002)已被甲(20001)抱上私麦", "", 0},
      {24, kA, kUser, 0, "您已被甲(20001)收麦", "", 0},
      {24, kA, kB, 0, "乙(20002)已被甲(20001)收麦", "", 0},
      {26, kA, kUser, 0, "您已被甲(20001)加入到麦序", "", 0},
      {26, kA, kB, 0, "乙(20002)已被甲(20001)加入到麦序", "", 0},
      {22, kUser, kA, 0, "对聊邀请已发送！正在等待对方的回应...", "", 0},
      {23, kUser, kA, 0, "您同意了与甲(20001)对聊请求！正在链接...", "", kA},
      {23, kUser, kA, 1, "", "", 0},
      {23, kB, kUser, 1, "乙(20002)拒绝了您的对聊！", "", 0},
      {23, kB, kUser, 0, "乙(20002)同意了您的对聊请求！正在链接...", "", kB},
      {5, kA, kUser, 0, "", "", 0},
  };
  // A running total, because the peer keeps the reports of earlier cases as well.
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.actor) + "->" + std::to_string(c.target));
    const TAdded added = Added([&] { Dispatch(RoomCmd(c.code, c.actor, c.target, c.arg1)); });
    const std::string &privAdded = added.Private, &pubAdded = added.Public;
    if (*c.privateLine) {
      // One line end means one line, so an extra line with some other text fails too.
      EXPECT_EQ(Count(privAdded, "\n"), 1u) << privAdded;
      EXPECT_NE(privAdded.find(c.privateLine), std::string::npos) << privAdded;
    } else {
      EXPECT_EQ(privAdded, "");
    }
    if (*c.publicLine) {
      EXPECT_EQ(Count(pubAdded, "\n"), 1u) << pubAdded;
      EXPECT_NE(pubAdded.find(c.publicLine), std::string::npos) << pubAdded;
    } else {
      EXPECT_EQ(pubAdded, "");
    }
    if (c.opensVideoOf) {
      ++opened;
      ASSERT_TRUE(peer->WaitReceived(42001, opened, 5000, [] { manualpump::PumpFor(10); }));
      EXPECT_NE(peer->Received(42001).back().find("\"value\": " + std::to_string(c.opensVideoOf)), std::string::npos);
    }
  }
  // Gives a request sent by mistake time to reach the server before the total is compared; the
  // cases without a video do not wait for one themselves.
  manualpump::PumpFor(200);
  EXPECT_EQ(peer->Received(42001).size(), opened);
  EXPECT_TRUE(Common->IsInRoom);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RoomSessionTest, AnInvitationShowsOnlyWhenBothAreOffTheMicrophones) {
  auto peer = Settle(144);
  struct Case {
    Byte ownMic, actorMic;
    bool shown;
  };
  // States 0 and 1 both count as off the microphones. One party at 2, 5 or 7 is enough to hold the
  // invitation back, whichever side it is.
  const Case cases[] = {{0, 0, true}, {1, 1, true}, {2, 0, false}, {0, 2, false}, {5, 0, false}, {0, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ownMic) + "/" + std::to_string(c.actorMic));
    OwnMic(c.ownMic);
    Dispatch(StatePacket(31018, kA, c.actorMic));
    const std::string added = Added([&] { Dispatch(RoomCmd(22, kA, kUser)); }).Private;
    // The accept and refuse links name the inviting user.
    EXPECT_EQ(added.find("yesreqchat:20001:") != std::string::npos, c.shown) << added;
    EXPECT_EQ(added.find("noreqchat:20001:") != std::string::npos, c.shown) << added;
    EXPECT_EQ(added.find("甲") != std::string::npos, c.shown) << added;
  }
  // Someone else's invitation, and an invitation by an unknown user.
  OwnMic(0);
  EXPECT_EQ(Added([&] {
              Dispatch(RoomCmd(22, kA, kB));
              Dispatch(RoomCmd(22, 99999, kUser));
            }).Private,
            "");
}

TEST_F(RoomSessionTest, WithoutTheOwnUserInTheTableRoomCommandsDoNothing) {
  auto peer = Settle(145);
  Dispatch(Departure(kUser));
  // The rest depends on this: with the own user still listed, codes 8, 9 and 11 would leave the
  // room and show the box.
  ASSERT_FALSE(hall->UserMng().HasUser(kUser));
  const TAdded added = Added([&] {
    for (Byte code : {8, 9, 11, 18, 22, 23, 24, 26, 46}) Dispatch(RoomCmd(code, kA, kUser));
    // Both users named here are still listed, yet even this public line is held back, because the
    // own user is missing.
    Dispatch(RoomCmd(8, kA, kB));
  });
  EXPECT_EQ(added.Private, "");
  EXPECT_EQ(added.Public, "");
  EXPECT_TRUE(Common->IsInRoom);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(plat::QuitRequested());
}

TEST_F(RoomSessionTest, APublicHintIsText) {
  auto peer = Settle(146, {"--users-json", R"([{"id": 10001, "nick": "小明"}, {"id": 20001, "nick": "<b>x</b>&"}])"});
  const std::string added = Added([&] { Dispatch(RoomCmd(8, kUser, kA)); }).Public;
  // The nick goes into a view that reads markup, so <, > and & must arrive as entities. The search
  // for a bare "<b>" below covers the rest of the added lines.
  EXPECT_NE(added.find("&lt;b&gt;x&lt;/b&gt;&amp;(20001)已被管理员 小明(10001) 请出房间"), std::string::npos) << added;
  EXPECT_EQ(added.find("<b>"), std::string::npos) << added;
}

// Kicked or banned: the room is left (the server hears it), the box names
// the manager, then the client ends.
TEST_F(RoomSessionTest, TheOwnUserKickedOrBannedLeavesShowsTheBoxAndEndsTheClient) {
  struct Case {
    Byte code;
    Cardinal actor;
    const char* box;
  };
  const Case cases[] = {
      {8, kA, "您已被管理员 甲(20001) 请出房间"},
      {9, kA, "您已被管理员 甲(20001) 封号"},
      {11, kA, "您已被管理员 甲(20001) 封MAC"},
      {8, 99999, "您已被管理员 (99999) 请出房间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // A kick ends the session, so each case needs a room and a server of its own.
    auto peer = Settle(141);
    // The boxes and the quit request outlive a single case. A box left from the previous one would
    // end the wait below at once.
    plat::HeadlessDialogBackend().Reset();
    plat::ClearQuitRequest();
    // Leaving comes before the box.
    std::size_t boxesAtLeave = 99;
    // CloseAll is called while the room is left, which makes it the moment to count boxes. The
    // start value 99 stays if the call does not come, so the check for 0 catches that as well as a
    // box shown too early.
    Room().PMicMng().OnCall = [&](const std::string& call) {
      if (call == "CloseAll") boxesAtLeave = Boxes().size();
    };
    // Sent through the server rather than dispatched, so the client leaves the room while handling
    // a packet that came over that very connection.
    PushRaw(*peer, RoomCmd(c.code, c.actor, kUser));
    ASSERT_TRUE(Pump([&] { return !Boxes().empty(); }));
    // The hook refers to a local of this loop turn and has to go before the window is taken down.
    Room().PMicMng().OnCall = nullptr;
    EXPECT_EQ(boxesAtLeave, 0u);
    EXPECT_EQ(Boxes(), std::vector<UnicodeString>{plat::FromUtf8(c.box)});
    EXPECT_TRUE(plat::QuitRequested());
    EXPECT_FALSE(Common->IsInRoom);
    EXPECT_FALSE(Room().RoomNet().Active);
    // The server hears the room left.
    ASSERT_TRUE(peer->WaitReceived(30103, 21, 5000, [] { manualpump::PumpFor(10); }));
    // The window is dropped by hand because the next turn's Settle opens a new one. Clearing the
    // quit request keeps it from reaching the next case or test.
    hall.reset();
    Stop();
    plat::ClearQuitRequest();
  }
}

// ---- User state ---------------------------------------------------------------------------

TEST_F(RoomSessionTest, TheOwnCameraFollowsTheOwnMicrophoneState) {
  // This base port is what states 2, 3 and 4 count from: 6100, 6101 and 6102. States 5, 6, 7 and
  // 10 take the port from the packet instead.
  auto peer = Settle(142, {"--base-port", "6100"});
  TLocalVideoForm& cam = Camera();
  struct Case {
    Byte mic;
    Word port;         // at 90
    bool sendingFirst;  // the sender runs before the packet
    std::vector<std::string> calls;
  };
  const std::string place = "N_LocalVideoClick " + std::to_string(hall->Left() + 50) + "," +
                            std::to_string(hall->Height() - cam.Height() - 30);
  // State 0 stops a sender only if one runs, and state 1 leaves it as it is. State 3 starts again
  // on its own port although a sender runs, whereas state 5 leaves a running sender alone. State 8
  // touches nothing.
  const Case cases[] = {
      {0, 0, true, {"StopSend", "Hide"}},
      {0, 0, false, {}},
      {1, 0, false, {}},
      {1, 0, true, {}},
      {2, 0, false, {"StartSend 6100"}},
      {3, 0, true, {"StartSend 6101"}},
      {4, 0, false, {"StartSend 6102"}},
      {5, 7005, false, {"StartSend 7005", place}},
      {6, 7006, false, {"StartSend 7006", place}},
      {7, 7007, false, {"StartSend 7007", place}},
      {10, 7010, false, {"StartSend 7010", place}},
      {5, 7005, true, {}},
      {8, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mic) + (c.sendingFirst ? " sending" : ""));
    if (c.sendingFirst) {
      cam.StartSend(1);
      cam.Show();
    } else {
      cam.StopSend();
      cam.Hide();
    }
    // Drops the calls made just above to set the scene, so only those caused by the packet are
    // compared.
    cam.ClearCalls();
    dm->RoomCalls().ClearCalls();
    Dispatch(StatePacket(31015, kUser, c.mic, c.port));
    // Two records are joined, the camera's calls first and the placing click after them. The
    // expected lists follow this order; which of the two really came first is not checked.
    std::vector<std::string> got = cam.Calls();
    for (const auto& l : dm->RoomCalls().CallsOf("N_LocalVideoClick")) got.push_back(l);
    EXPECT_EQ(got, c.calls);
    // The window shows when it was placed.
    if (Has(c.calls, place)) {
      EXPECT_TRUE(cam.Visible());
    }
    TRoomUserInfo me;
    // The state is stored in each case, also where the camera is left alone.
    ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
    EXPECT_EQ(me.MicState, c.mic);
  }
  // The last two cases place nothing, so the position given for state 10 must still stand.
  EXPECT_EQ(cam.Left(), hall->Left() + 50);
  EXPECT_EQ(cam.Top(), hall->Height() - cam.Height() - 30);
}

TEST_F(RoomSessionTest, AnotherUserLeavingAPrivateMicrophoneClosesItsWindow) {
  auto peer = Settle(143);
  // An accepted answer is what opens the window; without one open, the closing below would have
  // nothing to act on.
  Dispatch(PVideoAnswer(kUser, kA, 0, 7100));
  ASSERT_TRUE(Room().PMicMng().IsOpen(kA));
  Room().PMicMng().ClearCalls();
  // Still private: the window stays; the stored state only: it stays too.
  Dispatch(StatePacket(31015, kA, 6));
  Dispatch(StatePacket(31018, kA, 0));
  EXPECT_TRUE(Room().PMicMng().Calls().empty());
  // Someone without a window.
  Dispatch(StatePacket(31015, kB, 0));
  EXPECT_TRUE(Room().PMicMng().Calls().empty());
  // The table already holds 0 for this user from the 31018 above, and the window still closes:
  // what counts is the new state and the open window, not the state stored before.
  Dispatch(StatePacket(31015, kA, 2));
  EXPECT_EQ(Room().PMicMng().Calls(), std::vector<std::string>{"Close 20001"});
  EXPECT_FALSE(Room().PMicMng().IsOpen(kA));
  // Another user's state never moves the own camera.
  EXPECT_TRUE(Camera().CallsOf("StartSend").empty());
  TRoomUserInfo a;
  ASSERT_TRUE(hall->UserMng().GetUser(kA, a));
  EXPECT_EQ(a.MicState, 2);
}

TEST_F(RoomSessionTest, PrivateMicrophoneLinesForKnownUsers) {
  auto peer = Settle(144);
  struct Case {
    Cardinal user;
    Byte state;
    const char* line;
  };
  // Only 5, 6 and 7 give a line, each with its own wording. State 10 stays silent, and so does an
  // unknown user even with state 5.
  const Case cases[] = {{kA, 5, "甲(20001) 开启了私麦直播"}, {kA, 6, "甲(20001) 开启了好友私麦"},
                        {kB, 7, "乙(20002) 开启了私麦对聊"}, {kA, 2, ""},
                        {kA, 10, ""},  {99999, 5, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + " " + std::to_string(c.state));
    const std::string added = Added([&] { Dispatch(PMic(c.user, c.state)); }).Private;
    if (*c.line) {
      EXPECT_NE(added.find(c.line), std::string::npos) << added;
      // The closing quote belongs to the search, so a longer id that merely begins with the same
      // digits does not match.
      EXPECT_NE(added.find("\"OpenVideo:" + std::to_string(c.user) + "\""), std::string::npos) << added;
    } else {
      EXPECT_EQ(added, "");
    }
  }
}

// ---- Room settings, broadcasts, user information, wage offer ----------------------------

TEST_F(RoomSessionTest, RoomSettingsReplaceTheRoomAndRefreshBackgroundAndNotice) {
  auto peer = Settle(145);
  // Calls recorded while the room was entered must not count towards the single one expected of
  // each part.
  Room().View().ClearCalls();
  Room().RoomMessage().ClearCalls();
  const auto packet = RoomSet(kA, "新房间");
  const std::string added = Added([&] { Dispatch(packet); }).Private;
  // CurRoom must equal the packet from byte 16 on over its full length, so a handler that copied
  // just the known fields would fail.
  EXPECT_TRUE(std::equal(Common->CurRoom.begin(), Common->CurRoom.end(), packet.begin() + 16));
  TShortStr<60> name;
  name.Read(Common->CurRoom, 9);
  EXPECT_EQ(name.view(), "新房间");
  // The two values behind the room record.
  EXPECT_EQ(dbconfig::GetU16(Common->CurRoom, 1092), 0x1234);
  EXPECT_EQ(Common->CurRoom[1094], 0x56);
  EXPECT_EQ(Room().View().CallsOf("LoadBackImage").size(), 1u);
  EXPECT_EQ(Room().RoomMessage().CallsOf("RefreshNotice").size(), 1u);
  EXPECT_EQ(Count(added, "甲(20001)修改了房间设置"), 1u);
}

TEST_F(RoomSessionTest, EachAnswerOpensANewWindowWithItsBlock) {
  auto peer = Settle(146);
  TRoomSessionPacks& packs = Room().SessionPacks();
  struct Case {
    const char* what;
    Cardinal cmd;
    std::size_t size;
    std::function<std::size_t()> windows;
    std::function<std::vector<Byte>(std::size_t)> held;  // what window i holds
    std::size_t from;                                    // where that starts in the packet
  };
  // The first two windows keep the block behind the 12-byte header, the wage offer keeps the
  // packet from its first byte. Hence the start offsets 12, 12 and 0.
  const Case cases[] = {
      {"user information", 10105, 548, [&] { return packs.UserInfoForms().size(); },
       [&](std::size_t i) {
         const auto& r = packs.UserInfoForms()[i]->Record();
         return std::vector<Byte>(r.begin(), r.end());
       },
       12},
      {"timed broadcasts", 35007, 1476, [&] { return packs.TimerMessageForms().size(); },
       [&](std::size_t i) {
         const auto& r = packs.TimerMessageForms()[i]->Block();
         return std::vector<Byte>(r.begin(), r.end());
       },
       12},
      {"wage offer", 46004, 45, [&] { return packs.PayForms().size(); },
       [&](std::size_t i) {
         const auto& r = packs.PayForms()[i]->Offer();
         return std::vector<Byte>(r.begin(), r.end());
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = Numbered(c.cmd, c.size, kA), second = Numbered(c.cmd, c.size, kB);
    PushRaw(*peer, first);
    ASSERT_TRUE(Pump([&] { return c.windows() == 1; }));
    PushRaw(*peer, second);
    ASSERT_TRUE(Pump([&] { return c.windows() == 2; }));
    // Both windows are read after both have opened. If they shared one block, the first would now
    // show the second packet's bytes.
    EXPECT_EQ(c.held(0), std::vector<Byte>(first.begin() + static_cast<long>(c.from), first.end()));
    EXPECT_EQ(c.held(1), std::vector<Byte>(second.begin() + static_cast<long>(c.from), second.end()));
  }
  for (const auto& w : packs.UserInfoForms()) EXPECT_TRUE(w->Visible());
  for (const auto& w : packs.TimerMessageForms()) EXPECT_TRUE(w->Visible());
  for (const auto& w : packs.PayForms()) EXPECT_TRUE(w->Visible());
  EXPECT_EQ(packs.UserInfoForms()[0]->OwnerForm(), static_cast<plat::Form*>(&Room()));
  // A closed window is let go when the next one opens.
  packs.UserInfoForms()[0]->Hide();
  Dispatch(Numbered(10105, 548, kUser));
  // Still two: the hidden window went as the third opened, so the one that was second is now at 0
  // and the new one at 1.
  ASSERT_EQ(packs.UserInfoForms().size(), 2u);
  EXPECT_EQ(dbconfig::GetU32(packs.UserInfoForms()[1]->Record(), 0), kUser);
}

// ---- Private video ------------------------------------------------------------------------

TEST_F(RoomSessionTest, SomeoneConnectingToTheOwnPrivateVideo) {
  auto peer = Settle(141);
  struct Case {
    Byte ownMic;
    Cardinal requester, owner;
    const char* line;  // "" for none
    bool certify;
  };
  // States 5 and 6 simply report the connection; 7 words it as a request and adds the link to
  // decide on it. Any other own state, another owner or an unknown requester gives no line.
  const Case cases[] = {
      {5, kA, kUser, "甲(20001)连接了您的视频", false},
      {6, kB, kUser, "乙(20002)连接了您的视频", false},
      {7, kA, kUser, "\"UserID:20001\">甲(20001)</a> 请求连接您的私麦视频", true},
      {0, kA, kUser, "", false},
      {2, kA, kUser, "", false},
      {5, kA, kB, "", false},
      {5, 99999, kUser, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ownMic) + " " + std::to_string(c.requester) + "->" + std::to_string(c.owner));
    OwnMic(c.ownMic);
    const std::string added = Added([&] { Dispatch(PVideo(42001, c.requester, c.owner)); }).Private;
    if (*c.line) {
      EXPECT_NE(added.find(c.line), std::string::npos) << added;
    } else {
      EXPECT_EQ(added, "");
    }
    EXPECT_EQ(added.find("FriendPVideoCertify:20001") != std::string::npos, c.certify) << added;
  }
  // Without the own user in the table nothing shows.
  OwnMic(5);
  Dispatch(Departure(kUser));
  EXPECT_EQ(Added([&] { Dispatch(PVideo(42001, kA, kUser)); }).Private, "");
}

TEST_F(RoomSessionTest, TheAnswerToTheOwnPrivateVideoRequestOpensTheOwnersVideo) {
  auto peer = Settle(142);
  TPMicMng& pmic = Room().PMicMng();
  // The video is to open over the top left corner of the public view, in screen coordinates. Both
  // values are cut to whole numbers, as the recorded call holds them.
  const TRect r = Skin().Web_Pub->AbsDispRect();
  const TvgPoint at = Skin().LocalToScreen({static_cast<Single>(r.Left), static_cast<Single>(r.Top)});
  const std::string place =
      "SetNextPlace " + std::to_string(static_cast<int>(at.X)) + "," + std::to_string(static_cast<int>(at.Y));
  // The answer carries a port only; the address is that of the room server, so this must match the
  // host given to Settle.
  const std::string server = "127.0.0.142:";
  struct Case {
    Cardinal requester;
    Byte result;
    std::vector<std::string> calls;
  };
  // Results 0 and 2 open the video, 2 as one-to-one, while 1 opens nothing. The place comes before
  // the open call, and the comparison holds that order. An answer meant for another requester is
  // ignored.
  const Case cases[] = {
      {kUser, 0, {place, "Open 20001 " + server + "7100"}},
      {kUser, 2, {place, "Open 20001 " + server + "7100 one-to-one"}},
      {kUser, 1, {}},
      {kB, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requester) + " " + std::to_string(c.result));
    pmic.ClearCalls();
    Dispatch(PVideoAnswer(c.requester, kA, c.result, 7100));
    EXPECT_EQ(pmic.Calls(), c.calls);
  }
}

TEST_F(RoomSessionTest, SomeoneClosingTheOwnPrivateVideo) {
  auto peer = Settle(143);
  TPMicMng& pmic = Room().PMicMng();
  pmic.ClearCalls();
  EXPECT_EQ(Added([&] { Dispatch(PVideo(42004, kA, kB)); }).Private, "");
  EXPECT_TRUE(pmic.Calls().empty());
  const std::string added = Added([&] { Dispatch(PVideo(42004, kA, kUser)); }).Private;
  // The call goes out by the closer's id even though no window for that user was opened in this
  // test.
  EXPECT_EQ(pmic.Calls(), std::vector<std::string>{"Close 20001"});
  EXPECT_EQ(Count(added, "甲(20001)关闭了你的私麦连接"), 1u);
}

// ---- A user's address ---------------------------------------------------------------------

TEST_F(RoomSessionTest, AUsersAddressStaysInsideItsFieldsAndThePacket) {
  auto peer = Settle(144);
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    std::string line;
  };
  // 120 bytes fill the place field exactly to the end of the packet, so a reader believing the
  // length 255 would run past it.
  std::string longPlace(120, 'p');
  auto overlong = UserIp(kA, "", longPlace, -1, 255);
  // IP text running over its field into the place's length byte.
  auto wideIp = UserIp(kA, "", "北京");
  // Twenty digits fill the IP field to its last byte. The next byte, 41, is the place's length, so
  // reading on would pull it and the place into the address.
  for (int i = 0; i < 20; ++i) wideIp[21 + static_cast<std::size_t>(i)] = static_cast<Byte>('0' + i % 10);
  wideIp[20] = 255;
  const Case cases[] = {
      {"plain", UserIp(kA, "10.1.2.3", "北京"), "查IP：用户ID:20001 IP地址:10.1.2.3 地理位置:北京"},
      {"IP length 255", wideIp, "查IP：用户ID:20001 IP地址:01234567890123456789 地理位置:北京"},
      {"place length 255", overlong, "查IP：用户ID:20001 IP地址: 地理位置:" + longPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string added = Added([&] { Dispatch(c.packet); }).Private;
    // The "<" right behind the text shows that nothing more was taken from the packet after the
    // last field.
    EXPECT_NE(added.find(c.line + "<"), std::string::npos) << added;
  }
}

TEST_F(RoomSessionTest, AFailingSessionHandlerIsLoggedAndThePartsStillSeeThePacket) {
  auto peer = Settle(146);
  Room().PMicMng().OnCall = [](const std::string& call) {
    if (call == "Close 20001") throw std::runtime_error("broke");
  };
  // Earlier packets left DoPack records too; cleared here, what is found below can only come from
  // this one.
  for (TRoomPartLog* p : DispatchParts()) p->ClearCalls();
  const std::string added = Added([&] { Dispatch(PVideo(42004, kA, kUser)); }).Private;
  Room().PMicMng().OnCall = nullptr;
  EXPECT_EQ(log.Count("Room3Main InternalDoPack Cmd:42004 Error:broke"), 1);
  // The rest of the handler is lost; every part still gets the packet.
  EXPECT_EQ(added.find("关闭了你的私麦连接"), std::string::npos) << added;
  // The 24 is the packet's size as PVideo builds it, so the parts received it whole.
  for (TRoomPartLog* p : DispatchParts()) EXPECT_FALSE(p->CallsOf("DoPack 42004 24").empty()) << p->PartName();
}

// ---- The room server's records and answers -----------------------------------------

TEST_F(RoomSessionTest, TheServersNamedRecordsAndAnswersReachTheHandlers) {
  auto peer = Settle(145);
  TRoomSessionPacks& packs = Room().SessionPacks();
  // The profile of a listed user, and the stored timed broadcasts.
  Room().RoomNet().SendGetUserInfo(kB);
  ASSERT_TRUE(Pump([&] { return packs.UserInfoForms().size() == 1; }));
  const auto& profile = packs.UserInfoForms()[0]->Record();
  // The record starts behind the packet's 12-byte header, so the user id is at 0 and the nick,
  // with its length byte, at 4.
  EXPECT_EQ(dbconfig::GetU32(profile, 0), kB);
  TShortStr<30> nick;
  nick.Read(profile, 4);
  EXPECT_EQ(nick.view(), "乙");
  EXPECT_EQ(packs.UserInfoForms()[0]->Skin().E_NickName->Text(), u"乙");
  EXPECT_TRUE(packs.UserInfoForms()[0]->Visible());
  Room().RoomNet().SendGetTimerMessages();
  ASSERT_TRUE(Pump([&] { return packs.TimerMessageForms().size() == 1; }));
  const auto& block = packs.TimerMessageForms()[0]->Block();
  EXPECT_EQ(dbconfig::GetU32(block, 0), 1u);
  EXPECT_EQ(dbconfig::GetI32(block, 4 + 284), 10);
  // Records pushed by name, fields by name; one of a wrong size first,
  // which nothing shows.
  peer->Control(R"({"push": "userip", "place": "错", "size": 161})");
  struct Case {
    const char* control;
    const char* line;
  };
  // Fields not named are filled in by the server script: the close names no owner and the settings
  // no changer, yet their lines need the own user as owner and 20001 as changer.
  const Case cases[] = {
      {R"({"push": "room_command", "code": 24, "actor": 20001, "target": 20002})", "乙(20002)已被甲(20001)收麦"},
      {R"({"push": "record", "name": "pvideo_close", "fields": {"closer": 20002}})", "乙(20002)关闭了你的私麦连接"},
      {R"({"push": "userip", "ip": "1.2.3.4", "place": "上海"})", "IP地址:1.2.3.4 地理位置:上海"},
      {R"({"push": "roomset", "room_name": "改名"})", "甲(20001)修改了房间设置"},
      {R"({"push": "timermsgs_saved", "size": 100})", "房间定时广播已设置成功"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    peer->Control(c.control);
    EXPECT_TRUE(PrivateHas(c.line));
  }
  // Checked only now, because the lines of packets pushed later have shown by this point, so the
  // one of 161 bytes has had its turn.
  EXPECT_EQ(Private().find("错"), std::string::npos);
  TShortStr<60> name;
  name.Read(Common->CurRoom, 9);
  EXPECT_EQ(name.view(), "改名");
  // A field the record does not have is refused by the server.
  peer->Control(R"({"push": "gift", "colour": 1})");
  EXPECT_TRUE(Pump([&] { return !peer->Find({"ERROR ", "colour"}).empty(); }, 5000));
}

}  // namespace
