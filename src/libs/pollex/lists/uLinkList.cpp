/*
 * Keeps the chain of nodes, its count and one remembered position in step. Positional calls go
 * through NodeAt, which moves the remembered position, while key searches walk the chain and move
 * it only on a hit. A change that shifts or frees nodes must also correct or forget that position.
 */
#include "uLinkList.h"

#include <cstdlib>

#include "log.h"

namespace pollex {

TLinkList::TNode* TLinkList::Add(Cardinal Key, void* Ptr) {
  auto* n = new TNode{Key, Ptr, nullptr, FTail};
  if (FTail) FTail->Next = n;
  else FHead = n;
  // Appending shifts no index, so the remembered position stays valid.
  FTail = n;
  ++FCount;
  return n;
}

TLinkList::TNode* TLinkList::NodeAt(Integer Index) {
  if (Index < 0 || Index >= FCount) {
    plat::LogLine("Index out of Range");
    return nullptr;
  }
  // Start from whichever known node is nearest.
  TNode* n = FHead;
  Integer at = 0;
  // With 10 items and Index 7 the tail is 2 steps away and the head 7, so the walk starts at the
  // tail; a remembered node at 6 would then win with 1 step.
  if (FCount - 1 - Index < Index - at) {
    n = FTail;
    at = FCount - 1;
  }
  if (FCurrent && std::abs(Index - FCurrentIndex) < std::abs(Index - at)) {
    n = FCurrent;
    at = FCurrentIndex;
  }
  for (; at < Index; ++at) n = n->Next;
  for (; at > Index; --at) n = n->Prev;
  Remember(n, Index);
  return n;
}

bool TLinkList::Get(Integer Index, TsLinkItem& Item) {
  const TNode* n = NodeAt(Index);
  if (!n) return false;
  Item.Key = n->Key;
  Item.Ptr = n->Ptr;
  return true;
}

bool TLinkList::Insert(const TsLinkItem& Item, Integer Index) {
  TNode* at = NodeAt(Index);
  if (!at) return false;
  auto* n = new TNode{Item.Key, Item.Ptr, at, at->Prev};
  if (at->Prev) at->Prev->Next = n;
  else FHead = n;
  at->Prev = n;
  ++FCount;
  // The new node took Index, so the old one now sits one place further.
  Remember(at, Index + 1);
  return true;
}

void TLinkList::Unlink(TNode* Node) {
  if (Node->Prev) Node->Prev->Next = Node->Next;
  else FHead = Node->Next;
  if (Node->Next) Node->Next->Prev = Node->Prev;
  else FTail = Node->Prev;
  delete Node;
  --FCount;
  // The remembered node may be the one just freed, or its index may have shifted.
  Remember(nullptr, -1);
}

bool TLinkList::Delete(Integer Index) {
  TNode* n = NodeAt(Index);
  if (!n) return false;
  Unlink(n);
  return true;
}

Integer TLinkList::IndexOf(Cardinal Key) {
  Integer i = 0;
  for (TNode* n = FHead; n; n = n->Next, ++i) {
    if (n->Key != Key) continue;
    Remember(n, i);
    return i;
  }
  return -1;
}

// A miss leaves the remembered node alone, so asking again searches the same stretch.
Integer TLinkList::IndexOfNext(Cardinal Key) {
  if (!FCurrent) return -1;
  Integer i = FCurrentIndex + 1;
  for (TNode* n = FCurrent->Next; n; n = n->Next, ++i) {
    if (n->Key != Key) continue;
    Remember(n, i);
    return i;
  }
  return -1;
}

void TLinkList::Clear() {
  for (TNode* n = FHead; n;) {
    TNode* next = n->Next;
    delete n;
    n = next;
  }
  FHead = FTail = nullptr;
  FCount = 0;
  Remember(nullptr, -1);
}

}  // namespace pollex
