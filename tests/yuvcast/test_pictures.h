// Helpers of the yuvcast tests: buffers next to an inaccessible page,
// random pictures, the I420 plane layout and a walk over the kernel table.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "yuvcast_kernels.h"

namespace yuvcast_test {

// A buffer whose last byte is followed by a PROT_NONE page, so that any
// read or write past the end faults at once; or, built with kGuardBefore,
// whose first byte is preceded by one, for reads and writes before the start.
class GuardedBuffer {
 public:
  enum Side { kGuardAfter, kGuardBefore };
  explicit GuardedBuffer(size_t size, Side side = kGuardAfter) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (size + page - 1) / page * page;
    total_ = body + page;
    void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<uint8_t*>(p);
    const size_t guard = side == kGuardAfter ? body : 0;
    if (mprotect(base_ + guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect");
    data_ = side == kGuardAfter ? base_ + body - size : base_ + page;
  }
  ~GuardedBuffer() { munmap(base_, total_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void Fill(uint8_t value) { std::memset(data_, value, size_); }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t total_ = 0;
};

// Bytes of an I420 picture as the library lays it out (odd sizes included).
inline size_t I420Size(int w, int h) {
  const size_t wh = static_cast<size_t>(w) * h;
  return (5 * wh) / 4 + static_cast<size_t>(w / 2) * (h / 2);
}
inline size_t UOffset(int w, int h) { return static_cast<size_t>(w) * h; }
inline size_t VOffset(int w, int h) { return (5 * static_cast<size_t>(w) * h) / 4; }
inline size_t BgrSize(int w, int h) { return 3 * static_cast<size_t>(w) * h; }

inline void FillRandom(uint8_t* p, size_t n, std::mt19937& rng) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
}

// Runs `check` on every kernel of the table that this processor can run,
// from slot `first` on.
template <class F>
void ForEachKernel(int first, F check) {
  for (int i = first; i < yuvcast::kKernelCount; ++i) {
    const yuvcast::KernelSet* k = yuvcast::KernelAt(i);
    if (k == nullptr) continue;
    SCOPED_TRACE(std::string("slot ") + std::to_string(i) + " (" + k->name + ")");
    check(*k);
  }
}

}  // namespace yuvcast_test
