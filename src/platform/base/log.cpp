/*
 * Passes each line to one process-wide sink, or to standard error when none is set. The throttle
 * in front counts lines per period under its own mutex.
 */
#include "log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "clock.h"

namespace plat {
namespace {

std::mutex g_mutex;
LogSink g_sink = nullptr;
void* g_data = nullptr;

}  // namespace

void SetLogSink(LogSink sink, void* data) {
  std::lock_guard lock(g_mutex);
  g_sink = sink;
  g_data = data;
}

void LogLine(std::string_view text) {
  LogSink sink;
  void* data;
  {
    // Copied as a pair, then called unlocked: a sink may log itself, but may also run just after
    // being replaced.
    std::lock_guard lock(g_mutex);
    sink = g_sink;
    data = g_data;
  }
  if (sink) {
    sink(data, text);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

bool LogThrottle::Line(std::string_view text) {
  std::uint64_t held;
  {
    std::lock_guard lock(mu_);
    const std::uint64_t now = GetTickCount64();
    // With burst 2 and period 1000, lines at ticks 5, 10, 20 and 1005: the third is held, the
    // fourth reports it.
    if (!started_ || now - period_start_ >= period_ms_) {
      started_ = true;
      period_start_ = now;
      sent_ = 0;
    }
    if (sent_ >= burst_) {
      ++held_;
      ++total_;
      return false;
    }
    ++sent_;
    held = held_;
    held_ = 0;
  }
  if (held == 0) {
    LogLine(text);
  } else {
    std::string line(text);
    line += " (" + std::to_string(held) + " similar lines held back)";
    LogLine(line);
  }
  return true;
}

std::uint64_t LogThrottle::Suppressed() const {
  std::lock_guard lock(mu_);
  return total_;
}

}  // namespace plat
