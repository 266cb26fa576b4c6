// Doubly linked list of (key, pointer) items addressed by index.
//
// The list remembers the node its last positional access reached (Get,
// Insert, IndexOf, IndexOfNext), so walking the list one index at a time
// costs one step per call; any other index is reached from the nearest of
// the head, the tail and the remembered node. An index outside the list is
// logged as "Index out of Range" and the operation fails.
#pragma once

#include "uPollex_Intf.h"
#include "usThreadSafe.h"

namespace pollex {

class TLinkList {
 public:
  struct TNode {
    Cardinal Key;
    void* Ptr;
    TNode* Next;
    TNode* Prev;
  };

  TLinkList() = default;
  ~TLinkList() { Clear(); }
  TLinkList(const TLinkList&) = delete;
  TLinkList& operator=(const TLinkList&) = delete;

  Integer Count() const { return FCount; }
  // Appends at the tail and returns the new node.
  TNode* Add(Cardinal Key, void* Ptr);
  // Copies the item at Index; Item is left alone when Index is invalid.
  bool Get(Integer Index, TsLinkItem& Item);
  // Puts a new node before the node at Index, which stays remembered.
  bool Insert(const TsLinkItem& Item, Integer Index);
  // Unlinks and frees the node at Index; forgets the remembered node.
  bool Delete(Integer Index);
  // First node with Key from the head; -1 when none.
  Integer IndexOf(Cardinal Key);
  // Next node with Key after the remembered one; -1 when none or when no
  // node is remembered.
  Integer IndexOfNext(Cardinal Key);
  void Clear();

  // The node at Index (remembered from now on); nullptr, logged, when
  // Index is invalid.
  TNode* NodeAt(Integer Index);
  // Unlinks and frees a node of this list; forgets the remembered node.
  void Unlink(TNode* Node);

 private:
  void Remember(TNode* Node, Integer Index) {
    FCurrent = Node;
    FCurrentIndex = Index;
  }

  TNode* FHead = nullptr;
  TNode* FTail = nullptr;
  TNode* FCurrent = nullptr;  // the remembered node
  Integer FCurrentIndex = -1;
  Integer FCount = 0;
};

// IsLinkList over one TLinkList.
class TsLinkList : public TIntfImpl<IsLinkList> {
 public:
  void Get(Integer Index, TsLinkItem& Item) override { FList.Get(Index, Item); }
  Integer GetCount() override { return FList.Count(); }
  void Add(Cardinal Key, void* Ptr) override { FList.Add(Key, Ptr); }
  void Clear() override { FList.Clear(); }
  Boolean Insert(const TsLinkItem& Item, Integer Index) override {
    return FList.Insert(Item, Index);
  }
  Integer Delete(Integer Index) override { return FList.Delete(Index) ? 1 : 0; }
  Integer IndexOf(Cardinal Key) override { return FList.IndexOf(Key); }
  Integer IndexOfNext(Cardinal Key) override { return FList.IndexOfNext(Key); }

 private:
  TLinkList FList;
};

class TsThreadSafeLinkList : public TsThreadSafe<IsThreadSafeLinkList, IsLinkList, TsLinkList> {};

}  // namespace pollex
