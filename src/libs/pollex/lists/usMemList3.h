// Keyed list of copies of blocks of one size B, taken from a block pool of
// its own, with block files: B-byte records back to back in list order, a
// record's key in its first 4 bytes (little-endian), a trailing part shorter
// than B ignored on loading.
#pragma once

#include <memory>

#include "uPollex_Intf.h"
#include "uQnMemMng.h"
#include "usList3.h"
#include "usThreadSafe.h"

namespace pollex {

// Before Init the list holds nothing and drops what is added.
class TsMemList3 : public TIntfImpl<IsMemList3> {
 public:
  Integer GetCount() override { return FList ? FList->GetCount() : 0; }
  void* GetItem(Integer Index) override;
  void Init(Integer Size, Integer BlockSize) override;
  void SaveToFile(const char* FileName) override;
  void LoadFromFile(const char* FileName) override;
  // Len above B or below 0 raises EsSizeTooBig; nothing is stored. The
  // block is zero behind the Len bytes copied (all zero for nil Src).
  void Add(Cardinal Key, const void* Src, Integer Len) override;
  void Remove(Cardinal Key) override;
  Boolean GetValue(Cardinal Key, void*& Ptr) override;
  void Clear() override;
  Boolean HasKey(Cardinal Key) override { return FList && FList->HasKey(Key); }
  void Delete(Integer Index) override;

  Integer BlockSize() const { return FBlockSize; }

 private:
  TIntf<TsList3> FList;
  std::unique_ptr<TQnMemMng> FMem;
  Integer FBlockSize = 0;
};

class TsThreadSafeMemList3
    : public TsThreadSafeInit<IsThreadSafeMemList3, IsMemList3, TsMemList3, Integer, Integer> {};

}  // namespace pollex
