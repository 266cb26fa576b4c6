// Thread timers: TsTimer2 behind IsTimer, fired by one polling thread that
// serves every thread timer of the library (TsThreadTimerMng).
//
// The manager keeps its timers in a thread-safe keyed list (10 buckets,
// keyed by each timer's handle). About every millisecond its thread polls:
// under the list's lock it picks the enabled timers that are due (interval
// 0 or below: every poll; a timer not yet fired: the first poll after it
// was enabled; else once interval ms have passed since its last firing)
// and notes the firing time; then, with the lock released, it calls their
// handlers one after another. So a handler may create, release or change
// timers, its own included.
//
// Releasing a TsTimer2 takes it off the list and waits until a handler of
// it that is running on another thread has returned; from inside its own
// handler it does not wait. Once the release has returned, the handler is
// never called again. (A handler therefore must not wait for a thread that
// is releasing one of its timers.)
//
// The library creates one manager at load (Load) and frees it at unload
// (Unload), which asks the thread to stop and joins it. Tests make their
// own manager in manual mode and drive Poll on the virtual clock.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "uPollex_Intf.h"

namespace pollex {

class TsThreadTimerMng;
struct TTimerTable;
struct TTimer2Core;

class TsTimer2 : public TIntfImpl<IsTimer> {
 public:
  // Registers with the library's manager, made on first use when the load
  // step has not run. A timer made after the unload step never fires.
  TsTimer2();
  explicit TsTimer2(TsThreadTimerMng& Mng);
  ~TsTimer2() override;

  void SetEnabled(Boolean Value) override;  // disabled at creation
  Boolean GetEnabled() override;
  void SetInterval(Integer Value) override;  // 1000 at creation
  Integer GetInterval() override;
  void SetOnTimer(TsTimerNotify Handler) override;

 private:
  explicit TsTimer2(std::shared_ptr<TTimerTable> Table);

  std::shared_ptr<TTimerTable> FTable;
  std::shared_ptr<TTimer2Core> FCore;
  Cardinal FHandle;
};

class TsThreadTimerMng {
 public:
  enum class TMode {
    Thread,  // a polling thread runs Poll about every millisecond
    Manual,  // no thread: the owner calls Poll
  };

  explicit TsThreadTimerMng(TMode Mode = TMode::Thread);
  // Asks the polling thread to stop and joins it (after the handler it may
  // be running). Timers still registered stay valid and never fire again.
  ~TsThreadTimerMng();
  TsThreadTimerMng(const TsThreadTimerMng&) = delete;
  TsThreadTimerMng& operator=(const TsThreadTimerMng&) = delete;

  // One poll: fires the due timers. Exceptions of handlers are logged.
  void Poll();
  Integer TimerCount();

  // The library's load and unload steps: create the library-wide manager
  // with its polling thread; stop, join and free it. Both may be repeated.
  static void Load();
  static void Unload();

 private:
  friend class TsTimer2;
  static std::shared_ptr<TTimerTable> LibraryTable();
  void Run();

  std::shared_ptr<TTimerTable> FTable;
  std::vector<std::shared_ptr<TTimer2Core>> FDue;  // reused by every poll
  std::mutex FStopLock;
  std::condition_variable FStopCv;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace pollex
