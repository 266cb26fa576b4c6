// The relay server against loopback peers playing sender, receivers,
// other relays and strangers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "avtransTestUtil.h"
#include "clock.h"
#include "umedlTransServer.h"

using namespace avtest;
using udptest::Datagram;

namespace {

constexpr plat::Ipv4 kLo = plat::kIpv4Loopback;
constexpr std::uint32_t kSender = 100;

// A relay whose statistics stay off the shared monitor port.
TIntf<ImedlTrans_Server> MakeServer() {
  ImedlTrans_Server* p = nullptr;
  __Get_avTrans_Server_Class(&p);
  if (p) static_cast<TmedlTrans_Server*>(p)->SetStatsTarget(0, 0);
  return TIntf<ImedlTrans_Server>::Adopt(p);
}

struct RelayFixture : ::testing::Test {
  TIntf<ImedlTrans_Server> server = MakeServer();
  TmedlTrans_Server* impl() { return static_cast<TmedlTrans_Server*>(server.get()); }
  Peer sender;
  Peer monitor;  // the statistics block goes here instead of the fixed port
  std::uint16_t port = 0;

  void SetUp() override {
    ASSERT_TRUE(server);
    impl()->SetStatsTarget(kLo, monitor.Port());
    Start(0, 0, 0, {});
  }
  void Start(Byte flag, plat::Ipv4 relay_ip, Word relay_port, TAvRelays relays, Word at = 0) {
    server->Start(at, 1, 2, flag, relay_ip, relay_port, relays);
    ASSERT_TRUE(server->GetActive());
    port = server->GetPort();
    ASSERT_NE(port, 0);
    server->SetSenderUserID(kSender);
  }
  void Feed(std::uint32_t seq, std::uint8_t frame = 2, std::uint8_t resent = 0, std::uint32_t user = kSender) {
    sender.Send(port, Data({.seq = seq, .resent = resent, .user = user, .frame = frame, .data = "p" + std::to_string(seq)}));
  }
  // Logs a receiver in and waits until the relay has it.
  void Login(Peer& p, std::uint32_t user) {
    const std::size_t before = impl()->ReceiverCount();
    p.Send(port, Control(15, user));
    for (int i = 0; i < 200 && impl()->ReceiverCount() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  static std::vector<std::uint32_t> Seqs(const std::vector<Datagram>& ds) {
    std::vector<std::uint32_t> out;
    for (const auto& d : ds)
      if (d.data.size() >= 24 && d.data[0] == 20) out.push_back(Parse(d.data).seq);
    return out;
  }
};

TEST_F(RelayFixture, ForwardsEachNewPacketOnceToEveryReceiver) {
  Peer a, b;
  Login(a, 1);
  Login(b, 2);
  ASSERT_EQ(impl()->ReceiverCount(), 2u);
  Feed(1);
  Feed(1);                        // twice: forwarded once
  Feed(2, 2, 0, 999);             // not the configured sender
  Bytes bad = Data({.seq = 3, .user = kSender, .data = "abc"});
  sender.Send(port, bad + "x");   // wrong length
  bad[21] = static_cast<char>(0xD1);  // Size 977
  bad[22] = 3;
  bad.resize(977 + 24, '\0');
  sender.Send(port, bad);
  Feed(4);
  for (Peer* p : {&a, &b}) {
    const auto got = p->Drain(200);
    EXPECT_EQ(Seqs(got), (std::vector<std::uint32_t>{1, 4}));
    ASSERT_FALSE(got.empty());
    const Pkt first = Parse(got[0].data);
    EXPECT_EQ(first.resent, 0);
    EXPECT_EQ(first.kind, 20);
  }
}

TEST_F(RelayFixture, LateReceiverGetsTheCurrentGroupOfPictures) {
  Peer early;
  Login(early, 1);
  Feed(1, 3);             // key frame
  Feed(2, 1);             // audio: not replayed
  for (std::uint32_t s = 3; s <= 5; ++s) Feed(s, 2);
  Feed(6, 3);             // newer key frame: the group starts here
  Feed(7, 2);
  Feed(8, 4);
  Feed(9, 0);
  early.Drain(200);
  Peer late;
  late.Send(port, Control(15, 2));
  const auto got = late.Drain(200);
  EXPECT_EQ(Seqs(got), (std::vector<std::uint32_t>{6, 7, 8}));
  for (const auto& d : got) EXPECT_EQ(Parse(d.data).replay, 0) << "span under 20";
  // Its keep-alive replays nothing more.
  late.Send(port, Control(15, 2));
  EXPECT_TRUE(late.Drain(100).empty());
}

TEST_F(RelayFixture, LongGroupIsMarkedReplayAndAGapWithholdsIt) {
  Peer early;
  Login(early, 1);
  Feed(1, 3);
  for (std::uint32_t s = 2; s <= 21; ++s) Feed(s, 2);
  early.Drain(200);
  Peer late;
  late.Send(port, Control(15, 2));
  auto got = late.Drain(300);
  ASSERT_EQ(got.size(), 21u);
  for (const auto& d : got) EXPECT_EQ(Parse(d.data).replay, 1);

  // A gap in the next group: nothing for the next newcomer.
  Feed(30, 3);
  Feed(32, 2);
  early.Drain(200);
  Peer later;
  later.Send(port, Control(15, 3));
  EXPECT_TRUE(later.Drain(150).empty());
}

TEST_F(RelayFixture, GroupReplaysPerSourceAreRateLimited) {
  Feed(1, 3);
  Feed(2, 2);
  Peer flood;
  for (std::uint32_t u = 1; u <= 10; ++u) flood.Send(port, Control(15, u));
  const auto got = flood.Drain(300);
  // Each login from a new id is registered, but only the burst is replayed
  // (2 packets per replay); the registered receivers get live packets.
  EXPECT_EQ(Seqs(got).size(), 2u * TmedlTrans_Server::kReplayBurst);
  EXPECT_EQ(impl()->ReceiverCount(), 10u);
  Peer other(plat::MakeIpv4(127, 0, 0, 2));  // another source has its own allowance
  other.Send(port, Control(15, 50));
  EXPECT_EQ(Seqs(other.Drain(200)).size(), 2u);
}

TEST_F(RelayFixture, LossRequestsAreAnsweredOnlyToRegisteredReceivers) {
  Peer rx, stranger;
  Login(rx, 1);
  Feed(1);
  Feed(2);
  rx.Drain(150);
  rx.Send(port, Nack(1, 1));
  auto got = rx.Drain(200);
  ASSERT_EQ(got.size(), 2u) << "answered twice";
  EXPECT_EQ(Parse(got[0].data).seq, 1u);
  EXPECT_EQ(Parse(got[0].data).resent, 1);

  stranger.Send(port, Nack(1, 1));   // names a registered receiver, wrong address
  stranger.Send(port, Nack(1, 77));  // names nobody
  rx.Send(port, Nack(1, 1) + "x");   // malformed
  rx.Send(port, Nack(50, 1));        // not in the ring
  EXPECT_TRUE(stranger.Drain(200).empty());
  EXPECT_TRUE(rx.Drain(50).empty());

  // A leave naming the receiver from elsewhere removes nothing; its own does.
  stranger.Send(port, Control(17, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(impl()->ReceiverCount(), 1u);
  rx.Send(port, Control(17, 1));
  for (int i = 0; i < 100 && impl()->ReceiverCount() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(impl()->ReceiverCount(), 0u);
}

TEST_F(RelayFixture, SetSenderOnlyFromTheControlAddress) {
  Peer control, spoofer, rx;
  Login(rx, 1);
  spoofer.Send(port, Control(204, 666));
  Feed(1);
  EXPECT_EQ(Seqs(rx.Drain(150)), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(server->GetSenderUserID(), kSender) << "no control address: 204 ignored";

  server->SetControlAddress(kLo, control.Port());
  spoofer.Send(port, Control(204, 666));
  Feed(2);
  EXPECT_EQ(Seqs(rx.Drain(150)), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(server->GetSenderUserID(), kSender);

  control.Send(port, Control(204, 666));
  sender.Send(port, Data({.seq = 3, .user = 666, .data = "new"}));
  EXPECT_EQ(Seqs(rx.Drain(150)), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(server->GetSenderUserID(), 666u);
}

TEST_F(RelayFixture, AsksTheSenderForGapsAtMostThreeTimes) {
  Feed(1);
  Feed(3);
  std::vector<Datagram> nacks;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  // Housekeeping only runs when datagrams arrive: keep a trickle of
  // unrelated traffic going.
  Peer tick;
  while (std::chrono::steady_clock::now() < end) {
    tick.Send(port, Control(205, 0));
    for (auto& d : sender.Drain(20)) nacks.push_back(std::move(d));
  }
  ASSERT_EQ(nacks.size(), 3u);
  for (const auto& d : nacks) EXPECT_EQ(d.data, Nack(2, 0));
}

TEST_F(RelayFixture, CapsTheNumberOfReceivers) {
  impl()->SetMaxReceivers(2);
  Peer a, b, c;
  Login(a, 1);
  Login(b, 2);
  c.Send(port, Control(15, 3));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(impl()->ReceiverCount(), 2u);
  Feed(1);
  EXPECT_EQ(Seqs(a.Drain(150)).size(), 1u);
  EXPECT_TRUE(c.Drain(50).empty());
}

TEST_F(RelayFixture, FanOutReachesEveryReceiverOfALargeTable) {
  // More receivers than a 2,000-entry snapshot holds; they share a few
  // sockets, each id logged in from one of them. The logins go in batches,
  // each sent again until the relay has all of it (a login twice is a
  // keep-alive), so that a busy machine dropping a datagram or two of the
  // burst does not decide the test.
  constexpr int kSockets = 24, kIds = 2400, kBatch = 200;
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < kSockets; ++i) peers.push_back(std::make_unique<Peer>());
  for (int first = 1; first <= kIds; first += kBatch) {
    const std::size_t want = static_cast<std::size_t>(first + kBatch - 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (impl()->ReceiverCount() < want && std::chrono::steady_clock::now() < end) {
      for (int u = first; u < first + kBatch; ++u)
        peers[u % kSockets]->Send(port, Control(15, static_cast<std::uint32_t>(u)));
      for (int i = 0; i < 250 && impl()->ReceiverCount() < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ASSERT_EQ(impl()->ReceiverCount(), static_cast<std::size_t>(kIds));
  Feed(1, 2);
  std::size_t total = 0;
  for (auto& p : peers) {
    p->In().WaitTotal(kIds / kSockets - 1, 5000);
    total += Seqs(p->Drain(50)).size();
  }
  // Everyone but the id that is the sender's own.
  EXPECT_EQ(total, static_cast<std::size_t>(kIds - 1));
}

TEST_F(RelayFixture, UpstreamCopiesTravelAsRelayData) {
  Peer upstream;
  Start(1, kLo, upstream.Port(), {}, port);
  Feed(1);
  const auto got = upstream.Drain(200);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& d : got) {
    EXPECT_EQ(Parse(d.data).kind, 203);
    EXPECT_EQ(Parse(d.data).seq, 1u);
  }
}

TEST(RelayList, ThreeListedRelaysGetThreeCopiesEachAtTheSharedPort) {
  // The listed relays listen on their own addresses at the relay's port.
  TIntf<ImedlTrans_Server> server = MakeServer();
  Peer probe;  // find a free port
  const Word shared = probe.Port();
  std::vector<std::unique_ptr<Peer>> relays;
  for (std::uint8_t host : {2, 3, 4})
    relays.push_back(std::make_unique<Peer>(plat::MakeIpv4(127, 0, 0, host), shared, true));
  for (auto& r : relays) ASSERT_TRUE(r->Ok());
  TAvRelays list{};
  list[0] = plat::MakeIpv4(127, 0, 0, 2);
  list[1] = plat::MakeIpv4(127, 0, 0, 3);
  list[2] = plat::MakeIpv4(127, 0, 0, 4);
  list[4] = plat::MakeIpv4(127, 0, 0, 5);  // after the ending 0: ignored
  probe.~Peer();
  new (&probe) Peer(plat::MakeIpv4(127, 0, 0, 9));
  server->Start(shared, 0, 0, 0, 0, 0, list);
  ASSERT_TRUE(server->GetActive());
  server->SetSenderUserID(kSender);
  probe.Send(shared, Data({.seq = 1, .user = kSender, .data = "x"}));
  for (auto& r : relays) {
    const auto got = r->Drain(200);
    ASSERT_EQ(got.size(), 3u);
    for (const auto& d : got) EXPECT_EQ(Parse(d.data).kind, 203);
  }
}

TEST(RelayChain, DownstreamRelayFeedsItsReceiversAndRefusesStrangers) {
  TIntf<ImedlTrans_Server> first = MakeServer(), second = MakeServer();
  second->Start(0, 0, 0, 0, 0, 0, {});
  const Word second_port = second->GetPort();
  first->Start(0, 0, 0, 1, kLo, second_port, {});
  const Word first_port = first->GetPort();
  // The second relay takes relay data from the first one's address.
  second->Start(second_port, 0, 0, 0, kLo, first_port, {});
  first->SetSenderUserID(kSender);
  second->SetSenderUserID(kSender);

  Peer rx, sender, stranger;
  rx.Send(second_port, Control(15, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stranger.Send(second_port, Data({.kind = 203, .seq = 1, .user = kSender, .data = "forged"}));
  for (std::uint32_t s = 2; s <= 4; ++s) sender.Send(first_port, Data({.seq = s, .user = kSender, .data = "real"}));
  const auto got = rx.Drain(300);
  ASSERT_EQ(got.size(), 3u);
  for (const auto& d : got) {
    const Pkt p = Parse(d.data);
    EXPECT_EQ(p.kind, 20);
    EXPECT_EQ(p.resent, 0);
    EXPECT_EQ(p.data, "real");
  }
}

TEST(RelayClock, SilentReceiverGetsOneMorePacketThenGoes) {
  plat::UseVirtualClock(0xFFFFFF00ull);  // just below the tick's wrap
  {
    TIntf<ImedlTrans_Server> server = MakeServer();
    server->Start(0, 0, 0, 0, 0, 0, {});
    server->SetSenderUserID(kSender);
    auto* impl = static_cast<TmedlTrans_Server*>(server.get());
    const Word port = server->GetPort();
    Peer quiet, lively, sender;
    quiet.Send(port, Control(15, 1));
    lively.Send(port, Control(15, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    plat::AdvanceVirtualClock(90000);
    lively.Send(port, Control(15, 2));
    sender.Send(port, Data({.seq = 1, .user = kSender, .data = "a"}));
    EXPECT_EQ(quiet.Drain(150).size(), 1u);
    EXPECT_EQ(impl->ReceiverCount(), 2u) << "90,000 ms is not yet too long";
    plat::AdvanceVirtualClock(1);
    sender.Send(port, Data({.seq = 2, .user = kSender, .data = "b"}));
    EXPECT_EQ(quiet.Drain(150).size(), 1u) << "still gets this one";
    EXPECT_EQ(impl->ReceiverCount(), 1u);
    sender.Send(port, Data({.seq = 3, .user = kSender, .data = "c"}));
    EXPECT_TRUE(quiet.Drain(100).empty());
    EXPECT_EQ(lively.Drain(100).size(), 3u);
  }
  plat::UseSystemClock();
}

TEST_F(RelayFixture, StatisticsBlockReportsThePeriod) {
  Peer rx;
  Login(rx, 1);
  for (std::uint32_t s = 1; s <= 5; ++s) Feed(s);
  Datagram d;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  bool got = false;
  while (!got && std::chrono::steady_clock::now() < end) {
    rx.Send(port, Control(15, 1));  // the relay works only when traffic comes
    got = monitor.Next(d, 50);
  }
  ASSERT_TRUE(got);
  ASSERT_EQ(d.data.size(), 62u);
  EXPECT_EQ(Get16(d.data, 0), port);
  EXPECT_EQ(Get32(d.data, 2), kSender);
  EXPECT_EQ(Get32(d.data, 6), 1u);
  EXPECT_GE(Get32(d.data, 14), 7u);           // datagrams received
  EXPECT_EQ(Get32(d.data, 26), 5u);           // data packets
  EXPECT_EQ(Get32(d.data, 22), 5u * 26u);     // their bytes
  EXPECT_EQ(Get32(d.data, 58), Get32(d.data, 46) + Get32(d.data, 50));
}

}  // namespace
