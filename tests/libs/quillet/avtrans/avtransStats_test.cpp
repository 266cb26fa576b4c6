// The relay's statistics block on the local monitor port 18002.
#include <gtest/gtest.h>

#include <chrono>

#include "avtransTestUtil.h"
#include "umedlTransServer.h"

using namespace avtest;

namespace {

// Runs one relay with its default statistics target and listens on the fixed port until two blocks
// have come. The loop does two jobs: it feeds one packet per turn, and the wait of up to 20 ms for
// a block paces that feed. The monitor takes the port before the relay starts, so it must be free.
TEST(AvRelayMonitor, BlockArrivesOnTheMonitorPortAboutOnceASecond) {
  Peer monitor(plat::kIpv4Loopback, 18002);
  ASSERT_TRUE(monitor.Ok()) << "port 18002 busy";
  ImedlTrans_Server* p = nullptr;
  __Get_avTrans_Server_Class(&p);
  TIntf<ImedlTrans_Server> relay = TIntf<ImedlTrans_Server>::Adopt(p);
  relay->Start(0, 0, 0, 0, 0, 0, {});
  relay->SetSenderUserID(31);
  const Word port = relay->GetPort();
  Peer rx, sender;
  rx.Send(port, Control(15, 1));
  std::uint32_t seq = 0;
  std::vector<std::pair<std::chrono::steady_clock::time_point, Bytes>> blocks;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2600);
  while (std::chrono::steady_clock::now() < end && blocks.size() < 2) {
    sender.Send(port, Data({.seq = ++seq, .user = 31, .frame = 2, .data = "0123456789"}));
    udptest::Datagram d;
    // The port is shared by every relay that keeps the default target, so only blocks that open
    // with this relay's own port count.
    if (monitor.Next(d, 20) && d.data.size() >= 2 && Get16(d.data, 0) == port)
      blocks.emplace_back(std::chrono::steady_clock::now(), d.data);
  }
  ASSERT_EQ(blocks.size(), 2u);
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(blocks[1].first - blocks[0].first).count();
  EXPECT_GE(gap, 900);
  EXPECT_LE(gap, 1300);
  for (const auto& [at, b] : blocks) {
    ASSERT_EQ(b.size(), 62u);
    EXPECT_EQ(Get16(b, 0), port);
    EXPECT_EQ(Get32(b, 2), 31u);
    EXPECT_EQ(Get32(b, 6), 1u);
    EXPECT_EQ(Get32(b, 10), 0u);
    EXPECT_EQ(Get32(b, 54), 0u);
    const std::uint32_t packets = Get32(b, 26);
    EXPECT_GT(packets, 10u);
    // 10 payload bytes plus 24 bytes of framing make 34.
    EXPECT_EQ(Get32(b, 22), packets * 34u) << "bytes of 34-byte packets";
    // Each packet is forwarded once to the one receiver.
    EXPECT_GE(Get32(b, 18), packets);
  }
}

}  // namespace
