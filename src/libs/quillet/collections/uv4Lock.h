// Short-hold lock of the memory manager: spins briefly before sleeping, since
// every hold is a few dozen instructions and a sleep costs far more.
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
    for (int i = 0; i < 64; ++i) {
      Relax();
      c = 0;
      if (_State.load(std::memory_order_relaxed) == 0 &&
          _State.compare_exchange_weak(c, 1, std::memory_order_acquire))
        return;
    }
    // Sleep: state 2 tells the holder that someone waits.
    if (c != 2) c = _State.exchange(2, std::memory_order_acquire);
    while (c != 0) {
      _State.wait(2, std::memory_order_relaxed);
      c = _State.exchange(2, std::memory_order_acquire);
    }
  }

  void unlock() {
    if (_State.exchange(0, std::memory_order_release) == 2) _State.notify_one();
  }

 private:
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }
  std::atomic<int> _State{0};  // 0 free, 1 held, 2 held with sleepers
};
