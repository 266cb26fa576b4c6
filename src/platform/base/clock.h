// Time as the programs see it: the millisecond tick count, a 64-bit tick,
// and the local date and time as OLE date numbers.
//
// Everything that reads time goes through here, so a test can switch the
// whole process to a virtual clock that moves only when told to (and can
// start just below the 32-bit wrap of the tick count).
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds on a monotonic clock, wrapping every 49.7 days. Differences
// of two values are taken as unsigned 32-bit numbers, which survives the wrap.
std::uint32_t GetTickCount();
// The same clock without the wrap.
std::uint64_t GetTickCount64();

// Local date and time as an OLE date: days since 1899-12-30 00:00, the
// fraction being the time of day.
double Now();

// A calendar date and time of day, local time.
struct DateTimeParts {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
};

// Current local date and time broken into fields.
DateTimeParts NowParts();
// OLE date of the given fields (no range checking beyond what the
// arithmetic needs; dates before 1899-12-30 give negative day numbers,
// counted the OLE way: the fraction still adds to the day).
double EncodeOleDate(const DateTimeParts& p);
// Fields of an OLE date, rounded to the nearest millisecond.
DateTimeParts DecodeOleDate(double date);
// OLE date of a moment given as seconds and milliseconds since 1970-01-01
// UTC, in the process's local time zone.
double OleDateFromUnix(std::int64_t unix_seconds, int msec);

enum class ClockSource { System, Virtual };

// Switches the process between the system clock and the virtual clock.
// Selecting the virtual clock sets its tick to start_tick and its local time
// to start_date (an OLE date; 0 takes the current local time).
void UseSystemClock();
void UseVirtualClock(std::uint64_t start_tick, double start_date = 0.0);
ClockSource CurrentClockSource();

// Moves the virtual clock forward (no effect on the system clock). Safe
// from any thread; wakes every ClockWaiter.
void AdvanceVirtualClock(std::uint64_t ms);

// Blocks the calling thread for ms milliseconds. On the virtual clock the
// time passes as the block's would: the clock moves forward by ms, and the
// thread also waits ms of real time, so outside peers see the same gap.
void Sleep(std::uint32_t ms);

// Lets a worker thread sleep until a tick of the current clock: on the
// virtual clock the wait ends when a test advances the clock far enough, on
// the system clock when the time has come. Wake, from any thread, ends the
// current or the next wait early.
class ClockWaiter {
 public:
  ClockWaiter();
  ~ClockWaiter();
  ClockWaiter(const ClockWaiter&) = delete;
  ClockWaiter& operator=(const ClockWaiter&) = delete;

  // True when GetTickCount64() reached `tick`; false when woken.
  bool WaitUntil(std::uint64_t tick);
  void Wake();

  struct State;  // opaque: the clock's own

 private:
  State* state_;
};

}  // namespace plat
