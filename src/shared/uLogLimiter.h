// A log line that may repeat for every datagram (a stranger's traffic, a
// flood) is written at most once per interval; the lines held back in
// between are counted and reported with the next line that goes out.
#pragma once

#include <atomic>
#include <cstdint>

#include "types.h"

class TLogLimiter {
 public:
  explicit TLogLimiter(std::uint32_t IntervalMs = 1000) : FInterval(IntervalMs) {}
  // True when the caller should write its line now; Suppressed is then the
  // number of lines held back since the last one. Safe from any thread.
  bool Allow(std::uint32_t& Suppressed);

 private:
  std::uint32_t FInterval;
  std::atomic<std::uint64_t> FNext{0};
  std::atomic<std::uint32_t> FHeld{0};
};

// The line of a receive path that drops a message from a sender it does
// not take messages from: "<Who>: dropped <cmd> from <ip>:<port> (<n> more
// dropped before)", at most once per interval of Limiter.
void LogDropped(TLogLimiter& Limiter, const char* Who, Cardinal Cmd, Cardinal IP, Word Port);
