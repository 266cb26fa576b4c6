// Helpers of the network clients' tests: every log line of the process
// captured, and the GUI loop (the manual pump on the virtual clock) moved a
// tick at a time while real sockets and peers work in real time.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log.h"
#include "loop.h"

// Every log line of the process, from every thread, while it lives.
class TLogCapture {
 public:
  TLogCapture() { plat::SetLogSink(&TLogCapture::Sink, this); }
  ~TLogCapture() { plat::SetLogSink(nullptr, nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard l(mu_);
    return lines_;
  }
  std::size_t Count(const std::string& piece) {
    std::size_t n = 0;
    for (auto& l : Lines()) n += l.find(piece) != std::string::npos;
    return n;
  }

 private:
  static void Sink(void* d, std::string_view text) {
    auto* self = static_cast<TLogCapture*>(d);
    std::lock_guard l(self->mu_);
    self->lines_.emplace_back(text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

namespace manualpump {

// One tick of the GUI loop and a short real pause for the network.
inline void Tick() {
  plat::GuiManualLoop().RunFor(1);
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Ticks until done, at most real_ms of real time; false when it ran out.
inline bool PumpUntil(const std::function<bool()>& done, int real_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Tick();
  }
  return true;
}

// Ticks until done like PumpUntil, but the virtual clock moves at most one
// millisecond per millisecond of real time: a time-out the client keeps
// while it waits for a peer's answer then gives the peer as much real time
// as outside the tests. (At a tick per 200 us the virtual clock would run
// several times faster, and a peer slowed down by a busy machine would
// miss it.) Time spent in the client's own work is not made up afterwards:
// it would let the clock race through the peer's time.
inline bool PumpUntilAtRealPace(const std::function<bool()>& done, int real_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  auto moved = std::chrono::steady_clock::now();  // when the clock last moved
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > end) return false;
    if (now - moved >= std::chrono::milliseconds(1)) {
      plat::GuiManualLoop().RunFor(1);
      moved = now;
    } else {
      plat::GuiManualLoop().ProcessPending();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Ticks for a while of real time, letting late packets arrive.
inline void PumpFor(int real_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  while (std::chrono::steady_clock::now() < end) Tick();
}

// Waits in real time without moving the loop.
inline bool WaitReal(const std::function<bool()>& done, int real_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace manualpump

// The download tests' waits: work posted to the loop by transfer threads is
// run as it comes, with a millisecond's pause between rounds, the clock left
// alone (no timers are moved).
namespace postpump {

// Runs what is posted until done holds (and once more after), at most limit
// of real time; false when it ran out.
inline bool Until(plat::Loop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  loop.ProcessPending();
  return true;
}

// Runs what is posted for a while of real time.
inline void For(plat::Loop& loop, std::chrono::milliseconds ms) {
  Until(loop, [] { return false; }, ms);
}

}  // namespace postpump
