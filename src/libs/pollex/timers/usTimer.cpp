#include "usTimer.h"

#include "loop.h"
#include "uQuillet_Intf.h"

namespace pollex {

namespace {

// Runs a setter of the shared timer, which may (re)start it on the loop.
template <class F>
void Restarting(F&& set) {
  try {
    set();
  } catch (const plat::OutOfResourcesError&) {
    throw plat::OutOfResourcesError("SetTimer Error EOutOfResources");
  }
}

}  // namespace

TsTimer::TsTimer() : FTimer(std::make_unique<::TsTimer>()) {}

TsTimer::~TsTimer() = default;

void TsTimer::SetEnabled(Boolean Value) {
  Restarting([&] { FTimer->SetEnabled(Value); });
}

Boolean TsTimer::GetEnabled() { return FTimer->GetEnabled(); }

void TsTimer::SetInterval(Integer Value) {
  Restarting([&] { FTimer->SetInterval(static_cast<Cardinal>(Value)); });
}

Integer TsTimer::GetInterval() { return static_cast<Integer>(FTimer->GetInterval()); }

void TsTimer::SetOnTimer(TsTimerNotify Handler) {
  FHandler = Handler;
  TsTimerProc proc;
  if (Handler.Code) {
    // The handler may release this timer: nothing here touches the object
    // once the handler has been called.
    proc = [this](::TsTimer*) {
      const TsTimerNotify h = FHandler;
      if (h.Code) h.Code(h.Self, this);
    };
  }
  Restarting([&] { FTimer->SetOnTimer(std::move(proc)); });
}

}  // namespace pollex
