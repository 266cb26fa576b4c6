// The GUI thread's event loop: window-message timers, work posted from
// other threads, nested "process pending messages" and modal loops.
//
// One interface, two backends chosen by name:
//   LoopBackend::GLib    the real loop on GLib's default main context (the
//                        context GTK dispatches on too);
//   LoopBackend::Manual  a pump for tests that runs on the virtual clock
//                        (clock.h): time moves only when the test says so,
//                        and due timers and posted work run in a fixed order.
//
// Timers behave as window-message timers do: a timer that is due fires once,
// however long the loop was held up (it never catches up with missed
// periods), and a timer is never called again while its own call is still
// running, even when that call runs a nested loop. Periods are kept on a
// fixed grid from the start (start + k * interval): a late call does not push
// the later ones back, and the periods that fell due before a call ended are
// dropped. Posted work runs in the order it was posted, also
// inside nested loops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace plat {

using TimerId = std::uint64_t;  // 0 is never a valid timer
using Task = std::function<void()>;

enum class LoopBackend { GLib, Manual };

// The platform's out-of-resources error, raised where the system refuses a
// resource (a timer, a window).
class OutOfResourcesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Loop {
 public:
  // The most timers one loop runs at a time; more are refused (as the
  // window system refuses timers once its per-process quota is used up).
  static constexpr std::size_t kMaxTimers = 10000;

  virtual ~Loop() = default;
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  virtual LoopBackend Backend() const = 0;

  // Starts a periodic timer calling fn every interval_ms (at least 1 ms) on
  // the loop's thread. Returns 0 when the timer is refused. Loop thread only.
  virtual TimerId StartTimer(std::uint32_t interval_ms, Task fn) = 0;
  // Stops a timer; unknown or already stopped ids are ignored. A timer may
  // stop itself from its own call. Loop thread only.
  virtual void StopTimer(TimerId id) = 0;

  // Queues fn to run on the loop's thread. Safe from any thread.
  virtual void Post(Task fn) = 0;

  // Runs the posted work and due timers that are ready now, then returns.
  // For handlers that let the loop breathe during a long job.
  virtual void ProcessPending() = 0;

  // A modal loop: dispatches events until done() returns true or the quit
  // request is made. Both are checked before waiting and after every
  // dispatched event. Another thread
  // that makes done() true must Post something to wake the loop.
  virtual void RunUntil(const std::function<bool()>& done) = 0;

  // Whether the calling thread is the loop's thread (the one that created it).
  virtual bool InLoopThread() const = 0;

 protected:
  Loop() = default;
};

// The test pump. Time advances only through RunFor, which needs the virtual
// clock; RunUntil advances the virtual clock to each next due timer.
class ManualLoop : public Loop {
 public:
  // Runs the loop for ms milliseconds of virtual time: the clock moves to
  // each next due timer in turn, firing it, until ms have passed; posted
  // work runs first at every step.
  virtual void RunFor(std::uint32_t ms) = 0;
  // Number of running timers.
  virtual std::size_t TimerCount() const = 0;
};

// Creates a loop of the given backend bound to the calling thread.
// max_timers lowers the timer quota (tests of refused timers).
std::unique_ptr<Loop> MakeLoop(LoopBackend backend, std::size_t max_timers = Loop::kMaxTimers);

// The process-wide GUI loop. SelectLoop replaces it by a new loop of the
// given backend, bound to the calling thread (timers still running on the
// old loop are dropped with it). GuiLoop makes a GLib loop bound to the
// calling thread on first use when none was selected.
Loop& SelectLoop(LoopBackend backend, std::size_t max_timers = Loop::kMaxTimers);
Loop& GuiLoop();
// The GUI loop as the test pump; throws std::logic_error when the GUI loop
// is not the manual backend.
ManualLoop& GuiManualLoop();

// The program's quit request (the quit message posted to the application):
// once made, every RunUntil returns at its next check, the innermost first,
// so nested modal loops unwind before the program's main loop ends and its
// windows are freed. Safe from any thread and from a signal's watcher; the
// GUI loop is woken. ClearQuitRequest is for tests that run several
// programs' lives in one process.
void RequestQuit();
bool QuitRequested();
void ClearQuitRequest();

// Binds a method to its object for handlers: Method(this, &TFoo::OnTimer)
// gives a callable with the method's own parameters.
template <class C, class R, class... Args>
auto Method(C* obj, R (C::*fn)(Args...)) {
  return [obj, fn](Args... args) -> R { return (obj->*fn)(std::forward<Args>(args)...); };
}
template <class C, class R, class... Args>
auto Method(const C* obj, R (C::*fn)(Args...) const) {
  return [obj, fn](Args... args) -> R { return (obj->*fn)(std::forward<Args>(args)...); };
}

}  // namespace plat
