// The scene's basic shapes: a shape base with its fill and stroke, the
// rectangle with shaped corners and chosen sides, and the text object.
// Skins and the control set build on these (hosted controls and video
// pictures are rectangles, link texts are texts).
#pragma once

#include <memory>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_visual.h"

// A visual object that fills and strokes its outline. The brushes and the
// line style are handed to the canvas before the shape draws; every change
// repaints the shape.
class TvgShape : public TvgVisualObject {
  VG_CLASS(TvgShape)
 public:
  explicit TvgShape(TComponent* AOwner);
  ~TvgShape() override;

  // The writers copy the given brush into the owned one.
  TvgBrush* Fill() const { return FFill.get(); }
  void SetFill(const TvgBrush* Value);
  TvgBrush* Stroke() const { return FStroke.get(); }
  void SetStroke(const TvgBrush* Value);
  Single StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(Single Value);
  TvgStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(TvgStrokeCap Value);
  TvgStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(TvgStrokeJoin Value);
  TvgStrokeDash StrokeDash() const { return FStrokeDash; }
  void SetStrokeDash(TvgStrokeDash Value);

 protected:
  virtual void FillChanged(TPersistent* Sender);
  virtual void StrokeChanged(TPersistent* Sender);
  // Gives the canvas this shape's brushes and line style.
  void ApplyToCanvas(TvgCanvas& ACanvas);
  // The local rectangle with its sides in order.
  TvgRect OutlineBox();
  // The width the outline is drawn with: StrokeThickness, but never wider
  // than the object; 0 for a width that is not a positive number.
  Single LineWidth();
  // Whether an outline is drawn at all.
  bool HasStroke();
  // The local rectangle, moved in by half the line width when an outline
  // is drawn, so that the whole line stays inside the object.
  TvgRect GetShapeRect();

 private:
  std::unique_ptr<TvgBrush> FFill, FStroke;
  Single FStrokeThickness = 1;
  TvgStrokeCap FStrokeCap = vgCapFlat;
  TvgStrokeJoin FStrokeJoin = vgJoinMiter;
  TvgStrokeDash FStrokeDash = vgDashSolid;
};

inline constexpr TvgCorners vgAllCorners{vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft,
                                         vgCornerBottomRight};
inline constexpr TvgSides vgAllSides{vgSideTop, vgSideLeft, vgSideBottom, vgSideRight};

// A rectangle whose chosen corners are shaped with the radii and whose
// outline runs along the chosen sides only.
class TvgRectangle : public TvgShape {
  VG_CLASS(TvgRectangle)
 public:
  explicit TvgRectangle(TComponent* AOwner);

  Single xRadius() const { return FxRadius; }
  void SetxRadius(Single Value);
  Single yRadius() const { return FyRadius; }
  void SetyRadius(Single Value);
  TvgCorners Corners() const { return FCorners; }
  void SetCorners(TvgCorners Value);
  TvgCornerType CornerType() const { return FCornerType; }
  void SetCornerType(TvgCornerType Value);
  TvgSides Sides() const { return FSides; }
  void SetSides(TvgSides Value);

  void Paint() override;

 private:
  Single FxRadius = 0, FyRadius = 0;
  TvgCorners FCorners = vgAllCorners;
  TvgCornerType FCornerType = vgCornerRound;
  TvgSides FSides = vgAllSides;
};

// Text drawn with the fill brush (the text colour, black by default) in the
// object's font, aligned inside the local rectangle. No outline is drawn.
class TvgText : public TvgShape {
  VG_CLASS(TvgText)
 public:
  explicit TvgText(TComponent* AOwner);
  ~TvgText() override;

  const UnicodeString& Text() const { return FText; }
  virtual void SetText(const UnicodeString& Value);
  // The writer copies the given font into the owned one.
  TvgFont* Font() const { return FFont.get(); }
  void SetFont(const TvgFont* Value);
  TvgTextAlign HorzTextAlign() const { return FHorzTextAlign; }
  void SetHorzTextAlign(TvgTextAlign Value);
  TvgTextAlign VertTextAlign() const { return FVertTextAlign; }
  void SetVertTextAlign(TvgTextAlign Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  void Paint() override;

 protected:
  virtual void FontChanged(TPersistent* Sender);

 private:
  UnicodeString FText;
  std::unique_ptr<TvgFont> FFont;
  TvgTextAlign FHorzTextAlign = vgTextAlignCenter;
  TvgTextAlign FVertTextAlign = vgTextAlignCenter;
  bool FWordWrap = true;
};

// Registers the shapes under "Shapes" so that object text creates them by
// class name. Calling it again does nothing.
void vgRegisterShapes();
