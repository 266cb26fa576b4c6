/*
 * Draws numbers as rows of equal cells, one digit picture to a character. SetSkinFileName cuts the
 * strip into frames and takes the cell size from the first one; SetValue or SetNumberWidth then
 * sizes the object from that cell, so the skin has to come first. At paint time Text turns the
 * value into characters, StartX finds the left edge and DrawDigits places the pictures. The
 * animated classes and the clock own a Tv2FloatAni aimed at the property named "Value", whose
 * setter is SetValue.
 */
#include "uv2Num.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "uv2CustMng.h"

namespace {

// Frames 0 to 9 are the digits, so the index of a picture is the digit itself and the comma
// follows at index 10.
constexpr Integer kDigits = 10;
constexpr Integer kCommaFrame = 10;
constexpr Cardinal kAniNumInterver = 30;
constexpr Cardinal kClockInterver = 1000;
// Beyond this a double no longer holds whole cents; such values draw nothing.
constexpr double kMaxShown = 1e15;

// Thousands separated by ",", of a whole non-negative number.
std::string Grouped(long long v) {
  std::string digits = std::to_string(v), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: for 1849489 a comma goes in at i = 1 (6 left) and i = 4 (3
    // left), giving "1,849,489". The test i > 0 keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Length counts characters, commas included. Centred, 3 cells of 30 in a width of 200 start 55
// from the left; text wider than the object gives a negative offset and starts left of it.
Integer StartX(TAlignment a, const Tv2Base& o, Integer length, Integer digitWidth) {
  switch (a) {
    case taRightJustify: return o.Right() - length * digitWidth;
    case taCenter: return o.Left() + (o.Width() - length * digitWidth) / 2;
    default: return o.Left();
  }
}

// Digits (and commas) side by side from x0.
void DrawDigits(plat::TBitmap32& buf, Integer x0, Integer y, Integer w, const std::string& text,
                const std::vector<plat::TBitmap32>& digits, const plat::TBitmap32* comma) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A comma takes a full cell like a digit, which is what makes length * digitWidth in StartX
    // the true width of the row.
    const Integer x = x0 + Integer(i) * w;
    if (c == ',' && comma) buf.Draw(x, y, *comma);
    else if (c >= '0' && c <= '9') buf.Draw(x, y, digits[std::size_t(c - '0')]);
    else throw std::runtime_error(std::string("no picture for '") + c + "'");
  }
}

}  // namespace

// ---- Tv2Num -----------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Num, Tv2Base)
  P::Prop("Count", &Self::Count, &Self::SetCount),
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment),
  P::Prop("Value", &Self::Value, &Self::SetValue),
  P::Prop("IsCommaFormat", &Self::IsCommaFormat, &Self::SetIsCommaFormat),
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("IsPaintZero", &Self::IsPaintZero, &Self::SetIsPaintZero),
VG_CLASS_END

Tv2Num::Tv2Num(Tv2CustMng* AMng) : Tv2Base(AMng) {
  // The skin goes first because SetValue passes _Height on to SetHeight, and in design mode also
  // reckons the width from _Width.
  SetSkinFileName(u"b_number.png");
  SetValue(1849489);
}

// Pictures already cut stay as they are, but CommaMode reads the new count at once. Set Count
// before SkinFileName so that both agree.
void Tv2Num::SetCount(Integer v) {
  v2CheckFrameCount(v, "Count");
  FCount = v;
}

void Tv2Num::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  plat::TBitmap32 strip;
  const Tv2Load got = v2LoadSkin(*this, v, strip);
  // The new name is kept while the old pictures, cell size and FHasInited stay in use. Any other
  // result drops the old pictures first, so a strip that fails to load or gives fewer than ten
  // frames leaves FHasInited false.
  if (got == Tv2Load::Missing) return;
  _List.clear();
  (void)_Comma.SetSize(0, 0);
  FHasInited = false;
  if (got == Tv2Load::Loaded) {
    std::vector<plat::TBitmap32> frames = v2CutFrames(strip, FCount, 1);
    if (Integer(frames.size()) >= kDigits) {
      _Width = frames[0].Width;
      _Height = frames[0].Height;
      // The comma has to be moved out before resize cuts the list down to the ten digits.
      if (FCount == 11) _Comma = std::move(frames[kCommaFrame]);
      frames.resize(kDigits);
      _List = std::move(frames);
      FHasInited = true;
    }
  }
  Changed();
}

std::string Tv2Num::Text() const {
  if (!std::isfinite(FValue) || FValue < 0 || FValue >= kMaxShown) return {};
  // Tests the value before rounding: 0 gives no text unless IsPaintZero is set, while 0.4 still
  // shows "0".
  if (FValue == 0 && !FIsPaintZero) return {};
  if (CommaMode()) {
    // two decimals by the usual rounding, then cut
    const long long cents = std::llround(FValue * 100);
    return Grouped(cents / 100);
  }
  return std::to_string(static_cast<long long>(std::nearbyint(FValue)));
}

void Tv2Num::SetValue(double v) {
  FValue = v;
  // The width follows the value just with AutoSize or in design mode, and SetAutoSize itself
  // resizes nothing, so a change of it shows at the next SetValue. With cells of 30, "1,849,489"
  // is 9 cells and 270 wide.
  if (FAutoSize || v2InDesign(*this)) {
    std::string t;
    // Works on the absolute value, unlike Text, so a negative number gets a width with a cell for
    // its sign although Text gives nothing to draw. NaN, infinity and values from kMaxShown up
    // leave t empty and the width 0.
    if (std::isfinite(v) && std::abs(v) < kMaxShown) {
      const long long whole = static_cast<long long>(std::nearbyint(std::abs(v)));
      t = CommaMode() ? Grouped(std::llround(std::abs(v) * 100) / 100) : std::to_string(whole);
      if (v < 0) t.insert(t.begin(), '-');
    }
    SetWidth(Integer(t.size()) * _Width);
  }
  SetHeight(_Height);
  Changed();
}

void Tv2Num::DoPaint(plat::TBitmap32& Buffer) {
  // DrawDigits indexes the list by digit without a check of its own, so all ten pictures must be
  // there.
  if (!FHasInited || _List.size() < std::size_t(kDigits)) return;
  const std::string t = Text();
  if (t.empty()) return;
  DrawDigits(Buffer, StartX(fAlignment, *this, Integer(t.size()), _Width), Top(), _Width, t, _List,
             CommaMode() && !_Comma.Empty() ? &_Comma : nullptr);
}

void Tv2Num::DoDesignPaint(plat::TBitmap32& Buffer) {
  // Without pictures the designer still gets a frame with the object's name to see.
  if (!FHasInited) v2DrawDesignFrame(Buffer, DispRect(), Name());
  else DoPaint(Buffer);
}

// ---- Tv2FixedNum ------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2FixedNum, Tv2Base)
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
  P::Prop("NumberWidth", &Self::NumberWidth, &Self::SetNumberWidth),
  P::Prop("Value", &Self::Value, &Self::SetValue),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment),
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
VG_CLASS_END

Tv2FixedNum::Tv2FixedNum(Tv2CustMng* AMng) : Tv2Base(AMng) {
  // SetNumberWidth uses the cell size that the skin has just set, so this order matters.
  SetSkinFileName(u"num.png");
  SetNumberWidth(8);
  SetValue(9876);
}

void Tv2FixedNum::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  plat::TBitmap32 strip;
  const Tv2Load got = v2LoadSkin(*this, v, strip);
  if (got == Tv2Load::Missing) return;
  // Asks for ten frames, with no comma. An empty result clears FHasInited but leaves the last cell
  // size in place, so sizing still has numbers to work with.
  _List = got == Tv2Load::Loaded ? v2CutFrames(strip, kDigits, 1) : std::vector<plat::TBitmap32>{};
  FHasInited = !_List.empty();
  _Count = FHasInited ? kDigits : 0;
  if (FHasInited) {
    _Width = _List[0].Width;
    _Height = _List[0].Height;
  }
  Changed();
}

// Width depends on the number of places and not on the value: 8 places of 30 make 240. A new skin
// does not resize the object until this runs again.
void Tv2FixedNum::SetNumberWidth(Integer v) {
  FNumberWidth = v;
  if (FAutoSize) SetWidth(v * _Width);
  SetHeight(_Height);
}

void Tv2FixedNum::SetAutoSize(bool v) {
  FAutoSize = v;
  // Sends the current number of places through the setter again, so switching on resizes at once;
  // switching off leaves the width as it is.
  if (v) SetNumberWidth(FNumberWidth);
}

void Tv2FixedNum::SetValue(double v) {
  FValue = v;
  Changed();
}

std::string Tv2FixedNum::Text() const {
  if (!std::isfinite(FValue) || std::abs(FValue) >= kMaxShown) return {};
  std::string t = std::to_string(static_cast<long long>(std::nearbyint(FValue)));
  // 9876 with 8 places becomes "00009876"; 1234 with 3 places keeps all its digits. The comparison
  // comes first because the subtraction is unsigned and would wrap round for a longer text.
  if (Integer(t.size()) < FNumberWidth) t.insert(0, std::size_t(FNumberWidth) - t.size(), '0');
  return t;
}

void Tv2FixedNum::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  const std::string t = Text();
  if (t.empty()) return;
  DrawDigits(Buffer, StartX(fAlignment, *this, Integer(t.size()), _Width), Top(), _Width, t, _List, nullptr);
}

void Tv2FixedNum::DoDesignPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) v2DrawDesignFrame(Buffer, DispRect(), {});
  else DoPaint(Buffer);
}

// ---- with animations ----------------------------------------------------------------------

namespace {

// "Value" must match the name published in the property lists of Tv2Num and Tv2FixedNum. Start,
// end and step are left to whoever starts the animation.
std::unique_ptr<Tv2FloatAni> ValueAni(Tv2CustMng* mng, Tv2Base* self) {
  auto ani = std::make_unique<Tv2FloatAni>(mng);
  ani->SetParent(self);
  ani->SetPropertyName("Value");
  ani->SetActive(false);
  ani->SetIsLoop(false);
  ani->SetInterver(kAniNumInterver);
  return ani;
}

}  // namespace

VG_CLASS_BEGIN(Tv2AniNum, Tv2Num)
VG_CLASS_END

Tv2AniNum::Tv2AniNum(Tv2CustMng* AMng) : Tv2Num(AMng), _Ani(ValueAni(AMng, this)) {}
// Members go before the base class, so the animation is destroyed while the Tv2Num part it has as
// parent still exists.
Tv2AniNum::~Tv2AniNum() = default;

VG_CLASS_BEGIN(Tv2AniFixedNum, Tv2FixedNum)
VG_CLASS_END

Tv2AniFixedNum::Tv2AniFixedNum(Tv2CustMng* AMng) : Tv2FixedNum(AMng), _Ani(ValueAni(AMng, this)) {}
Tv2AniFixedNum::~Tv2AniFixedNum() = default;

VG_CLASS_BEGIN(Tv2NumClock, Tv2Num)
  P::Prop("Active", &Self::Active, &Self::SetActive),
VG_CLASS_END

Tv2NumClock::Tv2NumClock(Tv2CustMng* AMng) : Tv2Num(AMng), _Ani(std::make_unique<Tv2FloatAni>(AMng)) {
  // The interval, step and limits are left out here because SetActive sets them on each call
  // outside design mode.
  _Ani->SetParent(this);
  _Ani->SetPropertyName("Value");
  _Ani->SetActive(false);
  SetValue(15);
}

Tv2NumClock::~Tv2NumClock() = default;

void Tv2NumClock::SetActive(bool v) {
  FActive = v;
  // In design mode the flag is stored but the animation is left alone, so the shown value does not
  // run down.
  if (v2InDesign(*this)) return;
  _Ani->SetIsLoop(false);
  _Ani->SetEndValue(0);
  // Starts from the value shown now, so switching off and on again goes on from where it stopped.
  // A float holds whole numbers exactly up to 16777216.
  _Ani->SetStartValue(float(Value()));
  _Ani->SetInterver(kClockInterver);
  _Ani->SetStep(-1.0f);
  // Comes last, so that the animation starts with all its settings in place.
  _Ani->SetActive(v);
}
