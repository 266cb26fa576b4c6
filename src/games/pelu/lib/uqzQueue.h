// First-in first-out queue of 32-bit values on pool arrays, and the tick
// source that gives send records their due time.
#pragma once

#include <cstdint>

#include "types.h"
#include "uqzObject.h"

class TsQueue : public TqzLogObjct {
 public:
  static constexpr Integer kInitialCapacity = 1024;
  static constexpr Integer kGrowBy = 1024;
  // Removals after which the remaining values move to the array's start;
  // compacting only then keeps Pop cheap.
  static constexpr Integer kCompactAt = 2048;

  TsQueue();
  ~TsQueue() override;

  // Appends; false (value dropped, logged) when the array is full and
  // cannot grow.
  bool Push(Cardinal Value);
  // The oldest value, or 0 when the queue is empty.
  Cardinal Pop();
  Integer Count() const { return count_; }
  Integer Capacity() const { return capacity_; }

 private:
  bool Grow(Integer Values);

  Cardinal* values_ = nullptr;
  Cardinal* spare_ = nullptr;  // only while the capacity is kCompactAt or more
  Integer capacity_ = 0;
  Integer count_ = 0;
  Integer read_ = 0;
  Integer write_ = 0;
};

// Due times for new send records: never below the tick at creation.
class TsTickMng {
 public:
  TsTickMng();
  // The current tick when it is past the kept one, else the kept one plus 1
  // (kept). Compared across the 32-bit wrap.
  Cardinal GetTick();

 private:
  Cardinal kept_;
};
