// The hall window against the scripted hall server (tests/peers/
// hall_server.py) on the manual loop and the virtual clock: its pages and
// their links, room entry with the wait box, the hall answers, the room
// configuration, the buttons and the logout at the end.
#include "ufrmHall.h"

#include <sys/resource.h>
#include <zlib.h>

#include <set>

#include "../core/netpeer.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango
#include "../../support/wire_bytes.h"
#include "forms.h"
#include "net.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uHallFormSkinMng.h"
#include "uHallNetMng.h"
#include "uPortConst.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomPart.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "ufrmWaitForm.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_vclhosts.h"
#include "webview_headless.h"
#include "windows_fixture.h"

using winfix::WindowsFixture;
using wirebytes::Hex;
using wirebytes::PutU32;

namespace {

// The scripted servers get this number as the string "10001" in their arguments, so both spellings
// have to change together.
constexpr Cardinal kUser = 10001;
const char* const kPass = "secret";

// Packs with zlib at level 9. compressBound gives the largest size the result can have, compress2
// then puts the real length into n, and the resize cuts the unused tail so that out.size() is the
// true packed length.
std::vector<Byte> Deflate(const std::vector<Byte>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Byte> out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(n);
  return out;
}

// A 32002 answer: the length field says `field` (the payload's own length
// unless given).
std::vector<Byte> DbConfigAnswer(const std::vector<Byte>& payload, std::int64_t field = -1) {
  // Sixteen header bytes come before the payload: the command at 0 and the length at 12. Bytes 4
  // to 11 stay zero.
  std::vector<Byte> m(16 + payload.size());
  PutU32(m, 0, 32002);
  // A negative `field` stands for "use the real size", so a test can state a length that is off by
  // one without touching the payload.
  PutU32(m, 12, static_cast<Cardinal>(field < 0 ? static_cast<std::int64_t>(payload.size()) : field));
  std::copy(payload.begin(), payload.end(), m.begin() + 16);
  return m;
}

// Builds a full-size image whose bytes depend on the seed: seed 1 starts 1, 8, 15 and so on,
// modulo 256. Different seeds therefore give different images, and a test can tell which one was
// taken.
std::vector<Byte> Image(Byte seed) {
  std::vector<Byte> img(TCommon::kDbConfigSize);
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<Byte>((i * 7 + seed) & 0xFF);
  // Tables with counts that are in range: all zero.
  for (std::size_t at : {dbconfig::kGifts.Offset, dbconfig::kSeals.Offset, dbconfig::kMngRights.Offset,
                         dbconfig::kRoomRights.Offset, dbconfig::kUserGroups.Offset, dbconfig::kCars.Offset,
                         dbconfig::kVips.Offset, dbconfig::kSettings.Offset})
    PutU32(img, at, 0);
  return img;
}

// ru_maxrss is the highest resident size the process has reached so far, in kilobytes on Linux, so
// it never goes down.
long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

class HallTest : public WindowsFixture {
 protected:
  // The hall goes first, because destroying it still sends the logout and needs the session that
  // the base class takes down last. The hooks are emptied as well, since their lambdas hold a
  // pointer to this fixture.
  void TearDown() override {
    hall.reset();
    HallWindows() = THallWindows{};
    WindowsFixture::TearDown();
  }

  // A logged-in session on the line `ip`, then the hall as the frame makes
  // it (pages, after-login work) with the quit dialog and theme chooser
  // counted.
  void Open(const std::string& ip, bool afterLogin = true) {
    vgRegisterV4Classes();
    Start({{"一线", ip}});
    // The addresses, the account and the user record are all in the session before the hall is
    // built, because the page addresses, the name label and the face picture come from them.
    TCommon& c = *Common;
    c.CurLine = c.ConfigMng->Lines[0];
    const std::string base = "http://" + ip + ":8021/";
    c.CurLine.GroupUrl = plat::FromUtf8(base + "group.html");
    c.CurLine.HallUrl = plat::FromUtf8(base + "hall.html");
    c.CurLine.UserPayUrl = plat::FromUtf8(base + "pay");
    c.CurLine.UserCenterUrl = plat::FromUtf8(base + "user");
    c.CurLine.RankingUrl = plat::FromUtf8(base + "ranking");
    c.LineCode = 71;
    c.UserID = kUser;
    c.UserPass = plat::FromUtf8(kPass);
    c.SessionKey = 0;
    TRoomUserInfo me;
    me.UserID = kUser;
    me.NickName.Set("小明");
    me.HeaderIndex = 1001;
    me.UserType = userType;
    me.MngType = mngType;
    me.RoomRole = roomRole;
    me.Write(c.MyUser);
    // Set before the hall exists, so a quit request or a click on the skin button is recorded here
    // and no dialog opens. The flag tells a quit by button from one the hall starts itself.
    HallWindows().ShowQuit = [this](TfrmHall&, bool fromButton) { quits.push_back(fromButton); };
    HallWindows().ShowSkin = [this](TfrmHall&) { ++skins; };
    // The journal outlives a single hall. Clearing it here makes Leaves() count from this hall on.
    ClearRoomPartJournal();
    hall = std::make_unique<TfrmHall>(nullptr);
    hall->LoadWebPages();
    if (afterLogin) hall->AfterLogin();
    secrets = {kPass, digest};
  }
  // Casting to a reference throws std::bad_cast if the view is not the headless one, so a wrong
  // back end stops the test at once.
  plat::HeadlessWebView& Group() { return dynamic_cast<plat::HeadlessWebView&>(hall->WebGroup()); }
  plat::HeadlessWebView& RoomList() { return dynamic_cast<plat::HeadlessWebView&>(hall->WebRoomList()); }
  // Where the scripted server has to send so that the hall receives it. The port is read from the
  // live hall at each call, so this works only while `hall` is set.
  std::string To() { return "127.0.0.1:" + std::to_string(hall->HallNet().LocalPort()); }
  // Makes the server send bytes the hall did not ask for. `line` picks the address they come from,
  // which lets a test speak as the session's own line or as a stranger.
  void Push(TNetPeer& peer, const std::string& line, const std::vector<Byte>& msg) {
    peer.Control("{\"push\": \"raw\", \"line\": \"" + line + "\", \"to\": \"" + To() + "\", \"hex\": \"" + Hex(msg) +
                 "\"}");
  }
  // Returns whether the condition came true within `ms`, so callers wrap it in ASSERT_TRUE and go
  // no further after a time-out.
  static bool Pump(const std::function<bool()>& done, int ms = 5000) { return manualpump::PumpUntilAtRealPace(done, ms); }
  bool WaitShown() { return hall->WaitForm().Visible(); }
  // Times the room window left a room (only leaving stops the own camera).
  static std::size_t Leaves() {
    std::size_t n = 0;
    for (const auto& l : RoomPartJournal()) n += l == "TLocalVideoForm.StopSend";
    return n;
  }
  // The room window asked its room server for this room.
  bool RoomAsked(Cardinal room) { return hall->RoomForm().RoomNet().RoomID == room && hall->RoomForm().RoomNet().Active; }
  // A room server of our own (127.0.0.90) that takes the session's login.
  static std::vector<std::string> RoomServerArgs(const std::vector<std::string>& more = {}) {
    // Port 0 lets the system choose a free port. Tests read the chosen one from Port() and pass it
    // on to the hall or the hall server.
    std::vector<std::string> a = {"--bind", "127.0.0.90:0", "--room", "501", "--user", "10001", "--password", kPass};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // Moves the virtual clock over the delay that AfterLogin starts. Until then the hall is disabled
  // and room links load as ordinary pages, so tests that click links or buttons call this right
  // after Open.
  void Hooked() {
    plat::GuiManualLoop().RunFor(TfrmHall::kHookDelayMs);
    ASSERT_TRUE(hall->Enabled());
  }

  // The MD5 of the password as 32 hex digits, computed once per test. The substr drops whatever
  // the script prints after the digits, such as the line end.
  const std::string digest = fixture::RunPy({"md5", kPass}).substr(0, 32);
  // Open copies these into the user record, so a test that wants another group or role sets them
  // before calling it.
  Byte userType = 2, mngType = 0, roomRole = 0;
  std::unique_ptr<TfrmHall> hall;
  // One entry for each time the quit dialog is asked for: true from the close button, false when
  // the account was logged in elsewhere.
  std::vector<bool> quits;
  int skins = 0;
};

}  // namespace

TEST_F(HallTest, PagesLoadAtOnceAndTheHallTakesInputExactly1000msAfterLogin) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.71", "--user", "10001", "--session-key", "0"});
  Open("127.0.0.71");
  // The pages get the digest of the password, not the password itself.
  const std::string query = "?UserID=10001&UserPass=" + digest + "&Hide=0";
  EXPECT_EQ(Group().PageUri(), "http://127.0.0.71:8021/group.html" + query);
  EXPECT_EQ(RoomList().PageUri(), "http://127.0.0.71:8021/hall.html" + query);
  EXPECT_EQ(hall->Skin().L_NickName->Text(), u"小明");
  EXPECT_EQ(hall->Skin().L_UserID->Text(), u"10001");
  EXPECT_EQ(dynamic_cast<TvgImage4*>(hall->Skin().img_hd)->v4ResName(), u"face\\1001_2.png");
  EXPECT_EQ(hall->GetWindow().Bounds().Width(), 960);
  // Each page's view lies over its own place in the scene.
  for (TvgEWeb4* page : {hall->Skin().Web_Group, hall->Skin().Web_RoomList}) {
    const plat::Control* view = page->Obj();
    int x = 0, y = 0;
    view->OriginInForm(x, y);
    const TvgRect r = page->AbsoluteRect();
    // Each edge may be 3 pixels off its place in the scene, so a width or height, which has two
    // edges, may differ by up to 6.
    EXPECT_NEAR(x, r.Left, 3) << page->Name();
    EXPECT_NEAR(y, r.Top, 3) << page->Name();
    EXPECT_NEAR(view->Width(), r.Right - r.Left, 6) << page->Name();
    EXPECT_NEAR(view->Height(), r.Bottom - r.Top, 6) << page->Name();
  }
  EXPECT_FALSE(hall->WaitForm().Visible());
  // The room window is made hidden and wired, and no room is entered.
  TfrmRoomForm& room = hall->RoomForm();
  EXPECT_FALSE(room.Visible());
  EXPECT_TRUE(static_cast<bool>(room.Skin().B_Close->OnClick));
  EXPECT_EQ(room.PrivateRightFormula(), room.Skin().Web_Private->sRight());
  EXPECT_EQ(room.SplitOffset(), 0);
  EXPECT_FALSE(room.RoomNet().Active);
  EXPECT_FALSE(Common->IsInRoom);
  EXPECT_EQ(Leaves(), 0u);
  // Asserted, because the failure message of the next check reads the first received entry.
  ASSERT_TRUE(peer.WaitReceived(32001, 1, 5000));
  EXPECT_TRUE(peer.Find({"\"cmd\": 32001", "\"errors\": []"}).size() == 1) << peer.Received(32001)[0];

  EXPECT_FALSE(hall->Enabled());
  // Waiting for the server took real time but did not use up the hall's delay, which runs on the
  // virtual clock. 999 ms is therefore the last moment before the hook, and the single millisecond
  // further down completes the 1000.
  plat::GuiManualLoop().RunFor(999);
  EXPECT_FALSE(hall->Enabled());
  // Unhooked, a room link is an ordinary page.
  RoomList().InjectLinkClick("http://127.0.0.71:8021/x[[[GO0_5_a");
  EXPECT_EQ(RoomList().PageUri(), "http://127.0.0.71:8021/x[[[GO0_5_a");
  plat::GuiManualLoop().RunFor(1);
  EXPECT_TRUE(hall->Enabled());
}

// The flag is 1 if the user's group has a row for command 15 that allows it, or has a refusing row
// while the user is a manager by both type and role. Without a row for the group, being a manager
// does not help.
TEST_F(HallTest, HideFlagFollowsTheRoomRightOfCommand15AndTheManagerFlag) {
  struct Case {
    const char* what;
    Byte type, mng, role;
    const char* hide;
  };
  // Rights: group 2 may, group 3 may not, group 4 has no row.
  const Case cases[] = {
      {"allowed group", 2, 0, 0, "1"},
      {"refused group", 3, 0, 0, "0"},
      {"refused group, manager", 3, 2, 5, "1"},
      {"refused group, manager type but no manager role", 3, 2, 1, "0"},
      {"group without a row, manager", 4, 2, 5, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    userType = c.type;
    mngType = c.mng;
    roomRole = c.role;
    // Open is used here for the session it starts. Its hall was built without the rights table, so
    // it is thrown away and a second one is made once the table is in place.
    Open("127.0.0.72", false);
    // The rights table goes into the session's image before a hall reads it.
    hall.reset();
    const std::size_t at = dbconfig::kRoomRights.Offset;
    // The table is a 32-bit count followed directly by its rows, which is why the rows are copied
    // to four bytes past the offset.
    dbconfig::PutU32(std::span<Byte>(Common->DbConfig), at, 3);
    // Each row is group, command, allowed. Group 4 does have a row, but for command 16, so a
    // lookup for command 15 finds nothing.
    const Byte rows[] = {2, 15, 1, 3, 15, 0, 4, 16, 1};
    std::copy(std::begin(rows), std::end(rows), Common->DbConfig.begin() + static_cast<std::ptrdiff_t>(at + 4));
    hall = std::make_unique<TfrmHall>(nullptr);
    hall->LoadWebPages();
    EXPECT_EQ(RoomList().PageUri(),
              "http://127.0.0.72:8021/hall.html?UserID=10001&UserPass=" + digest + "&Hide=" + c.hide);
    // The hall must be gone before Stop ends the session it uses. The next case then opens a fresh
    // session with its own user type and roles.
    hall.reset();
    Stop();
  }
}

// A click in the group page ends in one of two ways: a game link is recorded and no page moves,
// while another link loads in the room list, with a fish game link's placeholders filled in first.
TEST_F(HallTest, GroupLinksStartGamesOrSteerTheRoomList) {
  Open("127.0.0.73");
  Hooked();
  const std::string group = Group().PageUri();
  const std::string base = "http://127.0.0.73:8021/";
  // The page's own load reaching the hook late (a slow view) goes on, once.
  Group().LoadUri(group);
  EXPECT_EQ(RoomList().PageUri(), base + "hall.html?UserID=10001&UserPass=" + digest + "&Hide=0");
  EXPECT_TRUE(hall->GameLinks().empty());
  struct Case {
    std::string link;
    std::string roomList;  // empty: unchanged
    bool game;
  };
  // In the third case the %s in front of %d stays as it is, since text is filled in only after the
  // number: a=%s is kept and b=%s becomes the digest.
  const Case cases[] = {
      {base + "games?id=1&type=4015&Params", "", true},
      {base + "FishGame.html?uid=%d&pas=%s&n=%n&p=%%", base + "FishGame.html?uid=10001&pas=" + digest + "&n=%n&p=%%",
       false},
      {base + "FishGame.html?a=%s&uid=%d&b=%s", base + "FishGame.html?a=%s&uid=10001&b=" + digest, false},
      {base + "FishGame.html", base + "FishGame.html", false},
      {base + "list2.html", base + "list2.html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Read anew for each case, because each followed link moves the room list and "unchanged"
    // means unchanged since the case before.
    const std::string before = RoomList().PageUri();
    const std::size_t games = hall->GameLinks().size();
    Group().InjectLinkClick(c.link);
    EXPECT_EQ(Group().PageUri(), group) << "the group page itself never moves";
    EXPECT_EQ(RoomList().PageUri(), c.roomList.empty() ? before : c.roomList);
    EXPECT_EQ(hall->GameLinks().size(), games + (c.game ? 1 : 0));
    if (c.game) {
      EXPECT_EQ(plat::ToUtf8(hall->GameLinks().back()), c.link);
    }
  }
  // A page that keeps navigating to game links does not grow the record
  // without end: the latest links are kept.
  for (int i = 0; i < 200; ++i) Group().InjectLinkClick(base + "games?id=" + std::to_string(i) + "&type=1");
  // The table added one link and the loop 200 more, yet 64 remain. The last one must be id 199,
  // which shows that new links still get in once the record is full.
  EXPECT_EQ(hall->GameLinks().size(), 64u);
  EXPECT_EQ(plat::ToUtf8(hall->GameLinks().back()), base + "games?id=199&type=1");
}

// The room server address never comes, as the hall server stays silent on room requests. Each case
// can thus look at the request, the wait box and the disabled hall without a room opening.
TEST_F(HallTest, RoomLinksEnterRoomsAndOtherMarkedLinksGoNowhere) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.74", "--user", "10001", "--room-silent"});
  Open("127.0.0.74");
  Hooked();
  const std::string base = "http://127.0.0.74:8021/";
  struct Case {
    std::string link;
    const char* room;  // nullptr: nothing sent
    bool hidden;
  };
  // The number stands between the underscore after GO0 and the next one, and an H after GO0 asks
  // for a hidden entry. Text that is no number gives -1, which goes out unsigned as 4294967295.
  // Nothing after the underscore, or GO1 in place of GO0, sends nothing.
  const Case cases[] = {
      {base + "r[[[GO0_123_abc", "123", false},
      {base + "r[[[GO0H_124_abc", "124", true},
      {base + "r[[[GO0_abc", "4294967295", false},
      {base + "r[[[GO0_", nullptr, false},
      {base + "r[[[GO1_77_x", nullptr, false},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string before = RoomList().PageUri();
    RoomList().InjectLinkClick(c.link);
    EXPECT_EQ(RoomList().PageUri(), before) << "a marked link is never followed";
    if (c.room) {
      ++sent;
      ASSERT_TRUE(peer.WaitReceived(10111, sent, 5000));
      // The comma after the number makes the match exact: without it, 123 would also match a
      // request for room 1234.
      EXPECT_EQ(peer.Find({"\"cmd\": 10111", std::string("\"room\": ") + c.room + ",", "\"errors\": []"}).size(), 1u);
      EXPECT_EQ(Common->EnterHidden, c.hidden);
      EXPECT_TRUE(WaitShown());
      EXPECT_FALSE(hall->Enabled());
      // No answer will come, so the wait is ended by hand. This also enables the hall again, which
      // the later cases expect.
      hall->HideWait();
    } else {
      EXPECT_FALSE(WaitShown());
      EXPECT_TRUE(hall->Enabled());
    }
  }
  // A plain link is followed.
  RoomList().InjectLinkClick(base + "list2.html");
  EXPECT_EQ(RoomList().PageUri(), base + "list2.html");
  // The condition is never true, so this waits the full 300 ms. A request sent by mistake gets
  // time to arrive before the count is checked.
  manualpump::WaitReal([] { return false; }, 300);
  EXPECT_EQ(peer.Received(10111).size(), sent);

  Integer id = 0;
  // The function returns false only if nothing follows the marker. An empty number, or one too
  // large for 32 bits such as 99999999999, still returns true with -1 as the id, while -12 is read
  // as a real number.
  EXPECT_FALSE(TfrmHall::RoomIdOfLink("a[[[GO0_", id));
  ASSERT_TRUE(TfrmHall::RoomIdOfLink("a[[[GO0__7", id));
  EXPECT_EQ(id, -1);
  ASSERT_TRUE(TfrmHall::RoomIdOfLink("a[[[GO0_-12", id));
  EXPECT_EQ(id, -12);
  ASSERT_TRUE(TfrmHall::RoomIdOfLink("a[[[GO0_99999999999_x", id));
  EXPECT_EQ(id, -1);
}

TEST_F(HallTest, EnterRoomShowsTheCentredWaitBoxAndGivesUpAt6000ms) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.75", "--user", "10001", "--room-silent"});
  Open("127.0.0.75");
  Hooked();
  // Entering a room first leaves the current one, then disables the hall, shows the wait box and
  // sends 10111. The time-out counts from here.
  hall->EnterRoom(501, false);
  EXPECT_EQ(Leaves(), 1u) << "the room window leaves before another room is asked for";
  EXPECT_FALSE(hall->Enabled());
  TfrmWaitForm& w = hall->WaitForm();
  ASSERT_TRUE(w.Visible());
  // A window of its own above every other (the pages' native views too),
  // centred over the hall.
  EXPECT_TRUE(w.GetWindow().Visible());
  EXPECT_EQ(w.Left(), hall->Left() + (hall->Width() - w.Width()) / 2);
  EXPECT_EQ(w.Top(), hall->Top() + (hall->Height() - w.Height()) / 2);
  EXPECT_EQ(w.Skin().L_Hint->Text(), u"正在连接服务器...");
  ASSERT_TRUE(peer.WaitReceived(10111, 1, 5000));
  EXPECT_EQ(peer.Find({"\"room\": 501,", "\"line_code\": 71", "\"errors\": []"}).size(), 1u) << peer.Received(10111)[0];

  // One millisecond short of the limit there must be no message yet. The next single millisecond
  // brings the message box, hides the wait box and gives the hall its input back.
  plat::GuiManualLoop().RunFor(5999);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(w.Visible());
  plat::GuiManualLoop().RunFor(1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"连接服务器失败，请检查网络");
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.GetWindow().Visible());
  EXPECT_TRUE(hall->Enabled());
  // The first leave came from EnterRoom, the second from the time-out.
  EXPECT_EQ(Leaves(), 2u);

  // An answer after the time-out changes nothing.
  std::vector<Byte> late(32);
  PutU32(late, 0, 10112);
  PutU32(late, 16, 501);
  Push(peer, "127.0.0.75", late);
  // Gives the answer real time to arrive and be handled. Without it the checks below would pass
  // simply because nothing had come in yet.
  manualpump::PumpFor(300);
  EXPECT_FALSE(RoomAsked(501));
  EXPECT_FALSE(hall->RoomForm().Visible());
}

// Takes each kind of room answer through the whole path. The hall server is told the address of a
// real room server, and on a grant the hall passes it to the room window, which logs in there
// itself. The wait box goes only after that second login has succeeded.
TEST_F(HallTest, RoomAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> peer;
    int password;  // 0: not asked, 1: OK with "pw", 2: Cancel
    bool entered;
    const char16_t* box;
  };
  const Case cases[] = {
      {"granted", {}, 0, true, nullptr},
      {"refused", {"--room-refuse", "3"}, 0, false, u"登陆房间失败"},
      {"password, cancelled", {"--room-password"}, 2, false, nullptr},
      {"password, given", {"--room-password"}, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The room server the hall names takes the room password "pw".
    TNetPeer roomServer("room_server.py", RoomServerArgs({"--room-pass", c.password ? "pw" : ""}));
    ASSERT_GT(roomServer.Port(), 0);
    std::vector<std::string> args = {"--line", "127.0.0.76", "--user", "10001", "--room-server",
                                     "127.0.0.90:" + std::to_string(roomServer.Port())};
    args.insert(args.end(), c.peer.begin(), c.peer.end());
    TNetPeer peer("hall_server.py", args);
    // Drops the dialog requests of the case before, so that the count of questions asked below
    // belongs to this case alone.
    plat::HeadlessDialogBackend().Reset();
    Open("127.0.0.76");
    Hooked();
    // The reply is queued before the room is asked for, because the password dialog opens while
    // the answer is being handled inside Pump.
    if (c.password == 1) plat::HeadlessDialogBackend().QueueOk(u"pw");
    if (c.password == 2) plat::HeadlessDialogBackend().QueueCancel();
    // A leftover from an earlier room. A room without a password must end with an empty one, so
    // "old" would show that the value was not replaced.
    Common->RoomPass = u"old";
    hall->EnterRoom(501, false);
    // This only says that the hall server's answer has been dealt with. The room's own login is
    // still under way at that point, which is why the entered cases pump again below.
    ASSERT_TRUE(Pump([&] { return !hall->RoomRequestPending(); }));
    const auto& asked = plat::HeadlessDialogBackend().Requests();
    ASSERT_EQ(asked.size(), c.password ? 1u : 0u);
    if (c.password) {
      EXPECT_EQ(asked[0].Caption, u"密码");
      EXPECT_EQ(asked[0].Prompt, u"房间密码:");
    }
    EXPECT_EQ(RoomAsked(501), c.entered);
    EXPECT_EQ(hall->RoomForm().Visible(), c.entered);
    if (c.entered) {
      // The room's own login, then its user list ends the wait.
      ASSERT_TRUE(Pump([&] { return Common->IsInRoom && !WaitShown(); }));
      EXPECT_EQ(CountWith(roomServer, 30101, {"\"room\": 501,", kNoErrors}), 1u);
      EXPECT_EQ(Common->RoomIP, plat::MakeIpv4(127, 0, 0, 90));
    }
    EXPECT_EQ(Common->IsInRoom, c.entered);
    if (c.entered) {
      EXPECT_EQ(Common->RoomPass, c.password ? u"pw" : u"");
    }
    if (c.box) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], c.box);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    EXPECT_TRUE(hall->Enabled());
    EXPECT_FALSE(WaitShown());
    // Nothing more goes out, and no time-out follows.
    plat::GuiManualLoop().RunFor(7000);
    EXPECT_EQ(peer.Received(10111).size(), 1u);
    EXPECT_EQ(Boxes().size(), c.box ? 1u : 0u);
    EXPECT_EQ(Common->IsInRoom, c.entered);
    EXPECT_EQ(roomServer.Received(30103).size(), 0u);
    hall.reset();
    Stop();
  }
}

TEST_F(HallTest, AGivenRoomPasswordStartsTheTimeOutAnew) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.77", "--user", "10001", "--room-silent"});
  Open("127.0.0.77");
  Hooked();
  // The room's own login gets no answer: the wait box's time-out still runs.
  hall->EnterRoom(501, false);
  ASSERT_TRUE(peer.WaitReceived(10111, 1, 5000));
  // Uses up half of the first 6000 ms, so that a restarted time-out can be told from one that
  // simply went on.
  plat::GuiManualLoop().RunFor(3000);
  plat::HeadlessDialogBackend().QueueOk(u"pw");
  std::vector<Byte> answer(32);
  PutU32(answer, 0, 10112);
  PutU32(answer, 16, 501);
  // Byte 22 set to 1 makes the hall ask for the room password, and the dialog gets the "pw" queued
  // above.
  answer[22] = 1;
  Push(peer, "127.0.0.77", answer);
  ASSERT_TRUE(Pump([&] { return !hall->RoomRequestPending(); }));
  EXPECT_EQ(Common->RoomPass, u"pw");
  EXPECT_TRUE(RoomAsked(501));
  // With the 3000 ms from before, at least 8990 ms have passed since EnterRoom. The first time-out
  // would have struck at 6000, so no box here means the count began again. The 60 ms below then
  // cross the new limit with some room to spare.
  plat::GuiManualLoop().RunFor(5990);
  EXPECT_TRUE(Boxes().empty());
  plat::GuiManualLoop().RunFor(60);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"连接服务器失败，请检查网络");
}

TEST_F(HallTest, LoggedInElsewhereAndForgedAnswers) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.78", "--line", "127.0.0.79", "--user", "10001",
                                   "--room-silent"});
  Open("127.0.0.78");
  Hooked();
  auto elsewhere = [](Cardinal id) {
    std::vector<Byte> m(16);
    PutU32(m, 0, 10122);
    PutU32(m, 12, id);
    return m;
  };
  // From the stranger: a 10122 for us, a 10108 and a room answer while one is out.
  Push(peer, "127.0.0.79", elsewhere(kUser));
  // Byte 12 is zero, which means success when this message comes from the line. If the hall took
  // it from the stranger, a message box would appear and the check below would fail.
  std::vector<Byte> saved(549);
  PutU32(saved, 0, 10108);
  Push(peer, "127.0.0.79", saved);
  hall->EnterRoom(501, false);
  std::vector<Byte> granted(32);
  PutU32(granted, 0, 10112);
  PutU32(granted, 16, 501);
  Push(peer, "127.0.0.79", granted);
  // From the line: a 10122 for someone else, then one of another size.
  Push(peer, "127.0.0.78", elsewhere(kUser + 1));
  // Right command and right user, but 17 bytes in place of 16. The hall must want the exact size.
  std::vector<Byte> longer = elsewhere(kUser);
  longer.push_back(0);
  Push(peer, "127.0.0.78", longer);
  manualpump::PumpFor(400);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(quits.empty());
  // The request has to be still open: the stranger's grant may neither enter the room nor use up
  // the wait for the real answer.
  EXPECT_TRUE(hall->RoomRequestPending());
  EXPECT_FALSE(RoomAsked(501));
  hall->HideWait();

  // Counted only now, since EnterRoom above has already left once. The real 10122 must add exactly
  // one more.
  const std::size_t leaves = Leaves();
  Push(peer, "127.0.0.78", elsewhere(kUser));
  ASSERT_TRUE(Pump([&] { return !quits.empty(); }));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"您的帐号已在别处登陆，如果不是本人操作，请及时修改密码");
  EXPECT_EQ(Leaves(), leaves + 1);
  EXPECT_EQ(quits, std::vector<bool>{false});
  // The hall only asks for the quit dialog, with false because no button was pressed. It does not
  // end the program by itself.
  EXPECT_FALSE(plat::QuitRequested());
}

TEST_F(HallTest, RoomConfigurationIsReplacedOnlyByAWholeImage) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.80", "--user", "10001"});
  Open("127.0.0.80");
  Hooked();
  plat::HeadlessDialogBackend().Reset();
  const std::filesystem::path file = dir.path() / "temp" / "dbConfig.dat";
  const std::vector<Byte> good = Image(1);
  auto fileBytes = [&] {
    const std::string s = fixture::ReadFile(file);
    return std::vector<Byte>(s.begin(), s.end());
  };
  // The good one first: saved, reloaded.
  Push(peer, "127.0.0.80", DbConfigAnswer(Deflate(good)));
  ASSERT_TRUE(Pump([&] { return std::equal(good.begin(), good.end(), Common->DbConfig.begin()); }));
  EXPECT_EQ(fileBytes(), good);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

  // The unpacked size is 52,428,800 bytes against an image of 65,856, so unpacking must stop at a
  // limit and not follow the data to its end.
  auto bomb = [] {
    // 50 MB of zeros, which zlib packs into some 50 KB.
    std::vector<Byte> z(50u << 20, 0);
    return Deflate(z);
  };
  struct Case {
    const char* what;
    std::vector<Byte> msg;
    bool reloads;
  };
  // Two bytes in the middle are changed while the size stays the same. The length field still
  // fits, so the message gets as far as the unpacking.
  std::vector<Byte> damaged = Deflate(Image(2));
  damaged[damaged.size() / 2] ^= 0x55;
  damaged[damaged.size() / 2 + 1] ^= 0xAA;
  std::vector<Byte> shortImg = Image(3), longImg = Image(4);
  shortImg.pop_back();
  longImg.push_back(9);
  const std::vector<Byte> bombed = bomb();
  ASSERT_LT(bombed.size(), 100000u);
  const std::vector<Byte> packed = Deflate(Image(5));
  // A wrong length field drops the message before anything is touched. With a right one the hall
  // goes on to unpack, and if that does not give exactly 65,856 bytes it logs the failure and
  // loads the saved file again.
  const Case cases[] = {
      {"length field one more", DbConfigAnswer(packed, static_cast<std::int64_t>(packed.size()) + 1), false},
      {"length field one less", DbConfigAnswer(packed, static_cast<std::int64_t>(packed.size()) - 1), false},
      {"damaged", DbConfigAnswer(damaged), true},
      {"65,855 bytes", DbConfigAnswer(Deflate(shortImg)), true},
      {"65,857 bytes", DbConfigAnswer(Deflate(longImg)), true},
      {"50 MB bomb", DbConfigAnswer(bombed), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker in memory: a reload puts the file's image back.
    Common->DbConfig.fill(0xEE);
    const long rss = MaxRssKb();
    // Remembers where the log stands, so that a line from an earlier case cannot count for this
    // one.
    const std::size_t lines = log.Lines().size();
    Push(peer, "127.0.0.80", c.msg);
    if (c.reloads) {
      ASSERT_TRUE(Pump([&] { return Common->DbConfig[0] != 0xEE; }));
      EXPECT_TRUE(std::equal(good.begin(), good.end(), Common->DbConfig.begin()));
      bool logged = false;
      for (std::size_t i = lines; i < log.Lines().size(); ++i)
        logged = logged || log.Lines()[i].find("room configuration") != std::string::npos;
      EXPECT_TRUE(logged);
    } else {
      // Nothing visible is expected, so there is no condition to wait for. The hall just gets time
      // in which it could have reacted wrongly.
      manualpump::PumpFor(400);
      EXPECT_EQ(Common->DbConfig[0], 0xEE) << "nothing at all";
    }
    EXPECT_EQ(fileBytes(), good);
    EXPECT_LT(MaxRssKb() - rss, 20 * 1024) << "inflated in bounded memory";
  }
}

TEST_F(HallTest, RoomConfigurationMaximisesOnceWhenTheScreenIsWider) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.81", "--user", "10001"});
  // The second rectangle is the work area, 30 pixels lower than the screen. A maximised hall has
  // to be 770 high, not 800.
  plat::headless::SetScreen({0, 0, 1280, 800}, {0, 0, 1280, 770});
  Open("127.0.0.81");
  Hooked();
  const std::vector<Byte> msg = DbConfigAnswer(Deflate(Image(1)));
  Push(peer, "127.0.0.81", msg);
  ASSERT_TRUE(Pump([&] { return hall->Width() == 1280; }));
  EXPECT_EQ(hall->Height(), 770);
  EXPECT_EQ(static_cast<int>(hall->Skin().bg->Width()), 1280);
  // At its normal width of 960 the room list leaves 250 pixels to the rest of the hall, and that
  // stays fixed: 1280 gives 1030.
  EXPECT_EQ(static_cast<int>(hall->Skin().Web_RoomList->Width()), 1280 - 250) << "the room list keeps its margins";
  EXPECT_EQ(hall->Skin().Web_RoomList->Obj()->Width(), hall->Skin().Web_RoomList->HostRect().Width());
  EXPECT_GT(hall->Skin().Web_RoomList->Obj()->Width(), 1000) << "and its view follows";
  Push(peer, "127.0.0.81", msg);
  manualpump::PumpFor(400);
  EXPECT_EQ(hall->Width(), 1280) << "a second answer keeps the hall maximised";
  // The screen is set for the whole process, so it is put back to 1024 by 768 for the tests that
  // follow.
  plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 768});
}

TEST_F(HallTest, TitleButtonsFollowTheRightEdgeAndTheMaxButtonToggles) {
  plat::headless::SetScreen({0, 0, 1280, 800}, {0, 0, 1280, 770});
  Open("127.0.0.85");
  Hooked();
  THallFormSkinMng& s = hall->Skin();
  // The close button's right edge keeps the layout's margin to the window's.
  const auto margin = [&] {
    return hall->Width() - static_cast<int>(s.B_Close->AbsoluteRect().Right);
  };
  // Measured at the starting width and used as the reference for each step below, so the test does
  // not depend on the exact number in the layout.
  const int kept = margin();
  EXPECT_EQ(hall->Width(), 960);
  EXPECT_LE(kept, 8);
  EXPECT_GE(kept, 0);
  const auto rowInOrder = [&] {
    // 皮肤, minimise, maximise, close from left to right, none over another.
    TvgVisualObject* row[] = {s.B_Skin, s.B_Min, s.B_Max, s.B_Close};
    for (int i = 0; i + 1 < 4; ++i)
      if (row[i]->AbsoluteRect().Right > row[i + 1]->AbsoluteRect().Left) return false;
    return true;
  };
  EXPECT_TRUE(rowInOrder());
  EXPECT_GE(s.B_Skin->Width(), 40) << "wide enough for its two characters";
  struct Step {
    int width;
    bool maxed;
  };
  // The second maximise shows that going back to 960 restored the state as well as the size, and
  // that the margin does not drift over repeated toggles.
  for (const Step st : {Step{1280, true}, Step{960, false}, Step{1280, true}}) {
    SCOPED_TRACE(st.width);
    s.B_Max->Click();
    EXPECT_EQ(hall->Width(), st.width);
    EXPECT_EQ(s.WindowBg->FormIsMaxed(), st.maxed);
    EXPECT_EQ(margin(), kept);
    EXPECT_TRUE(rowInOrder());
    EXPECT_EQ(static_cast<int>(s.Web_RoomList->Width()), st.width - 250) << "the room list keeps its margins";
  }
  // The window's icon is the program's drawing, not an empty square.
  const plat::Bitmap32& icon = hall->GetWindow().Icon();
  ASSERT_GT(icon.Width, 0);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < icon.Height; ++y)
    for (int x = 0; x < icon.Width; ++x) colours.insert(icon.Row(y)[x]);
  EXPECT_GT(colours.size(), 3u) << "an icon of several colours";
  plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 768});
}

TEST_F(HallTest, ProfileSavedAndTheHallsOwnLogin) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.82", "--user", "10001", "--password", kPass, "--refuse", "15"});
  Open("127.0.0.82");
  Hooked();
  // An answer to a saved profile: the command at 0, the result at 12 (zero is success) and the
  // user record from 13 on.
  std::vector<Byte> saved(549);
  PutU32(saved, 0, 10108);
  saved[12] = 1;
  Push(peer, "127.0.0.82", saved);
  ASSERT_TRUE(Pump([&] { return Boxes().size() == 1; }));
  EXPECT_EQ(Boxes()[0], u"修改个人资料失败");
  TRoomUserInfo me;
  me.UserID = kUser;
  me.NickName.Set("新名字");
  me.HeaderIndex = 1005;
  const auto rec = me.Bytes();
  saved[12] = 0;
  // Only the first 48 bytes of the record are sent, and the check below compares the same 48 in
  // the session. The name and the face shown in the hall must follow from them.
  std::copy(rec.begin(), rec.begin() + 48, saved.begin() + 13);
  Push(peer, "127.0.0.82", saved);
  ASSERT_TRUE(Pump([&] { return Boxes().size() == 2; }));
  EXPECT_EQ(Boxes()[1], u"修改个人资料成功");
  EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 48, Common->MyUser.begin()));
  EXPECT_EQ(hall->Skin().L_NickName->Text(), u"新名字");
  EXPECT_EQ(dynamic_cast<TvgImage4*>(hall->Skin().img_hd)->v4ResName(), u"face\\1005_2.png");

  // The hall's own login, refused with a code past the known ones.
  hall->HallNet().SendLogin(kUser, plat::FromUtf8(kPass));
  ASSERT_TRUE(Pump([&] { return Boxes().size() == 3; }));
  EXPECT_EQ(Boxes()[2], LoginErrorText(15));
  EXPECT_FALSE(plat::QuitRequested());
}

// One long run over a single hall. Boxes, dialog requests and received messages add up from step
// to step, so a step put in between shifts the counts after it.
TEST_F(HallTest, Buttons) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.83", "--user", "10001", "--room-silent"});
  Open("127.0.0.83");
  Hooked();
  THallFormSkinMng& s = hall->Skin();
  s.B_Hd->Click();
  ASSERT_TRUE(peer.WaitReceived(10105, 1, 5000));
  EXPECT_EQ(peer.Find({"\"cmd\": 10105", "\"asked\": 10001", "\"errors\": []"}).size(), 1u);
  hall->GetMyUserInfo();
  ASSERT_TRUE(peer.WaitReceived(10105, 2, 5000));

  s.B_Pay->Click();
  s.B_User->Click();
  s.B_List->Click();
  const auto opened = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(opened.size(), 3u);
  const std::string base = "http://127.0.0.83:8021/";
  EXPECT_EQ(opened[0].target, base + "pay?uid=10001&pas=" + digest + "&ctype=pay");
  EXPECT_EQ(opened[1].target, base + "user?uid=10001&pas=" + digest + "&ctype=center");
  EXPECT_EQ(opened[2].target, base + "ranking?uid=10001&pas=" + digest);

  // "12a" is not a number and brings the message box, a cancelled dialog does nothing at all, and
  // 502 sends the request. The order matters, since the request is expected to be the first 10111.
  plat::HeadlessDialogBackend().QueueOk(u"12a");
  s.B_Find->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"请输入正确的房间号");
  EXPECT_EQ(plat::HeadlessDialogBackend().Requests().back().Caption, u"查找房间");
  EXPECT_EQ(plat::HeadlessDialogBackend().Requests().back().Prompt, u"请输入房间号：");
  plat::HeadlessDialogBackend().QueueCancel();
  s.B_Find->Click();
  EXPECT_FALSE(WaitShown());
  plat::HeadlessDialogBackend().QueueOk(u"502");
  s.B_Find->Click();
  ASSERT_TRUE(peer.WaitReceived(10111, 1, 5000));
  EXPECT_EQ(peer.Find({"\"cmd\": 10111", "\"room\": 502,"}).size(), 1u);
  EXPECT_FALSE(Common->EnterHidden);
  // The hall server never answers room requests here, so the wait is ended by hand to enable the
  // buttons again.
  hall->HideWait();

  // Back to the room: refused outside a room, else the room shows.
  hall->Show();
  s.B_BackRoom->Click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], u"您未进入房间不能返回");
  // Outside a room even the value that can show the room window must leave it hidden.
  hall->ShowRoom(2);
  EXPECT_FALSE(hall->RoomForm().Visible());
  // In a room (logged in on a room server of our own), the room shows again
  // with its balance refreshed.
  TNetPeer roomServer("room_server.py", RoomServerArgs({"--own-money", "2345"}));
  // Goes straight to the room window, because the hall server in this test gives no room answer
  // that could lead there.
  hall->RoomForm().EnterRoom(501, plat::MakeIpv4(127, 0, 0, 90), static_cast<Word>(roomServer.Port()));
  ASSERT_TRUE(Pump([&] { return Common->IsInRoom && !WaitShown(); }));
  hall->Show();
  // Once in a room, the value 1 leaves the room window hidden, while 2 shows it further down.
  hall->ShowRoom(1);
  EXPECT_FALSE(hall->RoomForm().Visible());
  TvgText* money = hall->RoomForm().Skin().L_UserMoney;
  ASSERT_NE(money, nullptr);
  // Emptied first, so that the amount checked below can only have been written by the click.
  money->SetText(u"");
  s.B_BackRoom->Click();
  EXPECT_FALSE(hall->Visible());
  EXPECT_TRUE(hall->RoomForm().Visible());
  EXPECT_EQ(money->Text(), u"2345澜石币");
  hall->RoomForm().Hide();
  hall->ShowRoom(2);
  EXPECT_TRUE(hall->RoomForm().Visible());
  hall->Show();

  // Moves the room list away first, so that the refresh has something to undo. It goes back to the
  // plain hall address, without the user's query.
  RoomList().InjectLinkClick(base + "list2.html");
  s.B_Refresh->Click();
  EXPECT_EQ(RoomList().PageUri(), base + "hall.html");
  s.B_Min->Click();
  EXPECT_TRUE(hall->Minimized());
  s.B_Skin->Click();
  s.B_Skin->Click();
  EXPECT_EQ(skins, 2);
  s.B_Close->Click();
  EXPECT_EQ(quits, std::vector<bool>{true});
}

TEST_F(HallTest, RefusedAddressesOpenNothingAndNewWindowsPassTheHookFirst) {
  Open("127.0.0.86");
  Hooked();
  // Addresses the desktop refuses open nothing.
  Common->CurLine.UserCenterUrl = u"ftp://127.0.0.86/user";
  hall->Skin().B_User->Click();
  Common->CurLine.UserPayUrl = u"ftp://127.0.0.86/pay";
  hall->Skin().B_Pay->Click();
  EXPECT_TRUE(plat::RecordingShellBackend().Opened().empty());
  // A page asking for a new window: the hook first, then the browser.
  RoomList().InjectNewWindow("http://127.0.0.86:8021/news.html?uid=1&pas=" + digest);
  RoomList().InjectNewWindow("file:///etc/passwd");
  const auto opened = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].target, "http://127.0.0.86:8021/news.html?uid=1&pas=" + digest);
  // The hook takes the marked link before the browser can get it, so the count of opened addresses
  // stays at one. No server is needed, as the wait box already shows that the room was asked for.
  RoomList().InjectNewWindow("http://127.0.0.86:8021/x[[[GO0_5_a");
  EXPECT_EQ(plat::RecordingShellBackend().Opened().size(), 1u) << "a room link in a new window enters the room";
  EXPECT_TRUE(WaitShown());
}

TEST_F(HallTest, TheLogoutGoesOutFiveTimesAtTheEnd) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.84", "--user", "10001"});
  Open("127.0.0.84");
  // Destroying the hall is what sends the logout. The wait below is for the fifth copy, and the
  // exact count after it also requires each one to be well formed.
  hall.reset();
  ASSERT_TRUE(peer.WaitReceived(10121, 5, 5000));
  EXPECT_EQ(peer.Find({"\"cmd\": 10121", "\"errors\": []"}).size(), 5u);
}

// Not a printf: only the first %d and the first %s after it are replaced. In the second case u
// becomes 7 and p becomes DG, while q=%s and r=%d stay. Without a %d, the first %s in the link is
// filled. Other percent signs, such as %n, %% and %x, pass through unchanged.
TEST(HallStatic, FishGameLinksFillOnlyTheFirstNumberAndTheTextAfterIt) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a?u=%d&p=%s", "a?u=7&p=DG"},
      {"a?u=%d&p=%s&q=%s&r=%d", "a?u=7&p=DG&q=%s&r=%d"},
      {"a?p=%s&u=%d", "a?p=%s&u=7"},
      {"a?p=%s", "a?p=DG"},
      {"a?n=%n&x=%%&y=%x", "a?n=%n&x=%%&y=%x"},
      {"a", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrmHall::FillFishGameLink(c.in, 7, "DG"), c.out) << c.in;
}
