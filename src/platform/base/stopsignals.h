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

#include "loop.h"
#include "signalpipe.h"

namespace plat {

class StopSignals {
 public:
  // Throws std::system_error when the signals cannot be watched.
  StopSignals(Loop& loop, Task onStop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  Loop& loop_;
  Task onStop_;
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  SignalPipe pipe_;  // last: its thread uses the members above
};

}  // namespace plat
