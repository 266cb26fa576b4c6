// Shared pieces of the bull-game client's network tests: the captured log,
// the GUI loop as the manual pump on the virtual clock, and the scripted
// bull-game server (tests/peers/bull_server.py) on port 44015 of an address
// of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../client/core/netpeer.h"
#include "../../support/net_test_util.h"
#include "clock.h"
#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "uQuillet_Intf.h"

namespace bulltest {

using namespace std::chrono_literals;

inline Cardinal Ip(const char* text) { return inet_addr(text); }

inline std::string Hex(const std::vector<Byte>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (Byte x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

// The manual loop on the virtual clock, started above 10,000 ms so the
// first tick sends a heartbeat; secrets are checked against the log at the
// end.
class BullFixture : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStartTick = 20000;

  void SetUp() override {
    plat::UseVirtualClock(kStartTick);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::HeadlessDialogBackend().Reset();
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
    for (const auto& l : log.Lines())
      for (const auto& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
  }
  static void Tick() { manualpump::Tick(); }
  static bool PumpUntil(const std::function<bool()>& done, int real_ms = 8000) {
    return manualpump::PumpUntil(done, real_ms);
  }
  static void PumpFor(int real_ms) { manualpump::PumpFor(real_ms); }
  // Waits in real time without moving the loop.
  static bool WaitReal(const std::function<bool()>& done, int real_ms = 5000) {
    return manualpump::WaitReal(done, real_ms);
  }

  TLogCapture log;
  std::vector<std::string> secrets;
};

}  // namespace bulltest
