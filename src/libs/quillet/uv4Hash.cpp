/*
 * Keeps values under numeric keys, with one core shared by a table of bare pointers and a table of
 * private memory copies. The core holds every node twice: in a bucket chain and in an
 * open-addressing index probed slot by slot. Insert and Erase must change both together. Nodes are
 * cut from slabs and return to a free list, so their memory is given back only by the destructor.
 * The core never frees the values; that is left to the two tables.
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

Tv4HashCore::~Tv4HashCore() {
  // Nodes are not freed singly, as they lie inside the slabs. The link is read before its slab is
  // freed.
  while (_Slabs) {
    void* prev = static_cast<Node*>(_Slabs)->Next;
    Src.Free(_Slabs);
    _Slabs = prev;
  }
  Src.Free(_Buckets);
  std::free(_Index);
}

void Tv4HashCore::Prepare() {
  if (_Buckets) return;
  _Buckets = static_cast<Node**>(Src.Get(BucketCount * sizeof(Node*)));
  std::memset(_Buckets, 0, BucketCount * sizeof(Node*));
  // The index is internal bookkeeping of unbounded size: always the heap.
  _Index = static_cast<Slot*>(std::calloc(std::size_t{1} << kFirstIndexBits, sizeof(Slot)));
  if (!_Index) throw std::bad_alloc();
  _Mask = (std::size_t{1} << kFirstIndexBits) - 1;
  _Shift = 64 - kFirstIndexBits;
}

void Tv4HashCore::GrowIndex() {
  const std::size_t oldCap = _Mask + 1;
  // The new index is allocated before the old one is touched, so a failure here leaves the table
  // as it was.
  auto* fresh = static_cast<Slot*>(std::calloc(oldCap * 2, sizeof(Slot)));
  if (!fresh) throw std::bad_alloc();
  Slot* old = _Index;
  _Index = fresh;
  _Mask = oldCap * 2 - 1;
  // Keeps _Shift at 64 minus the index bits: 55 for 512 slots, 54 for 1024.
  --_Shift;
  for (std::size_t i = 0; i < oldCap; ++i) {
    if (!old[i].N) continue;
    // An entry's slot depends on the index size, so each one is probed into place again.
    std::size_t j = Home(old[i].Key);
    while (_Index[j].N) j = (j + 1) & _Mask;
    _Index[j] = old[i];
  }
  std::free(old);
}

Tv4HashCore::Node* Tv4HashCore::NewNode() {
  if (!_FreeNodes) {
    auto* slab = static_cast<Node*>(Src.Get(NodesPerSlab * sizeof(Node)));
    // The first node of a slab never holds an entry; its Next links the slabs for the destructor.
    // The remaining NodesPerSlab - 1 nodes go to the free list, from the last down, so the lowest
    // is used first.
    slab[0].Next = static_cast<Node*>(_Slabs);
    _Slabs = slab;
    for (Cardinal i = NodesPerSlab - 1; i >= 1; --i) {
      slab[i].Next = _FreeNodes;
      _FreeNodes = &slab[i];
    }
  }
  Node* n = _FreeNodes;
  _FreeNodes = n->Next;
  return n;
}

// Does not look for an existing entry, so the caller must erase the key first. The steps that
// allocate come before any linking.
Tv4HashCore::Node* Tv4HashCore::Insert(Cardinal Key, void* Value, Cardinal Size) {
  Prepare();
  // Keeps the index at most half full: in 512 slots the 256th entry still fits and the 257th
  // doubles it. The free slots are what ends the probe loops.
  if ((std::size_t{_Count} + 1) * 2 > _Mask + 1) GrowIndex();
  Node* n = NewNode();
  Node*& head = _Buckets[Key % BucketCount];
  *n = {nullptr, head, Key, Size, Value};
  if (head) head->Prev = n;
  head = n;
  std::size_t j = Home(Key);
  while (_Index[j].N) j = (j + 1) & _Mask;
  _Index[j] = {Key, n};
  ++_Count;
  return n;
}

// N must be in this table, or the search for its slot has no match to stop at. Its Value is left
// for the caller to free.
void Tv4HashCore::Erase(Node* N) {
  // Out of the bucket chain.
  if (N->Prev)
    N->Prev->Next = N->Next;
  else
    _Buckets[N->Key % BucketCount] = N->Next;
  if (N->Next) N->Next->Prev = N->Prev;
  // Out of the index, closing the gap by backward shift.
  std::size_t hole = Home(N->Key);
  while (_Index[hole].N != N) hole = (hole + 1) & _Mask;
  for (std::size_t k = (hole + 1) & _Mask; _Index[k].N; k = (k + 1) & _Mask) {
    const std::size_t home = Home(_Index[k].Key);
    // An entry may stay only if its home lies after the hole and up to k, counted around the end.
    // With hole 5 and k 7, home 6 stays, but home 5 moves into the hole, since a probe from 5
    // would stop there. With hole 510 and k 1 in 512 slots, homes 511 and 0 stay and 510 moves.
    const bool stays = hole <= k ? (home > hole && home <= k) : (home > hole || home <= k);
    if (!stays) {
      _Index[hole] = _Index[k];
      hole = k;
    }
  }
  _Index[hole] = {0, nullptr};
  N->Next = _FreeNodes;
  _FreeNodes = N;
  --_Count;
}

// Nodes go to the free list, and the buckets and the grown index are kept for the next inserts.
void Tv4HashCore::Clear() {
  if (!_Buckets) return;
  for (Cardinal b = 0; b < BucketCount; ++b) {
    for (Node* n = _Buckets[b]; n;) {
      Node* next = n->Next;
      n->Next = _FreeNodes;
      _FreeNodes = n;
      n = next;
    }
    _Buckets[b] = nullptr;
  }
  std::memset(_Index, 0, (_Mask + 1) * sizeof(Slot));
  _Count = 0;
}

Integer Tv4HashCore::GetKeyA(_pKeyA& Items) {
  Items = nullptr;
  if (_Count == 0) return 0;
  // The array comes from Src and is not freed here, so it passes to the caller. An empty table
  // gives null and 0.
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
    // Entries beyond KeyA2kCount are left out; the result counts only the items filled.
    if (i >= KeyA2kCount) return false;
    Buf[i++] = {n->Key, n->Value};
    return true;
  });
  return i;
}

// ----- Tv4Hash ----------------------------------------------------------------------------

void Tv4Hash::Add(Cardinal Key, void* Value) {
  // An entry with the same key is replaced. Its old pointer is merely forgotten, not deleted.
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

// Every value must be a Tv4Object pointer, stored under one key only, or it would be deleted
// twice. The table is emptied before the first delete, so a destructor that looks into it finds no
// dying object.
void Tv4Hash::FreeAllObj() {
  std::vector<void*> objs;
  objs.reserve(static_cast<std::size_t>(_Core.Count()));
  _Core.ForEach([&](const Tv4HashCore::Node* n) {
    objs.push_back(n->Value);
    return true;
  });
  _Core.Clear();
  for (void* p : objs) delete static_cast<Tv4Object*>(p);
}

// ----- Tv4MemHash ---------------------------------------------------------------------------

void Tv4MemHash::Add(Cardinal Key, const void* Src, Integer Size) {
  // The old copy goes first, so a null Src just removes the key, and a failed allocation leaves
  // the key absent.
  if (Tv4HashCore::Node* n = _Core.Find(Key)) {
    _Core.Src.Free(n->Value);
    _Core.Erase(n);
  }
  if (!Src) return;
  void* copy = _Core.Src.TryGet(Size);
  if (!copy) return;
  std::memcpy(copy, Src, static_cast<std::size_t>(Size));
  try {
    _Core.Insert(Key, copy, static_cast<Cardinal>(Size));
  } catch (...) {
    // No node refers to the copy yet, so it would leak if Insert throws.
    _Core.Src.Free(copy);
    throw;
  }
}

Boolean Tv4MemHash::Remove(Cardinal Key) {
  Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  _Core.Src.Free(n->Value);
  _Core.Erase(n);
  return true;
}

Boolean Tv4MemHash::GetValue(Cardinal Key, void*& Ptr) {
  const Tv4HashCore::Node* n = _Core.Find(Key);
  if (!n) return false;
  // Points at the table's own copy, which is valid only until the key is replaced or removed, or
  // the table is cleared.
  Ptr = n->Value;
  return true;
}

void Tv4MemHash::Clear() {
  // The copies are freed while the nodes can still be walked; the core's Clear recycles only the
  // nodes.
  _Core.ForEach([&](const Tv4HashCore::Node* n) {
    _Core.Src.Free(n->Value);
    return true;
  });
  _Core.Clear();
}

Boolean Tv4MemHash::SaveToFile(const char16_t* FileName, Integer BlockSize) {
  if (!FileName) return false;
  // The writer pulls one record per call, so the nodes are listed beforehand and the lambda steps
  // through them with i. The table must not change until the save ends.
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

// Merges into the table: a key already present is replaced and others stay. Each loaded copy is
// BlockSize bytes long.
Boolean Tv4MemHash::LoadFromFile(const char16_t* FileName, Integer BlockSize) {
  if (!FileName) return false;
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
