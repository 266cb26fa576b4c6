// The room's chat input bar in the room window the hall makes, headless on
// the manual loop and the virtual clock, against the scripted room server
// (tests/peers/room_server.py on 127.0.0.150-159): the checks before a
// message leaves and their order, the request the server receives and the
// own line, Enter, the target box, flowers, the noble broadcast, the font,
// and the buttons that open other windows through the openers table.
#include <algorithm>
#include <cstdint>

#include "clipboard.h"
#include "room_fixture.h"
#include "uEmotionForm2.h"
#include "uRoomOpeners.h"
#include "vg_richedit.h"
#include "uv4XmlFunc.h"

using namespace roomfix;

namespace {

// Exercises the chat bar from the editor to the server: text is written, Send or a skin button
// runs the checks, and the outcome is read from the editor's XML, the private view, the peer's log
// or a recording opener. EnterChatRoom has to run before the bar is touched. Conditions are set
// straight in shared state, namely Common, the room's tables, the openers table and the virtual
// clock, so cases put back what they change. Views and packets arrive through the loop: results
// are waited for, and absence is shown by a later marker or message that did arrive.
constexpr Cardinal kRed = 20001;      // 小红
constexpr Cardinal kHidden = 20002;   // 阿隐, anonymous
constexpr Cardinal kGang = 20003;     // 小刚

// The room's users: the own user (type 2) and three others.
const char* const kUsersJson =
    "[{\"id\": 10001, \"nick\": \"小明\", \"type\": 2}, {\"id\": 20001, \"nick\": \"小红\", \"type\": 2},"
    " {\"id\": 20002, \"nick\": \"阿隐\", \"type\": 2, \"mystery\": 1}, {\"id\": 20003, \"nick\": \"小刚\"}]";

// The hints of the send checks, in their order.
const char* const kNoWhisperRight = "您没有说悄悄话的权限，请升级到更高级别";
const char* const kGuest = "您是游客不能发言，请先注册";
const char* const kTooFast = "您发言太快";
const char* const kMuted = "您已被禁言";
const char* const kNoPublic = "该房间禁止公聊";
const char* const kNoPrivate = "该房间禁止私聊";
const char* const kWhisperToAll = "你不能对大家说悄悄话";
const char* const kHiddenTarget = "对方在隐身状态，你不能给他发送消息";
const char* const kTooLong = "消息太长";
// The send test compares these by address, so a case's hint must be one of the constants above and
// not an equal literal.
const char* const kAllHints[] = {kNoWhisperRight, kGuest,     kTooFast,      kMuted,       kNoPublic,
                                 kNoPrivate,      kWhisperToAll, kHiddenTarget, kTooLong};

// Counts matches that do not overlap, so "aaaa" holds "aa" twice. The piece must not be empty, as
// the search advances by its length.
std::size_t Count(const std::string& all, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + piece.size())) ++n;
  return n;
}

// Repeats whole UTF-8 strings, so the count is in characters: 400 times 中 is 1200 bytes here but
// 800 in the code page.
std::string Repeat(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

class ChatBarTest : public RoomTest {
 protected:
  void TearDown() override {
    // The table is a singleton, and the openers made by Record refer to this fixture's vectors;
    // they have to be gone before the fixture is.
    TRoomOpenerTable::Instance().Clear();
    peer.reset();
    RoomTest::TearDown();
  }

  // The room with kUsersJson; the own group (2) may whisper (room right 24).
  void EnterChatRoom(int host, const std::vector<std::string>& more = {}) {
    Open();
    const std::span<Byte> img(Common->DbConfig);
    // The same seven bytes that SetWhisperRight loads: a 32-bit count of 1, then group 2, right 24
    // and granted 1. They are written before entering, so the room starts with the right.
    dbconfig::PutU32(img, dbconfig::kRoomRights.Offset, 1);
    img[dbconfig::kRoomRights.Offset + 4] = 2;
    img[dbconfig::kRoomRights.Offset + 5] = 24;
    img[dbconfig::kRoomRights.Offset + 6] = 1;
    std::vector<std::string> args = {"--users-json", kUsersJson};
    args.insert(args.end(), more.begin(), more.end());
    peer = RoomServer(host, args);
    EnterAndSettle(*peer, host);
    ASSERT_TRUE(Room().Tables().Users.HasUser(kHidden));
    Room().InitParts();
  }

  TRoom3VclChat& Bar() { return Room().Chat(); }
  TvgVclRichEdit& Editor() { return *Bar().Editor(); }
  // Replaces what the editor holds, so an empty string just clears it. The text goes in as typed
  // input, and characters such as & are escaped only when the XML is read.
  void Write(const std::string& utf8) {
    Editor().Clear2();
    Editor().Edit().InputMethodText(plat::FromUtf8(utf8));
  }
  // For searching and comparing. Lengths are taken from XmlStr() itself, because the limit counts
  // units and not UTF-8 bytes.
  std::string Xml() { return Text(Editor().XmlStr()); }
  void SetWhisper(bool on) { Bar().SilentBox()->SetIsChecked(on); }
  // The loop can only pick entries already in the box, which at first holds just id 0, everybody.
  // SetTarget then covers a user who is not listed yet.
  void SelectTarget(Cardinal id) {
    plat::NativeComboBox& box = *Bar().TargetBox();
    for (int i = 0; i < box.Count(); ++i)
      if (box.ItemId(i) == static_cast<int>(id)) box.SetItemIndex(i);
    if (id != 0) Bar().SetTarget(id);
  }
  void SetMuted(Cardinal id, bool muted) {
    TRoomUserInfo r;
    ASSERT_TRUE(Room().Tables().Users.GetUser(id, r));
    r.Muted = muted ? 1 : 0;
    Room().Tables().Users.SetUserInfo(r);
  }
  // Changes a copy of the record and stores it whole, so the fields that change leaves alone keep
  // their values.
  void SetOwnRecord(const std::function<void(TRoomUserInfo&)>& change) {
    TRoomUserInfo r;
    ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, r));
    change(r);
    Room().Tables().Users.SetUserInfo(r);
  }
  void SetWhisperRight(bool granted) {
    // All zeros is a table with a count of 0, which grants nothing; loading it takes back a right
    // given earlier.
    std::array<Byte, 7> table{};
    if (granted) table = {1, 0, 0, 0, 2, 24, 1};
    Room().Tables().RoomCmds.LoadFromBuf(table);
  }
  // A line through the room window's hint, waited for: everything the
  // private view got before it has arrived too.
  std::string PrivateUpTo(const std::string& marker) {
    // Returns the view from its very beginning, so callers cut off what they had before. The
    // marker must be new, since the first match counts: 标记1 also matches inside 标记10, but that one
    // is written later.
    Room().AddHint(plat::FromUtf8(marker));
    EXPECT_TRUE(PrivateHas(marker)) << marker;
    const std::string all = Private();
    return all.substr(0, all.find(marker));
  }
  // The 33001 requests the server received, once n have arrived.
  std::vector<std::string> Chats(std::size_t n) {
    // May return more than n, which is why callers check the size as well.
    EXPECT_TRUE(peer->WaitReceived(33001, n, 5000)) << n;
    return peer->Received(33001);
  }
  // An opener that keeps what it was asked, answering `answer`.
  std::vector<TRoomOpenArgs>& Record(const char* name, bool answer = true) {
    // References into a std::map stay valid as names are added, so both the opener and the caller
    // can hold this one. Recording a name again changes only the answer; its calls go on in the
    // same vector.
    auto& calls = recorded[name];
    TRoomOpenerTable::Instance().Register(name, [&calls, answer](const TRoomOpenArgs& a) {
      calls.push_back(a);
      return answer;
    });
    return calls;
  }
  // The screen point of (dx, dy) in a skin object.
  void ScreenPoint(TvgVisualObject* obj, Single dx, Single dy, int& x, int& y) {
    const TvgPoint at = Skin().LocalToScreen(obj->LocalToAbsolute({dx, dy}));
    x = static_cast<int>(at.X);
    y = static_cast<int>(at.Y);
  }

  std::unique_ptr<TNetPeer> peer;
  std::map<std::string, std::vector<TRoomOpenArgs>> recorded;
};

// ---- Sending ------------------------------------------------------------------------

TEST_F(ChatBarTest, EachSendCheckRefusesWithItsHintBeforeTheChecksAfterIt) {
  // The order pinned down by the cases: whisper right, guest, interval, muted, public chat
  // forbidden, private chat forbidden, whisper to everybody, anonymous target, nothing written,
  // too long.
  EnterChatRoom(151);
  struct Case {
    const char* name;
    // The conditions; each case also breaks the checks after its own, so
    // the hint shows which check came first.
    bool whisper = false, noRight = false, guest = false, sendFirst = false, muted = false, noPublic = false,
         noPrivate = false, ownMissing = false;
    Cardinal target = kRed;
    std::string text = "你好";
    const char* hint = nullptr;  // null: nothing at all
  };
  std::vector<Case> cases;
  {
    Case c{"whisper without the right, as a guest"};
    c.whisper = c.noRight = c.guest = true;
    c.hint = kNoWhisperRight;
    cases.push_back(c);
  }
  {
    Case c{"a guest, too soon"};
    c.guest = c.sendFirst = true;
    c.hint = kGuest;
    cases.push_back(c);
  }
  {
    Case c{"too soon, muted"};
    c.sendFirst = c.muted = true;
    c.hint = kTooFast;
    cases.push_back(c);
  }
  {
    Case c{"muted, public chat forbidden"};
    c.muted = c.noPublic = true;
    c.hint = kMuted;
    cases.push_back(c);
  }
  {
    Case c{"the own record not there yet (before the user list)"};
    // A missing own record is treated as muted, and this comes before the ban on public chat.
    c.ownMissing = c.noPublic = true;
    c.hint = kMuted;
    cases.push_back(c);
  }
  {
    Case c{"public chat forbidden, an anonymous target"};
    c.noPublic = true;
    c.target = kHidden;
    c.hint = kNoPublic;
    cases.push_back(c);
  }
  {
    Case c{"whisper, private chat forbidden, to everybody"};
    c.whisper = c.noPrivate = true;
    c.target = 0;
    c.hint = kNoPrivate;
    cases.push_back(c);
  }
  {
    Case c{"whisper to everybody, nothing written"};
    c.whisper = true;
    c.target = 0;
    c.text = "";
    c.hint = kWhisperToAll;
    cases.push_back(c);
  }
  {
    Case c{"an anonymous target, nothing written"};
    c.target = kHidden;
    c.text = "";
    c.hint = kHiddenTarget;
    cases.push_back(c);
  }
  {
    Case c{"nothing written"};
    // The hint stays null, which equals no entry of kAllHints, so the loop below expects each hint
    // zero times.
    c.text = "";
    cases.push_back(c);
  }
  {
    Case c{"481 units of chat XML"};
    // A keyword and not the text itself: the loop replaces it with as many letters as bring the
    // XML to 481 units.
    c.text = "481";
    c.hint = kTooLong;
    cases.push_back(c);
  }
  // How long the chat XML around a text of plain letters is.
  Write("a");
  // The markup alone, found by taking the one letter off. If it were 100 units, 381 letters would
  // make 481.
  const std::size_t around = Editor().XmlStr().size() - 1;
  ASSERT_LT(around, 480u);

  std::size_t sent = 0;
  int marker = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The conditions of a message that goes.
    plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
    // Each case starts from a state in which a message would go, so whatever is refused is due to
    // the conditions set further down.
    Common->IsGuest = false;
    SetWhisperRight(true);
    SetMuted(kUser, false);
    Common->CurRoom[678] = Common->CurRoom[679] = 0;
    SetWhisper(false);
    SelectTarget(kRed);
    // This message really goes and stamps the send time; the clock then stands still, so the next
    // one comes 0 ms later. It has to be sent before the conditions are broken, or it would be
    // refused itself.
    if (c.sendFirst) {
      Write("先发一句");
      Bar().Send();
      ++sent;
      ASSERT_EQ(Xml(), "") << "the first message went";
    }
    SetWhisperRight(!c.noRight);
    Common->IsGuest = c.guest;
    SetMuted(kUser, c.muted);
    TRoomUserInfo own;
    // The record is taken out for this case and added back at its end; without it the following
    // cases would be refused as muted.
    if (c.ownMissing) {
      ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, own));
      Room().Tables().Users.Del(kUser);
    }
    // Byte 678 of the room record forbids public chat and byte 679 private chat.
    Common->CurRoom[678] = c.noPublic;
    Common->CurRoom[679] = c.noPrivate;
    SetWhisper(c.whisper);
    SelectTarget(c.target);
    if (c.text == "481") Write(std::string(481 - around, 'a'));
    else Write(c.text);
    const std::string before = Xml();
    const std::string earlier = PrivateUpTo("标记" + std::to_string(marker++));

    Bar().Send();

    // The earlier text stops just before its marker, so the lines begin with that marker and
    // contain it once.
    const std::string lines = PrivateUpTo("标记" + std::to_string(marker++)).substr(earlier.size());
    // Compares addresses, not text. A null hint therefore expects none of them.
    for (const char* h : kAllHints) EXPECT_EQ(Count(lines, h), h == c.hint ? 1u : 0u) << h;
    EXPECT_EQ(Count(lines, "标记"), 1u) << "nothing else reached the private view: " << lines;
    EXPECT_EQ(Xml(), before) << "a refused message stays in the editor";
    if (c.hint == kWhisperToAll) EXPECT_FALSE(Bar().SilentBox()->IsChecked()) << "whisper mode is switched off";
    else EXPECT_EQ(Bar().SilentBox()->IsChecked(), c.whisper);
    if (c.ownMissing) Room().Tables().Users.Add(own);
  }
  // One last message that passes. It follows anything sent by mistake on the same connection, so
  // once it has arrived the count is final: two from sendFirst and this one, three in all.
  SetWhisperRight(true);
  Common->IsGuest = false;
  SetMuted(kUser, false);
  Common->CurRoom[678] = Common->CurRoom[679] = 0;
  SetWhisper(false);
  SelectTarget(kRed);
  plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
  Write("最后一句");
  Bar().Send();
  const auto chats = Chats(sent + 1);
  EXPECT_NE(chats.back().find("最后一句"), std::string::npos) << chats.back();
  ASSERT_TRUE(PrivateHas("最后一句"));
  EXPECT_EQ(peer->Received(33001).size(), sent + 1) << "only the messages that passed were sent";
}

TEST_F(ChatBarTest, MessagesAreAtLeastOneSecondApartAcrossTheTickCountsWrap) {
  // The tick count turns over during the test.
  plat::UseVirtualClock(0xFFFFFFFFull - 600000);
  // Entering takes virtual time, so the clock was started 600,000 ms before the turn; the
  // assertion below makes sure that at least 500 ms are left.
  EnterChatRoom(152);
  const std::uint64_t now = plat::GetTickCount64();
  ASSERT_LT(now, 0xFFFFFFFFull - 500);
  plat::AdvanceVirtualClock(0xFFFFFFFFull - 500 - now);
  Write("第一句");
  Bar().Send();
  ASSERT_EQ(Xml(), "");
  ASSERT_EQ(Bar().LastSendTick(), 0xFFFFFFFFu - 500);
  // The 32-bit count goes from 0xFFFFFFFF - 500 past its end to 498. An unsigned difference still
  // gives 999 ms, one short of the interval; a plain comparison of the two counts would go wrong
  // here.
  plat::AdvanceVirtualClock(999);
  ASSERT_LT(plat::GetTickCount(), 1000u) << "the count turned over";
  Write("第二句");
  Bar().Send();
  EXPECT_TRUE(PrivateHas(kTooFast));
  EXPECT_NE(Xml(), "");
  // At exactly 1000 ms the same text goes. The refused attempt did not restart the interval, or
  // this one would be refused too.
  plat::AdvanceVirtualClock(1);
  Bar().Send();
  EXPECT_EQ(Xml(), "");
  const auto chats = Chats(2);
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_NE(chats[0].find("第一句"), std::string::npos);
  EXPECT_NE(chats[1].find("第二句"), std::string::npos);
}

TEST_F(ChatBarTest, AMessageOf480UnitsGoesWithTheFieldsTheServerChecksAndShowsTheOwnLine) {
  // The server sends each message back to its sender too.
  EnterChatRoom(153, {"--echo"});
  struct Case {
    const char* name;
    bool whisper;
    Cardinal target;
    const char* line;  // what the own line says between the names
    const char* targetName;
  };
  const Case cases[] = {
      {"to a user", false, kRed, "对", "小红"},
      {"whispered", true, kRed, "悄悄对", "小红"},
      {"to everybody", false, 0, "对", "大家"},
  };
  // 480 units of chat XML, markup included; the text's own ampersand is
  // written as a reference.
  const std::string head = "A&", tail = "Z";
  // Measured with the ampersand in place, because its reference takes five units in the XML where
  // the text has one character.
  Write(head + tail);
  const std::size_t around = Editor().XmlStr().size();
  ASSERT_LT(around, 480u);
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
    SetWhisper(c.whisper);
    SelectTarget(c.target);
    Write(head + std::string(480 - around, 'x') + tail);
    const std::string xml = Xml();
    ASSERT_EQ(Editor().XmlStr().size(), 480u) << xml;
    Bar().Send();
    EXPECT_EQ(Xml(), "") << "a sent message leaves the editor empty";
    const auto chats = Chats(++n);
    const std::string& r = chats.back();
    EXPECT_NE(r.find(kNoErrors), std::string::npos) << r;
    // Two bytes for each of the 480 units and 38 for the rest make 998, the size the echo is
    // expected to have below.
    EXPECT_NE(r.find("\"size\": " + std::to_string(2 * 480 + 38) + ","), std::string::npos) << r;
    EXPECT_NE(r.find("\"target\": " + std::to_string(c.target) + ","), std::string::npos) << r;
    EXPECT_NE(r.find(std::string("\"public\": ") + (c.whisper ? "0" : "1") + ","), std::string::npos) << r;
    EXPECT_NE(r.find("\"kind\": 0,"), std::string::npos) << r;
    EXPECT_NE(r.find(std::string("\"private\": ") + (c.whisper ? "1" : "0") + ","), std::string::npos) << r;
    EXPECT_NE(r.find("\"auto_reply\": 0,"), std::string::npos) << r;
    EXPECT_NE(r.find("\"units\": 480,"), std::string::npos) << r;
    EXPECT_NE(r.find("Text=\\\"A&amp;" + std::string(480 - around, 'x') + "Z\\\""), std::string::npos) << r;
    // The echo comes back whole, through the room's dispatcher.
    EXPECT_TRUE(Pump([&] { return Bar().CallsOf("DoPack 33001 998").size() == n; }));
    // The own line: both names, the text as text, every placeholder filled.
    ASSERT_TRUE(Pump([&] { return Count(Private(), "A&amp;xxx") == n; }));
    const std::string all = Private();
    // The newest match belongs to this case. The line is cut out between the line breaks around
    // it, so names from earlier cases cannot satisfy the checks.
    const std::size_t at = all.rfind("A&amp;xxx");
    const std::size_t from = all.rfind('\n', at);
    const std::string line = all.substr(from == std::string::npos ? 0 : from + 1, all.find('\n', at) - from);
    EXPECT_NE(line.find("小明"), std::string::npos) << line;
    EXPECT_NE(line.find(c.targetName), std::string::npos) << line;
    // 悄悄对 contains 对, so looking for the case's own word would not tell a whispered line from a
    // public one; this does.
    EXPECT_EQ(line.find("悄悄对") != std::string::npos, c.whisper) << line;
    EXPECT_NE(line.find(c.line), std::string::npos) << line;
    // An unescaped ampersand would mean that the text had been put into the line as markup.
    EXPECT_EQ(line.find("A&x"), std::string::npos) << line;
    for (const char* p : {"{Content}", "{Time}", "NickName", "UserTypePic", "MngPic", "SealPic"})
      EXPECT_EQ(line.find(p), std::string::npos) << p << " in " << line;
  }
  // 481 units go nowhere.
  plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
  Write("y");
  // Measured afresh, since plain letters carry no reference. The argument is worked out before
  // Write clears the editor, so XmlStr() still describes the single y.
  Write(std::string(481 - (Editor().XmlStr().size() - 1), 'y'));
  ASSERT_EQ(Editor().XmlStr().size(), 481u);
  Bar().Send();
  EXPECT_TRUE(PrivateHas(kTooLong));
  plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
  SetWhisper(false);
  Write("收尾");
  Bar().Send();
  // The message after the refused one brings the total to four; a fifth would be the one of 481
  // units.
  EXPECT_EQ(Chats(n + 1).size(), n + 1);
  EXPECT_EQ(peer->Find({"yyyy"}).size(), 0u);
}

TEST_F(ChatBarTest, EnterSendsAndIsSwallowedAndTheSendButtonSendsToo) {
  EnterChatRoom(154);
  SelectTarget(kRed);
  Write("回车发送");
  // What the editor's key handler leaves of Enter.
  char16_t key = 13;
  // The handler takes the key by reference: it sends the message and sets the key to 0, which
  // tells the editor to ignore it.
  Editor().Edit().OnKeyPress(key);
  EXPECT_EQ(key, 0) << "Enter never reaches the editor";
  EXPECT_EQ(Xml(), "");
  // Through the editor's own key path.
  plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
  Write("第二句");
  Editor().Edit().Key(13, 13);
  // Empty in full: the message has gone and Enter left no line break behind it.
  EXPECT_EQ(Editor().Edit().Length(), 0u);
  // Any other key is typed.
  key = u'好';
  Editor().Edit().OnKeyPress(key);
  EXPECT_EQ(key, u'好');
  plat::AdvanceVirtualClock(TRoom3VclChat::kSendIntervalMs);
  Write("按钮");
  Skin().B_Chat_Send->Click();
  const auto chats = Chats(3);
  ASSERT_EQ(chats.size(), 3u);
  EXPECT_NE(chats[0].find("回车发送"), std::string::npos);
  EXPECT_NE(chats[1].find("第二句"), std::string::npos);
  EXPECT_NE(chats[2].find("按钮"), std::string::npos);
  // No line break inside the text.
  EXPECT_NE(chats[0].find("Text=\\\"回车发送\\\"/>"), std::string::npos) << chats[0];
}

TEST_F(ChatBarTest, TheEmoticonButtonShowsTheSharedPickerAboveItAndTheChoiceGoesIntoTheEditor) {
  EnterChatRoom(150);
  TEmotionForm2* picker = Room().EmotionForm();
  ASSERT_NE(picker, nullptr);
  // An emoticon's picture in the program folder.
  const std::filesystem::path gif = std::filesystem::path(Common->AppPath) / "Emotion" / "1001.gif";
  // Only the file has to exist, so a picture from the icon folder stands in for the emoticon if
  // there is none.
  if (!std::filesystem::exists(gif)) {
    std::filesystem::create_directories(gif.parent_path());
    std::filesystem::copy_file(std::filesystem::path(Common->AppPath) / "icon" / "u_2.gif", gif);
  }
  int x = 0, y = 0;
  // Relative to the button's top left corner: half the picker's width to the left and its height
  // plus 10 up. A picker of 300 by 200 would open at -150, -210.
  ScreenPoint(Skin().B_Chat_Emotion, static_cast<Single>(-(picker->Width() / 2)),
              static_cast<Single>(-picker->Height() - 10), x, y);
  Skin().B_Chat_Emotion->Click();
  EXPECT_TRUE(picker->Visible());
  EXPECT_EQ(picker->Left(), x);
  EXPECT_EQ(picker->Top(), y);
  ASSERT_TRUE(static_cast<bool>(picker->OnSelEmotion()));
  Write("看");
  picker->OnSelEmotion()(picker, 1001, plat::FromUtf8(Common->AppPath) + u"Emotion\\1001.gif");
  const std::string xml = Xml();
  EXPECT_NE(xml.find("Class=\"PIC\""), std::string::npos) << xml;
  // The program folder is replaced by a placeholder, so the message does not carry this machine's
  // path.
  EXPECT_NE(xml.find("{APPDIR}"), std::string::npos) << xml;
  EXPECT_NE(xml.find("1001.gif"), std::string::npos) << xml;
}

// ---- The target box ---------------------------------------------------------------------

TEST_F(ChatBarTest, TheTargetBoxFollowsSelectionsEntriesAndDepartures) {
  EnterChatRoom(155);
  plat::NativeComboBox& box = *Bar().TargetBox();
  const auto items = [&] {
    std::vector<std::pair<std::string, int>> r;
    for (int i = 0; i < box.Count(); ++i) r.emplace_back(Text(box.ItemText(i)), box.ItemId(i));
    return r;
  };
  using Items = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(items(), (Items{{"所有人", 0}}));
  EXPECT_EQ(box.ItemIndex(), 0);
  // A selected user is appended to the box and chosen. The own user is skipped and leaves the
  // choice on 小刚, index 2.
  Room().SetSelUser(kRed);
  Room().SetSelUser(kGang);
  Room().SetSelUser(kUser);  // the own user is never a target
  EXPECT_EQ(items(), (Items{{"所有人", 0}, {"小红", 20001}, {"小刚", 20003}}));
  EXPECT_EQ(box.ItemIndex(), 2);
  Room().SetSelUser(kRed);
  EXPECT_EQ(box.ItemIndex(), 1) << "a user already there is selected, not added again";
  EXPECT_EQ(box.Count(), 3);

  // A departure of the wrong length changes nothing.
  std::vector<Byte> bad = Departure(kRed);
  bad.push_back(0);
  // Handed straight to the room, so the result can be read at once; the departures pushed by the
  // peer below have to be pumped for.
  Dispatch(bad);
  EXPECT_EQ(box.Count(), 3);
  // Another user leaves: the selection stays; the selected one leaves:
  // everybody is selected.
  PushRaw(*peer, Departure(kGang));
  ASSERT_TRUE(Pump([&] { return box.Count() == 2; }));
  EXPECT_EQ(items(), (Items{{"所有人", 0}, {"小红", 20001}}));
  EXPECT_EQ(box.ItemIndex(), 1);
  PushRaw(*peer, Departure(kRed));
  ASSERT_TRUE(Pump([&] { return box.Count() == 1; }));
  EXPECT_EQ(box.ItemIndex(), 0);

  // A new room starts with everybody and an empty editor.
  Room().SetSelUser(kHidden);
  Write("未发送");
  // The anonymous user was the target just before. Reset removes every entry except everybody, not
  // only the selection.
  Bar().Reset();
  EXPECT_EQ(items(), (Items{{"所有人", 0}}));
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_EQ(Editor().Edit().Length(), 0u);
  // Text from the quick replies and the clipboard lands at the caret.
  Room().InsertChatText(u"快捷");
  plat::SetClipboardText(u"粘贴");
  Room().PasteChatText();
  EXPECT_EQ(Editor().Text2(), u"快捷粘贴");
}

// ---- Flowers --------------------------------------------------------------------------

TEST_F(ChatBarTest, FlowersNeedATargetSixSecondsTheRoomsLeaveAndAVoice) {
  EnterChatRoom(156);
  auto& menus = Record(RoomOpeners::kPopFlower);
  // The last flowers count from tick 0.
  plat::AdvanceVirtualClock(TRoom3VclChat::kFlowerIntervalMs);
  int x = 0, y = 0;
  ScreenPoint(Skin().B_Chat_Flower, 0, 0, x, y);
  Skin().B_Chat_Flower->Click();
  EXPECT_TRUE(PrivateHas("不允许对所有人刷彩条"));
  EXPECT_TRUE(menus.empty());

  SelectTarget(kRed);
  // Accepted at the same tick as the refusal above, so a refused click does not start the
  // interval.
  Skin().B_Chat_Flower->Click();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].X, x);
  EXPECT_EQ(menus[0].Y, y);
  EXPECT_EQ(Common->FlowerToUserID, kRed);
  EXPECT_EQ(Bar().LastFlowerTick(), plat::GetTickCount());

  SelectTarget(kGang);
  // 5999 ms is one short of the interval. The refused click opens no menu and leaves the recipient
  // as it was, although the box already names 小刚.
  plat::AdvanceVirtualClock(5999);
  Skin().B_Chat_Flower->Click();
  EXPECT_TRUE(PrivateHas("献花太快，请稍侯"));
  EXPECT_EQ(menus.size(), 1u);
  EXPECT_EQ(Common->FlowerToUserID, kRed);
  plat::AdvanceVirtualClock(1);
  // Byte 680 of the room record forbids flowers. The clock stays put from here on: the refusals
  // for the ban and for being muted do not restart the six seconds either.
  Common->CurRoom[680] = 1;
  Skin().B_Chat_Flower->Click();
  EXPECT_TRUE(PrivateHas("该房间禁止献花"));
  Common->CurRoom[680] = 0;
  SetMuted(kUser, true);
  Skin().B_Chat_Flower->Click();
  EXPECT_TRUE(PrivateHas(kMuted));
  EXPECT_EQ(menus.size(), 1u);
  SetMuted(kUser, false);
  Skin().B_Chat_Flower->Click();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(Common->FlowerToUserID, kGang);
}

// ---- The noble broadcast --------------------------------------------------------------

TEST_F(ChatBarTest, ANobleBroadcastGoesOnlyWhenItFitsTheServersBytes) {
  EnterChatRoom(157);
  plat::HeadlessDialogs& dialogs = plat::HeadlessDialogBackend();
  Skin().B_Chat_VipRoomMessage->Click();
  EXPECT_TRUE(PrivateHas("您不是贵族!不能使用贵族喇叭!请升级您的身份!"));
  // The rank is checked before the dialog, so nobody is asked for a text that could not be sent.
  EXPECT_TRUE(dialogs.Requests().empty());

  struct Case {
    const char* name;
    std::string text;
    bool sent;
  };
  // The border is 800 code-page bytes: 400 CJK characters or 800 letters go, while 401 (802 bytes)
  // and 801 do not.
  const Case cases[] = {
      {"1,201 letters", std::string(1201, 'a'), false},
      {"801 letters", std::string(801, 'a'), false},
      {"401 CJK characters", Repeat("中", 401), false},
      {"400 CJK characters", Repeat("中", 400), true},
      {"800 letters", std::string(800, 'b'), true},
  };
  SetOwnRecord([](TRoomUserInfo& r) { r.VipType = 50; });
  std::size_t sent = 0;
  int marker = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlier = PrivateUpTo("标记" + std::to_string(marker++));
    // The answer is queued first, because the dialog opens and is answered within the click.
    dialogs.QueueOk(plat::FromUtf8(c.text));
    Skin().B_Chat_VipRoomMessage->Click();
    const std::string lines = PrivateUpTo("标记" + std::to_string(marker++)).substr(earlier.size());
    EXPECT_EQ(Count(lines, "信息过长发送失败！最多可以输入1200个字符"), c.sent ? 0u : 1u);
    ASSERT_FALSE(dialogs.Requests().empty());
    EXPECT_EQ(dialogs.Requests().back().Kind, plat::InputDialogKind::Memo);
    EXPECT_EQ(dialogs.Requests().back().Caption, u"贵族广播");
    EXPECT_EQ(dialogs.Requests().back().Prompt, u"内容(可使用Html代码)");
    EXPECT_EQ(dialogs.Requests().back().Text, u"");
    if (c.sent) ++sent;
  }
  // Cancel sends nothing; a manager of role 18 and a user of type 63 are
  // noble too.
  dialogs.QueueCancel();
  Skin().B_Chat_VipRoomMessage->Click();
  // Each rank is tried alone: the VIP type is cleared before the role is set, and the role before
  // the user type.
  SetOwnRecord([](TRoomUserInfo& r) {
    r.VipType = 0;
    r.RoomRole = 18;
  });
  dialogs.QueueOk(u"管理员");
  Skin().B_Chat_VipRoomMessage->Click();
  SetOwnRecord([](TRoomUserInfo& r) {
    r.RoomRole = 0;
    r.UserType = 63;
  });
  dialogs.QueueOk(u"贵宾");
  Skin().B_Chat_VipRoomMessage->Click();
  sent += 2;
  ASSERT_TRUE(peer->WaitReceived(20113, sent, 5000));
  const auto got = peer->Received(20113);
  // Two from the table and two from the other ranks make four. A broadcast sent in spite of Cancel
  // would make it five.
  ASSERT_EQ(got.size(), sent);
  // 20 bytes of head, the byte count, the code page's bytes.
  EXPECT_NE(got[0].find("\"size\": 822,"), std::string::npos) << got[0];
  EXPECT_TRUE(got[0].find(Repeat("中", 400)) != std::string::npos || got[0].find(Repeat("d6d0", 400)) != std::string::npos)
      << got[0];
  EXPECT_NE(got[1].find("\"size\": 822,"), std::string::npos) << got[1];
  EXPECT_NE(got[2].find("\"size\": 28,"), std::string::npos) << got[2];
  EXPECT_TRUE(got[2].find("管理员") != std::string::npos || got[2].find("b9dcc0edd4b1") != std::string::npos) << got[2];
}

// ---- The font -------------------------------------------------------------------------

TEST_F(ChatBarTest, TheStoredFontIsTakenExceptTahomaWhichBecomesTheChatFont) {
  EnterChatRoom(158);
  struct Case {
    const char* name;
    bool stored;
    const char16_t* font;
    Integer size;
    TColor color;
    const char16_t* wantFont;
    int wantSize;
    std::uint32_t wantColor;
  };
  // Sizes below 12 are raised, so 9 becomes 12 while 16 is kept. With Tahoma the stored size and
  // color are dropped along with the name.
  const Case cases[] = {
      {"nothing stored", false, u"", 0, 0, u"宋体", 12, 0},
      {"Tahoma stored", true, u"Tahoma", 14, 0x0000FF, u"宋体", 12, 0},
      {"another font, small", true, u"黑体", 9, 0xFF0000, u"黑体", 12, 0xFF0000},
      {"another font", true, u"新宋体", 16, 0x008000, u"新宋体", 16, 0x008000},
  };
  plat::XmlDocument& doc = *Common->UserSetXml;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored, or the row with nothing stored would not be tested as
    // such.
    XmlFunc.PathDel(doc, u"\\Chat");
    if (c.stored) XmlFunc.PathSetAttAsFont(doc, u"\\Chat", TXmlFont{c.font, c.size, c.color, fsBold});
    Bar().LoadFont();
    plat::RichFont f;
    Editor().GetFont(f);
    EXPECT_EQ(f.Name, c.wantFont);
    EXPECT_EQ(f.Size, c.wantSize);
    EXPECT_EQ(f.Color, c.wantColor);
  }
  // The font button: the dialog starts with the editor's font; its choice
  // is taken and kept for the next room.
  plat::RichFont chosen;
  chosen.Name = u"黑体";
  chosen.Size = 14;
  chosen.Color = 0x0000FF;
  chosen.Italic = true;
  plat::HeadlessDialogBackend().QueueFont(chosen);
  Skin().B_Chat_Font->Click();
  ASSERT_FALSE(plat::HeadlessDialogBackend().FontRequests().empty());
  // This is the font of the table's last row, which is still in the editor.
  EXPECT_EQ(plat::HeadlessDialogBackend().FontRequests().back().Name, u"新宋体");
  plat::RichFont f;
  Editor().GetFont(f);
  EXPECT_EQ(f.Name, u"黑体");
  // Only the name is overwritten. LoadFont replaces Tahoma without storing the replacement, so
  // once the name is put back the chosen size, color and italics return with it.
  XmlFunc.PathSetAttAsString(doc, u"\\Chat", u"FontName", u"Tahoma");
  Bar().LoadFont();
  Editor().GetFont(f);
  EXPECT_EQ(f.Name, u"宋体");
  XmlFunc.PathSetAttAsString(doc, u"\\Chat", u"FontName", u"黑体");
  Bar().LoadFont();
  Editor().GetFont(f);
  EXPECT_EQ(f.Name, u"黑体");
  EXPECT_EQ(f.Size, 14);
  EXPECT_EQ(f.Color, 0x0000FFu);
  EXPECT_TRUE(f.Italic);
  // A cancelled dialog changes nothing.
  plat::HeadlessDialogBackend().QueueFontCancel();
  Skin().B_Chat_Font->Click();
  EXPECT_EQ(XmlFunc.PathGetAttAsString(doc, u"\\Chat", u"FontName"), u"黑体");
}

// ---- Buttons that open other windows --------------------------------------------------

TEST_F(ChatBarTest, ToolButtonsOpenTheirWindowsAndMenusThroughTheOpeners) {
  EnterChatRoom(159);
  TRoomFormSkinMng& s = Skin();
  // Nothing registered (the bar's own horn editor taken away): the click is
  // logged, nothing else happens.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kHornEditor);
  s.B_Chat_Horn->Click();
  EXPECT_TRUE(Has(TRoomOpenerTable::Instance().Unopened(), RoomOpeners::kHornEditor));

  struct Case {
    TvgVisualObject* button;
    const char* opener;
    Single dx;  // the menus' point on the button
  };
  const Case menus[] = {
      {s.B_Chat_Sends, RoomOpeners::kPopFastReply, 70},
      {s.B_Chat_Set, RoomOpeners::kPopUserSet, 0},
  };
  for (const Case& c : menus) {
    SCOPED_TRACE(c.opener);
    // Registered before the click, since the button looks its opener up by name at that moment.
    auto& calls = Record(c.opener);
    c.button->Click();
    ASSERT_EQ(calls.size(), 1u);
    int x = 0, y = 0;
    ScreenPoint(c.button, c.dx, 0, x, y);
    EXPECT_EQ(calls[0].X, x);
    EXPECT_EQ(calls[0].Y, y);
  }
  auto& notices = Record(RoomOpeners::kRoomMessage);
  s.B_Chat_RoomMessage->Click();
  EXPECT_EQ(notices.size(), 1u);

  // The horn: refused where the room forbids it, unless a super manager.
  auto& horns = Record(RoomOpeners::kHornEditor);
  // Byte 685 forbids the horn. Role 18 overrides it and stays set for the rest of the test.
  Common->CurRoom[685] = 1;
  s.B_Chat_Horn->Click();
  EXPECT_TRUE(PrivateHas("该房间禁止发送小喇叭"));
  EXPECT_TRUE(horns.empty());
  SetOwnRecord([](TRoomUserInfo& r) { r.RoomRole = 18; });
  s.B_Chat_Horn->Click();
  EXPECT_EQ(horns.size(), 1u);
  Common->CurRoom[685] = 0;

  // The seal window: for the selected user, never an anonymous one.
  auto& seals = Record(RoomOpeners::kSealForm);
  Common->SelUserID = 0;
  s.B_Chat_Seal->Click();
  EXPECT_TRUE(PrivateHas("请选择您想盖的用户！"));
  // SetSelUser makes this user the selected one, whom the seal button reads, and not merely the
  // chat target.
  Room().SetSelUser(kHidden);
  s.B_Chat_Seal->Click();
  EXPECT_TRUE(PrivateHas("不能对隐身用户使用印章！"));
  EXPECT_TRUE(seals.empty());
  Room().SetSelUser(kRed);
  s.B_Chat_Seal->Click();
  ASSERT_EQ(seals.size(), 1u);
  EXPECT_EQ(seals[0].UserID, static_cast<Integer>(kRed));

  // The car window; once opened, a car bought stamps the buyer's record.
  EXPECT_FALSE(Bar().CarWindowOpened());
  std::vector<Byte> bought = Packet(45012, 25);
  // The buyer's id is at offset 12 and the result at 16, where 0 means bought. The packet is
  // ignored until the car window has been opened once.
  PutU32(bought, 12, kRed);
  Dispatch(bought);
  TRoomUserInfo red;
  ASSERT_TRUE(Room().Tables().Users.GetUser(kRed, red));
  EXPECT_EQ(red.CarDays, 0) << "no car window, no change";
  auto& cars = Record(RoomOpeners::kCarForm);
  s.B_Chat_Car->Click();
  EXPECT_EQ(cars.size(), 1u);
  EXPECT_TRUE(Bar().CarWindowOpened());
  bought[16] = 1;  // refused: nothing stored
  Dispatch(bought);
  ASSERT_TRUE(Room().Tables().Users.GetUser(kRed, red));
  EXPECT_EQ(red.CarDays, 0);
  bought[16] = 0;
  Dispatch(bought);
  ASSERT_TRUE(Room().Tables().Users.GetUser(kRed, red));
  EXPECT_EQ(red.CarDays, 31);
  // Exact equality holds because the virtual clock does not move between the dispatch and this
  // line.
  EXPECT_DOUBLE_EQ(red.CarDate, plat::Now());

  // The automatic reply: on only when its editor was confirmed (the room
  // window's own editor is taken away for this).
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kAutoReplyEditor);
  TvgCheckBox& auto_ = *Bar().AutoRepBox();
  s.C_Chat_AutoRep->Click();
  EXPECT_FALSE(auto_.IsChecked()) << "no editor: switched off again";
  EXPECT_FALSE(Common->AutoReplyEnabled);
  // An opener answering false plays an editor that was cancelled; the box goes off again as if
  // there were none.
  auto& asked = Record(RoomOpeners::kAutoReplyEditor, false);
  s.C_Chat_AutoRep->Click();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(auto_.IsChecked());
  // Recording the same name again keeps the vector, so asked goes on counting from 1.
  Record(RoomOpeners::kAutoReplyEditor, true);
  s.C_Chat_AutoRep->Click();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(auto_.IsChecked());
  EXPECT_TRUE(Common->AutoReplyEnabled);
  EXPECT_TRUE(PrivateHas("启用自动回复"));
  s.C_Chat_AutoRep->Click();
  EXPECT_EQ(asked.size(), 2u) << "switching off asks nothing";
  EXPECT_FALSE(auto_.IsChecked());
  EXPECT_FALSE(Common->AutoReplyEnabled);
  // Three: the attempt without an editor, the one its editor refused, and the final switching off.
  EXPECT_TRUE(Pump([&] { return Count(Private(), "停用自动回复") == 3; })) << Private();
}

}  // namespace
