// Where the platform layer and the libraries send their log lines.
//
// The programs install a sink at start-up (the UDP log sender to the local
// monitor); until then, and in tests that install nothing, lines go to
// standard error. Never pass passwords or digests here.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

namespace plat {

using LogSink = void (*)(void* data, std::string_view text);

// Installs the process-wide sink (nullptr restores standard error).
void SetLogSink(LogSink sink, void* data);

// Sends one line through the current sink. Safe from any thread.
void LogLine(std::string_view text);

// Lets one kind of line through at most `burst` times per period, so that a
// flood of bad input from outside cannot flood the log. The first line let
// through after others were held back says how many. Safe from any thread.
class LogThrottle {
 public:
  LogThrottle(int burst, std::uint32_t period_ms) : burst_(burst), period_ms_(period_ms) {}
  // Sends the line unless over the rate; true when it went out.
  bool Line(std::string_view text);
  // Lines held back since creation.
  std::uint64_t Suppressed() const;

 private:
  const int burst_;
  const std::uint32_t period_ms_;
  mutable std::mutex mu_;
  std::uint64_t period_start_ = 0;
  int sent_ = 0;
  bool started_ = false;
  std::uint64_t held_ = 0;   // held back since the last line that went out
  std::uint64_t total_ = 0;  // held back in all
};

}  // namespace plat
