// The room's loudspeaker bar and horn editor: the room window made by the
// hall on the manual loop and the virtual clock with headless windows and
// dialogs, the scripted room server (tests/peers/room_server.py on
// 127.0.0.230-235 and .250-254) pushing loudspeaker records built by hand at their
// length and one byte off it, the sounds through a recording player, the
// room links of the bar, and the editor's checks and the request the
// server reads field by field.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>

#include "room_fixture.h"
#include "uMessageMng2.h"
#include "uRoomOpeners.h"
#include "ufrmHornForm.h"
#include "vg_buttons.h"
#include "vg_richedit.h"

using namespace roomfix;

namespace {

// Stores the low byte first, so 0x0102 becomes 02 01. The vector must already reach at + 1,
// because indexing does not grow it.
void PutU16(std::vector<Byte>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<Byte>(v);
  b[at + 1] = static_cast<Byte>(v >> 8);
}

// Copies the eight raw bytes of the double, so NaN and infinity go onto the wire unchanged; the
// bad-time and bad-balance tests depend on that. The bytes must already lie inside the vector.
void PutF64(std::vector<Byte>& b, std::size_t at, double v) {
  std::memcpy(b.data() + at, &v, sizeof v);  // the test machine is little-endian, as the wire
}

// A string[n] field: the length byte, then the bytes.
void PutShort(std::vector<Byte>& b, std::size_t at, const std::string& s) {
  // The length counts UTF-8 bytes, not characters: "甲" is stored as 3 and three bytes. One length
  // byte holds at most 255, and the caller must keep the text inside its field, since nothing is
  // cut here.
  b[at] = static_cast<Byte>(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}

// 20107: sender, name, anonymous flag, user type, send time, kind, UTF-8 HTML.
struct Line {
  // The defaults describe a named line from the second user of kUsers, so a test sets only the
  // fields it is about.
  Cardinal from = 20001;
  std::string name = "甲";
  Byte mystery = 0;
  Byte type = 2;
  double time = 46000.5;  // 12:00:00
  Byte kind = 0;
  std::string html = "hello";
};

// The name has 30 bytes, from 17 up to the flag at 47, and the HTML has 250, from 128 to the end
// at 378. A size of 377 or 379 changes the length alone, with the fields still in place. The HTML
// must fit the size passed in: PutShort copies without a bounds check.
std::vector<Byte> HornPack(const Line& l, std::size_t size = 378) {
  std::vector<Byte> p = Packet(20107, size);
  PutU32(p, 12, l.from);
  PutShort(p, 16, l.name);
  p[47] = l.mystery;
  p[48] = l.type;
  PutF64(p, 49, l.time);
  PutU32(p, 57, 777);
  p[126] = l.kind;
  PutShort(p, 127, l.html);
  return p;
}

// Fixed at 33 bytes: the user at 12, the balance at 16 to 23 and the result in the last byte,
// where 0 means the line was sent and 1 that it was refused.
std::vector<Byte> AnswerPack(Cardinal user, double money, Byte result) {
  std::vector<Byte> p = Packet(20108, 33);
  PutU32(p, 12, user);
  PutF64(p, 16, money);
  p[32] = result;
  return p;
}

// 20110: n at 12 (n written whatever the bytes), the code-page bytes at 16.
std::vector<Byte> HtmlPack(const std::string& html, std::uint32_t n) {
  // The size follows the real text while n is written as given, so a test can make the two
  // disagree.
  std::vector<Byte> p = Packet(20110, 16 + html.size());
  PutU32(p, 12, n);
  std::memcpy(p.data() + 16, html.data(), html.size());
  return p;
}

// The count at 13 is in UTF-16 units and the text starts at 15, two bytes per unit: a notice of
// two characters such as "公告" is 15 + 4 = 19 bytes long.
std::vector<Byte> NoticePack(Byte kind, const std::u16string& text) {
  std::vector<Byte> p = Packet(20111, 15 + 2 * text.size());
  p[12] = kind;
  PutU16(p, 13, static_cast<std::uint16_t>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) PutU16(p, 15 + 2 * i, text[i]);
  return p;
}

// The packet stays 89 bytes whatever count says. The prizes are a number in the packet, not a list
// behind it, so a huge count can be tested without a huge packet.
std::vector<Byte> LuckPack(Cardinal winner, Byte mystery, Cardinal gift, std::uint32_t count) {
  std::vector<Byte> p = Packet(41017, 89);
  PutU32(p, 12, winner);
  p[16] = mystery;
  p[17] = 2;
  PutShort(p, 18, "幸运儿");
  PutU32(p, 53, gift);
  PutU32(p, 73, count);
  return p;
}

// Counts matches that do not overlap, as the search goes on behind the last match. The text looked
// for must not be empty, or the search would never move forward.
std::size_t Count(const std::string& all, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + what.size())) ++n;
  return n;
}

// The single gift Settle writes to the table; kGift + 1 therefore serves as an id no gift has.
constexpr Cardinal kGift = 7;
// Must equal the "--own-type" value given to the server in Settle, because the room right is
// stored for this group.
constexpr Byte kOwnGroup = 2;

// The user's own entry and one other. The second is the default sender in Line and the user whose
// balance the answer test changes besides the own one.
const char* const kUsers = R"([{"id": 10001, "nick": "小明", "type": 2}, {"id": 20001, "nick": "甲", "type": 2}])";

// Fixture for the bar. A test calls Settle first, as Bar, HornView and Push need an entered room,
// then pushes packets and compares the lines the headless view logged, the sounds in played and
// the bar's own counter.
class RoomHornTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    TRoomOpenerTable::Instance().Clear();
  }
  // The opener table is one instance shared by the tests. A handler registered in a test may hold
  // references to that test's locals, so it is removed here before another test can call it.
  void TearDown() override {
    TRoomOpenerTable::Instance().Clear();
    peer.reset();
    RoomTest::TearDown();
  }
  // A settled room on 127.0.0.<host>: the gift table, the room rights
  // (23: see anonymous users, when asked for), the recording player.
  void Settle(int host, bool seeMystery = false, const std::vector<std::string>& more = {}) {
    // The gift and the right are written into the configuration image before the room is entered,
    // so that the entry already finds them.
    Open();
    WriteTables();
    const std::span<Byte> img(Common->DbConfig);
    TGiftInfo g;
    g.Id = kGift;
    g.Name.Set("幸运星");
    g.UnitName.Set("颗");
    g.Price = 2.5;
    // The table is a 32-bit count followed by the records, so the count of 1 goes to the offset
    // itself and the gift starts four bytes later.
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 1);
    g.Write(img.subspan(dbconfig::kGifts.Offset + 4, TGiftInfo::Size));
    SetSeeMystery(seeMystery);
    std::vector<std::string> a = {"--users-json", kUsers, "--own-type", "2"};
    // Extra arguments go behind the defaults, as with "--own-role" in the editor tests.
    a.insert(a.end(), more.begin(), more.end());
    peer = RoomServer(host, a);
    EnterAndSettle(*peer, host);
    // Set after the entry, so played starts empty for the test. It keeps the file name without its
    // folder, which is why expectations read "x_b.wav" and not a path in the temporary directory.
    Bar().SetSoundPlayer([this](const Utf8String& f) { played.push_back(std::filesystem::path(f).filename()); });
  }
  // Overwrites the rights table with a single entry: the count 1, then one byte each for the
  // group, the right and whether it is granted.
  void SetSeeMystery(bool on) {
    const std::span<Byte> img(Common->DbConfig);
    const std::size_t at = dbconfig::kRoomRights.Offset;
    dbconfig::PutU32(img, at, 1);
    img[at + 4] = kOwnGroup;
    img[at + 5] = 23;
    img[at + 6] = on ? 1 : 0;
    // The room keeps its own copy of the commands, so a change made while it is open has to be
    // loaded again; changing the image alone would leave the old right in force.
    if (hall) Room().Tables().RoomCmds.LoadFromImage(Common->DbConfig);
  }
  TRoom3VclXiaolaba& Bar() { return Room().Xiaolaba(); }
  plat::HeadlessWebView& HornView() { return View(Skin().web_Horn); }
  std::size_t HornLines() { return HornView().AppendedLog().size(); }
  // Needs at least one line in the log. The result refers into the log, so read it before pushing
  // the next packet.
  const std::string& LastHorn() { return HornView().AppendedLog().back(); }
  // Pushes a packet through the room server and waits until the data
  // module, the last part, saw it; the view shows it on its next ticks.
  void Push(const std::vector<Byte>& p) {
    // The call is recognised by command and length, for example "DoPack 20107 378", so a packet
    // one byte off is awaited under its own name even though the bar ignores it.
    const std::string seen = "DoPack " + std::to_string(dbconfig::GetU32(p, 0)) + " " + std::to_string(p.size());
    // Counted before the push, so that an earlier packet of the same command and length cannot end
    // the wait at once.
    const std::size_t before = dm->RoomCalls().CallsOf(seen).size();
    PushRaw(*peer, p);
    ASSERT_TRUE(Pump([&] { return dm->RoomCalls().CallsOf(seen).size() > before; }, 15000)) << seen;
    for (int i = 0; i < 3; ++i) manualpump::Tick();
  }
  // How many lines the packet added to the bar.
  std::size_t Added(const std::vector<Byte>& p) {
    // A result of 0 means the bar ignored the packet, not that it had yet to arrive, because Push
    // returns after the data module has seen it and the view has had its ticks.
    const std::size_t before = HornLines();
    Push(p);
    return HornLines() - before;
  }
  void Click(const std::string& href) { HornView().InjectLinkClick(href); }

  std::unique_ptr<TNetPeer> peer;
  std::vector<std::string> played;
};

// ---- Loudspeaker lines -------------------------------------------------------------------

TEST_F(RoomHornTest, EachKindAtItsLengthShowsItsPictureAndOtherKindsOrLengthsNothing) {
  Settle(230);
  // The bar takes its own style sheet.
  ASSERT_FALSE(HornView().Sheets().empty());
  EXPECT_NE(HornView().Sheets().back().find("fffaf0"), std::string::npos);
  const char* pics[] = {"icon/x_s.gif", "icon/x_b.gif", "icon/x_m.gif"};
  // Twelve pushes, of which three are shown: kinds 0 to 2 at 378 bytes. Kind 3 has no picture and
  // is dropped even at the right length.
  for (Byte kind = 0; kind < 4; ++kind)
    for (std::size_t size : {377u, 378u, 379u}) {
      SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(size));
      Line l;
      l.kind = kind;
      // A text of its own per case, such as "K1L378", so that a line left from an earlier case
      // cannot satisfy the checks below.
      l.html = "K" + std::to_string(kind) + "L" + std::to_string(size);
      const bool shown = kind < 3 && size == 378;
      ASSERT_EQ(Added(HornPack(l, size)), shown ? 1u : 0u);
      if (!shown) continue;
      EXPECT_NE(LastHorn().find(l.html), std::string::npos) << LastHorn();
      EXPECT_NE(LastHorn().find(pics[kind]), std::string::npos) << LastHorn();
      EXPECT_NE(LastHorn().find("12:00:00"), std::string::npos) << LastHorn();
      // The content holds no brace, so one found here could only come from a template placeholder
      // left unfilled.
      EXPECT_EQ(LastHorn().find('{'), std::string::npos) << "every placeholder filled: " << LastHorn();
    }
  // No other view got a loudspeaker line.
  EXPECT_EQ(Public().find("K0L378"), std::string::npos);
  EXPECT_EQ(Private().find("K0L378"), std::string::npos);
}

TEST_F(RoomHornTest, AnAnonymousSenderIsShownByNameOnlyToThoseWithTheRightAndNeverToHimself) {
  Settle(231);
  struct Case {
    Byte mystery;
    bool own;
    bool right;
    bool named;
  };
  // The eight combinations of flag, own line and right. The name is hidden when the line is
  // anonymous and either the right is missing or the sender is the user himself; the last row
  // shows that the right does not change the latter.
  const Case cases[] = {{0, false, false, true},  {0, true, false, true},  {0, false, true, true},
                        {0, true, true, true},    {1, false, false, false}, {1, true, false, false},
                        {1, false, true, true},   {1, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mystery) + (c.own ? " own" : " other") + (c.right ? " right" : ""));
    // Switched inside the same open room, which works because SetSeeMystery reloads the room's
    // commands.
    SetSeeMystery(c.right);
    Line l;
    l.mystery = c.mystery;
    l.from = c.own ? kUser : 20001;
    l.name = c.own ? "小明" : "甲";
    // Differs from the default type 2, so the picture u_21.gif proves that the type was read from
    // the packet.
    l.type = 21;
    ASSERT_EQ(Added(HornPack(l)), 1u);
    const std::string& h = LastHorn();
    // The replacement name stands in for four things at once: with it, the name with its number,
    // the user link and the type picture must be absent.
    EXPECT_EQ(h.find("神秘人") != std::string::npos, !c.named) << h;
    EXPECT_EQ(h.find(l.name + "(" + std::to_string(l.from) + ")") != std::string::npos, c.named) << h;
    EXPECT_EQ(h.find("UserID:" + std::to_string(l.from)) != std::string::npos, c.named) << h;
    EXPECT_EQ(h.find("icon/u_21.gif") != std::string::npos, c.named) << h;
  }
}

TEST_F(RoomHornTest, TheContentIsFilledLastAndABadTimeLeavesTheTimeEmpty) {
  Settle(232);
  Line l;
  // If the content went in before the other values, its {Time} and {NickNameIDA} would be replaced
  // as well. Filling it last and escaping its braces and brackets keeps them as typed.
  l.html = "at {Time} by {NickNameIDA} [RoomLink]";
  l.name = "<b>x</b>";
  ASSERT_EQ(Added(HornPack(l)), 1u);
  // The placeholders of the content stay text; the name is text too.
  EXPECT_NE(LastHorn().find("at &#123;Time&#125; by &#123;NickNameIDA&#125; &#91;RoomLink&#93;"), std::string::npos)
      << LastHorn();
  EXPECT_NE(LastHorn().find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos) << LastHorn();
  // One user link, the sender's; a second would mean that {NickNameIDA} in the content had been
  // expanded.
  EXPECT_EQ(Count(LastHorn(), "UserID:"), 1u);
  // A room link keeps its target, quoted or not.
  l.html = "<a href=RoomID:502>go</a> <a href=\"RoomID:503\">on</a>";
  ASSERT_EQ(Added(HornPack(l)), 1u);
  EXPECT_NE(LastHorn().find("href=\"RoomID:502\""), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("href=\"RoomID:503\""), std::string::npos) << LastHorn();
  // Not a number, infinite, and a finite value far beyond any calendar date: none can be turned
  // into a time, yet the line itself must still appear.
  for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    l.time = t;
    l.html = "T" + std::to_string(HornLines());
    ASSERT_EQ(Added(HornPack(l)), 1u) << t;
    EXPECT_EQ(LastHorn().find("{Time}"), std::string::npos) << LastHorn();
    // A formatted time such as 12:00:00 would contain ":00", while the text "T" plus a number does
    // not.
    EXPECT_EQ(LastHorn().find(":00"), std::string::npos) << LastHorn();
  }
}

// ---- Sounds -----------------------------------------------------------------------------

TEST_F(RoomHornTest, TheFirstThreeLinesAfterAnEntryAreSilentAndTheFourthPlaysItsKindsSound) {
  Settle(233);
  // Starts the count from zero and empties the view, as on a new entry, so the silent lines are
  // counted from here.
  Room().ResetParts();
  EXPECT_EQ(Bar().SoundCount, 0);
  EXPECT_TRUE(HornView().Body().empty());
  Line l;
  // Silent lines still count: these three bring SoundCount to 3, and that lets the next one be
  // heard.
  for (int i = 0; i < 3; ++i) Push(HornPack(l));
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(Bar().SoundCount, 3);
  l.kind = 1;
  Push(HornPack(l));
  EXPECT_EQ(played, std::vector<std::string>{"x_b.wav"});
  l.kind = 2;
  Push(HornPack(l));
  EXPECT_EQ(played, (std::vector<std::string>{"x_b.wav", "x_m.wav"}));
  // Switched off: counted, silent.
  Common->DisableSound = true;
  Push(HornPack(l));
  // Three silent lines, two heard and this muted one make 6. Muting stops the playing, not the
  // counting.
  EXPECT_EQ(Bar().SoundCount, 6);
  EXPECT_EQ(played.size(), 2u);
  Common->DisableSound = false;
  // A notice plays the small loudspeaker's sound.
  Push(NoticePack(0, u"公告"));
  EXPECT_EQ(played.back(), "x_s.wav");
  EXPECT_EQ(Bar().SoundCount, 7);
  // A kind whose sound file is missing is shown, but neither counted nor heard.
  std::filesystem::remove(dir.path() / "wav" / "x_m.wav");
  // Clears the remembered paths, so that the lookup notices the file just removed.
  plat::ClearPathCache();
  const std::size_t lines = HornLines();
  Push(HornPack(l));
  EXPECT_EQ(HornLines(), lines + 1);
  EXPECT_EQ(Bar().SoundCount, 7);
  // Still x_b, x_m and x_s: the line with the missing file added nothing.
  EXPECT_EQ(played.size(), 3u);
  // A new entry: silent again.
  Room().ResetParts();
  l.kind = 0;
  Push(HornPack(l));
  EXPECT_EQ(played.size(), 3u);
  EXPECT_EQ(Bar().SoundCount, 1);
}

// ---- The answer to the own line --------------------------------------------------------

TEST_F(RoomHornTest, TheAnswerGivesItsHintAndStoresTheBalanceOnlyWhenSent) {
  Settle(234);
  const auto label = [&] { return Text(Skin().L_UserMoney->Text()); };
  // The label before the answers, compared after the refusal to show that the display did not move
  // either.
  const std::string money = label();
  // A refusal also carries a balance, here 123, and it must be ignored: the user keeps the 1000 he
  // had.
  Push(AnswerPack(kUser, 123.0, 1));
  EXPECT_TRUE(PrivateHas("发送失败，金币不足"));
  TRoomUserInfo me;
  ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
  EXPECT_EQ(me.Money, 1000.0);
  EXPECT_EQ(label(), money);
  // Sent: the balance on the wire, shown.
  const std::size_t before = log.Lines().size();
  Push(AnswerPack(kUser, 876.25, 0));
  EXPECT_TRUE(PrivateHas("发送喇叭成功"));
  ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
  EXPECT_EQ(me.Money, 876.25);
  // The label shows whole coins, while the stored balance keeps its fraction of 0.25.
  EXPECT_EQ(label(), "876澜石币");
  // The balance of a user at 12 is the one stored.
  Push(AnswerPack(20001, 55.5, 0));
  TRoomUserInfo other;
  ASSERT_TRUE(hall->UserMng().GetUser(20001, other));
  EXPECT_EQ(other.Money, 55.5);
  // A balance that is no number is not stored, and logged.
  Push(AnswerPack(kUser, std::numeric_limits<double>::quiet_NaN(), 0));
  ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
  EXPECT_EQ(me.Money, 876.25);
  EXPECT_EQ(log.Count("horn: balance of the loudspeaker answer is not a number, not stored"), 1);
  EXPECT_GT(log.Lines().size(), before);
  // One byte off: nothing.
  std::vector<Byte> longer = AnswerPack(kUser, 1.0, 0);
  // 34 bytes instead of 33. The balance of 1 and the result 0 are valid in themselves, so the
  // length alone is what refuses it.
  longer.push_back(0);
  Push(longer);
  ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
  EXPECT_EQ(me.Money, 876.25);
}

// ---- Ready-made HTML, notices, lucky-gift prizes -------------------------------------------

TEST_F(RoomHornTest, ReadyMadeHtmlIsTakenOnlyWhenItsCountMatchesTheLength) {
  Settle(235);
  const std::string html = "<b>H20110</b>";
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    bool shown;
  };
  const std::uint32_t n = static_cast<std::uint32_t>(html.size());
  // The text has 13 bytes, so the packet has 29 and only a count of 13 fits. For the two large
  // counts, 16 plus the count wraps in 32 bits to 13 and to 0; such small sums must not let a
  // count of nearly 4 GB through.
  const Case cases[] = {{"exact", HtmlPack(html, n), true},
                        {"one more", HtmlPack(html, n + 1), false},
                        {"one less", HtmlPack(html, n - 1), false},
                        {"wraps in 32 bits", HtmlPack(html, 0xFFFFFFF0u + n), false},
                        {"2^32 - 16", HtmlPack(html, 0xFFFFFFF0u), false},
                        // Taken, but an empty fragment adds no line to the view.
                        {"empty", HtmlPack("", 0), false},
                        {"empty, a byte behind", HtmlPack("x", 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Added(c.packet), c.shown ? 1u : 0u);
  }
  const auto& log = HornView().AppendedLog();
  // Counted over the whole log, so it also shows that no refused case put the text into a line
  // together with something else.
  EXPECT_EQ(Count(std::accumulate(log.begin(), log.end(), std::string()), "<b>H20110</b>"), 1u);
}

TEST_F(RoomHornTest, NoticesByKindAndAMissingTemplateEndsTheNotice) {
  Settle(250);
  ASSERT_EQ(Added(NoticePack(0, u"送礼公告")), 1u);
  EXPECT_NE(LastHorn().find("<div>送礼公告"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("icon/Sys1.gif"), std::string::npos) << LastHorn();
  ASSERT_EQ(Added(NoticePack(1, u"打赏公告")), 1u);
  EXPECT_NE(LastHorn().find("<div>打赏公告"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("icon/Sys2.gif"), std::string::npos) << LastHorn();
  // Another kind has no template: an empty line, and the sound rule.
  const Integer sounds = Bar().SoundCount;
  Push(NoticePack(2, u"第三种"));
  // The text is absent from the page, and yet the counter goes up by one: the sound rule does not
  // depend on the kind having a template of its own.
  EXPECT_EQ(HornView().Body().find("第三种"), std::string::npos);
  EXPECT_EQ(Bar().SoundCount, sounds + 1);
  // One unit off: nothing.
  std::vector<Byte> shorter = NoticePack(0, u"短了");
  // The count still says two units, but the packet now has 18 bytes instead of the 19 those need,
  // so the lengths disagree and the notice is dropped.
  shorter.pop_back();
  EXPECT_EQ(Added(shorter), 0u);
  // Without the template the notice ends: no line, no sound.
  TMessageMng2& m = Room().Tables().Messages;
  const std::string file = (dir.path() / "Config" / "Messages.xml").string();
  std::string xml;
  {
    // Read in a block of its own, so the stream is closed before the same file is written again.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    xml = s.str();
  }
  const std::size_t at = xml.find("<xiaolaba_give ");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the start of the element to the end of its line, so the element has to stand on a
  // single line in Messages.xml.
  xml.erase(at, xml.find('\n', at) - at);
  fixture::WriteFile(file, xml);
  // Loads the changed file into the table the open room already uses, so the next notice meets the
  // missing template without a new entry.
  ASSERT_TRUE(m.LoadFromFile(file));
  const Integer now = Bar().SoundCount;
  EXPECT_EQ(Added(NoticePack(0, u"无模板")), 0u);
  EXPECT_EQ(Bar().SoundCount, now);
}

TEST_F(RoomHornTest, LuckyGiftPrizesGiveOneLineEachUpToTheCap) {
  Settle(251);
  struct Case {
    const char* what;
    std::uint32_t count;
    std::size_t lines;
    bool logged;
  };
  // The count is a signed 32-bit field: 0xFFFFFFFF reads as -1 and 4000000000 as -294967296, and
  // both give no line. Above 100 the bar shows 100 and logs it; exactly 100 is shown without a log
  // entry.
  const Case cases[] = {{"three", 3, 3, false},
                        {"none", 0, 0, false},
                        {"minus one", 0xFFFFFFFFu, 0, false},
                        {"4e9 (negative in the field)", 4000000000u, 0, false},
                        {"the largest count", 0x7FFFFFFFu, 100, true},
                        {"one over the cap", 101, 100, true},
                        {"the cap", 100, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log keeps growing over the cases, so the number of matching entries is taken before the
    // push and compared afterwards. The entry names the count as a signed number.
    const int logged = log.Count("horn: lucky-gift broadcast with " + std::to_string(static_cast<std::int32_t>(c.count)) +
                                 " prizes, showing 100");
    ASSERT_EQ(Added(LuckPack(20001, 0, kGift, c.count)), c.lines);
    EXPECT_EQ(log.Count("horn: lucky-gift broadcast with " + std::to_string(static_cast<std::int32_t>(c.count)) +
                        " prizes, showing 100"),
              logged + (c.logged ? 1 : 0));
  }
  Push(LuckPack(20001, 0, kGift, 1));
  EXPECT_NE(LastHorn().find("幸运儿(20001)"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("幸运星"), std::string::npos) << LastHorn();
  // 1250 is 500 times the price of 2.5 that Settle gave the gift.
  EXPECT_NE(LastHorn().find(">500<"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find(">1250<"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("icon/x_g.gif"), std::string::npos) << LastHorn();
  // The flag is set and Settle did not grant the right, so the winner's name has to give way to
  // the replacement name, as for a loudspeaker line.
  Push(LuckPack(20001, 1, kGift, 1));
  EXPECT_NE(LastHorn().find("神秘人"), std::string::npos) << LastHorn();
  EXPECT_EQ(LastHorn().find("幸运儿"), std::string::npos) << LastHorn();
  // An unknown gift, and one byte off: nothing. No prize line has a sound.
  EXPECT_EQ(Added(LuckPack(20001, 0, kGift + 1, 3)), 0u);
  std::vector<Byte> longer = LuckPack(20001, 0, kGift, 3);
  longer.push_back(0);
  EXPECT_EQ(Added(longer), 0u);
  // More than three hundred prize lines were shown, far beyond the three silent ones, and the
  // counter has not moved.
  EXPECT_EQ(Bar().SoundCount, 0);
}

// ---- Hostile lines ------------------------------------------------------------------------

TEST_F(RoomHornTest, HostileLinesKeepOnlyTheirTextAndFetchNothing) {
  Settle(252);
  // A listener every hostile address points at.
  const int srv = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(srv, 0);
  // The port stays zero, which lets the system choose a free one; getsockname below reads back
  // which it was, so it has to follow bind.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7F0000FC);  // 127.0.0.252
  ASSERT_EQ(::bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(srv, 4), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string at = "127.0.0.252:" + std::to_string(ntohs(a.sin_port));
  const std::string hostile = "<script>alert(1)</script><img src=x onerror=alert(2)><a href=\"javascript:alert(3)\">js</a>"
                              "<img src=\"http://" + at + "/p.gif\"><div style=\"background:url(http://" + at +
                              "/c)\">bold</div><iframe src=\"http://" + at + "/\"></iframe>"
                              "<meta http-equiv=refresh content=\"0;url=http://" + at + "/\">";
  // The loudspeaker line holds 250 bytes: the same attacks, fewer at once.
  const std::string shorter = "<script>alert(1)</script><img src=x onerror=alert(2)><a href=\"javascript:alert(3)\">js</a>"
                              "<img src=\"http://" + at + "/p.gif\"><div style=\"background:url(http://" + at +
                              "/c)\">bold</div><iframe src=\"http://" + at + "/\"></iframe>";
  // The port's digits are part of the text, so its length is known only at run time. It has to
  // fit, because PutShort would otherwise write past the end of the packet.
  ASSERT_LE(shorter.size(), 250u);
  Line l;
  l.html = shorter;
  // The same content goes through three ways into the bar: a loudspeaker line, ready-made HTML and
  // a notice, whose text travels as UTF-16.
  ASSERT_EQ(Added(HornPack(l)), 1u);
  ASSERT_EQ(Added(HtmlPack(hostile, static_cast<std::uint32_t>(hostile.size()))), 1u);
  ASSERT_EQ(Added(NoticePack(0, plat::FromUtf8(hostile))), 1u);
  const auto& lines = HornView().AppendedLog();
  // Looks at the last three lines, the ones just added.
  for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
    const std::string& h = lines[i];
    SCOPED_TRACE(h);
    // The visible words must survive: dropping the whole line would also pass the checks for
    // forbidden parts.
    EXPECT_NE(h.find("bold"), std::string::npos);
    EXPECT_NE(h.find("js"), std::string::npos);
    for (const char* bad : {"<script", "onerror", "javascript", "127.0.0.252", "url(", "<iframe", "refresh", "<meta"})
      EXPECT_EQ(h.find(bad), std::string::npos) << bad;
  }
  // Gives the view time to start a fetch, if it were going to, before the listener is asked.
  for (int i = 0; i < 20; ++i) manualpump::Tick();
  pollfd p{srv, POLLIN, 0};
  // poll returns 0 when no connection arrived within 200 ms; one waiting to be accepted would make
  // the socket readable and the result 1.
  EXPECT_EQ(::poll(&p, 1, 200), 0) << "a request reached the listener";
  ::close(srv);
}

// ---- Room links ------------------------------------------------------------------------------

TEST_F(RoomHornTest, OnlyARoomLinkWithARoomNumberEntersThatRoom) {
  Settle(253);
  std::vector<Integer> entered;
  // Registered after Settle. It collects the room numbers instead of entering, so the room stays
  // open for the clicks that follow.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kEnterRoom, [&](const TRoomOpenArgs& a) {
    entered.push_back(a.RoomID);
    return true;
  });
  // Zero, a sign, trailing letters, an empty number and 2147483648, one more than a signed 32-bit
  // number holds, are all refused; so are other verbs and a web address.
  for (const char* l : {"roomid:0", "roomid:-1", "roomid:5x", "roomid:2147483648", "roomid:", "roomid:+5",
                        "userid:5", "nosuchverb:5", "http://127.0.0.1:1/x"})
    Click(l);
  EXPECT_TRUE(entered.empty());
  Click("roomid:501");
  // The largest signed 32-bit number is still a room number, which fixes the limit from the other
  // side.
  Click("roomid:2147483647");
  EXPECT_EQ(entered, (std::vector<Integer>{501, 2147483647}));
  // The chat views' handler never sees the bar's links.
  EXPECT_EQ(Common->SelUserID, 0u);
}

TEST_F(RoomHornTest, ARoomLinkReachesTheHallsEnterRoomNotHidden) {
  Settle(254);
  Click("roomid:502");
  // Checked directly after the click, without waiting for an answer: the user is no longer in the
  // old room, the waiting window shows, and the entry is not marked as hidden.
  EXPECT_FALSE(Common->IsInRoom);
  EXPECT_TRUE(hall->WaitForm().Visible());
  EXPECT_FALSE(Common->EnterHidden);
}

// ---- The horn editor ----------------------------------------------------------------------

class HornEditorTest : public RoomHornTest {
 protected:
  // A settled room and the editor, opened by the horn button.
  void OpenEditor(int host, const std::vector<std::string>& more = {}) {
    // False leaves out the right to see anonymous users; what follows goes on to the room server.
    Settle(host, false, more);
    Skin().B_Chat_Horn->Click();
    ASSERT_NE(Room().Chat().HornForm(), nullptr);
  }
  // Dereferences the editor, as do the helpers below, so the horn button must have made it first.
  TfrmHornForm& Form() { return *Room().Chat().HornForm(); }
  TvgVclRichEdit& Ed() { return Form().Editor(); }
  void Type(const std::u16string& text) {
    // Sends key by key, so the typing stop at 100 units applies. Tests that need a longer text use
    // InsertText, which goes past that stop.
    for (char16_t c : text) Ed().Edit().Key('A', c);  // any key that is no editing key
  }
  void Emoticon() { Ed().InsertEmotion(plat::FromUtf8(Common->AppPath) + u"Emotion\\1001.gif"); }
  // Clicks send; true when the server received one more loudspeaker line.
  bool SendsOne() {
    // An editor that closed has accepted the message, so its arrival is awaited. One still open
    // has refused it; there the loop runs for 200 ms more to see that nothing was sent after all.
    // The number is taken before the click, so lines sent earlier do not count.
    const std::size_t before = peer->Received(20107).size();
    Form().Skin().B_Send->Click();
    if (!Form().Visible()) return peer->WaitReceived(20107, before + 1, 15000, [] { manualpump::Tick(); });
    manualpump::PumpFor(200);
    return peer->Received(20107).size() > before;
  }
  std::string Left() { return Text(Form().Skin().L_Num->Text()); }
  // What the server answers the next lines with, once it has taken it.
  void Answer(int result, double money) {
    // The wait makes sure that the server holds the new answer before a test sends its line;
    // otherwise the line could still be met with the previous one.
    const std::size_t before = peer->Find({"SENT {\"push\": \"horn_answer\""}).size();
    peer->Control("{\"push\": \"horn_answer\", \"result\": " + std::to_string(result) +
                  ", \"money\": " + std::to_string(money) + "}");
    ASSERT_TRUE(manualpump::WaitReal(
        [&] { return peer->Find({"SENT {\"push\": \"horn_answer\""}).size() > before; }, 10000));
  }
};

TEST_F(HornEditorTest, TheHornButtonOpensOneEditorThatKeepsItsTextAndCloses) {
  OpenEditor(233);
  TfrmHornForm* first = &Form();
  EXPECT_TRUE(Form().Visible());
  EXPECT_TRUE(dynamic_cast<plat::WindowBase&>(Form().GetWindow()).TopMost());
  // Sized by its background, in the middle of the screen.
  EXPECT_EQ(Form().Width(), 420);
  EXPECT_EQ(Form().Height(), 262);
  // The screen is 1366 wide, so the left edge is at 473.
  EXPECT_EQ(Form().Left(), (1366 - 420) / 2);
  // The managers' loudspeaker is not for an ordinary user.
  EXPECT_FALSE(Form().Skin().C_M->Enabled());
  EXPECT_TRUE(Form().Skin().C_S->IsChecked());
  Type(u"abc");
  // Three of the 100 units are used, which leaves 97.
  EXPECT_EQ(Left(), "97");
  Form().Skin().B_Close->Click();
  EXPECT_FALSE(Form().Visible());
  Skin().B_Chat_Horn->Click();
  // The same object as before, hidden and shown again; that is why the text is still there.
  EXPECT_EQ(&Form(), first);
  EXPECT_TRUE(Form().Visible());
  EXPECT_EQ(Text(Ed().Text2()), "abc");
}

TEST_F(HornEditorTest, ASkinWithoutARequiredObjectOpensNothingAndSaysWhich) {
  const std::filesystem::path ui = dir.path() / "skin" / "ui" / "HornForm.ui";
  std::string text;
  {
    std::ifstream in(ui, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  const std::size_t at = text.find("  object B_Color:");
  ASSERT_NE(at, std::string::npos);
  // Removes the object up to and including its closing "  end" line, whose six characters are the
  // 6 added here. The search stops at the first such ending, deeper indentation included, so the
  // object must not hold another one.
  text.erase(at, text.find("  end\n", at) + 6 - at);
  fixture::WriteFile(ui, text);
  // Comes after the file is changed, so the room and the editor see the skin without the object.
  Settle(230);
  Skin().B_Chat_Horn->Click();
  EXPECT_EQ(Room().Chat().HornForm(), nullptr);
  EXPECT_EQ(log.Count("room: opener HornEditor: B_Color 未找到"), 1);
}

TEST_F(HornEditorTest, ASuperManagerMayChooseTheManagersLoudspeaker) {
  OpenEditor(234, {"--own-role", "17"});
  // The server's role argument is what differs from the ordinary user in the first editor test,
  // for whom this choice is disabled.
  EXPECT_TRUE(Form().Skin().C_M->Enabled());
}

TEST_F(HornEditorTest, TheMessageIsCheckedByWordsAndByTheBytesOfItsHtml) {
  OpenEditor(235);
  struct Case {
    const char* what;
    std::function<void()> fill;
    const char16_t* box;  // the refusal, or none when sent
  };
  // Two separate limits: 100 units of text and 250 bytes of HTML. An emoticon counts as two units,
  // so 96 characters and two emoticons are exactly 100. The 100 CJK characters keep to the first
  // limit but need 300 bytes, and are refused by the second.
  const Case cases[] = {
      {"empty", [] {}, TfrmHornForm::kEmpty},
      {"96 characters and two emoticons",
       [&] {
         Type(std::u16string(48, u'a'));
         Emoticon();
         Type(std::u16string(48, u'b'));
         Emoticon();
       },
       nullptr},
      {"101 units (pasted past the typing stop)", [&] { Ed().Edit().InsertText(std::u16string(101, u'x')); },
       TfrmHornForm::kTooLong},
      {"100 CJK characters (300 bytes)", [&] { Ed().Edit().InsertText(std::u16string(100, u'中')); },
       TfrmHornForm::kTooLong},
      {"100 ASCII characters", [&] { Type(std::u16string(100, u'z')); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty text, because the editor keeps its content across both a
    // refusal and a send.
    Ed().Clear2();
    c.fill();
    // A sent message closed the editor in the case before. Its text can be filled while it is
    // hidden, but SendsOne reads an invisible editor as a successful send, so it has to be open
    // before the click.
    if (!Form().Visible()) Skin().B_Chat_Horn->Click();
    // Forgets the boxes of earlier cases, so that Boxes holds those of this one.
    plat::HeadlessDialogBackend().Reset();
    const bool sent = SendsOne();
    EXPECT_EQ(sent, c.box == nullptr);
    if (c.box) {
      EXPECT_EQ(Boxes(), std::vector<UnicodeString>{c.box});
      EXPECT_TRUE(Form().Visible()) << "a refused message stays in the open editor";
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_FALSE(Form().Visible());
      // The text stays for the next opening.
      EXPECT_GT(Ed().WordLength(), 0);
      // The limit is on the finished HTML, markup included, and matches the 250 bytes the packet
      // has for it.
      EXPECT_LE(plat::ToUtf8(Form().MessageHtml()).size(), 250u);
    }
  }
  // The second and the last case are the two that were sent.
  EXPECT_EQ(CountWith(*peer, 20107, {kNoErrors}), 2u);
}

TEST_F(HornEditorTest, TypingStopsAtOneHundredUnits) {
  OpenEditor(250);
  Type(std::u16string(98, u'a'));
  Emoticon();
  // 98 letters and an emoticon of two units fill the text exactly, so the next two keys must have
  // no effect.
  EXPECT_EQ(Ed().WordLength(), 100);
  EXPECT_EQ(Left(), "0");
  Type(u"bc");
  EXPECT_EQ(Ed().WordLength(), 100);
  // Editing keys still work: a backspace makes room for one more.
  Ed().Edit().Key(8, 8);
  Type(u"z");
  EXPECT_EQ(Ed().WordLength(), 99);
  EXPECT_EQ(Left(), "1");
}

TEST_F(HornEditorTest, RoomLinksAndTheLargerFontGoIntoTheSentHtml) {
  OpenEditor(251);
  Type(u"来");
  Form().Skin().B_RoomLink->Click();
  // Typed in lower case, this is not the marker that becomes a link, so it has to stay as text
  // between the two real links.
  Type(u" [roomlink] ");
  Form().Skin().B_RoomLink->Click();
  const std::string html = plat::ToUtf8(Form().MessageHtml());
  const std::string link = "<a hideFocus style= \"outline:none;\"  href=\"RoomID:501\">[进入房间]</a>";
  EXPECT_EQ(Count(html, link), 2u) << html;
  EXPECT_NE(html.find("[roomlink]"), std::string::npos) << html;
  EXPECT_EQ(html.find("12px"), std::string::npos) << html;
  EXPECT_NE(html.find("20px"), std::string::npos) << html;
  // The finishing step on its own, with another room number: both markers are replaced and the
  // text around them is kept.
  EXPECT_EQ(plat::ToUtf8(TfrmHornForm::FinishHtml(u"a[RoomLink]b[RoomLink]", 7)),
            "a<a hideFocus style= \"outline:none;\"  href=\"RoomID:7\">[进入房间]</a>b"
            "<a hideFocus style= \"outline:none;\"  href=\"RoomID:7\">[进入房间]</a>");
}

TEST_F(HornEditorTest, TheServerReadsEachFieldOfTheLineAndEveryClientGetsIt) {
  OpenEditor(252);
  // Choosing the big loudspeaker clears the small one and makes the kind 1 that the server reads
  // below.
  Form().Skin().C_B->Click();
  EXPECT_TRUE(Form().Skin().C_B->IsChecked());
  EXPECT_FALSE(Form().Skin().C_S->IsChecked());
  Type(u"大家好");
  Form().Skin().B_RoomLink->Click();
  // Set before sending, because the server answers as soon as it has the line.
  Answer(0, 900.5);
  ASSERT_TRUE(SendsOne());
  const auto got = peer->Received(20107);
  ASSERT_EQ(got.size(), 1u);
  const std::string& l = got[0];
  EXPECT_NE(l.find(kNoErrors), std::string::npos) << l;
  for (const std::string& f : {std::string("\"size\": 378"), std::string("\"name\": \"小明\""),
                               std::string("\"link_room\": 501"), std::string("\"kind\": 1"),
                               std::string("\"key\": 9090"), std::string("\"user\": 10001")})
    EXPECT_NE(l.find(f), std::string::npos) << f << " in " << l;
  EXPECT_NE(l.find("大家好"), std::string::npos) << l;
  EXPECT_NE(l.find("RoomID:501"), std::string::npos) << l;
  // The answer and the server's own line come back: the hint, the balance,
  // and the line in the bar with the big loudspeaker's picture.
  ASSERT_TRUE(PrivateHas("发送喇叭成功"));
  // The editor does not add its line to the bar itself; it appears when the server sends it back,
  // so it has to be awaited.
  ASSERT_TRUE(Pump([&] { return HornView().Body().find("大家好") != std::string::npos; }, 15000));
  EXPECT_NE(LastHorn().find("icon/x_b.gif"), std::string::npos) << LastHorn();
  EXPECT_NE(LastHorn().find("href=\"RoomID:501\""), std::string::npos) << LastHorn();
  TRoomUserInfo me;
  ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
  EXPECT_EQ(me.Money, 900.5);
  // Refused by the server: the hint, no line.
  Answer(1, 0);
  // The editor is closed by now but has kept its text, so the same message can go out again
  // without opening it.
  ASSERT_TRUE(SendsOne());
  EXPECT_TRUE(PrivateHas("发送失败，金币不足"));
}

TEST_F(HornEditorTest, ALineSentPastTheEditorIsCutOnACharacterAndLogged) {
  OpenEditor(254);
  // 83 three-byte characters (249 bytes) and one more: cut before it.
  const std::u16string text = std::u16string(84, u'中');
  // Calls the sending method directly, as the editor would refuse 252 bytes. A plain cut at 250
  // would leave one byte of the 84th character, which is not valid UTF-8, so the cut falls back to
  // 249.
  Room().RoomNet().SendHorn(501, u"小明", text, 0);
  ASSERT_TRUE(peer->WaitReceived(20107, 1, 15000, [] { manualpump::Tick(); }));
  const std::string l = peer->Received(20107)[0];
  EXPECT_NE(l.find(kNoErrors), std::string::npos) << l;
  EXPECT_NE(l.find("\"html\": \"" + plat::ToUtf8(std::u16string(83, u'中')) + "\""), std::string::npos) << l;
  EXPECT_EQ(log.Count("SendHorn: message cut from 252 to 249 bytes"), 1);
  // A line that fits is not logged.
  Room().RoomNet().SendHorn(501, u"小明", u"短", 0);
  ASSERT_TRUE(peer->WaitReceived(20107, 2, 15000, [] { manualpump::Tick(); }));
  // The entry counted is the one from the first line; the short one added none.
  EXPECT_EQ(log.Count("SendHorn: message cut"), 1);
}

TEST_F(HornEditorTest, ThePickerOpensBelowTheButtonAndTheColourDialogSetsTheFont) {
  OpenEditor(253);
  TEmotionForm2* picker = Room().EmotionForm();
  ASSERT_NE(picker, nullptr);
  TvgVisualObject* b = Form().Skin().B_Emotion;
  // Worked out before the click: the picker's left edge lies half its width to the left of the
  // button's left edge, and its top ten below the button's bottom edge.
  const TvgPoint at = Form().Skin().LocalToScreen(
      b->LocalToAbsolute({static_cast<Single>(-(picker->Width() / 2)), b->Height() + 10}));
  b->Click();
  EXPECT_TRUE(picker->Visible());
  EXPECT_EQ(picker->Left(), static_cast<int>(at.X));
  EXPECT_EQ(picker->Top(), static_cast<int>(at.Y));
  // A second check that does not use the coordinate conversion above, so an error in that
  // conversion cannot hide a picker placed over the button.
  EXPECT_GT(picker->Top(), Form().Top() + static_cast<int>(b->Position()->Y() + b->Height()));
  // Fires the picker's own event as a choice would; the emoticon then takes two units in the
  // editor's text.
  picker->OnSelEmotion()(picker, 1001, plat::FromUtf8(Common->AppPath) + u"Emotion\\1001.gif");
  EXPECT_EQ(Ed().WordLength(), 2);
  // The colour dialog starts with the editor's colour; OK takes the choice,
  // cancel keeps the colour.
  plat::RichFont f;
  Ed().GetFont(f);
  // The headless dialog takes its reply from this queue, so the reply has to be there before the
  // click.
  plat::HeadlessDialogBackend().QueueColor(0x0000FF);
  Form().Skin().B_Color->Click();
  ASSERT_EQ(plat::HeadlessDialogBackend().ColorRequests().size(), 1u);
  EXPECT_EQ(plat::HeadlessDialogBackend().ColorRequests()[0], f.Color);
  Ed().GetFont(f);
  EXPECT_EQ(f.Color, 0x0000FFu);
  plat::HeadlessDialogBackend().QueueColorCancel();
  Form().Skin().B_Color->Click();
  Ed().GetFont(f);
  EXPECT_EQ(f.Color, 0x0000FFu);
  // The second dialog started with the colour chosen in the first, not with the original one.
  EXPECT_EQ(plat::HeadlessDialogBackend().ColorRequests().back(), 0x0000FFu);
}

}  // namespace
