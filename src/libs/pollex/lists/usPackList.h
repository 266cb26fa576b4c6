// Keyed list of 1,520-byte packet records on a memory list.
#pragma once

#include "uPollex_Intf.h"
#include "usMemList3.h"
#include "usThreadSafe.h"

namespace pollex {

class TsPackList : public TIntfImpl<IsPackList> {
 public:
  static constexpr Integer BucketCount = 200;

  TsPackList();
  Integer GetCount() override { return FList->GetCount(); }
  Boolean GetPack(Integer Index, TsPackListItem* Dest) override;
  // Size above 1,500 or below 0 raises EsSizeTooBig; nothing is stored.
  void Add(Cardinal Tag, Cardinal Key, Cardinal IP, Word Port, const void* Data,
           Integer Size) override;
  void Delete(Integer Index) override { FList->Delete(Index); }
  void Clear() override { FList->Clear(); }
  Boolean HasKey(Cardinal Key) override { return FList->HasKey(Key); }
  Boolean GetPackByKey(Cardinal Key, TsPackListItem* Dest) override;
  void Remove(Cardinal Key) override { FList->Remove(Key); }

 private:
  TIntf<IsMemList3> FList;
};

class TsThreadSafesPackList : public TsThreadSafe<IsThreadSafePackList, IsPackList, TsPackList> {};

}  // namespace pollex
