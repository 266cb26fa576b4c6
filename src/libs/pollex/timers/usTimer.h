// The window timer behind IsTimer: the shared GUI-loop timer (handler on the
// creating thread, never re-entered, what it raises logged and dropped),
// enabled at creation with an interval of 1000 ms. A refused timer raises
// plat::OutOfResourcesError("SetTimer Error EOutOfResources") from the
// setter that needed it.
#pragma once

#include <memory>

#include "uPollex_Intf.h"

class TsTimer;

namespace pollex {

class TsTimer : public TIntfImpl<IsTimer> {
 public:
  TsTimer();
  ~TsTimer() override;

  void SetEnabled(Boolean Value) override;
  Boolean GetEnabled() override;
  void SetInterval(Integer Value) override;
  Integer GetInterval() override;
  void SetOnTimer(TsTimerNotify Handler) override;

 private:
  std::unique_ptr<::TsTimer> FTimer;
  TsTimerNotify FHandler;
};

}  // namespace pollex
