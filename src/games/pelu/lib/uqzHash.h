// Chained hashes of 32-bit keys whose buckets and nodes come from the block
// pool. TsHash keeps the caller's pointers; TsMemHash keeps copies of the
// caller's data that it owns. Neither locks: an object used from more than
// one thread goes through its thread-safe wrapper (uqzThreadSafe.h).
#pragma once

#include <cstdint>

#include "types.h"
#include "uqzObject.h"

struct TqzHashPair {
  Cardinal Key;
  void* Value;
};

class TsHash : public TqzLogObjct {
 public:
  static constexpr Integer kBuckets = 3000;
  // Pairs GetAllMax hands out at most.
  static constexpr Integer kAllMax = 2000;

  TsHash();
  ~TsHash() override;

  // Replaces the value of an entry with the same key. False (entry left
  // out, "%s No Mem Count: %d" logged) when no node can be had.
  bool Add(Cardinal Key, void* Value);
  bool Get(Cardinal Key, void*& Value) const;
  bool Exists(Cardinal Key) const;
  bool Delete(Cardinal Key);
  void Clear();
  Integer Count() const { return count_; }
  // A pool array of all entries (Pairs, Count of them); nullptr when empty
  // or no block can be had. Hand it back with FreeAll.
  Integer GetAll(TqzHashPair*& Pairs) const;
  static void FreeAll(TqzHashPair* Pairs);
  // At most Max (and at most kAllMax) entries into Dest.
  Integer GetAllMax(TqzHashPair* Dest, Integer Max = kAllMax) const;

 private:
  struct TNode {
    TNode* Next;
    Cardinal Key;
    void* Value;
  };
  TNode** buckets_ = nullptr;
  Integer count_ = 0;
  TNode** Slot(Cardinal Key) const { return &buckets_[Key % kBuckets]; }
};

class TsMemHash : public TqzLogObjct {
 public:
  ~TsMemHash() override;
  void SetName(const AnsiString& Name) override;

  // Copies Len bytes into a pool block (an old copy under Key is freed).
  // False ("TsMemHash.Add Error" logged) when no block can be had.
  bool Add(Cardinal Key, const void* Data, Integer Len);
  // The stored copy, valid until the entry goes.
  bool Get(Cardinal Key, void*& Value) const { return hash_.Get(Key, Value); }
  bool Exists(Cardinal Key) const { return hash_.Exists(Key); }
  bool Delete(Cardinal Key);
  void Clear();
  Integer Count() const { return hash_.Count(); }
  Integer GetAll(TqzHashPair*& Pairs) const { return hash_.GetAll(Pairs); }
  static void FreeAll(TqzHashPair* Pairs) { TsHash::FreeAll(Pairs); }

 private:
  TsHash hash_;
};
