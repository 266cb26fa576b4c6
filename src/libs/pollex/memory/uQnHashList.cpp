/*
 * Implements the bucket chains and the separate key snapshot. Adding, finding and removing start
 * at the chain head that Head picks for the key, and nodes come from and return to FNodes. The
 * values are stored as bare pointers and never freed here.
 */
#include "uQnHashList.h"

#include <algorithm>

namespace pollex {

TQnHashList::TQnHashList(Integer BucketCount)
    : FNodes(sizeof(Node)), FBucketCount(static_cast<Cardinal>(std::max<Integer>(BucketCount, 1))) {
  // FBuckets is declared before FBucketCount, so building it in the initializer list would read
  // the count before it is set.
  FBuckets = std::make_unique<Node*[]>(FBucketCount);  // zeroed: empty chains
}

// With 300 buckets, keys 7 and 307 share bucket 7, so searches compare the full key.
void TQnHashList::Add(Cardinal Key, void* Value) {
  auto* n = static_cast<Node*>(FNodes.GetMem(sizeof(Node)));
  Node** head = Head(Key);
  n->Next = *head;
  n->Key = Key;
  n->Value = Value;
  *head = n;
  ++FCount;
}

TQnHashList::Node* TQnHashList::Find(Cardinal Key) const {
  for (Node* n = *Head(Key); n; n = n->Next)
    if (n->Key == Key) return n;
  return nullptr;
}

bool TQnHashList::Remove(Cardinal Key, void** Value) {
  // link points at the pointer that leads to the node, so the head and later nodes are unlinked
  // the same way.
  for (Node** link = Head(Key); *link; link = &(*link)->Next) {
    Node* n = *link;
    if (n->Key != Key) continue;
    if (Value) *Value = n->Value;
    *link = n->Next;
    FNodes.FreeMem(n);
    --FCount;
    return true;
  }
  return false;
}

bool TQnHashList::RemoveEntry(Cardinal Key, const void* Value) {
  for (Node** link = Head(Key); *link; link = &(*link)->Next) {
    Node* n = *link;
    if (n->Key != Key || n->Value != Value) continue;
    *link = n->Next;
    FNodes.FreeMem(n);
    --FCount;
    return true;
  }
  return false;
}

bool TQnHashList::GetValue(Cardinal Key, void*& Value) const {
  const Node* n = Find(Key);
  if (!n) return false;
  Value = n->Value;
  return true;
}

void TQnHashList::Clear() {
  // The chains must be emptied too, or they would point into memory the pool has taken back.
  std::fill_n(FBuckets.get(), FBucketCount, nullptr);
  FNodes.Clear();
  FCount = 0;
}

Integer TQnHashList::RefreshKeys() {
  if (!FKeys) FKeys = std::make_unique<Cardinal[]>(FBucketCount);
  Cardinal k = 0;
  // Keys beyond the array's size are left out: 6 entries in 4 buckets give a snapshot of 4.
  for (Cardinal b = 0; b < FBucketCount && k < FBucketCount; ++b)
    for (const Node* n = FBuckets[b]; n && k < FBucketCount; n = n->Next) FKeys[k++] = n->Key;
  FKeyCount = static_cast<Integer>(k);
  return FKeyCount;
}

// Adding, removing and clearing do not touch the snapshot, so a key read here may already be gone.
bool TQnHashList::SnapshotKey(Integer Index, Cardinal& Key) const {
  if (Index < 0 || Index >= FKeyCount) return false;
  Key = FKeys[static_cast<Cardinal>(Index)];
  return true;
}

}  // namespace pollex
