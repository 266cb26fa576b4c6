/*
 * Turns SIGUSR1 into a task on a loop: the handler only sends the value 1 through the pipe behind
 * g_userFd, whose callback posts the task, and the pipe is built before the handler is installed.
 */
#include "usersignal.h"

#include <atomic>

namespace plat {

namespace {

std::atomic<int> g_userFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnUserSignal(int) { SignalPipe::Send(g_userFd, 1); }

}  // namespace

UserSignal::UserSignal(Loop& loop, Task onSignal)
    : loop_(loop), onSignal_(std::move(onSignal)),
      pipe_(g_userFd, "the user signal is already watched", [this](unsigned char) { loop_.Post(onSignal_); }) {
  struct sigaction sa {};
  sa.sa_handler = OnUserSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &sa, &old_);
}

UserSignal::~UserSignal() {
  // The handler goes before the pipe does.
  ::sigaction(SIGUSR1, &old_, nullptr);
}

}  // namespace plat
