// Vector shapes of the skinned controls: a base that fills, outlines and
// shadows the closed polygon its shape gives, and the shapes (rectangle,
// rounded rectangle, ellipse, arc, speech balloon, pipe corner, gradient
// bar). A shadow is drawn after the shape and never covers it. GUI thread
// only.
#pragma once

#include "bitmap32.h"
#include "uv2Base.h"
#include "uv2BitmapFunc.h"
#include "uv2ShapeGeom.h"
#include "vector32.h"

// JoinOf in uv2Shape.cpp translates these for the stroker; a new style needs a case there, or it
// is drawn mitred.
enum TJoinStyle { jsBevelled, jsRounded, jsMitered };
VG_DECLARE_ENUM(TJoinStyle);
VG_DECLARE_ENUM(TBalloonPos);
VG_DECLARE_ENUM(TCorner);

// Base of the shapes, usable by itself as a plain rectangle with fill, outline and shadow. A
// derived shape normally overrides MakePoints and inherits the painting; its setters must call
// Changed after storing, as the ones here do.
class Tv2Shape : public Tv2Base {
  VG_CLASS(Tv2Shape)
 public:
  explicit Tv2Shape(Tv2CustMng* AMng);

// Writes a getter and setter for a field named F plus the property name. The setter does not
// compare with the old value, so setting the same value again also calls Changed.
#define V2_SHAPE_PROP(T, Name)           \
  const T& Name() const { return F##Name; } \
  void Set##Name(const T& v) {           \
    F##Name = v;                         \
    Changed();                           \
  }
// Keeps two fields in step: the string as it was given, for reading back, and its parsed colour,
// for painting. Parsing comes first, so if it throws, both fields keep their old contents. The
// parsed colour is read through the property name with Value added, as in stroke_color_strValue.
#define V2_SHAPE_COLOR(Name)                           \
  const AnsiString& Name() const { return F##Name; }  \
  void Set##Name(const AnsiString& v) {                \
    c##Name = StrToColor32(v);                         \
    F##Name = v;                                       \
    Changed();                                         \
  }                                                    \
  TColor32 Name##Value() const { return c##Name; }

  // The style decides which of the fill properties below DoPaint reads; the others keep their
  // values and take effect once the style is switched.
  V2_SHAPE_PROP(Tv2BrushStyle, fill_Style)
  V2_SHAPE_COLOR(fill_color_str)
  const AnsiString& fill_bitmapFile() const { return Ffill_bitmapFile; }
  // A file of exactly this name, else one opaque white pixel.
  void Setfill_bitmapFile(const AnsiString& v);
  V2_SHAPE_COLOR(fill_Gradient_Color1_str)
  V2_SHAPE_COLOR(fill_Gradient_color2_Str)
  V2_SHAPE_PROP(Integer, fill_Gradient_Angel)
  V2_SHAPE_COLOR(fill_Radial_Color1_str)
  V2_SHAPE_COLOR(fill_Radial_color2_Str)
  V2_SHAPE_PROP(Tv2BrushStyle, stroke_Style)
  V2_SHAPE_PROP(Integer, stroke_Width)
  V2_SHAPE_PROP(TJoinStyle, stroke_JoinStyle)
  V2_SHAPE_COLOR(stroke_color_str)
  V2_SHAPE_COLOR(stroke_Gradient_Color1_str)
  V2_SHAPE_COLOR(stroke_Gradient_color2_Str)
  V2_SHAPE_PROP(Integer, stroke_Gradient_Angel)
  V2_SHAPE_COLOR(stroke_Radial_Color1_str)
  V2_SHAPE_COLOR(stroke_Radial_color2_Str)
  V2_SHAPE_PROP(bool, shadow_Enable)
  V2_SHAPE_PROP(bool, shadow_Round)
  V2_SHAPE_PROP(Integer, shadow_dx)
  V2_SHAPE_PROP(Integer, shadow_dy)
  V2_SHAPE_PROP(Integer, shadow_adeRate)
  V2_SHAPE_COLOR(shadow_Color_Str)
#undef V2_SHAPE_PROP
#undef V2_SHAPE_COLOR

  const plat::TBitmap32& FillTexture() const { return fFillBitmap; }

  // The closed outline; the display rectangle's corners here.
  virtual plat::PolygonF MakePoints() const;
  void DoPaint(plat::TBitmap32& Buffer) override;
  // Calls the virtual DoPaint, so a shape that replaces its painting looks the same in the
  // designer without overriding this too.
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 protected:
  // The display rectangle in the form the geometry functions take; derived shapes build their
  // points from it.
  v2geom::Box BoxOf() const;

 private:
  bool Fshadow_Enable = false;
  Integer Fshadow_adeRate = 0;
  // Used once shadow_Enable is set; negative offsets move the shadow left and up.
  Integer Fshadow_dx = 5, Fshadow_dy = 5;
  AnsiString Fshadow_Color_Str;
  Tv2BrushStyle Ffill_Style = v2BrushSolid;
  AnsiString Ffill_color_str, Ffill_bitmapFile, Ffill_Gradient_Color1_str, Ffill_Gradient_color2_Str;
  Integer Ffill_Gradient_Angel = 0;
  AnsiString Ffill_Radial_color2_Str, Ffill_Radial_Color1_str;
  Tv2BrushStyle Fstroke_Style = v2BrushSolid;
  // A new shape has a solid outline one wide; 0 removes it.
  Integer Fstroke_Width = 1;
  TJoinStyle Fstroke_JoinStyle = jsMitered;
  AnsiString Fstroke_color_str, Fstroke_Gradient_Color1_str, Fstroke_Gradient_color2_Str;
  Integer Fstroke_Gradient_Angel = 0;
  AnsiString Fstroke_Radial_Color1_str, Fstroke_Radial_color2_Str;
  bool Fshadow_Round = false;
  // Parsed twins of the colour strings above, written by the colour setters. The zeros last until
  // the constructor has sent each colour through its setter.
  TColor32 cshadow_Color_Str = 0, cfill_color_str = 0, cfill_Gradient_Color1_str = 0, cfill_Gradient_color2_Str = 0,
           cfill_Radial_Color1_str = 0, cfill_Radial_color2_Str = 0, cstroke_color_str = 0,
           cstroke_Gradient_Color1_str = 0, cstroke_Gradient_color2_Str = 0, cstroke_Radial_Color1_str = 0,
           cstroke_Radial_color2_Str = 0;
  // Filled by Setfill_bitmapFile alone. DoPaint hands out a pointer to it, so it must stay a
  // member and not become a temporary.
  plat::TBitmap32 fFillBitmap;
  // The last rasterised fill, outline and shadows, drawn again while their
  // inputs stay the same.
  plat::VectorMemo FFillMemo, FStrokeMemo, FShadowMemo[2];
};

// An outline of the rectangle with a one-pixel pen in the stroke colour,
// opaque; no fill, gradient or shadow.
class Tv2Rectangle : public Tv2Shape {
  VG_CLASS(Tv2Rectangle)
 public:
  using Tv2Shape::Tv2Shape;
  // Replaces the whole paint step, so MakePoints, the memos and the fill and shadow properties
  // play no part for this shape.
  void DoPaint(plat::TBitmap32& Buffer) override;
};

// The base rectangle with rounded corners, cut by a percentage and not by a fixed radius in
// pixels.
class Tv2RoundRectangle : public Tv2Shape {
  VG_CLASS(Tv2RoundRectangle)
 public:
  using Tv2Shape::Tv2Shape;
  Integer RoundingPercent() const { return FRoundingPercent; }
  // Written out by hand because the property macros are undefined at the end of Tv2Shape. The
  // value is stored without a range check.
  void SetRoundingPercent(Integer v) {
    FRoundingPercent = v;
    Changed();
  }
  plat::PolygonF MakePoints() const override;

 private:
  Integer FRoundingPercent = 10;
};

// Has no settings of its own: the ellipse follows from the display rectangle.
class Tv2Ellipse : public Tv2Shape {
  VG_CLASS(Tv2Ellipse)
 public:
  using Tv2Shape::Tv2Shape;
  plat::PolygonF MakePoints() const override;
};

// Part of an ellipse between two angles in degrees. The polygon is closed like the others, so it
// can be filled as well as outlined.
class Tv2Arc : public Tv2Shape {
  VG_CLASS(Tv2Arc)
 public:
  using Tv2Shape::Tv2Shape;
  float start_degrees() const { return Fstart_degrees; }
  void Setstart_degrees(float v) {
    Fstart_degrees = v;
    Changed();
  }
  float end_degrees() const { return Fend_degrees; }
  void Setend_degrees(float v) {
    Fend_degrees = v;
    Changed();
  }
  plat::PolygonF MakePoints() const override;

 private:
  // Half a turn by default, so a new arc is visible before either angle is set.
  float Fstart_degrees = 0, Fend_degrees = 180;
};

// An ellipse with a speech pointer, whose place is chosen by balloonPos.
class Tv2BalloonedEllipse : public Tv2Shape {
  VG_CLASS(Tv2BalloonedEllipse)
 public:
  using Tv2Shape::Tv2Shape;
  TBalloonPos balloonPos() const { return FballoonPos; }
  void SetballoonPos(TBalloonPos v) {
    FballoonPos = v;
    Changed();
  }
  plat::PolygonF MakePoints() const override;

 private:
  TBalloonPos FballoonPos = bpTopLeft;
};

// A bend of pipe in one corner of the box; corner picks which one and pipeWidth how thick it is.
class Tv2PipeCorner : public Tv2Shape {
  VG_CLASS(Tv2PipeCorner)
 public:
  using Tv2Shape::Tv2Shape;
  float pipeWidth() const { return FpipeWidth; }
  void SetpipeWidth(float v) {
    FpipeWidth = v;
    Changed();
  }
  TCorner corner() const { return Fcorner; }
  void Setcorner(TCorner v) {
    Fcorner = v;
    Changed();
  }
  plat::PolygonF MakePoints() const override;

 private:
  float FpipeWidth = 20;
  TCorner Fcorner = cTopLeft;
};

// A thin bar filled with a gradient, without an outline.
class Tv2Line : public Tv2Shape {
  VG_CLASS(Tv2Line)
 public:
  // Declared because the defaults differ from the base; the other shapes here simply inherit its
  // constructor.
  explicit Tv2Line(Tv2CustMng* AMng);
};
