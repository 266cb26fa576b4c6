// The busy indicator of the scene: a ring of dots fading round the circle,
// the strongest at the top. It draws one still picture; whoever wants it to
// turn turns the object (its RotateAngle), as TvgAniIndicator4 does on its
// timer. GUI thread only.
#pragma once

#include "vg_visual.h"

class TvgAniIndicator : public TvgVisualObject {
  VG_CLASS(TvgAniIndicator)
 public:
  explicit TvgAniIndicator(TComponent* AOwner);

  void Paint() override;

  // Dots on the ring, and their colour (the opacity falls round the ring
  // from the top, clockwise, so a turn reads as motion).
  static constexpr int kDots = 9;
  static constexpr TvgColor kDotColor = 0xFF505050u;
};
