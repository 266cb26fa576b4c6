/*
 * Draws one straight stroke whose end points follow from the line type and the object's current
 * size.
 */
#include "vg_line.h"

// The names stand in the order of the enum's values.
VG_DEFINE_ENUM(TvgLineType, "vgLineDiagonal", "vgLineTop", "vgLineLeft")

VG_CLASS_BEGIN(TvgLine, TvgShape)
  P::Prop("LineType", &Self::LineType, &Self::SetLineType).Default(vgLineDiagonal),
VG_CLASS_END

TvgLine::TvgLine(TComponent* AOwner) : TvgShape(AOwner) {}

void TvgLine::SetLineType(TvgLineType Value) {
  if (Value == FLineType) return;
  FLineType = Value;
  Repaint();
}

void TvgLine::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv || !HasStroke()) return;
  ApplyToCanvas(*cv);
  // Half the line width in from the edge it runs along, so that it shows whole.
  const Single half = LineWidth() / 2;
  // A stroke 2 wide on an object 100 wide runs along the top from (0, 1) to (100, 1).
  const Single w = Width(), h = Height();
  switch (FLineType) {
    case vgLineTop: cv->DrawLine({0, half}, {w, half}, AbsoluteOpacity()); break;
    case vgLineLeft: cv->DrawLine({half, 0}, {half, h}, AbsoluteOpacity()); break;
    default: cv->DrawLine({0, 0}, {w, h}, AbsoluteOpacity()); break;
  }
}
