/*
 * Each routine is called with literal inputs and its result compared with a value worked out by
 * hand, from colours through number and rectangle text to geometry. Input that cannot be read has
 * two outcomes here: the colour, point and rectangle readers fall back to zero, while the
 * single-number reader throws. Matrix checks rely on the row-vector convention, with translation
 * in the third row. The change-event tests count callbacks, so the order of their calls matters.
 * One test switches the process-wide locale and has to put it back for the tests that follow.
 */
#include "vg_types.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

#include "vg_geometry.h"

namespace {

TEST(VgColor, ParseColorTable) {
  struct Case {
    const char* text;
    TvgColor want;
  } cases[] = {
      {"", 0},
      {"#FF102030", 0xFF102030},
      {"#ff102030", 0xFF102030},
      {"#FF0000", 0x00FF0000},  // short form: alpha 0
      {"red", 0xFFFF0000},
      {"RED", 0xFFFF0000},
      {"Aliceblue", 0xFFF0F8FF},
      {"yellowgreen", 0xFF9ACD32},
      {"grey", 0xFF808080},
      {"gray", 0xFF808080},
      {"$80FFFFFF", 0x80FFFFFF},
      {"255", 255},
      {"-1", 0xFFFFFFFF},
      {"notacolour", 0},
      {"#", 0},
      {"#123456789", 0},  // more than eight digits
      {"#GG", 0},
      {"$", 0},
      {"99999999999", 0},  // out of the 32-bit range
  };
  for (const auto& c : cases) EXPECT_EQ(vgParseColor(c.text), c.want) << c.text;
}

// The writer pads to eight digits, so 0x0000000A keeps its zero alpha and the parser gets the same
// 32 bits back.
TEST(VgColor, HexTextRoundTrips) {
  EXPECT_EQ(vgColorToHexStr(0xFF102030), "#FF102030");
  EXPECT_EQ(vgColorToHexStr(0x0000000A), "#0000000A");
  for (TvgColor c : {0u, 0xFFFFFFFFu, 0x80ABCDEFu}) EXPECT_EQ(vgParseColor(vgColorToHexStr(c)), c);
}

TEST(VgColor, PremultiplyAndBack) {
  EXPECT_EQ(vgAlphaPremul(0x00FFFFFF), 0u);
  EXPECT_EQ(vgAlphaPremul(0xFF123456), 0xFF123456u);
  EXPECT_EQ(vgAlphaPremul(0x80FF8000), 0x80804000u);  // trunc(255*128/255)=128, trunc(128*128/255)=64
  EXPECT_EQ(vgAlphaUnpremul(0x00FFFFFF), 0u);
  EXPECT_EQ(vgAlphaUnpremul(0xFF123456), 0xFF123456u);
  // Premultiplying truncates, so the way back is only approximate: green 128 became 64, and
  // 64*255/128 is 127.5. Red is therefore compared with a tolerance of 1.
  const TvgColor back = vgAlphaUnpremul(vgAlphaPremul(0x80FF8000));
  EXPECT_NEAR((back >> 16) & 0xFF, 0xFF, 1);
}

TEST(VgColor, MixFadeSwap) {
  // Halfway from 0 to 255 is 127.5, which is cut to 0x7F rather than rounded up.
  EXPECT_EQ(vgMixColor(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
  EXPECT_EQ(vgMixColor(0x00FF0000, 0xFF000000, 1.0f), 0xFF000000u);  // signed difference
  EXPECT_EQ(vgFadeColor(0xFF112233, 0.5f), 0x7F112233u);
  // A factor above 1 does not raise the alpha: 0x80 stays 0x80 instead of overflowing its byte.
  EXPECT_EQ(vgFadeColor(0x80112233, 2.0f), 0x80112233u);
  EXPECT_EQ(vgSwapRedBlue(0x80112233), 0x80332211u);
  EXPECT_EQ(vgColorFromTColor(0x000000FF), 0xFFFF0000u);  // class-library red is $0000FF
  EXPECT_EQ(vgColorFromTColor(0x80000005), 0xFFFFFFFFu);  // window background
  // Alpha is the last argument but lands in the top byte.
  EXPECT_EQ(vgArgb(1, 2, 3, 4), 0x04010203u);
}

TEST(VgColor, HslRoundTripAndShift) {
  for (TvgColor c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFF123456u, 0xFFFFFFFFu}) {
    Single h, s, l;
    vgColorToHsl(c, h, s, l);
    // The comparison is exact, so the conversion back from floating point has to land on the very
    // same byte in each channel, for greys without a hue as well.
    EXPECT_EQ(vgHslToColor(h, s, l), c) << std::hex << c;
  }
  Single h, s, l;
  vgColorToHsl(0xFF00FF00, h, s, l);
  EXPECT_NEAR(h, 1.0 / 3, 1e-6);
  EXPECT_NEAR(s, 1, 1e-6);
  EXPECT_NEAR(l, 0.5, 1e-6);
  EXPECT_EQ(vgShiftHsl(0x40FF0000, 0, 0, 1) & 0xFF000000u, 0x40000000u);  // alpha kept
  EXPECT_EQ(vgShiftHsl(0xFFFF0000, 0, 0, 1), 0xFFFFFFFFu);  // lightness clamps at 1
}

TEST(VgText, FloatPointRectForms) {
  EXPECT_EQ(vgFloatText(2), "2");
  EXPECT_EQ(vgFloatText(2.5f), "2.500");
  // Negative zero loses its sign, so equal values do not produce different text.
  EXPECT_EQ(vgFloatText(-0.0f), "0");
  EXPECT_EQ(vgFloatText(-3.25f), "-3.250");
  EXPECT_EQ(vgRectText({0, 0, 10, 20.5f}), "(0,0,10,20.500)");
  EXPECT_EQ(vgRectFromText("(0,0,10,20.500)"), (TvgRect{0, 0, 10, 20.5f}));
  EXPECT_EQ(vgPointText({1, -2.5f}), "(1,-2.500)");
  EXPECT_EQ(vgPointFromText("( 1 , -2.5 )"), (TvgPoint{1, -2.5f}));
  // A text with too few or unreadable numbers gives the zero rectangle as a whole; the 1 and 2
  // already read are not kept.
  EXPECT_EQ(vgRectFromText("(1,2"), TvgRect{});
  EXPECT_EQ(vgRectFromText("(1,x,3,4)"), TvgRect{});
  EXPECT_EQ(vgPointFromText(""), TvgPoint{});
  EXPECT_EQ(vgPointFromText("(1e3,+2)"), (TvgPoint{1000, 2}));
}

TEST(VgText, TextFloatAcceptsNumbersOnly) {
  EXPECT_FLOAT_EQ(vgTextFloat(" 2.5 "), 2.5f);
  EXPECT_FLOAT_EQ(vgTextFloat("-.5"), -0.5f);
  // Several of these ("inf", "nan", "0x10") are accepted by the C library's strtod, so a parser
  // built on it alone would fail here. "1e999" is well formed but does not fit the type.
  for (const char* bad : {"", "-", "abc", "1,5", "inf", "nan", "1e999", "0x10", "1.2.3"})
    EXPECT_THROW(vgTextFloat(bad), EConvertError) << bad;
}

TEST(VgText, NextToken) {
  AnsiString s = " a , b)c";
  // The token is cut from the front of s in place, along with its separator and the blanks around
  // it, so repeated calls walk through the text until it is empty.
  EXPECT_EQ(vgNextToken(s, ",)"), "a");
  EXPECT_EQ(s, "b)c");
  EXPECT_EQ(vgNextToken(s, ",)"), "b");
  EXPECT_EQ(vgNextToken(s, ",)"), "c");
  EXPECT_EQ(s, "");
}

// Number text must be the same whatever the user's locale says.
TEST(VgText, FormsIgnoreTheLocale) {
  // setlocale returns a pointer that a later call may overwrite, hence the copy into a string.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup-deps creates it)";
  // The C and C++ locales are both switched, so number code built on either printf or streams
  // would show a decimal comma.
  std::locale::global(std::locale("de_DE.UTF-8"));
  EXPECT_EQ(vgFloatText(2.5f), "2.500");
  EXPECT_EQ(vgRectText({0, 0, 10, 20.5f}), "(0,0,10,20.500)");
  EXPECT_FLOAT_EQ(vgTextFloat("2.5"), 2.5f);
  EXPECT_THROW(vgTextFloat("2,5"), EConvertError);
  EXPECT_EQ(vgPointFromText("(1.5,2)"), (TvgPoint{1.5f, 2}));
  // Setting the global C++ locale also resets the C one, so the saved C locale has to be restored
  // after it.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, before.c_str());
}

TEST(VgGeometry, RectRoutines) {
  TvgRect r{0, 0, 50, 50};
  // The result is the larger of the width and height ratios, here 50/100. Below 1 the rectangle is
  // centred but not enlarged; at 2, in the next case, 200x100 shrinks to 100x50 and is then
  // centred.
  EXPECT_FLOAT_EQ(vgRectFitIn(r, {0, 0, 100, 100}), 0.5f);
  EXPECT_EQ(r, (TvgRect{25, 25, 75, 75}));
  r = {0, 0, 200, 100};
  EXPECT_FLOAT_EQ(vgRectFitIn(r, {0, 0, 100, 100}), 2);
  EXPECT_EQ(r, (TvgRect{0, 25, 100, 75}));
  r = {5, 5, 10, 10};
  // A target without width would mean dividing by zero; the ratio is then 1 and the rectangle
  // stays as it was.
  EXPECT_FLOAT_EQ(vgRectFitIn(r, {0, 0, 0, 100}), 1);
  EXPECT_EQ(r, (TvgRect{5, 5, 10, 10}));

  EXPECT_EQ(vgRectCorners({10, 20, 0, 5}), (TvgRect{0, 5, 10, 20}));
  EXPECT_TRUE(vgRectsTouch({0, 0, 10, 10}, {10, 0, 20, 10}));
  TvgRect o{1, 1, 1, 1};
  // A shared edge counts as touching but not as overlapping, and a failed overlap clears the
  // output instead of leaving the old value.
  EXPECT_FALSE(vgRectOverlap(o, {0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_EQ(o, TvgRect{});
  EXPECT_TRUE(vgRectOverlap(o, {0, 0, 10, 10}, {5, 5, 20, 20}));
  EXPECT_EQ(o, (TvgRect{5, 5, 10, 10}));
  EXPECT_TRUE(vgPointWithin({10, 10}, {0, 0, 10, 10}));
  EXPECT_TRUE(vgRectIsVoid({0, 0, 0, 5}));
  const TvgPoint pts[] = {{1, 2}, {-3, 4}, {5, -6}};
  // The second argument is the last index, not a count: 2 takes in the third point, which supplies
  // both the -6 and the 5.
  EXPECT_EQ(vgRectOfPoints(pts, 2), (TvgRect{-3, -6, 5, 4}));
  // With no points the result is an inside-out rectangle, Left greater than Right, so callers
  // cannot take it for an empty one at the origin.
  EXPECT_EQ(vgRectOfPoints(pts, -1), (TvgRect{61440, 61440, -61440, -61440}));
}

TEST(VgGeometry, AnglesAndVectors) {
  EXPECT_FLOAT_EQ(vgWrapAngle(370), 10);
  EXPECT_FLOAT_EQ(vgWrapAngle(-190), 170);
  EXPECT_FLOAT_EQ(vgWrapAngle(-170), -170);
  // A zero-length vector has no direction; the cosine comes back as 0 rather than as a division by
  // zero.
  EXPECT_FLOAT_EQ(vgVectorCos({1, 0, 1}, {0, 0, 1}), 0);
  EXPECT_NEAR(vgVectorTurn({1, 0, 1}, {0, 1, 1}), -90, 1e-4);
  EXPECT_NEAR(vgVectorTurn({0, 1, 1}, {1, 0, 1}), 90, 1e-4);
  // Opposite vectors could be reported as either half turn; the negative one is expected.
  EXPECT_NEAR(vgVectorTurn({1, 0, 1}, {-1, 0, 1}), -180, 1e-3);
  EXPECT_FLOAT_EQ(vgVectorSize({3, 4, 1}), 5);
}

TEST(VgGeometry, Matrices) {
  TvgMatrix zero{};
  // A singular matrix has no inverse and is replaced by the identity.
  vgMatrixInverse(zero);
  EXPECT_EQ(zero, vgIdentityMatrix);

  TvgMatrix m = vgMatrixProduct(vgRotation(0.3f), TvgMatrix{2, 0, 0, 0, 3, 0, 5, 7, 1});
  TvgMatrix inv = m;
  vgMatrixInverse(inv);
  const TvgMatrix id = vgMatrixProduct(m, inv);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(id.M(i, j), i == j ? 1 : 0, 1e-5) << i << j;

  // Points are row vectors: translation in m31/m32, the result's W is 1.
  const TvgVector v = vgVectorThrough({1, 1, 1}, TvgMatrix{2, 0, 9, 0, 3, 9, 5, 7, 9});
  // x is 1*2 + 1*0 + 1*5 = 7 and y is 1*0 + 1*3 + 1*7 = 10. The nines in the third column must
  // have no effect.
  EXPECT_EQ(v, (TvgVector{7, 10, 1}));
  EXPECT_FLOAT_EQ(vgMatrixDet(TvgMatrix{2, 0, 0, 0, 3, 0, 5, 7, 1}), 6);
}

TEST(VgGeometry, TransformRebuildsOnPositionChangesOnly) {
  TvgTransform t;
  int changes = 0;
  t.OnChanged = [&](TPersistent*) { ++changes; };
  t.Position()->SetPoint({10, 20});
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(t.Matrix().m31, 10);
  // The angle is stored without a rebuild or an event. It takes effect at the next scale or
  // position change, so the order of these setters decides what Matrix() shows.
  t.SetRotateAngle(90);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(t.Matrix().m11, 1);  // not yet rotated
  t.Scale()->SetX(2);
  // rotation (0 1 / -1 0) times the scaled matrix
  EXPECT_NEAR(t.Matrix().m11, 0, 1e-6);
  EXPECT_NEAR(t.Matrix().m12, 1, 1e-6);
  // The second rotation row (-1 0) times a scale of 2 in x gives -2.
  EXPECT_NEAR(t.Matrix().m21, -2, 1e-6);
  EXPECT_FLOAT_EQ(t.Matrix().m31, 10);

  TvgTransform copy;
  int copyChanges = 0;
  copy.OnChanged = [&](TPersistent*) { ++copyChanges; };
  copy.Assign(&t);
  EXPECT_EQ(copyChanges, 1);
  EXPECT_FLOAT_EQ(copy.Matrix().m11, 2);  // the angle is not copied
  EXPECT_FLOAT_EQ(copy.RotateAngle(), 0);
}

TEST(VgGeometry, BoundsAndPositionReportRealChangesOnly) {
  TvgBounds b({1, 2, 3, 4});
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  b.SetLeft(1);
  b.SetRect({1, 2, 3, 4});
  EXPECT_EQ(changes, 0);
  b.SetRect({0, 0, 0, 0});
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(b.MarginEmpty());
  // The four values act as insets: the right edge is 100-3 and the bottom edge 100-4.
  EXPECT_EQ(TvgBounds({1, 2, 3, 4}).MarginRect({0, 0, 100, 100}), (TvgRect{1, 2, 97, 96}));

  TvgPosition p({0, 0});
  int pc = 0;
  p.OnChange = [&](TPersistent*) { ++pc; };
  p.SetX(0);
  EXPECT_EQ(pc, 0);
  p.SetPoint({0, 0});  // the point writer always reports
  EXPECT_EQ(pc, 1);
}

}  // namespace
