// The library's four UDP endpoints on loopback sockets: what all four share
// through one adapter, then the loss rate, bind address and port rules of
// each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net.h"
#include "pollex_test_util.h"
#include "udpTestUtil.h"
#include "usQnUdpServer.h"
#include "usidudpServer.h"

using pollex_test::LogCapture;
using udptest::Datagram;
using namespace std::chrono_literals;

namespace {

enum class Gen { First, Second };  // IBaseudpServer or IBaseudpServer2

// Test parameter for one endpoint class. The name does three jobs: AnyEndpoint's constructor picks
// the class by it, the test suites use it as the test name suffix, and the expected log lines
// begin with it. It must therefore match the class's spelling in the log exactly.
struct Kind {
  const char* name;
  Gen gen;
  int largest;  // longest datagram delivered
  bool socket;  // on the library's raw socket (else the listener endpoint)
};
// gtest finds this by argument-dependent lookup, so it has to sit in Kind's own namespace. Without
// it a failing test would print the struct as raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// The order matters: SecondKinds takes entries 1 and 3, and the bind address test takes entry 3. A
// new row belongs at the end, or those indices must move with it.
const Kind kKinds[] = {
    {"TsidudpServer", Gen::First, 8092, false},
    {"TsidudpServer2", Gen::Second, 8092, false},
    {"TQnUdpServer", Gen::First, 2048, true},
    {"TQnudpServer2", Gen::Second, 2048, true},
};

// Either interface behind one face, with a receive callback that feeds an
// inbox, throws for "boom" and, for "echo", turns the bytes round in the
// buffer and sends them back through the endpoint it was handed.
class AnyEndpoint {
 public:
  // Exactly one of v1_ and v2_ is set, and every forwarding method below chooses by testing v1_. A
  // name that matches none of the four leaves both null, and SetOnRead is skipped, so the first
  // forwarded call would go through a null pointer. The seed reaches only the second generation.
  // The callback is registered before anyone can activate the endpoint, so no datagram can arrive
  // without a receiver.
  explicit AnyEndpoint(const Kind& k, std::uint32_t seed = 1) : kind_(k) {
    const std::string n = k.name;
    if (n == "TsidudpServer") v1_ = TIntf<IBaseudpServer>(new pollex::TsidudpServer());
    if (n == "TQnUdpServer") v1_ = TIntf<IBaseudpServer>(new pollex::TQnUdpServer());
    if (n == "TsidudpServer2") v2_ = TIntf<IBaseudpServer2>(new pollex::TsidudpServer2(seed));
    if (n == "TQnudpServer2") v2_ = TIntf<IBaseudpServer2>(new pollex::TQnudpServer2(seed));
    if (v1_) v1_->SetOnRead(&OnRead1, this);
    if (v2_) v2_->SetOnRead(&OnRead2, this);
  }
  ~AnyEndpoint() { Release(); }
  // Drops the endpoint while the inbox and counters live on, so a test can still read them
  // afterwards. The destructor goes through here too, which ends the endpoint before the members
  // its callback writes to. After this call both pointers are null and the forwarding methods must
  // not be used.
  void Release() {
    v1_ = nullptr;
    v2_ = nullptr;
  }

  Word GetPort() { return v1_ ? v1_->GetPort() : v2_->GetPort(); }
  void SetPort(Word p) { v1_ ? v1_->SetPort(p) : v2_->SetPort(p); }
  void SetActive(bool v) { v1_ ? v1_->SetActive(v) : v2_->SetActive(v); }
  bool GetActive() { return v1_ ? v1_->GetActive() : v2_->GetActive(); }
  // The size travels separately from the data, so a payload may hold zero bytes, as the raw
  // integers of the loss test do.
  void Send(Cardinal ip, Word port, const std::string& s) {
    const auto size = static_cast<Integer>(s.size());
    v1_ ? v1_->Send(ip, port, s.data(), size) : v2_->Send(ip, port, s.data(), size);
  }
  IBaseudpServer2* V2() { return v2_.get(); }

  udptest::Inbox inbox;
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<int> slow_us{0};  // time each callback takes
  std::atomic<IBaseudpServer2*> sender{nullptr};

 private:
  // Counts a callback on entry and keeps the inside flag up for the whole simulated work, so a
  // test can tell a started callback from a finished one. The flag drops before the throw;
  // otherwise "boom" would leave it set for good. A throwing datagram never reaches the inbox, so
  // the next Pop yields the one after it.
  void Got(Cardinal ip, Word port, void* buf, Integer size) {
    inside = true;
    ++calls;
    if (slow_us) std::this_thread::sleep_for(std::chrono::microseconds(slow_us.load()));
    const std::string s(static_cast<const char*>(buf), static_cast<std::size_t>(size));
    inside = false;
    if (s == "boom") throw std::runtime_error("boom");
    inbox.Push(ip, port, buf, size);
  }
  // The first generation hands over a read-only buffer. The cast only fits it to Got's shared
  // signature, so Got must not write through the pointer.
  static void OnRead1(void* data, Cardinal ip, Word port, const void* buf, Integer size) {
    static_cast<AnyEndpoint*>(data)->Got(ip, port, const_cast<void*>(buf), size);
  }
  static void OnRead2(void* data, IBaseudpServer2* sender, Cardinal ip, Word port, void* buf,
                      Integer size) {
    auto* me = static_cast<AnyEndpoint*>(data);
    me->sender = sender;
    auto* b = static_cast<char*>(buf);
    // The size is tested first so that memcmp never reads past a shorter datagram. The reply goes
    // out before Got runs, so the inbox records the reversed text. Since "echo" comes back as
    // "ohce", the other end does not answer it again and the exchange stops after one round.
    if (size == 4 && std::memcmp(b, "echo", 4) == 0) {
      std::reverse(b, b + size);  // the buffer is ours to change
      sender->Send(ip, port, b, size);
    }
    me->Got(ip, port, buf, size);
  }

  Kind kind_;
  TIntf<IBaseudpServer> v1_;
  TIntf<IBaseudpServer2> v2_;
};

class Kinds : public ::testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(All, Kinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A port no socket holds at the moment.
Word FreePort() {
  // The peer is gone once the function returns, so the number is not reserved: another process may
  // take it before the caller binds it.
  udptest::Peer p;
  return p.Port();
}

}  // namespace

TEST_P(Kinds, OpensOnASystemPortAndExchangesWithTheSourceReported) {
  AnyEndpoint a(GetParam()), b(GetParam());
  EXPECT_FALSE(a.GetActive());
  a.SetActive(true);
  b.SetActive(true);
  ASSERT_TRUE(a.GetActive());
  ASSERT_TRUE(b.GetActive());
  const Word port = a.GetPort();
  ASSERT_NE(port, 0);
  ASSERT_NE(port, b.GetPort());
  a.SetActive(true);  // again: nothing changes
  EXPECT_EQ(a.GetPort(), port);

  a.Send(plat::kIpv4Loopback, b.GetPort(), "ping");
  Datagram d;
  ASSERT_TRUE(b.inbox.Pop(d));
  EXPECT_EQ(d.data, "ping");
  EXPECT_EQ(d.ip, plat::kIpv4Loopback);
  EXPECT_EQ(d.port, port);
  // Answering to the reported source, not to a known port, shows that the address and port given
  // to the callback are in the form Send expects.
  b.Send(d.ip, d.port, "pong");
  ASSERT_TRUE(a.inbox.Pop(d));
  EXPECT_EQ(d.data, "pong");
  EXPECT_EQ(d.port, b.GetPort());
}

TEST_P(Kinds, TheLongestDatagramArrivesWholeAndALongerOneNeverCut) {
  LogCapture log;
  AnyEndpoint e(GetParam());
  e.SetActive(true);
  ASSERT_TRUE(e.GetActive());
  udptest::Peer peer;
  const int n = GetParam().largest;
  // The four datagrams come from one socket and are expected in order. If "after" is the second
  // one popped, neither the oversized nor the empty one was delivered. For the raw socket kinds
  // the sizes are 2048 and 2049, for the listener kinds 8092 and 8093.
  peer.Send(plat::kIpv4Loopback, e.GetPort(), std::string(n, 'a'));
  peer.Send(plat::kIpv4Loopback, e.GetPort(), std::string(n + 1, 'b'));
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "");
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "after");
  Datagram d;
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, std::string(n, 'a'));
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "after");  // nothing cut, nothing empty in between
  EXPECT_FALSE(e.inbox.Pop(d, 50));
  if (!GetParam().socket) {
    // The listener endpoints say what they dropped.
    const std::string want = std::string(GetParam().name) + ".doudpRead Error Port:" +
                             std::to_string(e.GetPort()) + " Error:datagram of " +
                             std::to_string(n + 1) + " bytes from 127.0.0.1:" +
                             std::to_string(peer.Port()) + " over 8092 dropped";
    EXPECT_EQ(log.Count(want), 1) << (log.Lines().empty() ? "" : log.Lines()[0]);
  } else {
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST_P(Kinds, WhatTheCallbackRaisesIsLoggedAndTheNextDatagramStillArrives) {
  LogCapture log;
  AnyEndpoint e(GetParam());
  e.SetActive(true);
  udptest::Peer peer;
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "boom");
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "next");
  Datagram d;
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "next");
  const std::string name = GetParam().name;
  // The two families word the error differently: the raw socket kinds name the remote address,
  // port and size, the listener kinds their own port. Waiting for "next" first means "boom" has
  // already been dealt with when the log is counted.
  const std::string want = GetParam().socket
                               ? name + ".DoDataRead Error IP:127.0.0.1 Port:" +
                                     std::to_string(peer.Port()) + " Size:4 Error:boom"
                               : name + ".doudpRead Error Port:" + std::to_string(e.GetPort()) +
                                     " Error:boom";
  EXPECT_EQ(log.Count(want), 1);
}

TEST_P(Kinds, NoCallbackRunsAfterDeactivationReturns) {
  AnyEndpoint e(GetParam());
  // At 2 ms per callback against a datagram about every 200 microseconds, a backlog builds up, so
  // the deactivation very likely meets a running callback with more waiting.
  e.slow_us = 2000;
  e.SetActive(true);
  const Word port = e.GetPort();
  udptest::Peer peer;
  std::atomic<bool> stop{false};
  // From here to the join the test uses EXPECT only. An ASSERT would return early and destroy a
  // thread that is still joinable, which terminates the program.
  std::thread flood([&] {
    while (!stop) {
      peer.Send(plat::kIpv4Loopback, port, "x");
      std::this_thread::sleep_for(200us);
    }
  });
  while (e.calls < 3) std::this_thread::sleep_for(1ms);
  e.SetActive(false);
  EXPECT_FALSE(e.GetActive());
  EXPECT_FALSE(e.inside) << "the running callback had returned";
  const int after = e.calls;
  // Long enough for about 25 more callbacks of 2 ms, so a delivery that outlived the deactivation
  // would show in the count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(e.calls, after);
  // The last release waits the same way while datagrams keep coming.
  e.SetActive(true);
  const Word port2 = e.GetPort();
  // The flood still aims at the port of the first opening, so this one gets its own supply. Twenty
  // datagrams take about 40 ms to work through, and the release comes after two callbacks, with
  // most of them still waiting.
  for (int i = 0; i < 20; ++i) peer.Send(plat::kIpv4Loopback, port2, "x");
  while (e.calls < after + 2) std::this_thread::sleep_for(1ms);
  e.Release();
  EXPECT_FALSE(e.inside);
  const int released = e.calls;
  std::this_thread::sleep_for(50ms);
  stop = true;
  flood.join();
  EXPECT_EQ(e.calls, released);
}

TEST_P(Kinds, SendsNothingWhileClosedOrToAddressZero) {
  LogCapture log;
  AnyEndpoint e(GetParam());
  udptest::Peer peer;
  e.Send(plat::kIpv4Loopback, peer.Port(), "closed");
  e.SetActive(true);
  e.Send(0, peer.Port(), "zero");
  // Sent last on purpose: if "open" is the first thing the peer receives, neither earlier send
  // left the endpoint. The empty log at the end shows that both were ignored silently.
  e.Send(plat::kIpv4Loopback, peer.Port(), "open");
  Datagram d;
  ASSERT_TRUE(peer.Receive(d));
  EXPECT_EQ(d.data, "open");
  EXPECT_FALSE(peer.Receive(d, 50));
  EXPECT_TRUE(log.Lines().empty());
}

// ---- Second generation: the endpoint as Sender, the loss rate --------------------------

class SecondKinds : public ::testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(All, SecondKinds, ::testing::Values(kKinds[1], kKinds[3]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SecondKinds, TheCallbackGetsItsEndpointAndAWritableBuffer) {
  AnyEndpoint a(GetParam()), b(GetParam());
  a.SetActive(true);
  b.SetActive(true);
  a.Send(plat::kIpv4Loopback, b.GetPort(), "echo");
  Datagram d;
  ASSERT_TRUE(b.inbox.Pop(d));
  EXPECT_EQ(d.data, "ohce") << "the callee's change stays in the buffer";
  // No wait is needed: the callback stores the sender before it pushes to the inbox, so a
  // successful Pop means the value is there.
  EXPECT_EQ(b.sender.load(), b.V2());
  ASSERT_TRUE(a.inbox.Pop(d));
  EXPECT_EQ(d.data, "ohce") << "sent back through the Sender";
  EXPECT_EQ(d.port, b.GetPort());
}

// Each send draws Random(100) from the endpoint's own Mersenne twister
// (std::mt19937, seeded with the seed given at creation), taken as
// (output * 100) >> 32, and is dropped when the draw is below the rate.
TEST_P(SecondKinds, LossDropsExactlyTheSendsTheSeedPredicts) {
  constexpr int kSends = 10000;
  constexpr int kBatch = 200;
  for (int rate : {0, 30, 100}) {
    const std::uint32_t seed = 20240 + static_cast<std::uint32_t>(rate);
    AnyEndpoint e(GetParam(), seed);
    // Set before the first send, so that send number i meets draw number i of the twister below.
    e.V2()->SetLossRate(rate);
    e.SetActive(true);
    ASSERT_TRUE(e.GetActive());
    plat::UdpSocket rx;
    ASSERT_EQ(rx.Open({.bind_ip = plat::kIpv4Loopback, .receive_buffer = 1 << 20}), 0);

    std::mt19937 twister(seed);
    std::vector<int> want, got;
    for (int start = 0; start < kSends; start += kBatch) {
      std::size_t expected = want.size();
      for (int i = start; i < start + kBatch; ++i) {
        // The 64-bit cast keeps the product from wrapping. The result runs from 0 to 99: an output
        // of 2147483648 gives 50, and the largest, 4294967295, gives 99. A rate of 100 therefore
        // drops everything, since no draw reaches it.
        const auto draw = static_cast<int>((static_cast<std::uint64_t>(twister()) * 100) >> 32);
        if (rate == 0 || draw >= rate) want.push_back(i);
        // The payload is the send's index, so the comparison shows which sends survived and in
        // what order, not just how many.
        const std::string payload(reinterpret_cast<const char*>(&i), sizeof i);
        e.Send(plat::kIpv4Loopback, rx.LocalPort(), payload);
      }
      // Take this batch before the next, so the kernel drops nothing.
      const auto end = std::chrono::steady_clock::now() + 3s;
      // Waits only for the number predicted so far, which is none at rate 100. The deadline turns
      // a missing datagram into a failed comparison instead of a hang; surplus ones are caught by
      // the final check for an empty socket.
      for (expected = want.size(); got.size() < expected && std::chrono::steady_clock::now() < end;) {
        int i;
        const auto r = rx.Receive(&i, sizeof i);
        if (r.status == plat::UdpReceive::Status::kData && r.size == sizeof i) {
          got.push_back(i);
        } else {
          std::this_thread::sleep_for(100us);
        }
      }
    }
    std::this_thread::sleep_for(20ms);
    int extra;
    EXPECT_EQ(rx.Receive(&extra, sizeof extra).status, plat::UdpReceive::Status::kWouldBlock);
    EXPECT_EQ(got, want) << "rate " << rate;
    const auto dropped = kSends - static_cast<int>(want.size());
    if (rate == 0) {
      EXPECT_EQ(dropped, 0);
    } else if (rate == 100) {
      EXPECT_EQ(dropped, kSends);
    } else {
      // At 30% the mean is 3000 drops with a standard deviation of about 46, so these bounds lie
      // more than four deviations out. They check the prediction itself, which could otherwise
      // agree with the endpoint and still be badly skewed.
      EXPECT_GT(dropped, 2800);
      EXPECT_LT(dropped, 3200);
    }
  }
}

TEST_P(SecondKinds, SendsFromSeveralThreadsShareTheDrawsSafely) {
  AnyEndpoint e(GetParam(), 7);
  e.V2()->SetLossRate(50);
  e.SetActive(true);
  plat::UdpSocket rx;
  ASSERT_EQ(rx.Open({.bind_ip = plat::kIpv4Loopback, .receive_buffer = 1 << 22}), 0);
  // However the four threads interleave, the drops are the first 4,000
  // draws of the seed's sequence, so their number is known.
  std::mt19937 twister(7);
  int kept = 0;
  // Draws 50 to 99 survive, which is the upper half of the twister's outputs. The comparison
  // yields 0 or 1, so the sum counts the survivors.
  for (int i = 0; i < 4000; ++i) kept += ((static_cast<std::uint64_t>(twister()) * 100) >> 32) >= 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        // Which thread loses a send depends on the interleaving, so the payloads are alike and
        // only their number is compared. Nothing is read until all threads have joined, hence the
        // larger receive buffer above and the short pauses here.
        e.Send(plat::kIpv4Loopback, rx.LocalPort(), "x");
        if (i % 50 == 0) std::this_thread::sleep_for(200us);
      }
    });
  for (auto& s : senders) s.join();
  int got = 0;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (got < kept && std::chrono::steady_clock::now() < end) {
    char c;
    if (rx.Receive(&c, 1).status == plat::UdpReceive::Status::kData) {
      ++got;
    } else {
      std::this_thread::sleep_for(100us);
    }
  }
  EXPECT_EQ(got, kept);
}

// ---- Ports -------------------------------------------------------------------------------

TEST(SocketEndpoints, AHeldPortRaisesAndPortZeroNever) {
  udptest::Peer holder;  // holds its port
  const Word held = holder.Port();
  const Word free = FreePort();
  TIntf<IBaseudpServer> one(new pollex::TQnUdpServer());
  TIntf<IBaseudpServer2> two(new pollex::TQnudpServer2());
  // Generic, because the two interfaces share method names but no type. The ASSERT inside leaves
  // only the lambda, so a failure with the first endpoint does not keep the second from being
  // checked.
  auto check = [&](auto& udp) {
    try {
      udp->SetPort(held);
      ADD_FAILURE() << "no error for a held port";
    } catch (const EsPortIsUsed& e) {
      EXPECT_STREQ(e.what(), ("Port Is Used " + std::to_string(held)).c_str());
    }
    EXPECT_NO_THROW(udp->SetPort(0));
    EXPECT_NO_THROW(udp->SetPort(free));
    udp->SetActive(true);
    ASSERT_TRUE(udp->GetActive());
    EXPECT_EQ(udp->GetPort(), free);
    // Gives the port back; the second endpoint is about to ask for the same one and would
    // otherwise find it held.
    udp->SetActive(false);
  };
  check(one);
  check(two);
}

TEST(SocketEndpoints, TheBindAddressIsWhereDatagramsAreTaken) {
  AnyEndpoint e(kKinds[3]);
  e.V2()->SetBindIP("127.0.0.2");
  e.SetActive(true);
  ASSERT_TRUE(e.GetActive());
  udptest::Peer peer;
  // The datagram that must not arrive goes first, so popping "to .2" at once already shows it was
  // not taken.
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "to .1");
  peer.Send(plat::MakeIpv4(127, 0, 0, 2), e.GetPort(), "to .2");
  Datagram d;
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "to .2");
  EXPECT_FALSE(e.inbox.Pop(d, 100));
  // Back to every address at the next opening; a text that is no address
  // lets the opening fail quietly.
  e.SetActive(false);
  e.V2()->SetBindIP("");
  e.SetActive(true);
  peer.Send(plat::kIpv4Loopback, e.GetPort(), "to .1 again");
  ASSERT_TRUE(e.inbox.Pop(d));
  EXPECT_EQ(d.data, "to .1 again");
  e.SetActive(false);
  LogCapture log;
  e.V2()->SetBindIP("no.such.address");
  e.SetActive(true);
  EXPECT_FALSE(e.GetActive());
  EXPECT_TRUE(log.Lines().empty());
}

// The second listener endpoint only stores its port and bind address: it
// always opens on a port the system chooses, on every address.
TEST(ListenerEndpoints, TheSecondOnlyStoresItsPortAndBindAddress) {
  udptest::Peer holder;
  // The interface pointer owns the object. The raw pointer serves only to reach the stored values
  // through the concrete class and is valid no longer than udp.
  pollex::TsidudpServer2* raw = new pollex::TsidudpServer2();
  TIntf<IBaseudpServer2> udp(raw);
  udp->SetPort(holder.Port());
  udp->SetBindIP("127.0.0.2");
  EXPECT_EQ(raw->StoredPort(), holder.Port());
  EXPECT_EQ(raw->StoredBindIP(), "127.0.0.2");
  // GetPort reports the port actually bound, not the stored one, so it stays 0 until the endpoint
  // opens.
  EXPECT_EQ(udp->GetPort(), 0);
  udp->SetActive(true);
  ASSERT_TRUE(udp->GetActive());
  EXPECT_NE(udp->GetPort(), 0);
  EXPECT_NE(udp->GetPort(), holder.Port());
  udptest::Inbox inbox;
  // A lambda without captures converts to the plain function pointer the callback needs; the inbox
  // travels through the data argument instead.
  udp->SetOnRead(
      [](void* data, IBaseudpServer2*, Cardinal ip, Word port, void* buf, Integer size) {
        static_cast<udptest::Inbox*>(data)->Push(ip, port, buf, size);
      },
      &inbox);
  udptest::Peer peer;
  peer.Send(plat::kIpv4Loopback, udp->GetPort(), "on .1");
  Datagram d;
  ASSERT_TRUE(inbox.Pop(d));
  EXPECT_EQ(d.data, "on .1");
}

TEST(ListenerEndpoints, TheFirstTakesAPortOnlyWhenItIsFreeAndLogsAFailedOpening) {
  LogCapture log;
  udptest::Peer holder;
  TIntf<IBaseudpServer> udp(new pollex::TsidudpServer());
  udp->SetPort(holder.Port());  // held: stored, the binding stays as it was
  EXPECT_EQ(udp->GetPort(), 0);
  const Word free = FreePort();
  udp->SetPort(free);
  EXPECT_EQ(udp->GetPort(), free);
  udp->SetActive(true);
  ASSERT_TRUE(udp->GetActive());
  EXPECT_EQ(udp->GetPort(), free);
  // Taken between SetPort and the opening: the opening fails, is logged in
  // place of a message box, and leaves the endpoint closed.
  udp->SetActive(false);
  {
    // The endpoint has to be closed before this socket can bind the port. The block's end closes
    // the socket again, which is what lets the last opening succeed.
    plat::UdpSocket thief;
    ASSERT_EQ(thief.Open({.port = free}), 0);
    udp->SetActive(true);
    EXPECT_FALSE(udp->GetActive());
  }
  EXPECT_EQ(log.Count("BaseudpError: TsidudpServer.SetActive Port:" + std::to_string(free) +
                      " Error:"),
            1);
  // A failed opening is not final: the same endpoint opens again once the port is free, with no
  // new SetPort.
  udp->SetActive(true);
  EXPECT_TRUE(udp->GetActive());
}
