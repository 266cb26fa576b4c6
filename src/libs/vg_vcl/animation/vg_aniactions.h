// The system's own animation classes beside the standard ones: an integer
// property animation; one-shot delayed actions (set a Boolean, integer,
// string or enumeration property, play a sound, stop a sound) that act when
// they are freed once their delay and duration have passed; and the
// rotate-and-scale wobble.
//
// The delayed actions are created by name only, by the one-call helpers of
// the scene object (Animate2_SetBoolProp, Animate2_SetIntProp and the like,
// Sound_Play, Sound_Stop), which free them when they finish.
#pragma once

#include "vg_ani.h"

class TvgIntAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgIntAnimation)
 public:
  explicit TvgIntAnimation(TComponent* AOwner);
  void ApplyFrame() override;
  Integer StartValue() const { return FStartFloat; }
  void SetStartValue(Integer v) { FStartFloat = v; }
  Integer StopValue() const { return FStopFloat; }
  void SetStopValue(Integer v) { FStopFloat = v; }

 protected:
  void TakeCurrent() override;

 private:
  Integer FStartFloat = 0, FStopFloat = 0;
};

// The base of the delayed setters of a Boolean, integer, string or
// enumeration property: the target is found from the parent by the dotted
// path at the start, nothing changes while they run, and the value is
// written when they are freed (the one-call helpers free them when they
// finish). A stop forgets the target, so a stopped setter writes nothing; so
// does a path that names no property of the right kind.
class TvgPropSet : public TvgAnimation {
  VG_CLASS(TvgPropSet)
 public:
  using TvgAnimation::TvgAnimation;
  void Start() override;
  void Stop() override;
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }

 protected:
  // For the destructors: sets the target's property, when it is of kind k1
  // or k2, to value, unless the scene is gone or going.
  void WriteOnFree(TvgPropKind k1, TvgPropKind k2, const TvgValue& value);
  AnsiString FPropertyName;
  TvgAniTarget FTarget;
};

class TvgBoolPropSet : public TvgPropSet {
  VG_CLASS(TvgBoolPropSet)
 public:
  using TvgPropSet::TvgPropSet;
  ~TvgBoolPropSet() override;
  bool StopValue() const { return FStopFloat; }
  void SetStopValue(bool v) { FStopFloat = v; }

 private:
  bool FStopFloat = false;
};

class TvgIntPropSet : public TvgPropSet {
  VG_CLASS(TvgIntPropSet)
 public:
  explicit TvgIntPropSet(TComponent* AOwner);
  ~TvgIntPropSet() override;
  // Takes the current value into StartValue with StartFromCurrent.
  void Start() override;
  Integer StartValue() const { return FStartValue; }
  void SetStartValue(Integer v) { FStartValue = v; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool v) { FStartFromCurrent = v; }
  Integer StopValue() const { return FStopValue; }
  void SetStopValue(Integer v) { FStopValue = v; }

 private:
  Integer FStartValue = 0, FStopValue = 0;
  bool FStartFromCurrent = false;
};

class TvgStringPropSet : public TvgPropSet {
  VG_CLASS(TvgStringPropSet)
 public:
  using TvgPropSet::TvgPropSet;
  ~TvgStringPropSet() override;
  const UnicodeString& StopValue() const { return FStopValue; }
  void SetStopValue(const UnicodeString& v) { FStopValue = v; }

 private:
  UnicodeString FStopValue;
};

// StopValue names a value of the property's enumeration; a Boolean takes
// "True" or "False".
class TvgEnumPropSet : public TvgPropSet {
  VG_CLASS(TvgEnumPropSet)
 public:
  using TvgPropSet::TvgPropSet;
  ~TvgEnumPropSet() override;
  const AnsiString& StopValue() const { return FStopValue; }
  void SetStopValue(const AnsiString& v) { FStopValue = v; }

 private:
  AnsiString FStopValue;
};

// The file a delayed sound acts on: as given when it exists, else in the
// program folder; empty when neither exists.
AnsiString vgDelayedSoundFile(const AnsiString& name);

class TvgSoundDelayPlay : public TvgAnimation {
  VG_CLASS(TvgSoundDelayPlay)
 public:
  using TvgAnimation::TvgAnimation;
  // Plays the sound through the parent's scene.
  ~TvgSoundDelayPlay() override;
  bool IsLoop() const { return FIsLoop; }
  void SetIsLoop(bool v) { FIsLoop = v; }
  Integer Vol() const { return FVol; }
  void SetVol(Integer v) { FVol = v; }
  const AnsiString& SoundFileName() const { return FSoundFileName; }
  void SetSoundFileName(const AnsiString& v) { FSoundFileName = v; }

 private:
  AnsiString FSoundFileName;
  bool FIsLoop = false;
  Integer FVol = 0;
};

class TvgSoundDelayStop : public TvgAnimation {
  VG_CLASS(TvgSoundDelayStop)
 public:
  using TvgAnimation::TvgAnimation;
  // Stops the sound through the parent's scene.
  ~TvgSoundDelayStop() override;
  const AnsiString& SoundFileName() const { return FSoundFileName; }
  void SetSoundFileName(const AnsiString& v) { FSoundFileName = v; }

 private:
  AnsiString FSoundFileName;
};

// Wobbles its visual parent: every Interver / 4 ms a step alternately
// shrinks it to ScaleMin (about its centre) and restores it, and swings it
// -A → 0 → A → 0 → -A (A = AngleMax; signs swapped with AngleNegative),
// each move a float animation of Interver / 4 ms less 100 ms.
class TvgRotaScaleAnimation : public TvgAnimation {
  VG_CLASS(TvgRotaScaleAnimation)
 public:
  explicit TvgRotaScaleAnimation(TComponent* AOwner);
  void Start() override;
  void Stop() override;
  void ApplyFrame() override;
  Integer Interver() const { return FInterver; }
  void SetInterver(Integer v) { FInterver = v; }
  Single ScaleMin() const { return FScaleMin; }
  void SetScaleMin(Single v) { FScaleMin = v; }
  Single AngleMax() const { return FAngleMax; }
  void SetAngleMax(Single v) { FAngleMax = v; }
  bool AngleNegative() const { return FAngleNegative; }
  void SetAngleNegative(bool v) { FAngleNegative = v; }
  Integer Steps() const { return FTag5; }

 private:
  TvgVisualObject* FInstance = nullptr;
  std::uint64_t FLastTick = 0;  // 64-bit animation clock of the last step
  bool FStepped = false;        // a step ran since the start
  Integer FInterver = 800;
  Integer FTag5 = 0;
  Single FScaleMin = 0.75f;
  Single FAngleMax = 45.0f;
  bool FAngleNegative = false;
  Integer _x = 0, _y = 0, _cx = 0, _cy = 0, _w = 0, _h = 0;
};
