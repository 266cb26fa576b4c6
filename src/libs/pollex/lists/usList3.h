// Keyed list: every item sits in a hash for lookup by key and in a linked
// list for order.
//
// The hash maps a key to the item's list node, so an item found by key is
// unlinked without walking the list, and removing by key or by index always
// takes one and the same (key, pointer) item out of both.
#pragma once

#include <memory>

#include "uLinkList.h"
#include "uPollex_Intf.h"
#include "uQnHashList.h"
#include "usThreadSafe.h"

namespace pollex {

// Before Init the list holds nothing and drops what is added.
class TsList3 : public TIntfImpl<IsList3> {
 public:
  Integer GetCount() override { return FHash ? FHash->Count() : 0; }
  void* GetItem(Integer Index) override;
  void Init(Integer Size) override;
  void Add(Cardinal Key, void* Ptr) override;
  Boolean Remove(Cardinal Key) override;
  Boolean GetValue(Cardinal Key, void*& Ptr) override;
  void Clear() override;
  Boolean HasKey(Cardinal Key) override { return FHash && FHash->HasKey(Key); }
  void Delete(Integer Index) override;

  // Takes out the item added last under Key and gives its pointer.
  bool Take(Cardinal Key, void*& Ptr);
  // Takes out the item at Index and gives its pointer; raises EsListGetItem
  // when Index is invalid.
  void* TakeAt(Integer Index);

 private:
  void CheckIndex(Integer Index);

  std::unique_ptr<TQnHashList> FHash;  // key -> list node
  std::unique_ptr<TLinkList> FList;
};

class TsThreadSafeList3
    : public TsThreadSafeInit<IsThreadSafeList3, IsList3, TsList3, Integer> {};

}  // namespace pollex
