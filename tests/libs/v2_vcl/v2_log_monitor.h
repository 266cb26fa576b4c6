// The local log monitor (127.0.0.1:18001) for the tests that look at the
// skinned frameworks' log lines: it keeps the text of every line (UTF-8,
// the time stamp cut off) that arrives while it is open. Tests using it
// take the CTest lock "port18001".
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "net.h"
#include "text.h"

class TLogMonitor {
 public:
  TLogMonitor() { opened_ = sock_.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}) == 0; }
  bool Opened() const { return opened_; }

  // Takes what has arrived so far.
  void Drain() {
    std::vector<char> buf(65536);
    for (;;) {
      const auto r = sock_.Receive(buf.data(), buf.size());
      if (r.status != plat::UdpReceive::Status::kData) return;
      std::string line = plat::AnsiToUtf8(std::string_view(buf.data(), r.size));
      // "[app]  yy-mm-dd hh:mm:ss:zzz text"
      const std::size_t stamp = line.find("]  ");
      lines_.push_back(stamp == std::string::npos || line.size() < stamp + 25 ? line : line.substr(stamp + 25));
    }
  }
  // Waits up to about two seconds for a line that holds text.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      Drain();
      if (Has(text)) return true;
      usleep(10000);
    }
    return false;
  }
  bool Has(const std::string& text) const { return Count(text) > 0; }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }
  // The lines after the first that holds text (none when absent).
  std::vector<std::string> After(const std::string& text) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].find(text) != std::string::npos) return {lines_.begin() + long(i) + 1, lines_.end()};
    return {};
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Reset() {
    Drain();
    lines_.clear();
  }

 private:
  plat::UdpSocket sock_;
  bool opened_ = false;
  std::vector<std::string> lines_;
};
