// Animations and skin timers of the skinned objects, stepped by their
// manager's tick (every 50 ms) instead of window timers of their own.
//
// Tv2FloatAni steps a numeric published property of its parent object,
// addressed by name, from StartValue by Step towards EndValue. One that
// frees itself at its end (IsEndFree) must have been made with new.
//
// Ownership: the manager lists every animation and skin timer and frees
// those still listed when it goes; one freed earlier leaves the list itself.
// Animations are made by code and outlive the objects they animate: an
// animation whose parent is freed loses it and stops. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uv2Base.h"
#include "vg_classes.h"

class Tv2CustMng;

class Tv2AniBase : public TPersistent {
  VG_CLASS(Tv2AniBase)
 public:
  explicit Tv2AniBase(Tv2CustMng* AMng);
  // Interver is stored as given (without the floor of its writer).
  Tv2AniBase(Tv2CustMng* AMng, Tv2Base* AParent, Cardinal AInterver, bool AIsEndAutoFree, bool AIsLoop,
             bool AActive);
  ~Tv2AniBase() override;

  Cardinal LastTime() const { return FLastTime; }
  void SetLastTime(Cardinal v) { FLastTime = v; }
  bool Active() const { return FActive; }
  virtual void SetActive(bool v) { FActive = v; }
  // Null once the parent object has been freed.
  Tv2Base* Parent() const { return FParentLife.expired() ? nullptr : FParent; }
  virtual void SetParent(Tv2Base* v);
  // A parent was set and has been freed since.
  bool ParentLost() const { return FParent && FParentLife.expired(); }
  const Tv2NotifyEvent& OnLoop() const { return FOnLoop; }
  void SetOnLoop(Tv2NotifyEvent v) { FOnLoop = std::move(v); }
  Cardinal Interver() const { return FInterver; }
  // Values 0 to 15 are stored as 15: the tick is coarser anyway.
  void SetInterver(Cardinal v) { FInterver = v <= kMinInterver ? kMinInterver : v; }
  bool IsEndFree() const { return FIsEndFree; }
  void SetIsEndFree(bool v) { FIsEndFree = v; }
  bool IsLoop() const { return FIsLoop; }
  void SetIsLoop(bool v) { FIsLoop = v; }
  Tv2CustMng* Mng() const { return fMng; }

  // One step, called by the manager's tick when Interver has passed.
  virtual void DoLoop();

  std::weak_ptr<const void> Watch() const { return FLife.Watch(); }

 private:
  static constexpr Cardinal kMinInterver = 15;

  Cardinal FLastTime = 0;
  bool FActive = false;
  Tv2Base* FParent = nullptr;
  std::weak_ptr<const void> FParentLife;
  Tv2NotifyEvent FOnLoop;
  Cardinal FInterver = 0;
  bool FIsEndFree = false;
  bool FIsLoop = false;
  Tv2CustMng* fMng;
  Tv2Life FLife;
};

class Tv2FloatAni : public Tv2AniBase {
  VG_CLASS(Tv2FloatAni)
 public:
  explicit Tv2FloatAni(Tv2CustMng* AMng);
  ~Tv2FloatAni() override;

  float EndValue() const { return FEndValue; }
  void SetEndValue(float v) { FEndValue = v; }
  float StartValue() const { return FStartValue; }
  void SetStartValue(float v) { FStartValue = v; }
  const AnsiString& PropertyName() const { return FpropertyName; }
  void SetPropertyName(const AnsiString& v) { FpropertyName = v; }
  float Step() const { return FStep; }
  void SetStep(float v) { FStep = v; }
  Cardinal DelayTick() const { return FDelayTick; }
  void SetDelayTick(Cardinal v) { FDelayTick = v; }
  // The value last written.
  float Value() const { return fValue; }

  // Restarts at StartValue; activating starts the delay.
  void SetActive(bool v) override;
  // Writes the next value into the parent's property. A one-shot
  // animation that passes EndValue stops there and writes EndValue rounded
  // to an integer (freeing itself when IsEndFree); a looping one starts
  // again from StartValue once it reaches or passes EndValue.
  void DoLoop() override;

 private:
  float FEndValue = 0;
  float FStartValue = 0;
  AnsiString FpropertyName;
  float FStep = 1.0f;
  Cardinal FDelayTick = 0;
  float fValue = 0;
  Cardinal fActiveTick = 0;
};

// A timer driven by the manager's tick: fires OnTimer every Interval ms
// (to the tick's 50 ms), or on every tick when Interval is negative.
class Tv2SkinTimer : public TComponent {
 public:
  explicit Tv2SkinTimer(Tv2CustMng* AMng);
  ~Tv2SkinTimer() override;

  Integer Interval() const { return FInterver; }
  void SetInterval(Integer v) { FInterver = v; }
  bool Enabled() const { return FEnable; }
  // Restarts the interval: the next firing is a full interval away.
  void SetEnabled(bool v);
  const Tv2NotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(Tv2NotifyEvent v) { FOnTimer = std::move(v); }
  Cardinal LastTick() const { return fLastTick; }

  // The manager's step: fires when due at tick now.
  void Step(Cardinal now);

  std::weak_ptr<const void> Watch() const { return FLife.Watch(); }

 private:
  Tv2CustMng* fMng;
  Integer FInterver = 1000;
  bool FEnable = true;
  Tv2NotifyEvent FOnTimer;
  Cardinal fLastTick = 0;
  Tv2Life FLife;
};
