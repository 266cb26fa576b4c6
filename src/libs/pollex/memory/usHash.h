// The hash behind its interface, with its thread-safe wrapper.
#pragma once

#include <memory>

#include "uPollex_Intf.h"
#include "uQnHashList.h"
#include "usThreadSafe.h"

namespace pollex {

// IsHash over one TQnHashList made by Init. Before Init it holds nothing and
// drops what is added.
class TsHash : public TIntfImpl<IsHash> {
 public:
  Integer GetCount() override { return FList ? FList->Count() : 0; }
  void Init(Integer Size) override;
  void Add(Cardinal Key, void* Value) override;
  Integer Remove(Cardinal Key) override;
  Boolean GetValue(Cardinal Key, void*& Value) override;
  void Clear() override;
  Boolean HasKey(Cardinal Key) override;
  Boolean GetValueByIndex(Integer Index, void*& Value) override;
  void RemoveByIndex(Integer Index) override;
  Boolean GetKey(Integer Index, Cardinal& Key) override;
  Integer RefreshKeys() override;

 private:
  std::unique_ptr<TQnHashList> FList;
};

class TsThreadSafeHash : public TsThreadSafeInit<IsThreadSafeHash, IsHash, TsHash, Integer> {};

}  // namespace pollex
