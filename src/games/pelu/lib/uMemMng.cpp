/*
 * Hands out memory in fixed size classes and keeps returned blocks for reuse. TMemMng enters each
 * block it takes from malloc in a record table: while the block is in use, TvHash maps its address
 * to the record's index, and while it is free, the TvList of its class holds a pointer to the
 * record. GetMem2 and FreeMem move blocks between these two states, and Clear frees them all
 * through the table. Init must succeed before GetMem2 gives out blocks, and one mutex in TMemMng
 * guards the hash and the lists, which do no locking of their own.
 */
#include "uMemMng.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "uPollex_Intf.h"  // EsListIndexError
#include "uqzLog.h"

// The leak checker looks for pointers in the heap, globals and stacks, not in
// mappings of our own: the tables below hold the pool's blocks, so under the
// sanitizers their mappings are shown to it as places to look.
#if defined(__SANITIZE_ADDRESS__)
#define DUNSO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define DUNSO_LEAK_CHECKED 1
#endif
#endif
#ifdef DUNSO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

TMemMng* MemMng = nullptr;

namespace {

// Must stay in ascending order, since SizeClass takes the first entry that is large enough.
constexpr Integer kClassSizes[TMemMng::kClassCount] = {
    4,      12,     30,      100,     500,     1024,     3072,     10240,
    30720,  51200,  512000,  1048576, 5242880, 10485760, 20971520, 52428800};

void LogText(const AnsiString& Text) { QzLog(Text); }

}  // namespace

// ----- TZeroPages ---------------------------------------------------------------

bool TZeroPages::Map(std::size_t Count, std::size_t Size) {
  Release();
  // The division catches a product too large for size_t before it is computed: a wrapped Count *
  // Size would map too little.
  if (Count == 0 || Size == 0 || Size > SIZE_MAX / Count) return false;
  void* p = ::mmap(nullptr, Count * Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  at_ = p;
  bytes_ = Count * Size;
#ifdef DUNSO_LEAK_CHECKED
  __lsan_register_root_region(at_, bytes_);
#endif
  return true;
}

void TZeroPages::Release() {
  if (at_) {
#ifdef DUNSO_LEAK_CHECKED
    // Must name the same address and length as the registration, and come before the mapping goes.
    __lsan_unregister_root_region(at_, bytes_);
#endif
    ::munmap(at_, bytes_);
  }
  // Cleared so that a second Release, such as the destructor's after an explicit one, does
  // nothing.
  at_ = nullptr;
  bytes_ = 0;
}

// ----- TvHash -------------------------------------------------------------------

TvHash::~TvHash() = default;

// Works once per object. The bucket count is the first power of two not below Capacity: 800000
// gives 1048576 buckets, so bits is 20 and shift_ is 44, which leaves the top 20 bits of the mixed
// key as the index.
bool TvHash::Init(Integer Capacity) {
  if (nodes_ || Capacity <= 0) return false;
  std::uint64_t buckets = 1;
  int bits = 0;
  while (buckets < static_cast<std::uint64_t>(Capacity)) {
    buckets <<= 1;
    ++bits;
  }
  // Pages are only touched as the table fills.
  if (!nodeMem_.Map(static_cast<std::size_t>(Capacity), sizeof(TNode)) ||
      !headMem_.Map(static_cast<std::size_t>(buckets), sizeof(std::uint32_t))) {
    // One of the two mappings may have succeeded, so both are dropped; nodes_ stays null, which
    // makes Add, Delete and Get return false.
    nodeMem_.Release();
    headMem_.Release();
    LogText(Name() + " Init Error ");
    return false;
  }
  nodes_ = static_cast<TNode*>(nodeMem_.Data());
  heads_ = static_cast<std::uint32_t*>(headMem_.Data());
  // Nodes from fresh_ on have never been used; freed ones form a chain.
  free_ = kNone;
  fresh_ = 0;
  shift_ = 64 - bits;
  // Shifting a 64-bit value by 64 is undefined. A shift of 63 can still give 1, which is why Add,
  // Delete and Get choose index 0 themselves when capacity_ is 1.
  if (bits == 0) shift_ = 63;  // one bucket: index 0 for every key
  capacity_ = Capacity;
  count_ = 0;
  return true;
}

bool TvHash::Add(std::uintptr_t Key, std::uint32_t Value) {
  if (!nodes_) return false;
  if (count_ >= capacity_) {
    LogText(Name() + " Count Error " + std::to_string(capacity_));
    return false;
  }
  std::uint32_t n;
  if (free_ != kNone) {
    // Links are one higher than indexes: a free_ of 6 means node 5. Returned nodes are used up
    // before fresh ones.
    n = free_ - 1;
    free_ = nodes_[n].Next;
  } else if (fresh_ < static_cast<std::uint32_t>(capacity_)) {
    n = fresh_++;
  } else {
    LogText(Name() + " No Memo " + std::to_string(capacity_));
    return false;
  }
  const std::uint32_t b = capacity_ == 1 ? 0 : Bucket(Key);
  // The new node goes to the front of its bucket, so the old head must be read into Next before
  // the next line replaces it.
  nodes_[n] = {Key, Value, heads_[b]};
  heads_[b] = n + 1;
  ++count_;
  return true;
}

bool TvHash::Delete(std::uintptr_t Key) {
  if (!nodes_) return false;
  // Points at the link that leads to the current node, either the bucket head or the Next of the
  // node before, so removing the first node needs no special case.
  std::uint32_t* link = &heads_[capacity_ == 1 ? 0 : Bucket(Key)];
  while (*link != kNone) {
    const std::uint32_t n = *link - 1;
    if (nodes_[n].Key == Key) {
      *link = nodes_[n].Next;
      // Next now serves the free chain; the bucket's link had to be taken from it first.
      nodes_[n].Next = free_;
      free_ = n + 1;
      --count_;
      return true;
    }
    link = &nodes_[n].Next;
  }
  return false;
}

bool TvHash::Get(std::uintptr_t Key, std::uint32_t& Value) const {
  if (!nodes_) return false;
  for (std::uint32_t l = heads_[capacity_ == 1 ? 0 : Bucket(Key)]; l != kNone; l = nodes_[l - 1].Next)
    if (nodes_[l - 1].Key == Key) {
      Value = nodes_[l - 1].Value;
      return true;
    }
  return false;
}

// ----- TvList -------------------------------------------------------------------

TvList::~TvList() = default;

bool TvList::Init(Integer Capacity) {
  if (items_ || Capacity <= 0) return false;
  if (!itemMem_.Map(static_cast<std::size_t>(Capacity), sizeof(void*))) {
    LogText(Name() + " Init Error ");
    return false;
  }
  items_ = static_cast<void**>(itemMem_.Data());
  capacity_ = Capacity;
  count_ = 0;
  return true;
}

bool TvList::Add(void* P) {
  // Before Init both numbers are 0, so this also keeps Add from writing through a null items_.
  if (count_ >= capacity_) {
    LogText(Name() + " Count Error " + std::to_string(capacity_));
    return false;
  }
  items_[count_++] = P;
  return true;
}

void* TvList::Get(Integer Index) const {
  if (Index < 0 || Index >= count_) throw EsListIndexError(Index);
  return items_[Index];
}

void TvList::Delete(Integer Index) {
  if (Index < 0 || Index >= count_) throw EsListIndexError(Index);
  // The ranges overlap, hence memmove. The order of the rest is kept, and deleting the last item
  // moves zero bytes.
  std::memmove(items_ + Index, items_ + Index + 1,
               static_cast<std::size_t>(count_ - Index - 1) * sizeof(void*));
  --count_;
}

void* TvList::Pop() { return count_ > 0 ? items_[--count_] : nullptr; }

// ----- TMemMng ------------------------------------------------------------------

int TMemMng::SizeClass(Integer Size) {
  // A request for 100 bytes gets class 3, and one for 101 gets class 4 with its 500 bytes.
  for (int c = 0; c < kClassCount; ++c)
    if (Size <= kClassSizes[c]) return c;
  return -1;
}

Integer TMemMng::ClassSize(int Class) {
  return Class >= 0 && Class < kClassCount ? kClassSizes[Class] : 0;
}

TMemMng::~TMemMng() { Clear(); }

bool TMemMng::Init(Integer Capacity) {
  std::lock_guard lock(mu_);
  if (inited_) return false;
  // Set before anything can fail, so a failed Init cannot be tried again on the same object.
  inited_ = true;
  if (recordMem_.Map(static_cast<std::size_t>(Capacity > 0 ? Capacity : 1), sizeof(TRecord)))
    records_ = static_cast<TRecord*>(recordMem_.Data());
  if (!records_ || Capacity <= 0) {
    LogText("TMemMng.Init Error 2");
    return false;
  }
  in_use_.SetName("TMemMng.Hash");
  if (!in_use_.Init(Capacity)) return false;
  for (int c = 0; c < kClassCount; ++c) {
    free_[c].SetName("TMemMng.FreeList");
    // Every list has room for all records, because all blocks may turn out to be of one class;
    // FreeMem relies on this.
    if (!free_[c].Init(Capacity)) return false;
  }
  // Set last: GetMem2 refuses while capacity_ is 0, so a half-finished Init never hands out a
  // block.
  capacity_ = Capacity;
  return true;
}

// The caller holds mu_ and passes a valid class. A reused block still has its old contents.
void* TMemMng::Alloc(int Class) {
  // Reuse: the block of this class handed back last.
  if (void* rec = free_[Class].Pop()) {
    auto* r = static_cast<TRecord*>(rec);
    // The result needs no check: GetMem2 has already made sure that the hash has room.
    in_use_.Add(reinterpret_cast<std::uintptr_t>(r->Addr), static_cast<std::uint32_t>(r - records_));
    return r->Addr;
  }
  // Free blocks of other classes do not help here; a block stays in the class it was taken for.
  if (record_count_ >= capacity_) {
    // Every record names a block taken from the system; there is no room
    // to remember another one.
    LogText("TMemMng.Alloc1 Record Table Full " + std::to_string(capacity_));
    return nullptr;
  }
  void* p = std::malloc(static_cast<std::size_t>(kClassSizes[Class]));
  if (!p) return nullptr;
  TRecord& r = records_[record_count_];
  r.Addr = p;
  r.Class = static_cast<std::uint8_t>(Class);
  if (!in_use_.Add(reinterpret_cast<std::uintptr_t>(p), static_cast<std::uint32_t>(record_count_))) {
    std::free(p);
    return nullptr;
  }
  // Counted only after the hash has accepted the block, so that Clear does not free again the one
  // released just above.
  ++record_count_;
  return p;
}

void* TMemMng::GetMem2(Integer Size) {
  void* p = nullptr;
  {
    // The lock ends with this block, so the closing log line is written without it.
    std::lock_guard lock(mu_);
    if (!records_ || capacity_ == 0) return nullptr;
    if (in_use_.Count() >= capacity_) {
      LogText(" TMemMng Count Error " + std::to_string(capacity_));
      return nullptr;
    }
    const int c = SizeClass(Size);
    if (c < 0) {
      LogText("TMemMng.Alloc1 too size " + std::to_string(Size));
    } else {
      p = Alloc(c);
    }
  }
  if (!p) LogText(" TMemMng GetMem2 Error " + std::to_string(Size));
  return p;
}

Integer TMemMng::FreeMem(void* P) {
  std::lock_guard lock(mu_);
  std::uint32_t idx;
  const auto key = reinterpret_cast<std::uintptr_t>(P);
  // The address is looked up before anything is touched, so a block already handed back gives -1
  // like an unknown pointer and cannot enter a free list twice.
  if (!P || !in_use_.Get(key, idx)) return -1;
  in_use_.Delete(key);
  TRecord& r = records_[idx];
  free_[r.Class].Add(&r);  // cannot be full: a class never holds more than all records
  return 0;
}

void* TMemMng::ReallocMem(void* P, Integer OldSize, Integer NewSize) {
  // Takes a new block even if the old one is large enough. No lock is held here, because GetMem2
  // and FreeMem each take mu_, which is not recursive.
  void* q = GetMem2(NewSize);
  if (!q) return nullptr;
  if (P) {
    const Integer n = std::min(OldSize, NewSize);
    if (n > 0) std::memcpy(q, P, static_cast<std::size_t>(n));
    FreeMem(P);
  }
  return q;
}

Integer TMemMng::InUseCount() {
  std::lock_guard lock(mu_);
  return in_use_.Count();
}

Integer TMemMng::RecordCount() {
  std::lock_guard lock(mu_);
  return record_count_;
}

Integer TMemMng::FreeCount() {
  std::lock_guard lock(mu_);
  Integer n = 0;
  for (const TvList& l : free_) n += l.Count();
  return n;
}

// Runs from the destructor and also frees blocks that callers still hold. It leaves in_use_ and
// inited_ as they are, so the pool cannot be started again.
void TMemMng::Clear() {
  std::lock_guard lock(mu_);
  // Every block ever taken is in the record table, in use or free alike.
  for (Integer i = 0; i < record_count_; ++i) std::free(records_[i].Addr);
  // Only after the loop, which reads the addresses from this table.
  recordMem_.Release();
  records_ = nullptr;
  record_count_ = 0;
  capacity_ = 0;
  for (TvList& l : free_) l.Clear();
}

void* PoolGetMem(Integer Size) {
  // Read once, so that the check and the call use the same pointer.
  TMemMng* m = MemMng;
  if (!m) return nullptr;
  return m->GetMem2(Size);
}

Integer PoolFreeMem(void* P) {
  TMemMng* m = MemMng;
  return m ? m->FreeMem(P) : -1;
}
