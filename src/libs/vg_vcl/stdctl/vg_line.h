// A line across its object, drawn with the shape's stroke: from corner to
// corner (the default), along its top edge or along its left edge.
#pragma once

#include "vg_objects.h"

enum TvgLineType { vgLineDiagonal, vgLineTop, vgLineLeft };
VG_DECLARE_ENUM(TvgLineType);

class TvgLine : public TvgShape {
  VG_CLASS(TvgLine)
 public:
  explicit TvgLine(TComponent* AOwner);

  TvgLineType LineType() const { return FLineType; }
  void SetLineType(TvgLineType Value);

  void Paint() override;

 private:
  TvgLineType FLineType = vgLineDiagonal;
};
