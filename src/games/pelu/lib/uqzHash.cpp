/*
 * Stores values under 32-bit keys in chained buckets, with each key held once. TsHash never frees
 * what its values point to; TsMemHash puts a pool copy in as the value and frees it when the entry
 * is replaced, deleted or cleared. The pool must exist when a table is built and must outlive it:
 * without buckets Add fails and lookups find nothing.
 */
#include "uqzHash.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "uMemMng.h"
#include "uqzLog.h"

// ----- TsHash -------------------------------------------------------------------

TsHash::TsHash() {
  buckets_ = static_cast<TNode**>(PoolGetMem(kBuckets * static_cast<Integer>(sizeof(TNode*))));
  // Pool blocks may carry old contents, and an uncleared bucket would be followed as a chain.
  if (buckets_) std::memset(buckets_, 0, kBuckets * sizeof(TNode*));
}

TsHash::~TsHash() {
  Clear();
  PoolFreeMem(buckets_);
}

bool TsHash::Add(Cardinal Key, void* Value) {
  if (!buckets_) {
    QzLog(Name() + " No Mem Count: " + std::to_string(count_));
    return false;
  }
  TNode** head = Slot(Key);
  for (TNode* n = *head; n; n = n->Next)
    if (n->Key == Key) {
      // The old pointer is simply overwritten; freeing what it pointed to is up to the caller, as
      // TsMemHash::Add does.
      n->Value = Value;
      return true;
    }
  // Taken only after the search, so replacing a value needs no memory.
  auto* n = static_cast<TNode*>(PoolGetMem(sizeof(TNode)));
  if (!n) {
    QzLog(Name() + " No Mem Count: " + std::to_string(count_));
    return false;
  }
  *n = {*head, Key, Value};
  *head = n;
  ++count_;
  return true;
}

bool TsHash::Get(Cardinal Key, void*& Value) const {
  if (!buckets_) return false;
  for (TNode* n = *Slot(Key); n; n = n->Next)
    if (n->Key == Key) {
      Value = n->Value;
      return true;
    }
  return false;
}

bool TsHash::Exists(Cardinal Key) const {
  void* v;
  return Get(Key, v);
}

bool TsHash::Delete(Cardinal Key) {
  if (!buckets_) return false;
  for (TNode** link = Slot(Key); *link; link = &(*link)->Next) {
    TNode* n = *link;
    if (n->Key == Key) {
      *link = n->Next;
      PoolFreeMem(n);
      --count_;
      return true;
    }
  }
  return false;
}

void TsHash::Clear() {
  if (!buckets_) return;
  for (Integer b = 0; b < kBuckets; ++b) {
    for (TNode* n = buckets_[b]; n;) {
      // Read before the node goes back, since another thread may be given that block at once.
      TNode* next = n->Next;
      PoolFreeMem(n);
      n = next;
    }
    buckets_[b] = nullptr;
  }
  count_ = 0;
}

Integer TsHash::GetAll(TqzHashPair*& Pairs) const {
  Pairs = nullptr;
  // Entries exist only with buckets, so this also covers a table that has none.
  if (count_ == 0) return 0;
  Pairs = static_cast<TqzHashPair*>(PoolGetMem(count_ * static_cast<Integer>(sizeof(TqzHashPair))));
  if (!Pairs) return 0;
  Integer k = 0;
  for (Integer b = 0; b < kBuckets && k < count_; ++b)
    for (TNode* n = buckets_[b]; n && k < count_; n = n->Next) Pairs[k++] = {n->Key, n->Value};
  return k;
}

void TsHash::FreeAll(TqzHashPair* Pairs) { PoolFreeMem(Pairs); }

Integer TsHash::GetAllMax(TqzHashPair* Dest, Integer Max) const {
  if (!buckets_ || !Dest) return 0;
  // A Max of 5000 is cut to 2000; zero or less copies nothing.
  const Integer limit = std::min(Max, kAllMax);
  Integer k = 0;
  for (Integer b = 0; b < kBuckets && k < limit; ++b)
    for (TNode* n = buckets_[b]; n && k < limit; n = n->Next) Dest[k++] = {n->Key, n->Value};
  return k;
}

// ----- TsMemHash ----------------------------------------------------------------

TsMemHash::~TsMemHash() { Clear(); }

void TsMemHash::SetName(const AnsiString& Name) {
  TqzLogObjct::SetName(Name);
  // The inner table logs under its own name, so it gets the same one.
  hash_.SetName(Name);
}

bool TsMemHash::Add(Cardinal Key, const void* Data, Integer Len) {
  // The copy is made before the old entry is touched: on failure that entry survives, and Data may
  // even point into it. A Len of 0 still gets a block of the smallest class.
  void* copy = PoolGetMem(Len);
  if (!copy) {
    LogFmt("TsMemHash.Add Error");
    return false;
  }
  if (Len > 0 && Data) std::memcpy(copy, Data, static_cast<std::size_t>(Len));
  void* old = nullptr;
  const bool had = hash_.Get(Key, old);
  if (!hash_.Add(Key, copy)) {
    PoolFreeMem(copy);
    return false;
  }
  // Freed only now that the table no longer points to it.
  if (had) PoolFreeMem(old);
  return true;
}

bool TsMemHash::Delete(Cardinal Key) {
  void* copy = nullptr;
  if (!hash_.Get(Key, copy)) return false;
  hash_.Delete(Key);
  PoolFreeMem(copy);
  return true;
}

void TsMemHash::Clear() {
  TqzHashPair* all = nullptr;
  const Integer n = hash_.GetAll(all);
  if (all) {
    // The table still holds these pointers until hash_.Clear below, which frees the nodes without
    // following them.
    for (Integer i = 0; i < n; ++i) PoolFreeMem(all[i].Value);
    TsHash::FreeAll(all);
  } else if (hash_.Count() > 0) {
    // No block for the list of entries: free them one key at a time.
    TqzHashPair some[64];
    Integer k;
    // GetAllMax starts from the first bucket on each call, so deleting the reported keys is what
    // moves the loop on. With 150 entries the rounds take 64, 64 and 22, and the next one finds 0.
    while ((k = hash_.GetAllMax(some, 64)) > 0)
      for (Integer i = 0; i < k; ++i) {
        PoolFreeMem(some[i].Value);
        hash_.Delete(some[i].Key);
      }
  }
  hash_.Clear();
}
