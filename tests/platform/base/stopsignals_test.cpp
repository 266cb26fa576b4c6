#include "stopsignals.h"
#include "usersignal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

using namespace plat;

namespace {

std::atomic<int> g_ownHandlerCalls{0};
extern "C" void OwnHandler(int) { g_ownHandlerCalls.fetch_add(1); }

void (*Disposition(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

class StopSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { loop = MakeLoop(LoopBackend::GLib); }
  // Runs the real loop until done() or a generous limit.
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const TimerId t = loop->StartTimer(20, [] {});
    loop->RunUntil([&] { return done() || std::chrono::steady_clock::now() > end; });
    loop->StopTimer(t);
    return done();
  }
  std::unique_ptr<Loop> loop;
};

TEST_F(StopSignalsTest, EachSignalRunsTheTaskOnTheLoopThreadOnce) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    std::atomic<int> calls{0};
    bool onLoopThread = false;
    StopSignals stop(*loop, [&] {
      onLoopThread = loop->InLoopThread();
      calls.fetch_add(1);
    });
    // Sent from another thread while the loop waits, as `kill` would.
    std::thread sender([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(::getpid(), sig);
    });
    EXPECT_TRUE(RunUntil([&] { return calls.load() > 0; }));
    sender.join();
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(calls.load(), 1);
    // One-shot: a second signal would end the program the default way.
    EXPECT_EQ(Disposition(sig), SIG_DFL);
  }
}

TEST_F(StopSignalsTest, PreviousHandlersComeBackAndOnlyOneWatcherAtATime) {
  struct sigaction own {}, oldTerm {}, oldInt {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(::sigaction(SIGTERM, &own, &oldTerm), 0);
  ASSERT_EQ(::sigaction(SIGINT, &own, &oldInt), 0);
  {
    StopSignals stop(*loop, [] {});
    EXPECT_NE(Disposition(SIGTERM), &OwnHandler);
    EXPECT_THROW(StopSignals(*loop, [] {}), std::logic_error);
  }
  EXPECT_EQ(Disposition(SIGTERM), &OwnHandler);
  EXPECT_EQ(Disposition(SIGINT), &OwnHandler);
  g_ownHandlerCalls = 0;
  ::raise(SIGINT);
  EXPECT_EQ(g_ownHandlerCalls.load(), 1);
  // A new watcher may start once the old one is gone, and is quiet until a signal.
  {
    bool ran = false;
    StopSignals again(*loop, [&] { ran = true; });
    loop->ProcessPending();
    EXPECT_FALSE(ran);
  }
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
}

// The user signal and the stop signals watch at the same time, each through
// its own pipe: each signal runs only its own task, and the user signal's
// task runs again at every signal.
TEST_F(StopSignalsTest, UserSignalRunsItsTaskAtEverySignalBesideTheStopWatcher) {
  struct sigaction own {}, oldUsr {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &own, &oldUsr), 0);
  {
    std::atomic<int> user{0}, stops{0};
    bool onLoopThread = false;
    UserSignal report(*loop, [&] {
      onLoopThread = loop->InLoopThread();
      user.fetch_add(1);
    });
    StopSignals stop(*loop, [&] { stops.fetch_add(1); });
    EXPECT_THROW(UserSignal(*loop, [] {}), std::logic_error);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      ::kill(::getpid(), SIGUSR1);
      EXPECT_TRUE(RunUntil([&] { return user.load() >= round; }));
      EXPECT_EQ(user.load(), round);
    }
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(stops.load(), 0);
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(RunUntil([&] { return stops.load() > 0; }));
    EXPECT_EQ(user.load(), 2);
  }
  EXPECT_EQ(Disposition(SIGUSR1), &OwnHandler);
  ::sigaction(SIGUSR1, &oldUsr, nullptr);
}

}  // namespace
