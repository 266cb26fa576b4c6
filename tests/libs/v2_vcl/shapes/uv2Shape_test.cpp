// Vector shapes on a headless manager, probed inside, on the outline and in
// the shadow; the outline geometry on its own.
#include <gtest/gtest.h>

#include <cmath>

#include "lsan_fonts.h"
#include "uv2Shape.h"
#include "v2_ctl_fixture.h"

namespace {

// Pins down where each shape puts ink by reading single pixels inside, on or beyond its edges, and
// checks the point lists of the geometry functions without a manager. The fixture gives the
// surface a background that none of the shapes is given, so an unpainted pixel is told apart from
// fill, stroke, shadow and the white fallback. A change to a shape is followed by Paint before the
// next probe, as the probes read the surface as last painted. Colour strings put alpha last, while
// the pixel constants hold it first.
constexpr std::uint32_t kBack = 0xFF203040u, kRed = 0xFFFF0000u, kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

class V2ShapeTest : public v2ctl::Fixture {
 protected:
  void SetUp() override {
    v2ctl::Fixture::SetUp();
    mng->SetColor("#203040FF");
  }
};

TEST_F(V2ShapeTest, EllipseOutlineOnlyOrNothing) {
  auto* e = Make<Tv2Ellipse>({100, 100, 200, 160});
  e->Setfill_Style(v2BrushNone);
  e->Setstroke_Width(0);
  Paint();
  for (int y = 90; y < 170; ++y)
    for (int x = 90; x < 210; ++x) ASSERT_EQ(Pixel(x, y), kBack);
  e->Setstroke_Width(3);
  e->Setstroke_color_str("#FF0000FF");
  Paint();
  EXPECT_EQ(Pixel(150, 100), kRed) << "on the outline";
  EXPECT_EQ(Pixel(100, 130), kRed);
  EXPECT_EQ(Pixel(150, 130), kBack) << "inside, no fill";
  // Inside the rectangle yet off the ellipse: with centre (150, 130) and radii 50 and 30, (45/50)
  // squared plus (25/30) squared is 0.81 + 0.69 = 1.5, more than 1.
  EXPECT_EQ(Pixel(105, 105), kBack) << "outside the curve";
  e->Setstroke_Style(v2BrushRadial);
  Paint();
  EXPECT_EQ(Pixel(150, 100), kBack) << "a radial stroke draws no outline";
}

TEST_F(V2ShapeTest, MissingTextureFillsWhite) {
  auto* r = Make<Tv2RoundRectangle>({10, 10, 60, 60});
  r->Setfill_Style(v2BrushBitmap);
  r->Setfill_bitmapFile("/no/such/file.png");
  r->Setstroke_Width(0);
  Paint();
  EXPECT_EQ(Pixel(35, 35), kWhite);
  EXPECT_EQ(r->FillTexture().Width, 1);
}

TEST_F(V2ShapeTest, ShadowsBothWaysNeverOverTheShape) {
  auto* r = Make<Tv2RoundRectangle>({100, 100, 150, 150});
  // Square corners let the probes two pixels in from a corner land on the shape.
  r->SetRoundingPercent(0);
  r->Setfill_color_str("#FF0000FF");
  r->Setstroke_Width(0);
  r->Setshadow_Enable(true);
  Paint();
  EXPECT_EQ(Pixel(152, 152), kBlack) << "toward the lower right";
  EXPECT_EQ(Pixel(102, 102), kRed) << "inside, over the shadow's reach";
  EXPECT_EQ(Pixel(148, 148), kRed);
  EXPECT_EQ(Pixel(97, 97), kBack);
  r->Setshadow_Round(true);
  Paint();
  EXPECT_EQ(Pixel(97, 97), kBlack) << "and toward the upper left";
  EXPECT_EQ(Pixel(152, 152), kBlack);
  EXPECT_EQ(Pixel(102, 102), kRed);
  // One shadow goes down and right, the other up and left, so the upper right corner stays clear
  // of both.
  EXPECT_EQ(Pixel(152, 97), kBack);
  r->Setshadow_adeRate(4);
  Paint();
  EXPECT_EQ(Pixel(120, 120), kRed) << "a soft shadow keeps off the shape too";
  EXPECT_NE(Pixel(156, 130), kBack) << "and spreads past the hard edge";
}

TEST_F(V2ShapeTest, RectangleIsAOnePixelOutline) {
  auto* r = Make<Tv2Rectangle>({10, 10, 50, 30});
  r->Setstroke_Width(7);
  r->Setstroke_color_str("#00FF0080");
  r->Setfill_Style(v2BrushSolid);
  Paint();
  EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u) << "opaque, whatever the alpha";
  EXPECT_EQ(Pixel(49, 29), 0xFF00FF00u);
  // One pixel in from the corner is already background, so neither the width of 7 nor the solid
  // fill has an effect.
  EXPECT_EQ(Pixel(11, 11), kBack);
  EXPECT_EQ(Pixel(30, 20), kBack);
}

TEST_F(V2ShapeTest, ArcPipeBalloonAndGradientProbes) {
  auto* arc = Make<Tv2Arc>({0, 0, 100, 100});
  arc->Setfill_color_str("#FF0000FF");
  arc->Setstroke_Width(0);
  auto* pipe = Make<Tv2PipeCorner>({200, 0, 300, 100});
  pipe->Setfill_color_str("#FF0000FF");
  pipe->Setstroke_Width(0);
  auto* balloon = Make<Tv2BalloonedEllipse>({0, 150, 100, 250});
  balloon->Setfill_color_str("#FF0000FF");
  balloon->Setstroke_Width(0);
  auto* line = Make<Tv2Line>({0, 0, 1, 1});
  line->SetDispRect({200, 200, 300, 210});
  Paint();
  EXPECT_EQ(Pixel(50, 20), kRed) << "the upper half";
  EXPECT_EQ(Pixel(50, 80), kBack) << "not the lower";
  // Measured from the corner (300, 100), the three probes lie about 90, 71 and 134 pixels away, so
  // only the first falls in a band just within a radius of 100.
  EXPECT_EQ(Pixel(236, 36), kRed) << "in the bend";
  EXPECT_EQ(Pixel(250, 50), kBack) << "inside the bend";
  EXPECT_EQ(Pixel(205, 5), kBack) << "outside the bend";
  EXPECT_EQ(Pixel(20, 170), kRed) << "the tail";
  EXPECT_EQ(Pixel(80, 170), kBack);
  EXPECT_EQ(Pixel(62, 212), kRed) << "the ellipse";
  // the bar: cyan at its left end to white at its right
  const std::uint32_t l = Pixel(201, 205), r = Pixel(298, 205);
  EXPECT_LT((l >> 16) & 0xff, 0x10u);
  EXPECT_GT((r >> 16) & 0xff, 0xF0u);
  EXPECT_EQ(l & 0xffffu, 0xffffu) << "green and blue full all along";
  EXPECT_EQ(r & 0xffffu, 0xffffu);
}

TEST(V2ShapeGeom, OutlinesStayInTheirRectangle) {
  // The box is 100 x 60, so the 500 and 1000 passed below far exceed it and the points must still
  // stay within; the arc from 30 to 390 is a full turn that does not start at 0.
  const v2geom::Box b{10, 20, 110, 80};
  const plat::PolygonF polys[] = {v2geom::Ellipse(b),
                                  v2geom::Arc(b, 0, 180),
                                  v2geom::Arc(b, 30, 390),
                                  v2geom::RoundRect(b, 10),
                                  v2geom::RoundRect(b, 500),
                                  v2geom::BalloonedEllipse(b, bpBottomRight),
                                  v2geom::PipeCorner(b, 20, cBottomLeft),
                                  v2geom::PipeCorner(b, 1000, cTopRight)};
  for (const auto& p : polys) {
    // An empty outline would pass the loop below without a single check.
    ASSERT_GE(p.size(), 3u);
    for (const auto& pt : p) {
      EXPECT_GE(pt.X, 10 - 1e-9);
      EXPECT_LE(pt.X, 110 + 1e-9);
      EXPECT_GE(pt.Y, 20 - 1e-9);
      EXPECT_LE(pt.Y, 80 + 1e-9);
    }
  }
  EXPECT_TRUE(v2geom::Ellipse({0, 0, NAN, 5}).empty());
  EXPECT_LE(v2geom::Ellipse({0, 0, 1e9, 1e9}).size(), 2100u) << "bounded however large";
}

}  // namespace
