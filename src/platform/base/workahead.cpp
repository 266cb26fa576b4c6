#include "workahead.h"

#include <deque>
#include <exception>
#include <system_error>
#include <thread>

namespace plat {
namespace {

constexpr unsigned kMaxHelpers = 7;

// The kept threads and their queue. Never freed: helpers wait in it until
// the process ends.
struct Pool {
  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::function<void()>> queue;
  unsigned threads = 0;
  unsigned idle = 0;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      work.wait(lock, [this] { return !queue.empty(); });
      --idle;
      std::function<void()> job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      // A job that throws loses only itself: the helper stays for the next.
      try {
        job();
      } catch (const std::exception& e) {
        LogLine(std::string("helper threads: a job failed: ") + e.what());
      }
      job = nullptr;
      lock.lock();
    }
  }
};

Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

unsigned HelperThreads() {
  static const unsigned n = [] {
    const unsigned cpus = std::thread::hardware_concurrency();
    return std::min(cpus > 1 ? cpus - 1 : 0u, kMaxHelpers);
  }();
  return n;
}

bool PostHelperWork(std::function<void()> Work) {
  if (HelperThreads() == 0) return false;
  Pool& p = ThePool();
  std::lock_guard lock(p.mutex);
  // A thread more while every kept one is busy or spoken for.
  if (p.idle <= p.queue.size() && p.threads < HelperThreads()) {
    try {
      std::thread([&p] { p.Run(); }).detach();
      ++p.threads;
    } catch (const std::system_error& e) {
      LogLine(std::string("helper threads: no new thread: ") + e.what());
      if (p.threads == 0) return false;
    }
  }
  p.queue.push_back(std::move(Work));
  p.work.notify_one();
  return true;
}

}  // namespace plat
