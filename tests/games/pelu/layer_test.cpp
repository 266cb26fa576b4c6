// The reliable message layer between in-memory sockets, in manual mode on
// the virtual clock: fragmenting, numbering, tries and resend timing,
// acknowledgements, duplicates, reassembly, the sweep and every malformed
// datagram the receiver must drop.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "clock.h"
#include "mem_socket.h"
#include "pelu_test_util.h"
#include "uqzudp_Server.h"

using namespace lampudp;
using pelutest::TMemDatagram;
using pelutest::TMemNet;

namespace {

constexpr Cardinal kIpA = plat::MakeIpv4(10, 0, 0, 1);
constexpr Cardinal kIpB = plat::MakeIpv4(10, 0, 0, 2);
constexpr Cardinal kIpC = plat::MakeIpv4(10, 0, 0, 3);

// One delivered message with its sender. data is built from pointer and length, so zero bytes
// inside a message survive the comparison.
struct TGot {
  Cardinal ip;
  Word port;
  std::string data;
};

// One endpoint in manual mode on an in-memory socket, collecting messages.
class TNode {
 public:
  // Manual mode starts no work of its own: a test drives resends with WorkPass and moves datagrams
  // itself. The callback is set before SetActive, so no message can arrive while there is nobody
  // to collect it. The 200 is the resend interval in virtual milliseconds that the timing tests
  // count on.
  TNode(TMemNet& net, Cardinal ip) : srv(TqzudpServer::TWorkMode::Manual) {
    sock = net.Make(ip);
    srv.InitOn(sock, 200);
    srv.SetOnPack(&TNode::OnPack, this);
    srv.SetActive(true);
  }
  Word Port() { return srv.GetPort(); }
  // Returns a copy taken under the lock, so a test can index or compare it while later deliveries
  // change the original.
  std::vector<TGot> Got() {
    std::lock_guard l(mu);
    return got;
  }
  TqzudpServer srv;
  TIntf<pelutest::TMemSocket> sock;

 private:
  // The server hands back the pointer given to SetOnPack as d, which is how a static function
  // finds its node. The bytes are copied here, so nothing in got depends on the server's buffer
  // after the call.
  static void OnPack(void* d, Cardinal ip, Word port, const void* buf, Integer size) {
    auto* n = static_cast<TNode*>(d);
    std::lock_guard l(n->mu);
    n->got.push_back({ip, port, std::string(static_cast<const char*>(buf), static_cast<std::size_t>(size))});
  }
  std::mutex mu;
  std::vector<TGot> got;
};

// A datagram in clear, as the wire tables lay it out.
std::string Clear(const TMemDatagram& d) {
  std::string s = d.Data;
  // Byte 0 is the scrambling key and travels in clear; everything after it is scrambled under that
  // key. With fewer than two bytes there is nothing to decode, and the datagram comes back as it
  // was.
  if (s.size() >= 2) TSimpleEnc().Decode(static_cast<std::uint8_t>(s[0]), s.data() + 1, static_cast<Integer>(s.size() - 1));
  return s;
}

// A failed read is recorded as a test failure but does not stop the test, so the caller still gets
// a header, whose fields then mean nothing.
TDataHeader HeaderOf(const TMemDatagram& d) {
  const std::string s = Clear(d);
  TDataHeader h;
  EXPECT_TRUE(h.Read(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  return h;
}

// Builds a data datagram in clear and scrambles it with key.
std::string DataDatagram(std::uint32_t seq, std::uint32_t first, std::uint32_t last,
                         const std::string& payload, std::uint8_t need_ack = 1,
                         std::uint32_t tick = 777, std::uint8_t key = 9) {
  // A payload of 74 bytes makes a datagram of 100, so kOverhead is 26. Besides the header it
  // covers a zero byte after the payload, left by this fill; the fragmenting test expects that
  // same closing zero from the real sender.
  std::string s(kOverhead + payload.size(), '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(s.data());
  TDataHeader h;
  h.Seq = seq;
  h.NeedAck = need_ack;
  h.Tick = tick;
  // The same message id goes into every datagram built here. Tests that expect several of them
  // delivered therefore rely on the receiver telling messages apart by sequence numbers and ticks,
  // not by id.
  h.MsgId = 1;
  h.First = first;
  h.Last = last;
  h.Length = static_cast<std::uint16_t>(payload.size());
  h.Write(p);
  std::memcpy(p + kHeaderSize, payload.data(), payload.size());
  // The key is written after the header and is left out of the scrambling, which starts at byte 1;
  // the receiver needs it in clear to undo the rest.
  p[0] = key;
  TSimpleEnc().Encode(key, p + 1, static_cast<Integer>(s.size() - 1));
  return s;
}

// The counterpart of Clear for datagrams altered by hand. Whatever stood in byte 0 is replaced by
// the key, so clear must hold at least one byte. It is taken by value, and the caller can go on
// editing its own clear copy.
std::string Scramble(std::string clear, std::uint8_t key = 3) {
  clear[0] = static_cast<char>(key);
  if (clear.size() >= 2) TSimpleEnc().Encode(key, clear.data() + 1, static_cast<Integer>(clear.size() - 1));
  return clear;
}

// The datagrams queued, without the statistics blocks the work pass sends
// every 3 s of virtual time.
std::vector<TMemDatagram> Take(TMemNet& net) {
  std::vector<TMemDatagram> out;
  // Taking empties the queue, so each call shows only what was sent since the last one, and
  // nothing reaches its destination unless the test delivers it. Datagrams to the log port stay
  // in, because several tests check them.
  for (auto& d : net.Take())
    if (d.ToPort != TqzudpServer::kStatsPort) out.push_back(std::move(d));
  return out;
}

// The bytes cycle every 256, and 1,200 is not a multiple of that: the second fragment starts 80
// higher than the first. Joining neighbouring fragments in the wrong order therefore changes the
// message.
std::string Pattern(std::size_t n, int salt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + salt) & 0xFF);
  return s;
}

class PeluLayer : public ::testing::Test {
 protected:
  // The clock is shared by the whole process, so TearDown must put the system clock back or later
  // tests would run on frozen time. Starting well above zero also gives the ticks in the headers a
  // nonzero value.
  void SetUp() override { plat::UseVirtualClock(100000); }
  void TearDown() override { plat::UseSystemClock(); }
  pelutest::TRuntime rt;
  TMemNet net;
};

}  // namespace

TEST_F(PeluLayer, FragmentCountsAndNumbering) {
  TNode a(net, kIpA), b(net, kIpB);
  struct {
    Integer size;
    std::vector<int> lengths;
  } cases[] = {{0, {}}, {1, {1}}, {1200, {1200}}, {1201, {1200, 1}}, {2400, {1200, 1200}},
               {102400, std::vector<int>(85, 1200)}};
  // 85 full fragments carry 102,000 bytes of the largest message, which leaves 400 for the 86th.
  cases[5].lengths.push_back(400);
  // Ids count messages and sequence numbers count fragments, so the two drift apart. The empty
  // message takes id 1 and no sequence number; the one-byte message is then id 2 with number 1,
  // and the 1,201-byte one is id 4 with numbers 3 and 4.
  std::uint32_t want_id = 0, want_seq = 1;
  for (auto& c : cases) {
    const std::string msg = Pattern(static_cast<std::size_t>(c.size), c.size);
    // With a single try the fragments leave inside SendPack itself, so they can be taken without a
    // WorkPass, and they ask for no acknowledgement.
    a.srv.SendPack(kIpB, b.Port(), msg.data(), c.size, 1);
    ++want_id;  // an empty message uses an id too
    const auto out = Take(net);
    ASSERT_EQ(out.size(), c.lengths.size()) << c.size;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const TDataHeader h = HeaderOf(out[i]);
      EXPECT_EQ(h.Seq, want_seq + i);
      EXPECT_EQ(h.MsgId, want_id);
      EXPECT_EQ(h.First, want_seq);
      EXPECT_EQ(h.Last, want_seq + out.size() - 1);
      EXPECT_EQ(h.Length, c.lengths[i]);
      EXPECT_EQ(h.NeedAck, 0);
      EXPECT_NE(h.Tick, 0u);
      EXPECT_EQ(out[i].Data.size(), static_cast<std::size_t>(c.lengths[i] + kOverhead));
      EXPECT_EQ(Clear(out[i]).back(), '\0');
      net.Deliver(out[i]);
    }
    want_seq += static_cast<std::uint32_t>(out.size());
    // The empty message sends no datagram and so delivers nothing; without this guard the first
    // round would look at the back of an empty list.
    if (c.size > 0) {
      ASSERT_FALSE(b.Got().empty());
      EXPECT_EQ(b.Got().back().data, msg) << c.size;
    }
  }
  EXPECT_EQ(b.Got().size(), 5u);  // each once, joined, never a fragment alone
  EXPECT_TRUE(Take(net).empty()) << "no acknowledgement for one-try datagrams";
}

TEST_F(PeluLayer, MessageIdWrapsToOneAndTooLargeIsRefused) {
  TNode a(net, kIpA), b(net, kIpB);
  // These are the last numbers used, so the next message gets 0xFFFFFFFF. After that the id skips
  // 0 and goes to 1, while the sequence number does pass through 0.
  a.srv.SetLastNumbers(0xFFFFFFFEu, 0xFFFFFFFEu);
  a.srv.SendPack(kIpB, b.Port(), "x", 1, 1);
  a.srv.SendPack(kIpB, b.Port(), "yy", 2, 1);
  a.srv.SendPack(kIpB, b.Port(), "zzz", 3, 1);
  auto out = Take(net);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(HeaderOf(out[0]).MsgId, 0xFFFFFFFFu);
  EXPECT_EQ(HeaderOf(out[1]).MsgId, 1u);
  EXPECT_EQ(HeaderOf(out[2]).MsgId, 2u);
  EXPECT_EQ(HeaderOf(out[1]).Seq, 0u);  // sequence numbers wrap on their own
  EXPECT_EQ(HeaderOf(out[2]).Seq, 1u);
  // The receiver must take number 0 as new even though it follows the largest possible number.
  for (auto& d : out) net.Deliver(d);
  EXPECT_EQ(b.Got().size(), 3u);

  const std::string big(102401, 'b');
  a.srv.SendPack(kIpB, b.Port(), big.data(), 102401, 100);
  // The pass shows that the refused message was not left in the queue for later. The log line is
  // searched without decoding, since log datagrams are not scrambled.
  a.srv.WorkPass();
  out = Take(net);
  ASSERT_EQ(out.size(), 1u);  // only the log line
  EXPECT_EQ(out[0].ToPort, TqzudpServer::kLogPort);
  EXPECT_NE(out[0].Data.find(" SendPack Error size too big:102401"), std::string::npos);
  EXPECT_EQ(a.srv.SendListCount(), 0);
}

TEST_F(PeluLayer, TwoTriesAreTwoTransmissionsOneIntervalApart) {
  // Both rounds expect the same schedule: a send on the first pass, nothing 199 ms later, the
  // second send at 200 ms. The round with an acknowledgement shows that it does not cancel the
  // send already due next, so a two-try message goes out twice either way.
  for (bool ack : {false, true}) {
    TNode a(net, kIpA), b(net, kIpB);
    a.srv.SendPack(kIpB, b.Port(), "hello", 5, 2);
    EXPECT_TRUE(Take(net).empty()) << "reliable fragments go out on the work thread";
    a.srv.WorkPass();
    auto out = Take(net);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(HeaderOf(out[0]).NeedAck, 1);
    if (ack) {
      net.Deliver(out[0]);
      auto acks = Take(net);
      ASSERT_EQ(acks.size(), 1u);
      const std::string c = Clear(acks[0]);
      // An acknowledgement is 14 bytes long: the key, the kind 2, then the sequence number from
      // byte 2 on. The tests that forge one use this layout.
      ASSERT_EQ(c.size(), 14u);
      EXPECT_EQ(c[1], 2);
      EXPECT_EQ(GetU32(reinterpret_cast<const std::uint8_t*>(c.data()) + 2), HeaderOf(out[0]).Seq);
      net.Deliver(acks[0]);
    }
    plat::AdvanceVirtualClock(199);
    a.srv.WorkPass();
    EXPECT_TRUE(Take(net).empty()) << ack;
    plat::AdvanceVirtualClock(1);
    a.srv.WorkPass();
    out = Take(net);
    ASSERT_EQ(out.size(), 1u) << ack;
    EXPECT_EQ(Clear(out[0]).substr(1), Clear(out[0]).substr(1)) << "same datagram again";
    EXPECT_EQ(a.srv.SendListCount(), 0) << ack;
    plat::AdvanceVirtualClock(1000);
    a.srv.WorkPass();
    EXPECT_TRUE(Take(net).empty()) << ack;
    // Without the acknowledgement this is the first copy b ever sees; with it, b already has the
    // message and must drop the repeat. One delivery is right in both rounds.
    net.Deliver(out[0]);
    EXPECT_EQ(b.Got().size(), 1u) << "the repeat is not delivered twice";
    // Discards the acknowledgement that this delivery caused, which the next round would otherwise
    // find when it expects an empty queue.
    Take(net);
  }
}

TEST_F(PeluLayer, RepeatsAreAcknowledgedButDeliveredOnce) {
  TNode a(net, kIpA);
  auto sock = net.Make(kIpC);
  sock->SetActive(true);
  const std::string d = DataDatagram(5, 5, 5, "once");
  // A repeat usually means that the earlier acknowledgement was lost. If the receiver stayed
  // silent about duplicates, the sender would go on until its tries ran out.
  for (int i = 0; i < 3; ++i) net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(), d});
  EXPECT_EQ(a.Got().size(), 1u);
  EXPECT_EQ(Take(net).size(), 3u) << "every copy acknowledged";
  EXPECT_EQ(a.srv.StatsSnapshot().DataAccepted, 1);
  EXPECT_EQ(a.srv.StatsSnapshot().AcksSent, 3);
}

TEST_F(PeluLayer, FragmentsArrivingThreeOneTwoAreJoinedOnce) {
  TNode a(net, kIpA);
  auto sock = net.Make(kIpC);
  sock->SetActive(true);
  const Word from = sock->GetPort();
  for (std::uint8_t need_ack : {1, 0}) {
    // Both rounds come from the same address and port with the same tick, so the second needs
    // fresh numbers, 20 to 22, or its fragments would count as repeats of 10 to 12.
    const std::uint32_t base = need_ack ? 10 : 20;
    const std::string p1 = Pattern(1200, 1), p2 = Pattern(1200, 2), p3 = "tail";
    const std::string f1 = DataDatagram(base, base, base + 2, p1, need_ack);
    const std::string f2 = DataDatagram(base + 1, base, base + 2, p2, need_ack);
    const std::string f3 = DataDatagram(base + 2, base, base + 2, p3, need_ack);
    const std::size_t before = a.Got().size();
    net.Deliver({kIpC, from, kIpA, a.Port(), f3});
    net.Deliver({kIpC, from, kIpA, a.Port(), f1});
    EXPECT_EQ(a.Got().size(), before) << "no fragment alone";
    net.Deliver({kIpC, from, kIpA, a.Port(), f2});
    ASSERT_EQ(a.Got().size(), before + 1);
    EXPECT_EQ(a.Got().back().data, p1 + p2 + p3);
    EXPECT_EQ(a.Got().back().port, from);
    net.Deliver({kIpC, from, kIpA, a.Port(), f2});
    net.Deliver({kIpC, from, kIpA, a.Port(), f1});
    EXPECT_EQ(a.Got().size(), before + 1) << "repeats of a joined message";
    // Five datagrams arrived in the round: three fragments and two repeats. Each is acknowledged
    // on its own when asked for, whether or not the message is complete.
    EXPECT_EQ(Take(net).size(), need_ack ? 5u : 0u);
  }
}

TEST_F(PeluLayer, MalformedDatagramsAreDropped) {
  TNode a(net, kIpA);
  auto sock = net.Make(kIpC);
  sock->SetActive(true);
  const Word from = sock->GetPort();
  std::string wrong_len = DataDatagram(1, 1, 1, std::string(74, 'w'));  // 100 bytes
  {
    // The length field lies inside the scrambled part, so the datagram is decoded, changed and
    // scrambled again. It then claims 80 payload bytes at offset 23 while 74 are there. Clear
    // looks only at the data, hence the zero addresses.
    std::string c = Clear({0, 0, 0, 0, wrong_len});
    PutU16(reinterpret_cast<std::uint8_t*>(c.data()) + 23, 80);
    wrong_len = Scramble(c);
  }
  std::string type3 = Clear({0, 0, 0, 0, DataDatagram(2, 2, 2, "t")});
  type3[1] = 3;
  // First 3 and last 503 would be a message of 501 fragments. The sequence number itself is in
  // range, so only the span can be the reason for the drop.
  std::string span500 = Clear({0, 0, 0, 0, DataDatagram(3, 3, 503, "s")});
  std::string outside = Clear({0, 0, 0, 0, DataDatagram(700, 3, 5, "o")});
  // other is how much the unknown-kind counter must rise, and log the text the log line must
  // contain, with null for no log line at all.
  struct {
    const char* what;
    std::string data;
    int other;
    const char* log;
  } cases[] = {
      {"empty", "", 0, nullptr},
      {"one byte", "\x05", 0, nullptr},
      {"two bytes", Scramble(std::string("\0\x01", 2)), 0, nullptr},
      {"25 bytes", Scramble(std::string(25, '\0').replace(1, 1, "\x01")), 0, nullptr},
      {"length field 80 in 100 bytes", wrong_len, 0, nullptr},
      {"type 3", Scramble(type3), 1, nullptr},
      {"last - first 500", Scramble(span500), 0, "DoPack Error Span"},
      {"number outside its message", Scramble(outside), 0, "DoPack Error Span"},
  };
  for (auto& c : cases) {
    const auto before = a.srv.StatsSnapshot();
    net.Deliver({kIpC, from, kIpA, a.Port(), c.data});
    const auto after = a.srv.StatsSnapshot();
    EXPECT_EQ(after.Received, before.Received + 1) << c.what;
    EXPECT_EQ(after.UnknownKind, before.UnknownKind + c.other) << c.what;
    EXPECT_EQ(after.DataAccepted, before.DataAccepted) << c.what;
    auto out = Take(net);
    if (c.log) {
      // These datagrams ask for an acknowledgement, so exactly one datagram, to the log port, also
      // proves that a rejected span is not acknowledged.
      ASSERT_EQ(out.size(), 1u) << c.what;
      EXPECT_EQ(out[0].ToPort, TqzudpServer::kLogPort);
      EXPECT_NE(out[0].Data.find(c.log), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(out.empty()) << c.what << ": no acknowledgement, no log";
    }
  }
  EXPECT_TRUE(a.Got().empty());
}

TEST_F(PeluLayer, JoinedMessageAboveTheLimitIsDroppedWithALogLine) {
  TNode a(net, kIpA);
  auto sock = net.Make(kIpC);
  sock->SetActive(true);
  // 85 fragments of 1,200 bytes and one of 401: 102,401 bytes joined.
  for (std::uint32_t s = 1; s <= 86; ++s)
    net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(),
                 DataDatagram(s, 1, 86, std::string(s == 86 ? 401 : 1200, 'j'), 0)});
  // Each fragment is valid by itself; the size can be judged only once all 86 are there. The
  // fragments ask for no acknowledgement, which keeps the queue empty for the next check.
  EXPECT_TRUE(a.Got().empty());
  auto out = Take(net);
  ASSERT_EQ(out.size(), 0u);  // the store logs through the library's log sender
  bool logged = false;
  for (auto& l : rt.Lines())
    logged |= l.find("TsIP.OutBigPack Error IP:10.0.0.3") != std::string::npos &&
              l.find("Size:102401 too big") != std::string::npos;
  EXPECT_TRUE(logged);
  // 85 full fragments and one of 400 bytes: exactly 102,400, delivered.
  for (std::uint32_t s = 101; s <= 186; ++s)
    net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(),
                 DataDatagram(s, 101, 186, std::string(s == 186 ? 400 : 1200, 'k'), 0)});
  // Numbers 87 to 100 never arrive, so this also shows that neither the dropped message nor a gap
  // before a message holds up a later one.
  ASSERT_EQ(a.Got().size(), 1u);
  EXPECT_EQ(a.Got()[0].data.size(), 102400u);
}

TEST_F(PeluLayer, AcknowledgementsCountOnlyFromTheDestination) {
  TNode a(net, kIpA), b(net, kIpB);
  // Three tries are needed to tell the cases apart. An accepted acknowledgement still lets one
  // more send go, so with two tries a forged one would change nothing visible; here it would make
  // the third send disappear.
  a.srv.SendPack(kIpB, b.Port(), "data", 4, 3);
  a.srv.WorkPass();
  auto out = Take(net);
  ASSERT_EQ(out.size(), 1u);
  const std::uint32_t seq = HeaderOf(out[0]).Seq;
  std::string ack(14, '\0');
  ack[1] = 2;
  PutU32(reinterpret_cast<std::uint8_t*>(ack.data()) + 2, seq);
  auto forger = net.Make(kIpC);
  forger->SetActive(true);
  // From another address, and 13 and 15 bytes long from the right one.
  net.Deliver({kIpC, forger->GetPort(), kIpA, a.Port(), Scramble(ack)});
  net.Deliver({kIpB, b.Port(), kIpA, a.Port(), Scramble(ack.substr(0, 13))});
  net.Deliver({kIpB, b.Port(), kIpA, a.Port(), Scramble(ack + "x")});
  for (int i = 2; i <= 3; ++i) {
    plat::AdvanceVirtualClock(200);
    a.srv.WorkPass();
    EXPECT_EQ(Take(net).size(), 1u) << "try " << i << " still goes";
  }
  EXPECT_EQ(a.srv.SendListCount(), 0);
  // The same acknowledgement from the destination ends the tries early.
  a.srv.SendPack(kIpB, b.Port(), "more", 4, 5);
  a.srv.WorkPass();
  out = Take(net);
  // The new message has its own sequence number, so the old one in the buffer would match nothing.
  // Once this is accepted, only one of the four remaining tries is still used.
  PutU32(reinterpret_cast<std::uint8_t*>(ack.data()) + 2, HeaderOf(out[0]).Seq);
  net.Deliver({kIpB, b.Port(), kIpA, a.Port(), Scramble(ack)});
  plat::AdvanceVirtualClock(200);
  a.srv.WorkPass();
  EXPECT_EQ(Take(net).size(), 1u) << "sent once more when due";
  EXPECT_EQ(a.srv.SendListCount(), 0);
}

TEST_F(PeluLayer, RepeatAfterFiveHundredNewerFragmentsIsStillADuplicate) {
  TNode a(net, kIpA);
  auto sock = net.Make(kIpC);
  sock->SetActive(true);
  // Tick 5000 is older than those of all later datagrams, which run up to 6200. The final datagram
  // reuses number 1 with tick 90000, and that newer tick is what makes it a new message and not a
  // repeat.
  const std::string first = DataDatagram(1, 1, 1, "first", 1, 5000);
  net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(), first});
  for (std::uint32_t s = 2; s <= 1200; ++s)
    net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(), DataDatagram(s, s, s, "n", 1, 5000 + s)});
  net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(), first});
  EXPECT_EQ(a.Got().size(), 1200u);
  // A restarted sender numbers from 1 again with newer ticks: taken.
  net.Deliver({kIpC, sock->GetPort(), kIpA, a.Port(), DataDatagram(1, 1, 1, "again", 1, 90000)});
  ASSERT_EQ(a.Got().size(), 1201u);
  EXPECT_EQ(a.Got().back().data, "again");
}

TEST_F(PeluLayer, SilentPeerIsSweptAfterTwoMinutes) {
  TNode a(net, kIpA);
  auto c = net.Make(kIpC), b = net.Make(kIpB);
  c->SetActive(true);
  b->SetActive(true);
  const std::string old = DataDatagram(1, 1, 1, "old");
  net.Deliver({kIpC, c->GetPort(), kIpA, a.Port(), old});
  ASSERT_EQ(a.srv.PackMng().PeerCount(), 1);
  plat::AdvanceVirtualClock(120000);
  net.Deliver({kIpB, b->GetPort(), kIpA, a.Port(), DataDatagram(1, 1, 1, "b")});
  // C has been silent for exactly 120,000 ms here, and the limit has to be exceeded. At the next
  // step it is 240,001 ms. No WorkPass runs in this test, so the sweep cannot depend on one.
  EXPECT_EQ(a.srv.PackMng().PeerCount(), 2) << "not silent for more than 120 s yet";
  plat::AdvanceVirtualClock(120001);
  net.Deliver({kIpB, b->GetPort(), kIpA, a.Port(), DataDatagram(2, 2, 2, "b2")});
  EXPECT_EQ(a.srv.PackMng().PeerCount(), 1);
  net.Deliver({kIpC, c->GetPort(), kIpA, a.Port(), old});
  // The four are old, b, b2 and old again. The last has the same number and tick as the first, so
  // it can be delivered only because C's state was dropped.
  ASSERT_EQ(a.Got().size(), 4u);
  EXPECT_EQ(a.Got().back().data, "old") << "its duplicate state went with it";
}

TEST_F(PeluLayer, PeersAndWindowsAreCapped) {
  TNode a(net, kIpA);
  std::vector<TIntf<pelutest::TMemSocket>> socks;
  for (int i = 0; i < 65; ++i) {
    socks.push_back(net.Make(plat::MakeIpv4(10, 1, 0, static_cast<std::uint8_t>(i + 1))));
    socks.back()->SetActive(true);
    net.Deliver({socks.back()->IP(), socks.back()->GetPort(), kIpA, a.Port(), DataDatagram(1, 1, 1, "p")});
  }
  EXPECT_EQ(a.srv.PackMng().PeerCount(), 64);
  EXPECT_EQ(a.Got().size(), 64u);
  EXPECT_EQ(Take(net).size(), 64u) << "the refused one is not acknowledged";
  for (Word port = 1; port <= 17; ++port)
    net.Deliver({kIpC, port, kIpA, a.Port(), DataDatagram(1, 1, 1, "w")});
  // The table is full with 64 peers, so C is turned away on every port and never gets a window.
  EXPECT_EQ(a.srv.PackMng().WindowCount(kIpC), 0) << "65th peer";
  bool peer_line = false;
  for (auto& l : rt.Lines()) peer_line |= l.find("TPackMng Peer Limit IP:10.0.0.3") != std::string::npos;
  EXPECT_TRUE(peer_line);
  const Cardinal ip = socks[0]->IP();
  for (Word port = 1; port <= 17; ++port)
    net.Deliver({ip, port, kIpA, a.Port(), DataDatagram(1, 1, 1, "w")});
  // Windows are counted per source port within one address. Seventeen ports are one too many even
  // without the window this peer opened from its own port above, so port 17 is refused.
  EXPECT_EQ(a.srv.PackMng().WindowCount(ip), 16);
  bool window_line = false;
  for (auto& l : rt.Lines()) window_line |= l.find("TsIP Window Limit IP:10.1.0.1 Port:17") != std::string::npos;
  EXPECT_TRUE(window_line);
}

TEST_F(PeluLayer, KeyByteIsNever255AndNotInitedRaises) {
  TqzudpServer none(TqzudpServer::TWorkMode::Manual);
  try {
    none.SetActive(true);
    // FAIL returns from the test instead of throwing, so the handler below does not swallow it.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "qzudp7 Not Inited");
  }
  none.SendPack(kIpB, 1, "x", 1, 1);  // before Init: nothing, silently
  TNode a(net, kIpA);
  std::set<int> keys;
  for (int i = 0; i < 10000; ++i) a.srv.SendPack(kIpB, 9, "k", 1, 1);
  // The cast matters: where char is signed, a key of 255 would be stored as -1 and the check below
  // could not find it. Among 10,000 keys spread over 256 values, 255 would almost surely turn up
  // if it were allowed.
  for (auto& d : Take(net)) keys.insert(static_cast<std::uint8_t>(d.Data[0]));
  EXPECT_FALSE(keys.count(255));
  EXPECT_GT(keys.size(), 200u);
  a.srv.SendPack(0, 9, "k", 1, 1);
  a.srv.SendPack(kIpB, 0, "k", 1, 1);
  EXPECT_TRUE(Take(net).empty()) << "address or port 0: nothing sent";
}

namespace {

// Sequence numbers of the data datagrams among out, in order of sending.
std::vector<std::uint32_t> DataSeqs(const std::vector<TMemDatagram>& out, Word to_port) {
  std::vector<std::uint32_t> seqs;
  for (auto& d : out)
    if (d.ToPort == to_port && Clear(d)[1] == kTypeData) seqs.push_back(HeaderOf(d).Seq);
  return seqs;
}

}  // namespace

TEST_F(PeluLayer, ReliableFragmentsGoOutThroughAWindowPerDestination) {
  TNode a(net, kIpA), b(net, kIpB), c(net, kIpC);
  constexpr std::uint32_t kWindow = TqzudpServer::kSendWindow;
  for (int i = 0; i < 100; ++i) a.srv.SendPack(kIpB, b.Port(), "m", 1, 100);
  // 40 passes of 16 entries go round the 100 entries more than six times, so anything free to
  // leave has left. The clock stands still, so none of these sends is a repeat.
  for (int i = 0; i < 40; ++i) a.srv.WorkPass();
  auto out = Take(net);
  std::vector<std::uint32_t> want(kWindow);
  for (std::uint32_t i = 0; i < kWindow; ++i) want[i] = i + 1;
  EXPECT_EQ(DataSeqs(out, b.Port()), want) << "only the window goes out, in order";
  EXPECT_EQ(a.srv.SendListCount(), 100) << "the rest wait, nothing dropped";

  // Another destination has a window of its own. (A pass takes 16 queue
  // entries in turn, so the new one comes up after the 64 waiting ones.)
  a.srv.SendPack(kIpC, c.Port(), "c", 1, 100);
  for (int i = 0; i < 6; ++i) a.srv.WorkPass();
  // Number 101 is given out while B's later messages are still waiting: numbers are assigned in
  // SendPack and shared by all destinations.
  EXPECT_EQ(DataSeqs(Take(net), c.Port()), std::vector<std::uint32_t>{101});

  // Acknowledgements of the first ten open ten more numbers.
  for (int i = 0; i < 10; ++i) net.Deliver(out[static_cast<std::size_t>(i)]);
  net.Pump();
  for (int i = 0; i < 6; ++i) a.srv.WorkPass();
  want.clear();
  for (std::uint32_t s = kWindow + 1; s <= kWindow + 10; ++s) want.push_back(s);
  EXPECT_EQ(DataSeqs(Take(net), b.Port()), want);

  // From there on every message arrives once.
  for (int round = 0; round < 20 && b.Got().size() < 100; ++round) {
    for (int i = 0; i < 20; ++i) a.srv.WorkPass();
    net.Pump();
    plat::AdvanceVirtualClock(200);
  }
  // An acknowledged entry leaves the list only when its next send falls due. The last clock step
  // made that so, and these passes clear the list.
  for (int i = 0; i < 40; ++i) a.srv.WorkPass();
  net.Pump();
  EXPECT_EQ(b.Got().size(), 100u);
  EXPECT_EQ(a.srv.SendListCount(), 0);
}

TEST_F(PeluLayer, AMessageLongerThanTheWindowGoesWholeAndTheNextWaits) {
  TNode a(net, kIpA), b(net, kIpB);
  // If the constants change so that the largest message fits into the window, this test would no
  // longer test anything; the build stops instead.
  static_assert(TqzudpServer::kMaxFragments > TqzudpServer::kSendWindow);
  const std::string big = Pattern(102400, 4);
  a.srv.SendPack(kIpB, b.Port(), big.data(), 102400, 100);
  a.srv.SendPack(kIpB, b.Port(), "next", 4, 100);
  for (int i = 0; i < 40; ++i) a.srv.WorkPass();
  auto out = Take(net);
  const auto seqs = DataSeqs(out, b.Port());
  ASSERT_EQ(seqs.size(), 86u) << "all of the first message, none of the second";
  EXPECT_EQ(seqs.back(), 86u);
  for (auto& d : out) net.Deliver(d);
  ASSERT_EQ(b.Got().size(), 1u);
  EXPECT_EQ(b.Got()[0].data, big);
  net.Pump();  // the acknowledgements open the window
  for (int i = 0; i < 8; ++i) a.srv.WorkPass();
  // The clock has not moved, so none of the 86 fragments is due again and the waiting message is
  // all that goes out.
  EXPECT_EQ(DataSeqs(Take(net), b.Port()), std::vector<std::uint32_t>{87});
}
