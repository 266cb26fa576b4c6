#include "uv4TickMng.h"

#include <chrono>

#include "clock.h"

namespace {

// The performance counter: nanoseconds of the monotonic clock.
constexpr Int64 kCounterFrequency = 1000000000;

Int64 CounterReading() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Tv4TickMng::Tv4TickMng() : last_(plat::GetTickCount()) {}

Cardinal Tv4TickMng::GetTick() {
  const Cardinal t = plat::GetTickCount();
  if (static_cast<std::int32_t>(t - last_) > 0)
    last_ = t;
  else
    ++last_;
  return last_;
}

Tv4TickMng2::Tv4TickMng2()
    : start_(CounterReading()), ticks_per_us_(kCounterFrequency / 1000 / 1000) {}

Int64 Tv4TickMng2::Elapsed() {
  // A counter slower than 1 MHz would give 0 ticks per microsecond; count
  // whole ticks then rather than divide by zero.
  const Int64 d = CounterReading() - start_;
  return ticks_per_us_ > 0 ? d / ticks_per_us_ : d;
}

Int64 Tv4TickMng2::GetTicksPerUs() { return ticks_per_us_; }

void Tv4TickMng2::Restart() { start_ = CounterReading(); }
