// The window-message timer of the skinned units: a periodic timer on the
// GUI loop whose handler runs on the GUI thread, is never re-entered while
// it runs, and whose exceptions are logged and dropped. The skin manager
// ticks on one of 50 ms; the lamp-wheel client pumps its messages on one of
// 1 ms and uses others as one-shot delays (a handler that disables its
// timer).
//
// A library of its own (v2_timer), so that a program can take the timer
// without the skinned controls. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "types.h"
#include "uQuillet_Intf.h"

class Tv2Timer;
using Tv2TimerEvent = std::function<void(Tv2Timer* Sender)>;

class Tv2Timer {
 public:
  Tv2Timer();  // enabled, 1000 ms, no handler: nothing runs yet
  ~Tv2Timer();
  Tv2Timer(const Tv2Timer&) = delete;
  Tv2Timer& operator=(const Tv2Timer&) = delete;

  Integer Tag() const { return _Tag; }
  void SetTag(Integer v) { _Tag = v; }
  // The writers store the value and restart or stop the timer. When the
  // system has no timer left they raise plat::OutOfResourcesError
  // "Not enough timers available".
  Cardinal Interval() const { return FTimer.GetInterval(); }
  void SetInterval(Cardinal v);
  bool Enabled() const { return FTimer.GetEnabled(); }
  void SetEnabled(bool v);
  Tv2TimerEvent OnTimer() const { return FOnTimer ? *FOnTimer : Tv2TimerEvent(); }
  void SetOnTimer(Tv2TimerEvent v);

  // 1 while the handler runs.
  Integer Running() const { return _Flag; }

 private:
  void Timer();

  Integer _Flag = 0;
  Integer _Tag = 0;
  TsTimer FTimer;
  // Shared so that a handler may replace the handler or free the timer.
  std::shared_ptr<Tv2TimerEvent> FOnTimer;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
