// Declarations shared by the programs and the class-library DLL: the
// interfaces of the DLL with the records they pass, and the helper classes
// every program compiles in.
#pragma once

#include "intf.h"
#include "types.h"

// ===== Interfaces and records of the class-library DLL =====================


// ===== End of interfaces and records =======================================


// ===== Helper classes ======================================================

#include <functional>
#include <memory>
#include <vector>

#include "loop.h"

class TsTimer;

// Handler of a TsTimer, called with the timer as sender. Methods bind with
// plat::Method(this, &TFoo::OnTimer).
using TsTimerProc = std::function<void(TsTimer* Sender)>;

// A periodic timer on the GUI loop (a window-message timer): its handler
// runs on the GUI thread, is not called again while it is still running
// (a handler that runs a nested loop or a modal box is not re-entered), and
// what it throws is logged and dropped. No timer runs while the interval is
// 0, the timer is disabled or there is no handler.
class TsTimer {
 public:
  TsTimer();  // enabled, interval 1000, no handler
  ~TsTimer();
  TsTimer(const TsTimer&) = delete;
  TsTimer& operator=(const TsTimer&) = delete;

  // Writers of Enabled and Interval restart the timer only when the value
  // changes; the OnTimer writer always does. A refused timer raises
  // plat::OutOfResourcesError("资源不足").
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Cardinal GetInterval() const { return FInterval; }
  void SetInterval(Cardinal Value);
  TsTimerProc GetOnTimer() const { return FOnTimer ? *FOnTimer : TsTimerProc(); }
  void SetOnTimer(TsTimerProc Value);

  // Free for the owner (windows count ticks or frames in it); 0 at creation.
  Integer Tag = 0;

 private:
  void UpdateTimer();
  void Timer();

  Integer _Flag = 0;  // 1 while the handler runs
  Cardinal FInterval = 1000;
  plat::TimerId FTimerId = 0;  // our timer on the GUI loop, 0 when idle
  // Shared so that a handler may replace the handler or free the timer
  // while it runs.
  std::shared_ptr<TsTimerProc> FOnTimer;
  bool FEnabled = true;
  std::shared_ptr<bool> FAlive;
};

// Handler of a queued delayed action: (Sender, ATag).
using TsDelayEvent = std::function<void(void* Sender, Integer ATag)>;
// Handler of an independent delayed action:
// (Sender, ATagInt1, ATagInt2, ATagStr, ATagFloat).
using TsDelayEvent2 = std::function<void(void* Sender, Cardinal ATagInt1, Cardinal ATagInt2,
                                         const UnicodeString& ATagStr, double ATagFloat)>;

// One delayed action. Exactly one of Event (a queued action) and Event2
// (an independent action) is set.
struct TsEventItem {
  Cardinal Tick = 0;       // delay in milliseconds
  Cardinal StartTick = 0;  // tick count when added (independent actions)
  void* Obj = nullptr;     // passed back to the handler as sender
  TsDelayEvent Event;
  TsDelayEvent2 Event2;
  Cardinal TagInt1 = 0;  // ATag of a queued action, or ATagInt1
  Cardinal TagInt2 = 0;
  UnicodeString TagStr;
  double TagFloat = 0.0;
  std::uint64_t Serial = 0;  // order of adding, to find the item again
};

// One-shot delayed actions on the GUI thread, polled every millisecond.
//
// Queued actions (AddEvent) fire one at a time in the order they were
// added, each at least its Tick ms after the previous queued action fired
// (the first after creation or the last enabling); only the head of the
// list is looked at, so an independent action at the head holds back the
// queued ones behind it. Independent actions (AddEvent2) fire each Tick ms
// after being added; several due together fire last-added first.
//
// An action is taken off the list before its handler runs: a handler that
// throws is logged and not called again, and handlers may add actions,
// Clear the list or free the scheduler.
class TsTimerEvent {
 public:
  TsTimerEvent();  // running at once, without being enabled
  ~TsTimerEvent();
  TsTimerEvent(const TsTimerEvent&) = delete;
  TsTimerEvent& operator=(const TsTimerEvent&) = delete;

  void AddEvent(Cardinal ATick, void* AObj, TsDelayEvent AEvent, Cardinal ATag);
  void AddEvent2(Cardinal ATick, void* AObj, TsDelayEvent2 AEvent2, Cardinal ATagInt1,
                 Cardinal ATagInt2, const UnicodeString& ATagStr, double ATagFloat);
  // Drops every pending action; their handlers are never called.
  void Clear();

  // The last value written (False until then, though the scheduler runs
  // from creation). Enabling restarts the wait of the queued actions.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  int Count() const { return static_cast<int>(_List.size()); }
  const std::vector<std::unique_ptr<TsEventItem>>& List() const { return _List; }

 private:
  void Poll(TsTimer* Sender);
  std::unique_ptr<TsEventItem> Take(std::uint64_t Serial);

  bool FEnabled = false;
  std::vector<std::unique_ptr<TsEventItem>> _List;
  TsTimer _Timer;
  Cardinal _LastTick = 0;
  std::uint64_t FNextSerial = 0;
  std::shared_ptr<bool> FAlive;
};

// ===== End of helper classes ===============================================
