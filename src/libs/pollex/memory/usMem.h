// The block pool behind its interface, with its thread-safe wrapper.
#pragma once

#include <memory>

#include "uPollex_Intf.h"
#include "uQnMemMng.h"
#include "usThreadSafe.h"

namespace pollex {

// IsMem over one TQnMemMng made by Init. Before Init it hands out nothing.
class TsMem : public TIntfImpl<IsMem> {
 public:
  Integer GetFreeCount() override;
  Integer GetCount() override;
  void Init(Integer Size) override;
  void* GetMem(Integer Len) override;
  void FreeMem(void* P) override;
  void Clear() override;

 private:
  std::unique_ptr<TQnMemMng> FMem;
};

class TsThreadSafeMem : public TsThreadSafeInit<IsThreadSafeMem, IsMem, TsMem, Integer> {};

}  // namespace pollex
