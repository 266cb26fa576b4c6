// The shadow and glow effects the skins place under pictures and cells: a
// soft copy of the object's shape in one colour, drawn under the object,
// moved by Distance in Direction (the shadow) or around it (the glow).
// Softness sets the blur (ten pixels per unit); a trigger such as
// "IsMouseOver=true" switches the effect with its parent's state.
#pragma once

#include "vg_effect.h"

class TvgCanvas;

// Blurs the alpha of a premultiplied ARGB picture by `radius` pixels (three
// box passes each way, close to a gaussian), moves it by (dx, dy) and fills
// it with `color` at `opacity`. Exposed for the tests.
void vgShadowPixels(TvgBitmap& bitmap, Single radius, int dx, int dy, TvgColor color, Single opacity);

class TvgShadowEffect : public TvgEffect {
  VG_CLASS(TvgShadowEffect)
 public:
  explicit TvgShadowEffect(TComponent* AOwner);

  TvgRect GetRect(const TvgRect& ARect) override;
  TvgPoint GetOffset() override;
  void ProcessEffect(TvgCanvas* Canvas, TvgBitmap* Visual, Single Data) override;

  Single Softness() const { return FSoftness; }
  void SetSoftness(Single Value);
  Single Distance() const { return FDistance; }
  void SetDistance(Single Value);
  Single Direction() const { return FDirection; }
  void SetDirection(Single Value);
  Single Opacity() const { return FOpacity; }
  void SetOpacity(Single Value);
  AnsiString ShadowColor() const;
  void SetShadowColor(const AnsiString& Value);

 protected:
  // The blur's reach and the shift, in the object's units.
  Single Radius() const;
  TvgPoint Shift() const;
  void Changed();

  Single FSoftness = 0.3f, FDistance = 3, FDirection = 45, FOpacity = 0.6f;
  TvgColor FColor = 0xFF000000u;
};

class TvgGlowEffect : public TvgShadowEffect {
  VG_CLASS(TvgGlowEffect)
 public:
  explicit TvgGlowEffect(TComponent* AOwner);

  AnsiString GlowColor() const { return ShadowColor(); }
  void SetGlowColor(const AnsiString& Value) { SetShadowColor(Value); }
};
