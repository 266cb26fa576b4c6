// Work a window will need soon, done on helper threads from the moment the
// window is made (its pictures read, decoded and brought to the size they
// are drawn at): item i is Make(i). The window takes each item when it needs
// it: done, waited for while a helper finishes it, or made there and then
// when no helper has come to it yet. Each item is made once. Dropping the
// set stops its helpers once the item each is on is done.
//
// The helpers are threads the process keeps for such work: made as work
// comes (one fewer than the machine's processors at most, and seven), they
// wait for more when idle, so opening a window starts no thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "log.h"

namespace plat {

// How many helper threads the process may keep (0 on one processor).
unsigned HelperThreads();
// Runs Work on a helper thread; false, nothing run, when there is none.
// What Work throws is logged and ends only that work.
bool PostHelperWork(std::function<void()> Work);

template <class T>
class WorkAhead {
 public:
  using Maker = std::function<T(std::size_t)>;

  // Items 0 to Count - 1, begun in that order by at most Helpers helpers
  // (none on one processor: each item is made when it is taken). Make runs
  // on the helpers and on the taking thread at once: it may only read what
  // they share.
  WorkAhead(std::size_t Count, Maker Make, unsigned Helpers) : s_(std::make_shared<State>(Count, std::move(Make))) {
    const std::size_t n = std::min<std::size_t>({Helpers, HelperThreads(), Count});
    for (std::size_t i = 0; i < n; ++i)
      if (!PostHelperWork([s = s_] { Help(*s); })) break;
  }
  ~WorkAhead() {
    std::unique_lock lock(s_->mutex);
    s_->stop = true;
    s_->changed.wait(lock, [this] { return s_->busy == 0; });
  }
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  std::size_t Count() const { return s_->count; }

  // Item Index, handed over; a value-initialised T when it was taken before,
  // Index is past the items or its making threw. One taking thread.
  T Take(std::size_t Index) {
    State& s = *s_;
    if (Index >= s.count) return T{};
    Slot& slot = s.slots[Index];
    int waiting = kWaiting;
    if (slot.State.compare_exchange_strong(waiting, kTaken)) return MakeSafely(s, Index);
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&slot] { return slot.State.load() != kMaking; });
    if (slot.State.load() != kDone) return T{};
    slot.State.store(kTaken);
    return std::move(slot.Item);
  }

  // Whether a helper has made item Index and it waits to be taken.
  bool Ready(std::size_t Index) const { return Index < s_->count && s_->slots[Index].State.load() == kDone; }

 private:
  enum : int { kWaiting, kMaking, kDone, kTaken };
  struct Slot {
    std::atomic<int> State{kWaiting};
    T Item{};  // while done, under mutex
  };
  // Shared with the helpers: one that starts after the set is dropped finds
  // it stopped and leaves.
  struct State {
    State(std::size_t Count, Maker Make) : count(Count), make(std::move(Make)), slots(std::make_unique<Slot[]>(Count)) {}
    const std::size_t count;
    const Maker make;
    std::unique_ptr<Slot[]> slots;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;  // an item done, a helper gone
    bool stop = false;                // under mutex
    int busy = 0;                     // helpers at work, under mutex
  };

  // An item whose making fails is taken as no item.
  static T MakeSafely(State& s, std::size_t i) {
    try {
      return s.make(i);
    } catch (const std::exception& e) {
      LogLine(std::string("work ahead: item ") + std::to_string(i) + " not made: " + e.what());
      return T{};
    }
  }

  static void Help(State& s) {
    {
      std::lock_guard lock(s.mutex);
      if (s.stop) return;
      ++s.busy;
    }
    for (;;) {
      const std::size_t i = s.next.fetch_add(1);
      if (i >= s.count) break;
      Slot& slot = s.slots[i];
      int waiting = kWaiting;
      if (!slot.State.compare_exchange_strong(waiting, kMaking)) continue;  // taken meanwhile
      T item = MakeSafely(s, i);
      std::lock_guard lock(s.mutex);
      slot.Item = std::move(item);
      slot.State.store(kDone);
      s.changed.notify_all();
      if (s.stop) break;
    }
    std::lock_guard lock(s.mutex);
    --s.busy;
    s.changed.notify_all();
  }

  std::shared_ptr<State> s_;
};

}  // namespace plat
