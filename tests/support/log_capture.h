// Collects the log lines of one test: installs itself as the process's log
// sink for its lifetime.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log.h"

namespace test_support {

class LogCapture {
 public:
  LogCapture() { plat::SetLogSink(&Sink, this); }
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    std::lock_guard l(mu_);
    return lines_;
  }
  // Lines that contain text.
  int Count(std::string_view text) {
    std::lock_guard l(mu_);
    int n = 0;
    for (const auto& s : lines_) n += s.find(text) != std::string::npos;
    return n;
  }

 private:
  static void Sink(void* self, std::string_view text) {
    auto* c = static_cast<LogCapture*>(self);
    std::lock_guard l(c->mu_);
    c->lines_.emplace_back(text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace test_support
