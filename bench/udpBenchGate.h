// The round of the UDP receive benchmarks: a receiving thread is held while
// a sender queues datagrams in its socket, then let go and timed until it
// has taken them all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "net.h"
#include "types.h"

namespace udpbench {

using Clock = std::chrono::steady_clock;

inline void Fill(plat::UdpSocket& out, Word port, const std::string& payload, int count) {
  for (int i = 0; i < count; ++i)
    if (out.SendTo(plat::kIpv4Loopback, port, payload.data(), payload.size()) != 0) std::abort();
}

// Holds a receiving thread until the datagrams are queued.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, open = false, done = false;
  Clock::time_point t0, t1;

  void Reset() {
    std::lock_guard lock(m);
    held = open = done = false;
    cv.notify_all();
  }
  // On the receiving thread: wait to be let go, then start the clock.
  void HoldHere() {
    std::unique_lock lock(m);
    held = true;
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
    t0 = Clock::now();
  }
  void Finish() {
    const auto t = Clock::now();
    std::lock_guard lock(m);
    t1 = t;
    done = true;
    cv.notify_all();
  }
  void WaitHeld() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return held; });
  }
  // Lets the receiver go and waits for it; returns its time in seconds.
  double Release() {
    std::unique_lock lock(m);
    open = true;
    cv.notify_all();
    cv.wait(lock, [this] { return done; });
    return std::chrono::duration<double>(t1 - t0).count();
  }
};

}  // namespace udpbench
