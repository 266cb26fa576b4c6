// Short-hold lock of the memory manager and the block pools: every hold is a
// few dozen instructions, while a sleep and its wake-up are two system calls
// that cost far more. So a waiter spins first, backing off exponentially so
// that several waiters do not hammer the lock's cache line, and only sleeps
// when the holder seems to have lost its processor.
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
  // Spin rounds before sleeping, and the longest pause run of one round:
  // about 1,200 pauses in all, a few microseconds, far longer than any hold.
  static constexpr int kSpinRounds = 24;
  static constexpr unsigned kMaxBackoff = 64;

  __attribute__((noinline)) void LockSlow() {
    unsigned backoff = 1;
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
