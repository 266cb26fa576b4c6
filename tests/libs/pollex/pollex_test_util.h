// Helpers of the older class library's tests: captured log lines, thread
// ids, the Python helpers and hexadecimal text.
#pragma once

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "../../fixtures/py_fixture.h"
#include "log_capture.h"

namespace pollex_test {

using test_support::LogCapture;

// The calling thread's kernel id, and whether a thread of that id still
// runs in this process. (Counting threads would not do: sanitizers start
// helper threads of their own.)
inline long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }
inline bool ThreadAlive(long tid) {
  return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

}  // namespace pollex_test
