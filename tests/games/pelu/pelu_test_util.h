// Helpers of the lamp-wheel layer's tests: a socket that stands in for the
// log monitor, and the library's start-up object sending its lines there.
#pragma once

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net.h"
#include "uqzStartup.h"

namespace pelutest {

// A UDP socket on 127.0.0.1 that collects datagrams.
class TListener {
 public:
  TListener() {
    if (s_.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  }
  explicit TListener(Word port) {
    ok_ = s_.Open({.bind_ip = plat::kIpv4Loopback, .port = port}) == 0;
  }
  bool Ok() const { return ok_; }
  Word Port() const { return s_.LocalPort(); }
  // Waits up to timeout_ms for one datagram.
  bool Receive(std::string& out, int timeout_ms = 2000) {
    std::vector<char> buf(70000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
      auto r = s_.Receive(buf.data(), buf.size());
      if (r.status == plat::UdpReceive::Status::kData) {
        out.assign(buf.data(), r.size);
        return true;
      }
      usleep(500);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Every datagram that arrives within timeout_ms.
  std::vector<std::string> Drain(int timeout_ms = 100) {
    std::vector<std::string> all;
    std::string s;
    while (Receive(s, timeout_ms)) all.push_back(s);
    return all;
  }

 private:
  plat::UdpSocket s_;
  bool ok_ = true;
};

// The library brought up with its log lines going to a listener.
struct TRuntime {
  TListener log;
  std::unique_ptr<TqzStartup> startup;
  explicit TRuntime(Integer pool_capacity = TMemMng::kDefaultCapacity) {
    TqzStartup::TOptions o;
    o.PoolCapacity = pool_capacity;
    o.LogPort = log.Port();
    startup = std::make_unique<TqzStartup>(o);
  }
  // The log lines sent so far (waits briefly for late ones).
  std::vector<std::string> Lines(int timeout_ms = 100) { return log.Drain(timeout_ms); }
};

}  // namespace pelutest
