// The statistics block the layer sends to the local monitor
// (127.0.0.1:18003) every 3 s: layout, counts per second, zeroed after each
// report. Blocks of other processes' endpoints are told apart by the port
// field.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clock.h"
#include "pelu_test_util.h"
#include "uqzudp_Server.h"

using namespace lampudp;

namespace {

struct TBlock {
  Word port;
  std::int32_t f[12];
  std::uint32_t tick;
};

TBlock Parse(const std::string& s) {
  TBlock b{};
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  b.port = GetU16(p);
  for (int i = 0; i < 12; ++i) b.f[i] = static_cast<std::int32_t>(GetU32(p + 2 + 4 * i));
  b.tick = GetU32(p + 50);
  return b;
}

// The next block of the endpoint on port, within timeout_ms.
bool NextBlock(pelutest::TListener& mon, Word port, TBlock& b, int timeout_ms = 4500) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string s;
  while (std::chrono::steady_clock::now() < end) {
    if (!mon.Receive(s, 100)) continue;
    if (s.size() != kStatsSize) continue;
    b = Parse(s);
    if (b.port == port) return true;
  }
  return false;
}

}  // namespace

TEST(PeluStats, BlockEveryThreeSecondsCountsPerSecondThenZero) {
  pelutest::TListener mon(TqzudpServer::kStatsPort);
  ASSERT_TRUE(mon.Ok()) << "port 18003 is taken";
  pelutest::TRuntime rt;
  pelutest::TListener sink;
  TqzudpServer srv;
  srv.Init(200);
  srv.SetActive(true);
  const Word port = srv.GetPort();
  TBlock b;
  ASSERT_TRUE(NextBlock(mon, port, b));
  // Right after a report: 30 one-try datagrams and 6 reliable fragments
  // that nobody acknowledges (two tries each).
  for (int i = 0; i < 30; ++i) srv.SendPack(plat::kIpv4Loopback, sink.Port(), "x", 1, 1);
  srv.SendPack(plat::kIpv4Loopback, sink.Port(), std::string(6000, 'r').data(), 6000, 2);
  const Cardinal before = plat::GetTickCount();
  ASSERT_TRUE(NextBlock(mon, port, b));
  const Cardinal after = plat::GetTickCount();
  EXPECT_EQ(b.port, port);
  EXPECT_EQ(b.f[0], 0);                        // received
  EXPECT_EQ(b.f[1], 0);                        // other types
  EXPECT_EQ(b.f[4], (30 + 5 * 2) / 3);         // sent
  EXPECT_EQ(b.f[5], 5 / 3);                    // reliable fragments queued
  EXPECT_EQ(b.f[6], 10 / 3);                   // transmissions by the resend pass
  EXPECT_EQ(b.f[7], 2);                        // highest try
  EXPECT_EQ(b.f[9], 5);                        // highest send-list count
  EXPECT_EQ(b.f[10], 0);
  EXPECT_EQ(b.f[11], 0);
  EXPECT_GE(b.tick, before);
  EXPECT_LE(b.tick, after);
  // The next period had no traffic: everything back at 0.
  ASSERT_TRUE(NextBlock(mon, port, b));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.f[i], 0) << i;
  EXPECT_EQ(b.f[9], 0);
}
