/*
 * Maps the timer's settings onto one timer of the GUI loop: Start asks for it, Stop gives it back,
 * and a changed setting on a running timer goes through both. An id of 0 means no timer, and
 * active_ follows it.
 */
#include "uMMTimer.h"

#include <string>

#include "log.h"

TMMTimer::TMMTimer(void* Owner) : owner_(Owner) {}

// The loop's callback holds this, so it must not outlive the object.
TMMTimer::~TMMTimer() { Stop(); }

bool TMMTimer::SetActive(bool Value) {
  if (Value == active_) return true;
  if (Value) {
    Start();
  } else {
    Stop();
  }
  return active_ == Value;
}

void TMMTimer::SetInterval(std::uint32_t Value) {
  interval_ = Value == 0 ? 1 : Value;
  if (active_) {
    Stop();
    Start();
  }
}

bool TMMTimer::SetResolution(std::uint32_t Value) {
  if (Value < kMinPeriod || Value > kMaxResolution) return false;
  resolution_ = Value;
  if (active_) {
    Stop();
    Start();
  }
  return true;
}

void TMMTimer::Start() {
  id_ = plat::GuiLoop().StartTimer(interval_, [this] { Fire(); });
  active_ = id_ != 0;
  if (!active_) plat::LogLine("TMMTimer: the loop refused a timer of " + std::to_string(interval_) + " ms");
}

void TMMTimer::Stop() {
  if (id_ != 0) plat::GuiLoop().StopTimer(id_);
  id_ = 0;
  active_ = false;
}

void TMMTimer::Fire() {
  // a copy: the handler may replace itself or free the timer's owner
  if (const TNotifyEvent handler = OnTimer) handler(owner_);
}
