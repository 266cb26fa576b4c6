/*
 * Threads compete for one atomic deadline; the winner logs and collects the count of refused
 * calls.
 */
#include "uLogLimiter.h"

#include <cstdio>

#include "clock.h"
#include "log.h"
#include "net.h"

bool TLogLimiter::Allow(std::uint32_t& Suppressed) {
  const std::uint64_t now = plat::GetTickCount64();
  std::uint64_t next = FNext.load();
  while (now >= next || next == 0) {
    // With interval 1000, a win at tick 5000 sets 6000; a failed exchange reloads next, so losers
    // recheck against 6000 and leave the loop.
    if (FNext.compare_exchange_weak(next, now + FInterval)) {
      Suppressed = FHeld.exchange(0);
      return true;
    }
  }
  FHeld.fetch_add(1);
  return false;
}

void LogDropped(TLogLimiter& Limiter, const char* Who, Cardinal Cmd, Cardinal IP, Word Port) {
  std::uint32_t held = 0;
  if (!Limiter.Allow(held)) return;
  char line[160];
  // Text beyond 159 characters is cut.
  std::snprintf(line, sizeof line, "%s: dropped %u from %s:%u (%u more dropped before)", Who,
                static_cast<unsigned>(Cmd), plat::Ipv4ToText(IP).c_str(), static_cast<unsigned>(Port),
                static_cast<unsigned>(held));
  plat::LogLine(line);
}
