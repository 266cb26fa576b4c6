// The room's microphone and sound buttons, the private-microphone list
// window and the private video windows, in the room window the hall makes:
// headless on the manual loop and the virtual clock, against the scripted
// room server (tests/peers/room_server.py on 127.0.0.241-249). The video
// windows get the test's codec objects, except in the last test, where
// medl-send streams as the owner of a private microphone through av-relay
// and the window's own receiver decodes it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "../../support/tool_peer.h"
#include "fake_medl.h"
#include "pmic_probe.h"
#include "room_fixture.h"
#include "uConfig.h"
#include "uDm.h"
#include "uMedlFactory.h"
#include "uVideoPMicForm.h"
#include "ufrmpMicMngForm.h"
#include "upMicMngFormSkinMng.h"
#include "vg_listbox.h"
#include "vg_resmanager.h"
#include "vg_track.h"
#include "vg_v4button.h"

using namespace roomfix;

namespace {

// These ids must match the entries of kUsers, because the tests look the users up by them. kUser,
// the client's own id, is the 10001 at the head of that list.
constexpr Cardinal kA = 20001, kB = 20002, kHidden = 20003, kRight28 = 20004;
// Several tests rest on these types and flags: type 2 gives 甲 the picture u_2.gif, the mystery
// flag makes a private window for 隐 be refused, and type 5 is the group that GiveRight28 gives its
// right to.
const char* const kUsers =
    R"([{"id": 10001, "nick": "小明", "type": 2}, {"id": 20001, "nick": "甲", "type": 2},)"
    R"( {"id": 20002, "nick": "乙", "type": 3}, {"id": 20003, "nick": "隐", "type": 2, "mystery": 1},)"
    R"( {"id": 20004, "nick": "丁", "type": 5}])";

// Builds a microphone state record with the user id at 12 and the state at 16. The size can be set
// to 91 or 93 to make a record that differs from the 92 bytes the client takes. It must be at
// least 16, since the id is written whatever the size.
std::vector<Byte> StatePacket(Cardinal id, Byte mic, std::size_t size = 92) {
  std::vector<Byte> p = Packet(31015, size);
  PutU32(p, 12, id);
  if (size > 16) p[16] = mic;
  return p;
}

// 42011 or 42014: the count at 16 (as given) and the ids from 18.
std::vector<Byte> IdList(Cardinal cmd, const std::vector<Cardinal>& ids, int count = -1, std::size_t size = 0) {
  // The packet is first sized for the real ids, while the count written into it may be a different
  // one. A test can so claim 40 ids and send two.
  std::vector<Byte> p = Packet(cmd, 18 + 4 * ids.size());
  const std::size_t n = count < 0 ? ids.size() : static_cast<std::size_t>(count);
  // The count is two bytes, the low one first.
  p[16] = static_cast<Byte>(n);
  p[17] = static_cast<Byte>(n >> 8);
  for (std::size_t i = 0; i < ids.size(); ++i) PutU32(p, 18 + 4 * i, ids[i]);
  // Cutting comes last, so it can split an id: two ids make 26 bytes, and a size of 25 leaves the
  // second with three of its four. Zero keeps the natural size.
  if (size) p.resize(size);
  return p;
}

// A value of a request line of the peer ("\"name\": value").
long Field(const std::string& line, const std::string& name) {
  // The quotes, the colon and the one space belong to the key, so a name that merely ends in the
  // same letters doesn't match. A missing field gives -1, and stol stops at the first character
  // after the number.
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size()));
}

// Fixture that joins the room to a scripted peer and puts recording receivers in place of the
// codec. Tests act on the buttons or windows, then compare what the peer received, what the
// receivers' journals hold and what the private view shows.
class MicsTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    TMedlFactories& f = MedlFactories();
    // Receiver number n writes to journal n, counted from 0, as the size is read before the push.
    // journals[recvs.size() - 1] is therefore the newest receiver's journal, as long as recvs has
    // not been shortened and no more than eight were made; the ninth would write to the first one
    // again.
    f.NewRecv = [this] {
      auto r = MakeIntf<fakemedl::Recv>(journals[recvs.size() % journals.size()]);
      recvs.push_back(r);
      return TIntf<Imedl_Recv>(r);
    };
  }
  // The factory lambda captures this fixture, so the factories have to be reset here, before the
  // fixture's members are destroyed.
  void TearDown() override {
    peer.reset();
    RoomTest::TearDown();
    ResetMedlFactories();
  }

  // Common start of the room tests: opens the client, starts the peer with kUsers and the extra
  // arguments, and enters the room. The host is the last number of the peer's 127.0.0.x address.
  void Settle(int host, const std::vector<std::string>& more = {}) {
    Open();
    std::vector<std::string> args = {"--users-json", kUsers};
    args.insert(args.end(), more.begin(), more.end());
    peer = RoomServer(host, args);
    EnterAndSettle(*peer, host);
    // The last entry of kUsers being in the table is taken as the sign that the user list has been
    // loaded.
    ASSERT_TRUE(Room().Tables().Users.HasUser(kRight28));
  }
  TRoom3VclMicSet& Mics() { return Room().MicSet(); }
  TfrmpMicMngForm& List() { return Mics().PMicMngForm(); }
  TPMicMng& PMic() { return Room().PMicMng(); }
  Tv3ConfigMng& Config() { return *Common->ConfigMng; }
  // The loaded skin must hold a track of this name, as the result of the cast is dereferenced at
  // once.
  TvgCustomTrack& Slider(const char* name) { return *dynamic_cast<TvgCustomTrack*>(Skin().FindObj(name, true)); }
  TLocalVideoForm& Camera() { return *dm->LocalVideo(); }

  // Changes a copy of the own user's record and writes it back to the client's table, so a test
  // can set a state without the server taking part.
  void ChangeOwn(const std::function<void(TRoomUserInfo&)>& change) {
    TRoomUserInfo r;
    ASSERT_TRUE(Room().Tables().Users.GetUser(kUser, r));
    change(r);
    Room().Tables().Users.SetUserInfo(r);
  }
  // Every request of the client up to now has reached the peer: a
  // managers-list request (50001) sent last has arrived.
  void Flush() {
    // The count is taken before sending, so an earlier 50001 can't satisfy the wait. The callback
    // keeps the manual loop turning meanwhile. Each Flush leaves one more 50001 in the peer's
    // record, which a test that counts all requests has to allow for.
    const std::size_t n = peer->Received(50001).size();
    Room().RoomNet().SendGetMngList();
    ASSERT_TRUE(peer->WaitReceived(50001, n + 1, 5000, [] { manualpump::PumpFor(5); }));
  }
  // Every request sent up to now has reached the peer and everything the
  // peer sent back before its answer has been handled: the friends list
  // (--pmic-lists) asked for and come back to the list window.
  void RoundTrip() {
    // An empty friends packet, 18 bytes with a count of 0, clears the list first. Only then does a
    // filled list prove that the new answer has come. The peer must have been started with at
    // least one friend, or the wait can't end well.
    List().DoPack(42014, IdList(42014, {}).data(), 18);
    Room().RoomNet().SendGetPMicFriendList();
    ASSERT_TRUE(Pump([&] { return !List().FriendIds().empty(); }));
  }
  // The hints the private view got up to now (waited for by a mark).
  std::string HintsSoFar() {
    // Each mark has its own number, so an older one can't end the wait early. The text returned
    // includes the mark, and callers use its length as the place where later hints begin.
    const std::string mark = "mark#" + std::to_string(++marks);
    Room().AddHint(plat::FromUtf8(mark));
    EXPECT_TRUE(PrivateHas(mark));
    return Private();
  }
  // The offsets are in the object's own coordinates; they go through the skin's absolute ones to
  // the screen, and fractions are cut off.
  void ScreenPoint(TvgVisualObject* obj, Single dx, Single dy, int& x, int& y) {
    const TvgPoint at = Skin().LocalToScreen(obj->LocalToAbsolute({dx, dy}));
    x = static_cast<int>(at.X);
    y = static_cast<int>(at.Y);
  }
  // Room right 28 for group 5 (丁's), nothing else.
  void GiveRight28() {
    const std::array<Byte, 7> table = {1, 0, 0, 0, 5, 28, 1};
    Room().Tables().RoomCmds.LoadFromBuf(table);
  }

  std::unique_ptr<TNetPeer> peer;
  // A journal outlives its receiver, so a test can still read the calls after the receiver's
  // release. Being declared before recvs, the journals are also destroyed after the references
  // held there.
  std::array<fakemedl::Journal, 8> journals;
  // Holds a reference to every receiver made, which keeps it alive after its window has gone. A
  // test that wants to see the release must drop its entry first.
  std::vector<TIntf<fakemedl::Recv>> recvs;
  int marks = 0;
};

// ---- The buttons ----------------------------------------------------------------------

TEST_F(MicsTest, TheMicrophoneButtonByTheOwnUsersState) {
  // The checks have an order: hidden comes before everything else, even for a user on a
  // microphone, then guest, then the choice between queueing, leaving and the menu. RoundTrip
  // needs the one friend given to the peer here.
  Settle(241, {"--pmic-lists", R"({"friends": [77777]})"});
  // Each case sets all four inputs, so none depends on what the case before it left behind. An
  // empty hint means that neither refusal may appear.
  struct Case {
    const char* what;
    Byte mystery;
    bool guest, privateMics;
    Byte mic;
    const char* hint;  // or ""
    int code;          // the 34001 sent, -1 for none
    Cardinal target;
    bool menu;         // pop_Mic opened
  };
  const Case cases[] = {
      {"hidden", 1, false, false, 0, "此操作需解除隐身状态！", -1, 0, false},
      {"hidden on a microphone", 1, false, true, 2, "此操作需解除隐身状态！", -1, 0, false},
      {"guest", 0, true, false, 0, "游客禁止排麦！", -1, 0, false},
      {"private microphones off, not queued", 0, false, false, 0, "", 2, 0, false},
      {"private microphones off, queued", 0, false, false, 1, "", 3, 0, false},
      {"private microphones off, on a microphone", 0, false, false, 3, "", 3, 0, false},
      {"private microphones on, on a microphone", 0, false, true, 5, "", 3, kUser, false},
      {"private microphones on, not queued", 0, false, true, 0, "", -1, 0, true},
  };
  int x = 0, y = 0;
  // The menu is expected 20 below the button's origin, worked out once since the button doesn't
  // move.
  ScreenPoint(Skin().B_Mic, 0, 20, x, y);
  int popups = 0;
  dm->pop_Mic.OnPopup = [&](plat::PopupMenu*) { ++popups; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeOwn([&](TRoomUserInfo& r) {
      r.Mystery = c.mystery;
      r.MicState = c.mic;
    });
    Common->IsGuest = c.guest;
    Config().PMicEnable = c.privateMics;
    // The peer's record, the private view and the popup counter run on through all cases, so each
    // case compares differences.
    const std::size_t cmds = peer->Received(34001).size();
    const std::string before = HintsSoFar();
    const int popupsBefore = popups;
    Skin().B_Mic->Click();
    // That nothing was sent can be told only once a later request has arrived. The wait also lets
    // the server's reaction to code 2 or 3 be handled now; coming later, it could overwrite the
    // MicState which the next case sets.
    RoundTrip();
    const std::string added = HintsSoFar().substr(before.size());
    const auto sent = peer->Received(34001);
    if (*c.hint) {
      EXPECT_NE(added.find(c.hint), std::string::npos) << added;
    } else {
      EXPECT_EQ(added.find("此操作需解除隐身状态"), std::string::npos) << added;
      EXPECT_EQ(added.find("游客禁止排麦"), std::string::npos) << added;
    }
    if (c.code < 0) {
      EXPECT_EQ(sent.size(), cmds);
    } else {
      ASSERT_EQ(sent.size(), cmds + 1);
      EXPECT_EQ(Field(sent.back(), "code"), c.code);
      // The target is 0 while private microphones are off and the own id when they are on,
      // although code 3 is sent in both.
      EXPECT_EQ(Field(sent.back(), "target"), static_cast<long>(c.target));
      EXPECT_EQ(Field(sent.back(), "arg1"), 0);
      // A quote right after the bracket would mean that the peer's list of errors for this request
      // has an entry.
      EXPECT_EQ(sent.back().find("\"errors\": [\""), std::string::npos) << sent.back();
    }
    EXPECT_EQ(popups - popupsBefore, c.menu ? 1 : 0);
    if (c.menu) {
      EXPECT_EQ(dm->pop_Mic.PopupX(), x);
      EXPECT_EQ(dm->pop_Mic.PopupY(), y);
    }
  }
  Common->IsGuest = false;
  // The handler refers to the local counter, so it must not stay on the menu after the test.
  dm->pop_Mic.OnPopup = nullptr;
}

// Here the state goes the whole way round: the click sends the request, the server changes the
// queue, and its packets change the user table, the menu's order and the picture.
TEST_F(MicsTest, JoiningAndLeavingTheQueueAtTheServerSwapTheButtonsPicture) {
  Settle(242);
  Config().PMicEnable = false;
  auto* mic = dynamic_cast<TvgPngButton*>(Skin().B_Mic);
  const auto own = [&] {
    TRoomUserInfo r;
    Room().Tables().Users.GetUser(kUser, r);
    return r.MicState;
  };
  // Reads the latest recorded call: the own state, then the queued ids. An empty queue leaves just
  // the space after the 0, hence the odd ending of the second text waited for. The waits test
  // own() first and come here only when it fits.
  const auto order = [&] { return dm->RoomCalls().CallsOf("SetMicOrderMenu").back(); };
  const std::size_t before = peer->Received(34001).size();
  // Code 2: the server queues the own user and tells everybody.
  Skin().B_Mic->Click();
  // The state and the queue are both waited for, so the picture is read when the two have been
  // handled.
  ASSERT_TRUE(Pump([&] { return own() == 1 && order() == "SetMicOrderMenu 1 10001"; }));
  EXPECT_EQ(Text(mic->v4ResName()), "skin\\Chat\\Room\\B_Mic3.png");
  // Code 3: out of the queue again.
  Skin().B_Mic->Click();
  ASSERT_TRUE(Pump([&] { return own() == 0 && order() == "SetMicOrderMenu 0 "; }));
  EXPECT_EQ(Text(mic->v4ResName()), "skin\\Chat\\Room\\B_Mic2.png");
  const auto sent = peer->Received(34001);
  // Exactly two new requests, so sent[before] is the first click's and the one after it the
  // second's.
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(Field(sent[before], "code"), 2);
  EXPECT_EQ(Field(sent[before + 1], "code"), 3);
}

TEST_F(MicsTest, TheOwnStateChangeSwapsTheMicrophonePicture) {
  Settle(242);
  auto* mic = dynamic_cast<TvgPngButton*>(Skin().B_Mic);
  ASSERT_NE(mic, nullptr);
  const std::string on = "skin\\Chat\\Room\\B_Mic3.png", off = "skin\\Chat\\Room\\B_Mic2.png";
  // The cases are a sequence, each expecting the picture as the previous ones left it. The three
  // packets to be ignored carry state 0 and arrive while the picture is the "on" one, so taking
  // any of them would show. States 1 and 6 both give that picture.
  struct Case {
    std::vector<Byte> packet;
    std::string picture;
  };
  const Case cases[] = {
      {StatePacket(kUser, 1), on},   {StatePacket(kUser, 0), off},  {StatePacket(kUser, 6), on},
      {StatePacket(kA, 0), on},      // another user's state
      {StatePacket(kUser, 0, 91), on},  // a short record
      {StatePacket(kUser, 0, 93), on},  // a long one
      {StatePacket(kUser, 0), off},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Dispatch(cases[i].packet);
    EXPECT_EQ(Text(mic->v4ResName()), cases[i].picture);
  }
}

TEST_F(MicsTest, SlidersStartFromTheSavedVolumesAndPassTwiceTheirValue) {
  Settle(243);
  struct Start {
    Integer rec, play;
    double recShown, playShown;
  };
  // A saved volume of 0 counts as not set and shows as 50, for each slider on its own: 30 and 0
  // give 30 and 50. Other values show as they are.
  for (const Start& s : {Start{0, 0, 50, 50}, Start{30, 0, 30, 50}, Start{0, 80, 50, 80}}) {
    Config().RecVol = s.rec;
    Config().PlayVol = s.play;
    Mics().Reset();
    EXPECT_EQ(Slider("tb_AudioIn").Value(), s.recShown);
    EXPECT_EQ(Slider("tb_AudioOut").Value(), s.playShown);
  }
  // The recording slider sets the own sender's volume: twice the value,
  // halves to even.
  struct Twice {
    Single value;
    int passed;
  };
  // 20.25 doubles to 40.5 and goes to 40, while 20.75 doubles to 41.5 and goes to 42; rounding
  // halves up would give 41 for the first. Both are exact in a Single, so they are true halves.
  // The slider's 0 to 100 becomes 0 to 200.
  for (const Twice& t : {Twice{20.25f, 40}, Twice{20.75f, 42}, Twice{33, 66}, Twice{0, 0}, Twice{100, 200}}) {
    SCOPED_TRACE(t.value);
    Camera().ClearCalls();
    Slider("tb_AudioIn").SetValue(t.value);
    // Comparing the whole list also checks that one move of the slider sets the volume just once.
    EXPECT_EQ(Camera().CallsOf("SetVolume"), std::vector<std::string>{"SetVolume " + std::to_string(t.passed)});
  }
}

TEST_F(MicsTest, TheSpeakerButtonMutesTheThreeSlotsAndTheMicrophoneButtonTheSender) {
  Settle(244);
  // This value comes back when the sound is switched on again: 37.25 doubles to 74.5, and halves
  // to even make it 74.
  Slider("tb_AudioOut").SetValue(37.25f);
  // The button works on the receivers, so every slot must have one before the calls are compared.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Room().Video(i).HasRecv());
  // Keeps the calls that start with SetRecv, so whatever else a slot records can't disturb the
  // comparison.
  auto slotCalls = [&](int i) {
    std::vector<std::string> r;
    for (const auto& c : Room().Video(i).SlotCalls().Calls())
      if (c.rfind("SetRecv", 0) == 0) r.push_back(c);
    return r;
  };
  for (int i = 0; i < 3; ++i) Room().Video(i).SlotCalls().ClearCalls();
  // The first click presses the button and only switches the sound off. The second switches it on
  // and then passes the volume again, in that order.
  Skin().B_AudioOut->Click();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slotCalls(i), std::vector<std::string>{"SetRecvAudioEnabled 0"}) << i;
  for (int i = 0; i < 3; ++i) Room().Video(i).SlotCalls().ClearCalls();
  Skin().B_AudioOut->Click();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(slotCalls(i), (std::vector<std::string>{"SetRecvAudioEnabled 1", "SetRecvVolume 74"})) << i;
  // The microphone button: down stops sending sound, up sends again.
  Camera().ClearCalls();
  Skin().B_AudioIn->Click();
  Skin().B_AudioIn->Click();
  EXPECT_EQ(Camera().CallsOf("SetAudioEnabled"), (std::vector<std::string>{"SetAudioEnabled 0", "SetAudioEnabled 1"}));
  // A reset releases both buttons and sends sound.
  Skin().B_AudioOut->Click();
  Skin().B_AudioIn->Click();
  Camera().ClearCalls();
  // Both buttons are down at this point. The exact list below allows one SetAudioEnabled 1 and no
  // more, even though the microphone button is released as well.
  Mics().Reset();
  EXPECT_FALSE(dynamic_cast<TvgPngCheckBox*>(Skin().B_AudioOut)->IsPressed());
  EXPECT_FALSE(dynamic_cast<TvgPngCheckBox*>(Skin().B_AudioIn)->IsPressed());
  EXPECT_EQ(Camera().CallsOf("SetAudioEnabled"), std::vector<std::string>{"SetAudioEnabled 1"});
}

TEST_F(MicsTest, TheMenuAndManagerButtons) {
  // The user with right 28 stands between the other two, so the final check shows that he is
  // skipped and that the order of the rest is kept.
  Settle(245, {"--pmic-lists", R"({"connect": [20001, 20004, 20002]})"});
  GiveRight28();
  int x = 0, y = 0;
  // This menu is expected 15 below its button's origin, not 20 as for the microphone's.
  ScreenPoint(Skin().B_avSet, 0, 15, x, y);
  int popups = 0;
  dm->pop_AvSet.OnPopup = [&](plat::PopupMenu*) { ++popups; };
  Skin().B_avSet->Click();
  dm->pop_AvSet.OnPopup = nullptr;
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(dm->pop_AvSet.PopupX(), x);
  EXPECT_EQ(dm->pop_AvSet.PopupY(), y);
  // The manager button does nothing while private microphones are off.
  Config().PMicEnable = false;
  const std::size_t asked = peer->Received(42011).size();
  // The Flush after the click gives a wrongly sent 42011 time to arrive; without it the unchanged
  // count would prove little.
  Skin().B_PMicMng->Click();
  Flush();
  EXPECT_EQ(peer->Received(42011).size(), asked);
  EXPECT_FALSE(List().Visible());
  Config().PMicEnable = true;
  Skin().B_PMicMng->Click();
  EXPECT_TRUE(peer->WaitReceived(42011, asked + 1, 5000, [] { manualpump::PumpFor(5); }));
  EXPECT_TRUE(List().Visible());
  // Opened by this button, the window starts on the connected tab, while a newly made one starts
  // on the friends tab.
  EXPECT_TRUE(List().ConnectTabActive());
  // The server's answer fills the connected list, 丁 (right 28) left out.
  EXPECT_TRUE(Pump([&] { return List().ConnectIds() == std::vector<Cardinal>{kA, kB}; }));
}

// ---- The list window ------------------------------------------------------------------

TEST_F(MicsTest, TheListWindowAsksForFriendsOnceAndFillsBothLists) {
  Settle(246);
  GiveRight28();
  // A window made in the room asks for the friends once.
  const std::size_t friends = peer->Received(42013).size();
  // A second list window beside the room's own one. Making it is enough to send the 42013, and the
  // packets below are handed straight to it.
  TfrmpMicMngForm list(&Room(), &Room(), &Room().RoomNet(), Room().Tables().RoomCmds);
  Flush();
  EXPECT_EQ(peer->Received(42013).size(), friends + 1);
  EXPECT_FALSE(list.ConnectTabActive());
  struct Case {
    const char* what;
    std::vector<Byte> packet;
    std::vector<Cardinal> friendIds, connectIds;
  };
  // Each packet replaces the one list it is for and leaves the other, so the expected lists carry
  // over from case to case. The number of ids taken is the smaller of the count and what fits: a
  // count of 40 over two ids gives two, and 25 bytes leave 7 after the head, which is one whole
  // id. Less than the 18 byte head changes nothing, but a count of 0 empties the list.
  const Case cases[] = {
      {"friends", IdList(42014, {kA, kB, 30001}), {kA, kB, 30001}, {}},
      {"viewers, right 28 left out", IdList(42011, {kA, kRight28, kB}), {kA, kB, 30001}, {kA, kB}},
      {"a count beyond the packet", IdList(42014, {kB, kA}, 40), {kB, kA}, {kA, kB}},
      {"a count below it", IdList(42011, {kB, kA}, 1), {kB, kA}, {kB}},
      {"no ids", IdList(42014, {}), {}, {kB}},
      {"17 bytes: dropped", IdList(42011, {}, 0, 17), {}, {kB}},
      {"a partial id", IdList(42011, {kA, kB}, 2, 25), {}, {kA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // DoPack takes the command separately, so it is put together again from the packet's first
    // bytes, lowest first. 42011 and 42014 both fit in two bytes.
    const Cardinal cmd = c.packet[0] | c.packet[1] << 8 | c.packet[2] << 16;
    list.DoPack(cmd, c.packet.data(), static_cast<Integer>(c.packet.size()));
    EXPECT_EQ(list.FriendIds(), c.friendIds);
    EXPECT_EQ(list.ConnectIds(), c.connectIds);
  }
}

TEST_F(MicsTest, TheListWindowsButtons) {
  Settle(247);
  TfrmpMicMngForm& list = List();
  TpMicMngFormSkinMng& s = list.Skin();
  // 26 bytes are the head of 18 and two ids of 4.
  list.DoPack(42011, IdList(42011, {kA, kB}).data(), 26);
  list.DoPack(42014, IdList(42014, {kB, 30001}).data(), 26);
  // Disconnecting the selected viewer: 42004, then the list asked again.
  const std::size_t cut = peer->Received(42004).size(), asked = peer->Received(42011).size();
  // Row 1 of the connected list is kB, the second id of the packet above.
  s.List_Connect->SetItemIndex(1);
  s.B_DisConnect->Click();
  // The 42011 is the later of the two requests, so once it has arrived the 42004 has too.
  ASSERT_TRUE(peer->WaitReceived(42011, asked + 1, 5000, [] { manualpump::PumpFor(5); }));
  const auto cuts = peer->Received(42004);
  ASSERT_EQ(cuts.size(), cut + 1);
  EXPECT_EQ(Field(cuts.back(), "value"), static_cast<long>(kB));
  const auto order = ReceivedOrder(*peer);
  const auto last4004 = std::find(order.rbegin(), order.rend(), 42004u);
  const auto last4011 = std::find(order.rbegin(), order.rend(), 42011u);
  // Both are distances from the end, so the smaller one belongs to the later request: with 42004
  // and then 42011 as the last two, they are 1 and 0.
  EXPECT_LT(last4011 - order.rbegin(), last4004 - order.rbegin()) << "42011 after 42004";
  EXPECT_TRUE(list.ConnectTabActive());
  // Dropping a friend: room command 49 on him, and he leaves the list.
  const std::size_t cmds = peer->Received(34001).size();
  // Row 0 of the friends list is also kB, since that packet started with him.
  s.List_Friend->SetItemIndex(0);
  s.B_Del->Click();
  ASSERT_TRUE(peer->WaitReceived(34001, cmds + 1, 5000, [] { manualpump::PumpFor(5); }));
  const std::string del = peer->Received(34001).back();
  EXPECT_EQ(Field(del, "code"), 49);
  EXPECT_EQ(Field(del, "target"), static_cast<long>(kB));
  EXPECT_EQ(list.FriendIds(), std::vector<Cardinal>{30001});
  // Without a selection neither button sends anything.
  s.List_Friend->SetItemIndex(-1);
  s.List_Connect->SetItemIndex(-1);
  // Counts the requests of all kinds. The one more that is expected below is the 50001 of Flush
  // itself.
  const std::size_t all = ReceivedOrder(*peer).size();
  s.B_Del->Click();
  s.B_DisConnect->Click();
  Flush();
  EXPECT_EQ(ReceivedOrder(*peer).size(), all + 1);
  // The tabs ask for their lists.
  const std::size_t f = peer->Received(42013).size(), c = peer->Received(42011).size();
  // One click on the friends tab makes the one 42013. The connected tab and the refresh button
  // make a 42011 each, because the refresh asks for the list of the active tab.
  s.Tab_Friend->Click();
  EXPECT_FALSE(list.ConnectTabActive());
  s.Tab_Connect->Click();
  s.B_Ref->Click();
  Flush();
  EXPECT_EQ(peer->Received(42013).size(), f + 1);
  EXPECT_EQ(peer->Received(42011).size(), c + 2);
  EXPECT_TRUE(list.ConnectTabActive());
}

// ---- The private video windows -----------------------------------------------------------

TEST_F(MicsTest, WindowsTileBesideTheFirstAsFarAsTheScreenAllows) {
  struct Case {
    int n, screen, left, top;
  };
  // From (100, 50).
  const Case cases[] = {
      {0, 1280, 100, 50},   {1, 1280, 411, 50},   {2, 1280, 722, 50},   {3, 1280, 100, 301},
      {4, 1280, 411, 301},  {5, 1280, 722, 301},  {6, 1280, 100, 50},   {7, 1280, 100, 50},
      {0, 2560, 100, 50},   {1, 2560, 411, 50},   {2, 2560, 722, 50},   {3, 2560, 1033, 301},
      {4, 2560, 1344, 301}, {5, 2560, 1655, 301}, {6, 2560, 1966, 552}, {7, 2560, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " on " + std::to_string(c.screen));
    // TilePlace reads the base place from these two variables and writes the result over it, so
    // they are set anew for each case.
    int left = 100, top = 50;
    TPMicMng::TilePlace(c.n, c.screen, left, top);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
  }
}

TEST_F(MicsTest, OpeningPlacesNamesAndAnnouncesTheWindowOrRefuses) {
  Settle(248);
  // Seven owners in the list.
  std::vector<TRoomUserInfo> owners;
  for (Cardinal i = 0; i < 7; ++i) owners.push_back(User(30001 + i, ("主" + std::to_string(i)).c_str()));
  // This is user 30004. The type shows up later in the picture of his window and he is also the
  // one whose hint is looked for.
  owners[3].UserType = 4;
  Dispatch(UsersPacket(31013, owners));
  // The window's place is the hall's corner plus the next place set below: 20 + 30 and 10 + 40,
  // which gives 50 and 50.
  hall->SetBounds(20, 10, hall->Width(), hall->Height());
  const Cardinal ip = plat::MakeIpv4(127, 0, 0, 248);
  std::string before = HintsSoFar();
  PMic().SetNextPlace(30, 40);
  // The third argument picks the hint: true announces a talk between the two, false a live
  // broadcast, as for the seven windows further down.
  PMic().Open(kA, ip, true, 7001);
  std::string added = HintsSoFar().substr(before.size());
  EXPECT_NE(added.find("您与甲(20001)的对聊已成功连接"), std::string::npos) << added;
  ASSERT_TRUE(PMic().IsOpen(kA));
  TVideoPMicForm& w = *PMic().Window(kA);
  EXPECT_TRUE(w.Visible());
  // A cast to a reference throws if the window is of another kind, so no null check is needed.
  EXPECT_TRUE(dynamic_cast<plat::WindowBase&>(w.GetWindow()).TopMost());
  EXPECT_EQ(w.Left(), 50);
  EXPECT_EQ(w.Top(), 50);
  const pmicprobe::View v = pmicprobe::Look(w);
  EXPECT_EQ(v.Nick, "甲");
  EXPECT_EQ(v.TypePicture, plat::AppPath() + "icon\\u_2.gif");
  EXPECT_EQ(v.VideoBack, "oem\\VideoClose_B.PNG");
  EXPECT_TRUE(v.VideoBackLoaded);
  // The receiver: made, told who and where, started.
  const auto calls = journals[recvs.size() - 1].Calls();
  // The lists are compared with their order: the frame callback, the volume, the ids and the
  // server's place all come before Start. The address and the port are those given to Open.
  const std::vector<std::string> want = {"SetOnVideoFrame", "SetVolume 100", "SetUserID 20001", "SetUserID 10001",
                                         "SetServerIP " + std::to_string(ip), "SetServerPort 7001",
                                         "SetRemoteUserID 20001", "Start"};
  std::vector<std::string> got;
  for (const auto& c : calls)
    if (c.rfind("Init", 0) != 0) got.push_back(c);
  EXPECT_EQ(got, want);
  // Refused: open already, not in the list, hidden. No window, no hint.
  before = HintsSoFar();
  // The number of receivers must stay the same as well, so a refusal has to come before a receiver
  // is made.
  const std::size_t made = recvs.size();
  for (Cardinal id : {kA, Cardinal(99999), kHidden}) PMic().Open(id, ip, false, 7002);
  EXPECT_EQ(recvs.size(), made);
  EXPECT_EQ(PMic().Windows().size(), 1u);
  EXPECT_FALSE(PMic().IsOpen(kHidden));
  EXPECT_EQ(HintsSoFar().substr(before.size()).find("已成功连接"), std::string::npos);
  // Six more: tiled beside the first until the seventh, which takes the
  // base place; a live broadcast's hint.
  before = HintsSoFar();
  for (Cardinal i = 0; i < 7; ++i) PMic().Open(30001 + i, ip, false, 7100);
  added = HintsSoFar().substr(before.size());
  EXPECT_NE(added.find("主3(30004) 正在私麦直播 已成功连接"), std::string::npos) << added;
  const auto all = PMic().Windows();
  ASSERT_EQ(all.size(), 8u);
  // Windows() gives the windows in the order of opening, so the index is also the number TilePlace
  // expects. The base is 50, 50 here, where the first window stands.
  for (std::size_t n = 0; n < all.size(); ++n) {
    int left = 50, top = 50;
    TPMicMng::TilePlace(static_cast<int>(n), plat::ScreenRect().Width(), left, top);
    EXPECT_EQ(all[n]->Left(), left) << n;
    EXPECT_EQ(all[n]->Top(), top) << n;
  }
  // Side by side, the seventh would be at 50 + 6 * 311 = 1916. That it is at 50 instead shows it
  // went back to the base.
  EXPECT_EQ(all[6]->Left(), 50);
  // kA's window is number 0, so number 4 belongs to owners[3], the one given type 4.
  EXPECT_EQ(pmicprobe::Look(*all[4]).TypePicture, plat::AppPath() + "icon\\u_4.gif");
  // Unlike the close button, this empties the list at once, without waiting for the reaper's tick.
  PMic().CloseAll();
  EXPECT_TRUE(PMic().Windows().empty());
}

TEST_F(MicsTest, TheCloseButtonSendsOneCloseAndTheNextTickFreesTheWindow) {
  Settle(249);
  PMic().Open(kA, plat::MakeIpv4(127, 0, 0, 249), false, 7001);
  ASSERT_TRUE(PMic().IsOpen(kA));
  // Taken before the pop below, since the index is worked out from the size of recvs.
  fakemedl::Journal& j = journals[recvs.size() - 1];
  recvs.pop_back();  // the window holds the receiver's last reference
  TVideoPMicForm& w = *PMic().Window(kA);
  const std::size_t closes = peer->Received(42003).size();
  pmicprobe::ClickObj(w, "B_Close");
  // The second click falls on a window that is closed but not yet freed, and must not send another
  // 42003.
  pmicprobe::ClickObj(w, "B_Close");
  EXPECT_TRUE(w.Closed());
  EXPECT_FALSE(w.Visible());
  // Still held until the reaper's tick.
  EXPECT_TRUE(PMic().IsOpen(kA));
  // Moves the virtual clock on by one period of the reaper. It frees the window, so w must not be
  // used from here on.
  plat::GuiManualLoop().RunFor(TPMicMng::kReaperMs);
  EXPECT_FALSE(PMic().IsOpen(kA));
  Flush();
  const auto sent = peer->Received(42003);
  ASSERT_EQ(sent.size(), closes + 1);
  EXPECT_EQ(Field(sent.back(), "value"), static_cast<long>(kA));
  // The frame callback went before the receiver stopped and was released.
  const auto calls = j.Calls();
  // A call that isn't in the journal gets the journal's size as its place. The last check below
  // proves that Release is there, and the two before it then prove the same for Stop and for
  // clearing the callback.
  const auto at = [&](const char* c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
  EXPECT_LT(at("SetOnVideoFrame null"), at("Stop"));
  EXPECT_LT(at("Stop"), at("Release"));
  EXPECT_LT(at("Release"), static_cast<long>(calls.size()));
}

TEST_F(MicsTest, StepsSizesAndTheWindowsButtons) {
  Settle(241);
  PMic().Open(kA, plat::MakeIpv4(127, 0, 0, 241), false, 7001);
  TVideoPMicForm& w = *PMic().Window(kA);
  fakemedl::Journal& j = journals[recvs.size() - 1];
  struct Step {
    const char* button;
    int width, height;
  };
  EXPECT_EQ(w.Width(), 293);
  EXPECT_EQ(w.Height(), 264);
  // There are three sizes, and it is B_ZoomOut that makes the window larger and B_ZoomIn smaller.
  // At either end another click leaves the size alone.
  const Step steps[] = {{"B_ZoomOut", 530, 442}, {"B_ZoomOut", 640, 524}, {"B_ZoomOut", 640, 524},
                        {"B_ZoomIn", 530, 442},  {"B_ZoomIn", 293, 264},  {"B_ZoomIn", 293, 264}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.width));
    pmicprobe::ClickObj(w, s.button);
    EXPECT_EQ(w.Width(), s.width);
    EXPECT_EQ(w.Height(), s.height);
    int l, t, vw, vh;
    pmicprobe::VideoRect(w, l, t, vw, vh);
    // The picture's height is the window's less 44 at every size, so 264 leaves 220.
    EXPECT_EQ(vh, s.height - 44);
  }
  j.Clear();
  pmicprobe::ClickObj(w, "B_Audio");
  pmicprobe::ClickObj(w, "B_Video");
  EXPECT_TRUE(pmicprobe::Look(w).AudioDown);
  EXPECT_TRUE(pmicprobe::Look(w).VideoDown);
  pmicprobe::ClickObj(w, "B_Audio");
  pmicprobe::ClickObj(w, "B_Video");
  // The journal was cleared before the four clicks and is compared whole, so each click makes
  // exactly one call.
  EXPECT_EQ(j.Calls(), (std::vector<std::string>{"SetAudioEnabled 0", "SetVideoEnabled 0", "SetAudioEnabled 1",
                                                  "SetVideoEnabled 1"}));
  // A click on the picture selects the owner.
  Common->SelUserID = 0;
  pmicprobe::ClickObj(w, "img_Video");
  EXPECT_EQ(Common->SelUserID, kA);
}

TEST_F(MicsTest, FramesFromTheCodecThreadShowTopRowFirstOnlyInAnOpenWindow) {
  Settle(242);
  PMic().Open(kA, plat::MakeIpv4(127, 0, 0, 242), false, 7001);
  TVideoPMicForm& w = *PMic().Window(kA);
  // The window's receiver is the newest one. Its callback is called directly, in the codec's
  // place.
  fakemedl::Recv& r = *recvs.back();
  // A bottom-up picture: row k (from the bottom) has blue = k.
  std::vector<Byte> px(230400);
  // A row is 320 pixels of 3 bytes, 960 in all, and 240 rows make the 230400. Only the first byte
  // of a pixel, the blue one, is set; the highest row number, 239, still fits in it.
  for (int k = 0; k < 240; ++k)
    for (int x = 0; x < 320; ++x) px[static_cast<std::size_t>(k * 960 + x * 3)] = static_cast<Byte>(k);
  struct Case {
    const char* what;
    std::uint32_t count;
    std::size_t bytes;      // pixel bytes in the block
    int topBlue, bottomBlue;  // of the kept picture afterwards
  };
  // The order matters: the second block holds just two rows, so the top row it expects was left by
  // the first. The two rows it does bring have the same values as before.
  const Case cases[] = {
      {"a whole frame", 230400, 230400, 239, 0},
      {"a count beyond the block: what the block holds", 999999, 960 * 2, 239, 0},
      {"a count beyond the picture", 0xFFFFFFFF, 230400, 239, 0},
  };
  std::vector<Byte> got;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Byte> part(px.begin(), px.begin() + static_cast<std::ptrdiff_t>(c.bytes));
    const auto block = fakemedl::Block(c.count, part);
    // The callback runs on a thread of its own, as it does with a real codec. Joining it first
    // means that the kept picture is settled when it is read.
    std::thread codec([&] { r.cb.Frame(block, static_cast<Integer>(block.size())); });
    codec.join();
    ASSERT_TRUE(w.LatestFrame(got));
    // The frame came bottom row first and is kept top row first, so the first byte is from row 239
    // and the last row starts with row 0's value.
    EXPECT_EQ(got[0], c.topBlue);
    EXPECT_EQ(got[239 * 960], c.bottomBlue);
  }
  // A short block changes only the bottom rows: mark the bottom row.
  std::vector<Byte> row(960, 200);
  const auto shortBlock = fakemedl::Block(960, row);
  r.cb.Frame(shortBlock, static_cast<Integer>(shortBlock.size()));
  ASSERT_TRUE(w.LatestFrame(got));
  EXPECT_EQ(got[239 * 960], 200);
  // The row above the bottom keeps the 1 of the earlier frame, as the block ended after 960 bytes.
  EXPECT_EQ(got[238 * 960], 1);
  // Painted on the GUI thread.
  ASSERT_TRUE(Pump([&] { return w.FramesDrawn() > 0; }));
  const plat::TBitmap32 pic = pmicprobe::Picture(w);
  ASSERT_FALSE(pic.Empty());
  // Video switched off: frames are not taken.
  const Integer drawn = w.FramesDrawn();
  pmicprobe::ClickObj(w, "B_Video");
  const auto whole = fakemedl::Block(230400, px);
  r.cb.Frame(whole, static_cast<Integer>(whole.size()));
  // There is still a picture to get, the last one taken; its 200 shows that the new frame didn't
  // replace it.
  ASSERT_TRUE(w.LatestFrame(got));
  EXPECT_EQ(got[239 * 960], 200) << "not taken";
  // Gives the GUI thread time to paint, without which an unchanged count would say nothing.
  manualpump::PumpFor(50);
  EXPECT_EQ(w.FramesDrawn(), drawn);
  // Video is switched on again so that closing is the only reason left for refusing the next
  // frame.
  pmicprobe::ClickObj(w, "B_Video");
  // Closed: nothing is taken or drawn, the callback still running.
  pmicprobe::ClickObj(w, "B_Close");
  r.cb.Frame(whole, static_cast<Integer>(whole.size()));
  // The reaper has had no tick since the click, so w is still there to be asked.
  ASSERT_TRUE(w.LatestFrame(got));
  EXPECT_EQ(got[239 * 960], 200);
  EXPECT_EQ(w.FramesDrawn(), drawn);
}

TEST_F(MicsTest, TheLevelMeterAndDraggingByTheTitle) {
  Settle(243);
  PMic().SetNextPlace(100, 100);
  PMic().Open(kA, plat::MakeIpv4(127, 0, 0, 243), false, 7001);
  TVideoPMicForm& w = *PMic().Window(kA);
  recvs.back()->level = 4321;
  // The meter is read by a timer, so the level appears only after the clock has moved on by one
  // period.
  plat::GuiManualLoop().RunFor(TVideoPMicForm::kLevelMs);
  EXPECT_EQ(pmicprobe::Look(w).Vol, 4321);
  struct Case {
    int x, y;
    bool drags;
  };
  // The title is rows 0 to 29, so 29 drags and 30 doesn't. At a width of 293 the last column that
  // drags is 242; from 243 on lie the 50 that don't.
  const Case cases[] = {
      {100, 10, true},               // the title row
      {5, 29, true},                 // its last row, left edge
      {w.Width() - 51, 5, true},     // just left of the spare
      {w.Width() - 50, 5, false},    // the rightmost 50
      {100, 30, false},              // below the title
      {100, 150, false},             // the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Read again for each case, because a drag leaves the window at its new place. The button is
    // also let go each time, so that no drag runs on into the next case.
    const int left = w.Left(), top = w.Top();
    auto& win = w.GetWindow();
    plat::headless::MouseDown(win, plat::MouseButton::Left, c.x, c.y);
    plat::headless::MouseMove(win, c.x + 10, c.y + 10);
    plat::headless::MouseUp(win, plat::MouseButton::Left, c.x + 10, c.y + 10);
    EXPECT_EQ(w.Left() != left || w.Top() != top, c.drags);
  }
}

// medl-send streams as 20002 through av-relay; the room server answers the
// private video request with the relay's port and names 20002 its sender.
TEST_F(MicsTest, APrivateMicrophoneStreamShowsItsOwnerRisingFramesAndTheTone) {
  // Undoes the fake receivers of SetUp, so the room and the private window get real ones. It has
  // to come before Settle, which opens the room.
  ResetMedlFactories();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The port depends on the process id, so that test processes running side by side rarely meet:
  // 41234 gives 30000 + 1234 + 7 = 31241.
  const std::string port = std::to_string(30000 + static_cast<int>(::getpid() % 20000) + 7);
  Tool relay("av-relay", {"--port", port, "--sender", "20002"});
  // The relay has reported its port before the camera is started towards it.
  ASSERT_EQ(relay.first, "PORT " + port);
  Tool camera("medl-send", {"--user", "20002", "--server", "127.0.0.1", "--port", port, "--fps", "25"});
  ASSERT_EQ(camera.first, "PORT " + port);
  Settle(244, {"--pmic", "20002:" + port});
  // The window isn't opened by the test here: the request goes to the server, and its answer opens
  // it.
  Room().RoomNet().SendOpenPVideo(kB);
  ASSERT_TRUE(Pump([&] { return PMic().IsOpen(kB); }, 10000));
  TVideoPMicForm& w = *PMic().Window(kB);
  EXPECT_TRUE(PrivateHas("乙(20002) 正在私麦直播 已成功连接"));
  std::vector<Byte> pic;
  std::vector<std::uint32_t> frames;
  std::uint32_t user = 0;
  // Two markers are read from the picture, the sender's id and the frame number. LatestFrame may
  // give the same frame many times, so a number is kept only when it differs from the last one;
  // three different ones are needed.
  const bool seen = Pump(
      [&] {
        if (!w.LatestFrame(pic)) return false;
        user = Marker(pic.data(), 960, 16);
        const std::uint32_t f = Marker(pic.data(), 960, 0);
        if (frames.empty() || f != frames.back()) frames.push_back(f);
        return user == kB && frames.size() >= 3;
      },
      30000);
  ASSERT_TRUE(seen) << "user " << user << ", frames seen " << frames.size();
  // Strictly rising numbers allow for dropped frames but not for older ones shown again.
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]);
  EXPECT_TRUE(Pump([&] { return w.FramesDrawn() > 2; }, 10000));
  // The tone at half of full scale: the meter shows about half its 8000.
  int vol = 0;
  // Half of 8000 is 4000, and 1000 either way is allowed. The reading is kept in vol so that a
  // failure can print the last one.
  EXPECT_TRUE(Pump([&] { return (vol = pmicprobe::Look(w).Vol) > 3000 && vol < 5000; }, 30000)) << vol;
  // The sound switched off: the meter falls to nothing.
  pmicprobe::ClickObj(w, "B_Audio");
  EXPECT_TRUE(Pump([&] { return (vol = pmicprobe::Look(w).Vol) == 0; }, 10000)) << vol;
  // Closes the window while the relay and the camera still run; both are locals and end with the
  // test.
  PMic().CloseAll();
  ::unsetenv("SDL_AUDIODRIVER");
}

TEST_F(MicsTest, ALayoutWithoutTheTitlesObjectsGetsABoxForEach) {
  Open();
  const std::string head = R"(<Layout Mode="2" Name="P" Width="293" Height="264">)";
  const std::string zoomOut = R"(<o Class="Tv2Button" Name="B_ZoomOut"/>)";
  const std::string zoomIn = R"(<o Class="Tv2Button" Name="B_ZoomIn"/>)";
  const std::string nick = R"(<o Class="Tv2Lable" Name="L_NickName"/>)";
  const std::string video = R"(<o Class="Tv2Video" Name="img_Video"/>)";
  struct Case {
    std::string body;
    std::vector<std::string> missing;
  };
  // The first case has no img_Video and still reports nothing, so that object is not among those
  // reported. The last case shows that several missing ones are listed in a fixed order, not just
  // the first.
  const Case cases[] = {
      {zoomOut + zoomIn + nick, {}},
      {zoomIn + nick + video, {"B_ZoomOut"}},
      {zoomOut + video, {"B_ZoomIn", "L_NickName"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Boxes left from the previous layout would otherwise be compared too.
    plat::HeadlessDialogBackend().Reset();
    EXPECT_EQ(pmicprobe::BindLayout(head + c.body + "</Layout>"), c.missing);
    std::vector<UnicodeString> want;
    for (const auto& m : c.missing) want.push_back(u"not Find obj " + plat::FromUtf8(m));
    EXPECT_EQ(Boxes(), want);
  }
}

TEST(GetMidStr, TakesTheTextBetweenTheMarks) {
  struct Case {
    const char16_t *text, *start, *end, *want;
  };
  // The end mark is looked for after the start mark, and without one the result is empty. A
  // missing start mark counts as found at 0, and adding its length gives the position to start
  // from: 1 for a mark of one character, so nothing is lost, but 2 for "<<", so "xyb]c" loses its
  // x.
  const Case cases[] = {
      {u"a[b]c", u"[", u"]", u"b"},
      {u"a[b]c[d]", u"[", u"]", u"b"},
      {u"a[bc", u"[", u"]", u""},
      {u"[]", u"[", u"]", u""},
      {u"b]c", u"[", u"]", u"b"},         // no start mark: from position 1
      {u"xyb]c", u"<<", u"]", u"yb"},     // no start mark: from position 2
      {u"a<<b>>c", u"<<", u">>", u"b"},
      {u"OpenVideo:20001|x", u"OpenVideo:", u"|", u"20001"},
      {u"", u"[", u"]", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    EXPECT_EQ(GetMidStr(c.text, c.start, c.end), c.want);
  }
}

}  // namespace
