// Fixed-capacity helpers of the memory manager: a block pool of one slot size
// and the small containers built on it. They take their memory from the
// process heap, never from a Tv4MemMng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "types.h"
#include "uv4Lock.h"

// Pool of equally sized slots. Each slot starts with a link word; callers get
// the address behind it. Slots come from the heap in chunks of five, the
// first of which only links the chunks together.
class Tv4FixedMemMng {
 public:
  Tv4FixedMemMng() = default;
  ~Tv4FixedMemMng();
  Tv4FixedMemMng(const Tv4FixedMemMng&) = delete;
  Tv4FixedMemMng& operator=(const Tv4FixedMemMng&) = delete;

  // Sets the user size of a slot. Changing it gives every chunk back first.
  void Init(Cardinal ABlockSize);
  // A slot, or nullptr while no size has been set.
  void* GetMem2();
  // Gives a slot back; nullptr is ignored.
  void FreeMem2(void* APointer);
  void Clear();

  Cardinal FreeCount();
  Cardinal Count();
  std::size_t BlockSize() const { return _UserSize; }

 private:
  static constexpr int SlotsPerChunk = 5;
  std::size_t _BlockSize = 0;  // slot size: link word + rounded user size
  std::size_t _UserSize = 0;
  std::uintptr_t _MemBlock = 0;   // newest chunk
  std::uintptr_t _FreeBlock = 0;  // free-list head (slot address)
  Cardinal _FreeCount = 0;
  Tv4SpinLock _CS;  // held for a few instructions per call
  Cardinal _Count = 0;
};

// Node of the fixed hash.
struct _TMemHashNode {
  _TMemHashNode* Next;
  Cardinal Key;
  std::uintptr_t Value;
};

// Item of the fixed hash snapshot.
struct _TFixedKeyItem {
  Cardinal key;
  std::uintptr_t Value;
};

// Chained hash of 32-bit keys; nodes from its own pool.
class Tv4FixedHash {
 public:
  Tv4FixedHash();
  ~Tv4FixedHash();
  Tv4FixedHash(const Tv4FixedHash&) = delete;
  Tv4FixedHash& operator=(const Tv4FixedHash&) = delete;

  // Bucket count; takes effect only before the first use.
  void Init(Cardinal AMax);
  void Add(Cardinal Key, std::uintptr_t Value);
  bool Remove(Cardinal Key);
  bool GetValue(Cardinal Key, std::uintptr_t& Value);
  bool HasKey(Cardinal Key);
  void Clear();
  // Heap array of every pair in bucket order, chain head first; give it back
  // with FreeKeyA.
  Integer GetKeyA(_TFixedKeyItem*& Items);
  static void FreeKeyA(_TFixedKeyItem* Items);

  Cardinal Count() const { return FNodeCount; }

 private:
  void Prepare();

  Tv4FixedMemMng FMem;
  Cardinal FNodeCount = 0;
  Cardinal FBucketsCount = 1000;
  _TMemHashNode** Buckets = nullptr;
  bool FHasInited = false;
};

// Hash of 32-bit keys to copies of blocks of one fixed size.
class Tv4FixedMemHash {
 public:
  Tv4FixedMemHash() = default;
  ~Tv4FixedMemHash();
  Tv4FixedMemHash(const Tv4FixedMemHash&) = delete;
  Tv4FixedMemHash& operator=(const Tv4FixedMemHash&) = delete;

  void Init(Cardinal AMax, Cardinal ABlockSize);
  // ASize must equal the block size (std::runtime_error otherwise).
  void Add(Cardinal Key, const void* Abuf, Cardinal ASize);
  bool Remove(Cardinal Key);
  bool GetValue(Cardinal Key, void*& Value);
  bool HasKey(Cardinal Key);
  void Clear();
  Cardinal Count() const { return _List.Count(); }

 private:
  Tv4FixedHash _List;
  Tv4FixedMemMng _Mem;
  Cardinal _BlockSize = 0;
};

struct _Tv4FixedListItem {
  Cardinal id;
  std::uintptr_t Ptr;
};

// Growing array of (id, pointer) items.
class Tv4FixedList {
 public:
  Tv4FixedList() = default;
  ~Tv4FixedList();
  Tv4FixedList(const Tv4FixedList&) = delete;
  Tv4FixedList& operator=(const Tv4FixedList&) = delete;

  void Add(Cardinal Id, std::uintptr_t Ptr);
  void Clear() { FCount = 0; }
  _Tv4FixedListItem* Item(Integer Index);
  _Tv4FixedListItem* Last();
  Integer Count() const { return static_cast<Integer>(FCount); }
  Integer Capacity() const { return static_cast<Integer>(fMemCount); }

 private:
  _Tv4FixedListItem* FList = nullptr;
  Cardinal FCount = 0;
  Cardinal fMemCount = 0;
};

// List of copies of fixed-size records.
class Tv4FixedMemList {
 public:
  Tv4FixedMemList() = default;
  ~Tv4FixedMemList();
  Tv4FixedMemList(const Tv4FixedMemList&) = delete;
  Tv4FixedMemList& operator=(const Tv4FixedMemList&) = delete;

  void Init(Cardinal ABlockSize);
  // Copies min(Asize, block size) bytes; the rest of the record is zero.
  void* Add(Cardinal Key, const void* Value, Cardinal Asize);
  void Clear();
  void* Record(Integer Index);
  void* Last();
  Integer Count() const { return _List.Count(); }

 private:
  Tv4FixedList _List;
  Tv4FixedMemMng _Mem;
  Cardinal _BlockSize = 0;
};

// FIFO of pointer-sized values on the heap. Grows in steps of 1,024 entries
// rounded up to whole 4,096-byte pages; once at least 2,048 entries have been
// taken from the front and the taken part outweighs the live part, the live
// entries move back to the start.
class Tv4FixedQueue {
 public:
  Tv4FixedQueue();
  ~Tv4FixedQueue();
  Tv4FixedQueue(const Tv4FixedQueue&) = delete;
  Tv4FixedQueue& operator=(const Tv4FixedQueue&) = delete;

  void Push(std::uintptr_t AItem);
  bool Pop(std::uintptr_t& AItem);
  void Clear();
  Integer Count() const { return static_cast<Integer>(fCount); }
  Integer Capacity() const { return static_cast<Integer>(FCapacity); }
  void SetCapacity(Cardinal Entries);
  Integer PopIndex() const { return static_cast<Integer>(FPopIndex); }

  // Growing in two steps, so that an owner holding a lock can make the new
  // array outside it: PushGrows says whether the next Push would grow,
  // GrownCapacity how many entries the grown array has; Adopt takes a
  // zero-filled array of that many entries (made with calloc) and hands back
  // the old one for the owner to free.
  bool PushGrows() const { return FPushIndex + 1 == FCapacity; }
  Cardinal GrownCapacity() const { return RoundedCapacity(FCapacity + kStep); }
  std::uintptr_t* Adopt(std::uintptr_t* Fresh, Cardinal Entries);

  static constexpr Cardinal kStep = 1024;

 private:
  static Cardinal RoundedCapacity(Cardinal Entries);

  Cardinal fCount = 0;
  Cardinal FCapacity = 0;
  std::uintptr_t* FBuff = nullptr;
  Cardinal FPushIndex = 0;
  Cardinal FPopIndex = 0;
};

// FIFO of copies of blocks no longer than one fixed size.
class Tv4FixedMemQueue {
 public:
  Tv4FixedMemQueue() = default;
  ~Tv4FixedMemQueue();
  Tv4FixedMemQueue(const Tv4FixedMemQueue&) = delete;
  Tv4FixedMemQueue& operator=(const Tv4FixedMemQueue&) = delete;

  void Init(Cardinal ABlockSize);
  // False (nothing queued) when ASize exceeds the block size or no size set.
  bool Push(const void* ABuf, Cardinal ASize);
  // Takes the oldest block; copies it to p1 only when it fits in AMaxSize.
  bool Pop(void* p1, Cardinal AMaxSize);
  void Clear();
  Integer Count() const { return _List.Count(); }

 private:
  struct Node {
    void* Copy;
    Cardinal Len;
  };
  Tv4FixedQueue _List;
  Tv4FixedMemMng _MemItem;
  Tv4FixedMemMng _Mem2;
};
