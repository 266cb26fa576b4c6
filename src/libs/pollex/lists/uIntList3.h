// Set of integers in the order they were added, on a memory list of 4-byte
// blocks keyed by the value itself.
#pragma once

#include "uPollex_Intf.h"
#include "usMemList3.h"
#include "usThreadSafe.h"

namespace pollex {

class TIntList3 : public TIntfImpl<IsIntList3> {
 public:
  static constexpr Integer BucketCount = 300;

  TIntList3();
  Integer GetItem(Integer Index) override;
  void Add(Integer Value) override;
  void Remove(Integer Value) override { FList->Remove(static_cast<Cardinal>(Value)); }
  void Delete(Integer Index) override { FList->Delete(Index); }
  Boolean HasKey(Integer Value) override { return FList->HasKey(static_cast<Cardinal>(Value)); }
  Integer GetCount() override { return FList->GetCount(); }

 private:
  TIntf<IsMemList3> FList;
};

class TThreadSafeIntList3 : public TsThreadSafe<IsThreadSafeIntList3, IsIntList3, TIntList3> {};

}  // namespace pollex
