#include "stopsignals.h"

#include <atomic>

#include "log.h"

namespace plat {

namespace {

// The write end of the live watcher's pipe; -1 when none. Read by the
// signal handler, so a lock-free atomic.
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The signal number goes down the pipe.
extern "C" void OnStopSignal(int sig) { SignalPipe::Send(g_wakeFd, static_cast<unsigned char>(sig)); }

}  // namespace

StopSignals::StopSignals(Loop& loop, Task onStop)
    : loop_(loop), onStop_(std::move(onStop)), pipe_(g_wakeFd, "stop signals are already watched", [this](unsigned char sig) {
        LogLine(sig == SIGINT ? "interrupted: closing" : "terminated: closing");
        loop_.Post(onStop_);
      }) {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGTERM, &sa, &oldTerm_);
  ::sigaction(SIGINT, &sa, &oldInt_);
}

StopSignals::~StopSignals() {
  // The handlers go before the pipe does.
  ::sigaction(SIGTERM, &oldTerm_, nullptr);
  ::sigaction(SIGINT, &oldInt_, nullptr);
}

}  // namespace plat
