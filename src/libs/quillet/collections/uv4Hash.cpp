/*
 * Stores entries in numbered nodes cut from slabs and reaches them two ways: bucket chains give
 * the order of visits, and an open-addressing index gives lookup by key. Insert and Erase must
 * keep both in step, and erased nodes go to a free list for reuse. Tv4Hash puts plain pointers on
 * this core, while Tv4MemHash adds ownership of copies, held inside the node or in separate
 * blocks, and saves and loads them as block files.
 */
#include "uv4Hash.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "uv4BlockFile.h"
#include "uv4Factory.h"

// ----- Tv4HashCore ---------------------------------------------------------------

namespace {
constexpr unsigned kFirstIndexBits = 9;  // 512 slots
}

// Frees nodes and tables but not what the values point to; Tv4MemHash clears itself first for that
// reason.
Tv4HashCore::~Tv4HashCore() {
  for (Node* slab : _Slabs) Src.Free(slab);
  Src.Free(_Buckets);
  std::free(_Index);
}

// Runs on the first Insert, so a hash that is never filled allocates nothing.
void Tv4HashCore::Prepare() {
  if (_Buckets) return;
  _Buckets = static_cast<Cardinal*>(Src.Get(BucketCount * sizeof(Cardinal)));
  std::memset(_Buckets, 0, BucketCount * sizeof(Cardinal));
  // The index is internal bookkeeping of unbounded size: always the heap.
  _Index = static_cast<Slot*>(std::calloc(std::size_t{1} << kFirstIndexBits, sizeof(Slot)));
  if (!_Index) throw std::bad_alloc();
  _Mask = (std::size_t{1} << kFirstIndexBits) - 1;
  // Home keeps the top 9 bits of the 64-bit product, which gives slots 0 to 511.
  _Shift = 64 - kFirstIndexBits;
}

void Tv4HashCore::GrowIndex() {
  const std::size_t oldCap = _Mask + 1;
  auto* fresh = static_cast<Slot*>(std::calloc(oldCap * 2, sizeof(Slot)));
  // Nothing has changed yet at this point, so a failed allocation leaves the old index usable.
  if (!fresh) throw std::bad_alloc();
  Slot* old = _Index;
  _Index = fresh;
  _Mask = oldCap * 2 - 1;
  // One more bit of the product now counts, matching the doubled table.
  --_Shift;
  for (std::size_t i = 0; i < oldCap; ++i) {
    if (!old[i]) continue;
    // The slot's low half is the key, so rehashing never touches the nodes.
    std::size_t j = Home(static_cast<Cardinal>(old[i]));
    while (_Index[j]) j = (j + 1) & _Mask;
    _Index[j] = old[i];
  }
  std::free(old);
}

void Tv4HashCore::SetInline(Cardinal Size) {
  // At multiplies by _Stride, so the node width must not change once a slab exists.
  if (HasNodes() || Size == 0 || Size > kMaxInline) return;
  _Inline = Size;
  // Rounds the copy room up to keep the next node aligned: with 8-byte alignment, 13 bytes take 16
  // and the stride is 40.
  _Stride = sizeof(Node) + (Size + alignof(Node) - 1) / alignof(Node) * alignof(Node);
}

Cardinal Tv4HashCore::NewNode() {
  if (!_FreeNodes) {
    // Keeps node numbers within 32 bits.
    if (_Slabs.size() >= (std::size_t{0xFFFFFFFFu} >> SlabBits)) throw std::bad_alloc();
    auto* slab = static_cast<Node*>(Src.Get(SlabNodes * _Stride));
    try {
      _Slabs.push_back(slab);
    } catch (...) {
      Src.Free(slab);
      throw;
    }
    // The first slab holds nodes 1 to 128, the second starts at 129.
    const auto first = static_cast<Cardinal>((_Slabs.size() - 1) << SlabBits) + 1;
    // Chained from the back, so the lowest number is handed out first.
    for (Cardinal i = SlabNodes; i-- > 0;) {
      At(first + i)->Next = _FreeNodes;
      _FreeNodes = first + i;
    }
  }
  const Cardinal id = _FreeNodes;
  _FreeNodes = At(id)->Next;
  return id;
}

Tv4HashCore::Node* Tv4HashCore::Insert(Cardinal Key, void* Value, Cardinal Size) {
  Prepare();
  // Keeps the index at most half full, so probes always meet an empty slot and end. With 512
  // slots, the 257th entry triggers growth.
  if ((std::size_t{_Count} + 1) * 2 > _Mask + 1) GrowIndex();
  const Cardinal id = NewNode();
  Node* n = At(id);
  Cardinal& head = _Buckets[Key % BucketCount];
  *n = {0, head, Key, Size, Value};
  if (head) At(head)->Prev = id;
  head = id;
  std::size_t j = Home(Key);
  while (_Index[j]) j = (j + 1) & _Mask;
  // Node numbers start at 1, so even key 0 gives a slot that is not zero.
  _Index[j] = (Slot{id} << 32) | Key;
  ++_Count;
  return n;
}

// N must be a live node of this hash. The search also tests for an empty slot because its low half
// would match key 0.
void Tv4HashCore::Erase(Node* N) {
  // Keys are unique, so the key finds the node's slot and number.
  std::size_t hole = Home(N->Key);
  while (static_cast<Cardinal>(_Index[hole]) != N->Key || !_Index[hole]) hole = (hole + 1) & _Mask;
  const auto id = static_cast<Cardinal>(_Index[hole] >> 32);
  // Out of the bucket chain.
  if (N->Prev)
    At(N->Prev)->Next = N->Next;
  else
    _Buckets[N->Key % BucketCount] = N->Next;
  if (N->Next) At(N->Next)->Prev = N->Prev;
  // Out of the index, closing the gap by backward shift.
  for (std::size_t k = (hole + 1) & _Mask; _Index[k]; k = (k + 1) & _Mask) {
    const std::size_t home = Home(static_cast<Cardinal>(_Index[k]));
    // An entry stays only if its home lies after the hole and up to k, counted around the table's
    // end. With the hole at 5 and k at 6, home 6 stays, but home 5 moves back, since a probe from
    // 5 would stop at the empty slot.
    const bool stays = hole <= k ? (home > hole && home <= k) : (home > hole || home <= k);
    if (!stays) {
      _Index[hole] = _Index[k];
      hole = k;
    }
  }
  _Index[hole] = 0;
  N->Next = _FreeNodes;
  _FreeNodes = id;
  --_Count;
}

// Slabs and tables are kept for reuse, so HasNodes stays true afterwards.
void Tv4HashCore::Clear() {
  if (!_Buckets) return;
  // Every node is free again: chain them in slab order (one pass over the
  // slabs, not a walk along the buckets' chains).
  const auto total = static_cast<Cardinal>(_Slabs.size() << SlabBits);
  for (Cardinal id = 1; id <= total; ++id) At(id)->Next = id < total ? id + 1 : 0;
  _FreeNodes = total ? 1 : 0;
  std::memset(_Buckets, 0, BucketCount * sizeof(Cardinal));
  std::memset(_Index, 0, (_Mask + 1) * sizeof(Slot));
  _Count = 0;
}

Integer Tv4HashCore::GetKeyA(_pKeyA& Items) {
  Items = nullptr;
  if (_Count == 0) return 0;
  // The array comes from Src and goes back through FreeKeyA; an empty hash gives nullptr and 0.
  Items = static_cast<_pKeyA>(Src.Get(std::size_t{_Count} * sizeof(_TKeyItem)));
  Integer i = 0;
  ForEach([&](const Node* n) {
    Items[i++] = {n->Key, n->Value};
    return true;
  });
  return i;
}

Integer Tv4HashCore::GetKeyA2k(_TKeyA2k& Buf) const {
  Integer i = 0;
  ForEach([&](const Node* n) {
    // Entries beyond the fixed buffer are left out, and the result counts only those written.
    if (i >= KeyA2kCount) return false;
    Buf[i++] = {n->Key, n->Value};
    return true;
  });
  return i;
}

// ----- Tv4Hash ----------------------------------------------------------------------------

void Tv4Hash::Add(Cardinal Key, void* Value) {
  // Adding a present key replaces its entry and moves it to the head of its bucket.
  if (Tv4HashCore::Node* n = _Core.Find(Key)) _Core.Erase(n);
  _Core.Insert(Key, Value, 0);
}

Boolean Tv4Hash::Remove(Cardinal Key) {
  Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  _Core.Erase(n);
  return true;
}

Boolean Tv4Hash::GetValue(Cardinal Key, void*& Value) {
  const Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  Value = n->Value;
  return true;
}

// Every stored value must point to a Tv4Object created with new.
void Tv4Hash::FreeAllObj() {
  std::vector<void*> objs;
  objs.reserve(static_cast<std::size_t>(_Core.Count()));
  _Core.ForEach([&](const Tv4HashCore::Node* n) {
    objs.push_back(n->Value);
    return true;
  });
  // Emptied before the deletes, so a destructor that looks into this hash finds no dying objects.
  _Core.Clear();
  for (void* p : objs) delete static_cast<Tv4Object*>(p);
}

// ----- Tv4MemHash ---------------------------------------------------------------------------

void Tv4MemHash::FreeCopy(Tv4HashCore::Node* N) {
  if (N->Value == _Core.InlineFor(N, N->Size)) return;
  _Core.Src.Free(N->Value);
  --_Outside;
}

void Tv4MemHash::Add(Cardinal Key, const void* Src, Integer Size) {
  // The old entry goes before the new data is checked, so a null Src, a bad size or a failed
  // allocation leaves the key absent.
  if (Tv4HashCore::Node* n = _Core.Find(Key)) {
    FreeCopy(n);
    _Core.Erase(n);
  }
  if (!Src) return;
  if (Size <= 0 || Size > Tv4MemMng::MaxSize) return;
  // The first copy of a hash on the heap sets the size kept in the nodes.
  if (!_Core.HasNodes() && !_Core.Src.UseMemMng()) _Core.SetInline(static_cast<Cardinal>(Size));
  const auto size = static_cast<Cardinal>(Size);
  if (_Core.HasInline(size)) {
    // The copy's address is known only once the node exists, so Value is filled in after the
    // insert.
    Tv4HashCore::Node* n = _Core.Insert(Key, nullptr, size);
    n->Value = _Core.InlineFor(n, size);
    std::memcpy(n->Value, Src, size);
    return;
  }
  void* copy = _Core.Src.TryGet(Size);
  if (!copy) return;
  std::memcpy(copy, Src, static_cast<std::size_t>(Size));
  try {
    _Core.Insert(Key, copy, size);
    ++_Outside;
  } catch (...) {
    // Insert can throw while growing, and no node owns the copy yet.
    _Core.Src.Free(copy);
    throw;
  }
}

Boolean Tv4MemHash::Remove(Cardinal Key) {
  Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  FreeCopy(n);
  _Core.Erase(n);
  return true;
}

Boolean Tv4MemHash::GetValue(Cardinal Key, void*& Ptr) {
  const Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  Ptr = n->Value;
  return true;
}

void Tv4MemHash::Clear() {
  // Copies kept inside the nodes go with them; only the others are freed.
  if (_Outside)
    _Core.ForEach([&](Tv4HashCore::Node* n) {
      // The nodes keep their links here, so the walk can go on; their values dangle until the core
      // is cleared below.
      FreeCopy(n);
      return true;
    });
  _Core.Clear();
}

Boolean Tv4MemHash::SaveToFile(const char16_t* FileName, Integer BlockSize) {
  if (!FileName) return false;
  std::vector<const Tv4HashCore::Node*> order;
  order.reserve(static_cast<std::size_t>(_Core.Count()));
  _Core.ForEach([&](const Tv4HashCore::Node* n) {
    order.push_back(n);
    return true;
  });
  std::size_t i = 0;
  return v4SaveBlockFile(v4PathFromWide(FileName), BlockSize,
                         [&](const void*& Data, Cardinal& Len) {
                           if (i >= order.size()) return false;
                           Data = order[i]->Value;
                           Len = order[i]->Size;
                           ++i;
                           return true;
                         });
}

Boolean Tv4MemHash::LoadFromFile(const char16_t* FileName, Integer BlockSize) {
  if (!FileName) return false;
  // Entries already present stay unless a record has their key, and the last record of a key wins.
  // Loading into an empty hash reverses the order within a bucket: keys 301 and 1, saved in that
  // order, end up as 1 and 301.
  return v4LoadBlockFile(v4PathFromWide(FileName), BlockSize,
                         [&](Cardinal Key, const Byte* Rec) { Add(Key, Rec, BlockSize); });
}

extern "C" {
__attribute__((visibility("default"))) void __Get_Hash_Class(Iv4Hash** out) {
  v4Deliver<Tv4Hash>(out, "__Get_Hash_Class");
}
__attribute__((visibility("default"))) void __Get_MemHash_Class(Iv4MemHash** out) {
  v4Deliver<Tv4MemHash>(out, "__Get_MemHash_Class");
}
}
