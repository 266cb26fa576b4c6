/*
 * Builds the property tables of the test classes and registers the scene classes under "test".
 * Simple properties name the same field for reading and writing, while nested objects are reached
 * through getters that return what the shape's constructor made. Stop items are not in the
 * registered list; the shape's Stops collection creates them through its item factory.
 */
#include "vg_test_classes.h"

// The names stand in the order of the enum's values, taNone first.
VG_DEFINE_ENUM(TTestAlign, "taNone", "taLeft", "taClient")

VG_CLASS_BEGIN(TTestStop, TvgCollectionItem)
  P::Prop("Offset", &Self::Offset, &Self::Offset),
  P::Prop("Color", &Self::Color, &Self::Color),
VG_CLASS_END

void TTestStop::Assign(const TPersistent* Source) {
  // A null source or one of another type fails the cast and goes on to the base Assign.
  if (auto* s = dynamic_cast<const TTestStop*>(Source)) {
    Offset = s->Offset;
    Color = s->Color;
    return;
  }
  TvgCollectionItem::Assign(Source);
}

// The defaults repeat the initial field values in the header, so change both together.
VG_CLASS_BEGIN(TTestShape, TvgObject)
  P::Prop("Width", &Self::Width, &Self::Width).Default(0),
  P::Prop("Opacity", &Self::Opacity, &Self::Opacity).Default(1),
  P::Prop("Visible", &Self::Visible, &Self::Visible).Default(true),
  P::Prop("Align", &Self::Align, &Self::Align).Default(taNone),
  P::Prop("Corners", &Self::Corners, &Self::Corners)
      .Default(TvgCorners{vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight}),
  P::Prop("Caption", &Self::Caption, &Self::Caption),
  P::Prop("Hint", &Self::Hint, &Self::Hint),
  P::Prop("Fill", &Self::Fill, &Self::Fill).Default(0),
  P::Object("Position", &Self::Position),
  P::Object("Margins", &Self::Margins),
  P::Object("Data", &Self::Data),
  P::Object("Lines", &Self::Lines),
  P::Object("Stops", &Self::Stops),
VG_CLASS_END

TTestShape::TTestShape(TComponent* AOwner)
    : TvgObject(AOwner),
      FPosition(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FMargins(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})),
      FData(std::make_unique<TvgPathData>()),
      FLines(std::make_unique<TvgWideStringList>()),
      FStops(std::make_unique<TvgCollection>(&vgItemFactory<TTestStop>)) {}

TTestShape::~TTestShape() = default;

VG_CLASS_BEGIN(TTestContent, TvgObject)
VG_CLASS_END
VG_CLASS_BEGIN(TTestAnim, TvgObject)
VG_CLASS_END
VG_CLASS_BEGIN(TTestLocked, TvgObject)
VG_CLASS_END

void RegisterTestClasses() {
  RegisterSceneClasses("test", {&TvgObject::StaticClass(), &TTestShape::StaticClass(), &TTestContent::StaticClass(),
                                &TTestAnim::StaticClass(), &TTestLocked::StaticClass()});
}
