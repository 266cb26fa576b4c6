// Window timer and thread timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "pollex_test_util.h"
#include "uPollexExports.h"
#include "usTimer2.h"

namespace {

using namespace std::chrono_literals;
using pollex::TsThreadTimerMng;
using pollex::TsTimer2;
using pollex_test::LogCapture;

// A handler that runs a std::function; it must outlive the timer's use.
struct Handler {
  std::function<void(IsTimer*)> fn;
  TsTimerNotify Notify() {
    TsTimerNotify n;
    n.Code = [](void* self, IsTimer* sender) { static_cast<Handler*>(self)->fn(sender); };
    n.Self = this;
    return n;
  }
};

// Every test runs on the virtual clock from three starts: early after boot
// (ticks smaller than the intervals), an ordinary value, and just below the
// 32-bit wrap; window timers on the manual loop.
class PollexTimer : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(GetParam());
    plat::SelectLoop(plat::LoopBackend::Manual);
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
  static void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  static Cardinal Elapsed() { return plat::GetTickCount() - static_cast<Cardinal>(GetParam()); }
  // Advances the clock by ms, then polls once.
  static void PollAfter(TsThreadTimerMng& m, std::uint64_t ms) {
    plat::AdvanceVirtualClock(ms);
    m.Poll();
  }
};

INSTANTIATE_TEST_SUITE_P(Ticks, PollexTimer,
                         ::testing::Values(50ull, 1000000ull, 0xFFFFFFFFull - 200),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("SoonAfterBoot")
                                  : info.index == 1 ? std::string("Ordinary")
                                                    : std::string("BeforeTheWrap");
                         });

TIntf<IsTimer> WindowTimer() {
  TIntf<IsTimer> t;
  __Get_sTimer_class(t.put());
  return t;
}

// ----- Window timer ------------------------------------------------------------------

TEST_P(PollexTimer, WindowTimerRunsOnTheLoop) {
  auto t = WindowTimer();
  EXPECT_TRUE(t->GetEnabled());
  EXPECT_EQ(1000, t->GetInterval());
  std::vector<Cardinal> ticks;
  Handler h{[&](IsTimer* sender) {
    EXPECT_EQ(t.get(), sender);
    ticks.push_back(Elapsed());
  }};
  t->SetInterval(0);
  t->SetOnTimer(h.Notify());
  EXPECT_EQ(0u, plat::GuiManualLoop().TimerCount()) << "interval 0 starts nothing";
  t->SetInterval(100);
  EXPECT_EQ(1u, plat::GuiManualLoop().TimerCount());
  Run(350);
  EXPECT_EQ((std::vector<Cardinal>{100, 200, 300}), ticks);
  t->SetEnabled(false);
  Run(300);
  EXPECT_EQ(3u, ticks.size());
  t->SetEnabled(true);
  t->SetOnTimer(TsTimerNotify{});
  EXPECT_EQ(0u, plat::GuiManualLoop().TimerCount()) << "no handler starts nothing";
}

TEST_P(PollexTimer, WindowTimerLogsWhatItsHandlerRaises) {
  LogCapture log;
  auto t = WindowTimer();
  int calls = 0;
  Handler h{[&](IsTimer*) {
    ++calls;
    throw std::runtime_error("boom");
  }};
  t->SetInterval(10);
  t->SetOnTimer(h.Notify());
  Run(30);
  EXPECT_EQ(3, calls);
  EXPECT_EQ(3, log.Count("boom"));
}

TEST_P(PollexTimer, WindowTimerMayReleaseItselfInItsHandler) {
  TIntf<IsTimer> t = WindowTimer();
  int calls = 0;
  Handler h{[&](IsTimer*) {
    ++calls;
    t = nullptr;
  }};
  t->SetInterval(10);
  t->SetOnTimer(h.Notify());
  Run(50);
  EXPECT_EQ(1, calls);
  EXPECT_EQ(0u, plat::GuiManualLoop().TimerCount());
}

TEST_P(PollexTimer, RefusedWindowTimerRaisesOutOfResources) {
  plat::SelectLoop(plat::LoopBackend::Manual, 1);
  auto a = WindowTimer();
  auto b = WindowTimer();
  Handler h{[](IsTimer*) {}};
  a->SetOnTimer(h.Notify());
  try {
    b->SetOnTimer(h.Notify());
    FAIL() << "no error";
  } catch (const plat::OutOfResourcesError& e) {
    EXPECT_STREQ("SetTimer Error EOutOfResources", e.what());
  }
}

// ----- Thread timers on the manager's poll step -----------------------------------------

TEST_P(PollexTimer, ThreadTimerFiringTable) {
  struct Case {
    const char* name;
    Integer interval;
    bool enabled;
    std::vector<std::uint64_t> steps;  // clock advance before each poll
    std::vector<int> fired;            // firings counted after each poll
  };
  const Case cases[] = {
      {"interval 0 fires at every poll", 0, true, {0, 1, 1, 0}, {1, 2, 3, 4}},
      {"negative interval fires at every poll", -5, true, {0, 0, 3}, {1, 2, 3}},
      {"disabled never fires", 0, false, {0, 1, 1000}, {0, 0, 0}},
      {"first firing at the first poll, then each interval", 100, true,
       {0, 50, 49, 1, 99, 1, 250}, {1, 1, 1, 2, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    TsThreadTimerMng m(TsThreadTimerMng::TMode::Manual);
    TIntf<IsTimer> t(new TsTimer2(m));
    EXPECT_FALSE(t->GetEnabled());
    EXPECT_EQ(1000, t->GetInterval());
    int fired = 0;
    Handler h{[&](IsTimer* sender) {
      EXPECT_EQ(t.get(), sender);
      ++fired;
    }};
    t->SetOnTimer(h.Notify());
    t->SetInterval(c.interval);
    t->SetEnabled(c.enabled);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      PollAfter(m, c.steps[i]);
      EXPECT_EQ(c.fired[i], fired) << c.name << ", poll " << i;
    }
  }
}

TEST_P(PollexTimer, EnablingFiresAtTheNextPoll) {
  TsThreadTimerMng m(TsThreadTimerMng::TMode::Manual);
  TIntf<IsTimer> t(new TsTimer2(m));
  int fired = 0;
  Handler h{[&](IsTimer*) { ++fired; }};
  t->SetOnTimer(h.Notify());
  t->SetInterval(5000);
  PollAfter(m, 10);
  EXPECT_EQ(0, fired);
  t->SetEnabled(true);
  PollAfter(m, 0);
  EXPECT_EQ(1, fired);
  PollAfter(m, 4999);
  EXPECT_EQ(1, fired);
  PollAfter(m, 1);
  EXPECT_EQ(2, fired);
}

TEST_P(PollexTimer, RaisingHandlerKeepsTheTimerAndTheOthers) {
  LogCapture log;
  TsThreadTimerMng m(TsThreadTimerMng::TMode::Manual);
  TIntf<IsTimer> bad(new TsTimer2(m)), good(new TsTimer2(m));
  int bad_calls = 0, good_calls = 0;
  Handler hb{[&](IsTimer*) {
    ++bad_calls;
    throw std::runtime_error("handler failed");
  }};
  Handler hg{[&](IsTimer*) { ++good_calls; }};
  for (auto* p : {&bad, &good}) {
    (*p)->SetInterval(0);
    (*p)->SetEnabled(true);
  }
  bad->SetOnTimer(hb.Notify());
  good->SetOnTimer(hg.Notify());
  for (int i = 0; i < 3; ++i) PollAfter(m, 1);
  EXPECT_EQ(3, bad_calls);
  EXPECT_EQ(3, good_calls);
  EXPECT_EQ(3, log.Count("handler failed"));
}

// A handler releases its own timer and makes a new one: the release does
// not wait for the running handler, the new timer fires from the next poll.
TEST_P(PollexTimer, HandlerFreesItselfAndCreatesAnother) {
  TsThreadTimerMng m(TsThreadTimerMng::TMode::Manual);
  TIntf<IsTimer> first(new TsTimer2(m));
  TIntf<IsTimer> second;
  std::string trace;
  Handler h2{[&](IsTimer*) { trace += "second;"; }};
  Handler h1{[&](IsTimer*) {
    trace += "first;";
    first = nullptr;
    second = TIntf<IsTimer>(new TsTimer2(m));
    second->SetInterval(0);
    second->SetOnTimer(h2.Notify());
    second->SetEnabled(true);
  }};
  first->SetInterval(0);
  first->SetOnTimer(h1.Notify());
  first->SetEnabled(true);
  EXPECT_EQ(1, m.TimerCount());
  PollAfter(m, 1);
  EXPECT_EQ("first;", trace);
  EXPECT_EQ(1, m.TimerCount());
  PollAfter(m, 1);
  PollAfter(m, 1);
  EXPECT_EQ("first;second;second;", trace);
  second = nullptr;
  EXPECT_EQ(0, m.TimerCount());
}

// A handler that disables or releases a timer due in the same poll: that
// timer does not fire.
TEST_P(PollexTimer, TimerStoppedByAnEarlierHandlerDoesNotFire) {
  TsThreadTimerMng m(TsThreadTimerMng::TMode::Manual);
  TIntf<IsTimer> a(new TsTimer2(m)), b(new TsTimer2(m)), c(new TsTimer2(m));
  std::string trace;
  Handler hb{[&](IsTimer*) { trace += "b;"; }};
  Handler hc{[&](IsTimer*) { trace += "c;"; }};
  Handler ha{[&](IsTimer*) {
    trace += "a;";
    b->SetEnabled(false);
    c = nullptr;
  }};
  a->SetOnTimer(ha.Notify());
  b->SetOnTimer(hb.Notify());
  c->SetOnTimer(hc.Notify());
  for (auto* p : {&a, &b, &c}) {
    (*p)->SetInterval(0);
    (*p)->SetEnabled(true);
  }
  PollAfter(m, 1);
  EXPECT_EQ("a;", trace);
}

// ----- Thread timers on the real polling thread --------------------------------------------

// The manager's teardown while a handler runs waits for it and joins the
// thread; no thread is left.
TEST(PollexThreadTimer, TeardownWhileAHandlerRunsJoinsTheThread) {
  auto m = std::make_unique<TsThreadTimerMng>();
  std::atomic<int> entered{0}, left{0};
  std::atomic<long> poller{0};
  Handler h{[&](IsTimer*) {
    poller = pollex_test::ThreadId();
    ++entered;
    std::this_thread::sleep_for(50ms);
    ++left;
  }};
  TIntf<IsTimer> t(new TsTimer2(*m));
  t->SetInterval(0);
  t->SetOnTimer(h.Notify());
  t->SetEnabled(true);
  while (entered == 0) std::this_thread::sleep_for(1ms);
  EXPECT_NE(pollex_test::ThreadId(), poller.load());
  m.reset();
  EXPECT_EQ(entered.load(), left.load()) << "the running handler finished first";
  EXPECT_FALSE(pollex_test::ThreadAlive(poller)) << "the polling thread is gone";
  // The timer outlives its manager and never fires again.
  const int calls = entered;
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(calls, entered.load());
  t = nullptr;
}

// The library's load and unload steps, as the shared library runs them.
TEST(PollexThreadTimer, LibraryUnloadJoinsThePollingThread) {
  TsThreadTimerMng::Load();
  TsThreadTimerMng::Load();  // a second load keeps the one manager
  std::atomic<int> calls{0};
  std::mutex mu;
  std::set<long> pollers;
  Handler h{[&](IsTimer*) {
    {
      std::lock_guard l(mu);
      pollers.insert(pollex_test::ThreadId());
    }
    ++calls;
    std::this_thread::sleep_for(20ms);
  }};
  TIntf<IsTimer> t;
  __Get_Thread_Timer_class(t.put());
  ASSERT_TRUE(t);
  t->SetInterval(0);
  t->SetOnTimer(h.Notify());
  t->SetEnabled(true);
  while (calls < 2) std::this_thread::sleep_for(1ms);
  TsThreadTimerMng::Unload();
  {
    std::lock_guard l(mu);
    ASSERT_EQ(1u, pollers.size()) << "one polling thread";
    EXPECT_FALSE(pollex_test::ThreadAlive(*pollers.begin()));
  }
  t = nullptr;
  // Timers made after the unload never fire.
  __Get_Thread_Timer_class(t.put());
  t->SetInterval(0);
  t->SetOnTimer(h.Notify());
  t->SetEnabled(true);
  const int before = calls;
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(before, calls.load());
  t = nullptr;
  TsThreadTimerMng::Unload();
}

// Releasing a timer on another thread while its handler runs waits for the
// handler; after the release the handler never runs again.
TEST(PollexThreadTimer, ReleaseWaitsForTheRunningHandler) {
  TsThreadTimerMng m;
  std::atomic<int> entered{0}, left{0};
  Handler h{[&](IsTimer*) {
    ++entered;
    std::this_thread::sleep_for(30ms);
    ++left;
  }};
  TIntf<IsTimer> t(new TsTimer2(m));
  t->SetInterval(0);
  t->SetOnTimer(h.Notify());
  t->SetEnabled(true);
  while (entered == 0) std::this_thread::sleep_for(1ms);
  t = nullptr;
  EXPECT_EQ(entered.load(), left.load());
  const int calls = entered;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls, entered.load());
  EXPECT_EQ(0, m.TimerCount());
}

// Intervals on the real clock: a 20 ms timer fires about every 20 ms, an
// interval-0 timer about every millisecond.
TEST(PollexThreadTimer, RealThreadFiresRepeatedly) {
  TsThreadTimerMng m;
  std::atomic<int> fast{0}, slow{0};
  Handler hf{[&](IsTimer*) { ++fast; }};
  Handler hs{[&](IsTimer*) { ++slow; }};
  TIntf<IsTimer> f(new TsTimer2(m)), s(new TsTimer2(m));
  f->SetInterval(0);
  s->SetInterval(20);
  f->SetOnTimer(hf.Notify());
  s->SetOnTimer(hs.Notify());
  f->SetEnabled(true);
  s->SetEnabled(true);
  while (slow < 3) std::this_thread::sleep_for(1ms);
  f = nullptr;
  s = nullptr;
  EXPECT_GT(fast.load(), slow.load());
}

}  // namespace
