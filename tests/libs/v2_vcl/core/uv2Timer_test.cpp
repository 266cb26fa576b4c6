// The skinned units' window-message timer on the test pump: its period,
// one-shot use, the guard against running twice at once, swallowed
// failures, freeing itself, and the refusal when no timer is left. Linked
// with the timer's library alone.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "clock.h"
#include "loop.h"
#include "uv2Timer.h"

namespace {

class V2TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
};

TEST_F(V2TimerTest, StartsEnabledAtOneSecondAndRunsOnlyWithAHandler) {
  Tv2Timer t;
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_EQ(t.Tag(), 0);
  EXPECT_EQ(plat::GuiManualLoop().TimerCount(), 0u) << "nothing to call yet";
  int calls = 0;
  t.SetOnTimer([&calls](Tv2Timer*) { ++calls; });
  Run(3500);
  EXPECT_EQ(calls, 3);
  t.SetEnabled(false);
  Run(3000);
  EXPECT_EQ(calls, 3);
}

TEST_F(V2TimerTest, PeriodsTable) {
  for (Cardinal interval : {1u, 50u, 6000u}) {
    Tv2Timer t;
    t.SetInterval(interval);
    int calls = 0;
    t.SetOnTimer([&calls](Tv2Timer*) { ++calls; });
    Run(12000);
    EXPECT_EQ(calls, int(12000 / interval)) << interval;
  }
}

TEST_F(V2TimerTest, AHandlerThatDisablesItsTimerRunsOnce) {
  Tv2Timer t;
  t.SetInterval(10000);
  int calls = 0;
  t.SetOnTimer([&calls](Tv2Timer* s) {
    ++calls;
    s->SetEnabled(false);
  });
  Run(60000);
  EXPECT_EQ(calls, 1);
}

TEST_F(V2TimerTest, NeverTwiceAtOnceAndFailuresAreDropped) {
  Tv2Timer t;
  t.SetInterval(10);
  int calls = 0, nested = 0;
  t.SetOnTimer([&](Tv2Timer* s) {
    ++calls;
    EXPECT_EQ(s->Running(), 1);
    if (calls == 1) {
      // a handler that lets the loop run (a modal box) is not entered again
      Run(100);
      nested = calls;
    }
    if (calls == 2) throw std::runtime_error("handler failed");
  });
  Run(15);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(t.Running(), 0);
  Run(30);
  EXPECT_GE(calls, 3) << "a failing handler keeps its timer";
}

TEST_F(V2TimerTest, AHandlerMayFreeItsTimer) {
  auto* t = new Tv2Timer;
  t->SetInterval(20);
  int calls = 0;
  t->SetOnTimer([&calls](Tv2Timer* s) {
    ++calls;
    delete s;
  });
  Run(200);
  EXPECT_EQ(calls, 1);
}

TEST_F(V2TimerTest, NoTimerLeftIsRefusedInTheUnitsOwnWords) {
  plat::SelectLoop(plat::LoopBackend::Manual, 0);
  Tv2Timer t;
  try {
    t.SetOnTimer([](Tv2Timer*) {});
    FAIL() << "a timer without room was accepted";
  } catch (const plat::OutOfResourcesError& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
}

}  // namespace
