/*
 * Queues 32-bit values between a read and a write index in one pool array, and supplies ticks for
 * due times. Push grows the array as it fills; Pop moves the rest to the front after enough
 * removals.
 */
#include "uqzQueue.h"

#include <cstring>

#include "clock.h"
#include "uMemMng.h"

namespace {
constexpr Integer kPage = 4096;
}

TsQueue::TsQueue() { Grow(kInitialCapacity); }

TsQueue::~TsQueue() {
  PoolFreeMem(values_);
  PoolFreeMem(spare_);
}

bool TsQueue::Grow(Integer Values) {
  if (Values <= capacity_) return true;
  // Rounds up to whole pages: 1024 values take 4096 bytes, 1025 take 8192 and so give room for
  // 2048.
  const Integer bytes = (Values * 4 + kPage - 1) / kPage * kPage;
  auto* next = static_cast<Cardinal*>(PoolGetMem(bytes));
  if (!next) {
    LogFmt("TsQueue Grow Error %d", Values);
    return false;
  }
  std::memset(next, 0, static_cast<std::size_t>(bytes));
  if (values_) std::memcpy(next, values_, static_cast<std::size_t>(capacity_) * 4);
  PoolFreeMem(values_);
  values_ = next;
  capacity_ = bytes / 4;
  PoolFreeMem(spare_);
  // Pop swaps the two arrays, so the spare must have the same size and is replaced at each growth.
  spare_ = nullptr;
  if (capacity_ >= kCompactAt) {
    spare_ = static_cast<Cardinal*>(PoolGetMem(bytes));
    if (!spare_) LogFmt("TsQueue Spare Error %d", capacity_);
  }
  return true;
}

bool TsQueue::Push(Cardinal Value) {
  // A growth that failed earlier leaves the write position at the end.
  if (write_ >= capacity_ && !Grow(capacity_ + kGrowBy)) return false;
  values_[write_++] = Value;
  // The value is already stored, so a failure here still counts as success; the next Push tries
  // again.
  if (write_ >= capacity_) Grow(capacity_ + kGrowBy);
  ++count_;
  return true;
}

Cardinal TsQueue::Pop() {
  if (read_ == write_) return 0;
  const Cardinal v = values_[read_++];
  --count_;
  if (read_ >= kCompactAt) {
    const std::size_t rest = static_cast<std::size_t>(write_ - read_);
    if (spare_) {
      std::memset(spare_, 0, static_cast<std::size_t>(capacity_) * 4);
      std::memcpy(spare_, values_ + read_, rest * 4);
      Cardinal* t = values_;
      values_ = spare_;
      spare_ = t;
    } else {
      std::memmove(values_, values_ + read_, rest * 4);
    }
    write_ -= read_;
    read_ = 0;
  }
  return v;
}

TsTickMng::TsTickMng() : kept_(plat::GetTickCount()) {}

Cardinal TsTickMng::GetTick() {
  const Cardinal t = plat::GetTickCount();
  // The signed difference survives the wrap: 5 minus 0xFFFFFFF0 is 21, so 5 counts as later.
  if (static_cast<std::int32_t>(t - kept_) > 0) return t;
  return ++kept_;
}
