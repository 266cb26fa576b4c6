// A request from outside to a running program: each SIGUSR1 becomes a task
// posted to a loop (programs use it to write a report of their state).
//
// While a UserSignal object lives, every SIGUSR1 posts its task (signals
// that arrive together may be posted once). The object owns a small watcher
// thread; destroying it stops and joins the thread and puts the previous
// disposition back. At most one object at a time.
#pragma once

#include <csignal>
#include <thread>

#include "loop.h"

namespace plat {

class UserSignal {
 public:
  // Throws std::system_error when the signal cannot be watched.
  UserSignal(Loop& loop, Task onSignal);
  ~UserSignal();
  UserSignal(const UserSignal&) = delete;
  UserSignal& operator=(const UserSignal&) = delete;

 private:
  void Watch();

  Loop& loop_;
  Task onSignal_;
  int wake_[2] = {-1, -1};
  struct sigaction old_ {};
  std::thread thread_;
};

}  // namespace plat
