#include "vg_aniindicator.h"

#include <algorithm>
#include <cmath>

#include "vg_canvas.h"

VG_CLASS_BEGIN(TvgAniIndicator, TvgVisualObject)
VG_CLASS_END

TvgAniIndicator::TvgAniIndicator(TComponent* AOwner) : TvgVisualObject(AOwner) {
  SetWidth(32);
  SetHeight(32);
}

void TvgAniIndicator::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  const TvgRect r = LocalRect();
  const Single side = std::min(r.Right - r.Left, r.Bottom - r.Top);
  if (!(side > 0)) return;
  // Dots of a fifth of the side on a ring touching the object's edge.
  const Single dot = side / 5, ring = (side - dot) / 2;
  const Single cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  cv->Fill()->SetStyle(vgBrushSolid);
  cv->Fill()->SetSolidColor(kDotColor);
  const Single opacity = AbsoluteOpacity();
  constexpr double kTurn = 6.283185307179586;
  for (int i = 0; i < kDots; ++i) {
    // Dot 0 at the top; the rest trail behind it, anticlockwise.
    const double a = -kTurn * i / kDots;
    const Single x = cx + Single(ring * std::sin(a)), y = cy - Single(ring * std::cos(a));
    const Single fade = 1.0f - 0.8f * Single(i) / kDots;
    cv->FillEllipse({x - dot / 2, y - dot / 2, x + dot / 2, y + dot / 2}, opacity * fade);
  }
}
