// Process-wide block pool of the lamp-wheel client: 16 size classes from
// 4 bytes to 50 MiB, blocks reused by class and never given back to the
// system while the pool lives, so steady network traffic allocates nothing.
//
// Every container of this library takes its nodes, arrays and copies from
// the one pool MemMng (created by the start-up object). GetMem2, FreeMem and
// ReallocMem take the pool's own lock and may be called from any thread;
// TvHash and TvList are used only inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "types.h"
#include "uqzObject.h"

// Zeroed memory of its own mapping, apart from the heap: its pages are
// touched only as they are used. (Taken from the heap, recycled memory is
// cleared page by page at once, which for the pool's tables is megabytes.)
class TZeroPages {
 public:
  TZeroPages() = default;
  ~TZeroPages() { Release(); }
  TZeroPages(const TZeroPages&) = delete;
  TZeroPages& operator=(const TZeroPages&) = delete;
  // Count x Size zero bytes in place of any earlier ones; false (and
  // nothing held) when they cannot be had.
  bool Map(std::size_t Count, std::size_t Size);
  void Release();
  void* Data() const { return at_; }

 private:
  void* at_ = nullptr;
  std::size_t bytes_ = 0;
};

// Fixed-capacity hash of block addresses to record numbers, in system
// memory. No duplicate check on insertion (the pool never inserts a block
// twice).
class TvHash : public TqzObject {
 public:
  ~TvHash() override;
  // Once: arrays for Capacity entries. False (and a log line) when the
  // arrays cannot be had.
  bool Init(Integer Capacity);
  // False with a log line when full.
  bool Add(std::uintptr_t Key, std::uint32_t Value);
  bool Delete(std::uintptr_t Key);
  bool Get(std::uintptr_t Key, std::uint32_t& Value) const;
  Integer Count() const { return count_; }

 private:
  // Links (bucket heads, Next, free_) hold a node's index + 1; 0 ends a
  // chain, so the bucket table starts as zero pages the system hands out
  // untouched.
  static constexpr std::uint32_t kNone = 0;
  struct TNode {
    std::uintptr_t Key;
    std::uint32_t Value;
    std::uint32_t Next;  // next in the bucket, or next free node
  };
  std::uint32_t Bucket(std::uintptr_t Key) const {
    // Blocks are at least 16-byte aligned; mix the rest of the address.
    return static_cast<std::uint32_t>(((Key >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  TZeroPages nodeMem_, headMem_;
  TNode* nodes_ = nullptr;
  std::uint32_t* heads_ = nullptr;
  std::uint32_t free_ = kNone;  // chain of nodes handed back
  std::uint32_t fresh_ = 0;     // nodes from here on never used
  int shift_ = 64;
  Integer capacity_ = 0;
  Integer count_ = 0;
};

// Fixed-capacity array of pointers, in system memory; no growth.
class TvList : public TqzObject {
 public:
  ~TvList() override;
  bool Init(Integer Capacity);
  // False with a log line when full (the array is never written past).
  bool Add(void* P);
  // An index outside 0 .. Count - 1 raises EsListIndexError
  // "List index out of bounds (%d)".
  void* Get(Integer Index) const;
  void Delete(Integer Index);
  void* Pop();  // the last pointer, removed; nullptr when empty
  void Clear() { count_ = 0; }
  Integer Count() const { return count_; }
  Integer Capacity() const { return capacity_; }

 private:
  TZeroPages itemMem_;
  void** items_ = nullptr;
  Integer capacity_ = 0;
  Integer count_ = 0;
};

class TMemMng : public TqzObject {
 public:
  static constexpr int kClassCount = 16;
  // Blocks in use (and records) the start-up object allows.
  static constexpr Integer kDefaultCapacity = 800000;

  ~TMemMng() override;

  // Class of a request: the smallest class whose size is at least Size
  // (0 and negative sizes go to class 0); -1 above 50 MiB.
  static int SizeClass(Integer Size);
  static Integer ClassSize(int Class);

  // Once only: record table, in-use hash and free lists for Capacity blocks.
  bool Init(Integer Capacity);
  // A block of Size's class, or nullptr with a log line.
  void* GetMem2(Integer Size);
  // 0 when P was a block in use (it is kept for reuse), -1 for any other
  // pointer (nothing happens).
  Integer FreeMem(void* P);
  // A new block of NewSize holding the first min(OldSize, NewSize) bytes of
  // P; P is handed back. nullptr (P kept) when no block can be had.
  void* ReallocMem(void* P, Integer OldSize, Integer NewSize);

  Integer InUseCount();
  Integer RecordCount();  // blocks ever taken from the system
  Integer FreeCount();

 private:
  struct TRecord {
    void* Addr;
    std::uint8_t Class;
  };
  void* Alloc(int Class);
  void Clear();

  std::mutex mu_;
  bool inited_ = false;
  Integer capacity_ = 0;
  TZeroPages recordMem_;
  TRecord* records_ = nullptr;  // appended, never reused
  Integer record_count_ = 0;
  TvHash in_use_;
  // One free stack per class: the last block handed back comes out first.
  TvList free_[kClassCount];
};

// The process's pool, or nullptr outside the start-up object's life.
extern TMemMng* MemMng;

// Through MemMng; nullptr (GetMem) or -1 (FreeMem) without a pool.
void* PoolGetMem(Integer Size);
Integer PoolFreeMem(void* P);
