// The watcher the signal objects share: a signal handler may do little more
// than write a byte, so it writes one into a pipe, and a small thread reads
// the pipe and hands each byte on outside the handler.
//
// Internal to the base module (stopsignals.cpp, usersignal.cpp).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace plat {

class SignalPipe {
 public:
  // Byte 0 is the watcher's own end-of-work mark; handlers write others.
  static constexpr unsigned char kQuit = 0;

  // Opens the pipe, publishes its write end in `slot` (for the handler) and
  // starts the thread, which calls onByte with every byte but kQuit. Throws
  // std::logic_error with `busy` when the slot already holds a live pipe,
  // std::system_error when no pipe can be made.
  SignalPipe(std::atomic<int>& slot, const char* busy, std::function<void(unsigned char)> onByte);
  // Clears the slot, stops and joins the thread and closes the pipe.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // For the signal handler: only async-signal-safe calls. One byte into the
  // pipe published in `slot`, if any; a full pipe already holds a pending
  // byte. errno is kept.
  static void Send(const std::atomic<int>& slot, unsigned char b);

 private:
  void Watch();

  std::atomic<int>& slot_;
  std::function<void(unsigned char)> onByte_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace plat
