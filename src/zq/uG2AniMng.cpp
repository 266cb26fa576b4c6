#include "uG2AniMng.h"

#include <cmath>
#include <string>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_classes.h"

namespace {

// Round to the nearest integer, halves to the even one (the default
// rounding mode).
Int64 RoundHalfEven(float v) { return static_cast<Int64>(std::nearbyint(v)); }

UnicodeString DecimalText(Int64 v) {
  const std::string s = std::to_string(v);
  return UnicodeString(s.begin(), s.end());
}

}  // namespace

// ===== TG2AniBase ===========================================================

TG2AniBase::TG2AniBase(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, Integer Delay)
    : FMng(Mng), FObj(Obj), FPropName(PropName), FDelay(Delay), FCreateTick(plat::GetTickCount64()) {}

bool TG2AniBase::Waiting() const {
  return FDelay >= 0 && plat::GetTickCount64() - FCreateTick < static_cast<std::uint64_t>(FDelay);
}

void TG2AniBase::WriteProp(std::u16string_view Value) {
  if (SetPropByName(FObj, FPropName, Value)) {
    FMng.Changed();
    return;
  }
  // A property that does not exist or cannot take the value would fail on
  // every tick: said once, and the animation ends.
  plat::LogLine("TG2Ani: cannot set " + FPropName + " of " + std::string(FObj.ClassName()) + " to " +
                plat::ToUtf8(Value));
  FDone = true;
}

// ===== TG2AniInt ============================================================

TG2AniInt::TG2AniInt(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, Integer Start,
                     Integer Target, Integer Duration, Integer Delay)
    : TG2AniBase(Mng, Obj, PropName, Delay),
      FDuration(Duration),
      FStart(Start),
      FTarget(Target),
      FCurrent(static_cast<float>(Start)) {
  // The change per tick: the distance over the number of 100 ms ticks in
  // the duration. Without a positive duration there is no step to take.
  if (Duration > 0)
    FIncrement = static_cast<float>((static_cast<double>(Target) - Start) / (Duration / 1000.0 * 10.0));
}

void TG2AniInt::Step() {
  if (FDone || Waiting()) return;
  if (FDuration <= 0) {
    // Nothing to spread over: the target at once.
    FCurrent = static_cast<float>(FTarget);
    FDone = true;
    WriteProp(DecimalText(FTarget));
    return;
  }
  const Int64 r0 = RoundHalfEven(FCurrent);
  FCurrent = FCurrent + FIncrement;
  const Int64 r1 = RoundHalfEven(FCurrent);
  if (r0 == r1) return;
  // Passing the target ends the tween on the target itself.
  const float target = static_cast<float>(FTarget);
  if ((FTarget > FStart && FCurrent > target) || (FTarget < FStart && FCurrent < target)) {
    FCurrent = target;
    FDone = true;
  }
  WriteProp(DecimalText(RoundHalfEven(FCurrent)));
}

// ===== TG2AniBool ===========================================================

TG2AniBool::TG2AniBool(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, bool Value, Integer Delay)
    : TG2AniBase(Mng, Obj, PropName, Delay), FValue(Value) {}

void TG2AniBool::Step() {
  if (FDone || Waiting()) return;
  FDone = true;
  WriteProp(FValue ? u"True" : u"False");
}

// ===== TG2AniMng ============================================================

TG2AniMng::TG2AniMng() : FTimer(std::make_unique<TsTimer>()) {
  FTimer->SetInterval(kTickMs);
  FTimer->SetOnTimer([this](TsTimer*) { Tick(); });
  FTimer->SetEnabled(true);
}

TG2AniMng::~TG2AniMng() {
  FTimer.reset();
  while (!FList.empty()) FList.pop_back();
}

bool TG2AniMng::HasRoom() {
  if (FList.size() < static_cast<std::size_t>(kMaxAnimations)) return true;
  if (!FFullReported)
    plat::LogLine("TG2AniMng: more than " + std::to_string(kMaxAnimations) +
                  " animations pending at once; the others are dropped");
  FFullReported = true;
  return false;
}

void TG2AniMng::AddInt(TPersistent& Obj, std::string_view PropName, Integer Start, Integer Target,
                       Integer Duration, Integer Delay) {
  if (!HasRoom()) return;
  FList.push_back(std::make_unique<TG2AniInt>(*this, Obj, PropName, Start, Target, Duration, Delay));
}

void TG2AniMng::AddBool(TPersistent& Obj, std::string_view PropName, bool Value, Integer Delay) {
  if (!HasRoom()) return;
  FList.push_back(std::make_unique<TG2AniBool>(*this, Obj, PropName, Value, Delay));
}

void TG2AniMng::Tick() {
  FChanged = false;
  for (std::size_t i = 0; i < FList.size(); ++i) FList[i]->Step();
  // The finished ones go in one pass, the others keep their order.
  std::erase_if(FList, [](const std::unique_ptr<TG2AniBase>& a) { return a->Done(); });
  if (FChanged && FOnChange) FOnChange(this);
}
