#include "vg_pathdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using K = TvgPathPointKind;

std::vector<TvgPathPoint> Parse(const char* svg) {
  TvgPathData p;
  p.SetData(svg);
  return p.PathData;
}

TEST(VgPathData, ReadingSvgText) {
  struct Case {
    const char* svg;
    std::vector<TvgPathPoint> want;
  } cases[] = {
      {"M10 10 20 20 30 10Z",
       {{vgPathPointMoveTo, {10, 10}}, {vgPathPointLineTo, {20, 20}}, {vgPathPointLineTo, {30, 10}},
        {vgPathPointClose, {10, 10}}}},
      {"m10,10 l5,0 h5 v5 z",
       {{vgPathPointMoveTo, {10, 10}}, {vgPathPointLineTo, {15, 10}}, {vgPathPointLineTo, {20, 10}},
        {vgPathPointLineTo, {20, 15}}, {vgPathPointClose, {10, 10}}}},
      // A quadratic command leaves nothing; the next continues from before it.
      {"M0 0 L10 0 Q 20 20 30 30 l 0 5",
       {{vgPathPointMoveTo, {0, 0}}, {vgPathPointLineTo, {10, 0}}, {vgPathPointLineTo, {10, 5}}}},
      {"M0 0 T 5 5 L1 1", {{vgPathPointMoveTo, {0, 0}}, {vgPathPointLineTo, {1, 1}}}},
      // Line breaks and tabs are dropped; exponents and negative numbers read.
      {"M\t1e1,-2\r\nL-3-4", {{vgPathPointMoveTo, {10, -2}}, {vgPathPointLineTo, {-3, -4}}}},
      // "+" ends a number; the bad command ends, reading stops at the "+".
      {"M 1 2 L +3 4 L 5 6", {{vgPathPointMoveTo, {1, 2}}}},
      // A bad number ends its command only.
      {"M 1 2 L 1.2.3 L 5 6", {{vgPathPointMoveTo, {1, 2}}, {vgPathPointLineTo, {5, 6}}}},
      // Numbers left over after a failed command stop the reading.
      {"M 1 2 L 1.2.3 4 L 5 6", {{vgPathPointMoveTo, {1, 2}}}},
      // Horizontal and vertical lines on an empty outline start from (0, 0).
      {"H 5", {{vgPathPointLineTo, {5, 0}}}},
      {"V 7", {{vgPathPointLineTo, {0, 7}}}},
      {"", {}},
      {"garbage", {}},
      {"C 1 1 2 2 3 3 4 4 5 5 6 6",
       {{vgPathPointCurveTo, {1, 1}}, {vgPathPointCurveTo, {2, 2}}, {vgPathPointCurveTo, {3, 3}},
        {vgPathPointCurveTo, {4, 4}}, {vgPathPointCurveTo, {5, 5}}, {vgPathPointCurveTo, {6, 6}}}},
      {"M 1 1 c 1 1 2 2 3 3",
       {{vgPathPointMoveTo, {1, 1}}, {vgPathPointCurveTo, {2, 2}}, {vgPathPointCurveTo, {3, 3}},
        {vgPathPointCurveTo, {4, 4}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.svg), c.want) << c.svg;
}

TEST(VgPathData, WritingSvgText) {
  TvgPathData p;
  p.SetData("M10 10 20 20 30 10Z");
  EXPECT_EQ(p.Data(), "M 10,10 L 20,20 L 30,10 Z ");
  p.SetData("M 0 0 C 1 2 3 4 5 6.5");
  EXPECT_EQ(p.Data(), "M 0,0 C 1,2 3,4 5,6.500 ");
  TvgPathData q;
  q.SetData(p.Data());
  EXPECT_EQ(q.PathData, p.PathData);
  // A curve entry without its triple is written as a line.
  p.PathData = {{vgPathPointMoveTo, {0, 0}}, {vgPathPointCurveTo, {1, 1}}};
  EXPECT_EQ(p.Data(), "M 0,0 L 1,1 ");
}

TEST(VgPathData, SmoothCurveReflectsThePreviousControlPoint) {
  TvgPathData p;
  p.MoveTo({0, 0});
  p.CurveTo({2, 2}, {8, 8}, {10, 10});
  p.SmoothCurveTo({14, 10}, {20, 0});
  EXPECT_EQ(p.PathData[4].Point, (TvgPoint{12, 12}));
  TvgPathData q;
  q.SmoothCurveTo({3, 3}, {4, 4});  // fewer than three entries
  EXPECT_EQ(q.PathData[0].Point, (TvgPoint{3, 3}));
  TvgPathData r;
  r.SetData("M0 0 C 2 2 8 8 10 10 s 4 0 10 -10");
  EXPECT_EQ(r.PathData[4].Point, (TvgPoint{12, 12}));
  EXPECT_EQ(r.PathData[6].Point, (TvgPoint{20, 0}));
}

int Curves(const TvgPathData& p) {
  int n = 0;
  for (const auto& e : p.PathData) n += e.Kind == vgPathPointCurveTo;
  return n / 3;
}

TEST(VgPathData, AddArcCutsIntoQuarterTurns) {
  struct Case {
    Single sweep;
    int curves;
  } cases[] = {{360, 4}, {100, 2}, {90.5f, 1}, {-360, 4}, {720, 4}, {1e-12f, 0}, {0, 0}};
  for (const auto& c : cases) {
    TvgPathData p;
    p.AddArc({50, 50}, {10, 20}, 0, c.sweep);
    EXPECT_EQ(Curves(p), c.curves) << c.sweep;
    if (c.curves) {
      EXPECT_EQ(p.PathData[0].Kind, vgPathPointMoveTo);
      EXPECT_NEAR(p.PathData[0].Point.X, 60, 1e-4);
      EXPECT_NEAR(p.PathData[0].Point.Y, 50, 1e-4);
    }
  }
  TvgPathData p;
  p.MoveTo({0, 0});
  p.AddArc({0, 0}, {1, 1}, 90, 90);
  EXPECT_EQ(p.PathData[1].Kind, vgPathPointLineTo);  // led in by a line
  EXPECT_NEAR(p.PathData.back().Point.X, -1, 1e-5);
  EXPECT_NEAR(p.PathData.back().Point.Y, 0, 1e-5);
}

TEST(VgPathData, SvgArcs) {
  // A half circle of radius 10 from (0,0) to (20,0).
  TvgPathData p;
  p.SetData("M 0 0 A 10 10 0 0 1 20 0");
  ASSERT_EQ(Curves(p), 2);
  EXPECT_NEAR(p.LastPoint().X, 20, 1e-4);
  EXPECT_NEAR(p.LastPoint().Y, 0, 1e-4);
  EXPECT_NEAR(p.PathData[3].Point.Y, -10, 1e-4);  // sweep flag: through the top
  // Radii too small are enlarged so the arc reaches its end point.
  p.SetData("M 0 0 a 1 1 0 0 0 40 0");
  EXPECT_NEAR(p.LastPoint().X, 40, 1e-3);
  EXPECT_NEAR(p.LastPoint().Y, 0, 1e-3);
  // Zero radius or equal end points: nothing.
  p.SetData("M 5 5 A 0 10 0 0 1 20 0");
  EXPECT_EQ(p.PathData.size(), 1u);
  p.SetData("M 5 5 A 10 10 0 1 1 5 5");
  EXPECT_EQ(p.PathData.size(), 1u);
  // A rotated ellipse still ends on the end point.
  p.SetData("M 0 0 A 30 10 45 1 0 10 10");
  EXPECT_NEAR(p.LastPoint().X, 10, 1e-3);
  EXPECT_NEAR(p.LastPoint().Y, 10, 1e-3);
}

TEST(VgPathData, BoundsScaleAndFlatten) {
  TvgPathData p;
  EXPECT_EQ(p.GetBounds(), TvgRect{});
  p.SetData("M 0 0 L 10 0 L 0 10 Z");
  EXPECT_EQ(p.GetBounds(), (TvgRect{0, 0, 10, 10}));
  TvgPolygon poly;
  const TvgPoint size = p.FlattenToPolygon(poly);
  EXPECT_EQ(size, (TvgPoint{10, 10}));
  const TvgPolygon want = {{0, 0}, {10, 0}, {0, 10}, {0, 0}, {65535, 65535}};
  EXPECT_EQ(poly, want);

  TvgPathData line;
  line.SetData("M 5 5 L 5 9");
  EXPECT_EQ(line.GetBounds(), (TvgRect{5, 5, 5.001f, 9}));
  line.Scale(2, 3);
  EXPECT_EQ(line.PathData[1].Point, (TvgPoint{10, 27}));

  TvgPathData curve;
  curve.SetData("M 0 0 C 0 100 100 100 100 0");
  curve.FlattenToPolygon(poly);
  ASSERT_GT(poly.size(), 3u);
  EXPECT_EQ(poly[1], (TvgPoint{0, 0}));  // t = 0 repeats the start
  EXPECT_NEAR(poly.back().X, 100, 1e-3);
  // Outlandish coordinates cannot ask for millions of points.
  curve.PathData = {{vgPathPointMoveTo, {0, 0}}, {vgPathPointCurveTo, {3e38f, 0}}, {vgPathPointCurveTo, {0, 0}},
                    {vgPathPointCurveTo, {0, 1e-3f}}};
  curve.FlattenToPolygon(poly);
  EXPECT_LE(poly.size(), 4097u);
}

std::vector<Byte> Record(std::uint32_t count, std::initializer_list<TvgPathPoint> pts, bool old) {
  // Built in a string: GCC 12 at -O3 misreads growing a byte vector here
  // as an overflow.
  std::string b(4, '\0');
  std::memcpy(b.data(), &count, 4);
  b.reserve(4 + pts.size() * 12);
  for (const auto& p : pts) {
    // kind (one byte in the old form, four in the new), then x and y
    Byte f[12];
    const std::size_t kindBytes = old ? 1 : 4;
    for (std::size_t i = 0; i < kindBytes; ++i) f[i] = static_cast<Byte>(p.Kind >> (8 * i));
    std::memcpy(f + kindBytes, &p.Point.X, 4);
    std::memcpy(f + kindBytes + 4, &p.Point.Y, 4);
    b.insert(b.end(), f, f + kindBytes + 8);
  }
  return std::vector<Byte>(b.begin(), b.end());
}

TEST(VgPathData, BinaryPathProperty) {
  TvgPathData p;
  p.SetData("M 1 2 L 3 4 Z");
  const std::vector<Byte> bin = p.SavePathBinary();
  EXPECT_EQ(bin.size(), 40u);
  TvgPathData q;
  ASSERT_TRUE(q.LoadPathBinary(bin));
  EXPECT_EQ(q.PathData, p.PathData);

  const auto old = Record(3, {{vgPathPointMoveTo, {1, 2}}, {vgPathPointLineTo, {3, 4}}, {vgPathPointClose, {1, 2}}}, true);
  EXPECT_EQ(old.size(), 31u);
  ASSERT_TRUE(q.LoadPathBinary(old));
  EXPECT_EQ(q.PathData, p.PathData);

  EXPECT_TRUE(q.LoadPathBinary(Record(0, {}, false)));
  EXPECT_TRUE(q.IsEmpty());

  q.SetData("M 9 9");
  struct Bad {
    const char* why;
    std::vector<Byte> bytes;
  } bad[] = {
      {"too short", {1, 0}},
      {"count larger than the data", Record(5, {{vgPathPointMoveTo, {1, 2}}}, false)},
      {"huge count", Record(0xFFFFFFFF, {{vgPathPointMoveTo, {1, 2}}}, false)},
      {"empty count with data", Record(0, {{vgPathPointMoveTo, {1, 2}}}, false)},
      {"bad kind", Record(1, {{static_cast<TvgPathPointKind>(7), {1, 2}}}, false)},
      {"extra byte", [] { auto r = Record(1, {{vgPathPointMoveTo, {1, 2}}}, false); r.push_back(0); return r; }()},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(q.LoadPathBinary(b.bytes)) << b.why;
    EXPECT_EQ(q.Data(), "M 9,9 ") << b.why;  // left as it was
  }
  TvgDefinedProps props;
  TvgPathData empty;
  empty.DefineProperties(props);
  EXPECT_FALSE(props.at(0).HasData);  // empty outlines are not written
}

TEST(VgPathData, ChangeEventsAndAssign) {
  TvgPathData p;
  int changes = 0;
  p.OnChanged = [&](TPersistent*) { ++changes; };
  p.MoveTo({1, 1});
  p.LineTo({2, 2});
  EXPECT_EQ(changes, 0);
  p.SetData("M 0 0 L 1 1 L 2 2");
  EXPECT_EQ(changes, 1);
  TvgPathData q;
  q.Assign(&p);
  EXPECT_EQ(q.PathData, p.PathData);
  p.Clear();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.LastPoint(), TvgPoint{});
}

TEST(VgSpline, PassesThroughItsPoints) {
  const TvgPolygon pts = {{0, 0}, {10, 5}, {20, -5}, {30, 0}, {35, 10}};
  TvgSpline s(pts);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Single x, y;
    s.SplineXY(static_cast<Single>(i), x, y);
    EXPECT_NEAR(x, pts[i].X, 1e-3) << i;
    EXPECT_NEAR(y, pts[i].Y, 1e-3) << i;
  }
  Single x, y;
  s.SplineXY(-1, x, y);  // first segment, extrapolated
  EXPECT_LT(x, 0);
  s.SplineXY(1.5f, x, y);
  EXPECT_GT(x, 10);
  EXPECT_LT(x, 20);

  TvgSpline line({{0, 0}, {10, 20}});
  line.SplineXY(0.5f, x, y);
  EXPECT_NEAR(x, 5, 1e-5);
  EXPECT_NEAR(y, 10, 1e-5);
  TvgSpline none({{3, 3}});
  none.SplineXY(0.5f, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  TvgSpline empty({});
  empty.SplineXY(0, x, y);
  EXPECT_EQ(x, 0);
}

}  // namespace
