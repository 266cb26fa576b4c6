// What the small command-line tools share: reading a number argument and
// running until SIGTERM or SIGINT asks them to stop.
#pragma once

#include <csignal>
#include <string_view>

namespace tools {

// A decimal number of at most ten digits, no sign, not above max.
inline bool ToNumber(std::string_view s, unsigned long max, unsigned long& v) {
  if (s.empty() || s.size() > 10) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  return v <= max;
}

inline volatile std::sig_atomic_t gStop = 0;

inline void OnStopSignal(int) { gStop = 1; }

// From here on SIGTERM and SIGINT set gStop instead of ending the program.
inline void CatchStopSignals() {
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
}

}  // namespace tools
