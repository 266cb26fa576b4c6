// Short-hold lock of the memory manager and the block pools: every hold is a
// few dozen instructions, while a sleep and its wake-up are two system calls
// that cost far more. So a waiter spins first and only sleeps when the holder
// seems to have lost its processor.
//
// A waiter's every look at the lock word takes its cache line away from the
// holder, whose next lock or unlock then waits for the line to come back
// (a transfer between cores costs a few hundred nanoseconds, several holds).
// So waiters look seldom: the first look comes after a pause run longer
// than a hold, and the runs double up to tens of microseconds. Meanwhile the
// holder takes and gives back the lock many times with the line and the
// guarded data staying in its own cache; handing the lock over in strict
// turn (a queue lock) moves both on every hold and is far slower.
#pragma once

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

class Tv4SpinLock {
 public:
  void lock() {
    int c = 0;
    if (_State.compare_exchange_strong(c, 1, std::memory_order_acquire)) return;
    LockSlow();
  }

  bool try_lock() {
    int c = 0;
    return _State.compare_exchange_strong(c, 1, std::memory_order_acquire);
  }

  void unlock() {
    if (_State.exchange(0, std::memory_order_release) == 2) _State.notify_one();
  }

 private:
  // Spin rounds before sleeping, and the first and the longest pause run of
  // a round: about 12,000 pauses in all, a few hundred microseconds.
  static constexpr int kSpinRounds = 16;
  static constexpr unsigned kFirstBackoff = 32;
  static constexpr unsigned kMaxBackoff = 1024;

  __attribute__((noinline)) void LockSlow() {
    unsigned backoff = kFirstBackoff;
    for (int round = 0; round < kSpinRounds; ++round) {
      for (unsigned i = 0; i < backoff; ++i) Relax();
      if (backoff < kMaxBackoff) backoff <<= 1;
      int c = 0;
      if (_State.load(std::memory_order_relaxed) == 0 &&
          _State.compare_exchange_weak(c, 1, std::memory_order_acquire))
        return;
    }
    // Sleep: state 2 tells the holder that someone waits.
    int c = _State.exchange(2, std::memory_order_acquire);
    while (c != 0) {
      _State.wait(2, std::memory_order_relaxed);
      c = _State.exchange(2, std::memory_order_acquire);
    }
  }

  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }
  std::atomic<int> _State{0};  // 0 free, 1 held, 2 held with sleepers
};
