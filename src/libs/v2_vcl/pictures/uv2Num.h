// Numbers drawn with digit pictures: a non-negative number with optional
// thousands separators from a strip of ten digits and a comma, an integer
// with leading zeros, a count-down by one per second, and the two with a
// float animation on their value.
//
// The text of a number never depends on the locale: "," groups thousands
// and the plain form rounds halves to even (2.5 shows 2, 3.5 shows 4).
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "bitmap32.h"
#include "uv2Ani.h"
#include "uv2Base.h"
#include "uv2Paint.h"

class Tv2Num : public Tv2Base {
  VG_CLASS(Tv2Num)
 public:
  explicit Tv2Num(Tv2CustMng* AMng);

  // Frames in the strip, at least 1; the next SkinFileName uses it.
  Integer Count() const { return FCount; }
  void SetCount(Integer v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v) { FAutoSize = v; }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v) { fAlignment = v; }
  double Value() const { return FValue; }
  void SetValue(double v);
  bool IsCommaFormat() const { return FIsCommaFormat; }
  void SetIsCommaFormat(bool v) { FIsCommaFormat = v; }
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  bool IsPaintZero() const { return FIsPaintZero; }
  void SetIsPaintZero(bool v) { FIsPaintZero = v; }

  bool HasInited() const { return FHasInited; }
  Integer DigitWidth() const { return _Width; }
  // The characters drawn for the value; empty when nothing is drawn.
  std::string Text() const;

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  bool CommaMode() const { return FCount == 11 && FIsCommaFormat; }
  std::vector<plat::TBitmap32> _List;
  plat::TBitmap32 _Comma;
  Integer _Width = 30, _Height = 30;
  double FValue = 0;
  bool FHasInited = false;
  TAlignment fAlignment = taLeftJustify;
  UnicodeString FSkinFileName;
  bool FAutoSize = false;
  Integer FCount = 11;
  bool FIsCommaFormat = true;
  bool FIsPaintZero = false;
};

class Tv2FixedNum : public Tv2Base {
  VG_CLASS(Tv2FixedNum)
 public:
  explicit Tv2FixedNum(Tv2CustMng* AMng);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  Integer NumberWidth() const { return FNumberWidth; }
  void SetNumberWidth(Integer v);
  double Value() const { return FValue; }
  void SetValue(double v);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v) { fAlignment = v; }
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);

  bool HasInited() const { return FHasInited; }
  // The value rounded (half to even), zero-padded to NumberWidth.
  std::string Text() const;

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  std::vector<plat::TBitmap32> _List;
  Integer _Count = 0;
  Integer _Width = 30, _Height = 30;
  double FValue = 0;
  bool FHasInited = false;
  TAlignment fAlignment = taLeftJustify;
  UnicodeString FSkinFileName;
  Integer FNumberWidth = 8;
  bool FAutoSize = false;
};

// A float animation on Value, made inactive; the owner may start it.
class Tv2AniNum : public Tv2Num {
  VG_CLASS(Tv2AniNum)
 public:
  explicit Tv2AniNum(Tv2CustMng* AMng);
  ~Tv2AniNum() override;
  Tv2FloatAni& Ani() { return *_Ani; }

 private:
  std::unique_ptr<Tv2FloatAni> _Ani;
};

class Tv2AniFixedNum : public Tv2FixedNum {
  VG_CLASS(Tv2AniFixedNum)
 public:
  explicit Tv2AniFixedNum(Tv2CustMng* AMng);
  ~Tv2AniFixedNum() override;
  Tv2FloatAni& Ani() { return *_Ani; }

 private:
  std::unique_ptr<Tv2FloatAni> _Ani;
};

// Counts Value down by one a second to 0 while Active.
class Tv2NumClock : public Tv2Num {
  VG_CLASS(Tv2NumClock)
 public:
  explicit Tv2NumClock(Tv2CustMng* AMng);
  ~Tv2NumClock() override;

  bool Active() const { return FActive; }
  void SetActive(bool v);

 private:
  bool FActive = false;
  std::unique_ptr<Tv2FloatAni> _Ani;
};
