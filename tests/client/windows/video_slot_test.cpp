// The public microphone slots and the own-camera window on headless windows
// and the virtual clock, in a room entered at the scripted room server,
// with codec objects of the test (fake_medl.h) in place of the library's.
#include "room_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "fake_medl.h"
#include "uMedlFactory.h"
#include "uRoomOpeners.h"
#include "tool_peer.h"
#include "video_slot_probe.h"
#include "vg_resmanager.h"

namespace {

using namespace roomfix;
namespace vp = videoprobe;

constexpr Cardinal kHolder = 25001;

// One microphone entry of the 31023 record.
struct Entry {
  // 0 means nobody holds the microphone.
  Cardinal holder = 0;
  // Nonzero switches the countdown off, and the time label then reads "(自动)".
  Byte untimed = 0;
  Cardinal timeSet = 0;
  // In milliseconds: 65000 shows as " 1:04" once the first second has gone.
  Cardinal timeLeft = 0;
};

// Builds the whole state of the three microphones. The entries are 14 bytes each from offset 12,
// so entry 1 starts at 26 with its index, has the holder at 27, the untimed flag at 31, the set
// time at 32 and the time left at 36. Bytes not written stay zero.
std::vector<Byte> MicRecord(const std::array<Entry, 3>& e) {
  std::vector<Byte> p(392);
  PutU32(p, 0, 31023);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = 12 + 14 * i;
    p[at] = static_cast<Byte>(i);
    PutU32(p, at + 1, e[i].holder);
    p[at + 5] = e[i].untimed;
    PutU32(p, at + 6, e[i].timeSet);
    PutU32(p, at + 10, e[i].timeLeft);
  }
  return p;
}

// A picture whose top Marker rows are white and the rest black, in the
// codec's bottom-up order.
std::vector<Byte> MarkedPicture(int Marker) {
  // 230400 is 320 x 240 pixels of 3 bytes, and 960 is one row. Bottom-up order puts the top of the
  // picture at the end: a Marker of 48 whitens rows 192 to 239.
  std::vector<Byte> px(230400, 0);
  for (int row = 240 - Marker; row < 240; ++row) std::fill_n(px.begin() + row * 960, 960, Byte(255));
  return px;
}

// White wants the exact colour with the alpha byte left out, while Dark allows up to 39 in each
// channel.
bool White(std::uint32_t argb) { return (argb & 0xFFFFFF) == 0xFFFFFF; }
bool Dark(std::uint32_t argb) { return ((argb >> 16) & 0xFF) < 40 && ((argb >> 8) & 0xFF) < 40 && (argb & 0xFF) < 40; }

// A room test whose codec factories hand out fakes. The fakes write each call to a journal, and
// the test plays the codec by calling their cb functions, mostly from a thread of its own.
// EnterWith brings the room to the point where the three receivers exist; Dispatch then feeds it
// records.
class VideoSlotTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The layouts come from the skin archive, as in the program.
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    TMedlFactories& f = MedlFactories();
    // The journal is picked by the count before the new receiver is added, so receivers 0, 1 and 2
    // get journals 0, 1 and 2. A fourth one would write to journal 0 again.
    f.NewRecv = [this] {
      auto r = MakeIntf<fakemedl::Recv>(recvJournal[recvs.size() % 3]);
      recvs.push_back(r);
      return TIntf<Imedl_Recv>(r);
    };
    // The fixture keeps the sender made last, and all senders share one journal.
    f.NewSender = [this] {
      auto s = MakeIntf<fakemedl::Sender>(sendJournal);
      sender = s;
      return TIntf<Imedl_Sender>(s);
    };
    // The count is read at the time of the call, so a test can change cameras between two starts.
    f.VideoDeviceCount = [this] { return cameras; };
  }
  void TearDown() override {
    RoomTest::TearDown();
    // The factories hold lambdas over this fixture and have to be put back before it is destroyed.
    // The room is torn down first, while the fakes are still in place.
    ResetMedlFactories();
  }

  // In the room with the own user and the holder known, the holder on
  // slot 0 with Entry e.
  void EnterWith(const std::vector<TRoomUserInfo>& more = {}) {
    Open();
    peer = RoomServer(171);
    EnterAndSettle(*peer, 171);
    std::vector<TRoomUserInfo> users = {User(kUser, "小明"), User(kHolder, "主播")};
    users.insert(users.end(), more.begin(), more.end());
    Dispatch(UsersPacket(31013, users));
    // An ASSERT leaves just this helper, not the test that called it. The test would run on, and R
    // below would then throw through at() instead of reading past the vector.
    ASSERT_EQ(recvs.size(), 3u) << "the room login answer makes the receivers";
  }

  fakemedl::Recv& R(int i) { return *recvs.at(static_cast<std::size_t>(i)); }
  TRoomVideoSlot& Slot(int i) { return Room().Video(i); }

  // The journals stand before the receivers and the sender because members are destroyed in
  // reverse order: a fake can still write its release to a journal that exists.
  std::array<fakemedl::Journal, 3> recvJournal;
  fakemedl::Journal sendJournal;
  std::vector<TIntf<fakemedl::Recv>> recvs;
  TIntf<fakemedl::Sender> sender;
  Integer cameras = 1;
  std::unique_ptr<TNetPeer> peer;
};

// ---- the slot ---------------------------------------------------------------------------

TEST_F(VideoSlotTest, TheReceiverIsMadeOnceAndFollowsTheLoginAnswer) {
  EnterWith();
  const auto calls = recvJournal[0].Calls();
  // The first four calls are compared in order: Init comes before the callbacks are set. The calls
  // after them are looked for anywhere in the journal.
  const std::vector<std::string> first(calls.begin(), calls.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::string>{"Init 0", "SetOnVideoFrame", "SetOnAudioData", "SetOnVideoData"}));
  EXPECT_TRUE(Has(calls, "SetUserID 10001"));
  EXPECT_TRUE(Has(calls, "SetServerIP " + std::to_string(plat::MakeIpv4(127, 0, 0, 171))));
  EXPECT_TRUE(Has(calls, "SetAudioEnabled 1"));
  EXPECT_TRUE(Has(calls, "SetVideoEnabled 1"));
  EXPECT_EQ(recvJournal[0].CallsOf("SetServerPort").size(), 1u);
  EXPECT_TRUE(Has(recvJournal[1].Calls(), "SetServerPort 7002") || !recvJournal[1].CallsOf("SetServerPort").empty());

  Dispatch(MicRecord({Entry{kHolder, 0, 600000, 300000}, Entry{}, Entry{}}));
  EXPECT_EQ(R(0).GetActive(), 1) << "started after the microphone state";
  EXPECT_TRUE(Has(recvJournal[0].Calls(), "SetRemoteUserID 25001"));
  EXPECT_TRUE(vp::View(Slot(0)).LevelTimer);
  // A second state does not start it again.
  Dispatch(MicRecord({Entry{kHolder, 0, 600000, 300000}, Entry{}, Entry{}}));
  // The second record is the same as the first, so a slot that restarted on each record would show
  // two Start calls here.
  EXPECT_EQ(recvJournal[0].CallsOf("Start").size(), 1u);
}

TEST_F(VideoSlotTest, TheHolderDecidesNameCountdownAndButtons) {
  TRoomUserInfo mng = User(25002, "管理");
  mng.MngType = 1;
  TRoomUserInfo member = User(25003, "会员");
  member.UserType = 2;
  EnterWith({mng, member});
  struct Case {
    const char* what;
    Entry entry;
    std::string nick;
    bool countdown;
    std::string timeLeft;
    bool buttons;
  };
  // The times are the same in every held case, so a different label or countdown comes from the
  // flag or from who the holder is. The timed holder still has a blank label because this loop
  // doesn't let the clock run; its text comes with the first tick. An ID missing from the user
  // list gets no name, no countdown and no buttons.
  const std::vector<Case> cases = {
      {"free", Entry{0, 0, 0, 0}, "当前无人", false, " ", false},
      {"timed", Entry{kHolder, 0, 600000, 300000}, "主播", true, " ", true},
      {"untimed flag", Entry{kHolder, 1, 600000, 300000}, "主播", false, "(自动)", true},
      {"manager", Entry{25002, 0, 600000, 300000}, "管理", false, "(自动)", true},
      {"user type 2", Entry{25003, 0, 600000, 300000}, "会员", false, "(自动)", true},
      {"unknown holder", Entry{29999, 0, 600000, 300000}, "", false, " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty record goes first, so each case starts from a free slot. Without it the "untimed
    // flag" case would follow "timed" with the same holder and test an update, not an arrival.
    Dispatch(MicRecord({Entry{}, Entry{}, Entry{}}));
    Dispatch(MicRecord({c.entry, Entry{}, Entry{}}));
    const vp::SlotView v = vp::View(Slot(0));
    EXPECT_EQ(v.Nick, c.nick);
    EXPECT_EQ(v.Countdown, c.countdown);
    EXPECT_EQ(v.TimeLeft, c.timeLeft);
    // Visibility goes by the holder's ID alone: for the unknown holder the label is visible
    // although its text is a blank.
    EXPECT_EQ(v.TimeLeftVisible, c.entry.holder != 0);
    for (bool e : v.Enabled) EXPECT_EQ(e, c.buttons);
    EXPECT_EQ(v.NickClickable, c.entry.holder != 0);
    if (c.entry.holder == 0) {
      EXPECT_EQ(v.NickColor, "#000000FF");
      EXPECT_EQ(v.Face, "");
    }
    if (c.entry.holder == kHolder) {
      EXPECT_NE(v.Face.find("face/1001_1.PNG"), std::string::npos) << v.Face;
    }
    EXPECT_FALSE(v.CancelVisible);
    EXPECT_FALSE(v.GetVisible);
    EXPECT_FALSE(v.MngVisible);
  }
}

TEST_F(VideoSlotTest, TheCountdownTicksEverySecond) {
  EnterWith();
  // 65000 less one second is 64000, which is one minute and four seconds, " 1:04". The further
  // 3000 ms take three more steps, down to 61000 and " 1:01". The extra 50 ms in the first run
  // leave room for one more tick of the skin.
  Dispatch(MicRecord({Entry{kHolder, 0, 600000, 65000}, Entry{}, Entry{}}));
  // The skin's timers step on its 50 ms tick.
  plat::GuiManualLoop().RunFor(1050);
  EXPECT_EQ(vp::View(Slot(0)).TimeLeft, " 1:04");
  EXPECT_EQ(vp::View(Slot(0)).TimeLeftMs, 64000);
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_EQ(vp::View(Slot(0)).TimeLeft, " 1:01");
  // The texts: minutes keep their blank, seconds get a leading zero.
  for (const auto& [ms, text] : std::vector<std::pair<int, std::string>>{
           {64000, " 1:04"}, {245000, " 4:05"}, {5000, " 0:05"}, {600000, "10:00"}, {0, " 0:00"}})
    EXPECT_EQ(vp::TimeLeftText(ms), text) << ms;
}

// The microphone record is sent just once, so the slot goes on naming the same holder while the
// user list changes under it. The buttons are followed through three changes: own user gone, own
// user back, holder gone. CheckButtons is called by hand after each, so the test doesn't wait for
// a timer.
TEST_F(VideoSlotTest, ButtonsNeedBothTheOwnUserAndTheHolderKnown) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  for (bool e : vp::View(Slot(0)).Enabled) EXPECT_TRUE(e);
  // Without the own user the buttons go off at the next check.
  Dispatch(Departure(kUser));
  Slot(0).CheckButtons();
  for (bool e : vp::View(Slot(0)).Enabled) EXPECT_FALSE(e);
  Dispatch(UsersPacket(31013, {User(kUser, "小明")}));
  Slot(0).CheckButtons();
  for (bool e : vp::View(Slot(0)).Enabled) EXPECT_TRUE(e);
  Dispatch(Departure(kHolder));
  Slot(0).CheckButtons();
  for (bool e : vp::View(Slot(0)).Enabled) EXPECT_FALSE(e);
}

TEST_F(VideoSlotTest, TheMouseOverAHeldSlotShowsTheSixButtons) {
  EnterWith();
  Room().Show();
  plat::Control& c = Slot(0).SlotControl();
  int x = c.Width() / 2, y = c.Height() / 2;
  // Headless mouse events take window coordinates, so the offsets of the slot and of its parents
  // are added up. The walk stops before the form, whose own position must not be counted.
  for (plat::Control* p = &c; p && !p->IsForm(); p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  for (bool v : vp::View(Slot(0)).Visible) EXPECT_FALSE(v);
  // Free: nothing shows.
  plat::headless::MouseMove(Room().GetWindow(), x, y);
  for (bool v : vp::View(Slot(0)).Visible) EXPECT_FALSE(v);
  // The pointer leaves before the slot gets its holder, so the next move enters it afresh.
  plat::headless::Leave(Room().GetWindow());
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  plat::headless::MouseMove(Room().GetWindow(), x, y);
  plat::headless::MouseMove(Room().GetWindow(), x + 1, y);
  for (bool v : vp::View(Slot(0)).Visible) EXPECT_TRUE(v);
  plat::headless::Leave(Room().GetWindow());
  for (bool v : vp::View(Slot(0)).Visible) EXPECT_FALSE(v);
}

TEST_F(VideoSlotTest, AFrameIsShownTopRowFirstFromTheCodecThread) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  const auto block = fakemedl::Block(230400, MarkedPicture(48));
  // The callback runs on another thread, as it does with the codec, and the join makes its result
  // visible here. The loop isn't run before the count is read, so the drawing has to be done
  // inside the callback.
  std::thread([&] { R(0).cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  ASSERT_EQ(vp::View(Slot(0)).FramesDrawn, 1);
  const plat::TBitmap32 pic = vp::VideoPicture(Slot(0));
  ASSERT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width, vp::VideoWidth(Slot(0)));
  // 48 of 240 rows are the top fifth, so row 2 lies well inside the white band and the third row
  // from the bottom well inside the black. A picture drawn upside down would swap the two.
  EXPECT_TRUE(White(pic.PixelS(pic.Width / 2, 2))) << std::hex << pic.PixelS(pic.Width / 2, 2);
  EXPECT_TRUE(Dark(pic.PixelS(pic.Width / 2, pic.Height - 3))) << std::hex << pic.PixelS(pic.Width / 2, pic.Height - 3);
  std::vector<Byte> latest;
  ASSERT_TRUE(vp::LatestFrame(Slot(0), latest));
  // The latest frame is kept at the codec's size, not the widget's: byte 0 begins the top row and
  // 239 * 960 the bottom one.
  EXPECT_EQ(latest[0], 255) << "the latest frame's first row is the top";
  EXPECT_EQ(latest[239 * 960], 0);
}

// The skin's tick shows a new frame on the room window by painting the
// video object alone (or, with the hover buttons over the picture, the
// picture's part with everything in it): the window shows what a paint of
// the whole slot shows.
TEST_F(VideoSlotTest, TheTickShowsANewFrameAsAWholePaintWould) {
  EnterWith();
  Room().Show();
  plat::GuiManualLoop().RunFor(120);
  // Untimed: the time label reads "(自动)", which the window shows too.
  Dispatch(MicRecord({Entry{kHolder, 1, 600000, 300000}, Entry{}, Entry{}}));
  plat::Control& c = Slot(0).SlotControl();
  int ox = 0, oy = 0;
  for (plat::Control* p = &c; p && !p->IsForm(); p = p->Parent()) {
    ox += p->Left();
    oy += p->Top();
  }
  const plat::Rect video = vp::ObjRect(Slot(0), "img_Video");
  const plat::Rect button = vp::ObjRect(Slot(0), "B_Zoom");
  ASSERT_FALSE(video.IsEmpty());
  // The hover cases below depend on this overlap. If the button lay beside the picture, they would
  // paint the video object alone, as the other cases do.
  ASSERT_FALSE(plat::IntersectRect(video, button).IsEmpty()) << "the layout puts the button over the picture";
  // Reads what the window really shows, not the slot's own bitmap, so a frame that was taken in
  // but never painted is noticed.
  const auto screen = [&](int x, int y) { return Room().GetWindow().Surface().Row(oy + y)[ox + x] & 0xFFFFFFu; };
  const auto slotPixels = [&] {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width(); ++x) px.push_back(screen(x, y));
    return px;
  };
  const int cx = (video.Left + video.Right) / 2;
  struct Case {
    int markRows;  // the white rows at the picture's top
    bool hover;
    bool whiteMiddle;
  };
  // The middle of the picture is row 120: 48 white rows leave it black, 200 cover it. The two
  // sizes take turns, so the middle changes with each frame and a missed repaint leaves the colour
  // of the one before.
  for (const Case& k : {Case{48, false, false}, Case{200, false, true}, Case{48, true, false}, Case{200, true, true}}) {
    // The pointer stays on the picture after this, so the last two cases both run with the buttons
    // showing.
    if (k.hover) {
      plat::headless::MouseMove(Room().GetWindow(), ox + cx, oy + video.Top + 10);
      plat::headless::MouseMove(Room().GetWindow(), ox + cx + 1, oy + video.Top + 10);
      plat::GuiManualLoop().RunFor(120);
    }
    const auto block = fakemedl::Block(230400, MarkedPicture(k.markRows));
    std::thread([&] { R(0).cb.Frame(block, static_cast<Integer>(block.size())); }).join();
    // 120 ms hold at least two of the skin's 50 ms ticks, enough for the new frame to reach the
    // window.
    plat::GuiManualLoop().RunFor(120);
    EXPECT_TRUE(White(screen(cx, video.Top + 2))) << k.markRows;
    EXPECT_EQ(White(screen(cx, video.Top + video.Height() / 2)), k.whiteMiddle) << k.markRows;
    // The pixels are taken before the full repaint and compared with those after it. A difference
    // means the partial paint left something out or drew over a neighbour.
    const auto shown = slotPixels();
    vp::RepaintAll(Slot(0));
    plat::GuiManualLoop().RunFor(10);
    EXPECT_TRUE(shown == slotPixels()) << k.markRows << (k.hover ? " under the buttons" : "");
  }
  plat::headless::Leave(Room().GetWindow());
}

TEST_F(VideoSlotTest, TheFrameCountIsHeldToThePictureAndTheBlock) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  struct Case {
    const char* what;
    std::uint32_t count;
    std::size_t pixels;  // bytes really behind the header
    Integer size;        // the size the callback is told
    bool drawn;
  };
  // The header is 23 bytes, so size - 23 bytes of pixels can be read. The smallest of count, that
  // number and 230400 is, row by row, 230400, 960, 230400, 960, 0, less than nothing and 0. A
  // frame counts as drawn just where this is above zero, so a part of a picture is accepted and an
  // empty one is not.
  const std::vector<Case> cases = {
      {"whole", 230400, 230400, 23 + 230400, true},
      {"count beyond the block", 0xFFFFFFFFu, 960, 23 + 960, true},
      {"count beyond the picture", 400000, 300000, 23 + 300000, true},
      {"short count", 960, 230400, 23 + 230400, true},
      {"header only", 230400, 0, 23, false},
      {"shorter than a header", 230400, 0, 11, false},
      {"count zero", 0, 960, 23 + 960, false},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = fakemedl::Block(c.count, std::vector<Byte>(c.pixels, 128));
    std::thread([&] { R(0).cb.Frame(block, c.size); }).join();
    // The flag adds 0 or 1 to a running total: 1, 2, 3, 4 and then 4 for the refused blocks, which
    // must leave the count alone.
    drawn += c.drawn;
    EXPECT_EQ(vp::View(Slot(0)).FramesDrawn, drawn);
  }
}

TEST_F(VideoSlotTest, TheVideoSwitchDownDrawsNothingAndTellsTheReceiver) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  const auto block = fakemedl::Block(230400, MarkedPicture(48));
  // The journal is emptied after the slot has started, so the exact comparison below sees the
  // calls of this one click.
  recvJournal[0].Clear();
  vp::ClickObj(Slot(0), "B_Video");
  EXPECT_TRUE(vp::View(Slot(0)).VideoDown);
  EXPECT_EQ(recvJournal[0].Calls(), std::vector<std::string>{"SetVideoEnabled 0"});
  std::thread([&] { R(0).cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  EXPECT_EQ(vp::View(Slot(0)).FramesDrawn, 0);
  std::vector<Byte> latest;
  EXPECT_FALSE(vp::LatestFrame(Slot(0), latest)) << "nothing for the zoom window either";
  vp::ClickObj(Slot(0), "B_Video");
  EXPECT_EQ(recvJournal[0].CallsOf("SetVideoEnabled").back(), "SetVideoEnabled 1");
  std::thread([&] { R(0).cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  EXPECT_EQ(vp::View(Slot(0)).FramesDrawn, 1);
  // The audio switch likewise.
  vp::ClickObj(Slot(0), "B_Audio");
  EXPECT_EQ(recvJournal[0].CallsOf("SetAudioEnabled").back(), "SetAudioEnabled 0");
}

TEST_F(VideoSlotTest, TheOwnUsersSwitchesAlsoSwitchTheSender) {
  EnterWith();
  // The own user is sent again with 2, which goes with entry 0 of the record below. The tests
  // further down use 3 for entry 1.
  Dispatch(UsersPacket(31013, {User(kUser, "小明", 2)}));
  Dispatch(MicRecord({Entry{kUser, 0, 0, 0}, Entry{}, Entry{}}));
  ClearRoomPartJournal();
  // One click has to reach two places, the camera window and through it the sender. The two
  // journals check them separately.
  vp::ClickObj(Slot(0), "B_Video");
  EXPECT_TRUE(Has(RoomPartJournal(), "TLocalVideoForm.SetVideoEnabled 0"));
  EXPECT_TRUE(Has(sendJournal.Calls(), "SetVideoEnabled 0"));
  vp::ClickObj(Slot(0), "B_Audio");
  EXPECT_TRUE(Has(RoomPartJournal(), "TLocalVideoForm.SetAudioEnabled 0"));
  EXPECT_TRUE(Has(sendJournal.Calls(), "SetAudioEnabled 0"));
}

TEST_F(VideoSlotTest, TheManagementButtonsSendTheirCommands) {
  EnterWith();
  Dispatch(MicRecord({Entry{}, Entry{kHolder, 0, 480000, 1000}, Entry{}}));
  // Counted from here because a 34001 may have been sent on the way in.
  const std::size_t before = peer->Received(34001).size();
  // The server's replies and the room's sending both need the loop, so it is run for 5 ms at a
  // time during the wait.
  const auto pump = [] { manualpump::PumpFor(5); };
  vp::ClickObj(Slot(1), "B_Cancel");
  ASSERT_TRUE(peer->WaitReceived(34001, before + 1, 10000, pump));
  // B_Cancel names the holder as the target and B_Get the own user, although both are clicked on
  // the same slot.
  EXPECT_EQ(CountWith(*peer, 34001, {"\"code\": 24,", "\"target\": 25001,"}), 1u) << "take the holder off";
  vp::ClickObj(Slot(1), "B_Get");
  ASSERT_TRUE(peer->WaitReceived(34001, before + 2, 10000, pump));
  EXPECT_EQ(CountWith(*peer, 34001, {"\"code\": 19,", "\"target\": 10001,"}), 1u) << "put myself on slot 1";
  vp::ClickObj(Slot(1), "B_Mng");
  EXPECT_TRUE(vp::View(Slot(1)).MngDown);
  ASSERT_TRUE(peer->WaitReceived(33005, 1, 10000, pump));
}

TEST_F(VideoSlotTest, TheMeterShowsTheHoldersLevelOrTheOwnSenders) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{kUser, 0, 0, 0}, Entry{}}));
  // Three different levels show where each meter reads. Slot 1 is held by the own user and must
  // show the sender's 1234, not the 7000 of its receiver.
  R(0).level = 4000;
  R(1).level = 7000;
  sender->level = 1234;
  plat::GuiManualLoop().RunFor(200);
  EXPECT_EQ(vp::View(Slot(0)).Vol, 4000);
  EXPECT_EQ(vp::View(Slot(1)).Vol, 1234) << "the own holder: the sender's level";
  EXPECT_EQ(vp::View(Slot(2)).Vol, 0) << "nobody";
}

TEST_F(VideoSlotTest, ThePictureFollowsTheScreenWidth) {
  // Both sides of each border are tested: 1224 is the first width with the middle picture and 1440
  // the first with the big one.
  for (const auto& [w, pic] : std::vector<std::pair<int, std::string>>{{1223, "oem\\VideoClose_S.png"},
                                                                       {1224, "oem\\VideoClose_M.png"},
                                                                       {1439, "oem\\VideoClose_M.png"},
                                                                       {1440, "oem\\VideoClose_B.png"}})
    EXPECT_EQ(vp::BackPictureFor(w), pic) << w;
  // No login is needed here, since the picture is already there once the window is open.
  Open(1440, 900);
  EXPECT_EQ(vp::View(Room().Video(0)).VideoBack, "oem\\VideoClose_B.png");
  EXPECT_TRUE(vp::View(Room().Video(0)).Missing.empty());
}

TEST_F(VideoSlotTest, AFreedSlotStopsItsCallbacksFirstAndIgnoresALateClosePost) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  int closed = 0, late = 0;
  bool freed = false;
  // A new holder is told on; the slot's loss of him closes the zoom.
  std::vector<Cardinal> holders;
  vp::OnHolder(Slot(0), [&](Cardinal id) { holders.push_back(id); });
  // The new holder isn't in the user list, yet his ID is passed on: the notice doesn't wait for a
  // name.
  Dispatch(MicRecord({Entry{25002, 0, 0, 0}, Entry{}, Entry{}}));
  EXPECT_EQ(holders, std::vector<Cardinal>{25002});
  // This leaves a post in the queue. The empty record then runs the handler directly, which gives
  // the first count of 1. After the reset to 0, the pump runs the waiting post, which gives the
  // second.
  vp::PostZoomClosed(Slot(0), [&] { ++closed; });
  Dispatch(MicRecord({Entry{}, Entry{}, Entry{}}));
  EXPECT_EQ(closed, 1) << "nobody on the microphone: the zoom window goes";
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  closed = 0;
  manualpump::PumpFor(5);
  EXPECT_EQ(closed, 1) << "a living slot runs the post";
  // freed adds 1 only when the post runs after the window has gone, so a post that runs earlier
  // isn't counted.
  vp::PostZoomClosed(Slot(0), [&] { late += freed; });
  // Frames keep coming while the window goes.
  std::atomic<bool> stop{false};
  const auto block = fakemedl::Block(230400, MarkedPicture(10));
  // This reference keeps the fake receiver alive for the codec thread while the slot lets go of
  // its own.
  TIntf<fakemedl::Recv> keep = recvs[0];
  std::thread codec([&] {
    while (!stop) {
      keep->cb.Frame(block, static_cast<Integer>(block.size()));
      keep->cb.Audio(block.data(), 10);
    }
  });
  // Destroys the window and its slots while the thread is still calling in. The slot has to clear
  // its callbacks before it goes, or a frame would reach freed memory.
  hall.reset();
  freed = true;
  stop = true;
  codec.join();
  manualpump::PumpFor(5);
  EXPECT_EQ(late, 0) << "the freed slot's post is dropped";
  const auto calls = recvJournal[0].Calls();
  // Gives the index of the first match, or the number of calls when there is none. A callback that
  // was never cleared therefore fails the comparison with stopAt.
  const auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
  // The last stop is the slot's own, when it is freed.
  const auto stopAt = std::find(calls.rbegin(), calls.rend(), "Stop").base() - calls.begin() - 1;
  // base() of a reverse iterator points one past the element found, hence the 1 taken off: a last
  // Stop at index 8 has its base at 9. Without any Stop the result is -1, and the comparisons
  // below fail.
  ASSERT_LT(stopAt, static_cast<std::ptrdiff_t>(calls.size()));
  for (const char* c : {"SetOnVideoFrame null", "SetOnAudioData null", "SetOnVideoData null"}) EXPECT_LT(at(c), stopAt) << c;
  // The test holds two references to receiver 0, keep and the one in recvs. Release is written
  // when the last of them goes, so both are dropped before the journal is read.
  keep.reset();
  recvs.clear();
  EXPECT_EQ(recvJournal[0].Calls().back(), "Release");
}

TEST_F(VideoSlotTest, DataGoesToTheSinksAndAClearedSinkGetsNoMore) {
  EnterWith();
  Dispatch(MicRecord({Entry{kHolder, 0, 0, 0}, Entry{}, Entry{}}));
  std::atomic<int> audio{0}, video{0};
  // The sinks add up the sizes they are told, so 8 and 5 also show that sound and picture aren't
  // exchanged.
  vp::SetSinks(Slot(0), [&](const void*, Integer n) { audio += n; }, [&](const void*, Integer n) { video += n; });
  const Byte unit[8] = {};
  std::thread([&] {
    R(0).cb.Audio(unit, 8);
    R(0).cb.Video(unit, 5);
  }).join();
  EXPECT_EQ(audio, 8);
  EXPECT_EQ(video, 5);
  Slot(0).Clear();
  // The receiver calls the same callbacks again. The sums stay as they were because Clear has
  // taken the sinks away, not because the data stopped.
  std::thread([&] {
    R(0).cb.Audio(unit, 8);
    R(0).cb.Video(unit, 5);
  }).join();
  EXPECT_EQ(audio, 8) << "a cleared slot ends its recordings";
  EXPECT_EQ(video, 5);
}

TEST_F(VideoSlotTest, TheMenuButtonChoosesTheHolderAndPopsTheVideoMenu) {
  EnterWith();
  Dispatch(MicRecord({Entry{}, Entry{kHolder, 0, 480000, 1000}, Entry{}}));
  std::vector<TRoomOpenArgs> popped;
  // The opener holds a reference to the local vector. It is taken out of the shared table right
  // after the click, before an ASSERT could end the test and leave it there.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kPopVideo, [&](const TRoomOpenArgs& a) {
    popped.push_back(a);
    return true;
  });
  vp::ClickObj(Slot(1), "B_Set");
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kPopVideo);
  ASSERT_EQ(popped.size(), 1u);
  EXPECT_EQ(Common->SelUserID, kHolder);
  EXPECT_EQ(Common->SelMic[0], 1) << "the slot's own entry";
  // Bytes 1 to 3 hold the holder's ID with the lowest byte first: 25001 is 0x61A9, so they are A9,
  // 61 and 00. The index before it matches the start of an entry in MicRecord.
  EXPECT_EQ(Common->SelMic[1] | Common->SelMic[2] << 8 | Common->SelMic[3] << 16, static_cast<int>(kHolder));
}

TEST_F(VideoSlotTest, ALayoutWithoutSomeObjectsGivesOneBoxAndTheSlotStillWorks) {
  EnterWith();
  // The slot layout without its time label and level meter.
  std::ifstream in(plat::AppPath() + "skin/ui/VideoForm.xml");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {"L_TimeLeft", "vol"}) {
    const auto at = xml.find(std::string("Name=\"") + name + "\"");
    ASSERT_NE(at, std::string::npos);
    // Cuts the whole element: from the last "<o " before the name to just behind the next "/>",
    // hence the 2. This works for an element that closes itself and has no children.
    const auto from = xml.rfind("<o ", at), to = xml.find("/>", at) + 2;
    xml.erase(from, to - from);
  }
  const std::string path = plat::AppPath() + "skin/ui/VideoFormShort.xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the layout is loaded from it.
  std::ofstream(path) << xml;
  // Boxes of earlier steps are dropped, so the list below holds just what this load puts up.
  plat::HeadlessDialogBackend().Reset();
  std::unique_ptr<TRoomVideoSlot> slot = MakeRoom3VclVideo(nullptr, {});
  const bool release = v4Func.IsReleaseMode;
  v4Func.IsReleaseMode = false;  // from the folder
  slot->LoadLayout(plat::FromUtf8(path));
  v4Func.IsReleaseMode = release;
  // Both names stand in one box, a line for each, rather than in a box per missing object.
  EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"not Find obj L_TimeLeft\nnot Find obj vol"});
  EXPECT_EQ(vp::View(*slot).Missing, (std::vector<std::string>{"L_TimeLeft", "vol"}));
  // Everything that would use them goes on without them.
  std::array<Byte, 14> entry{};
  // Byte 1 is the lowest byte of the holder's ID, so the entry has a holder. With all bytes zero
  // the slot would count as free.
  entry[1] = 0x01;
  slot->SetMicInfo(entry);
  slot->SetUser(kHolder);
  slot->OnVideoFrame(nullptr, 0);
  // Two seconds give the timers of the countdown and the meter time to run without their objects.
  plat::GuiManualLoop().RunFor(2000);
  slot->Clear();
  EXPECT_EQ(vp::View(*slot).Nick, "当前无人");
}

// ---- the own camera ---------------------------------------------------------------------

TEST_F(VideoSlotTest, StartingUsesTheSettingsAndTheRightCamera) {
  EnterWith();
  TLocalVideoForm& cam = *dm->LocalVideo();
  Tv3ConfigMng& cfg = *Common->ConfigMng;
  // Most of the settings differ from each other, so the Init line shows which one went where: 2 is
  // the sound device, 12 the frame rate and 30 the quality.
  cfg.VideoDrvIndex = 1;
  cfg.AudioInDrvIndex = 2;
  cfg.VideoFrameRate = 12;
  cfg.VideoQuetily = 30;
  cfg.AudioMode = 1;
  cfg.AudioDSP = true;
  Common->AvServerIP = plat::MakeIpv4(127, 0, 0, 50);
  struct Case {
    Integer cameras;
    bool fixed;
    Integer expected;
  };
  // With three cameras and no fixed choice, device 2 is expected; with fewer it is 1. A choice
  // marked as set stays at the configured 1 for any count, even for none.
  for (const Case& c : {Case{0, false, 1}, Case{1, false, 1}, Case{2, false, 1}, Case{3, false, 2},
                        Case{0, true, 1}, Case{1, true, 1}, Case{2, true, 1}, Case{3, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.cameras) + (c.fixed ? " fixed" : " free"));
    cameras = c.cameras;
    cfg.VideoDrvIndexHasSet = c.fixed;
    sendJournal.Clear();
    cam.StartSend(6101);
    const auto calls = sendJournal.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Init 2,12,30,1,1");
    EXPECT_TRUE(Has(calls, "SetUserID 10001"));
    EXPECT_TRUE(Has(calls, "SetServerIP " + std::to_string(plat::MakeIpv4(127, 0, 0, 50))));
    EXPECT_TRUE(Has(calls, "SetServerPort 6101"));
    EXPECT_TRUE(Has(calls, "SetAudioInDevice 2"));
    const auto devices = sendJournal.CallsOf("SetVideoDevice");
    // The device is set twice in one start, and the later call is the one that counts.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices.back(), "SetVideoDevice " + std::to_string(c.expected));
    // Start has to be the last call, after the addresses and devices have been set.
    EXPECT_EQ(calls.back(), "Start");
    EXPECT_TRUE(cam.Sending());
    // A start on the port already in use is ignored while sending. Without this stop the next
    // round would find an empty journal.
    cam.StopSend();
  }
}

TEST_F(VideoSlotTest, AnotherPortWhileSendingRestartsTheSameIsIgnored) {
  EnterWith();
  TLocalVideoForm& cam = *dm->LocalVideo();
  sendJournal.Clear();
  cam.StartSend(6100);
  EXPECT_EQ(sendJournal.CallsOf("Start").size(), 1u);
  cam.StartSend(6100);
  EXPECT_EQ(sendJournal.CallsOf("Start").size(), 1u) << "same port: nothing";
  EXPECT_TRUE(sendJournal.CallsOf("Stop").empty());
  // A new port takes a full stop and start: one Stop and a second Start in the journal.
  cam.StartSend(7005);
  EXPECT_EQ(sendJournal.CallsOf("Stop").size(), 1u);
  EXPECT_EQ(sendJournal.CallsOf("Start").size(), 2u);
  EXPECT_EQ(sendJournal.CallsOf("SetServerPort").back(), "SetServerPort 7005");
  EXPECT_EQ(cam.SendPort(), 7005);
  cam.StopSend();
  EXPECT_FALSE(cam.Sending());
  // The port is still 7005, but the sender no longer runs, so this call must not be taken for a
  // repeat.
  cam.StartSend(7005);
  EXPECT_EQ(sendJournal.CallsOf("Start").size(), 3u) << "after a stop the same port starts again";
}

TEST_F(VideoSlotTest, ThePreviewIsDrawnOnlyWhileShownAndClosingKeepsSending) {
  EnterWith();
  TLocalVideoForm& cam = *dm->LocalVideo();
  cam.StartSend(6101);
  const auto block = fakemedl::Block(230400, MarkedPicture(48));
  // The sender is already running, so the frame arrives; it isn't drawn because the window is
  // hidden.
  std::thread([&] { sender->cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  EXPECT_EQ(cam.PreviewsDrawn(), 0) << "hidden";
  cam.Show(plat::Activation::NoActivate);
  std::thread([&] { sender->cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  EXPECT_EQ(cam.PreviewsDrawn(), 1);
  const plat::TBitmap32 pic = vp::VideoPicture(cam);
  ASSERT_FALSE(pic.Empty());
  EXPECT_TRUE(White(pic.PixelS(pic.Width / 2, 2)));
  // The frame is delivered just as before, so it is this flag alone that keeps the count at 1.
  sender->videoActive = 0;
  std::thread([&] { sender->cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  EXPECT_EQ(cam.PreviewsDrawn(), 1) << "no camera picture";
  // The level while shown.
  sender->level = 2500;
  plat::GuiManualLoop().RunFor(200);
  EXPECT_EQ(vp::View(cam).Vol, 2500);
  // Closing hides the window; the sender goes on.
  sendJournal.Clear();
  vp::ClickObj(cam, "B_Close");
  EXPECT_FALSE(cam.Visible());
  EXPECT_TRUE(cam.Sending());
  EXPECT_TRUE(sendJournal.CallsOf("Stop").empty());
  EXPECT_TRUE(vp::View(cam).Missing.empty());
}

TEST_F(VideoSlotTest, TheOwnCamerasVideoSwitchShowsTheClosedPicture) {
  EnterWith();
  TLocalVideoForm& cam = *dm->LocalVideo();
  cam.StartSend(6101);
  cam.Show(plat::Activation::NoActivate);
  // All 240 rows are white, so the pixel at (5, 5) is white while the camera's frame shows. Any
  // other colour after the click means the picture was replaced.
  const auto block = fakemedl::Block(230400, MarkedPicture(240));
  std::thread([&] { sender->cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  ASSERT_TRUE(White(vp::VideoPicture(cam).PixelS(5, 5)));
  ClearRoomPartJournal();
  vp::ClickObj(cam, "B_Video");
  EXPECT_TRUE(Has(RoomPartJournal(), "TLocalVideoForm.SetVideoEnabled 0"));
  EXPECT_FALSE(White(vp::VideoPicture(cam).PixelS(5, 5))) << "the closed-video picture";
}

TEST_F(VideoSlotTest, TheOwnCamerasFramesReachTheHeldSlotThroughTheRoom) {
  EnterWith();
  // The own user comes back on the second public microphone.
  Dispatch(Departure(kUser));
  Dispatch(UsersPacket(31013, {User(kUser, "小明", 3)}));
  Dispatch(MicRecord({Entry{}, Entry{kUser, 0, 0, 0}, Entry{}}));
  ASSERT_EQ(Room().OwnSlot(), 1);
  TLocalVideoForm& cam = *dm->LocalVideo();
  cam.StartSend(6101);
  const auto block = fakemedl::Block(230400, MarkedPicture(48));
  std::atomic<int> audio{0};
  // No video sink is given; the picture has to reach the slot without one.
  vp::SetSinks(Slot(1), [&](const void*, Integer n) { audio += n; }, nullptr);
  std::thread([&] {
    sender->cb.Frame(block, static_cast<Integer>(block.size()));
    sender->cb.Audio(block.data(), 7);
  }).join();
  EXPECT_EQ(vp::View(Slot(1)).FramesDrawn, 1);
  // The frame goes to the slot the own user holds and to no other.
  EXPECT_EQ(vp::View(Slot(0)).FramesDrawn, 0);
  EXPECT_EQ(audio, 7);
}

}  // namespace

// ---- end to end with the codec library --------------------------------------------------

// The amplitude of the Hz component of the last N samples of a raw mono
// 16-bit file at 44.1 kHz (Goertzel); -1 while the file is shorter.
double ToneAmplitude(const std::string& path, double Hz, std::size_t N = 4410) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  // The file is opened at its end, so the position is its size. For a file that can't be opened
  // the cast gives a useless number, but the test of f comes first and returns -1.
  const auto size = static_cast<std::size_t>(f.tellg());
  if (!f || size < 2 * N) return -1;
  std::vector<std::int16_t> x(N);
  // Counted in samples and then doubled, so reading starts on a whole sample even if the file is
  // caught with an odd size: 10001 bytes give (5000 - 4410) * 2 = 1180.
  f.seekg(static_cast<std::streamoff>((size / 2 - N) * 2));
  f.read(reinterpret_cast<char*>(x.data()), static_cast<std::streamsize>(2 * N));
  const double w = 2 * 3.14159265358979 * Hz / 44100.0, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::int16_t v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
  // The factor 2 / N turns the sum into the amplitude of the sine in sample units. The default of
  // 4410 samples is a tenth of a second, which holds 50 whole periods of 500 Hz and 130 of 1300
  // Hz, so neither tone leaks into the other's result.
  return 2 * std::sqrt(re * re + im * im) / static_cast<double>(N);
}

TEST_F(VideoSlotTest, ALiveStreamFromTheRelayShowsItsUserAndRisingFrames) {
  // SetUp has put the fakes in place; this test and the next need the library's own objects, so
  // the change comes before the room is opened.
  ResetMedlFactories();
  // The sound goes to SDL's disk output, read back below.
  const std::string sound = std::string(::testing::TempDir()) + "video_slot_sound_" + std::to_string(::getpid()) + ".raw";
  std::remove(sound.c_str());
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
  // The process ID picks a base from 30000 to 49999, so that test processes running side by side
  // seldom meet on a port. The two ports after it serve the other slots.
  const int base = 30000 + static_cast<int>(::getpid() % 20000);
  const std::string p0 = std::to_string(base), p1 = std::to_string(base + 1), p2 = std::to_string(base + 2);
  Tool relay("av-relay", {"--port", p0, "--port", p1, "--port", p2, "--sender", "20001"});
  // The tool's first line names its port, so the camera is started after the relay has reported.
  ASSERT_EQ(relay.first, "PORT " + p0);
  Tool camera("medl-send", {"--user", "20001", "--server", "127.0.0.1", "--port", p0, "--fps", "25"});
  ASSERT_EQ(camera.first, "PORT " + p0);
  Open();
  peer = RoomServer(172, {"--base-port", p0, "--slot-ports", p0 + "," + p1 + "," + p2});
  EnterAndSettle(*peer, 172);
  Dispatch(UsersPacket(31013, {User(kUser, "小明"), User(20001, "主播")}));
  Dispatch(MicRecord({Entry{20001, 1, 0, 0}, Entry{}, Entry{}}));
  std::vector<Byte> pic;
  std::vector<std::uint32_t> frames;
  std::uint32_t user = 0;
  // Runs the loop until the picture carries user 20001 and three different frame numbers have been
  // seen. The marker at 0 is the frame number and the one at 16 the user. A number is added only
  // when it differs from the last, since many polls see the same frame.
  const bool seen = Pump(
      [&] {
        if (!vp::LatestFrame(Slot(0), pic)) return false;
        user = Marker(pic.data(), 960, 16);
        const std::uint32_t f = Marker(pic.data(), 960, 0);
        if (frames.empty() || f != frames.back()) frames.push_back(f);
        return user == 20001 && frames.size() >= 3;
      },
      30000);
  ASSERT_TRUE(seen) << "user " << user << ", frames seen " << frames.size();
  EXPECT_GT(vp::View(Slot(0)).FramesDrawn, 2);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]);
  // User 20001's tone (500 Hz) plays; the slot's audio switch silences it.
  double tone = 0;
  // The amplitude is taken from the end of a growing file, so each poll hears the latest tenth of
  // a second.
  EXPECT_TRUE(Pump([&] { return (tone = ToneAmplitude(sound, 500)) > 2000; }, 30000)) << "tone " << tone;
  EXPECT_LT(ToneAmplitude(sound, 1300), tone / 10) << "a clean tone";
  vp::ClickObj(Slot(0), "B_Audio");
  // The lower bound keeps the -1 of a file that is too short from passing as silence.
  EXPECT_TRUE(Pump([&] { return (tone = ToneAmplitude(sound, 500)) >= 0 && tone < 50; }, 30000)) << "tone " << tone;
  hall.reset();
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  std::remove(sound.c_str());
}

TEST_F(VideoSlotTest, TheOwnSecondMicrophoneSendsOnBasePlusOneAndShowsOnSlot1) {
  ResetMedlFactories();
  ::setenv("DUNSO_SYNTHETIC_AV", "1", 1);
  const int base = 30000 + static_cast<int>((::getpid() + 7) % 20000);
  const std::string own = std::to_string(base + 1);
  // The relay listens on base + 1 alone. Were the sender to use another port, no frame would come
  // back.
  Tool relay("av-relay", {"--port", own, "--sender", "10001"});
  ASSERT_EQ(relay.first, "PORT " + own);
  Open();
  peer = RoomServer(173, {"--base-port", std::to_string(base)});
  EnterAndSettle(*peer, 173);
  Common->AvServerIP = plat::kIpv4Loopback;
  // A receiver of the test at the relay.
  struct Seen {
    // The callback runs on a codec thread while the test polls, so both fields are read and
    // written under this lock.
    std::mutex m;
    std::uint32_t user = 0;
    int frames = 0;
  } seen;
  TIntf<Imedl_Recv> probe = MedlFactories().NewRecv();
  probe->Init(nullptr, nullptr, 0, 0, 0, 0);
  // The interface takes a plain function, so the lambda captures nothing and gets the Seen object
  // through the owner pointer.
  probe->SetOnVideoFrame(
      [](void* owner, const TVideoFrame* f, Integer size) {
        auto* s = static_cast<Seen*>(owner);
        // A block too short for the 23 header bytes and a full picture is passed over, since the
        // copy below reads all 240 rows.
        if (size < 23 + 230400) return;
        // Top first for the marker reader.
        std::vector<Byte> bgr(230400);
        const auto* px = reinterpret_cast<const Byte*>(f) + 23;
        // Turns the rows round: row 0 of the copy comes from row 239 of the bottom-up block.
        for (int y = 0; y < 240; ++y) std::memcpy(bgr.data() + y * 960, px + (239 - y) * 960, 960);
        std::lock_guard l(s->m);
        s->user = Marker(bgr.data(), 960, 16);
        ++s->frames;
      },
      &seen);
  probe->SetUserID(99);
  probe->SetServerIP(plat::kIpv4Loopback);
  probe->SetServerPort(static_cast<Word>(base + 1));
  probe->SetRemoteUserID(kUser);
  probe->Start();
  // The own user gets the second public microphone.
  std::vector<Byte> state = Packet(31015, 92);
  // The user stands at byte 12 and the microphone at byte 16, where 3 is the second public one,
  // slot 1.
  PutU32(state, 12, kUser);
  state[16] = 3;
  Dispatch(state);
  TLocalVideoForm& cam = *dm->LocalVideo();
  // Checked before the microphone record is sent: the user's own state is enough to start the
  // sender.
  ASSERT_TRUE(cam.Sending());
  EXPECT_EQ(cam.SendPort(), base + 1);
  Dispatch(MicRecord({Entry{}, Entry{kUser, 1, 0, 0}, Entry{}}));
  ASSERT_EQ(Room().OwnSlot(), 1);
  std::vector<Byte> pic;
  // Both ends must show the own user's picture, the test's receiver and the slot. The lock is held
  // for one check at a time, so the callback can get in between.
  const bool shown = Pump(
      [&] {
        std::lock_guard l(seen.m);
        return seen.user == kUser && seen.frames >= 2 && vp::LatestFrame(Slot(1), pic) &&
               Marker(pic.data(), 960, 16) == kUser;
      },
      30000);
  {
    std::lock_guard l(seen.m);
    ASSERT_TRUE(shown) << "the receiver saw " << seen.frames << " frames of " << seen.user;
  }
  EXPECT_GT(vp::View(Slot(1)).FramesDrawn, 0);
  EXPECT_EQ(vp::View(Slot(0)).FramesDrawn, 0);
  // The callback is taken off first, because seen is a local of this test and must not be written
  // once the test has ended.
  probe->SetOnVideoFrame(nullptr, nullptr);
  probe->Stop();
  cam.StopSend();
  hall.reset();
  ::unsetenv("DUNSO_SYNTHETIC_AV");
}

TEST_F(VideoSlotTest, TheRoomMovesTheMicrophoneAndNamesTheHolderToItsRelay) {
  // A socket of the test in the place of slot 1's relay.
  const int relay = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(relay, 0);
  sockaddr_in at{};
  // The port is left at 0, so the system picks a free one, and getsockname then tells which.
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = plat::kIpv4Loopback;  // network byte order
  ASSERT_EQ(::bind(relay, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t len = sizeof at;
  ::getsockname(relay, reinterpret_cast<sockaddr*>(&at), &len);
  const std::string port = std::to_string(ntohs(at.sin_port));
  Open();
  // All three relay places name the test's one socket, so the datagram arrives whichever slot is
  // meant. The control address is a different one, so the sender can be recognised below.
  peer = RoomServer(174, {"--av-relays", "127.0.0.1:" + port + "," + port + "," + port, "--av-control",
                          "127.0.0.174:0"});
  EnterAndSettle(*peer, 174);
  Dispatch(UsersPacket(31013, {User(kHolder, "主播")}));
  vp::ClickObj(Slot(1), "B_Get");
  ASSERT_TRUE(Pump([&] { return Slot(1).UserID() == kUser; }, 10000)) << "the room's 31023 puts me on slot 1";
  EXPECT_TRUE(dm->LocalVideo()->Sending()) << "and my 31015 starts the sender";
  EXPECT_EQ(dm->LocalVideo()->SendPort(), 6001);
  Byte d[16] = {};
  // Ten seconds at most: without a limit recvfrom would wait for ever if no datagram came.
  timeval tv{10, 0};
  ::setsockopt(relay, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  const ssize_t n = ::recvfrom(relay, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  // The buffer has 16 bytes although 8 are expected, so a longer datagram shows up in n instead of
  // being cut to fit.
  ASSERT_EQ(n, 8);
  EXPECT_EQ(d[0], 204);
  // The ID is put together with the lowest byte first: 10001 is 0x2711, so the bytes are 11, 27,
  // 00 and 00.
  EXPECT_EQ(d[4] | d[5] << 8 | d[6] << 16 | d[7] << 24, static_cast<int>(kUser));
  EXPECT_EQ(from.sin_addr.s_addr, plat::MakeIpv4(127, 0, 0, 174)) << "from the control address";
  // Taking the holder off frees the slot and stops the sender.
  vp::ClickObj(Slot(1), "B_Cancel");
  // The click just sends a request. The slot becomes free when the server's answer arrives, so the
  // loop has to run before the sender is checked.
  ASSERT_TRUE(Pump([&] { return Slot(1).UserID() == 0; }, 10000));
  EXPECT_FALSE(dm->LocalVideo()->Sending());
  ::close(relay);
}
