// Numbers drawn from digit pictures: a strip of the glyphs 0 to 9 (and a
// comma as glyph 10 in an 11-glyph strip) side by side; the number object
// composes its value's text from them into its picture. TvgNumClock counts
// down once a second and may tick with a sound.
//
// Ownership: the clock owns its timer. GUI thread only.
#pragma once

#include <memory>

#include "uQuillet_Intf.h"
#include "vg_v4.h"

class TvgNum : public TvgImage4Base {
  VG_CLASS(TvgNum)
 public:
  // The widest zero padding a skin may ask for; a 64-bit value has at most
  // 19 digits.
  static constexpr Integer kMaxDigit = 32;

  explicit TvgNum(TComponent* AOwner);

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value);
  double Value() const { return FValue; }
  void SetValue(double Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v) { FAutoSize = v; }
  Integer Count() const { return FCount; }
  void SetCount(Integer Value);
  bool IsCommaFormat() const { return FIsCommaFormat; }
  void SetIsCommaFormat(bool Value);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  bool IsPaintZero() const { return FIsPaintZero; }
  void SetIsPaintZero(bool Value);
  Integer Digit() const { return FDigit; }
  void SetDigit(Integer Value);

  // The text the value shows as (digits, and commas in comma mode); empty
  // when the value cannot be shown.
  std::string ValueText() const;

  void Paint() override;
  void Assign2(TvgObject* Source) override;

 protected:
  // Builds the picture from the strip and the value.
  void InitPic();
  double FValue = 0;

 private:
  UnicodeString Fv4ResName;
  bool FAutoSize = false;
  Integer FCount = 10;
  bool FIsCommaFormat = false;
  TAlignment fAlignment = taCenter;
  bool FIsPaintZero = true;
  Integer FDigit = 0;
  Integer _Width = 30;
  [[maybe_unused]] Integer _Height = 30;  // kept with the glyph width, not used
  bool _HasInited = false;
};

class TvgNumClock : public TvgNum {
  VG_CLASS(TvgNumClock)
 public:
  explicit TvgNumClock(TComponent* AOwner);
  ~TvgNumClock() override;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  const AnsiString& Wav_Clock() const { return FWav_Clock; }
  void SetWav_Clock(const AnsiString& v) { FWav_Clock = v; }
  bool Wav_Enable() const { return FWav_Enable; }
  void SetWav_Enable(bool v) { FWav_Enable = v; }
  TvgNotifyEvent OnClock;

 private:
  void Tick(TsTimer* Sender);
  std::unique_ptr<TsTimer> _Timer;
  bool FActive = false;
  AnsiString FWav_Clock;
  bool FWav_Enable = false;
};
