#include "uv2Timer.h"

#include "loop.h"

namespace {

constexpr const char* kNoTimers = "Not enough timers available";

// TsTimer says the same in other words; the skinned units have their own.
template <class F>
void Restart(F&& change) {
  try {
    change();
  } catch (const plat::OutOfResourcesError&) {
    throw plat::OutOfResourcesError(kNoTimers);
  }
}

}  // namespace

Tv2Timer::Tv2Timer() = default;

Tv2Timer::~Tv2Timer() { *FAlive = false; }

void Tv2Timer::SetInterval(Cardinal v) {
  Restart([&] { FTimer.SetInterval(v); });
}

void Tv2Timer::SetEnabled(bool v) {
  Restart([&] { FTimer.SetEnabled(v); });
}

// The inner timer runs only while there is a handler.
void Tv2Timer::SetOnTimer(Tv2TimerEvent v) {
  FOnTimer = v ? std::make_shared<Tv2TimerEvent>(std::move(v)) : nullptr;
  Restart([&] {
    if (FOnTimer) FTimer.SetOnTimer([this](TsTimer*) { Timer(); });
    else FTimer.SetOnTimer(nullptr);
  });
}

void Tv2Timer::Timer() {
  const std::shared_ptr<Tv2TimerEvent> handler = FOnTimer;
  if (!handler) return;
  // The inner timer keeps the handler from running twice at once and
  // drops what it throws; _Flag only tells the owner. The handler may
  // free this timer.
  const std::shared_ptr<bool> alive = FAlive;
  _Flag = 1;
  try {
    (*handler)(this);
  } catch (...) {
    if (*alive) _Flag = 0;
    throw;
  }
  if (*alive) _Flag = 0;
}
