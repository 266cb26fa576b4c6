// The statistics block of a running server reaches the local monitor port
// every 3 s with its fixed layout.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "net.h"
#include "uPackUdpWire.h"
#include "uQuillet_Intf.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);

namespace {

using Clock = std::chrono::steady_clock;

TEST(PackUdpStats, BlockArrivesOnPort18003EveryThreeSeconds) {
  plat::UdpSocket monitor;
  plat::UdpOpenOptions o;
  o.bind_ip = plat::kIpv4Loopback;
  o.port = 18003;
  ASSERT_EQ(monitor.Open(o), 0) << "port 18003 busy";

  TIntf<Iv4PackUdpServer> srv;
  __Get_PackUdp_Server_Class(srv.put());
  srv->Open(200);
  srv->SetActive(true);
  const Word port = srv->GetPort();
  ASSERT_NE(port, 0);
  // Some traffic to count: a chunk to a port where nobody answers.
  srv->SendPack(plat::kIpv4Loopback, 9, "x", 1, 5);

  std::vector<std::pair<Clock::time_point, std::vector<std::uint8_t>>> blocks;
  const auto end = Clock::now() + std::chrono::milliseconds(7500);
  while (blocks.size() < 3 && Clock::now() < end) {
    pollfd p{monitor.Handle(), POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    std::vector<std::uint8_t> b(256);
    auto r = monitor.Receive(b.data(), b.size());
    if (r.status != plat::UdpReceive::Status::kData) continue;
    b.resize(r.size);
    if (b.size() == 54 && packudp::GetU16(b.data()) == port) blocks.push_back({Clock::now(), b});
  }
  ASSERT_GE(blocks.size(), 3u);
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(blocks[i].first -
                                                                            blocks[i - 1].first);
    EXPECT_GE(gap.count(), 2900);
    EXPECT_LE(gap.count(), 3600);
    const auto& b = blocks[i].second;
    EXPECT_EQ(packudp::GetU32(b.data() + 42), 0u);
    EXPECT_EQ(packudp::GetU32(b.data() + 46), 0u);
    const std::uint32_t t1 = packudp::GetU32(blocks[i - 1].second.data() + 50);
    const std::uint32_t t2 = packudp::GetU32(b.data() + 50);
    EXPECT_GE(t2 - t1, 2990u);
  }
  // The period with the five tries: a chunk sent 5 times (rate 5/3 = 1),
  // queued once, highest try count 5 (all within the first 3 s at 200 ms).
  const auto& b = blocks[1].second;
  EXPECT_EQ(packudp::GetU32(b.data() + 30), 5u);  // MaxTries
  EXPECT_EQ(packudp::GetU32(b.data() + 26), 1u);  // Resends 5 / 3
  EXPECT_EQ(packudp::GetU32(b.data() + 34), 0u);  // Pending: dropped after 5
  const auto& c = blocks[2].second;               // a quiet period
  for (int off = 2; off < 42; off += 4) EXPECT_EQ(packudp::GetU32(c.data() + off), 0u) << off;
}

}  // namespace
