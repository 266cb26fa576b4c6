// The table's fast periodic timer. It runs as a timer of the GUI loop, so
// its handler always runs on the GUI thread, and like the loop's timers it
// neither queues nor catches up: a handler held up for 100 ms is followed
// by one call, not twenty, and the next period counts from that call.
#pragma once

#include <cstdint>
#include <functional>

#include "loop.h"

class TMMTimer {
 public:
  using TNotifyEvent = std::function<void(void* Sender)>;
  // Periods the timer accepts as its resolution, in ms.
  static constexpr std::uint32_t kMinPeriod = 1;
  static constexpr std::uint32_t kMaxResolution = 255;

  // Owner: handed to OnTimer as its sender. The timer starts inactive.
  explicit TMMTimer(void* Owner = nullptr);
  ~TMMTimer();
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  bool Active() const { return active_; }
  // Starts or stops the timer; false when the loop refused a timer (the
  // timer then stays inactive).
  bool SetActive(bool Value);
  std::uint32_t Interval() const { return interval_; }
  // A new period (0 counts as 1 ms); an active timer restarts with it.
  void SetInterval(std::uint32_t Value);
  std::uint32_t Resolution() const { return resolution_; }
  // Taken only between the smallest period and kMaxResolution; an active
  // timer restarts. False when the value was refused.
  bool SetResolution(std::uint32_t Value);

  TNotifyEvent OnTimer;

 private:
  void Start();
  void Stop();
  void Fire();

  void* owner_;
  bool active_ = false;
  std::uint32_t interval_ = 1000;
  std::uint32_t resolution_ = kMinPeriod;
  plat::TimerId id_ = 0;
};
