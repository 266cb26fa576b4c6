#include "stopsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "log.h"

namespace plat {

namespace {

// The write end of the live watcher's pipe; -1 when none. Read by the
// signal handler, so a lock-free atomic.
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls here: one byte into the pipe. A full pipe
// already holds a pending stop.
extern "C" void OnStopSignal(int sig) {
  const int saved = errno;
  const int fd = g_wakeFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

// Byte 0 on the pipe tells the watcher to end.
constexpr unsigned char kQuit = 0;

}  // namespace

StopSignals::StopSignals(Loop& loop, Task onStop) : loop_(loop), onStop_(std::move(onStop)) {
  if (g_wakeFd.load() >= 0) throw std::logic_error("stop signals are already watched");
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  // The handler must never block on a full pipe.
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) | O_NONBLOCK);
  g_wakeFd.store(wake_[1]);
  thread_ = std::thread(&StopSignals::Watch, this);

  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGTERM, &sa, &oldTerm_);
  ::sigaction(SIGINT, &sa, &oldInt_);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGTERM, &oldTerm_, nullptr);
  ::sigaction(SIGINT, &oldInt_, nullptr);
  g_wakeFd.store(-1);
  // A blocking write: the quit byte must arrive even behind signal bytes.
  ::fcntl(wake_[1], F_SETFL, ::fcntl(wake_[1], F_GETFL) & ~O_NONBLOCK);
  const unsigned char q = kQuit;
  while (::write(wake_[1], &q, 1) < 0 && errno == EINTR) {
  }
  if (thread_.joinable()) thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void StopSignals::Watch() {
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = ::read(wake_[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b == kQuit) return;
    LogLine(b == SIGINT ? "interrupted: closing" : "terminated: closing");
    loop_.Post(onStop_);
  }
}

}  // namespace plat
