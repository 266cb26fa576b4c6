// Animations and skin timers stepped by the manager's tick on the virtual
// clock: the float runs, the loop, the interval floor, timers across the
// tick counter's wrap, and handlers that free what the tick walks over.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "clock.h"
#include "dialogs.h"
#include "loop.h"
#include "uv2CustMng.h"
#include "v2_test_objects.h"

namespace {

// Gives each test a manager with one recording object, which keeps the values written to its
// properties. The manager owns its objects, animations and timers; a test that deletes it must set
// mng to null, since TearDown deletes whatever is there.
class V2AniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(0xFFFFFF00u);  // a few hundred ms before the 32-bit wrap
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    mng = new Tv2CustMng;
    mng->SetBounds(0, 0, 800, 600);
    obj = new TRecorded(mng);
  }
  void TearDown() override { delete mng; }

  // n ticks of the manager, 50 ms apart.
  void Ticks(int n) {
    // The clock moves before the tick, so the first tick of a test runs at 50 ms and not at 0.
    for (int i = 0; i < n; ++i) {
      plat::AdvanceVirtualClock(50);
      mng->DoTimer();
    }
  }
  Tv2FloatAni* Float(const char* prop, float start, float end, float step, bool loop) {
    auto* a = new Tv2FloatAni(mng);
    a->SetPropertyName(prop);
    a->SetStartValue(start);
    a->SetEndValue(end);
    a->SetStep(step);
    a->SetIsLoop(loop);
    a->SetParent(obj);
    // Activation comes last because it puts the run at its start value, which has to be set by
    // then.
    a->SetActive(true);
    return a;
  }

  Tv2CustMng* mng = nullptr;
  TRecorded* obj = nullptr;
};

}  // namespace

TEST_F(V2AniTest, OneShotWritesEachValueThenTheEndAndStops) {
  Tv2FloatAni* a = Float("Level", 0, 10, 3, false);
  EXPECT_EQ(a->Interver(), 100u);
  // At the default interval of 100 ms a step falls on every second tick, so 20 ticks leave room
  // for ten steps.
  Ticks(20);
  // The step that passes the end is still written, 12 here, and the end value 10 follows in the
  // same tick.
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{3, 6, 9, 12, 10}));
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(mng->AniChangedCount(), 0) << "each step asked for a repaint, which its tick made";
}

TEST_F(V2AniTest, StepsFollowTheIntervalOnTheManagersTick) {
  Tv2FloatAni* a = Float("Level", 0, 100, 1, false);
  a->SetInterver(100);
  Ticks(1);  // the first tick is due at once
  EXPECT_EQ(obj->LevelWrites.size(), 1u);
  Ticks(1);
  EXPECT_EQ(obj->LevelWrites.size(), 1u) << "50 ms after: not yet";
  Ticks(1);
  EXPECT_EQ(obj->LevelWrites.size(), 2u);
  // Ten ticks are 500 ms, which is five more steps: 2 + 5 = 7.
  Ticks(10);
  EXPECT_EQ(obj->LevelWrites.size(), 7u);
}

TEST_F(V2AniTest, IntegerCountdownReceivesWholeNumbers) {
  // 15 down to 0: an integer property reads the float text "14", never 0
  Float("Count", 15, 0, -1, false);
  // The run needs 16 steps of two ticks, so 60 ticks see it through to the end.
  Ticks(60);
  std::vector<Integer> want;
  // Landing on 0 does not finish a one-shot run; it takes one more step to pass the end, hence the
  // -1.
  for (int v = 14; v >= -1; --v) want.push_back(v);
  want.push_back(0);  // the end, written in the same tick as -1
  EXPECT_EQ(obj->CountWrites, want);
  // A number the integer property could not read would have shown up as a message.
  EXPECT_TRUE(plat::HeadlessDialogBackend().Messages().empty());
}

TEST_F(V2AniTest, OneShotEndsOnTheEndValueRoundedHalfToEven) {
  struct Case {
    float end;
    // The value the run must finish on. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4
    // and -1.5 gives -2.
    float shown;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-1.5f, -2}, {4.25f, 4}};
  for (const Case& c : cases) {
    obj->LevelWrites.clear();
    Tv2FloatAni* a = Float("Level", 0, c.end, c.end > 0 ? 1.0f : -1.0f, false);
    Ticks(40);
    ASSERT_FALSE(obj->LevelWrites.empty());
    EXPECT_EQ(obj->LevelWrites.back(), c.shown) << c.end;
    // Deleted before the next row, so that a single animation at a time writes to Level.
    delete a;
  }
}

TEST_F(V2AniTest, LoopStartsAgainOnceItReachesOrPassesTheEnd) {
  Tv2FloatAni* a = Float("Level", 0, 10, 3, true);
  Ticks(2 * 9);
  // Nine steps at two ticks each. After 12 the run goes back to 0 and the next value written is 3,
  // so the start value itself is not written.
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{3, 6, 9, 12, 3, 6, 9, 12, 3}));
  EXPECT_TRUE(a->Active());
  obj->LevelWrites.clear();
  a->SetStep(5);
  a->SetActive(true);  // back to the start
  Ticks(2 * 4);
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{5, 10, 5, 10})) << "landing on the end";
  obj->LevelWrites.clear();
  a->SetStartValue(10);
  a->SetEndValue(0);
  a->SetStep(-4);
  a->SetActive(true);
  Ticks(2 * 4);
  // From 10 by -4 the run gives 6, 2 and -2, which is past 0, and then begins again with 6.
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{6, 2, -2, 6})) << "counting down";
}

TEST_F(V2AniTest, DelayHoldsTheValueButNotTheLoopEvent) {
  Tv2FloatAni* a = Float("Level", 0, 100, 1, false);
  int loops = 0;
  a->SetOnLoop([&](TPersistent* s) {
    EXPECT_EQ(s, a);
    ++loops;
  });
  a->SetDelayTick(250);
  a->SetActive(true);  // the delay counts from here
  Ticks(4);            // 200 ms
  EXPECT_TRUE(obj->LevelWrites.empty());
  // The steps that fell due during the delay still raise the event, although they write nothing.
  EXPECT_EQ(loops, 2);
  Ticks(2);  // 300 ms
  // The first value after the delay is 1: the steps held back are not made up for.
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{1}));
}

TEST_F(V2AniTest, IntervalFloor) {
  auto* a = new Tv2FloatAni(mng);
  struct Case {
    Cardinal in, out;
  } cases[] = {{0, 15}, {1, 15}, {15, 15}, {16, 16}, {50, 50}};
  for (const Case& c : cases) {
    // Values below 15 are raised to 15 by the setter, and 15 itself passes unchanged.
    a->SetInterver(c.in);
    EXPECT_EQ(a->Interver(), c.out) << c.in;
  }
  // A local object, so it is destroyed before TearDown deletes the manager it was made with.
  Tv2AniBase direct(mng, obj, 0, false, true, true);
  EXPECT_EQ(direct.Interver(), 0u) << "the full constructor stores as given";
  EXPECT_EQ(direct.Parent(), obj);
  EXPECT_TRUE(direct.IsLoop());
  EXPECT_TRUE(direct.Active());
}

TEST_F(V2AniTest, AnimationWhoseParentIsFreedStops) {
  Tv2FloatAni* a = Float("Level", 0, 100, 1, true);
  Ticks(2);
  mng->Clear();  // a layout reload frees the objects, not the animations
  // Clear has already deleted the object, so the fixture must not keep the pointer.
  obj = nullptr;
  EXPECT_EQ(a->Parent(), nullptr);
  ASSERT_EQ(mng->AniList(), (std::vector<Tv2AniBase*>{a}));
  // The animation learns of the loss on the tick: it finds its parent gone and switches itself
  // off.
  Ticks(4);
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(a->ParentLost()) << "forgotten for good";
}

TEST_F(V2AniTest, IsEndFreeAnimationFreesItself) {
  Tv2FloatAni* a = Float("Level", 0, 2, 1, false);
  a->SetIsEndFree(true);
  // The animation deletes itself within these ticks, so a must not be used after this line; the
  // values it wrote remain in obj.
  Ticks(10);
  EXPECT_TRUE(mng->AniList().empty());
  // As the run stops only after passing the end, it writes 2, then 3, and closes with 2 again.
  EXPECT_EQ(obj->LevelWrites, (std::vector<float>{1, 2, 3, 2}));
}

TEST_F(V2AniTest, TickToleratesHandlersThatFreeWhatItWalks) {
  // walked last to first: c, b, a
  Tv2FloatAni* a = Float("Level", 0, 100, 1, true);
  Tv2FloatAni* b = Float("Level", 0, 100, 1, true);
  Tv2FloatAni* c = Float("Level", 0, 100, 1, true);
  auto* other = new TRecorded(mng);
  int aSteps = 0;
  a->SetOnLoop([&](TPersistent*) { ++aSteps; });
  c->SetOnLoop([&](TPersistent* self) {
    // The handler belongs to the animation it deletes, so that deletion comes last and nothing
    // captured is used after it.
    delete b;                            // one still to come
    delete static_cast<Tv2FloatAni*>(self);  // itself
  });
  auto* t1 = new Tv2SkinTimer(mng);
  auto* t2 = new Tv2SkinTimer(mng);
  t1->SetInterval(-1);
  t2->SetInterval(-1);
  bool done = false;
  t2->SetOnTimer([&](TPersistent*) {
    // This timer fires on every tick, and a second pass would delete the same objects again.
    if (done) return;
    done = true;
    delete t1;
    delete other;
    delete obj;  // the animations' parent
    obj = nullptr;
  });
  Ticks(1);
  // The animation a still gets its step in the tick in which both of its neighbours were freed.
  EXPECT_EQ(aSteps, 1);
  EXPECT_EQ(mng->AniList(), (std::vector<Tv2AniBase*>{a}));
  EXPECT_EQ(mng->SkinTimerList(), (std::vector<Tv2SkinTimer*>{t2}));
  Ticks(3);
  EXPECT_FALSE(a->Active());

  // a handler may free the manager itself
  auto* last = new Tv2SkinTimer(mng);
  last->SetInterval(-1);
  // Added after the other timer and yet run before it: timers too are walked from the last to the
  // first.
  auto* first = new Tv2SkinTimer(mng);
  first->SetInterval(-1);
  first->SetOnTimer([&](TPersistent*) {
    delete mng;
    // Lets the test see that the handler ran, and turns the delete in TearDown into a no-op.
    mng = nullptr;
  });
  bool lastFired = false;
  last->SetOnTimer([&](TPersistent*) { lastFired = true; });
  plat::AdvanceVirtualClock(50);
  mng->DoTimer();
  EXPECT_EQ(mng, nullptr);
  // Once the manager is gone the tick must stop at once and not go on to the remaining timer.
  EXPECT_FALSE(lastFired);
}

TEST_F(V2AniTest, FailureEndsTheTick) {
  Tv2FloatAni* a = Float("Level", 0, 100, 1, true);
  Tv2FloatAni* b = Float("Level", 0, 100, 1, true);
  int aSteps = 0;
  // At 15 ms both are due on each 50 ms tick, so an animation that does not step was stopped by
  // the failure and not by its interval.
  a->SetInterver(15);  // both due on every tick
  b->SetInterver(15);
  a->SetOnLoop([&](TPersistent*) { ++aSteps; });
  // The exception does not leave DoTimer, otherwise Ticks(3) would end the test here.
  b->SetOnLoop([&](TPersistent*) { throw std::runtime_error("broken handler"); });
  Ticks(3);
  EXPECT_EQ(aSteps, 0) << "b runs first and ends each tick";
  b->SetOnLoop(nullptr);
  // With the failing handler removed, the next tick gets through to a again, so a failure ends one
  // tick and not the animations.
  Ticks(1);
  EXPECT_EQ(aSteps, 1);
}

TEST_F(V2AniTest, DesignModeStopsTheTick) {
  Float("Level", 0, 100, 1, true);
  auto* t = new Tv2SkinTimer(mng);
  t->SetInterval(-1);
  int fired = 0;
  t->SetOnTimer([&](TPersistent*) { ++fired; });
  // Both the animation and the timer would be due on the first tick, so it is design mode alone
  // that keeps them still.
  mng->SetIsDesignMode(true);
  Ticks(5);
  EXPECT_TRUE(obj->LevelWrites.empty());
  EXPECT_EQ(fired, 0);
}

TEST_F(V2AniTest, SkinTimersAcrossTheTickWrap) {
  ASSERT_GT(plat::GetTickCount(), 0xFFFFF000u);
  auto* second = new Tv2SkinTimer(mng);  // Interval 1000, enabled
  auto* everyTick = new Tv2SkinTimer(mng);
  everyTick->SetInterval(-1);
  auto* off = new Tv2SkinTimer(mng);
  off->SetEnabled(false);
  std::vector<Cardinal> fires;
  int ticks = 0, offFired = 0;
  const Cardinal start = plat::GetTickCount();
  // Unsigned subtraction gives the elapsed time across the wrap too: from 0xFFFFFF00 to 0x2E8 is
  // 256 + 744 = 1000 ms.
  second->SetOnTimer([&](TPersistent*) { fires.push_back(plat::GetTickCount() - start); });
  everyTick->SetOnTimer([&](TPersistent*) { ++ticks; });
  off->SetOnTimer([&](TPersistent*) { ++offFired; });
  Ticks(60);  // 3 s, through the wrap
  EXPECT_LT(plat::GetTickCount(), 0x10000u) << "the counter wrapped";
  EXPECT_EQ(fires, (std::vector<Cardinal>{1000, 2000, 3000}));
  EXPECT_EQ(ticks, 60);
  EXPECT_EQ(offFired, 0);

  // enabling restarts the interval
  fires.clear();
  Ticks(10);  // 500 ms into the next second
  // The timer is already enabled, and setting it again still restarts its second: 19 ticks are 950
  // ms and not enough, and the twentieth makes 1000.
  second->SetEnabled(true);
  Ticks(19);
  EXPECT_TRUE(fires.empty());
  Ticks(1);
  EXPECT_EQ(fires.size(), 1u);
}

TEST_F(V2AniTest, ManagerOwnsItsListsAndFreesThemLastFirst) {
  int freed = 0;
  // Each object counts its own destruction here, so that the test can tell after the manager is
  // gone that both were freed.
  obj->Destroyed = &freed;
  auto* second = new TRecorded(mng);
  second->Destroyed = &freed;
  new Tv2FloatAni(mng);
  auto* t = new Tv2SkinTimer(mng);
  mng->AddSkinTimer(t);  // timers are not checked for duplicates
  EXPECT_EQ(mng->SkinTimerList().size(), 2u);
  // Removing one of the two entries leaves the timer listed once when the manager is deleted.
  mng->RemoveSkinTimer(t);
  EXPECT_EQ(mng->SkinTimerList().size(), 1u) << "the first occurrence only";
  EXPECT_EQ(mng->ObjList(), (std::vector<Tv2Base*>{obj, second}));
  delete mng;
  mng = nullptr;
  EXPECT_EQ(freed, 2);
}

// A manager that counts the repaints its animations asked for.
class TAniPaintCounter : public Tv2CustMng {
 public:
  int AniPainted = 0;

 protected:
  // Called from the tick when animations have asked for a repaint, which lets the thread test
  // below see that the worker's count arrived.
  void DoAniPainted() override { ++AniPainted; }
};

TEST_F(V2AniTest, AniChangedCountMayBeWrittenFromAnotherThread) {
  // The worker writes while the GUI thread ticks and reads: nothing orders
  // the two but the counter itself (the ThreadSanitizer build checks it).
  delete mng;
  auto* counting = new TAniPaintCounter;
  mng = counting;
  mng->SetBounds(0, 0, 800, 600);
  obj = new TRecorded(mng);
  // The worker gets its own copy of the pointer and so does not read the fixture's member while
  // the main thread uses it.
  std::thread worker([m = mng] {
    for (int i = 0; i < 1000; ++i) m->SetAniChangedCount(3);
  });
  // The limit runs on the real clock, because the virtual one moves only when Ticks is called.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (counting->AniPainted == 0 && std::chrono::steady_clock::now() < deadline) Ticks(1);
  // The worker must have ended before the checks below need exact counts and before TearDown
  // deletes the manager.
  worker.join();
  EXPECT_GE(counting->AniPainted, 1) << "no tick saw the count written by the worker";
  mng->SetAniChangedCount(3);
  // AniChanged and Changed each add one to their own counter on the manager: 3 becomes 4 here.
  obj->AniChanged();
  EXPECT_EQ(mng->AniChangedCount(), 4);
  const Integer changed = mng->ChangedCount();
  obj->Changed();
  EXPECT_EQ(mng->ChangedCount(), changed + 1);
}
