#include "loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "clock.h"

using namespace plat;

namespace {

// The test pump on a virtual clock that starts just below the 32-bit wrap.
class ManualLoopTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStart = 0xFFFFFF00ull;
  void SetUp() override {
    UseVirtualClock(kStart);
    SelectLoop(LoopBackend::Manual);
  }
  void TearDown() override {
    SelectLoop(LoopBackend::GLib);
    UseSystemClock();
  }
  static ManualLoop& Pump() { return GuiManualLoop(); }
  static std::uint64_t Elapsed() { return GetTickCount64() - kStart; }
};

class GlibLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSystemClock();
    SelectLoop(LoopBackend::GLib);
  }
  // Runs the real loop until done() or a generous time limit.
  static bool RunFor(const std::function<bool()>& done, int limit_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool timed_out = false;
    const TimerId guard = GuiLoop().StartTimer(10, [&] {
      if (std::chrono::steady_clock::now() > end) timed_out = true;
    });
    GuiLoop().RunUntil([&] { return done() || timed_out; });
    GuiLoop().StopTimer(guard);
    return !timed_out;
  }
};

}  // namespace

TEST_F(ManualLoopTest, TimersFireOncePerIntervalAcrossTheTickWrap) {
  std::vector<std::uint64_t> fired;
  GuiLoop().StartTimer(100, [&] { fired.push_back(Elapsed()); });
  Pump().RunFor(450);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{100, 200, 300, 400}));
  EXPECT_EQ(Elapsed(), 450u);
}

TEST_F(ManualLoopTest, AStalledLoopDoesNotCatchUp) {
  int count = 0;
  GuiLoop().StartTimer(10, [&] { ++count; });
  AdvanceVirtualClock(1000);  // the loop was held up for 100 periods
  GuiLoop().ProcessPending();
  EXPECT_EQ(count, 1);
  Pump().RunFor(9);
  EXPECT_EQ(count, 1);  // the next period is the next one on the grid
  Pump().RunFor(1);
  EXPECT_EQ(count, 2);
}

// A late or long call does not move the later periods: they stay on the
// timer's grid (start + k * interval), and the periods missed before the
// call ended are dropped, not replayed.
TEST_F(ManualLoopTest, PeriodsStayOnTheirGridAfterLateAndLongCalls) {
  struct Case {
    const char* name;
    std::uint64_t stall;     // the loop held up this long before it runs
    std::uint64_t busy;      // the first call keeps the clock running this long
    std::vector<std::uint64_t> fired;  // call times within 450 ms
  };
  for (const Case& c : std::vector<Case>{
           {"on time", 0, 0, {100, 200, 300, 400}},
           {"stalled 250 ms", 250, 0, {250, 300, 400}},
           {"first call 30 ms", 0, 30, {100, 200, 300, 400}},
           {"first call 130 ms", 0, 130, {100, 300, 400}},
           {"stalled 150 ms, first call 160 ms", 150, 160, {150, 400}},
       }) {
    SCOPED_TRACE(c.name);
    UseVirtualClock(kStart);
    SelectLoop(LoopBackend::Manual);
    std::vector<std::uint64_t> fired;
    const std::uint64_t busy = c.busy;
    GuiLoop().StartTimer(100, [&, busy] {
      fired.push_back(Elapsed());
      if (fired.size() == 1 && busy) AdvanceVirtualClock(busy);
    });
    if (c.stall) {
      AdvanceVirtualClock(c.stall);
      GuiLoop().ProcessPending();
    }
    Pump().RunFor(static_cast<std::uint32_t>(450 - Elapsed()));
    EXPECT_EQ(fired, c.fired);
  }
}

TEST_F(ManualLoopTest, ATimerIsNotReenteredByANestedLoop) {
  int depth = 0, max_depth = 0, calls = 0, other = 0;
  GuiLoop().StartTimer(10, [&] { ++other; });
  GuiLoop().StartTimer(5, [&] {
    ++calls;
    max_depth = std::max(max_depth, ++depth);
    if (calls == 1) Pump().RunFor(100);  // a handler that pumps for a while
    --depth;
  });
  Pump().RunFor(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(other, 10);  // the other timer ran inside the nested loop
  Pump().RunFor(5);
  EXPECT_EQ(calls, 2);
}

TEST_F(ManualLoopTest, PostedWorkRunsFirstAndInOrder) {
  std::vector<int> order;
  GuiLoop().StartTimer(1, [&] { order.push_back(0); });
  for (int i = 1; i <= 3; ++i) GuiLoop().Post([&, i] { order.push_back(i); });
  AdvanceVirtualClock(1);
  GuiLoop().ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(ManualLoopTest, PostedWorkRunsInsideNestedLoops) {
  std::vector<int> order;
  GuiLoop().Post([&] {
    order.push_back(1);
    GuiLoop().Post([&] { order.push_back(3); });
    GuiLoop().ProcessPending();  // runs 2, then 3, before this call returns
    order.push_back(4);
  });
  GuiLoop().Post([&] { order.push_back(2); });
  GuiLoop().ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ManualLoopTest, ATimerCanStopItselfAndThrowingHandlersAreContained) {
  int calls = 0;
  TimerId id = 0;
  id = GuiLoop().StartTimer(10, [&] {
    if (++calls == 2) GuiLoop().StopTimer(id);
    throw std::runtime_error("handler failed");
  });
  Pump().RunFor(100);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Pump().TimerCount(), 0u);
}

TEST_F(ManualLoopTest, AModalLoopRunsVirtualTimeUntilItsFlagIsSet) {
  bool done = false;
  int ticks = 0;
  GuiLoop().StartTimer(30, [&] { done = ++ticks == 3; });
  GuiLoop().RunUntil([&] { return done; });
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(Elapsed(), 90u);
}

TEST_F(ManualLoopTest, AModalLoopWaitsForWorkFromAnotherThread) {
  // No timers: only the worker's post can end the modal loop.
  bool done = false;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GuiLoop().Post([&] { done = true; });
  });
  GuiLoop().RunUntil([&] { return done; });
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(Elapsed(), 0u);  // virtual time did not move
}

TEST_F(ManualLoopTest, TimersBeyondTheQuotaAreRefused) {
  SelectLoop(LoopBackend::Manual, 2);
  EXPECT_NE(GuiLoop().StartTimer(1, [] {}), 0u);
  EXPECT_NE(GuiLoop().StartTimer(1, [] {}), 0u);
  EXPECT_EQ(GuiLoop().StartTimer(1, [] {}), 0u);
}

TEST_F(ManualLoopTest, ThePumpNeedsTheVirtualClock) {
  UseSystemClock();
  EXPECT_THROW(Pump().RunFor(1), std::logic_error);
  SelectLoop(LoopBackend::GLib);
  EXPECT_THROW(GuiManualLoop(), std::logic_error);
}

TEST_F(GlibLoopTest, WorkPostedFromAnotherThreadRunsOnTheLoopThreadInOrder) {
  const auto gui = std::this_thread::get_id();
  std::vector<int> order;
  bool all_on_gui = true;
  std::thread worker([&] {
    EXPECT_FALSE(GuiLoop().InLoopThread());
    for (int i = 0; i < 200; ++i) {
      GuiLoop().Post([&, i] {
        all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
        order.push_back(i);
      });
    }
  });
  EXPECT_TRUE(GuiLoop().InLoopThread());
  EXPECT_TRUE(RunFor([&] { return order.size() == 200; }));
  worker.join();
  EXPECT_TRUE(all_on_gui);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
}

TEST_F(GlibLoopTest, ATimerWhoseHandlerRunsANestedLoopIsNotReentered) {
  int depth = 0, max_depth = 0, calls = 0, other = 0, posted = 0;
  const TimerId b = GuiLoop().StartTimer(2, [&] { ++other; });
  const TimerId a = GuiLoop().StartTimer(1, [&] {
    ++calls;
    max_depth = std::max(max_depth, ++depth);
    if (calls == 1) {
      GuiLoop().Post([&] { ++posted; });
      // A nested modal loop long enough for many periods of both timers.
      GuiLoop().RunUntil([&] { return other >= 15 && posted == 1; });
    }
    --depth;
  });
  EXPECT_TRUE(RunFor([&] { return calls >= 3; }));
  GuiLoop().StopTimer(a);
  GuiLoop().StopTimer(b);
  EXPECT_EQ(max_depth, 1);
  EXPECT_GE(other, 15);
  EXPECT_EQ(posted, 1);
}

TEST_F(GlibLoopTest, AStalledLoopDoesNotCatchUp) {
  int count = 0;
  const TimerId id = GuiLoop().StartTimer(10, [&] { ++count; });
  EXPECT_TRUE(RunFor([&] { return count >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // 25 periods missed
  const int before = count;
  GuiLoop().ProcessPending();
  // Once, or a second time if the machine is slow between iterations;
  // catching up would be 25.
  EXPECT_GE(count - before, 1);
  EXPECT_LE(count - before, 3);
  GuiLoop().StopTimer(id);
}

TEST_F(GlibLoopTest, ProcessPendingRunsWhatIsReadyAndReturns) {
  std::vector<int> order;
  GuiLoop().Post([&] {
    order.push_back(1);
    GuiLoop().Post([&] { order.push_back(2); });
    GuiLoop().ProcessPending();
    order.push_back(3);
  });
  GuiLoop().ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  GuiLoop().ProcessPending();  // nothing left: returns at once
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(GlibLoopTest, AStoppedTimerNeverFiresAgain) {
  int count = 0;
  TimerId id = 0;
  id = GuiLoop().StartTimer(1, [&] {
    ++count;
    GuiLoop().StopTimer(id);
  });
  EXPECT_TRUE(RunFor([&] { return count >= 1; }));
  bool later = false;
  const TimerId t = GuiLoop().StartTimer(30, [&] { later = true; });
  EXPECT_TRUE(RunFor([&] { return later; }));
  GuiLoop().StopTimer(t);
  EXPECT_EQ(count, 1);
}

namespace {

// The quit request unwinds every nested loop, innermost first, and a loop
// started after it returns at once until the request is cleared.
class QuitRequestTest : public ManualLoopTest {
 protected:
  void TearDown() override {
    ClearQuitRequest();
    ManualLoopTest::TearDown();
  }
};

}  // namespace

TEST_F(QuitRequestTest, EndsNestedModalLoopsInnermostFirst) {
  std::vector<int> order;
  Pump().StartTimer(50, [&] {
    static bool once = false;
    if (once) return;
    once = true;
    // A modal window inside the outer loop, asked to quit from a timer.
    Pump().StartTimer(100, [] { RequestQuit(); });
    Pump().RunUntil([] { return false; });
    order.push_back(2);
  });
  Pump().RunUntil([] { return false; });
  order.push_back(1);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(Elapsed(), 150u);
  Pump().RunUntil([] { return false; });  // returns at once
  ClearQuitRequest();
  bool ran = false;
  Pump().Post([&] { ran = true; });
  Pump().RunUntil([&] { return ran; });
  EXPECT_FALSE(QuitRequested());
}

TEST_F(QuitRequestTest, AnotherThreadWakesAnIdleLoop) {
  std::thread t([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RequestQuit();
  });
  Pump().RunUntil([] { return false; });  // no timers: waits for the wake-up
  t.join();
  EXPECT_TRUE(QuitRequested());
}

TEST(QuitRequestGlib, EndsTheRealLoop) {
  Loop& loop = SelectLoop(LoopBackend::GLib);
  loop.StartTimer(10, [] { RequestQuit(); });
  loop.RunUntil([] { return false; });
  EXPECT_TRUE(QuitRequested());
  ClearQuitRequest();
}
