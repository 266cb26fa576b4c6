// The hall and room network clients against the scripted hall and room
// servers of tests/peers/ on real loopback sockets. The GUI loop is the
// manual pump on the virtual clock, so keep-alive periods are exact; the
// peers run in real time and report every request they decoded.
#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../../fixtures/py_fixture.h"
#include "../../support/net_test_util.h"
#include "clock.h"
#include "log.h"
#include "loop.h"
#include "netpeer.h"
#include "net.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uHallNetMng.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"

namespace {

Cardinal Ip(const char* text) { return inet_addr(text); }

std::uint32_t U32At(const std::vector<Byte>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct TGot {
  Cardinal ip;
  Word port;
  std::vector<Byte> data;
  std::uint32_t tick;  // virtual tick of the hand-over
  std::uint32_t Cmd() const { return data.size() >= 4 ? U32At(data, 0) : 0; }
};

// Session object on a scratch program folder, the manual loop on the
// virtual clock, and the captured log.
class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    fixture::CopyAppDir(dir.path());
    plat::ClearPathCache();
    session = std::make_unique<TCommon>(dir.app());
  }
  void TearDown() override {
    session.reset();
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
    // Secrets never reach a log line.
    for (const auto& l : log.Lines())
      for (const auto& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
  }
  static void Tick() { manualpump::Tick(); }
  static bool PumpUntil(const std::function<bool()>& done, int real_ms = 5000) {
    return manualpump::PumpUntil(done, real_ms);
  }
  static void PumpFor(int real_ms) { manualpump::PumpFor(real_ms); }

  TLogCapture log;
  fixture::TempDir dir;
  std::unique_ptr<TCommon> session;
  std::vector<std::string> secrets;
};

// ===== Hall =====================================================================

class HallTest : public NetFixture {
 protected:
  static void STDCALL OnPack(void* Data, Cardinal IP, Word Port, const void* Buf, Integer Size) {
    auto* self = static_cast<HallTest*>(Data);
    const auto* b = static_cast<const Byte*>(Buf);
    self->got.push_back({IP, Port, std::vector<Byte>(b, b + Size), plat::GetTickCount()});
  }
  // Each test has hall addresses of its own: CTest runs them in parallel.
  void MakeHall(std::vector<const char*> lines) {
    hall = std::make_unique<THallNetMng>(session.get());
    std::vector<Cardinal> ips;
    for (const char* l : lines) ips.push_back(Ip(l));
    hall->SetLines(ips);
    hall->OnPack = &HallTest::OnPack;
    hall->OnPackData = this;
  }
  void TearDown() override {
    hall.reset();
    NetFixture::TearDown();
  }
  bool WaitGot(std::size_t n) {
    return PumpUntil([&] { return got.size() >= n; });
  }
  std::unique_ptr<THallNetMng> hall;
  std::vector<TGot> got;
};

std::vector<Byte> MakeImage() {
  std::vector<Byte> img(TCommon::kDbConfigSize);
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<Byte>((i * 131 + (i >> 9)) & 0xFF);
  return img;
}

TEST_F(HallTest, LineProbePicksTheFirstLineThatAnswers) {
  // Line 41 has no server; line 42 answers 300 ms late; line 43 at once.
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.42:300", "--line", "127.0.0.43"});
  ASSERT_EQ(peer.Port(), 5202);
  MakeHall({"127.0.0.41", "127.0.0.42", "127.0.0.43"});
  for (const char* line : {"127.0.0.41", "127.0.0.42", "127.0.0.43"}) hall->SendPing(Ip(line));
  ASSERT_TRUE(WaitGot(2));
  EXPECT_EQ(got[0].ip, Ip("127.0.0.43"));
  EXPECT_EQ(got[1].ip, Ip("127.0.0.42"));
  for (auto& g : got) {
    EXPECT_EQ(g.Cmd(), 49002u);
    ASSERT_EQ(g.data.size(), 20u);
    EXPECT_EQ(g.data[16], g.ip >> 24);  // the line code: last byte of its address
    EXPECT_EQ(g.port, 5202);
  }
  // Each probe carried the sender's tick at 12 and nothing else.
  auto probes = peer.Received(49001);
  ASSERT_EQ(probes.size(), 2u);
  for (auto& p : probes) {
    EXPECT_NE(p.find("\"errors\": []"), std::string::npos) << p;
    EXPECT_NE(p.find("\"tick\": 5000"), std::string::npos) << p;
  }
}

TEST_F(HallTest, LoginFetchesTheImageAndEntersARoom) {
  const std::string pass = "口令pw";  // code page 936 on the wire
  const std::vector<Byte> image = MakeImage();
  fixture::WriteFile(dir.path() / "image.bin", std::string(image.begin(), image.end()));
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.47", "--user", "10001", "--password", pass,
                                   "--session-key", "777", "--image",
                                   (dir.path() / "image.bin").string(), "--room-server",
                                   "127.0.0.51:40123"});
  secrets = {pass, sFunc.Md5(plat::ToAnsi(plat::FromUtf8(pass)))};
  MakeHall({"127.0.0.47"});
  hall->ServerIP = Ip("127.0.0.47");
  session->UserID = 10001;

  // A wrong password is refused by the server; the right one accepted.
  hall->SendLogin(10001, u"wrong");
  ASSERT_TRUE(WaitGot(1));
  ASSERT_EQ(got[0].Cmd(), 10104u);
  EXPECT_EQ(got[0].data[12], 1);
  hall->SendLogin(10001, plat::FromUtf8(pass));
  ASSERT_TRUE(WaitGot(2));
  ASSERT_EQ(got[1].Cmd(), 10104u);
  ASSERT_EQ(got[1].data.size(), 176u);
  EXPECT_EQ(got[1].data[12], 0);
  EXPECT_EQ(U32At(got[1].data, 13), 10001u);
  session->SessionKey = U32At(got[1].data, 172);
  EXPECT_EQ(session->SessionKey, 777u);
  auto logins = peer.Received(10103);
  ASSERT_EQ(logins.size(), 2u);
  for (auto& l : logins) EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;
  EXPECT_NE(logins[1].find("\"accepted\": true"), std::string::npos);

  // The room configuration image: 16-byte head, then the zlib stream.
  hall->SendGetDbConfig();
  ASSERT_TRUE(WaitGot(3));
  ASSERT_EQ(got[2].Cmd(), 32002u);
  const std::uint32_t n = U32At(got[2].data, 12);
  ASSERT_EQ(got[2].data.size(), 16u + n);
  std::vector<Byte> out(image.size() + 16);
  uLongf out_len = out.size();
  ASSERT_EQ(uncompress(out.data(), &out_len, got[2].data.data() + 16, n), Z_OK);
  out.resize(out_len);
  EXPECT_EQ(out, image);
  ASSERT_EQ(peer.Received(32001).size(), 1u);
  EXPECT_NE(peer.Received(32001)[0].find("\"errors\": []"), std::string::npos);

  hall->SendEnterRoom(7, 501);
  ASSERT_TRUE(WaitGot(4));
  ASSERT_EQ(got[3].Cmd(), 10112u);
  ASSERT_EQ(got[3].data.size(), 32u);
  EXPECT_EQ(U32At(got[3].data, 16), 501u);
  Cardinal room_ip;
  std::memcpy(&room_ip, got[3].data.data() + 24, 4);
  EXPECT_EQ(room_ip, Ip("127.0.0.51"));
  EXPECT_EQ(got[3].data[28] | (got[3].data[29] << 8), 40123);
  auto enter = peer.Received(10111);
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_NE(enter[0].find("\"errors\": []"), std::string::npos) << enter[0];
  EXPECT_NE(enter[0].find("\"line_code\": 7"), std::string::npos);
}

TEST_F(HallTest, AnswersOnlyFromTheirLineAndOnlyWhenAsked) {
  // 48 is the selected line, 49 another configured line, 50 no line at all.
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.49", "--line", "127.0.0.48", "--line",
                                   "127.0.0.50", "--password", "pw"});
  MakeHall({"127.0.0.48", "127.0.0.49"});
  hall->ServerIP = Ip("127.0.0.48");
  const std::string to = "\"to\": \"127.0.0.1:" + std::to_string(hall->LocalPort()) + "\"";
  std::string login(176 * 2, '0');
  login.replace(0, 8, "78270000");  // 10104
  std::string probe(40, '0');
  probe.replace(0, 8, "6abf0000");  // 49002

  // A login answer nobody asked for, and probe answers from a stranger.
  peer.Control("{\"push\": \"raw\", \"line\": \"127.0.0.48\", \"hex\": \"" + login + "\", " + to + "}");
  peer.Control("{\"push\": \"raw\", \"line\": \"127.0.0.50\", \"hex\": \"" + probe + "\", " + to + "}");
  peer.Control("{\"push\": \"raw\", \"line\": \"127.0.0.49\", \"hex\": \"" + probe + "\", " + to + "}");
  ASSERT_TRUE(WaitGot(1));
  PumpFor(150);
  ASSERT_EQ(got.size(), 1u);  // only the probe answer of the configured line 49
  EXPECT_EQ(got[0].ip, Ip("127.0.0.49"));
  EXPECT_EQ(got[0].Cmd(), 49002u);
  EXPECT_GE(log.Count("hall: dropped"), 1u);

  // While a login is out: one answer of the selected line is taken, one
  // from another line is not, and a second copy is not either.
  hall->SendLogin(10001, u"pw");
  ASSERT_TRUE(peer.WaitReceived(10103, 1, 3000, [] { Tick(); }));
  peer.Control("{\"push\": \"raw\", \"line\": \"127.0.0.49\", \"hex\": \"" + login + "\", " + to + "}");
  PumpFor(100);
  EXPECT_EQ(got.size(), 2u);  // the server's own answer
  peer.Control("{\"push\": \"raw\", \"line\": \"127.0.0.48\", \"hex\": \"" + login + "\", " + to + "}");
  PumpFor(100);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].ip, Ip("127.0.0.48"));
  EXPECT_EQ(got[1].Cmd(), 10104u);
}

TEST_F(HallTest, RegistrationAndProfileTextsAreCutOnCharacters) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.46", "--user", "10001"});
  MakeHall({"127.0.0.46"});
  hall->ServerIP = Ip("127.0.0.46");
  // 16 two-byte characters: 32 bytes in code page 936, cut to 30 (15
  // whole characters), never inside one.
  const UnicodeString nick = plat::FromUtf8("一二三四五六七八九十一二三四五六");
  hall->SendRegister(1, nick, u"pw", u"a@b.example");
  ASSERT_TRUE(WaitGot(1));
  ASSERT_EQ(got[0].Cmd(), 20102u);
  EXPECT_EQ(U32At(got[0].data, 13), 10002u);
  auto reg = peer.Received(20101);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_NE(reg[0].find("\"errors\": []"), std::string::npos) << reg[0];
  EXPECT_NE(reg[0].find("\"nick\": \"一二三四五六七八九十一二三四五\""), std::string::npos) << reg[0];
  EXPECT_NE(reg[0].find("\"sex\": 1"), std::string::npos);

  // The own profile as the server has it goes back with a password change.
  hall->SendGetUserInfo(10001);
  ASSERT_TRUE(WaitGot(2));
  ASSERT_EQ(got[1].Cmd(), 10105u);
  ASSERT_EQ(got[1].data.size(), 548u);
  std::vector<Byte> profile(got[1].data.begin() + 12, got[1].data.end());
  hall->SendSaveUserInfo(profile.data(), static_cast<Integer>(profile.size()), true, u"old",
                         plat::FromUtf8("新密码"));
  hall->SendGetUserInfo(30002);
  ASSERT_TRUE(peer.WaitReceived(10105, 2, 3000, [] { Tick(); }));
  auto save = peer.Received(10107);
  ASSERT_EQ(save.size(), 1u);
  EXPECT_NE(save[0].find("\"errors\": []"), std::string::npos) << save[0];
  EXPECT_NE(save[0].find("\"change\": 1, \"pass_a\": \"old\", \"pass_b\": \"新密码\""),
            std::string::npos)
      << save[0];
  EXPECT_NE(peer.Received(10105)[1].find("\"asked\": 30002"), std::string::npos);
}

TEST_F(HallTest, KeepAliveEveryTenSecondsOnlyWithASessionAndFiveLogouts) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.45", "--session-key", "0"});
  MakeHall({"127.0.0.45"});
  hall->ServerIP = Ip("127.0.0.45");
  session->UserID = 10001;
  // A keep-alive leaves the socket within the loop's turn that sends it,
  // and what the client sends afterwards reaches the peer behind it: once
  // a later request has been reported, every keep-alive sent before it has
  // been too. The clock stands still while the peer reports.
  std::size_t marks = 0;
  auto sent_so_far = [&] {
    hall->SendGetUserInfo(30002);
    return peer.WaitReceived(10105, ++marks, 3000);
  };
  // Created at tick 5000: checks at 15001 and 25002 find no session key.
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(25000);
  ASSERT_TRUE(sent_so_far());
  EXPECT_EQ(peer.Received(10123).size(), 0u);

  session->SessionKey = 777;
  loop.RunFor(5002);  // 10,000 ms after the last check: not yet
  ASSERT_TRUE(sent_so_far());
  EXPECT_EQ(peer.Received(10123).size(), 0u);
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(10123, 1, 3000));
  loop.RunFor(10000);
  ASSERT_TRUE(sent_so_far());
  EXPECT_EQ(peer.Received(10123).size(), 1u);
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(10123, 2, 3000));

  hall->SendLogout();
  ASSERT_TRUE(peer.WaitReceived(10121, 5, 3000));
  plat::GuiManualLoop().RunFor(2000);  // time for resends, were there any
  PumpFor(200);
  EXPECT_EQ(peer.Received(10121).size(), 5u);
  // The peer checks user and key against the session it knows (key 0), so
  // the records are decoded; the keys are what the client held.
  for (auto& l : peer.Find({"RECV {\"cmd\": 1012"})) EXPECT_NE(l.find("\"key\": 777"), std::string::npos) << l;
}

// ===== Room =====================================================================

class RoomTest : public NetFixture {
 protected:
  void OnPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
    const auto* b = static_cast<const Byte*>(Buf);
    got.push_back({IP, Port, std::vector<Byte>(b, b + Size), plat::GetTickCount()});
  }
  void MakeRoom(const char* ip, int port) {
    room = std::make_unique<TRoom3NetMng>(session.get());
    room->SetOnPack(MakeMethod<&RoomTest::OnPack>(this));
    room->UserID = 10001;
    room->ServerIP = Ip(ip);
    room->RoomID = 501;
    room->ServerPort = static_cast<Word>(port);
    room->SetActive(false);
    room->SetActive(true);
  }
  // Room login and the start-up exchange as the room window runs it.
  void Enter() {
    room->SendRoomLogin(u"secret", false, false);
    ASSERT_TRUE(WaitGot(1));
    ASSERT_EQ(got[0].Cmd(), 30102u);
    ASSERT_EQ(got[0].data.size(), 1342u);
    ASSERT_EQ(got[0].data[1341], 0);
    room->SessionKey = U32At(got[0].data, 12);
    room->SendGetWelcome();
    ASSERT_TRUE(WaitGot(2));
    room->SendGetUserList();
    ASSERT_TRUE(WaitGot(3));
    room->SendGetMicState();
    ASSERT_TRUE(WaitGot(4));
  }
  void TearDown() override {
    room.reset();
    NetFixture::TearDown();
  }
  bool WaitGot(std::size_t n, int ms = 5000) {
    return PumpUntil([&] { return got.size() >= n; }, ms);
  }
  std::unique_ptr<TRoom3NetMng> room;
  std::vector<TGot> got;
};

TEST_F(RoomTest, LoginUserListAndChatBothWays) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.51:0", "--users", "3"});
  secrets = {"secret", sFunc.Md5("secret")};
  MakeRoom("127.0.0.51", peer.Port());
  Enter();
  EXPECT_EQ(room->SessionKey, 9090u);
  EXPECT_EQ(got[1].Cmd(), 30106u);
  ASSERT_EQ(got[2].Cmd(), 31012u);
  EXPECT_EQ(got[2].data[12] | (got[2].data[13] << 8), 4);
  EXPECT_EQ(got[2].data.size(), 14u + 4 * 129);
  EXPECT_EQ(got[3].Cmd(), 31023u);
  for (unsigned cmd : {30101u, 30105u, 31101u, 31022u}) {
    auto r = peer.Received(cmd);
    ASSERT_EQ(r.size(), 1u) << cmd;
    EXPECT_NE(r[0].find("\"errors\": []"), std::string::npos) << r[0];
  }

  // A 480-unit chat line, checked field by field by the server; an 801-unit
  // one is never sent.
  std::u16string text = u"<0 n=\"宋体\" s=\"10\" c=\"#000000\"/><1 t=\"";
  while (text.size() < 476) text += u"聊天abc";
  text.resize(476);
  text += u"\"/>x";
  ASSERT_EQ(text.size(), 480u);
  room->SendChat(20001, text, 1, 0, 1, 1);
  room->SendChat(0, std::u16string(801, u'a'), 1, 0, 0, 0);
  room->SendChat(0, u"end", 1, 0, 0, 0);
  ASSERT_TRUE(peer.WaitReceived(33001, 2, 3000, [] { Tick(); }));
  PumpFor(100);
  auto chats = peer.Received(33001);
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_NE(chats[0].find("\"size\": 998"), std::string::npos) << chats[0];
  EXPECT_NE(chats[0].find("\"errors\": []"), std::string::npos) << chats[0];
  EXPECT_NE(chats[0].find("\"text\": " + JsonText(plat::ToUtf8(text))), std::string::npos);
  EXPECT_NE(chats[0].find("\"target\": 20001, \"public\": 1, \"kind\": 0, \"private\": 1, "
                          "\"auto_reply\": 1, \"units\": 480"),
            std::string::npos)
      << chats[0];
  EXPECT_NE(chats[1].find("\"size\": 44"), std::string::npos);
  EXPECT_NE(chats[1].find("\"text\": \"end\""), std::string::npos);

  // A chat line pushed by the server reaches the dispatcher.
  peer.Control("{\"push\": \"chat\", \"from\": 20002, \"text\": \"<0/><1 t=\\\"你好\\\"/>\"}");
  ASSERT_TRUE(WaitGot(5));
  ASSERT_EQ(got[4].Cmd(), 33001u);
  EXPECT_EQ(U32At(got[4].data, 12), 20002u);
  const std::uint32_t n = U32At(got[4].data, 32);
  ASSERT_EQ(got[4].data.size(), 2u * n + 38);
  std::u16string back(n, u'\0');
  for (std::uint32_t i = 0; i < n; ++i)
    back[i] = static_cast<char16_t>(got[4].data[36 + 2 * i] | (got[4].data[37 + 2 * i] << 8));
  EXPECT_EQ(back, u"<0/><1 t=\"你好\"/>");
}

TEST_F(RoomTest, PushedPacketsReachTheDispatcherOnePerTickInOrder) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.52:0"});
  MakeRoom("127.0.0.52", peer.Port());
  Enter();
  got.clear();
  // The three pushes pile up in the queue before any tick runs: the peer
  // has sent all three and the receive thread has queued them.
  peer.Control("{\"push\": \"arrive\", \"users\": [[30001, \"甲\"], [30002, \"乙\"]]}");
  peer.Control("{\"push\": \"leave\", \"user\": 30001}");
  peer.Control("{\"push\": \"kick\", \"actor\": 20000, \"target\": 10001}");
  ASSERT_TRUE(manualpump::WaitReal([&] { return peer.Find({"SENT "}).size() >= 3; }));
  ASSERT_TRUE(manualpump::WaitReal([&] { return room->QueuedCount() >= 3; }))
      << room->QueuedCount() << " of the 3 pushes queued";
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(WaitGot(3));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Cmd(), 31013u);
  EXPECT_EQ(got[0].data.size(), 14u + 2 * 129);
  EXPECT_EQ(got[1].Cmd(), 31014u);
  EXPECT_EQ(U32At(got[1].data, 12), 30001u);
  EXPECT_EQ(got[2].Cmd(), 34001u);
  EXPECT_EQ(got[2].data[12], 8);
  EXPECT_EQ(U32At(got[2].data, 21), 10001u);
  EXPECT_EQ(got[1].tick - got[0].tick, 1u);
  EXPECT_EQ(got[2].tick - got[1].tick, 1u);
}

TEST_F(RoomTest, ForeignSourcesAreDroppedAndLoggedSparingly) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.53:0"});
  TNetPeer other("room_server.py", {"--bind", "127.0.0.53:0"});  // same address, other port
  MakeRoom("127.0.0.53", peer.Port());
  Enter();
  got.clear();
  const std::string to = "\"to\": \"127.0.0.1:" + std::to_string(room->LocalPort()) + "\"";
  other.Control("{\"push\": \"chat\", \"text\": \"spoof\", " + to + "}");
  PumpFor(300);
  EXPECT_TRUE(got.empty());

  // What reaches the receive callback from a wrong port is logged, at most
  // once a second, with a count of what was held back.
  const Byte chat[44] = {0xE9, 0x80};
  for (int i = 0; i < 50; ++i)
    TRoom3NetMng::OnTransportPack(room.get(), Ip("127.0.0.53"), static_cast<Word>(other.Port()), chat,
                                  sizeof chat);
  const std::string line = "Error IP aip:127.0.0.53 proxyip:127.0.0.53 aport:" +
                           std::to_string(other.Port()) + " ProxyPort:" +
                           std::to_string(peer.Port()) + " lPort:" + std::to_string(room->LocalPort());
  EXPECT_EQ(log.Count(line), 1u);
  plat::AdvanceVirtualClock(1000);
  TRoom3NetMng::OnTransportPack(room.get(), Ip("127.0.0.53"), static_cast<Word>(other.Port()), chat,
                                sizeof chat);
  EXPECT_EQ(log.Count(line), 2u);
  EXPECT_EQ(log.Count("49 more datagrams"), 1u);
  PumpFor(50);
  EXPECT_TRUE(got.empty());
}

TEST_F(RoomTest, AHandlerThatThrowsLosesOnlyItsOwnPacket) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.57:0"});
  MakeRoom("127.0.0.57", peer.Port());
  Enter();
  got.clear();
  struct TThrower {
    std::vector<std::uint32_t> seen;
    void OnPack(Cardinal, Word, const void* Buf, Integer) {
      std::uint32_t cmd;
      std::memcpy(&cmd, Buf, 4);
      seen.push_back(cmd);
      if (seen.size() == 1) throw std::runtime_error("handler failed");
    }
  } thrower;
  room->SetOnPack(MakeMethod<&TThrower::OnPack>(&thrower));
  peer.Control("{\"push\": \"leave\", \"user\": 30001}");
  peer.Control("{\"push\": \"leave\", \"user\": 30002}");
  ASSERT_TRUE(PumpUntil([&] { return thrower.seen.size() >= 2; }));
  PumpFor(50);
  EXPECT_EQ(thrower.seen, (std::vector<std::uint32_t>{31014, 31014}));
}

TEST_F(RoomTest, MessagesBeyondTheOldBufferArriveWhole) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.54:0"});
  MakeRoom("127.0.0.54", peer.Port());
  Enter();
  got.clear();
  peer.Control("{\"push\": \"big\", \"size\": 80000}");
  ASSERT_TRUE(WaitGot(1, 10000));
  ASSERT_EQ(got[0].data.size(), 80000u);
  EXPECT_EQ(got[0].Cmd(), 35009u);
  bool same = true;
  for (std::size_t i = 12; i < got[0].data.size(); ++i) same = same && got[0].data[i] == ((i * 7) & 0xFF);
  EXPECT_TRUE(same);
}

TEST_F(RoomTest, KeepAliveEveryTenSecondsAndTwentyOneLeaves) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.55:0"});
  MakeRoom("127.0.0.55", peer.Port());
  // Created at tick 5000; the first keep-alive is due once the session
  // key is set and more than 10,000 ms have passed.
  Enter();
  auto& loop = plat::GuiManualLoop();
  const std::uint32_t entered = plat::GetTickCount();
  ASSERT_LT(entered, 15000u);
  // A keep-alive leaves the socket within the loop's turn that sends it,
  // and what the client sends afterwards reaches the peer behind it: once
  // a later request has been reported, every keep-alive sent before it has
  // been too. The clock stands still while the peer reports.
  std::size_t marks = 0;
  auto sent_so_far = [&] {
    room->SendGetUserInfo(30002);
    return peer.WaitReceived(10105, ++marks, 3000);
  };
  loop.RunFor(15000 - entered);
  ASSERT_TRUE(sent_so_far());
  EXPECT_EQ(peer.Received(30104).size(), 0u);
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(30104, 1, 3000));
  loop.RunFor(10000);
  ASSERT_TRUE(sent_so_far());
  EXPECT_EQ(peer.Received(30104).size(), 1u);
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(30104, 2, 3000));
  for (auto& l : peer.Received(30104)) EXPECT_NE(l.find("\"errors\": []"), std::string::npos) << l;

  room->SendLeaveRoom();
  room->SetActive(false);
  ASSERT_TRUE(peer.WaitReceived(30103, 21, 3000));
  plat::GuiManualLoop().RunFor(3000);
  PumpFor(200);
  EXPECT_EQ(peer.Received(30103).size(), 21u);
}

TEST_F(RoomTest, RequestLayouts) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.56:0"});
  MakeRoom("127.0.0.56", peer.Port());
  Enter();
  room->SendRoomCmd(8, 30001, 0, 0);
  EXPECT_TRUE(room->SendBatchGive(12, 3, {30001, 30002, 30003}));
  std::vector<Cardinal> many(TRoom3NetMng::kMaxBatchUsers + 1, 30001);
  EXPECT_FALSE(room->SendBatchGive(12, 1, many));
  EXPECT_EQ(log.Count("batch give to 2553 users refused"), 1u);
  many.pop_back();
  EXPECT_TRUE(room->SendBatchGive(12, 1, many));
  room->SendAddFavorite();
  room->SendGetUserInfo(30002);
  ASSERT_TRUE(peer.WaitReceived(41037, 2, 5000, [] { Tick(); }));
  ASSERT_TRUE(peer.WaitReceived(10105, 1, 3000, [] { Tick(); }));

  auto cmd = peer.Received(34001);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_NE(cmd[0].find("\"size\": 33"), std::string::npos);
  EXPECT_NE(cmd[0].find("\"errors\": []"), std::string::npos) << cmd[0];
  EXPECT_NE(cmd[0].find("\"code\": 8"), std::string::npos);
  EXPECT_NE(cmd[0].find("\"target\": 30001"), std::string::npos);
  auto batch = peer.Received(41037);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_NE(batch[0].find("\"size\": 42"), std::string::npos);
  EXPECT_NE(batch[0].find("\"ids\": [30001, 30002, 30003]"), std::string::npos);
  EXPECT_NE(batch[1].find("\"size\": 10238"), std::string::npos);
  for (auto& b : batch) EXPECT_NE(b.find("\"errors\": []"), std::string::npos);
  auto fav = peer.Received(48001);
  ASSERT_EQ(fav.size(), 1u);
  EXPECT_NE(fav[0].find("\"value\": 501"), std::string::npos);
  EXPECT_NE(peer.Received(10105)[0].find("\"value\": 30002"), std::string::npos);
}

}  // namespace

namespace {

// A leave notice (31014) of room 501 for user, as the room server sends it.
std::vector<Byte> LeaveNotice(Cardinal user) {
  std::vector<Byte> m(16, 0);
  for (int i = 0; i < 4; ++i) {
    m[std::size_t(i)] = Byte(31014u >> (8 * i));
    m[std::size_t(8 + i)] = Byte(501u >> (8 * i));
    m[std::size_t(12 + i)] = Byte(user >> (8 * i));
  }
  return m;
}

TEST_F(RoomTest, SwitchedOffItDropsWhatWaitsAndKeepsSilentUntilSwitchedOn) {
  TNetPeer peer("room_server.py", {"--bind", "127.0.0.58:0"});
  MakeRoom("127.0.0.58", peer.Port());
  Enter();
  ASSERT_LT(plat::GetTickCount(), 15000u) << "no keep-alive was due yet";
  got.clear();
  const Cardinal server = Ip("127.0.0.58");
  const Word server_port = static_cast<Word>(peer.Port());
  auto deliver = [&](Cardinal user) {
    const std::vector<Byte> m = LeaveNotice(user);
    TRoom3NetMng::OnTransportPack(room.get(), server, server_port, m.data(), static_cast<Integer>(m.size()));
  };

  // The server's pushes are on their way and no tick has handed anything
  // over; three notices are certainly waiting in the queue.
  peer.Control("{\"push\": \"kick\", \"actor\": 20000, \"target\": 10001}");
  peer.Control("{\"push\": \"chat\", \"from\": 20002, \"text\": \"before\"}");
  ASSERT_TRUE(manualpump::WaitReal([&] { return peer.Find({"SENT "}).size() >= 2; }));
  for (Cardinal user : {77001u, 77002u, 77003u}) deliver(user);

  room->SetActive(false);
  EXPECT_FALSE(room->Active);
  // What reaches the receive callback while it is off is dropped as well.
  deliver(77004);

  // More than two keep-alive periods pass with a session key set.
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(25000);
  PumpFor(300);
  EXPECT_TRUE(got.empty()) << got.size() << " packets handed over while off, the first " << got[0].Cmd();
  EXPECT_EQ(peer.Received(30104).size(), 0u);

  // On again: a new port, a new login, and the server's packets arrive;
  // nothing from before comes with them, not even what came in just
  // before the switch-on with no tick in between.
  deliver(77005);
  const std::uint32_t on = plat::GetTickCount();
  room->SetActive(true);
  EXPECT_TRUE(room->Active);
  // The keep-alive runs again, a full period after the switch-on.
  loop.RunFor(10000);
  // (the loop stands still while the peer has time to report)
  EXPECT_FALSE(manualpump::WaitReal([&] { return !peer.Received(30104).empty(); }, 200))
      << "at " << plat::GetTickCount() - on << " ms after the switch-on";
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(30104, 1, 3000));
  EXPECT_EQ(peer.Received(30104).size(), 1u);

  Enter();
  peer.Control("{\"push\": \"chat\", \"from\": 20002, \"text\": \"again\"}");
  ASSERT_TRUE(WaitGot(5));
  PumpFor(100);
  std::vector<std::uint32_t> cmds;
  for (const TGot& g : got) cmds.push_back(g.Cmd());
  EXPECT_EQ(cmds, (std::vector<std::uint32_t>{30102, 30106, 31012, 31023, 33001}));
  ASSERT_EQ(got.back().data.size(), 38u + 2 * 5);
  EXPECT_EQ(got.back().data[36], 'a');
}

}  // namespace
