// Ending a program from outside: SIGTERM and SIGINT (Ctrl-C) become a task
// posted to a loop, so the program closes its windows and returns from main
// the ordinary way instead of dying in the middle of a paint.
//
// While a StopSignals object lives, the first SIGTERM or SIGINT posts its
// task to the loop; the handler is one-shot, so a second signal ends the
// program the default way (a hung loop can still be stopped). The object
// owns a small watcher thread; destroying it stops and joins the thread and
// puts the previous signal dispositions back. At most one object at a time.
#pragma once

#include <csignal>
#include <thread>

#include "loop.h"

namespace plat {

class StopSignals {
 public:
  // Throws std::system_error when the signals cannot be watched.
  StopSignals(Loop& loop, Task onStop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void Watch();

  Loop& loop_;
  Task onStop_;
  int wake_[2] = {-1, -1};  // the handler writes the signal number here
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  std::thread thread_;
};

}  // namespace plat
