#include "uLogLimiter.h"

#include "clock.h"

bool TLogLimiter::Allow(std::uint32_t& Suppressed) {
  const std::uint64_t now = plat::GetTickCount64();
  std::uint64_t next = FNext.load();
  while (now >= next || next == 0) {
    if (FNext.compare_exchange_weak(next, now + FInterval)) {
      Suppressed = FHeld.exchange(0);
      return true;
    }
  }
  FHeld.fetch_add(1);
  return false;
}
