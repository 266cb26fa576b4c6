/*
 * Moves bytes from a signal handler to an ordinary thread: Send writes to the descriptor in the
 * slot, and Watch reads one byte at a time and calls onByte_ until the destructor's quit byte
 * arrives.
 */
#include "signalpipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace plat {

SignalPipe::SignalPipe(std::atomic<int>& slot, const char* busy, std::function<void(unsigned char)> onByte)
    : slot_(slot), onByte_(std::move(onByte)) {
  if (slot_.load() >= 0) throw std::logic_error(busy);
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  // The handler must never block on a full pipe.
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) | O_NONBLOCK);
  // Published only once the end is non-blocking, since a handler may use it at once.
  slot_.store(wake_[1]);
  thread_ = std::thread(&SignalPipe::Watch, this);
}

SignalPipe::~SignalPipe() {
  slot_.store(-1);
  // A blocking write: the quit byte must arrive even behind signal bytes.
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) & ~O_NONBLOCK);
  const unsigned char q = kQuit;
  while (::write(wake_[1], &q, 1) < 0 && errno == EINTR) {
  }
  // Signal bytes queued ahead of the quit byte still reach onByte_ during this join.
  if (thread_.joinable()) thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void SignalPipe::Send(const std::atomic<int>& slot, unsigned char b) {
  // The interrupted code may be about to read errno, which a failed write would change.
  const int saved = errno;
  const int fd = slot.load(std::memory_order_relaxed);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

void SignalPipe::Watch() {
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = ::read(wake_[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b == kQuit) return;
    onByte_(b);
  }
}

}  // namespace plat
