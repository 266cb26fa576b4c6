#include "clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {
namespace {

std::atomic<ClockSource> g_source{ClockSource::System};
std::atomic<std::uint64_t> g_virtual_tick{0};
// The virtual clock's local time is its start date plus the ticks since.
std::atomic<std::uint64_t> g_virtual_start_tick{0};
std::atomic<double> g_virtual_start_date{0.0};

constexpr double kMsPerDay = 86400000.0;

std::uint64_t SystemTick() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
const std::int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

double SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return OleDateFromUnix(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

}  // namespace

std::uint64_t GetTickCount64() {
  if (g_source.load(std::memory_order_acquire) == ClockSource::Virtual) {
    return g_virtual_tick.load(std::memory_order_acquire);
  }
  return SystemTick();
}

std::uint32_t GetTickCount() {
  return static_cast<std::uint32_t>(GetTickCount64());
}

double Now() {
  if (g_source.load(std::memory_order_acquire) == ClockSource::Virtual) {
    const std::uint64_t elapsed = g_virtual_tick.load(std::memory_order_acquire) -
                                  g_virtual_start_tick.load(std::memory_order_acquire);
    return g_virtual_start_date.load(std::memory_order_acquire) +
           static_cast<double>(elapsed) / kMsPerDay;
  }
  return SystemNow();
}

DateTimeParts NowParts() { return DecodeOleDate(Now()); }

double EncodeOleDate(const DateTimeParts& p) {
  const std::int64_t days =
      DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
      kOleEpochDays;
  const double time =
      ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.msec;
  const double frac = time / kMsPerDay;
  // Before day 0 the fraction counts away from zero, as OLE dates do.
  return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

DateTimeParts DecodeOleDate(double date) {
  // Work in whole milliseconds so 23:59:59.9996 rounds into the next day
  // rather than to a 24th hour.
  double day_part = std::trunc(date);
  double frac = std::fabs(date - day_part);
  std::int64_t ms = std::llround(frac * kMsPerDay);
  std::int64_t days = static_cast<std::int64_t>(day_part);
  if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
    ms -= static_cast<std::int64_t>(kMsPerDay);
    days += date >= 0 ? 1 : -1;
  }
  DateTimeParts p;
  CivilFromDays(days + kOleEpochDays, p.year, p.month, p.day);
  p.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.second = static_cast<int>(ms % 60);
  ms /= 60;
  p.minute = static_cast<int>(ms % 60);
  p.hour = static_cast<int>(ms / 60);
  return p;
}

double OleDateFromUnix(std::int64_t unix_seconds, int msec) {
  const time_t t = static_cast<time_t>(unix_seconds);
  tm local{};
  localtime_r(&t, &local);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  p.msec = msec;
  return EncodeOleDate(p);
}

void UseSystemClock() {
  g_source.store(ClockSource::System, std::memory_order_release);
}

void UseVirtualClock(std::uint64_t start_tick, double start_date) {
  if (start_date == 0.0) start_date = SystemNow();
  g_virtual_tick.store(start_tick, std::memory_order_release);
  g_virtual_start_tick.store(start_tick, std::memory_order_release);
  g_virtual_start_date.store(start_date, std::memory_order_release);
  g_source.store(ClockSource::Virtual, std::memory_order_release);
}

ClockSource CurrentClockSource() { return g_source.load(std::memory_order_acquire); }

struct ClockWaiter::State {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
};

namespace {
// Waiters the virtual clock wakes when it moves.
// The list is made with the first waiter and freed with the last, so it
// outlives every waiter whatever the order of static destruction, and a
// library that is unloaded with no waiter left leaves nothing behind.
// Guarded by g_waiters_mutex.
std::mutex g_waiters_mutex;
std::vector<ClockWaiter::State*>* g_waiters = nullptr;
}  // namespace

ClockWaiter::ClockWaiter() : state_(new State) {
  std::lock_guard<std::mutex> g(g_waiters_mutex);
  if (!g_waiters) g_waiters = new std::vector<ClockWaiter::State*>();
  g_waiters->push_back(state_);
}

ClockWaiter::~ClockWaiter() {
  {
    std::lock_guard<std::mutex> g(g_waiters_mutex);
    if (g_waiters) {
      auto& w = *g_waiters;
      w.erase(std::remove(w.begin(), w.end(), state_), w.end());
      if (w.empty()) {
        delete g_waiters;
        g_waiters = nullptr;
      }
    }
  }
  delete state_;
}

bool ClockWaiter::WaitUntil(std::uint64_t tick) {
  std::unique_lock<std::mutex> lock(state_->m);
  for (;;) {
    if (state_->woken) {
      state_->woken = false;
      return false;
    }
    const std::uint64_t now = GetTickCount64();
    if (now >= tick) return true;
    if (CurrentClockSource() == ClockSource::Virtual) {
      // AdvanceVirtualClock notifies under this lock: no move is missed.
      // The bound only matters when the process goes back to the system
      // clock meanwhile.
      state_->cv.wait_for(lock, std::chrono::milliseconds(200));
    } else {
      state_->cv.wait_for(lock, std::chrono::milliseconds(std::min<std::uint64_t>(tick - now, 1000)));
    }
  }
}

void ClockWaiter::Wake() {
  std::lock_guard<std::mutex> g(state_->m);
  state_->woken = true;
  state_->cv.notify_all();
}

void AdvanceVirtualClock(std::uint64_t ms) {
  g_virtual_tick.fetch_add(ms, std::memory_order_acq_rel);
  std::lock_guard<std::mutex> g(g_waiters_mutex);
  if (!g_waiters) return;
  for (ClockWaiter::State* w : *g_waiters) {
    std::lock_guard<std::mutex> wg(w->m);
    w->cv.notify_all();
  }
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  if (CurrentClockSource() == ClockSource::Virtual) AdvanceVirtualClock(ms);
}

}  // namespace plat
