// The log throttle on the virtual clock: a burst per period goes out, the
// rest is counted and reported by the next line that goes out.
#include "log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"

namespace {

// Guards the captured lines, as the sink can be called from several test threads.
std::mutex g_mu;
std::vector<std::string>* g_lines = nullptr;
void Sink(void*, std::string_view text) {
  std::lock_guard lock(g_mu);
  g_lines->emplace_back(text);
}

class LogThrottleTest : public ::testing::Test {
 protected:
  // The lines go to the fixture's own vector. The clock starts 256 ms below the 32-bit wrap, so a
  // 1000 ms period runs across it.
  void SetUp() override {
    g_lines = &lines;
    plat::SetLogSink(&Sink, nullptr);
    plat::UseVirtualClock(0xFFFFFF00ull);
  }
  void TearDown() override {
    // The sink is detached before the pointer is cleared, because Sink uses g_lines without a null
    // check.
    plat::SetLogSink(nullptr, nullptr);
    plat::UseSystemClock();
    g_lines = nullptr;
  }
  std::vector<std::string> lines;
};

TEST_F(LogThrottleTest, BurstPerPeriodThenACountOfWhatWasHeldBack) {
  plat::LogThrottle t(3, 1000);
  int out = 0;
  for (int i = 0; i < 100000; ++i) out += t.Line("refused " + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(out, 3);
  EXPECT_EQ(t.Suppressed(), 99997u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "refused 2");
  // At 999 ms the period still holds, so this line raises the count from 99997 to 99998. One
  // millisecond later a line goes out with that count and resets it, which is why the next has no
  // suffix.
  plat::AdvanceVirtualClock(999);
  EXPECT_FALSE(t.Line("still held"));
  plat::AdvanceVirtualClock(1);
  EXPECT_TRUE(t.Line("next period"));
  EXPECT_EQ(lines.back(), "next period (99998 similar lines held back)");
  EXPECT_TRUE(t.Line("quiet again"));
  EXPECT_EQ(lines.back(), "quiet again");
}

TEST_F(LogThrottleTest, ManyThreadsShareOneBudget) {
  // The virtual clock stands still, so all 8 x 1000 calls fall in one period: 10 go out, 7990 are
  // held back.
  plat::LogThrottle t(10, 60000);
  std::vector<std::thread> threads;
  std::atomic<int> out{0};
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        if (t.Line("x")) ++out;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(out.load(), 10);
  EXPECT_EQ(t.Suppressed(), 7990u);
}

}  // namespace
