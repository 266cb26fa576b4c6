#include "usersignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace plat {

namespace {

std::atomic<int> g_userFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: one byte into the pipe; a full pipe already holds a
// pending request.
extern "C" void OnUserSignal(int) {
  const int saved = errno;
  const int fd = g_userFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

constexpr unsigned char kQuit = 0;

}  // namespace

UserSignal::UserSignal(Loop& loop, Task onSignal) : loop_(loop), onSignal_(std::move(onSignal)) {
  if (g_userFd.load() >= 0) throw std::logic_error("the user signal is already watched");
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) | O_NONBLOCK);
  g_userFd.store(wake_[1]);
  thread_ = std::thread(&UserSignal::Watch, this);
  struct sigaction sa {};
  sa.sa_handler = OnUserSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &sa, &old_);
}

UserSignal::~UserSignal() {
  ::sigaction(SIGUSR1, &old_, nullptr);
  g_userFd.store(-1);
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) & ~O_NONBLOCK);
  const unsigned char q = kQuit;
  while (::write(wake_[1], &q, 1) < 0 && errno == EINTR) {
  }
  if (thread_.joinable()) thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void UserSignal::Watch() {
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = ::read(wake_[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b == kQuit) return;
    loop_.Post(onSignal_);
  }
}

}  // namespace plat
