// The clock of every scene animation: duration, delay, direction, looping,
// pause, the eleven easing curves and the start by trigger. Subclasses say
// what a progress value means for their property in ApplyFrame.
//
// Running animations are advanced by one process-wide 33 ms timer on the
// GUI loop (TvgAniThread). Its clock is a 64-bit millisecond count taken
// from the timer's creation, so it neither freezes when the 32-bit tick
// count wraps nor loses precision with uptime.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "loop.h"
#include "types.h"
#include "vg_anitypes.h"
#include "vg_classes.h"
#include "vg_object.h"

// Value of an easing curve (t: time, b: start, c: change, d: duration).
double vgInterpolate(TvgInterpolationType AInterpolation, TvgAnimationType AType, double t, double b, double c,
                     double d);

class TvgAnimation : public TvgObject, public IvgAnimationNode {
  VG_CLASS(TvgAnimation)
 public:
  explicit TvgAnimation(TComponent* AOwner);
  ~TvgAnimation() override;

  // ---- Virtual operations ----
  // Applies the animated value for the current time; nothing here.
  virtual void ApplyFrame() {}
  void Start() override;
  void Stop() override;
  virtual void StopAtCurrent();
  void StartTrigger(TvgObject* AInstance, const AnsiString& ATrigger) override;
  void Loaded() override;

  // One step of the timer.
  void ProcessTick(Single time, Single deltaTime);
  // 0..1 (overshooting for the elastic and back curves) at the current time.
  Single EasedProgress() const {
    if (FDuration <= 0 || FDelayTime > 0) return 0;
    return static_cast<Single>(vgInterpolate(FInterpolation, FAnimationType, FTime, 0, 1, FDuration));
  }

  // ---- IvgAnimationNode ----
  IvgAnimationNode* AsAnimation() override { return this; }
  bool HasTrigger() const override { return !FTrigger.empty() || !FTriggerInverse.empty(); }
  bool Running() const final { return FRunning; }
  // The animation is freed (from the loop, never inside the timer's walk)
  // once it finishes.
  void FreeOnFinish() override;

  // ---- Properties ----
  TvgAnimationType AnimationType() const { return FAnimationType; }
  void SetAnimationType(TvgAnimationType v) { FAnimationType = v; }
  bool AutoReverse() const { return FAutoReverse; }
  void SetAutoReverse(bool v) { FAutoReverse = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  Single Delay() const { return FDelay; }
  void SetDelay(Single v) { FDelay = v; }
  Single Duration() const { return FDuration; }
  void SetDuration(Single v) { FDuration = v; }
  TvgInterpolationType Interpolation() const { return FInterpolation; }
  void SetInterpolation(TvgInterpolationType v) { FInterpolation = v; }
  bool Inverse() const { return FInverse; }
  void SetInverse(bool v) { FInverse = v; }
  bool HideOnFinish() const { return FHideOnFinish; }
  void SetHideOnFinish(bool v) { FHideOnFinish = v; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool v) { FLoop = v; }
  const AnsiString& Trigger() const { return FTrigger; }
  void SetTrigger(const AnsiString& v) { FTrigger = v; }
  const AnsiString& TriggerInverse() const { return FTriggerInverse; }
  void SetTriggerInverse(const AnsiString& v) { FTriggerInverse = v; }
  bool Pause() const { return FPause; }
  void SetPause(bool v) { FPause = v; }
  Single CurrentTime() const { return FTime; }

  TvgNotifyEvent OnProcess;
  TvgNotifyEvent OnFinish;

 protected:
  bool InDesign() const;
  void Finished();

  Single FDuration = 0.2f;
  Single FDelay = 0;
  Single FDelayTime = 0;
  Single FTime = 0;
  bool FInverse = false;
  AnsiString FTrigger;
  AnsiString FTriggerInverse;
  bool FLoop = false;
  bool FPause = false;
  bool FRunning = false;
  bool FHideOnFinish = false;
  TvgInterpolationType FInterpolation = vgInterpolationLinear;
  TvgAnimationType FAnimationType = vgAnimationIn;
  bool FEnabled = false;
  bool FAutoReverse = false;

 private:
  bool FFreeOnFinish = false;
};


// The process-wide animation timer.
class TvgAniThread {
 public:
  static constexpr std::uint32_t kInterval = 33;
  TvgAniThread();
  ~TvgAniThread();
  TvgAniThread(const TvgAniThread&) = delete;
  TvgAniThread& operator=(const TvgAniThread&) = delete;

  void Add(TvgAnimation* a);
  void Remove(TvgAnimation* a);
  bool Contains(const TvgAnimation* a) const;
  std::size_t Count() const { return FAniList.size(); }
  // Frees the animation later, outside any walk of the list.
  void DeferFree(TvgAnimation* a);
  void Forget(TvgAnimation* a);  // a pending animation that is going away
  std::size_t PendingFrees() const { return FFreeList.size(); }
  // One timer message.
  void DoSyncTimer();
  double Time() const { return FTime; }

 private:
  void FlushFrees();
  void ScheduleFlush();

  std::vector<TvgAnimation*> FAniList;  // running animations, not owned
  std::uint64_t FStartTime = 0;         // ms of the 64-bit tick at creation
  double FTime = 0;
  double FDeltaTime = 0;
  plat::TimerId FTimer = 0;
  std::vector<TvgAnimation*> FFreeList;  // finished self-freeing animations
  bool FInWalk = false;
  bool FFlushPosted = false;
  std::shared_ptr<bool> FAlive;
};

// The process-wide timer, or nullptr before the first start.
TvgAniThread* vgAniThread();
TvgAniThread& vgAniThreadCreate();
// Stops and frees the timer (end of the program, or a test switching loops).
void vgAniThreadFree();

// Sets a published property reached by a dotted path. The path is resolved
// once; later stores go straight to the property's setter.
class TvgPropAccessor {
 public:
  bool Bind(TPersistent& root, std::string_view path);
  bool Bound() const { return FInfo != nullptr; }
  bool SetFloat(double v) const {
    if (FInfo && FInfo->SetFloat) {
      FInfo->SetFloat(*FTarget, v);
      return true;
    }
    return SetFloatByValue(v);
  }
  bool SetInt(Int64 v) const;
  bool Set(const TvgValue& v) const;
  bool Get(TvgValue& out) const;
  const TvgPropInfo* Info() const { return FInfo; }

 private:
  TPersistent* FTarget = nullptr;
  const TvgPropInfo* FInfo = nullptr;
  bool SetFloatByValue(double v) const;
  mutable TvgValue FScratch;  // reused, so a store builds no value
};
