// The test pump: a loop on the virtual clock, run step by step by the test.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "clock.h"
#include "loop_backends.h"

namespace plat::loop_detail {
namespace {

class ManualLoopImpl final : public ManualLoop {
 public:
  explicit ManualLoopImpl(std::size_t max_timers)
      : thread_(std::this_thread::get_id()), max_timers_(max_timers) {}

  LoopBackend Backend() const override { return LoopBackend::Manual; }

  TimerId StartTimer(std::uint32_t interval_ms, Task fn) override {
    if (timers_.size() >= max_timers_) return 0;
    const std::uint32_t interval = interval_ms == 0 ? 1 : interval_ms;
    const TimerId id = NextTimerId();
    timers_.emplace(id, Timer{interval, GetTickCount64() + interval,
                              std::make_shared<Task>(std::move(fn)), false});
    return id;
  }

  void StopTimer(TimerId id) override { timers_.erase(id); }

  void Post(Task fn) override {
    {
      std::lock_guard lock(post_mutex_);
      posts_.push_back(std::move(fn));
    }
    post_cv_.notify_one();
  }

  void ProcessPending() override {
    for (int i = 0; i < kMaxPendingSteps && DispatchOne(); ++i) {
    }
  }

  void RunUntil(const std::function<bool()>& done) override {
    while (!done() && !QuitRequested()) {
      if (DispatchOne()) continue;
      if (auto next = NextDue()) {
        AdvanceTo(*next);
      } else {
        // Nothing can happen on this thread; only another thread's post
        // can end the wait.
        std::unique_lock lock(post_mutex_);
        post_cv_.wait(lock, [&] { return !posts_.empty(); });
      }
    }
  }

  bool InLoopThread() const override { return std::this_thread::get_id() == thread_; }

  void RunFor(std::uint32_t ms) override {
    RequireVirtualClock();
    const std::uint64_t target = GetTickCount64() + ms;
    for (;;) {
      ProcessPending();
      if (GetTickCount64() >= target) break;
      auto next = NextDue();
      AdvanceTo(next && *next < target ? *next : target);
    }
  }

  std::size_t TimerCount() const override { return timers_.size(); }

 private:
  static constexpr int kMaxPendingSteps = 100000;

  struct Timer {
    std::uint32_t interval;
    std::uint64_t due;
    std::shared_ptr<Task> fn;  // shared: the timer may stop itself in its call
    bool running;
  };

  static void RequireVirtualClock() {
    if (CurrentClockSource() != ClockSource::Virtual) {
      throw std::logic_error("the manual loop needs the virtual clock");
    }
  }

  // Moves the virtual clock to `when` (at least one millisecond on, so a
  // loop always makes progress).
  static void AdvanceTo(std::uint64_t when) {
    RequireVirtualClock();
    const std::uint64_t now = GetTickCount64();
    AdvanceVirtualClock(when > now ? when - now : 1);
  }

  // The earliest due time of the timers that are not running.
  std::optional<std::uint64_t> NextDue() const {
    std::optional<std::uint64_t> next;
    for (const auto& [id, t] : timers_) {
      if (!t.running && (!next || t.due < *next)) next = t.due;
    }
    return next;
  }

  // Runs one event: the oldest posted call, else the due timer that is due
  // first (the oldest timer among equals). Returns false when nothing is
  // ready.
  bool DispatchOne() {
    Task post;
    {
      std::lock_guard lock(post_mutex_);
      if (!posts_.empty()) {
        post = std::move(posts_.front());
        posts_.pop_front();
      }
    }
    if (post) {
      RunGuarded(post, "posted work");
      return true;
    }
    const std::uint64_t now = GetTickCount64();
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (!it->second.running && it->second.due <= now &&
          (due == timers_.end() || it->second.due < due->second.due)) {
        due = it;
      }
    }
    if (due == timers_.end()) return false;
    const TimerId id = due->first;
    std::shared_ptr<Task> fn = due->second.fn;
    due->second.running = true;
    RunGuarded(*fn, "timer");
    auto it = timers_.find(id);
    if (it != timers_.end()) {
      // The next due time stays on the timer's grid: the first one after
      // the call's end (periods missed before then are skipped).
      Timer& t = it->second;
      const std::uint64_t end = GetTickCount64();
      std::uint64_t next = t.due + t.interval;
      if (next <= end) next += ((end - next) / t.interval + 1) * t.interval;
      t.running = false;
      t.due = next;
    }
    return true;
  }

  const std::thread::id thread_;
  const std::size_t max_timers_;
  std::map<TimerId, Timer> timers_;  // in order of creation
  std::mutex post_mutex_;
  std::condition_variable post_cv_;
  std::deque<Task> posts_;
};

}  // namespace

std::unique_ptr<Loop> MakeManualLoop(std::size_t max_timers) {
  return std::make_unique<ManualLoopImpl>(max_timers);
}

}  // namespace plat::loop_detail
