/*
 * Shows a number by copying glyph cells from a picture strip into the object's own bitmap. The
 * TvgNum setters here store their value, call InitPic and ask for a repaint; InitPic takes the
 * characters from ValueText, places them by alignment and fills FBitmap, which Paint shows through
 * the base class. TvgNumClock drives the same path from a one-second timer: Tick lowers the value
 * through SetValue, then plays the sound and raises OnClock.
 */
#include "vg_v4num.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "loop.h"
#include "vg_function.h"
#include "vg_sceneintf.h"


VG_CLASS_BEGIN(TvgNum, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("V4PicCount", &Self::Count, &Self::SetCount).Default(10),
  P::Prop("Count", &Self::Count, &Self::SetCount).NotStored(),
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize).Default(false),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment).Default(taCenter),
  P::Prop("v4Alignment", &Self::Alignment, &Self::SetAlignment).NotStored(),
  P::Prop("Value", &Self::Value, &Self::SetValue),
  P::Prop("IsCommaFormat", &Self::IsCommaFormat, &Self::SetIsCommaFormat).Default(false),
  P::Prop("IsPaintZero", &Self::IsPaintZero, &Self::SetIsPaintZero).Default(true),
  P::Prop("Digit", &Self::Digit, &Self::SetDigit).Default(0),
VG_CLASS_END

VG_CLASS_BEGIN(TvgNumClock, TvgNum)
  P::Prop("Active", &Self::Active, &Self::SetActive).Default(false),
  P::Listed("OnClock", TvgPropKind::Event),
  P::Prop("Wav_Clock", &Self::Wav_Clock, &Self::SetWav_Clock),
  P::Prop("Wav_Enable", &Self::Wav_Enable, &Self::SetWav_Enable).Default(false),
VG_CLASS_END

namespace {
// Glyph of the comma in an 11-glyph strip.
constexpr Integer kCommaGlyph = 10;
// Values from here on do not fit a 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;
}  // namespace

TvgNum::TvgNum(TComponent* AOwner) : TvgImage4Base(AOwner) {}

// Rounds to a whole number, halves to the even side in the default rounding mode: 2.5 gives 2 and
// 3.5 gives 4.
std::string TvgNum::ValueText() const {
  if (!std::isfinite(FValue) || FValue < 0) return {};
  const double r = std::nearbyint(FValue);
  // Tested before the cast, because converting a double of 2^63 or more to std::int64_t is
  // undefined.
  if (r >= kInt64Limit) return {};
  std::string s = std::to_string(static_cast<std::int64_t>(r));
  // Padding wins over grouping: with FDigit 6 the value 1234 becomes 001234, without commas. A
  // longer number is not cut.
  if (FDigit > 0) {
    if (s.size() < std::size_t(FDigit)) s.insert(0, std::size_t(FDigit) - s.size(), '0');
  } else if (FCount == 11 && FIsCommaFormat) {
    std::string grouped;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // A comma goes in where the digits left are a multiple of three: 1234567 has 6 left at i = 1
      // and 3 left at i = 4, giving 1,234,567.
      if (i > 0 && (s.size() - i) % 3 == 0) grouped += ',';
      grouped += s[i];
    }
    s = grouped;
  }
  return s;
}

void TvgNum::InitPic() {
  TvgBitmap* strip = vgV4Picture(Fv4ResName);
  if (!strip) return;
  if (FValue < 0 || (FValue == 0 && !FIsPaintZero)) return;
  const std::string text = ValueText();
  if (text.empty()) return;  // NaN, infinite or beyond 64-bit integers
  if (FCount < 1) {
    vgV4Log(*this, "glyph count below 1, nothing built");
    return;
  }
  const Integer w = vgV4Round(FWidth), h = vgV4Round(FHeight);
  if (!vgV4SizeOk(w, h)) {
    vgV4Log(*this, "size out of range, nothing built");
    return;
  }
  _Width = strip->Width() / FCount;
  const Integer gh = strip->Height();
  // The picture keeps the size the object had: a new height shows from the
  // next build on.
  if (gh != h) SetHeight(Single(gh));
  // With 20-pixel glyphs, three digits and a width of 100 the row is 60, so x starts at 40 for
  // right and 20 for centred. Six digits centred start at -10, left of the picture.
  const double row = double(text.size()) * _Width;
  Integer x = 0;
  if (fAlignment == taRightJustify) x = vgV4Round(double(FWidth) - row);
  else if (fAlignment == taCenter) x = vgV4Round((double(FWidth) - row) / 2);
  const bool comma = FDigit <= 0 && FCount == 11 && FIsCommaFormat;
  auto compose = [&](TvgBitmap& pic) {
    for (char c : text) {
      Integer g = 0;
      if (c == ',' && comma) g = kCommaGlyph;
      else if (c >= '0' && c <= '9') g = c - '0';
      // A glyph the strip does not have is skipped, but x still moves on, so the other digits keep
      // their places.
      if (g < FCount) vgV4CopyRect(*strip, g * _Width, 0, _Width, gh, pic, x, 0);
      x += _Width;
    }
  };
  // The strip itself must not be reused as the target, since clearing it would wipe the glyphs
  // about to be copied.
  if (FBitmap->Width() == w && FBitmap->Height() == h && !FBitmap->Resource() && FBitmap->ResourceName().empty() &&
      strip != FBitmap.get()) {
    // A new value of the same size (the usual case of a counter): composed
    // in place, with the same pixels and notice as a fresh picture.
    std::fill_n(FBitmap->StartLine(), std::size_t(w) * std::size_t(h), 0u);
    compose(*FBitmap);
    FBitmap->SetNeedUpdate(true);
    FBitmap->BitmapChanged();
  } else {
    TvgBitmap pic(w, h);
    compose(pic);
    pic.BitmapChanged();
    FBitmap->Assign(&pic);
  }
  _HasInited = true;
}

void TvgNum::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetValue(double Value) {
  FValue = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetCount(Integer Value) {
  FCount = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetIsCommaFormat(bool Value) {
  FIsCommaFormat = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetIsPaintZero(bool Value) {
  FIsPaintZero = Value;
  InitPic();
  Repaint();
}

void TvgNum::SetDigit(Integer Value) {
  FDigit = std::clamp(Value, 0, kMaxDigit);
  InitPic();
  Repaint();
}

void TvgNum::Paint() {
  if (!_HasInited && InDesign()) {
    DrawDesignFrame();
    return;
  }
  TvgImage4Base::Paint();
}

void TvgNum::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  auto* s = dynamic_cast<TvgNum*>(Source);
  if (!s || s == this) return;
  Setv4ResName(s->Fv4ResName);
  SetCount(s->FCount);
  SetValue(s->FValue);
  SetDispRect(s->DispRect());
}

// ---- TvgNumClock -------------------------------------------------------------------------

TvgNumClock::TvgNumClock(TComponent* AOwner) : TvgNum(AOwner), _Timer(std::make_unique<TsTimer>()) {
  _Timer->SetEnabled(false);
  _Timer->SetInterval(1000);
  _Timer->SetOnTimer(plat::Method(this, &TvgNumClock::Tick));
  FValue = 10;
}

// The timer goes first, while the fields that Tick uses still exist.
TvgNumClock::~TvgNumClock() { _Timer.reset(); }

void TvgNumClock::SetActive(bool Value) {
  FActive = Value;
  if (!InDesign()) _Timer->SetEnabled(Value);
}

void TvgNumClock::Tick(TsTimer*) {
  // A start at 10 gives ten ticks, the last one showing 0; after that each tick returns here
  // without sound or event. The timer stays enabled, so a new positive value counts down again.
  if (!(FValue > 0)) return;
  SetValue(std::nearbyint(FValue - 1));
  const TvgLiveCheck live(this);
  if (!FWav_Clock.empty() && FWav_Enable && Scene()) Scene()->PlaySoundNow(FWav_Clock, 0, false);
  if (live.Alive() && OnClock) OnClock(this);
}
