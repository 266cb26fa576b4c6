/*
 * Provides a pool of equal-sized blocks and builds containers on it: a hash, a hash and a list
 * that own copies of records, and a queue of such copies. The pool carves chunks into slots and
 * recycles freed ones through a linked list, so memory goes back to the heap only when the pool is
 * cleared, resized or destroyed. Record containers keep block addresses as integers in an index
 * and the bytes in a pool, and the two must be changed together. The pool locks its own calls; the
 * containers take no lock around their index.
 */
#include "uv4FixedMem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Each slot starts with one link word, and the caller's pointer is the slot address plus this
// size.
constexpr std::size_t kLink = sizeof(std::uintptr_t);

// Rounds up to a multiple of 8: 20 gives 24, and 24 stays 24.
std::size_t Round8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

void* HeapAlloc(std::size_t n) {
  // malloc(0) may return null, which would look like a failure, so one byte is requested instead.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Takes the address of the slot itself, not the pointer given to the caller.
std::uintptr_t& LinkOf(std::uintptr_t slot) {
  return *reinterpret_cast<std::uintptr_t*>(slot);
}

}  // namespace

// ----- Tv4FixedMemMng --------------------------------------------------------

Tv4FixedMemMng::~Tv4FixedMemMng() { Clear(); }

// With 8-byte links, a block size of 20 makes slots of 8 + 24 = 32 bytes. A change of slot size
// frees all chunks, so every block handed out before becomes invalid; the same slot size keeps
// them.
void Tv4FixedMemMng::Init(Cardinal ABlockSize) {
  std::lock_guard lock(_CS);
  const std::size_t slot = kLink + Round8(ABlockSize);
  if (slot == _BlockSize) return;
  // Chunks made for the old size cannot serve the new one.
  while (_MemBlock) {
    const std::uintptr_t prev = LinkOf(_MemBlock);
    std::free(reinterpret_cast<void*>(_MemBlock));
    _MemBlock = prev;
  }
  _FreeBlock = 0;
  _FreeCount = 0;
  _Count = 0;
  _UserSize = ABlockSize;
  _BlockSize = slot;
}

void* Tv4FixedMemMng::GetMem2() {
  std::lock_guard lock(_CS);
  if (_BlockSize == 0) return nullptr;
  if (_FreeCount == 0) {
    const auto chunk =
        reinterpret_cast<std::uintptr_t>(HeapAlloc(SlotsPerChunk * _BlockSize));
    // The first slot of a chunk is never handed out: its link word chains the chunks for Clear and
    // Init. Hence the loop starts at 1 and the counts grow by SlotsPerChunk - 1.
    LinkOf(chunk) = _MemBlock;
    _MemBlock = chunk;
    for (int i = 1; i < SlotsPerChunk; ++i) {
      const std::uintptr_t slot = chunk + i * _BlockSize;
      LinkOf(slot) = _FreeBlock;
      _FreeBlock = slot;
    }
    _FreeCount += SlotsPerChunk - 1;
    _Count += SlotsPerChunk - 1;
  }
  const std::uintptr_t slot = _FreeBlock;
  // The slot freed last goes out first, and its old content is not wiped.
  _FreeBlock = LinkOf(slot);
  --_FreeCount;
  return reinterpret_cast<void*>(slot + kLink);
}

// APointer must come from GetMem2 of this same pool and still be in use; neither is checked.
void Tv4FixedMemMng::FreeMem2(void* APointer) {
  if (!APointer) return;
  std::lock_guard lock(_CS);
  const std::uintptr_t slot = reinterpret_cast<std::uintptr_t>(APointer) - kLink;
  LinkOf(slot) = _FreeBlock;
  _FreeBlock = slot;
  ++_FreeCount;
}

// The slot size is kept, so the next GetMem2 simply makes a new chunk without another Init.
void Tv4FixedMemMng::Clear() {
  std::lock_guard lock(_CS);
  while (_MemBlock) {
    const std::uintptr_t prev = LinkOf(_MemBlock);
    std::free(reinterpret_cast<void*>(_MemBlock));
    _MemBlock = prev;
  }
  _FreeBlock = 0;
  _FreeCount = 0;
  _Count = 0;
}

Cardinal Tv4FixedMemMng::FreeCount() {
  std::lock_guard lock(_CS);
  return _FreeCount;
}

Cardinal Tv4FixedMemMng::Count() {
  std::lock_guard lock(_CS);
  return _Count;
}

// ----- Tv4FixedHash ------------------------------------------------------------

Tv4FixedHash::Tv4FixedHash() { FMem.Init(sizeof(_TMemHashNode)); }

// The nodes lie in FMem's chunks and go with that pool; only the bucket array is a separate
// allocation.
Tv4FixedHash::~Tv4FixedHash() { std::free(Buckets); }

// The bucket count is fixed once the array exists, because a node's place is Key % FBucketsCount
// and another count would lose it. Zero is ignored, as it would divide by zero.
void Tv4FixedHash::Init(Cardinal AMax) {
  if (!FHasInited && AMax > 0) FBucketsCount = AMax;
}

void Tv4FixedHash::Prepare() {
  if (FHasInited) return;
  Buckets = static_cast<_TMemHashNode**>(
      std::calloc(FBucketsCount, sizeof(_TMemHashNode*)));
  if (!Buckets) throw std::bad_alloc();
  FHasInited = true;
}

void Tv4FixedHash::Add(Cardinal Key, std::uintptr_t Value) {
  Prepare();
  // Dropping an old entry first keeps keys unique, so adding an existing key replaces its value.
  Remove(Key);
  auto* node = static_cast<_TMemHashNode*>(FMem.GetMem2());
  _TMemHashNode*& head = Buckets[Key % FBucketsCount];
  node->Key = Key;
  node->Value = Value;
  node->Next = head;
  head = node;
  ++FNodeCount;
}

bool Tv4FixedHash::Remove(Cardinal Key) {
  if (!FHasInited) return false;
  // link is the address of the pointer that leads to n, so the head of a bucket and a later node
  // are unlinked in the same way.
  _TMemHashNode** link = &Buckets[Key % FBucketsCount];
  for (_TMemHashNode* n = *link; n; link = &n->Next, n = n->Next) {
    if (n->Key == Key) {
      *link = n->Next;
      FMem.FreeMem2(n);
      --FNodeCount;
      return true;
    }
  }
  return false;
}

bool Tv4FixedHash::GetValue(Cardinal Key, std::uintptr_t& Value) {
  if (!FHasInited) return false;
  for (_TMemHashNode* n = Buckets[Key % FBucketsCount]; n; n = n->Next) {
    if (n->Key == Key) {
      Value = n->Value;
      return true;
    }
  }
  return false;
}

bool Tv4FixedHash::HasKey(Cardinal Key) {
  std::uintptr_t v;
  return GetValue(Key, v);
}

void Tv4FixedHash::Clear() {
  if (!FHasInited) return;
  for (Cardinal b = 0; b < FBucketsCount; ++b) {
    for (_TMemHashNode* n = Buckets[b]; n;) {
      // Read before the node goes back to the pool, which may then reuse it.
      _TMemHashNode* next = n->Next;
      FMem.FreeMem2(n);
      n = next;
    }
    Buckets[b] = nullptr;
  }
  FNodeCount = 0;
}

// The caller owns the array and releases it with FreeKeyA, even when the result is 0. Items come
// in bucket order, not in the order they were added.
Integer Tv4FixedHash::GetKeyA(_TFixedKeyItem*& Items) {
  Items = static_cast<_TFixedKeyItem*>(
      HeapAlloc(std::size_t{FNodeCount} * sizeof(_TFixedKeyItem)));
  Integer i = 0;
  if (FHasInited) {
    for (Cardinal b = 0; b < FBucketsCount; ++b)
      for (_TMemHashNode* n = Buckets[b]; n; n = n->Next)
        Items[i++] = {n->Key, n->Value};
  }
  return i;
}

void Tv4FixedHash::FreeKeyA(_TFixedKeyItem* Items) { std::free(Items); }

// ----- Tv4FixedMemHash ---------------------------------------------------------

Tv4FixedMemHash::~Tv4FixedMemHash() { Clear(); }

void Tv4FixedMemHash::Init(Cardinal AMax, Cardinal ABlockSize) {
  _List.Init(AMax);
  _BlockSize = ABlockSize;
  _Mem.Init(ABlockSize);
}

// ASize must equal the size given to Init. The check comes before Remove, so a refused call leaves
// the old record in place.
void Tv4FixedMemHash::Add(Cardinal Key, const void* Abuf, Cardinal ASize) {
  if (ASize != _BlockSize || _BlockSize == 0)
    throw std::runtime_error("Tv4FixedMemHash.Add Error Count:" +
                             std::to_string(_List.Count()));
  Remove(Key);
  void* block = _Mem.GetMem2();
  std::memcpy(block, Abuf, ASize);
  _List.Add(Key, reinterpret_cast<std::uintptr_t>(block));
}

bool Tv4FixedMemHash::Remove(Cardinal Key) {
  std::uintptr_t v;
  // The index holds the only record of the block's address, so it is read before the entry is
  // removed.
  if (!_List.GetValue(Key, v)) return false;
  _Mem.FreeMem2(reinterpret_cast<void*>(v));
  return _List.Remove(Key);
}

// Value points at the stored copy, not at a new one; it is valid until the key is removed or
// replaced, or the hash is cleared.
bool Tv4FixedMemHash::GetValue(Cardinal Key, void*& Value) {
  std::uintptr_t v;
  if (!_List.GetValue(Key, v)) return false;
  Value = reinterpret_cast<void*>(v);
  return true;
}

bool Tv4FixedMemHash::HasKey(Cardinal Key) { return _List.HasKey(Key); }

// Blocks need no freeing one by one, since clearing the pool releases their chunks at once.
void Tv4FixedMemHash::Clear() {
  _List.Clear();
  _Mem.Clear();
}

// ----- Tv4FixedList --------------------------------------------------------------

Tv4FixedList::~Tv4FixedList() { std::free(FList); }

void Tv4FixedList::Add(Cardinal Id, std::uintptr_t Ptr) {
  if (FCount == fMemCount) {
    // Grows by a quarter: 300, 375, 468. Growth moves the array, so pointers from Item and Last do
    // not outlive the next Add.
    const Cardinal cap = fMemCount == 0 ? 300 : FCount + FCount / 4;
    auto* bigger =
        static_cast<_Tv4FixedListItem*>(HeapAlloc(cap * sizeof(_Tv4FixedListItem)));
    if (FCount) std::memcpy(bigger, FList, FCount * sizeof(_Tv4FixedListItem));
    std::free(FList);
    FList = bigger;
    fMemCount = cap;
  }
  FList[FCount++] = {Id, Ptr};
}

_Tv4FixedListItem* Tv4FixedList::Item(Integer Index) {
  if (Index < 0 || static_cast<Cardinal>(Index) >= FCount) return nullptr;
  return &FList[Index];
}

_Tv4FixedListItem* Tv4FixedList::Last() {
  return FCount ? &FList[FCount - 1] : nullptr;
}

// ----- Tv4FixedMemList ------------------------------------------------------------

Tv4FixedMemList::~Tv4FixedMemList() { Clear(); }

void Tv4FixedMemList::Init(Cardinal ABlockSize) {
  // Must come before the pool's Init, which may free the chunks the listed records lie in.
  Clear();
  _BlockSize = ABlockSize;
  _Mem.Init(ABlockSize);
}

// Fits the value to the block size: with 16-byte blocks, 10 bytes are followed by 6 zeros and 20
// bytes are cut to 16. Returns the stored record, or null when the pool has no block size yet.
void* Tv4FixedMemList::Add(Cardinal Key, const void* Value, Cardinal Asize) {
  void* rec = _Mem.GetMem2();
  if (!rec) return nullptr;
  const Cardinal n = Asize < _BlockSize ? Asize : _BlockSize;
  if (n) std::memcpy(rec, Value, n);
  if (n < _BlockSize) std::memset(static_cast<Byte*>(rec) + n, 0, _BlockSize - n);
  _List.Add(Key, reinterpret_cast<std::uintptr_t>(rec));
  return rec;
}

void Tv4FixedMemList::Clear() {
  _List.Clear();
  _Mem.Clear();
}

void* Tv4FixedMemList::Record(Integer Index) {
  _Tv4FixedListItem* it = _List.Item(Index);
  return it ? reinterpret_cast<void*>(it->Ptr) : nullptr;
}

void* Tv4FixedMemList::Last() {
  _Tv4FixedListItem* it = _List.Last();
  return it ? reinterpret_cast<void*>(it->Ptr) : nullptr;
}

// ----- Tv4FixedQueue ----------------------------------------------------------------

namespace {
constexpr Cardinal kCompactAt = 2048;
}  // namespace

Tv4FixedQueue::Tv4FixedQueue() { SetCapacity(kStep); }

Tv4FixedQueue::~Tv4FixedQueue() { std::free(FBuff); }

// Rounds up to whole 4096-byte units: with 8-byte entries, 600 need 4800 bytes, which become 8192
// and so 1024 entries.
Cardinal Tv4FixedQueue::RoundedCapacity(Cardinal Entries) {
  std::size_t bytes = std::size_t{Entries} * sizeof(std::uintptr_t);
  bytes = (bytes + 4095) & ~std::size_t{4095};
  return static_cast<Cardinal>(bytes / sizeof(std::uintptr_t));
}

// Copies the whole old buffer, so both indexes stay valid, and hands the old one back for the
// caller to free. FCapacity must still be the old size during the copy.
std::uintptr_t* Tv4FixedQueue::Adopt(std::uintptr_t* Fresh, Cardinal Entries) {
  if (FBuff) std::memcpy(Fresh, FBuff, std::size_t{FCapacity} * sizeof(std::uintptr_t));
  std::uintptr_t* old = FBuff;
  FBuff = Fresh;
  FCapacity = Entries;
  return old;
}

void Tv4FixedQueue::SetCapacity(Cardinal Entries) {
  const Cardinal cap = RoundedCapacity(Entries);
  if (cap <= FCapacity) return;  // never shrinks
  auto* fresh = static_cast<std::uintptr_t*>(std::calloc(cap, sizeof(std::uintptr_t)));
  if (!fresh) throw std::bad_alloc();
  std::free(Adopt(fresh, cap));
}

void Tv4FixedQueue::Push(std::uintptr_t AItem) {
  FBuff[FPushIndex++] = AItem;
  // Growing right after the write keeps FPushIndex below FCapacity, so the next Push has a free
  // entry.
  if (FPushIndex == FCapacity) SetCapacity(FCapacity + kStep);
  ++fCount;
}

bool Tv4FixedQueue::Pop(std::uintptr_t& AItem) {
  if (FPopIndex == FPushIndex) return false;
  AItem = FBuff[FPopIndex++];
  --fCount;
  // Move the live part back to the start once the consumed prefix is long
  // and outweighs it, so draining a long queue stays linear.
  if (FPopIndex >= kCompactAt && FPopIndex >= fCount) {
    std::memmove(FBuff, FBuff + FPopIndex, std::size_t{fCount} * sizeof(std::uintptr_t));
    FPushIndex -= FPopIndex;
    FPopIndex = 0;
  }
  return true;
}

// The buffer is kept at its size for reuse.
void Tv4FixedQueue::Clear() {
  fCount = 0;
  FPushIndex = 0;
  FPopIndex = 0;
}

// ----- Tv4FixedMemQueue ----------------------------------------------------------------

Tv4FixedMemQueue::~Tv4FixedMemQueue() { Clear(); }

void Tv4FixedMemQueue::Init(Cardinal ABlockSize) {
  // Queued nodes and copies go back to their pools first, as a changed block size would free the
  // memory under them.
  Clear();
  _MemItem.Init(sizeof(Node));
  _Mem2.Init(ABlockSize);
}

// A record longer than the block is refused, not cut. A length of 0 is accepted, and ABuf is then
// not read.
bool Tv4FixedMemQueue::Push(const void* ABuf, Cardinal ASize) {
  if (_Mem2.BlockSize() == 0 || ASize > _Mem2.BlockSize()) return false;
  auto* node = static_cast<Node*>(_MemItem.GetMem2());
  node->Copy = _Mem2.GetMem2();
  node->Len = ASize;
  if (ASize) std::memcpy(node->Copy, ABuf, ASize);
  _List.Push(reinterpret_cast<std::uintptr_t>(node));
  return true;
}

// The entry is removed even when it does not fit: a 100-byte record popped with AMaxSize 64 is
// dropped and gives false. False therefore means either an empty queue or a dropped record.
bool Tv4FixedMemQueue::Pop(void* p1, Cardinal AMaxSize) {
  std::uintptr_t v;
  if (!_List.Pop(v)) return false;
  auto* node = reinterpret_cast<Node*>(v);
  const bool fits = AMaxSize >= node->Len;
  if (fits && node->Len) std::memcpy(p1, node->Copy, node->Len);
  _Mem2.FreeMem2(node->Copy);
  _MemItem.FreeMem2(node);
  return fits;
}

// Pops each node to return both of its blocks; the pools keep their chunks for later pushes.
void Tv4FixedMemQueue::Clear() {
  std::uintptr_t v;
  while (_List.Pop(v)) {
    auto* node = reinterpret_cast<Node*>(v);
    _Mem2.FreeMem2(node->Copy);
    _MemItem.FreeMem2(node);
  }
}
