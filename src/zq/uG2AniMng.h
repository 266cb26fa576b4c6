// Property animations of the gift effect: the manager keeps the pending
// animations and steps them all on one 100 ms timer; an integer animation
// moves a property linearly, a Boolean one sets it once after a delay.
// Properties are written by name as text, so any object with a class table
// (vg_classes.h) can be animated.
//
// Ownership: the manager owns its animations and frees each at the end of
// the tick in which it finished; the animated objects belong to the caller
// and must outlive the manager. Everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

class TPersistent;
class TsTimer;
class TG2AniMng;

class TG2AniBase {
 public:
  TG2AniBase(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, Integer Delay);
  virtual ~TG2AniBase() = default;
  TG2AniBase(const TG2AniBase&) = delete;
  TG2AniBase& operator=(const TG2AniBase&) = delete;

  // One tick of the manager's timer.
  virtual void Step() = 0;
  bool Done() const { return FDone; }

 protected:
  // Still inside the delay counted from creation (a negative delay never
  // waits).
  bool Waiting() const;
  // Writes the property's text and tells the manager something changed. A
  // property that cannot take it is logged and ends the animation.
  void WriteProp(std::u16string_view Value);

  TG2AniMng& FMng;
  TPersistent& FObj;
  std::string FPropName;
  Integer FDelay;
  std::uint64_t FCreateTick;  // 64-bit clock: no wrap between ticks
  bool FDone = false;
};

// Linear integer tween from Start to Target: the change per 100 ms tick is
// added to a 32-bit float, and the property is written whenever its rounded
// value (halves to even) changes. The tick whose value passes Target sets
// Target and ends; a value that lands exactly on Target is written again on
// that following tick.
class TG2AniInt final : public TG2AniBase {
 public:
  TG2AniInt(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, Integer Start, Integer Target,
            Integer Duration, Integer Delay);
  void Step() override;

  float Increment() const { return FIncrement; }
  float Current() const { return FCurrent; }

 private:
  Integer FDuration, FStart, FTarget;
  float FIncrement = 0;
  float FCurrent;
};

// Writes "True" or "False" once, on the first tick after its delay.
class TG2AniBool final : public TG2AniBase {
 public:
  TG2AniBool(TG2AniMng& Mng, TPersistent& Obj, std::string_view PropName, bool Value, Integer Delay);
  void Step() override;

 private:
  bool FValue;
};

class TG2AniMng {
 public:
  // Called after a tick that changed some property (at most ten times a
  // second); Sender is the manager.
  using TChangeEvent = std::function<void(TG2AniMng* Sender)>;
  // The animations' tick: every 100 ms, so a 5,000 ms tween takes 50 steps.
  static constexpr Cardinal kTickMs = 100;
  // Animations pending at once, far above what any effect file asks for;
  // those added beyond are dropped (logged once).
  static constexpr int kMaxAnimations = 20000;

  TG2AniMng();  // the timer runs from creation
  ~TG2AniMng();
  TG2AniMng(const TG2AniMng&) = delete;
  TG2AniMng& operator=(const TG2AniMng&) = delete;

  // Duration and Delay in ms; both count from now. An animation that would
  // pass kMaxAnimations is dropped.
  void AddInt(TPersistent& Obj, std::string_view PropName, Integer Start, Integer Target, Integer Duration,
              Integer Delay);
  void AddBool(TPersistent& Obj, std::string_view PropName, bool Value, Integer Delay);
  void SetOnChange(TChangeEvent Callback) { FOnChange = std::move(Callback); }
  // Animations still pending.
  int Count() const { return static_cast<int>(FList.size()); }

 private:
  friend class TG2AniBase;
  void Tick();
  void Changed() { FChanged = true; }
  // Room for one more animation; the first refusal is logged.
  bool HasRoom();

  std::unique_ptr<TsTimer> FTimer;
  std::vector<std::unique_ptr<TG2AniBase>> FList;
  bool FChanged = false;
  bool FFullReported = false;
  TChangeEvent FOnChange;
};
