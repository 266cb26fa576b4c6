/*
 * Keeps the process's one GUI loop, made on first use or replaced by SelectLoop, with a quit flag
 * beside it. Also supplies timer ids and an exception barrier for tasks.
 */
#include "loop.h"

#include <atomic>
#include <mutex>
#include <string>

#include "log.h"
#include "loop_backends.h"

namespace plat {
namespace loop_detail {

TimerId NextTimerId() {
  static std::atomic<TimerId> next{0};
  // Ids start at 1; relaxed order suffices, as only uniqueness matters.
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void RunGuarded(const Task& fn, std::string_view what) {
  try {
    fn();
  } catch (const std::exception& e) {
    LogLine(std::string(what) + " failed: " + e.what());
  } catch (...) {
    LogLine(std::string(what) + " failed: unknown exception");
  }
}

}  // namespace loop_detail

namespace {

std::mutex g_mutex;
std::unique_ptr<Loop> g_loop;
std::atomic<bool> g_quit{false};

}  // namespace

std::unique_ptr<Loop> MakeLoop(LoopBackend backend, std::size_t max_timers) {
  switch (backend) {
    case LoopBackend::GLib:
      return loop_detail::MakeGlibLoop(max_timers);
    case LoopBackend::Manual:
      return loop_detail::MakeManualLoop(max_timers);
  }
  throw std::logic_error("unknown loop backend");
}

// Destroys the former loop, so references to it end here. If MakeLoop throws, no loop is left and
// the next GuiLoop makes a GLib one.
Loop& SelectLoop(LoopBackend backend, std::size_t max_timers) {
  std::lock_guard lock(g_mutex);
  g_loop.reset();  // the old loop's sources go before the new loop's are made
  g_loop = MakeLoop(backend, max_timers);
  return *g_loop;
}

Loop& GuiLoop() {
  std::lock_guard lock(g_mutex);
  if (!g_loop) g_loop = MakeLoop(LoopBackend::GLib);
  return *g_loop;
}

ManualLoop& GuiManualLoop() {
  Loop& loop = GuiLoop();
  // Without an earlier SelectLoop, GuiLoop has just made the GLib loop, so this throws.
  if (loop.Backend() != LoopBackend::Manual) {
    throw std::logic_error("the GUI loop is not the manual test pump");
  }
  return static_cast<ManualLoop&>(loop);
}

void RequestQuit() {
  // Set before the post, so the empty task's wake-up finds it. It stays set until
  // ClearQuitRequest.
  g_quit.store(true, std::memory_order_release);
  // Wakes a loop waiting for events so that its RunUntil sees the request.
  GuiLoop().Post([] {});
}

bool QuitRequested() { return g_quit.load(std::memory_order_acquire); }

void ClearQuitRequest() { g_quit.store(false, std::memory_order_release); }

}  // namespace plat
