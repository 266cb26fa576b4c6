// The socket DLL as the lamp-wheel client uses it: the listener endpoint of
// __Get_id_udp_Server2 as the reliable layer's socket and the raw socket of
// __Get_qn_udp_Server as its log sender. This program links the DLL and
// nothing else of the class library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "elf_exports.h"
#include "udpTestUtil.h"
#include "uPollex3.h"

using udptest::Datagram;
using namespace std::chrono_literals;

namespace {

// A reliable-layer socket: datagrams arrive scrambled with a key byte in
// front; the callback unscrambles them in place (as the layer does), keeps
// the result and acknowledges each through the endpoint it was handed.
struct LayerSocket {
  TIntf<IBaseudpServer2> udp;
  udptest::Inbox inbox;
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> slow{false};

  LayerSocket() {
    __Get_id_udp_Server2(udp.put());
    if (udp) udp->SetOnRead(&OnRead, this);
  }
  static void OnRead(void* data, IBaseudpServer2* sender, Cardinal ip, Word port, void* buf,
                     Integer size) {
    auto* me = static_cast<LayerSocket*>(data);
    me->inside = true;
    ++me->calls;
    if (me->slow) std::this_thread::sleep_for(2ms);
    auto* b = static_cast<unsigned char*>(buf);
    if (size >= 2 && b[1] == ('D' ^ b[0])) {
      for (Integer i = 1; i < size; ++i) b[i] ^= b[0];  // unscramble in place
      unsigned char ack[2] = {b[0], static_cast<unsigned char>('A' ^ b[0])};
      sender->Send(ip, port, ack, 2);
    }
    me->inbox.Push(ip, port, b, size);
    me->inside = false;
  }
};

std::string Scrambled(unsigned char key, const std::string& body) {
  std::string s(1, static_cast<char>(key));
  s += static_cast<char>('D' ^ key);
  for (char c : body) s += static_cast<char>(c ^ key);
  return s;
}

}  // namespace

TEST(Pollex3, TwoSocketsWithNoPortSetOpenAndExchange) {
  LayerSocket a, b;
  ASSERT_TRUE(a.udp && b.udp);
  EXPECT_FALSE(a.udp->GetActive());
  a.udp->SetActive(true);
  b.udp->SetActive(true);
  ASSERT_TRUE(a.udp->GetActive());
  ASSERT_TRUE(b.udp->GetActive());
  const Word pa = a.udp->GetPort(), pb = b.udp->GetPort();
  EXPECT_NE(pa, 0);
  EXPECT_NE(pb, 0);
  EXPECT_NE(pa, pb);

  // A data datagram of the largest size the layer sends (1,226 bytes).
  const std::string body(1224, 'q');
  const std::string sent = Scrambled(0x5A, body);
  a.udp->Send(plat::kIpv4Loopback, pb, sent.data(), static_cast<Integer>(sent.size()));
  Datagram d;
  ASSERT_TRUE(b.inbox.Pop(d));
  EXPECT_EQ(d.ip, plat::kIpv4Loopback);
  EXPECT_EQ(d.port, pa);
  ASSERT_EQ(d.data.size(), 1226u);
  EXPECT_EQ(d.data.substr(1), "D" + body) << "the callback's change stayed in the buffer";
  // The acknowledgement the callback sent through its Sender.
  ASSERT_TRUE(a.inbox.Pop(d));
  EXPECT_EQ(d.port, pb);
  EXPECT_EQ(d.data, std::string("\x5A") + static_cast<char>('A' ^ 0x5A));
}

TEST(Pollex3, LossOneHundredSendsNothing) {
  LayerSocket a;
  a.udp->SetActive(true);
  udptest::Peer peer;
  a.udp->SetLossRate(100);
  for (int i = 0; i < 200; ++i) a.udp->Send(plat::kIpv4Loopback, peer.Port(), "x", 1);
  Datagram d;
  EXPECT_FALSE(peer.Receive(d, 100));
  a.udp->SetLossRate(0);
  for (int i = 0; i < 200; ++i) a.udp->Send(plat::kIpv4Loopback, peer.Port(), "y", 1);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(peer.Receive(d)) << i;
    EXPECT_EQ(d.data, "y");
  }
}

TEST(Pollex3, ARepeatedOpeningChangesNothing) {
  LayerSocket a;
  a.udp->SetActive(true);
  const Word port = a.udp->GetPort();
  a.udp->SetActive(true);
  EXPECT_TRUE(a.udp->GetActive());
  EXPECT_EQ(a.udp->GetPort(), port);
  udptest::Peer peer;
  peer.Send(plat::kIpv4Loopback, port, "still here");
  Datagram d;
  ASSERT_TRUE(a.inbox.Pop(d));
  EXPECT_EQ(d.data, "still here");
}

TEST(Pollex3, NoCallbackAfterClosingReturns) {
  LayerSocket a;
  a.slow = true;
  a.udp->SetActive(true);
  const Word port = a.udp->GetPort();
  udptest::Peer peer;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    while (!stop) {
      peer.Send(plat::kIpv4Loopback, port, "x");
      ++sent;
      std::this_thread::sleep_for(200us);
    }
  });
  const auto opened = std::chrono::steady_clock::now();
  while (a.calls < 3 && std::chrono::steady_clock::now() < opened + 20s) std::this_thread::sleep_for(1ms);
  if (a.calls < 3) {
    stop = true;
    flood.join();
    FAIL() << "the open socket handed on " << a.calls << " of " << sent << " datagrams in 20 s";
  }
  a.udp->SetActive(false);
  EXPECT_FALSE(a.udp->GetActive());
  EXPECT_FALSE(a.inside);
  const int after = a.calls;
  // The flood goes on for another 200 datagrams at the closed port.
  const int sentAtClose = sent;
  const auto closed = std::chrono::steady_clock::now();
  while (sent < sentAtClose + 200 && std::chrono::steady_clock::now() < closed + 20s)
    std::this_thread::sleep_for(1ms);
  stop = true;
  flood.join();
  EXPECT_GE(sent, sentAtClose + 200);
  EXPECT_EQ(a.calls, after);
  // Sends while closed go nowhere: what came before is drained, and after
  // the closed send a marker from another socket is the first to arrive.
  Datagram d;
  while (peer.Receive(d, 20)) EXPECT_NE(d.data, "closed");
  a.udp->Send(plat::kIpv4Loopback, peer.Port(), "closed", 6);
  udptest::Peer other;
  other.Send(plat::kIpv4Loopback, peer.Port(), "marker");
  ASSERT_TRUE(peer.Receive(d));
  EXPECT_EQ(d.data, "marker");
  EXPECT_FALSE(peer.Receive(d, 50)) << d.data;
}

TEST(Pollex3, TheRawSocketsDatagramLands) {
  TIntf<IBaseudpServer> log;
  __Get_qn_udp_Server(log.put());
  ASSERT_TRUE(log);
  udptest::Peer monitor;
  log->Send(plat::kIpv4Loopback, monitor.Port(), "closed", 6);  // nothing while closed
  log->SetActive(true);
  ASSERT_TRUE(log->GetActive());
  const Word port = log->GetPort();
  EXPECT_NE(port, 0);
  log->SetActive(true);
  EXPECT_EQ(log->GetPort(), port);
  const std::string line = "24-01-02 03:04:05qzudp error";
  log->Send(plat::kIpv4Loopback, monitor.Port(), line.data(), static_cast<Integer>(line.size()));
  Datagram d;
  ASSERT_TRUE(monitor.Receive(d));
  EXPECT_EQ(d.data, line);
  EXPECT_EQ(d.port, port);
  EXPECT_FALSE(monitor.Receive(d, 50));
}

TEST(Pollex3, ExportsExactlyTheTwoFactories) {
  EXPECT_EQ(test_support::DefinedDynamicSymbols(POLLEX3_SO),
            (std::set<std::string>{"__Get_id_udp_Server2", "__Get_qn_udp_Server"}));
  const std::string relocs = test_support::Relocations(POLLEX3_SO);
  ASSERT_NE(relocs.find("Relocation section"), std::string::npos);
  EXPECT_EQ(relocs.find("__Get_"), std::string::npos);
}
