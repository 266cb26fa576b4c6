/*
 * Turns a picture into a soft copy of its own shape in one colour, in place. The setters limit
 * their values and ask the parent to update its effects when a value really changes. Radius and
 * Shift turn the settings into object units; GetRect and GetOffset use them for the larger area
 * and the object's place in it, and ProcessEffect scales them and hands them to vgShadowPixels.
 * The glow is the same effect with other starting values.
 */
#include "vg_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vg_bitmap.h"
#include "vg_types.h"

VG_CLASS_BEGIN(TvgShadowEffect, TvgEffect)
  P::Prop("Softness", &Self::Softness, &Self::SetSoftness).Default(0.3f),
  P::Prop("Distance", &Self::Distance, &Self::SetDistance).Default(3),
  P::Prop("Direction", &Self::Direction, &Self::SetDirection).Default(45),
  P::Prop("Opacity", &Self::Opacity, &Self::SetOpacity).Default(0.6f),
  P::Prop("ShadowColor", &Self::ShadowColor, &Self::SetShadowColor),
VG_CLASS_END

VG_CLASS_BEGIN(TvgGlowEffect, TvgShadowEffect)
  P::Prop("GlowColor", &Self::GlowColor, &Self::SetGlowColor),
VG_CLASS_END

namespace {
// At the default softness of 0.3 the blur reaches 3 units.
constexpr Single kPixelsPerSoftness = 10;
constexpr Single kMaxSoftness = 10;  // 100 pixels of blur at most

// One box pass of radius r along rows (or columns) of an alpha plane.
void BoxPass(std::vector<float>& a, int w, int h, int r, bool rows) {
  if (r <= 0) return;
  const int n = rows ? w : h, lines = rows ? h : w;
  std::vector<float> line(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  // The divisor is the full window even at the borders, so alpha fades there; r = 2 divides by 5.
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return rows ? a[static_cast<std::size_t>(l) * w + i] : a[static_cast<std::size_t>(i) * w + l];
    };
    for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = at(i);
    // A running sum over the window; outside the picture counts as empty.
    float sum = 0;
    // The sum starts as the window around sample 0, cut short when r reaches past the end of the
    // line.
    for (int i = 0; i <= std::min(r, n - 1); ++i) sum += line[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i) {
      // Results go to a second buffer, because the sum must still subtract unblurred samples.
      out[static_cast<std::size_t>(i)] = sum * scale;
      // Slides the window from i to i + 1: with r = 2 at i = 5, sample 8 enters and sample 3
      // leaves.
      if (i + r + 1 < n) sum += line[static_cast<std::size_t>(i + r + 1)];
      if (i - r >= 0) sum -= line[static_cast<std::size_t>(i - r)];
    }
    for (int i = 0; i < n; ++i) at(i) = out[static_cast<std::size_t>(i)];
  }
}

// Keeps the old value when the new one is NaN or infinite. Clamp lets NaN through, and NaN equals
// nothing, so the setters' test for no change would not stop it.
Single Finite(Single v, Single old) { return std::isfinite(v) ? v : old; }
}  // namespace

void vgShadowPixels(TvgBitmap& bitmap, Single radius, int dx, int dy, TvgColor color, Single opacity) {
  const int w = bitmap.Width(), h = bitmap.Height();
  std::uint32_t* px = bitmap.StartLine();
  if (!px || w <= 0 || h <= 0) return;
  std::vector<float> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(px[i] >> 24);
  // Three box passes of a third of the radius each way.
  const int r = std::max(0, static_cast<int>(std::lround(radius / 3)));
  // A radius of 3 gives r = 1, and three passes of it reach 3 pixels. A radius under 1.5 rounds to
  // 0 and leaves the shape sharp.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(a, w, h, r, true);
    BoxPass(a, w, h, r, false);
  }
  // The colour's own alpha multiplies the opacity: 0x80 at opacity 0.6 gives about 0.3.
  const float ca = static_cast<float>(color >> 24) / 255.0f * std::clamp(opacity, 0.0f, 1.0f);
  const float cr = static_cast<float>((color >> 16) & 0xFF), cg = static_cast<float>((color >> 8) & 0xFF),
              cb = static_cast<float>(color & 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Looks back to the source pixel that lands here: with dx = 2, column 5 takes column 3. A
      // source outside the picture counts as empty.
      const int sx = x - dx, sy = y - dy;
      float al = 0;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) al = a[static_cast<std::size_t>(sy) * w + sx] / 255.0f * ca;
      al = std::clamp(al, 0.0f, 1.0f);
      // Premultiplied: each channel carries the alpha.
      const auto ch = [al](float c) { return static_cast<std::uint32_t>(std::lround(c * al)); };
      px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(std::lround(al * 255)) << 24) |
                                                 (ch(cr) << 16) | (ch(cg) << 8) | ch(cb);
    }
  bitmap.BitmapChanged();
}

TvgShadowEffect::TvgShadowEffect(TComponent* AOwner) : TvgEffect(AOwner) {}

void TvgShadowEffect::Changed() {
  UpdateParentEffects();
}

void TvgShadowEffect::SetSoftness(Single Value) {
  // Limited before the comparison, so asking for 20 while already at 10 counts as no change.
  Value = std::clamp(Finite(Value, FSoftness), 0.0f, kMaxSoftness);
  if (Value == FSoftness) return;
  FSoftness = Value;
  Changed();
}

void TvgShadowEffect::SetDistance(Single Value) {
  Value = std::clamp(Finite(Value, FDistance), -1000.0f, 1000.0f);
  if (Value == FDistance) return;
  FDistance = Value;
  Changed();
}

void TvgShadowEffect::SetDirection(Single Value) {
  // Angles are not wrapped: 405 and 45 are different values that point the same way.
  Value = Finite(Value, FDirection);
  if (Value == FDirection) return;
  FDirection = Value;
  Changed();
}

void TvgShadowEffect::SetOpacity(Single Value) {
  Value = std::clamp(Finite(Value, FOpacity), 0.0f, 1.0f);
  if (Value == FOpacity) return;
  FOpacity = Value;
  Changed();
}

AnsiString TvgShadowEffect::ShadowColor() const { return vgColorToHexStr(FColor); }

void TvgShadowEffect::SetShadowColor(const AnsiString& Value) {
  const TvgColor c = vgParseColor(Value);
  if (c == FColor) return;
  FColor = c;
  Changed();
}

Single TvgShadowEffect::Radius() const { return FSoftness * kPixelsPerSoftness; }

// Degrees run from 0 at the right to 90 straight down. The default distance 3 at 45 gives 2.12 on
// each axis, rounded to (2, 2).
TvgPoint TvgShadowEffect::Shift() const {
  const Single rad = FDirection * vgPI / 180;
  return {std::round(FDistance * std::cos(rad)), std::round(FDistance * std::sin(rad))};
}

// The blur needs room on all four sides, the shift just on the side it moves to. With radius 3 and
// shift (2, 2), a rectangle from (0, 0) to (10, 10) becomes (-3, -3) to (15, 15).
TvgRect TvgShadowEffect::GetRect(const TvgRect& ARect) {
  const Single r = Radius();
  const TvgPoint d = Shift();
  return {ARect.Left - r + std::min<Single>(0, d.X), ARect.Top - r + std::min<Single>(0, d.Y),
          ARect.Right + r + std::max<Single>(0, d.X), ARect.Bottom + r + std::max<Single>(0, d.Y)};
}

// The distance from GetRect's corner to the object's own corner, so the two must change together.
// With radius 3, a shift of -2 in X gives 5.
TvgPoint TvgShadowEffect::GetOffset() {
  const Single r = Radius();
  const TvgPoint d = Shift();
  return {r - std::min<Single>(0, d.X), r - std::min<Single>(0, d.Y)};
}

void TvgShadowEffect::ProcessEffect(TvgCanvas*, TvgBitmap* Visual, Single Data) {
  if (!Visual) return;
  // Data scales object units to pixels: at 2, radius 3 becomes 6. A value that is not finite or
  // not positive counts as 1.
  const Single scale = std::isfinite(Data) && Data > 0 ? Data : 1;
  const TvgPoint d = Shift();
  vgShadowPixels(*Visual, Radius() * scale, static_cast<int>(std::lround(d.X * scale)),
                 static_cast<int>(std::lround(d.Y * scale)), FColor, FOpacity);
}

TvgGlowEffect::TvgGlowEffect(TComponent* AOwner) : TvgShadowEffect(AOwner) {
  // Distance 0 keeps the copy centred, so the blur of 4 units shows evenly all round. The fields
  // are set directly, so construction asks for no update.
  FSoftness = 0.4f;
  FDistance = 0;
  FOpacity = 0.9f;
  FColor = 0xFFFFD700u;
}
