// A request from outside to a running program: each SIGUSR1 becomes a task
// posted to a loop (programs use it to write a report of their state).
//
// While a UserSignal object lives, every SIGUSR1 posts its task (signals
// that arrive together may be posted once). The object owns a small watcher
// thread; destroying it stops and joins the thread and puts the previous
// disposition back. At most one object at a time.
#pragma once

#include <csignal>

#include "loop.h"
#include "signalpipe.h"

namespace plat {

class UserSignal {
 public:
  // Throws std::system_error when the signal cannot be watched.
  UserSignal(Loop& loop, Task onSignal);
  ~UserSignal();
  UserSignal(const UserSignal&) = delete;
  UserSignal& operator=(const UserSignal&) = delete;

 private:
  Loop& loop_;
  Task onSignal_;
  struct sigaction old_ {};
  SignalPipe pipe_;  // last: its thread uses the members above
};

}  // namespace plat
