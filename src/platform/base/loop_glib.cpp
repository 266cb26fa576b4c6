// The real GUI loop on GLib's default main context.
#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "loop_backends.h"

namespace plat::loop_detail {
namespace {

class GlibLoop;

// The source that runs posted work. It may recurse, so work posted while a
// posted call runs a nested loop is not held back until that call returns.
struct PostSource {
  GSource base;
  GlibLoop* loop;
};

// A repeating timer on a fixed grid of deadlines (start + k * interval, in
// microseconds of the monotonic clock): a tick dispatched late does not move
// the ones after it, and the ticks that fell due before its call ended are
// skipped, not replayed.
struct TimerSource {
  GSource base;
  gint64 interval_us;
  gint64 deadline_us;
  Task* fn;
};

class GlibLoop final : public Loop {
 public:
  explicit GlibLoop(std::size_t max_timers)
      : ctx_(g_main_context_ref(g_main_context_default())),
        thread_(std::this_thread::get_id()),
        max_timers_(max_timers) {
    static GSourceFuncs funcs = {&PostPrepare, &PostCheck, &PostDispatch, nullptr, nullptr, nullptr};
    post_source_ = g_source_new(&funcs, sizeof(PostSource));
    reinterpret_cast<PostSource*>(post_source_)->loop = this;
    g_source_set_can_recurse(post_source_, TRUE);
    g_source_set_name(post_source_, "plat posted work");
    g_source_attach(post_source_, ctx_);
  }

  ~GlibLoop() override {
    for (auto& [id, source] : timers_) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    timers_.clear();
    g_source_destroy(post_source_);
    g_source_unref(post_source_);
    g_main_context_unref(ctx_);
  }

  LoopBackend Backend() const override { return LoopBackend::GLib; }

  TimerId StartTimer(std::uint32_t interval_ms, Task fn) override {
    if (timers_.size() >= max_timers_) return 0;
    // The source is not dispatched again while its callback runs (GLib
    // blocks a source during its own dispatch unless it may recurse).
    static GSourceFuncs funcs = {nullptr, nullptr, &TimerDispatch, &TimerFinalize, nullptr, nullptr};
    GSource* source = g_source_new(&funcs, sizeof(TimerSource));
    auto* t = reinterpret_cast<TimerSource*>(source);
    t->interval_us = static_cast<gint64>(interval_ms == 0 ? 1 : interval_ms) * 1000;
    t->deadline_us = g_get_monotonic_time() + t->interval_us;
    t->fn = new Task(std::move(fn));
    g_source_set_ready_time(source, t->deadline_us);
    g_source_set_name(source, "plat timer");
    g_source_attach(source, ctx_);
    const TimerId id = NextTimerId();
    timers_.emplace(id, source);
    return id;
  }

  void StopTimer(TimerId id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Safe from the timer's own call: GLib keeps the source and its
    // callback data alive until the dispatch returns.
    g_source_destroy(it->second);
    g_source_unref(it->second);
    timers_.erase(it);
  }

  void Post(Task fn) override {
    {
      std::lock_guard lock(post_mutex_);
      posts_.push_back(std::move(fn));
      pending_.fetch_add(1, std::memory_order_release);
    }
    g_main_context_wakeup(ctx_);
  }

  void ProcessPending() override {
    // Each iteration dispatches everything ready at that moment; stop when
    // nothing is left, with a bound so handlers slower than their own
    // interval cannot hold the caller here for ever.
    for (int i = 0; i < kMaxPendingIterations; ++i) {
      if (!g_main_context_iteration(ctx_, FALSE)) break;
    }
  }

  void RunUntil(const std::function<bool()>& done) override {
    while (!done() && !QuitRequested()) g_main_context_iteration(ctx_, TRUE);
  }

  bool InLoopThread() const override { return std::this_thread::get_id() == thread_; }

 private:
  static constexpr int kMaxPendingIterations = 1000;

  static gboolean TimerDispatch(GSource* source, GSourceFunc, gpointer) {
    auto* t = reinterpret_cast<TimerSource*>(source);
    // The task lives until the source is finalized, which GLib holds off
    // until this dispatch returns, so the call may stop its own timer.
    RunGuarded(*t->fn, "timer");
    if (g_source_is_destroyed(source)) return G_SOURCE_REMOVE;
    // The next deadline on the grid after the call's end.
    const gint64 end = g_get_monotonic_time();
    gint64 next = t->deadline_us + t->interval_us;
    if (next <= end) next += ((end - next) / t->interval_us + 1) * t->interval_us;
    t->deadline_us = next;
    g_source_set_ready_time(source, next);
    return G_SOURCE_CONTINUE;
  }
  static void TimerFinalize(GSource* source) {
    auto* t = reinterpret_cast<TimerSource*>(source);
    delete t->fn;
    t->fn = nullptr;
  }

  static gboolean PostPrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<PostSource*>(source)->loop->HasPosts();
  }
  static gboolean PostCheck(GSource* source) {
    return reinterpret_cast<PostSource*>(source)->loop->HasPosts();
  }
  static gboolean PostDispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<PostSource*>(source)->loop->RunPosted();
    return G_SOURCE_CONTINUE;
  }

  bool HasPosts() const { return pending_.load(std::memory_order_acquire) > 0; }

  // Runs the work queued when the dispatch began, taking one call at a time
  // so a nested loop inside a call continues with the next one in order.
  void RunPosted() {
    std::size_t n = pending_.load(std::memory_order_acquire);
    while (n-- > 0) {
      Task fn;
      {
        std::lock_guard lock(post_mutex_);
        if (posts_.empty()) return;
        fn = std::move(posts_.front());
        posts_.pop_front();
        pending_.fetch_sub(1, std::memory_order_release);
      }
      RunGuarded(fn, "posted work");
    }
  }

  GMainContext* ctx_;
  GSource* post_source_ = nullptr;
  const std::thread::id thread_;
  const std::size_t max_timers_;
  std::unordered_map<TimerId, GSource*> timers_;
  std::mutex post_mutex_;
  std::deque<Task> posts_;
  std::atomic<std::size_t> pending_{0};
};

}  // namespace

std::unique_ptr<Loop> MakeGlibLoop(std::size_t max_timers) {
  return std::make_unique<GlibLoop>(max_timers);
}

}  // namespace plat::loop_detail
