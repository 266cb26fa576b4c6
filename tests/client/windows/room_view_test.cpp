// The room's chat views as the room server fills them: the room window made
// by the hall on the manual loop and the virtual clock with headless
// windows, the scripted room server (tests/peers/room_server.py) pushing
// each command at its length and one byte off it, chat by kind and flags
// with the automatic reply, each link verb of the views (what the server
// receives, the span, the recording shell, the openers), and hostile text
// from other users, which must reach the views with only the kept names.
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "room_fixture.h"
#include "uRoom3VclView.h"
#include "uRoomOpeners.h"

using namespace roomfix;

namespace {

void PutU16(std::vector<Byte>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<Byte>(v);
  b[at + 1] = static_cast<Byte>(v >> 8);
}

template <typename T>
void PutRaw(std::vector<Byte>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);  // the test machine is little-endian, as the wire
}

void PutUtf16(std::vector<Byte>& b, std::size_t at, const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) PutU16(b, at + 2 * i, s[i]);
}

// A string[n] field: the length byte, then the bytes.
void PutShort(std::vector<Byte>& b, std::size_t at, const std::string& s, std::size_t len) {
  b[at] = static_cast<Byte>(len);
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}

std::u16string U(const char* s) { return plat::FromUtf8(s); }

// A chat line as the chat bar writes it: one piece of text in chat XML.
std::u16string ChatXml(const char* text) {
  return plat::FromUtf8(std::string("<Chat><0 Class=\"TEXT\" Text=\"") + text +
                        "\" FontName=\"宋体\" FontSize=\"10\" FontColor=\"#000000\" FontIsBold=\"0\"/></Chat>");
}

// 33001: sender, target, kind, whisper, viewer copy, auto-reply byte, text.
std::vector<Byte> ChatPack(Cardinal from, Cardinal to, const std::u16string& text, Byte kind = 0, Byte whisper = 0,
                           Byte viewer = 0, Byte autoReply = 0) {
  std::vector<Byte> p = Packet(33001, 38 + 2 * text.size());
  PutU32(p, 12, from);
  PutU32(p, 20, to);
  p[24] = whisper ? 0 : 1;
  p[25] = kind;
  p[26] = whisper;
  p[27] = viewer;
  p[28] = autoReply;
  PutU32(p, 32, static_cast<std::uint32_t>(text.size()));
  PutUtf16(p, 36, text);
  return p;
}

std::vector<Byte> SystemPack(Cardinal from, const std::string& name, Cardinal room, const std::u16string& text) {
  std::vector<Byte> p = Packet(33002, 62 + 2 * text.size());
  PutU32(p, 12, from);
  PutShort(p, 20, name, name.size());
  PutU32(p, 52, room);
  PutU32(p, 56, static_cast<std::uint32_t>(text.size()));
  PutUtf16(p, 60, text);
  return p;
}

std::vector<Byte> TimerPack(const std::u16string& text) {
  std::vector<Byte> p = Packet(35010, 16 + 2 * text.size());
  PutU32(p, 12, static_cast<std::uint32_t>(text.size()));
  PutUtf16(p, 16, text);
  return p;
}

// 20113 with code-page text (ASCII here, the same bytes in the code page).
std::vector<Byte> BroadcastPack(Cardinal from, const std::string& text) {
  std::vector<Byte> p = Packet(20113, 22 + text.size());
  PutU32(p, 12, from);
  PutU16(p, 20, static_cast<std::uint16_t>(text.size()));
  std::memcpy(p.data() + 22, text.data(), text.size());
  return p;
}

std::vector<Byte> RoomCmdPack(Byte code, Cardinal actor, Cardinal target) {
  std::vector<Byte> p = Packet(34001, 33);
  p[12] = code;
  PutU32(p, 13, actor);
  PutU32(p, 21, target);
  return p;
}

std::vector<Byte> HierarchyPack(const std::string& name1, const std::string& name2, std::size_t len1 = 0) {
  std::vector<Byte> p = Packet(46010, 146);
  PutU32(p, 12, 10002);
  PutU32(p, 16, 9001);
  PutShort(p, 20, name1, len1 ? len1 : name1.size());
  PutU32(p, 81, 9002);
  PutShort(p, 85, name2, name2.size());
  return p;
}

// The same packet one byte shorter (-1) or longer (+1).
std::vector<Byte> OffBy(std::vector<Byte> p, int d) {
  if (d < 0) p.pop_back();
  else p.push_back(0);
  return p;
}

std::size_t Count(const std::string& all, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + what.size())) ++n;
  return n;
}

// The names of the elements and attributes in HTML.
std::set<std::string> TagNames(const std::string& html) {
  std::set<std::string> r;
  static const std::regex tag("<\\s*/?\\s*([A-Za-z][A-Za-z0-9]*)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    std::string n = (*it)[1];
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.insert(n);
  }
  return r;
}

const std::set<std::string> kKeptTags = {"span", "font", "b", "strong", "i", "em", "u", "s", "br",
                                         "p", "div", "center", "hr", "img", "a"};

// The users of the room: the own user, two others, an anonymous one and
// one with markup in the name.
const char* const kUsers =
    R"([{"id": 10001, "nick": "小明"}, {"id": 20001, "nick": "甲"}, {"id": 20002, "nick": "乙", "mystery": 1},
        {"id": 20003, "nick": "<b>丙</b>"}, {"id": 20004, "nick": "戊"}, {"id": 20005, "nick": "己"}])";

class RoomViewTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    TRoomOpenerTable::Instance().Clear();
  }
  void TearDown() override {
    TRoomOpenerTable::Instance().Clear();
    RoomTest::TearDown();
  }
  // A settled room on 127.0.0.<host> with kUsers.
  void Settle(int host, const std::vector<std::string>& more = {}) {
    Open();
    std::vector<std::string> a = {"--users-json", kUsers};
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(host, a);
    EnterAndSettle(*peer, host);
    ASSERT_TRUE(hall->UserMng().HasUser(20005));
  }
  // Pushes the packets, then a timed line of its own, and waits until the
  // private view shows it: every packet before it was handled by then.
  void PushAndSettle(const std::vector<std::vector<Byte>>& packets) {
    for (const auto& p : packets) PushRaw(*peer, p);
    const std::string mark = "barrier" + std::to_string(++barriers);
    PushRaw(*peer, TimerPack(plat::FromUtf8(mark)));
    ASSERT_TRUE(PrivateShows(mark)) << mark;
  }
  // Waits generously (real time) for the private view to show s.
  bool PrivateShows(const std::string& s) {
    return Pump([&] { return Private().find(s) != std::string::npos; }, 15000);
  }
  // Clicks a link of the private view as the page would report it.
  void Click(const std::string& href) { View(Skin().Web_Private).InjectLinkClick(href); }

  std::unique_ptr<TNetPeer> peer;
  int barriers = 0;
};

// ---- The views -------------------------------------------------------------------------

TEST_F(RoomViewTest, TheViewsTakeTheStyleSheetAndTheRoomsPictures) {
  Settle(99, {"--room-pic", "skin\\Chat\\frame\\custom\\1_b.png"});
  for (TvgWeb* w : {Skin().Web_Pub, Skin().Web_Private}) {
    const auto& sheets = View(w).Sheets();
    ASSERT_FALSE(sheets.empty());
    EXPECT_NE(sheets.back().find("overflow-wrap"), std::string::npos);
  }
  EXPECT_NE(View(Skin().Web_Pub).Background().find("custom/1_b.png"), std::string::npos)
      << View(Skin().Web_Pub).Background();
  // The private view's picture has a field of its own; a picture outside
  // the program folder is none.
  auto put = [](std::size_t at, const std::string& name) {
    Common->CurRoom[at] = static_cast<Byte>(name.size());
    std::memcpy(Common->CurRoom.data() + at + 1, name.data(), name.size());
  };
  put(TRoom3VclView::kPrivateBackAt, "skin\\Common\\B_Lock.png");
  put(TRoom3VclView::kPubBackAt, "..\\..\\etc\\x.png");
  Room().View().LoadBackImage();
  EXPECT_NE(View(Skin().Web_Private).Background().find("Common/B_Lock.png"), std::string::npos)
      << View(Skin().Web_Private).Background();
  EXPECT_EQ(View(Skin().Web_Pub).Background(), "");
  // Switched off, the pictures stay as they are.
  Common->DisableRoomBackImage = true;
  put(TRoom3VclView::kPrivateBackAt, "skin\\Common\\B_Clear.png");
  Room().View().LoadBackImage();
  EXPECT_NE(View(Skin().Web_Private).Background().find("Common/B_Lock.png"), std::string::npos);
}

// ---- Lengths --------------------------------------------------------------------------

TEST_F(RoomViewTest, EachCommandIsTakenAtItsExactLengthOnly) {
  Settle(91);
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    bool pub;            // the line goes to the public view, else the private one
    const char* marker;  // what the line shows
  };
  std::vector<Byte> transfer = Packet(20115, 44);
  PutU32(transfer, 12, 20001);
  PutU32(transfer, 16, kUser);
  PutRaw(transfer, 20, 12.5);
  PutRaw(transfer, 28, 87.5);
  PutRaw(transfer, 36, 512.5);
  std::vector<Byte> flower = Packet(33004, 28);
  PutU32(flower, 12, 20001);
  PutU32(flower, 20, kUser);
  PutU32(flower, 24, 3);
  std::vector<Byte> wage = Packet(43003, 32);
  PutU32(wage, 12, kUser);
  PutU32(wage, 20, 5);
  PutRaw(wage, 24, 120.0f);
  std::vector<Byte> bar = Packet(45002, 28);
  PutU32(bar, 12, 20004);
  PutU32(bar, 16, kUser);
  PutU32(bar, 24, 2);
  const Case cases[] = {
      {"room broadcast", BroadcastPack(20001, "B20113"), false, "B20113"},
      {"money transfer", transfer, false, "12.500000"},
      {"chat", ChatPack(20001, 0, ChatXml("C33001")), true, "C33001"},
      {"system message", SystemPack(20001, "管理员", 501, U("S33002")), false, "S33002"},
      {"flower greeting", flower, true, "加油"},
      {"room command", RoomCmdPack(12, 20001, 20003), true, "设为临时管理员"},
      {"timed broadcast", TimerPack(U("T35010")), false, "T35010"},
      {"wage", wage, false, "在管时间为5小时，工资为120澜石币"},
      {"colour bar", bar, true, "戊(20004)"},
      {"room hierarchy", HierarchyPack("甲区", "乙区"), false, "甲区(区长ID:9001)--乙区(区长ID:9002)--"},
      // Last: the user leaves the table after it.
      {"user left", Departure(20005), true, "离开了房间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = [&] { return c.pub ? Public() : Private(); };
    ASSERT_EQ(Count(text(), c.marker), 0u);
    PushAndSettle({OffBy(c.packet, -1), OffBy(c.packet, +1)});
    EXPECT_EQ(Count(text(), c.marker), 0u) << "a packet one byte off was shown";
    PushAndSettle({c.packet});
    EXPECT_EQ(Count(text(), c.marker), 1u);
    // The transfer stores the own new balance.
    if (std::string_view(c.what) == "money transfer") {
      EXPECT_EQ(hall->UserMng().GetUserMoney(kUser), 512.5);
    }
  }
  // The hierarchy's room name is the current room's (the server's default).
  EXPECT_NE(Private().find("(室主ID:10002)"), std::string::npos);
}

TEST_F(RoomViewTest, TextLengthsNearTwoGigaUnitsAreRefusedNotWrapped) {
  Settle(92);
  // n = 0x80000000 units: twice that wraps to 0 in 32 bits, which would
  // take each packet for its bare head and read far past it.
  std::vector<Byte> chat = ChatPack(20001, 0, u"");
  PutU32(chat, 32, 0x80000000u);
  std::vector<Byte> system = SystemPack(20001, "管理员", 501, u"");
  PutU32(system, 56, 0x80000000u);
  std::vector<Byte> timer = TimerPack(u"");
  PutU32(timer, 12, 0x80000000u);
  ASSERT_EQ(chat.size(), 38u);
  ASSERT_EQ(system.size(), 62u);
  ASSERT_EQ(timer.size(), 16u);
  const std::size_t pub = View(Skin().Web_Pub).AppendedLog().size();
  const std::size_t priv = View(Skin().Web_Private).AppendedLog().size();
  PushAndSettle({chat, system, timer});
  EXPECT_EQ(View(Skin().Web_Pub).AppendedLog().size(), pub);
  // Only the barrier's line came.
  EXPECT_EQ(View(Skin().Web_Private).AppendedLog().size(), priv + 1);
  // A negative count of units in a chat is no length either.
  std::vector<Byte> negative = ChatPack(20001, 0, ChatXml("abc"));
  PutU32(negative, 32, 0xFFFFFFFFu);
  PushAndSettle({negative});
  EXPECT_EQ(View(Skin().Web_Pub).AppendedLog().size(), pub);
}

TEST_F(RoomViewTest, OnlyShownUsersLeaveALineAndOnlyFourManagerCommandsShowOne) {
  Settle(90);
  EXPECT_TRUE(Room().View().IsUserShown(kUser));
  EXPECT_TRUE(Room().View().IsUserShown(20001));
  EXPECT_FALSE(Room().View().IsUserShown(20002)) << "anonymous, and no right to see such users";
  EXPECT_FALSE(Room().View().IsUserShown(29999));
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    bool inOutOff;
    const char* shows;  // nullptr: the public view gets nothing
  };
  const Case cases[] = {
      {"room command 99", RoomCmdPack(99, 20001, 20005), false, nullptr},
      {"room command of an unknown actor", RoomCmdPack(12, 29999, 20005), false, nullptr},
      {"takes the temporary manager away", RoomCmdPack(13, 20001, 20005), false, "取消了 "},
      {"lets speak", RoomCmdPack(32, 20001, 20005), false, "允许 "},
      {"silences", RoomCmdPack(33, 20002, 20005), false, "神秘人 禁止 "},
      // The users leave the table after these.
      {"an anonymous user leaves", Departure(20002), false, nullptr},
      {"an unknown user leaves", Departure(29999), false, nullptr},
      {"entries and departures switched off", Departure(20004), true, nullptr},
      {"a user leaves", Departure(20003), false, "&lt;b&gt;丙&lt;/b&gt;(20003)</a> 离开了房间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Common->DisableInOutMessage = c.inOutOff;
    const std::size_t lines = View(Skin().Web_Pub).AppendedLog().size();
    PushAndSettle({c.packet});
    const auto& pub = View(Skin().Web_Pub).AppendedLog();
    ASSERT_EQ(pub.size(), lines + (c.shows ? 1 : 0));
    if (c.shows) {
      EXPECT_NE(pub.back().find(c.shows), std::string::npos) << pub.back();
    }
  }
}

// ---- Chat by kind and flags -----------------------------------------------------------

TEST_F(RoomViewTest, ChatGoesToItsViewByKindAndFlags) {
  Settle(93);
  Common->IgnoreList = {20004};
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    bool disablePub;
    const char* pubHas;   // nullptr: the public view gets nothing
    const char* privHas;  // nullptr: the private view gets nothing
    const char* absent;   // text no view may show
    bool flashes;
  };
  const Case cases[] = {
      {"to everybody", ChatPack(20001, 0, ChatXml("k1")), false, "k1", nullptr, nullptr, false},
      {"to another user", ChatPack(20001, 20003, ChatXml("k2")), false, "k2", nullptr, nullptr, false},
      {"to everybody, public chat off", ChatPack(20001, 0, ChatXml("k3")), true, nullptr, nullptr, "k3", false},
      {"viewer copy", ChatPack(20001, 20003, ChatXml("k6"), 0, 1, 1), false, "[悄悄话]", nullptr, nullptr, false},
      {"ignored sender", ChatPack(20004, kUser, ChatXml("k7")), false, nullptr, nullptr, "k7", false},
      {"unknown sender", ChatPack(29999, 0, ChatXml("k8")), false, nullptr, nullptr, "k8", false},
      {"anonymous sender", ChatPack(20002, 0, ChatXml("k9")), false, "神秘人", nullptr, "乙", false},
      {"placard of an anonymous sender", ChatPack(20002, 0, ChatXml("k10"), 1), false, nullptr, "k10", "神秘人", false},
      {"unknown kind", ChatPack(20001, 0, ChatXml("k11"), 7), false, nullptr, nullptr, "k11", false},
      // Lines to the own user flash the window (it stays flashing until activated).
      {"to me, public chat off", ChatPack(20001, kUser, ChatXml("k4")), true, nullptr, "k4", nullptr, true},
      {"whispered to me", ChatPack(20001, kUser, ChatXml("k5"), 0, 1), false, nullptr, "悄悄对", nullptr, true},
  };
  bool flashed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Common->DisablePubChat = c.disablePub;
    const std::string pubBefore = Public(), privBefore = Private();
    const std::size_t pubLines = View(Skin().Web_Pub).AppendedLog().size();
    const std::size_t privLines = View(Skin().Web_Private).AppendedLog().size();
    PushAndSettle({c.packet});
    const auto& pub = View(Skin().Web_Pub).AppendedLog();
    const auto& priv = View(Skin().Web_Private).AppendedLog();
    EXPECT_EQ(pub.size(), pubLines + (c.pubHas ? 1 : 0));
    EXPECT_EQ(priv.size(), privLines + (c.privHas ? 1 : 0) + 1);  // and the barrier
    if (c.pubHas && pub.size() > pubLines) {
      EXPECT_NE(pub.back().find(c.pubHas), std::string::npos) << pub.back();
    }
    if (c.privHas && priv.size() >= 2) {
      EXPECT_NE(priv[priv.size() - 2].find(c.privHas), std::string::npos);
    }
    if (c.absent) {
      EXPECT_EQ(Public().substr(pubBefore.size()).find(c.absent), std::string::npos);
      EXPECT_EQ(Private().substr(privBefore.size()).find(c.absent), std::string::npos);
    }
    flashed = flashed || c.flashes;
    EXPECT_EQ(Room().FlashPending(), flashed);
  }
  // The anonymous placard sender's name is empty, and so is its picture.
  const std::string placard = View(Skin().Web_Private).AppendedLog().size() >= 2 ? Private() : "";
  EXPECT_EQ(placard.find("UserID:20002"), std::string::npos);
  EXPECT_EQ(peer->Received(33001).size(), 0u) << "no automatic reply while it is off";
}

TEST_F(RoomViewTest, TheAutomaticReplyAnswersOnceAndNeverAReply) {
  Settle(94);
  Common->AutoReplyEnabled = true;
  Common->AutoReplyStr = U("<Chat><0 Class=\"TEXT\" Text=\"我不在\"/></Chat>");
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    std::size_t replies;
  };
  const Case cases[] = {
      {"private to me", ChatPack(20001, kUser, ChatXml("r1"), 0, 1), 1},
      {"public to me", ChatPack(20003, kUser, ChatXml("r2")), 1},
      {"itself a reply", ChatPack(20001, kUser, ChatXml("r3"), 0, 1, 0, 1), 0},
      {"viewer copy", ChatPack(20001, kUser, ChatXml("r4"), 0, 1, 1), 0},
      {"to somebody else", ChatPack(20001, 20003, ChatXml("r5"), 0, 1), 0},
      {"from an ignored sender", ChatPack(20004, kUser, ChatXml("r6"), 0, 1), 0},
  };
  Common->IgnoreList = {20004};
  std::size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PushAndSettle({c.packet});
    total += c.replies;
    if (c.replies) {
      ASSERT_TRUE(peer->WaitReceived(33001, total, 10000, [] { manualpump::PumpFor(5); }));
    }
  }
  // A later request shows every reply has arrived: exactly one per answered line.
  Click("openvideo:20001");
  ASSERT_TRUE(peer->WaitReceived(42001, 1, 10000, [] { manualpump::PumpFor(5); }));
  const auto replies = peer->Received(33001);
  ASSERT_EQ(replies.size(), 2u);
  for (const auto& r : replies) {
    EXPECT_NE(r.find("\"private\": 1"), std::string::npos) << r;
    EXPECT_NE(r.find("\"auto_reply\": 1"), std::string::npos) << r;
    EXPECT_NE(r.find("\"kind\": 0"), std::string::npos) << r;
    EXPECT_NE(r.find("\"public\": 0"), std::string::npos) << r;
  }
  EXPECT_NE(replies[0].find("\"target\": 20001"), std::string::npos);
  EXPECT_NE(replies[1].find("\"target\": 20003"), std::string::npos);
  // An empty stored reply sends nothing.
  Common->AutoReplyStr.clear();
  PushAndSettle({ChatPack(20001, kUser, ChatXml("r7"), 0, 1)});
  Click("openvideo:20003");
  ASSERT_TRUE(peer->WaitReceived(42001, 2, 10000, [] { manualpump::PumpFor(5); }));
  EXPECT_EQ(peer->Received(33001).size(), 2u);
}

// ---- Links ------------------------------------------------------------------------------

TEST_F(RoomViewTest, EachLinkVerbDoesItsOneThing) {
  Settle(95);
  std::vector<std::pair<std::string, TRoomOpenArgs>> opened;
  for (const char* name : {RoomOpeners::kEnterRoom, RoomOpeners::kOpenRoomMessage})
    TRoomOpenerTable::Instance().Register(name, [&opened, name](const TRoomOpenArgs& a) {
      opened.emplace_back(name, a);
      return true;
    });
  // The span a chat request leaves in the private view.
  Room().AddPrivateHtml(u"<span id=4711>是否接受？</span>");
  ASSERT_TRUE(Pump([&] { return View(Skin().Web_Private).Body().find("是否接受？") != std::string::npos; }));

  // Selecting users, from any link text.
  Click("userid:20003");
  EXPECT_EQ(Common->SelUserID, 20003u);
  Click("userid:abc");
  EXPECT_EQ(Common->SelUserID, 0u) << "a text that is no number selects nobody";
  Click("userid:20001" + std::string(200, ':'));
  EXPECT_EQ(Common->SelUserID, 20001u);

  // Entering a room: only with a number.
  Click("roomid:502");
  Click("roomid:5x");
  Click("roomid:");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, RoomOpeners::kEnterRoom);
  EXPECT_EQ(opened[0].second.RoomID, 502);

  // Answers to a one-to-one chat request: the room command, and the span.
  // (The room commands of the answers are code 23; the own microphone-control
  // state went out after the user list.)
  auto answers = [&] { return peer->Find({"RECV {\"cmd\": 34001,", "\"code\": 23,"}); };
  Click("yesreqchat:20001:spanid:4711}");
  ASSERT_TRUE(Pump([&] { return answers().size() >= 1; }));
  EXPECT_NE(View(Skin().Web_Private).Body().find("您欣然接受了对方的对聊请求！"), std::string::npos);
  EXPECT_EQ(View(Skin().Web_Private).Body().find("是否接受？"), std::string::npos);
  Click("noreqchat:20003");
  Click("noreqchat:abc");
  Click("yesreqchat:");
  ASSERT_TRUE(Pump([&] { return answers().size() >= 2; }));
  // Private video: requests and approvals for others only.
  Click("openvideo:10001");
  Click("friendpvideocertify:10001");
  Click("openvideo:20003");
  Click("friendpvideocertify:20001");
  ASSERT_TRUE(peer->WaitReceived(42002, 1, 10000, [] { manualpump::PumpFor(5); }));
  ASSERT_TRUE(peer->WaitReceived(42001, 1, 10000, [] { manualpump::PumpFor(5); }));
  // Nothing more reaches the server (a later request arrives behind anything pending).
  Click("openvideo:20004");
  ASSERT_TRUE(peer->WaitReceived(42001, 2, 10000, [] { manualpump::PumpFor(5); }));
  const auto cmds = answers();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(peer->Received(34001).size(), 3u);
  EXPECT_NE(cmds[0].find("\"code\": 23"), std::string::npos) << cmds[0];
  EXPECT_NE(cmds[0].find("\"target\": 20001"), std::string::npos);
  EXPECT_NE(cmds[0].find("\"arg1\": 0"), std::string::npos);
  EXPECT_NE(cmds[1].find("\"target\": 20003"), std::string::npos);
  EXPECT_NE(cmds[1].find("\"arg1\": 1"), std::string::npos);
  EXPECT_EQ(View(Skin().Web_Private).Body().find("您残忍拒绝了对方的对聊请求！"), std::string::npos)
      << "no span named, none changed";
  const auto videos = peer->Received(42001);
  EXPECT_NE(videos[0].find("\"value\": 20003"), std::string::npos) << videos[0];
  EXPECT_EQ(peer->Received(42002).size(), 1u);
  EXPECT_NE(peer->Received(42002)[0].find("214e0000" "00"), std::string::npos) << "20001, allowed";
  // The hints name the user as text.
  EXPECT_TRUE(PrivateShows("正在请求打开&lt;b&gt;丙&lt;/b&gt;(20003)的视频..."));
  EXPECT_TRUE(PrivateShows("已允许甲(20001)连接视频"));
  EXPECT_EQ(Private().find("<b>丙"), std::string::npos);

  // Announcements pre-filled for thanks, welcomes and wishes.
  opened.clear();
  Click("thank:{fsuid:20001,arg1:3朵,arg2:玫瑰}");
  Click("thank:{fsuid:29999,arg1:1,arg2:x}");  // the giver has left: nothing
  Click("welcome:{fsuid:20003}");
  Click("wish:{fsuid:20002,money:500}");
  Click("wish:{fsuid:20001,money:8}");
  Common->EnterHidden = true;
  Click("thank:{fsuid:20002,arg1:9个,arg2:蛋糕}");
  Common->EnterHidden = false;
  struct Want {
    const char* title;
    const char* text;
  };
  const Want want[] = {{"临时公告-感谢！", "感谢 甲(20001) 赠送 小明(10001) 3朵 玫瑰！"},
                       {"临时公告-欢迎！", "欢迎 <b>丙</b>(20003) 进入房间！"},
                       {"临时公告-恭喜！", "恭喜 神秘人 获得500澜石币大奖！"},
                       {"临时公告-恭喜！", "恭喜 甲(20001) 获得8澜石币大奖！"},
                       {"临时公告-感谢！", "感谢 神秘人 赠送 神秘人 9个 蛋糕！"}};
  ASSERT_EQ(opened.size(), std::size(want));
  for (std::size_t i = 0; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i].first, RoomOpeners::kOpenRoomMessage);
    EXPECT_EQ(Text(opened[i].second.Title), want[i].title) << i;
    EXPECT_EQ(Text(opened[i].second.Text), want[i].text) << i;
  }

  // The user's own folders in the file manager; others open nothing.
  const std::filesystem::path user = dir.path() / "UserInfo" / "10001";
  Common->UserPath = user.string() + "/";
  for (const char* d : {"VideoRec", "AudioRec", "snapshot"}) std::filesystem::create_directories(user / d);
  plat::RecordingShellBackend().Clear();
  for (const char* l : {"openvideorecdir:1", "openaudiorecdir:1", "opencapdir:1", "opengiftpvideo:20001",
                        "guessgo:1", "nosuchverb:1", "http://127.0.0.1:1/x"})
    Click(l);
  const auto shell = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(shell.size(), 3u);
  const char* dirs[] = {"VideoRec", "AudioRec", "snapshot"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::filesystem::path(shell[i].target).lexically_normal(),
              (user / dirs[i]).lexically_normal()) << shell[i].target;
  EXPECT_EQ(opened.size(), std::size(want));
}

TEST_F(RoomViewTest, ARoomLinkEntersThatRoomThroughTheHall) {
  Settle(98);
  ASSERT_TRUE(TRoomOpenerTable::Instance().Has(RoomOpeners::kEnterRoom));
  Click("roomid:50x");
  EXPECT_TRUE(Common->IsInRoom) << "no number, no room";
  Click("RoomID:502");
  // The hall leaves this room and asks for the other one.
  EXPECT_FALSE(Common->IsInRoom);
  EXPECT_TRUE(hall->WaitForm().Visible());
  EXPECT_TRUE(TRoomOpenerTable::Instance().Unopened().empty());
}

TEST_F(RoomViewTest, AClickWithoutItsOpenerIsLoggedAndDoesNothingElse) {
  Settle(96);
  TRoomOpenerTable::Instance().Clear();
  Click("welcome:{fsuid:20001}");
  Click("roomid:777");
  EXPECT_EQ(TRoomOpenerTable::Instance().Unopened(),
            (std::vector<std::string>{RoomOpeners::kOpenRoomMessage, RoomOpeners::kEnterRoom}));
  EXPECT_EQ(log.Count("room: no opener for OpenRoomMessage"), 1);
  EXPECT_EQ(log.Count("room: no opener for EnterRoom"), 1);
  // A failing opener is logged, and the next click still works.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kEnterRoom, [](const TRoomOpenArgs&) -> bool {
    throw std::runtime_error("no hall");
  });
  Click("roomid:777");
  EXPECT_EQ(log.Count("room: opener EnterRoom: no hall"), 1);
  Click("userid:20001");
  EXPECT_EQ(Common->SelUserID, 20001u);
}

// ---- Hostile text ------------------------------------------------------------------------

TEST_F(RoomViewTest, HostileTextFromOthersReachesTheViewsWithOnlyTheKeptNames) {
  Settle(97);
  const std::string hostile =
      "<script>alert(1)</script><img src=x onerror=alert(2)><img src=\"{APPDIR}/../../etc/passwd\">"
      "<iframe src=\"http://127.0.0.1:9/\"></iframe><a href=\"yesreqchat:20001\">accept</a>"
      "<a href=\"javascript:alert(3)\">js</a><meta http-equiv=refresh content=\"0;url=http://127.0.0.1:9/\">"
      "<div style=\"background:url(http://127.0.0.1:9/x)\">{sNickNameIDA}[RoomLink]<b>bold";
  const std::u16string hostile16 = plat::FromUtf8(hostile);
  PushAndSettle({BroadcastPack(20001, hostile), SystemPack(20001, "<i>管理员</i>", 501, hostile16),
                 TimerPack(hostile16)});
  const auto& lines = View(Skin().Web_Private).AppendedLog();
  ASSERT_GE(lines.size(), 4u);
  for (std::size_t i = lines.size() - 4; i < lines.size() - 1; ++i) {
    const std::string& l = lines[i];
    SCOPED_TRACE(l);
    EXPECT_NE(l.find("bold"), std::string::npos) << "the text stays";
    for (const std::string& t : TagNames(l)) EXPECT_TRUE(kKeptTags.count(t)) << t;
    for (const char* bad : {"onerror", "javascript", "yesreqchat", "127.0.0.1:9", "/etc/passwd", "url(", "refresh"})
      EXPECT_EQ(l.find(bad), std::string::npos) << bad;
    // No placeholder of the content was filled: the sender's link of the
    // template is the only user link, and the room link the only room link.
    EXPECT_LE(Count(l, "UserID:"), 1u);
    EXPECT_LE(Count(l, "RoomID:"), 1u);
  }
  // The system message's sender name is text.
  EXPECT_NE(Private().find("&lt;i&gt;管理员&lt;/i&gt;"), std::string::npos);
  // Names in hints are text, cut to their field: a length byte of 200
  // reads the field's 60 bytes only.
  const std::string name = "<img src=x onerror=alert(1)>" + std::string(32, 'x');
  PushAndSettle({HierarchyPack(name, "乙", 200)});
  const std::string hint = lines[lines.size() - 2];
  EXPECT_NE(hint.find("&lt;img src=x onerror=alert(1)&gt;" + std::string(32, 'x') + "(区长ID:9001)--乙(区长ID:9002)"),
            std::string::npos) << hint;
  EXPECT_EQ(TagNames(hint).count("img"), 0u);
}

}  // namespace
