// Chained hash of 32-bit keys to pointers, with repeated keys allowed.
//
// A key's bucket is key mod N, N fixed at creation; a new entry goes to the
// head of its bucket's chain, so every lookup finds the entry added last
// under its key. Nodes come from a block pool of their own.
//
// The key snapshot is an array of up to N keys that only RefreshKeys fills
// (buckets in order, each chain from its head); index access reads it and
// checks the index against how many keys the last refresh stored.
#pragma once

#include <memory>

#include "types.h"
#include "uQnMemMng.h"

namespace pollex {

class TQnHashList {
 public:
  // BucketCount below 1 counts as 1.
  explicit TQnHashList(Integer BucketCount);
  TQnHashList(const TQnHashList&) = delete;
  TQnHashList& operator=(const TQnHashList&) = delete;

  void Add(Cardinal Key, void* Value);
  // Takes out the entry added last under Key and gives its value; false
  // when there is none.
  bool Remove(Cardinal Key, void** Value = nullptr);
  // Takes out the entry added last under Key whose value is Value.
  bool RemoveEntry(Cardinal Key, const void* Value);
  bool GetValue(Cardinal Key, void*& Value) const;
  bool HasKey(Cardinal Key) const { return Find(Key) != nullptr; }
  void Clear();
  Integer Count() const { return static_cast<Integer>(FCount); }
  Cardinal BucketCount() const { return FBucketCount; }

  // Refills the key snapshot; returns how many keys it holds now.
  Integer RefreshKeys();
  // Key at Index of the snapshot; false outside what the last refresh stored.
  bool SnapshotKey(Integer Index, Cardinal& Key) const;

 private:
  struct Node {
    Node* Next;
    Cardinal Key;
    void* Value;
  };

  Node* Find(Cardinal Key) const;
  Node** Head(Cardinal Key) const { return &FBuckets[Key % FBucketCount]; }

  Cardinal FCount = 0;
  std::unique_ptr<Node*[]> FBuckets;
  TQnMemMng FNodes;
  Cardinal FBucketCount;
  std::unique_ptr<Cardinal[]> FKeys;  // made by the first refresh
  Integer FKeyCount = 0;
};

}  // namespace pollex
