/*
 * Drives TsTimer, a repeating timer, and TsTimerEvent, a list of delayed actions, mostly on a
 * hand-driven loop with a virtual clock, so expected times are exact to the millisecond. Run lets
 * time pass and fires what is due; handlers note the ticks, and the tests compare them with lists
 * worked out beforehand. Each TEST_P runs from three starting tick counts, one of them 200 ms
 * below the largest 32-bit value, so longer runs cross the wrap. Clock, loop and log sink are
 * global: SetUp installs the test ones before a timer exists, and TearDown puts the usual ones
 * back. The last two tests use the GLib loop and the system clock and check bounds instead of
 * exact times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "text.h"
#include "uQuillet_Intf.h"

using namespace plat;

namespace {

// The test pump on the virtual clock; `start` is the tick count at which
// each test begins. Log lines are collected.
class TimerTest : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    UseVirtualClock(GetParam());
    SelectLoop(LoopBackend::Manual);
    // The sink gets the address of log_ as its data pointer and casts it back; each line is
    // copied, as the view is not kept.
    SetLogSink([](void* data, std::string_view text) {
      static_cast<std::vector<std::string>*>(data)->emplace_back(text);
    }, &log_);
  }
  // The sink goes first: log_ dies with the fixture, and a line logged later would be written into
  // a dead vector.
  void TearDown() override {
    SetLogSink(nullptr, nullptr);
    SelectLoop(LoopBackend::GLib);
    UseSystemClock();
  }
  // Timers due exactly at the end of the span still fire. A handler may call this too, which
  // stands for a nested message loop.
  static void Run(std::uint32_t ms) { GuiManualLoop().RunFor(ms); }
  // Milliseconds since the test began (32-bit, as the programs count).
  static Cardinal Elapsed() { return GetTickCount() - static_cast<Cardinal>(GetParam()); }

  std::vector<std::string> log_;
};

// Starts: early after boot (ticks smaller than the delays), an ordinary
// value, and just below the 32-bit wrap.
INSTANTIATE_TEST_SUITE_P(Ticks, TimerTest,
                         ::testing::Values(50ull, 1000000ull, 0xFFFFFFFFull - 200),
                         [](const auto& info) {
                           // The names go by position, so they have to keep the order of the
                           // values above. A fourth value would also be called BeforeTheWrap, and
                           // gtest wants the names to be unique.
                           return info.index == 0 ? std::string("SoonAfterBoot")
                                  : info.index == 1 ? std::string("Ordinary")
                                                    : std::string("BeforeTheWrap");
                         });

// Records when each action fired.
struct Recorder {
  // Both kinds of action write into one list, so it shows their order as well as their times. Tag
  // 1 gives "q1"; the text "a" with a first tag of 2 gives "a2". Times count from base, which a
  // test sets to the moment it wants to call zero.
  std::vector<std::pair<std::string, Cardinal>> fired;
  Cardinal base = 0;
  void Queued(void*, Integer tag) {
    fired.emplace_back("q" + std::to_string(tag), GetTickCount() - base);
  }
  void Independent(void*, Cardinal t1, Cardinal, const UnicodeString& s, double) {
    fired.emplace_back(ToUtf8(s) + std::to_string(t1), GetTickCount() - base);
  }
};

using Fired = std::vector<std::pair<std::string, Cardinal>>;

}  // namespace

// ----- TsTimer ---------------------------------------------------------------

TEST_P(TimerTest, TimerRunsOnlyWithHandlerIntervalAndEnabled) {
  // A new timer is enabled with an interval of 1000 ms, yet it takes no system timer until it has
  // a handler. Handler, interval above zero and enabled state are all needed; without one of them
  // nothing ticks.
  TsTimer t;
  EXPECT_TRUE(t.GetEnabled());
  EXPECT_EQ(t.GetInterval(), 1000u);
  EXPECT_EQ(t.Tag, 0);
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u);  // no handler yet
  std::vector<Cardinal> ticks;
  t.SetInterval(100);
  t.SetOnTimer([&](TsTimer* sender) {
    EXPECT_EQ(sender, &t);
    ++sender->Tag;
    ticks.push_back(Elapsed());
  });
  Run(350);
  EXPECT_EQ(ticks, (std::vector<Cardinal>{100, 200, 300}));
  EXPECT_EQ(t.Tag, 3);
  t.SetEnabled(false);
  Run(500);
  EXPECT_EQ(ticks.size(), 3u);
  t.SetEnabled(true);
  // The timer is enabled again, but the zero interval comes before the loop runs, so nothing fires
  // and the system timer is given back.
  t.SetInterval(0);
  Run(500);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u);
}

TEST_P(TimerTest, SameIntervalKeepsTheTimerButOnTimerRestartsIt) {
  TsTimer t;
  std::vector<Cardinal> ticks;
  TsTimerProc handler = [&](TsTimer*) { ticks.push_back(Elapsed()); };
  t.SetInterval(100);
  t.SetOnTimer(handler);
  Run(60);
  t.SetInterval(100);  // unchanged: the running period goes on
  t.SetEnabled(true);  // unchanged too
  Run(60);
  // Had either call restarted the period, the first tick would have come at 160 and the list would
  // still be empty at 120.
  EXPECT_EQ(ticks, (std::vector<Cardinal>{100}));
  t.SetOnTimer(handler);  // at 120: starts the period afresh
  // The new period counts from 120, so the tick comes at 220; the next would be at 320, after this
  // run ends at 270.
  Run(150);
  EXPECT_EQ(ticks, (std::vector<Cardinal>{100, 220}));
}

TEST_P(TimerTest, HandlerThatRunsANestedLoopIsNotReentered) {
  TsTimer t;
  int calls = 0, depth = 0, max_depth = 0;
  t.SetInterval(10);
  t.SetOnTimer([&](TsTimer* self) {
    ++calls;
    // depth counts the handler calls in progress; a reentry would make it 2 and leave its mark in
    // max_depth.
    max_depth = std::max(max_depth, ++depth);
    if (calls == 1) {
      // Restarting the timer from its own handler makes a new system timer
      // that the nested loop would fire; the guard drops those ticks.
      self->SetInterval(5);
      Run(100);
    }
    --depth;
  });
  Run(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(max_depth, 1);
  // The handler has returned, so the guard is off and the next 5 ms tick gets through.
  Run(5);
  EXPECT_EQ(calls, 2);
}

TEST_P(TimerTest, HandlerErrorsAreLoggedAndTheTimerGoesOn) {
  TsTimer t;
  int calls = 0;
  t.SetInterval(10);
  t.SetOnTimer([&](TsTimer*) {
    ++calls;
    // The error must neither leave Run nor stop the timer: the ticks at 10, 20 and 30 give three
    // calls and three log lines.
    throw std::runtime_error("boom");
  });
  Run(30);
  EXPECT_EQ(calls, 3);
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_NE(log_[0].find("boom"), std::string::npos);
}

TEST_P(TimerTest, HandlerMayFreeItsTimerOrReplaceItsHandler) {
  auto* t = new TsTimer;
  int calls = 0;
  t->SetInterval(10);
  // Deletes the timer from inside its own call. Whatever runs the handler must keep the closure
  // alive until it returns and must not touch the timer afterwards.
  t->SetOnTimer([&, t](TsTimer*) {
    ++calls;
    delete t;
  });
  Run(50);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u);

  TsTimer u;
  std::string trace;
  u.SetInterval(10);
  // tag lives inside the closure. If SetOnTimer destroyed the running handler at once, the append
  // after it would read a dead string.
  u.SetOnTimer([&, tag = std::string("first")](TsTimer* self) {
    self->SetOnTimer([&](TsTimer*) { trace += "second;"; });
    trace += tag + ";";  // the running handler is still intact
  });
  // Setting the handler at 10 starts the period afresh, so the second one runs at 20.
  Run(20);
  EXPECT_EQ(trace, "first;second;");
}

TEST_P(TimerTest, RefusedSystemTimerRaisesOutOfResources) {
  // The second argument limits the manual loop to one timer. a takes it as soon as it has a
  // handler, so setting the handler of b has to fail.
  SelectLoop(LoopBackend::Manual, 1);
  TsTimer a, b;
  a.SetOnTimer([](TsTimer*) {});
  try {
    b.SetOnTimer([](TsTimer*) {});
    FAIL() << "no error";
  } catch (const OutOfResourcesError& e) {
    EXPECT_STREQ(e.what(), "资源不足");
  }
}

TEST_P(TimerTest, MethodsBindAsHandlers) {
  struct Owner {
    TsTimer timer;
    int ticks = 0;
    void OnTimer(TsTimer*) { ++ticks; }
  } owner;
  owner.timer.SetInterval(25);
  owner.timer.SetOnTimer(Method(&owner, &Owner::OnTimer));
  Run(100);
  // 100 / 25 = 4: the ticks at 25, 50 and 75 and the one due exactly at the end of the run.
  EXPECT_EQ(owner.ticks, 4);
}

// ----- TsTimerEvent ----------------------------------------------------------

TEST_P(TimerTest, QueuedActionsFireInTurnFromCreation) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  // Queued waits follow one another. The first counts from the scheduler's creation and the second
  // from the moment the first fired, so two waits of 300 end at 300 and 600.
  ev.AddEvent(300, nullptr, Method(&r, &Recorder::Queued), 1);
  ev.AddEvent(300, nullptr, Method(&r, &Recorder::Queued), 2);
  EXPECT_EQ(ev.Count(), 2);
  Run(1000);
  EXPECT_EQ(r.fired, (Fired{{"q1", 300}, {"q2", 600}}));
  EXPECT_EQ(ev.Count(), 0);
}

TEST_P(TimerTest, AQueuedActionWhoseWaitIsLongOverFiresAtTheNextPoll) {
  Recorder r;
  TsTimerEvent ev;
  // The wait counts from creation even while the list is empty. These 1000 ms use up the first
  // 300, so that action fires 1 ms after it is added, and the second one 300 ms later, at 301.
  Run(1000);
  r.base = GetTickCount();
  ev.AddEvent(300, nullptr, Method(&r, &Recorder::Queued), 1);
  ev.AddEvent(300, nullptr, Method(&r, &Recorder::Queued), 2);
  Run(1000);
  EXPECT_EQ(r.fired, (Fired{{"q1", 1}, {"q2", 301}}));
}

TEST_P(TimerTest, IndependentActionsFireEachOnItsOwnLastAddedFirst) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  // Each independent wait counts from its own adding: c, added at 100 with 150, fires at 250. Of
  // two actions due together the later one goes first, so b3 stands before a2, and a wait of zero
  // still needs the next poll, at 1.
  ev.AddEvent2(0, nullptr, Method(&r, &Recorder::Independent), 1, 0, u"zero", 0);
  ev.AddEvent2(200, nullptr, Method(&r, &Recorder::Independent), 2, 0, u"a", 0);
  ev.AddEvent2(200, nullptr, Method(&r, &Recorder::Independent), 3, 0, u"b", 0);
  Run(100);
  ev.AddEvent2(150, nullptr, Method(&r, &Recorder::Independent), 4, 0, u"c", 0);
  Run(500);
  EXPECT_EQ(r.fired, (Fired{{"zero1", 1}, {"b3", 200}, {"a2", 200}, {"c4", 250}}));
}

TEST_P(TimerTest, AnIndependentActionAtTheHeadHoldsBackTheQueue) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  // A queued action runs when it is at the head of the list, and the independent one added before
  // it holds that place until 5000. The wait of 0 is long over by then, so both fire in the same
  // poll.
  ev.AddEvent2(5000, nullptr, Method(&r, &Recorder::Independent), 1, 0, u"long", 0);
  ev.AddEvent(0, nullptr, Method(&r, &Recorder::Queued), 7);
  Run(4999);
  EXPECT_TRUE(r.fired.empty());
  Run(10);
  EXPECT_EQ(r.fired, (Fired{{"long1", 5000}, {"q7", 5000}}));
}

TEST_P(TimerTest, EnablingRestartsTheQueuedWait) {
  Recorder r;
  TsTimerEvent ev;
  EXPECT_FALSE(ev.GetEnabled());  // runs, though never enabled
  // This call counts although the property already reads false: it stops the polling, which a new
  // scheduler does without being enabled.
  ev.SetEnabled(false);
  Run(1000);
  ev.AddEvent(300, nullptr, Method(&r, &Recorder::Queued), 1);
  Run(1000);
  EXPECT_TRUE(r.fired.empty());  // disabled: nothing polls
  r.base = GetTickCount();
  // Enabling starts the queued wait anew. Without that the 300 ms would be long over and the
  // action would fire at 1 instead of 300.
  ev.SetEnabled(true);
  EXPECT_TRUE(ev.GetEnabled());
  Run(1000);
  EXPECT_EQ(r.fired, (Fired{{"q1", 300}}));
}

TEST_P(TimerTest, TagsAndSenderReachTheHandlers) {
  TsTimerEvent ev;
  int obj = 0;
  Integer tag = 0;
  Cardinal t1 = 0, t2 = 0;
  UnicodeString str;
  double f = 0;
  void* sender1 = nullptr;
  void* sender2 = nullptr;
  // The queued tag arrives as a signed number with the same bits, so 0xFFFFFFFE reads as -2; the
  // tags of AddEvent2 stay unsigned.
  ev.AddEvent(1, &obj, [&](void* s, Integer a) { sender1 = s, tag = a; }, 0xFFFFFFFEu);
  ev.AddEvent2(1, &obj,
               [&](void* s, Cardinal a, Cardinal b, const UnicodeString& c, double d) {
                 sender2 = s, t1 = a, t2 = b, str = c, f = d;
               },
               7, 0xFFFFFFFFu, u"房间", 2.5);
  Run(10);
  EXPECT_EQ(sender1, &obj);
  EXPECT_EQ(tag, -2);
  EXPECT_EQ(sender2, &obj);
  EXPECT_EQ(t1, 7u);
  EXPECT_EQ(t2, 0xFFFFFFFFu);
  EXPECT_EQ(str, u"房间");
  EXPECT_EQ(f, 2.5);
}

TEST_P(TimerTest, AFailingActionIsLoggedOnceAndTheOthersStillRun) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  int failures = 0;
  ev.AddEvent2(10, nullptr, Method(&r, &Recorder::Independent), 1, 0, u"x", 0);
  ev.AddEvent2(10, nullptr,
               [&](void*, Cardinal, Cardinal, const UnicodeString&, double) {
                 ++failures;
                 throw std::runtime_error("bad gift");
               },
               0, 0, u"", 0);
  // The failing step at 20 still counts as done, so the next one, with a wait of 0, follows at 21:
  // a poll takes one queued action.
  ev.AddEvent(20, nullptr, [&](void*, Integer) {
    ++failures;
    throw std::runtime_error("bad step");
  }, 0);
  ev.AddEvent(0, nullptr, Method(&r, &Recorder::Queued), 2);
  Run(200);
  // One failure for each of the two throwing actions: neither is tried again, and each leaves one
  // log line.
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(ev.Count(), 0);
  EXPECT_EQ(r.fired, (Fired{{"x1", 10}, {"q2", 21}}));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("bad gift"), std::string::npos);
  EXPECT_NE(log_[1].find("bad step"), std::string::npos);
}

TEST_P(TimerTest, HandlersMayClearTheListDuringTheWalk) {
  TsTimerEvent ev;
  std::vector<int> ran;
  // id and clears are captured by value, as these parameters are gone when the action runs; ev and
  // ran outlive the loop runs and go by reference.
  auto add = [&](int id, bool clears) {
    ev.AddEvent2(10, nullptr,
                 [&, id, clears](void*, Cardinal, Cardinal, const UnicodeString&, double) {
                   ran.push_back(id);
                   if (clears) ev.Clear();
                 },
                 0, 0, u"", 0);
  };
  add(1, false);
  add(2, false);
  add(3, true);  // due with the others, runs first and drops them
  ev.AddEvent(0, nullptr, [&](void*, Integer) { ran.push_back(9); }, 0);
  Run(100);
  // The walk begins with the action added last. It empties the list, so 1 and 2, due at the same
  // moment, and the queued action are gone before their turn.
  EXPECT_EQ(ran, (std::vector<int>{3}));
  EXPECT_EQ(ev.Count(), 0);
}

TEST_P(TimerTest, ActionsAddedByHandlersWaitForTheNextPoll) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  ev.AddEvent2(10, nullptr,
               [&](void*, Cardinal, Cardinal, const UnicodeString&, double) {
                 ev.AddEvent(0, nullptr, Method(&r, &Recorder::Queued), 2);
                 ev.AddEvent2(0, nullptr, Method(&r, &Recorder::Independent), 1, 0, u"n", 0);
               },
               0, 0, u"", 0);
  Run(100);
  // The queued action is the head when the walk ends and its wait (0) is
  // over; the new independent one is only seen by the next poll.
  EXPECT_EQ(r.fired, (Fired{{"q2", 10}, {"n1", 11}}));
}

TEST_P(TimerTest, ASchedulerFreedByItsOwnActionStopsCleanly) {
  auto* ev = new TsTimerEvent;
  int ran = 0;
  ev->AddEvent2(5, nullptr,
                [&](void*, Cardinal, Cardinal, const UnicodeString&, double) { ++ran; }, 0, 0,
                u"", 0);
  // Added last, so it runs first and frees the scheduler in the middle of the walk. The walk has
  // to notice this and stop, or it would go on to the other due action in freed memory; ran stays
  // at 1.
  ev->AddEvent2(5, nullptr,
                [&, ev](void*, Cardinal, Cardinal, const UnicodeString&, double) {
                  ++ran;
                  delete ev;
                },
                0, 0, u"", 0);
  Run(50);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u);
}

// Watches the loop's timer count, since a scheduler that went on polling with an empty list would
// show no other sign in the fired actions.
TEST_P(TimerTest, OnlyAPendingActionKeepsATimer) {
  Recorder r;
  r.base = GetTickCount();
  TsTimerEvent ev;
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u) << "an empty list waits for nothing";
  ev.AddEvent(12000, nullptr, Method(&r, &Recorder::Queued), 1);
  EXPECT_EQ(GuiManualLoop().TimerCount(), 1u);
  Run(11999);
  EXPECT_TRUE(r.fired.empty());
  Run(1);
  EXPECT_EQ(r.fired, (Fired{{"q1", 12000}}));
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u);
  ev.AddEvent2(50, nullptr, Method(&r, &Recorder::Independent), 2, 0, u"i", 0);
  ev.Clear();
  EXPECT_EQ(GuiManualLoop().TimerCount(), 0u) << "cleared: nothing left to wait for";
}

TEST_P(TimerTest, ClearedActionsNeverRun) {
  TsTimerEvent ev;
  int ran = 0;
  ev.AddEvent(10, nullptr, [&](void*, Integer) { ++ran; }, 0);
  ev.AddEvent2(10, nullptr, [&](void*, Cardinal, Cardinal, const UnicodeString&, double) { ++ran; },
               0, 0, u"", 0);
  // Both actions are halfway through their wait when the list is cleared; the run after that goes
  // well past the time they were due.
  Run(5);
  ev.Clear();
  EXPECT_EQ(ev.Count(), 0);
  Run(100);
  EXPECT_EQ(ran, 0);
}

// ----- On the real loop ------------------------------------------------------

TEST(TimerOnGlib, AHandlerRunningAModalLoopIsNotReentered) {
  // There is no fixture here, so the test picks the clock and the loop itself, before it makes a
  // timer.
  UseSystemClock();
  SelectLoop(LoopBackend::GLib);
  TsTimer t, other;
  int calls = 0, depth = 0, max_depth = 0, other_ticks = 0;
  other.SetInterval(1);
  other.SetOnTimer([&](TsTimer*) { ++other_ticks; });
  t.SetInterval(1);
  t.SetOnTimer([&](TsTimer* self) {
    ++calls;
    max_depth = std::max(max_depth, ++depth);
    if (calls == 1) {
      self->SetInterval(2);  // a fresh system timer, due inside the modal loop
      // The ticks of the other timer end the modal loop. They get through because the guard
      // belongs to a single timer, and twenty of them give the new 2 ms timer time to come due
      // inside.
      GuiLoop().RunUntil([&] { return other_ticks >= 20; });
    }
    --depth;
  });
  // The time limit lets a timer that has stopped fail the checks below instead of leaving this
  // loop running for good.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  GuiLoop().RunUntil([&] { return calls >= 3 || std::chrono::steady_clock::now() > end; });
  EXPECT_GE(calls, 3);
  EXPECT_EQ(max_depth, 1);
  EXPECT_GE(other_ticks, 20);
}

TEST(TimerOnGlib, DelayedActionsWaitOnTheRealClock) {
  UseSystemClock();
  SelectLoop(LoopBackend::GLib);
  const Cardinal start = GetTickCount();  // no later than the scheduler's own start
  TsTimerEvent ev;
  Cardinal first = 0, second = 0;
  ev.AddEvent(30, nullptr, [&](void*, Integer) { first = GetTickCount() - start; }, 0);
  ev.AddEvent(20, nullptr, [&](void*, Integer) { second = GetTickCount() - start; }, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  GuiLoop().RunUntil([&] { return ev.Count() == 0 || std::chrono::steady_clock::now() > end; });
  EXPECT_GE(first, 30u);
  // The second wait starts when the first action fires, so it is measured from there. A real loop
  // may be late, so lower bounds are all that can be asked.
  EXPECT_GE(second, first + 20);
}
