/*
 * Serves blocks from large heap arenas and tracks which are in use. A request is rounded up to a
 * size class and met from that class's queue of freed blocks or, failing that, by carving the
 * current arena; its address then goes into a hash index. Freeing takes the address out of the
 * index, which yields the class, and queues the block. One lock guards all of this; new arenas and
 * larger arrays are allocated with it released, so the state is checked afresh afterwards.
 * Collections choose between the process-wide manager and the plain heap through a small source
 * object.
 */
#include "uv4MemMng.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "uv4Factory.h"

// ----- Tv4BlockIndex -------------------------------------------------------------

namespace {
constexpr unsigned kIndexBits = 14;  // 16,384 slots to start with
}

Tv4BlockIndex::Tv4BlockIndex() {
  _Slots = static_cast<Slot*>(std::calloc(std::size_t{1} << kIndexBits, sizeof(Slot)));
  if (!_Slots) throw std::bad_alloc();
  _Mask = (std::size_t{1} << kIndexBits) - 1;
  _Shift = 64 - kIndexBits;
}

Tv4BlockIndex::~Tv4BlockIndex() { std::free(_Slots); }

// Slots must be a power of two, as mask and shift both derive from it: 32,768 slots give mask
// 32,767 and shift 49, so the top 15 hash bits pick the home. Entries are placed anew from the
// address they hold; _Count does not change.
Tv4BlockIndex::Slot* Tv4BlockIndex::Adopt(Slot* Fresh, std::size_t Slots) {
  const std::size_t oldCap = _Mask + 1;
  Slot* old = _Slots;
  _Slots = Fresh;
  _Mask = Slots - 1;
  _Shift = 64 - static_cast<unsigned>(__builtin_ctzll(Slots));
  for (std::size_t i = 0; i < oldCap; ++i) {
    if (!old[i]) continue;
    std::size_t j = Home(Hash(old[i] & AddrMask));
    while (_Slots[j]) j = (j + 1) & _Mask;
    _Slots[j] = old[i];
  }
  return old;
}

void Tv4BlockIndex::Add(std::uintptr_t Addr, std::uint64_t H, Byte Class) {
  // The first 16,384 slots take 8,192 entries; the next one doubles the array, since 8,193 * 2
  // exceeds 16,384.
  if (AddGrows()) {  // the manager grows it beforehand; other owners here
    auto* fresh = static_cast<Slot*>(std::calloc(GrownSlots(), sizeof(Slot)));
    if (!fresh) throw std::bad_alloc();
    std::free(Adopt(fresh, GrownSlots()));
  }
  const Slot entry = (std::uint64_t{Addr} & AddrMask) | (std::uint64_t{Class} << ClassShift);
  std::size_t j = Home(H);
  while (_Slots[j]) {
    if ((_Slots[j] & AddrMask) == Addr) {
      _Slots[j] = entry;
      return;
    }
    j = (j + 1) & _Mask;
  }
  _Slots[j] = entry;
  ++_Count;
}

bool Tv4BlockIndex::Find(std::uintptr_t Addr, std::uint64_t H, Byte& Class) const {
  if (!Addr || Addr > AddrMask) return false;
  // The probe is sure to end, because at least half of the slots are empty.
  for (std::size_t j = Home(H);; j = (j + 1) & _Mask) {
    const Slot s = _Slots[j];
    if (!s) return false;
    if ((s & AddrMask) == Addr) {
      Class = static_cast<Byte>(s >> ClassShift);
      return true;
    }
  }
}

bool Tv4BlockIndex::Take(std::uintptr_t Addr, std::uint64_t H, Byte& Class) {
  if (!Addr || Addr > AddrMask) return false;
  std::size_t j = Home(H);
  for (;; j = (j + 1) & _Mask) {
    if (!_Slots[j]) return false;
    if ((_Slots[j] & AddrMask) == Addr) break;
  }
  Class = static_cast<Byte>(_Slots[j] >> ClassShift);
  // Backward-shift deletion keeps every probe chain unbroken.
  std::size_t hole = j;
  // With the hole at 5, an entry at 6 whose home is 5 moves down, or a search starting at 5 would
  // stop at the hole; one whose home is 6 stays. The scan ends at the first empty slot, where the
  // chain ends too.
  for (std::size_t k = (j + 1) & _Mask; _Slots[k]; k = (k + 1) & _Mask) {
    const std::size_t home = Home(Hash(_Slots[k] & AddrMask));
    // Move k into the hole unless its home lies cyclically in (hole, k].
    const bool stays = hole <= k ? (home > hole && home <= k) : (home > hole || home <= k);
    if (!stays) {
      _Slots[hole] = _Slots[k];
      hole = k;
    }
  }
  _Slots[hole] = 0;
  --_Count;
  return true;
}

void Tv4BlockIndex::Clear() {
  std::memset(_Slots, 0, (_Mask + 1) * sizeof(Slot));
  _Count = 0;
}

// ----- Tv4MemMng -------------------------------------------------------------------

Tv4MemMng::Tv4MemMng() { _MemList.Init(sizeof(Arena)); }

Tv4MemMng::~Tv4MemMng() {
  std::lock_guard lock(_CS);
  ClearLocked();
}

// Picks the first class that is large enough: 13 bytes skip 4 and 12 and get index 2, the 30-byte
// class, whose stride is 32. With n above MaxSize the loop would run past the table.
int Tv4MemMng::ClassOf(Integer n) {
  int c = 0;
  while (ClassSizes[c] < static_cast<Cardinal>(n)) ++c;
  return c;
}

// Heap blocks that a call makes before taking the lock, because it may need
// them: a call that finds under the lock that it needs one more lets the lock
// go, makes it and tries again. Whatever is left over is freed after the
// lock is released (the lock is declared after the spare).
struct Tv4MemMng::Spare {
  void* Arena = nullptr;
  std::size_t ArenaSize = 0;
  Tv4BlockIndex::Slot* Index = nullptr;
  std::size_t IndexSlots = 0;
  std::uintptr_t* Queue = nullptr;
  Cardinal QueueEntries = 0;

  Spare() = default;
  Spare(const Spare&) = delete;
  Spare& operator=(const Spare&) = delete;
  ~Spare() {
    if (Arena || Index || Queue) [[unlikely]] {
      std::free(Arena);
      std::free(Index);
      std::free(Queue);
    }
  }
  void MakeArena(std::size_t Size) {
    std::free(Arena);
    // NewArena may throw; a pointer left here would then be freed a second time by the destructor.
    Arena = nullptr;
    Arena = NewArena(Size);
    ArenaSize = Size;
  }
  void MakeIndex(std::size_t Slots) {
    std::free(Index);
    Index = static_cast<Tv4BlockIndex::Slot*>(std::calloc(Slots, sizeof(Tv4BlockIndex::Slot)));
    if (!Index) throw std::bad_alloc();
    IndexSlots = Slots;
  }
  void MakeQueue(Cardinal Entries) {
    std::free(Queue);
    Queue = static_cast<std::uintptr_t*>(std::calloc(Entries, sizeof(std::uintptr_t)));
    if (!Queue) throw std::bad_alloc();
    QueueEntries = Entries;
  }
};

void* Tv4MemMng::NewArena(std::size_t Size) {
  void* base = std::malloc(Size);
  if (!base) throw std::bad_alloc();
  if (reinterpret_cast<std::uintptr_t>(base) + Size > Tv4BlockIndex::MaxAddr) {
    std::free(base);  // the index could not record its blocks
    throw std::bad_alloc();
  }
  return base;
}

void Tv4MemMng::AddArena(void* Base, std::size_t Size) {
  const auto b = reinterpret_cast<std::uintptr_t>(Base);
  const Arena rec{b, Size, b + Size, b};
  // _Current points at the record kept in _MemList, so advancing Next there updates the list's own
  // copy.
  _Current = static_cast<Arena*>(_MemList.Add(0, &rec, sizeof rec));
}

void* Tv4MemMng::GetMem2(Integer Size) {
  if (Size <= 0 || Size > MaxSize) return nullptr;
  const int c = ClassOf(Size);
  const std::size_t stride = Stride(c);
  // A class of 1 MiB or more gets an arena that holds exactly one block, while a 32-byte stride
  // fits 32,768 times into the minimum.
  const std::size_t arenaSize = std::max(MinArena, stride);
  Spare spare;
  std::unique_lock lock(_CS);
  for (;;) {
    const bool needArena = _FreeA[c].Count() == 0 &&
                           (!_Current || _Current->End - _Current->Next < stride);
    const bool needIndex = _AllocList.AddGrows();
    const bool haveArena = !needArena || spare.Arena;
    // Another thread may have grown the index while the lock was free, so a spare array counts
    // only if it still has the size needed now.
    const bool haveIndex = !needIndex || spare.IndexSlots == _AllocList.GrownSlots();
    if (haveArena && haveIndex) break;
    const std::size_t slots = _AllocList.GrownSlots();
    lock.unlock();
    if (!haveArena) spare.MakeArena(arenaSize);
    if (!haveIndex) spare.MakeIndex(slots);
    lock.lock();
  }
  if (_AllocList.AddGrows()) {
    spare.Index = _AllocList.Adopt(spare.Index, spare.IndexSlots);  // old one freed later
  }
  std::uintptr_t p;
  if (!_FreeA[c].Pop(p)) {
    if (!_Current || _Current->End - _Current->Next < stride) {
      AddArena(spare.Arena, spare.ArenaSize);
      // The arena now belongs to _MemList; without this line the spare would free it on return.
      spare.Arena = nullptr;
    }
    p = _Current->Next;
    _Current->Next += stride;
  }
  _AllocList.Add(p, Tv4BlockIndex::Hash(p), static_cast<Byte>(c));
  return reinterpret_cast<void*>(p);
}

// Returns 0, or -1 for an address the index does not hold, nullptr included. P must be the address
// GetMem2 returned, not one inside the block.
Integer Tv4MemMng::FreeMem2(void* P) {
  const auto p = reinterpret_cast<std::uintptr_t>(P);
  const std::uint64_t h = Tv4BlockIndex::Hash(p);
  Spare spare;
  std::unique_lock lock(_CS);
  Byte c;
  for (;;) {
    // Only the class that Take yields tells which queue is meant, so the block leaves the index
    // before the queue's room is checked.
    if (!_AllocList.Take(p, h, c)) return -1;
    Tv4FixedQueue& q = _FreeA[c];
    if (!q.PushGrows()) break;
    if (spare.QueueEntries == q.GrownCapacity()) {
      spare.Queue = q.Adopt(spare.Queue, spare.QueueEntries);  // old one freed later
      break;
    }
    // Rare: the class's queue must grow first. The block goes back into the
    // index while the lock is let go, so that it stays accounted for.
    _AllocList.Add(p, h, c);
    const Cardinal entries = q.GrownCapacity();
    lock.unlock();
    spare.MakeQueue(entries);
    lock.lock();
  }
  _FreeA[c].Push(p);
  return 0;
}

// Compares with the class size, not the size once asked for: a block got for 13 bytes passes for
// 30 but not for 31. A Size of 0 or less only asks whether P is in use.
Boolean Tv4MemMng::CheckRange(void* P, Integer Size) {
  const auto p = reinterpret_cast<std::uintptr_t>(P);
  const std::uint64_t h = Tv4BlockIndex::Hash(p);
  Byte c;
  std::lock_guard lock(_CS);
  if (!_AllocList.Find(p, h, c)) return false;
  return Size <= 0 || ClassSizes[c] >= static_cast<Cardinal>(Size);
}

// Always moves to a new block, even within the same class. A NewSize that GetMem2 refuses gives
// nullptr and leaves P in place.
void* Tv4MemMng::ReallocMem(void* P, Integer OldSize, Integer NewSize) {
  void* q = GetMem2(NewSize);
  if (!q) return nullptr;
  const Integer n = std::min(OldSize, NewSize);
  if (P && n > 0) std::memcpy(q, P, static_cast<std::size_t>(n));
  if (P) FreeMem2(P);
  return q;
}

// The caller must hold _CS. Every block handed out becomes invalid; index and queues are emptied
// as well because they hold addresses inside the arenas.
void Tv4MemMng::ClearLocked() {
  _AllocList.Clear();
  for (auto& q : _FreeA) q.Clear();
  for (Integer i = 0; i < _MemList.Count(); ++i) {
    const auto* a = static_cast<const Arena*>(_MemList.Record(i));
    std::free(reinterpret_cast<void*>(a->Base));
  }
  _MemList.Clear();
  _Current = nullptr;
}

void Tv4MemMng::Clear() {
  std::lock_guard lock(_CS);
  ClearLocked();
}

Integer Tv4MemMng::ArenaCount() {
  std::lock_guard lock(_CS);
  return _MemList.Count();
}

Integer Tv4MemMng::FreeCount(int Class) {
  std::lock_guard lock(_CS);
  return _FreeA[Class].Count();
}

Integer Tv4MemMng::BlockCount() {
  std::lock_guard lock(_CS);
  return static_cast<Integer>(_AllocList.Count());
}

namespace {
// Not freed by a program's own exit: collections in static storage may
// still give blocks back while other statics are destroyed.
std::atomic<Tv4MemMng*> g_global{nullptr};
std::mutex g_global_lock;
}  // namespace

// The acquire load pairs with the release store below, so a thread that sees the pointer also sees
// the finished object. The second look under the lock keeps two first callers from making two
// managers.
Tv4MemMng& Tv4MemMng::Global() {
  if (Tv4MemMng* m = g_global.load(std::memory_order_acquire)) return *m;
  std::lock_guard<std::mutex> lock(g_global_lock);
  Tv4MemMng* m = g_global.load(std::memory_order_relaxed);
  if (!m) {
    m = new Tv4MemMng();
    m->AddRef();
    g_global.store(m, std::memory_order_release);
  }
  return *m;
}

// Drops the reference taken in Global. Swapping in nullptr makes a second call do nothing.
void Tv4MemMng::FreeGlobal() {
  std::lock_guard<std::mutex> lock(g_global_lock);
  if (Tv4MemMng* m = g_global.exchange(nullptr, std::memory_order_acq_rel)) m->Release();
}

// ----- Tv4MemSource -----------------------------------------------------------------

void* Tv4MemSource::TryGet(Integer Size) {
  if (Size <= 0 || Size > Tv4MemMng::MaxSize) return nullptr;
  _Used = true;
  if (_UseMemMng) return Tv4MemMng::Global().GetMem2(Size);
  void* p = std::malloc(static_cast<std::size_t>(Size));
  if (!p) throw std::bad_alloc();
  return p;
}

// The source is marked used before the attempt, so even a failed request fixes the choice; a block
// has to go back to where it came from.
void* Tv4MemSource::Get(std::size_t Size) {
  if (Size == 0) Size = 1;
  _Used = true;
  void* p;
  if (_UseMemMng) {
    p = Size > static_cast<std::size_t>(Tv4MemMng::MaxSize)
            ? nullptr
            : Tv4MemMng::Global().GetMem2(static_cast<Integer>(Size));
  } else {
    p = std::malloc(Size);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

void* Tv4MemSource::Realloc(void* P, std::size_t OldSize, std::size_t NewSize) {
  if (!P) return Get(NewSize);
  if (!_UseMemMng) {
    // Zero becomes 1 because realloc with size 0 may free P and return null.
    void* q = std::realloc(P, NewSize ? NewSize : 1);
    if (!q) throw std::bad_alloc();
    return q;
  }
  if (NewSize > static_cast<std::size_t>(Tv4MemMng::MaxSize)) throw std::bad_alloc();
  void* q = Tv4MemMng::Global().ReallocMem(P, static_cast<Integer>(OldSize),
                                           static_cast<Integer>(NewSize ? NewSize : 1));
  if (!q) throw std::bad_alloc();
  return q;
}

void Tv4MemSource::Free(void* P) {
  if (!P) return;
  if (_UseMemMng)
    Tv4MemMng::Global().FreeMem2(P);
  else
    std::free(P);
}

extern "C" __attribute__((visibility("default"))) void __Get_MemMng_Class(
    Iv4MemMng** out) {
  v4Deliver<Tv4MemMng>(out, "__Get_MemMng_Class");
}
