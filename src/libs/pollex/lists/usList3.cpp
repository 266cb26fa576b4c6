/*
 * Pairs a hash with a linked list so that each stored item has one node in the list and one hash
 * entry pointing at that node. Adding fills the list first, since the hash needs the node's
 * address; removing takes the hash entry out before the node is freed.
 */
#include "usList3.h"

namespace pollex {

using TNode = TLinkList::TNode;

void TsList3::Init(Integer Size) {
  // Size sets the number of buckets, not a limit on items.
  FHash = std::make_unique<TQnHashList>(Size);
  FList = std::make_unique<TLinkList>();
}

void TsList3::CheckIndex(Integer Index) {
  // Before Init the count is 0, so this raises before FList is touched.
  if (Index < 0 || Index >= GetCount()) throw EsListGetItem(GetCount(), Index);
}

void* TsList3::GetItem(Integer Index) {
  CheckIndex(Index);
  return FList->NodeAt(Index)->Ptr;
}

void TsList3::Add(Cardinal Key, void* Ptr) {
  if (!FHash) return;
  TNode* n = FList->Add(Key, Ptr);
  try {
    FHash->Add(Key, n);
  } catch (...) {
    // Without its hash entry the node could not be found by key, so the append is undone.
    FList->Unlink(n);
    throw;
  }
}

bool TsList3::Take(Cardinal Key, void*& Ptr) {
  void* node;
  if (!FHash || !FHash->Remove(Key, &node)) return false;
  auto* n = static_cast<TNode*>(node);
  Ptr = n->Ptr;
  FList->Unlink(n);
  return true;
}

Boolean TsList3::Remove(Cardinal Key) {
  void* ptr;
  Take(Key, ptr);
  return true;
}

Boolean TsList3::GetValue(Cardinal Key, void*& Ptr) {
  void* node;
  if (!FHash || !FHash->GetValue(Key, node)) return false;
  Ptr = static_cast<TNode*>(node)->Ptr;
  return true;
}

void TsList3::Clear() {
  if (!FHash) return;
  FHash->Clear();
  FList->Clear();
}

void* TsList3::TakeAt(Integer Index) {
  CheckIndex(Index);
  TNode* n = FList->NodeAt(Index);
  void* ptr = n->Ptr;
  // Matching the node as well as the key picks the right entry when several items share a key.
  FHash->RemoveEntry(n->Key, n);
  FList->Unlink(n);
  return ptr;
}

void TsList3::Delete(Integer Index) {
  if (!FHash) return;
  TNode* n = FList->NodeAt(Index);  // logs an invalid index
  if (!n) return;
  FHash->RemoveEntry(n->Key, n);
  FList->Unlink(n);
}

}  // namespace pollex
