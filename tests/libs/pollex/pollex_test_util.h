// Helpers of the older class library's tests: captured log lines, the
// number of threads of this process and the Python helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log.h"

namespace pollex_test {

// Collects the log lines of one test.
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

// The calling thread's kernel id, and whether a thread of that id still
// runs in this process. (Counting threads would not do: sanitizers start
// helper threads of their own.)
inline long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }
inline bool ThreadAlive(long tid) {
  return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

// Runs a Python 3 script of the tests (path below the source folder) with
// arguments; returns its standard output, failing the test when it fails.
inline std::string RunScript(const std::string& script, const std::vector<std::string>& args) {
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  const std::string py =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::string cmd = py + " " + quote(std::string(DUNSO_SOURCE_DIR) + "/" + script);
  for (const auto& a : args) cmd += " " + quote(a);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return {};
  }
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  EXPECT_EQ(0, ::pclose(p)) << cmd;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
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
