// The canvas on cairo and pango: a sheet of every kind of operation checked
// by pixel probes and against the same figure rendered from SVG by
// rsvg-convert; text measuring and outlines; state, dashes, sides and
// polygons; degenerate transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bitmap32.h"
#include "gfx.h"
#include "lsan_fonts.h"
#include "preload.h"
#include "text.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"

namespace fs = std::filesystem;

namespace {

fs::path OutDir() {
  fs::path d = fs::path(DUNSO_BINARY_DIR) / "test_output" / "vg_canvas";
  fs::create_directories(d);
  return d;
}

int Alpha(TvgColor c) { return c >> 24; }
int Red(TvgColor c) { return (c >> 16) & 0xFF; }
int Green(TvgColor c) { return (c >> 8) & 0xFF; }
int Blue(TvgColor c) { return c & 0xFF; }

bool Dark(TvgColor c) { return Red(c) < 128 && Green(c) < 128 && Blue(c) < 128 && Alpha(c) > 128; }

// The sheet: every operation once, on white.
void DrawSheet(TvgCanvas& c) {
  c.Clear(0xFFFFFFFFu);
  TvgCorners all{vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight};
  // Rounded rectangle.
  c.Fill()->SetSolidColor(0xFFFF0000u);
  c.FillRect({10, 10, 60, 50}, 10, 10, all, 1, vgCornerRound);
  // Dashed outline, 3 wide: pattern 3,1 in line widths.
  c.Stroke()->SetSolidColor(0xFF0000FFu);
  c.SetStrokeThickness(3);
  c.SetStrokeDash(vgDashDash);
  c.DrawRect({71.5f, 11.5f, 128.5f, 48.5f}, 0, 0, {}, 1);
  c.SetStrokeDash(vgDashSolid);
  // Vertical linear gradient, black to white.
  c.Fill()->SetStyle(vgBrushGradient);
  c.FillRect({140, 10, 190, 50}, 0, 0, {}, 1);
  // Ellipse, half transparent green.
  c.Fill()->SetStyle(vgBrushSolid);
  c.Fill()->SetSolidColor(0xFF00A000u);
  c.FillEllipse({10, 60, 60, 100}, 0.5f);
  // Tiled 4x4 checker bitmap.
  TvgBitmap checker(4, 4);
  checker.Clear(0xFFFFFF00u);
  checker.ClearRect({0, 0, 2, 2}, 0xFF000000u);
  checker.ClearRect({2, 2, 4, 4}, 0xFF000000u);
  c.Fill()->SetStyle(vgBrushBitmap);
  c.Fill()->Bitmap()->SetBitmap(&checker);
  c.Fill()->Bitmap()->SetWrapMode(vgWrapTile);
  c.FillRect({70, 60, 130, 100}, 0, 0, {}, 1);
  // CJK text.
  c.Fill()->SetStyle(vgBrushSolid);
  c.Fill()->SetSolidColor(0xFF000000u);
  c.Font()->SetFamily(plat::Utf8ToAnsi("宋体"));
  c.Font()->SetSize(20);
  c.FillText({140, 60, 190, 100}, {140, 60, 190, 100}, plat::U("你好"), false, 1, vgTextAlignCenter,
             vgTextAlignCenter);
  // A clip cuts the orange bar at x = 40.
  const auto state = c.SaveCanvas();
  c.IntersectClipRect({10, 110, 40, 140});
  c.Fill()->SetSolidColor(0xFFFF8000u);
  c.FillRect({10, 110, 60, 140}, 0, 0, {}, 1);
  c.RestoreCanvas(state);
  // An excluded hole in a purple bar.
  c.ExcludeClipRect({90, 115, 110, 135});
  c.Fill()->SetSolidColor(0xFF800080u);
  c.FillRect({70, 110, 130, 140}, 0, 0, {}, 1);
  c.ResetClipRect();
  // A line with round caps.
  c.SetStrokeCap(vgCapRound);
  c.SetStrokeThickness(4);
  c.Stroke()->SetSolidColor(0xFF000000u);
  c.DrawLine({145, 125}, {185, 125}, 1);
}

constexpr const char* kSheetSvg = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">
<defs>
  <linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff"/></linearGradient>
  <pattern id="p" patternUnits="userSpaceOnUse" x="70" y="60" width="4" height="4">
    <rect width="4" height="4" fill="#ffff00"/><rect width="2" height="2" fill="#000"/><rect x="2" y="2" width="2" height="2" fill="#000"/>
  </pattern>
  <clipPath id="hole"><path clip-rule="evenodd" d="M0 0H200V150H0Z M90 115H110V135H90Z"/></clipPath>
</defs>
<rect width="200" height="150" fill="#fff"/>
<rect x="10" y="10" width="50" height="40" rx="10" ry="10" fill="#f00"/>
<rect x="71.5" y="11.5" width="57" height="37" fill="none" stroke="#00f" stroke-width="3" stroke-dasharray="9 3"/>
<rect x="140" y="10" width="50" height="40" fill="url(#g)"/>
<ellipse cx="35" cy="80" rx="25" ry="20" fill="#00a000" fill-opacity="0.5"/>
<rect x="70" y="60" width="60" height="40" fill="url(#p)"/>
<text x="165" y="87" font-family="WenQuanYi Zen Hei" font-size="20" text-anchor="middle">你好</text>
<rect x="10" y="110" width="30" height="30" fill="#ff8000"/>
<rect x="70" y="110" width="60" height="30" fill="#800080" clip-path="url(#hole)"/>
<line x1="145" y1="125" x2="185" y2="125" stroke="#000" stroke-width="4" stroke-linecap="round"/>
</svg>
)SVG";

plat::Bitmap32 Straight(const TvgBitmap& b) {
  plat::Bitmap32 p;
  EXPECT_TRUE(p.Resize(b.Width(), b.Height()));
  plat::UnpremultiplyRow(b.StartLine(), p.Pixels.data(), p.Pixels.size());
  return p;
}

}  // namespace

TEST(VgCanvasSheet, PixelProbesAndSvgReference) {
  TvgBitmap bmp(200, 150);
  TvgCanvas* c = bmp.Canvas();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->BeginScene());
  DrawSheet(*c);
  c->EndScene();
  const plat::Bitmap32 ours = Straight(bmp);
  const fs::path png = OutDir() / "sheet.png";
  ASSERT_TRUE(plat::WriteFileBytes(png.string(), plat::EncodePng(ours)));

  // Probes.
  EXPECT_EQ(bmp.PixelAt(35, 30), 0xFFFF0000u);   // inside the rounded rectangle
  EXPECT_EQ(bmp.PixelAt(11, 11), 0xFFFFFFFFu);   // cut off by the round corner
  EXPECT_EQ(bmp.PixelAt(59, 30), 0xFFFF0000u);   // straight side
  EXPECT_EQ(bmp.PixelAt(73, 11), 0xFF0000FFu);   // first dash (9 px long)
  EXPECT_EQ(bmp.PixelAt(82, 11), 0xFFFFFFFFu);   // the gap after it (x 80.5..83.5)
  EXPECT_EQ(bmp.PixelAt(86, 11), 0xFF0000FFu);   // the second dash
  EXPECT_LT(Red(bmp.PixelAt(165, 11)), 16);      // gradient top: black
  EXPECT_GT(Red(bmp.PixelAt(165, 48)), 240);     // bottom: white
  EXPECT_NEAR(Red(bmp.PixelAt(165, 30)), 127, 8);
  const TvgColor ell = bmp.PixelAt(35, 80);      // 50 % green over white
  EXPECT_NEAR(Red(ell), 127, 2);
  EXPECT_NEAR(Green(ell), 207, 2);
  EXPECT_EQ(bmp.PixelAt(70, 60), 0xFF000000u);   // checker from the rectangle's corner
  EXPECT_EQ(bmp.PixelAt(72, 60), 0xFFFFFF00u);
  EXPECT_EQ(bmp.PixelAt(74, 60), 0xFF000000u);
  EXPECT_EQ(bmp.PixelAt(72, 62), 0xFF000000u);
  EXPECT_EQ(bmp.PixelAt(39, 125), 0xFFFF8000u);  // clipped bar
  EXPECT_EQ(bmp.PixelAt(41, 125), 0xFFFFFFFFu);
  EXPECT_EQ(bmp.PixelAt(100, 125), 0xFFFFFFFFu);  // excluded hole
  EXPECT_EQ(bmp.PixelAt(80, 125), 0xFF800080u);
  EXPECT_EQ(bmp.PixelAt(144, 125), 0xFF000000u);  // round cap beyond the end point
  int ink = 0;
  for (int y = 60; y < 100; ++y)
    for (int x = 140; x < 190; ++x) ink += Dark(bmp.PixelAt(x, y));
  EXPECT_GT(ink, 60);  // the two characters drew

  // The SVG reference.
  const fs::path svg = OutDir() / "sheet.svg", ref = OutDir() / "sheet_ref.png";
  std::ofstream(svg) << kSheetSvg;
  ASSERT_EQ(std::system(("rsvg-convert -o '" + ref.string() + "' '" + svg.string() + "'").c_str()), 0);
  std::vector<Byte> bytes;
  ASSERT_TRUE(plat::ReadFileBytes(ref.string(), bytes));
  plat::Bitmap32 theirs;
  ASSERT_TRUE(plat::DecodePng(bytes, theirs).Ok);
  ASSERT_EQ(theirs.Width, 200);
  ASSERT_EQ(theirs.Height, 150);
  // Outside the text, pixels agree but for edges; in the text box the ink
  // coverage agrees.
  int differ = 0, inkOurs = 0, inkTheirs = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const TvgColor a = ours.Row(y)[x], b = theirs.Row(y)[x];
      if (x >= 140 && x < 190 && y >= 60 && y < 100) {
        inkOurs += Dark(a);
        inkTheirs += Dark(b);
        continue;
      }
      const int d = std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
      differ += d > 48;
    }
  EXPECT_LT(differ, 200 * 150 / 100) << "see " << png << " and " << ref;  // under 1 %
  EXPECT_NEAR(inkOurs, inkTheirs, inkTheirs / 4 + 5);
}

TEST(VgCanvasState, DashPatternsAndSavedStates) {
  auto c = vgCreateBufferedCanvas(20, 20);
  c->SetStrokeDash(vgDashDashDot);
  EXPECT_EQ(c->Dash(), (TvgDashArray{3, 1, 1, 1}));
  EXPECT_EQ(c->DashOffset(), 0);
  c->SetStrokeDash(vgDashDashDotDot);
  EXPECT_EQ(c->Dash(), (TvgDashArray{3, 1, 1, 1, 1, 1}));
  c->SetStrokeDash(vgDashSolid);
  EXPECT_TRUE(c->Dash().empty());
  c->SetCustomDash({2, 2}, 1);
  c->SetStrokeDash(vgDashCustom);
  EXPECT_EQ(c->Dash(), (TvgDashArray{2, 2}));
  EXPECT_EQ(c->DashOffset(), 1);

  c->Fill()->SetSolidColor(0xFF00FF00u);
  c->SetStrokeThickness(5);
  const auto s1 = c->SaveCanvas();
  c->Fill()->SetSolidColor(0xFFFF0000u);
  c->SetStrokeThickness(2);
  const auto s2 = c->SaveCanvas();
  EXPECT_NE(s1, s2);
  c->RestoreCanvas(s1);  // restoring the outer state drops the inner one too
  EXPECT_EQ(c->Fill()->SolidColor(), 0xFF00FF00u);
  EXPECT_EQ(c->StrokeThickness(), 5);
  c->RestoreCanvas(s1);  // a free slot: nothing
  c->RestoreCanvas(999);
  EXPECT_EQ(c->SaveCanvas(), s1);  // the free slot is reused
  c->RestoreCanvas(s1);

  // A reused slot gives back the state of its own save, not the one it
  // held before: a gradient fill, then a plain fill, in and out of one slot.
  c->Fill()->SetStyle(vgBrushGradient);
  c->Fill()->Gradient()->Points()->Clear();
  for (int i = 0; i < 3; ++i) static_cast<TvgGradientPoint*>(c->Fill()->Gradient()->Points()->Add())->SetOffset(i / 2.0f);
  c->Font()->SetSize(17);
  const auto g = c->SaveCanvas();
  c->Fill()->SetStyle(vgBrushSolid);
  c->Fill()->SetSolidColor(0xFF0000FFu);
  c->Font()->SetSize(9);
  c->RestoreCanvas(g);
  EXPECT_EQ(c->Fill()->Style(), vgBrushGradient);
  EXPECT_EQ(c->Fill()->Gradient()->Points()->Count(), 3);
  EXPECT_EQ(c->Font()->Size(), 17);
  c->Fill()->SetStyle(vgBrushSolid);
  c->Fill()->SetSolidColor(0xFF0000FFu);
  c->Font()->SetSize(9);
  EXPECT_EQ(c->SaveCanvas(), g);
  c->Fill()->SetStyle(vgBrushGradient);
  c->Fill()->SetSolidColor(0xFFFFFFFFu);
  c->Font()->SetSize(30);
  c->RestoreCanvas(g);
  EXPECT_EQ(c->Fill()->Style(), vgBrushSolid);
  EXPECT_EQ(c->Fill()->SolidColor(), 0xFF0000FFu);
  EXPECT_EQ(c->Font()->Size(), 9);

  // A buffered canvas copies its buffer to a bitmap and flushes to a
  // straight-alpha surface.
  c->Clear(0x80FF0000u);
  TvgBitmap b;
  b.Assign(c.get());
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.PixelAt(19, 19), 0x80800000u);
  plat::Bitmap32 window;
  ASSERT_TRUE(window.Resize(10, 10));
  c->FlushBuffer(-15, 5, reinterpret_cast<std::intptr_t>(&window));
  EXPECT_EQ(window.Row(5)[0], 0x80FF0000u);
  EXPECT_EQ(window.Row(5)[5], 0u);  // beyond the buffer's right edge
  EXPECT_EQ(window.Row(4)[0], 0u);
}

TEST(VgCanvasShapes, RectSidesAndPolygons) {
  TvgBitmap b(50, 50);
  TvgCanvas* c = b.Canvas();
  c->SetStrokeThickness(2);
  // Only the top side, no corners: one horizontal line Left..Right.
  c->DrawRectSides({10, 10, 40, 40}, 0, 0, {}, 1, {vgSideTop});
  for (int x = 10; x < 40; ++x) EXPECT_EQ(Alpha(b.PixelAt(x, 10)), 255) << x;
  EXPECT_EQ(b.PixelAt(9, 10), 0u);
  EXPECT_EQ(b.PixelAt(10, 20), 0u);  // no left side
  EXPECT_EQ(b.PixelAt(25, 39), 0u);  // no bottom
  // All sides: the full rectangle.
  b.Clear(0);
  c->DrawRectSides({10, 10, 40, 40}, 0, 0, {}, 1, {vgSideTop, vgSideLeft, vgSideBottom, vgSideRight});
  EXPECT_EQ(Alpha(b.PixelAt(10, 25)), 255);
  EXPECT_EQ(Alpha(b.PixelAt(39, 25)), 255);
  EXPECT_EQ(Alpha(b.PixelAt(25, 39)), 255);
  // A radius of 30 on a 40-wide rectangle is used as 20: the round corner
  // leaves the rectangle's corner empty but reaches the middle of the side.
  b.Clear(0);
  c->DrawRectSides({5, 5, 45, 45}, 30, 30, {vgCornerTopLeft}, 1, {vgSideTop, vgSideLeft}, vgCornerRound);
  EXPECT_EQ(b.PixelAt(5, 5), 0u);
  EXPECT_EQ(Alpha(b.PixelAt(25, 5)), 255);  // the corner ends at Left + 20
  EXPECT_EQ(Alpha(b.PixelAt(5, 25)), 255);

  // FillPolygon closes the triangle; DrawPolygon leaves it open.
  const TvgPolygon tri{{5, 5}, {45, 5}, {5, 45}};
  b.Clear(0);
  c->Fill()->SetSolidColor(0xFF0000FFu);
  c->FillPolygon(tri, 1);
  EXPECT_EQ(b.PixelAt(15, 15), 0xFF0000FFu);
  EXPECT_EQ(b.PixelAt(35, 35), 0u);
  b.Clear(0);
  c->DrawPolygon(tri, 1);
  EXPECT_EQ(Alpha(b.PixelAt(25, 5)), 255);
  EXPECT_GT(Alpha(b.PixelAt(25, 25)), 128);  // the hypotenuse
  EXPECT_EQ(b.PixelAt(5, 25), 0u);           // the closing edge is not drawn
  // Arcs.
  b.Clear(0);
  c->FillArc({25, 25}, {20, 20}, 0, 90, 1);
  EXPECT_EQ(b.PixelAt(35, 35), 0xFF0000FFu);
  EXPECT_EQ(b.PixelAt(15, 15), 0u);
  // PtInPath: the path is placed into the rectangle.
  TvgPathData p;
  p.SetData("M0,0 L10,0 L10,10 L0,10 Z");
  EXPECT_TRUE(c->PtInPath({30, 30}, {20, 20, 40, 40}, p));
  EXPECT_FALSE(c->PtInPath({10, 10}, {20, 20, 40, 40}, p));
}

TEST(VgCanvasText, MeasureWrapAndOutline) {
  TvgBitmap b(200, 100);
  TvgCanvas* c = b.Canvas();
  c->Font()->SetFamily(plat::Utf8ToAnsi("宋体"));
  c->Font()->SetSize(20);
  // Two CJK characters are two ems wide.
  EXPECT_NEAR(c->TextWidth(plat::U("你好")), 40, 1);
  c->Font()->SetFamily("Tahoma");
  c->Font()->SetSize(11);
  const Single w1 = c->TextWidth(u"Hello"), w2 = c->TextWidth(u"Hello Hello");
  EXPECT_GT(w1, 15);
  EXPECT_GT(w2, 2 * w1);
  EXPECT_EQ(c->TextWidth(u""), 0);
  // Wrapping in a narrow box makes more lines.
  TvgRect one{0, 0, 40, 100}, wrapped{0, 0, 40, 100};
  c->MeasureText(one, one, u"Hello Hello Hello", false, vgTextAlignNear, vgTextAlignNear);
  c->MeasureText(wrapped, wrapped, u"Hello Hello Hello", true, vgTextAlignNear, vgTextAlignNear);
  EXPECT_GT(vgRectHeightOf(wrapped), 2 * vgRectHeightOf(one));
  EXPECT_LE(vgRectWidthOf(wrapped), 40.5f);
  // Far alignment puts the text against the right edge.
  TvgRect far{0, 0, 200, 20};
  c->MeasureText(far, far, u"Hi", false, vgTextAlignFar, vgTextAlignCenter);
  EXPECT_NEAR(far.Right, 200, 0.5f);
  // Outlines lie in the rectangle they were laid out in.
  TvgPathData path;
  ASSERT_TRUE(c->TextToPath(path, {10, 10, 190, 90}, u"Outline", false, vgTextAlignCenter, vgTextAlignCenter));
  const TvgRect pb = path.GetBounds();
  EXPECT_GT(pb.Left, 10);
  EXPECT_LT(pb.Right, 190);
  EXPECT_GT(pb.Top, 10);
  EXPECT_LT(pb.Bottom, 90);
  EXPECT_FALSE(c->TextToPath(path, {0, 0, 10, 10}, u"", false));
  // Text is painted with the fill brush and cut by the clip rectangle.
  c->Fill()->SetSolidColor(0xFF000000u);
  c->FillText({0, 0, 200, 100}, {0, 0, 100, 100}, u"MMMMMMMMMMMMMMMMMMMMMMMMMMMM", false, 1, vgTextAlignNear,
              vgTextAlignCenter);
  int left = 0, right = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) (x < 100 ? left : right) += Alpha(b.PixelAt(x, y)) > 128;
  EXPECT_GT(left, 100);
  EXPECT_EQ(right, 0);
}

namespace {

// Two 200 x 100 drawings of a text and its measured boxes are the same.
void ExpectSameText(const TvgBitmap& a, const TvgRect& ra, const TvgBitmap& b, const TvgRect& rb) {
  EXPECT_EQ(ra.Left, rb.Left);
  EXPECT_EQ(ra.Top, rb.Top);
  EXPECT_EQ(ra.Right, rb.Right);
  EXPECT_EQ(ra.Bottom, rb.Bottom);
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) differ += a.PixelAt(x, y) != b.PixelAt(x, y);
  EXPECT_EQ(differ, 0);
}

}  // namespace

// A text drawn or measured again after a change of its text, font, box or
// transform looks and measures as on a canvas that never saw it before:
// nothing kept from an earlier drawing of the same label shows through.
TEST(VgCanvasText, ATextDrawnAgainFollowsEveryChange) {
  struct State {
    UnicodeString text = u"Hello world";
    const char* family = "Tahoma";
    Single size = 11;
    TvgFontStyle style = vgFontRegular;
    bool wrap = false;
    Single width = 190;
    TvgTextAlign align = vgTextAlignNear;
    Single scale = 1;
    Single dx = 0;
  };
  struct Case {
    const char* what;
    State before, after;
  };
  State wrapped;
  wrapped.text = u"Hello world, hello again";
  wrapped.wrap = true;
  const auto with = [](State s, auto change) {
    change(s);
    return s;
  };
  const Case cases[] = {
      {"text", with(State{}, [](State& s) { s.text = u"Hi"; }), State{}},
      {"text shortened", State{}, with(State{}, [](State& s) { s.text = u"Hi"; })},
      {"size", State{}, with(State{}, [](State& s) { s.size = 20; })},
      {"bold", State{}, with(State{}, [](State& s) { s.style = vgFontBold; })},
      {"underline", State{}, with(State{}, [](State& s) { s.style = vgFontUnderline; })},
      {"family", State{}, with(State{}, [](State& s) { s.family = "monospace"; })},
      {"wrapped narrower", wrapped, with(wrapped, [](State& s) { s.width = 60; })},
      {"wrapped far", wrapped, with(wrapped, [](State& s) { s.align = vgTextAlignFar; })},
      {"scaled", State{}, with(State{}, [](State& s) { s.scale = 2; })},
      {"scaled back", with(State{}, [](State& s) { s.scale = 2; }), State{}},
      {"moved", State{}, with(State{}, [](State& s) { s.dx = 37; })},
      {"moved and scaled", with(State{}, [](State& s) { s.dx = 37; }),
       with(State{}, [](State& s) { s.dx = 37, s.scale = 2; })},
      // Texts too long to keep a layout of are laid out at each use.
      {"long", with(State{}, [](State& s) { s.text = u"x" + UnicodeString(5000, u'a'); }),
       with(State{}, [](State& s) { s.text = u"W" + UnicodeString(5000, u'a'); })},
  };
  const auto draw = [](TvgBitmap& b, const State& s, TvgRect& measured) {
    TvgCanvas* c = b.Canvas();
    c->SetMatrix(vgIdentityMatrix);
    c->Clear(0xFFFFFFFFu);
    c->Font()->SetFamily(plat::Utf8ToAnsi(s.family));
    c->Font()->SetSize(s.size);
    c->Font()->SetStyle(s.style);
    c->Fill()->SetSolidColor(0xFF000000u);
    TvgMatrix m = vgIdentityMatrix;
    m.m11 = m.m22 = s.scale;
    m.m31 = s.dx;
    c->SetMatrix(m);
    const TvgRect box{5, 5, 5 + s.width, 95};
    c->FillText(box, box, s.text, s.wrap, 1, s.align, vgTextAlignNear);
    measured = box;
    c->MeasureText(measured, measured, s.text, s.wrap, s.align, vgTextAlignNear);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TvgBitmap again(200, 100), fresh(200, 100), first(200, 100);
    TvgRect r1, r2, r3;
    draw(again, k.before, r1);
    draw(first, k.before, r3);
    draw(again, k.after, r1);
    draw(fresh, k.after, r2);
    ExpectSameText(again, r1, fresh, r2);
    int changed = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) changed += first.PixelAt(x, y) != fresh.PixelAt(x, y);
    EXPECT_GT(changed, 0) << "the change shows";
  }
}

// Layouts are kept by every canvas of a thread together: a text laid out
// by one canvas under another transform, then drawn and measured by a new
// canvas, gives what a thread that never laid it out gives.
TEST(VgCanvasText, ALayoutKeptByOneCanvasDrawsOnAnotherAsIfNew) {
  const UnicodeString text = u"Shared 共享 text, wrapped twice over";
  const auto draw = [&text](TvgBitmap& b, Single scale, TvgRect& measured) {
    TvgCanvas* c = b.Canvas();
    c->SetMatrix(vgIdentityMatrix);
    c->Clear(0xFFFFFFFFu);
    c->Font()->SetFamily("Tahoma");
    c->Font()->SetSize(13);
    c->Fill()->SetSolidColor(0xFF000000u);
    TvgMatrix m = vgIdentityMatrix;
    m.m11 = m.m22 = scale;
    c->SetMatrix(m);
    const TvgRect box{4, 4, 120, 96};
    c->FillText(box, box, text, true, 1, vgTextAlignCenter, vgTextAlignNear);
    measured = box;
    c->MeasureText(measured, measured, text, true, vgTextAlignCenter, vgTextAlignNear);
  };
  TvgBitmap other(200, 100), shared(200, 100), alone(200, 100);
  TvgRect r0, r1, r2;
  draw(other, 2, r0);
  draw(shared, 1, r1);
  std::thread([&] { draw(alone, 1, r2); }).join();
  ExpectSameText(shared, r1, alone, r2);
  int ink = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ink += alone.PixelAt(x, y) != 0xFFFFFFFFu;
  EXPECT_GT(ink, 100);
}

// The advances of a line laid out once equal the widths of its prefixes
// (as a text box's caret stands after each character), pairs counted as one
// character whose second half shares the first half's place; a lone half
// and an embedded zero still give one value a position.
TEST(VgCanvasText, AdvancesOfALineAreItsPrefixWidths) {
  TvgBitmap b(10, 10);
  TvgCanvas* c = b.Canvas();
  c->Font()->SetFamily(plat::Utf8ToAnsi("宋体"));
  c->Font()->SetSize(12);
  const std::u16string lines[] = {u"",
                                  u"Hello, world",
                                  plat::U("今天天气不错"),
                                  plat::U("a小b明 c"),
                                  u"x\U0001F600y\U00020000",
                                  std::u16string(u"a\xD800" u"b", 3),
                                  std::u16string(u"a\0b", 3),
                                  plat::U("e\u0301te")};
  for (const std::u16string& line : lines) {
    SCOPED_TRACE(plat::ToUtf8(line));
    std::vector<Single> got;
    c->TextAdvances(line, got);
    ASSERT_EQ(got.size(), line.size() + 1);
    EXPECT_EQ(got[0], 0);
    for (std::size_t k = 1; k <= line.size(); ++k) {
      const bool highHalf = k < line.size() && line[k - 1] >= 0xD800 && line[k - 1] < 0xDC00 &&
                            line[k] >= 0xDC00 && line[k] < 0xE000;
      if (highHalf) {
        EXPECT_EQ(got[k], got[k - 1]) << k;
        continue;
      }
      EXPECT_NEAR(got[k], c->TextWidth(line.substr(0, k)), 0.75f) << k;
      EXPECT_GE(got[k], got[k - 1]) << k;
    }
  }
}

namespace {

// The pixels of a wrapped, top-aligned text laid out in box on a 200 x 100
// picture.
std::vector<std::uint32_t> PaintWrapped(const std::u16string& text, const TvgRect& box) {
  TvgBitmap b(200, 100);
  TvgCanvas* c = b.Canvas();
  c->Font()->SetFamily("Tahoma");
  c->Font()->SetSize(11);
  c->Fill()->SetSolidColor(0xFF000000u);
  EXPECT_TRUE(c->BeginScene());
  c->FillText(box, {0, 0, 200, 100}, text, true, 1, vgTextAlignNear, vgTextAlignNear);
  c->EndScene();
  std::vector<std::uint32_t> px;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) px.push_back(b.PixelAt(x, y));
  return px;
}

}  // namespace

// A word far longer than any line wraps in time near linear in its length
// (pango on its own takes minutes over these): it is cut into lines that
// stay within the box, the box is filled with them, and the whole word is
// laid out, its height growing with its length.
TEST(VgCanvasText, LongWordsWrapQuicklyWithinTheBox) {
  auto repeat = [](std::u16string_view piece, std::size_t n) {
    std::u16string s;
    while (s.size() < n) s += piece;
    return s;
  };
  for (std::u16string_view piece :
       {std::u16string_view(u"x"), std::u16string_view(u"Mississippi"), std::u16string_view(u"e\u0301")}) {
    SCOPED_TRACE(plat::ToUtf8(piece));
    const std::u16string text = repeat(piece, 100000);
    // The box is narrower than the clip: wrapped lines must keep to the box.
    const auto px = PaintWrapped(text, {0, 0, 120, 100});
    int inside = 0, beyond = 0, lowest = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        if (Alpha(px[static_cast<std::size_t>(y * 200 + x)]) <= 128) continue;
        (x < 122 ? inside : beyond) += 1;
        lowest = y;
      }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(beyond, 0);
    EXPECT_GT(lowest, 85);  // lines down to the bottom of the box
    TvgBitmap b(200, 100);
    TvgCanvas* c = b.Canvas();
    c->Font()->SetFamily("Tahoma");
    c->Font()->SetSize(11);
    TvgRect small{0, 0, 120, 100}, big{0, 0, 120, 100};
    c->MeasureText(small, small, repeat(piece, 1000), true, vgTextAlignNear, vgTextAlignNear);
    c->MeasureText(big, big, text, true, vgTextAlignNear, vgTextAlignNear);
    EXPECT_NEAR(vgRectHeightOf(big) / vgRectHeightOf(small), 100, 3);
    EXPECT_LE(vgRectWidthOf(big), 120.5f);
  }
  // Ordinary words: a long paragraph, laid out in pieces, shows in the box
  // exactly what its first kilobyte alone shows.
  std::u16string words;
  for (int i = 0; words.size() < 20000; ++i)
    words += i % 7 == 0 ? u"Mississippi, " : i % 3 == 0 ? u"fine " : u"office waffle ";
  EXPECT_EQ(PaintWrapped(words, {0, 0, 200, 100}), PaintWrapped(words.substr(0, 1000), {0, 0, 200, 100}));
}

TEST(VgCanvasMatrix, SingularTransformsDrawNothingAndDoNotBreakTheContext) {
  TvgBitmap b(20, 20);
  TvgCanvas* c = b.Canvas();
  c->Fill()->SetSolidColor(0xFFFF0000u);
  TvgMatrix zero = vgIdentityMatrix;
  zero.m11 = 0;  // an animation scaled the object to nothing
  TvgMatrix nan = vgIdentityMatrix;
  nan.m31 = std::nanf("");
  TvgMatrix flat = vgIdentityMatrix;
  flat.m11 = 2, flat.m12 = 4, flat.m21 = 1, flat.m22 = 2;  // rank 1
  for (const TvgMatrix& m : {zero, nan, flat}) {
    c->SetMatrix(m);
    c->FillRect({0, 0, 20, 20}, 0, 0, {}, 1);
    c->FillEllipse({0, 0, 20, 20}, 1);
    c->DrawLine({0, 0}, {20, 20}, 1);
    c->FillText({0, 0, 20, 20}, {0, 0, 20, 20}, u"x", false, 1);
    c->IntersectClipRect({0, 0, 20, 20});
    c->DrawBitmap(&b, {0, 0, 20, 20}, {0, 0, 20, 20}, 1);
    EXPECT_FALSE(c->PtInPath({1, 1}, {0, 0, 20, 20}, TvgPathData()));
    c->ResetClipRect();
  }
  for (int i = 0; i < 400; ++i) ASSERT_EQ(b.StartLine()[i], 0u);
  // Multiplying into a singular matrix is caught too; a saved state brings
  // the good one back.
  c->SetMatrix(vgIdentityMatrix);
  const auto s = c->SaveCanvas();
  c->MultyMatrix(zero);
  c->FillRect({0, 0, 20, 20}, 0, 0, {}, 1);
  EXPECT_EQ(b.PixelAt(5, 5), 0u);
  c->RestoreCanvas(s);
  c->FillRect({0, 0, 10, 10}, 0, 0, {}, 1);
  EXPECT_EQ(b.PixelAt(5, 5), 0xFFFF0000u);
  EXPECT_EQ(b.PixelAt(15, 15), 0u);
  // A zero-size rectangle, a flat ellipse and a zero-size bitmap target draw
  // nothing and leave the canvas working.
  c->FillEllipse({5, 5, 5, 15}, 1);
  c->DrawBitmap(&b, {0, 0, 20, 20}, {3, 3, 3, 3}, 1);
  TvgBitmap empty;
  EXPECT_EQ(empty.Canvas()->BeginScene(), false);
  c->Fill()->SetSolidColor(0xFF0000FFu);
  c->FillRect({10, 10, 20, 20}, 0, 0, {}, 1);
  EXPECT_EQ(b.PixelAt(15, 15), 0xFF0000FFu);
}

TEST(VgCanvasBitmap, DrawBitmapScalesWithOpacityAndWrapModes) {
  TvgBitmap src(2, 2);
  src.ClearRect({0, 0, 1, 2}, 0xFFFF0000u);
  src.ClearRect({1, 0, 2, 2}, 0xFF0000FFu);
  TvgBitmap dst(20, 10);
  TvgCanvas* c = dst.Canvas();
  c->DrawBitmap(&src, {0, 0, 2, 2}, {0, 0, 20, 10}, 1, true);
  EXPECT_EQ(dst.PixelAt(2, 5), 0xFFFF0000u);
  EXPECT_EQ(dst.PixelAt(17, 5), 0xFF0000FFu);
  dst.Clear(0);
  c->DrawBitmap(&src, {0, 0, 2, 2}, {0, 0, 20, 10}, 0.5f, true);
  EXPECT_EQ(Alpha(dst.PixelAt(2, 5)), 128);
  // Original-size tile: one copy at the rectangle's corner, nothing beyond.
  dst.Clear(0);
  c->Fill()->SetStyle(vgBrushBitmap);
  c->Fill()->Bitmap()->SetBitmap(&src);
  c->Fill()->Bitmap()->SetWrapMode(vgWrapTileOriginal);
  c->FillRect({4, 4, 20, 10}, 0, 0, {}, 1);
  EXPECT_EQ(dst.PixelAt(4, 4), 0xFFFF0000u);
  EXPECT_EQ(dst.PixelAt(5, 5), 0xFF0000FFu);
  EXPECT_EQ(dst.PixelAt(7, 5), 0u);
  // Stretched: the picture fills the rectangle.
  dst.Clear(0);
  c->Fill()->Bitmap()->SetWrapMode(vgWrapTileStretch);
  c->FillRect({0, 0, 20, 10}, 0, 0, {}, 1);
  EXPECT_EQ(dst.PixelAt(3, 5), 0xFFFF0000u);
  EXPECT_EQ(dst.PixelAt(16, 5), 0xFF0000FFu);
}

TEST(VgCanvasBitmap, APictureDrawnAgainShowsItsNewPixelsAndLeavesTheFillAlone) {
  TvgBitmap src(4, 4);
  src.Clear(0xFFFF0000u);
  TvgBitmap dst(20, 10);
  TvgCanvas* c = dst.Canvas();
  c->Fill()->SetStyle(vgBrushSolid);
  c->Fill()->SetSolidColor(0xFF00FF00u);
  c->DrawBitmap(&src, {0, 0, 4, 4}, {0, 0, 4, 4}, 1, true);
  src.Clear(0xFF0000FFu);  // the same pixels, changed between two drawings
  c->DrawBitmap(&src, {0, 0, 4, 4}, {6, 0, 10, 4}, 1, true);
  src.SetSize(2, 2);  // and a new buffer
  src.Clear(0xFFFFFFFFu);
  c->DrawBitmap(&src, {0, 0, 2, 2}, {12, 0, 14, 2}, 1, true);
  EXPECT_EQ(dst.PixelAt(1, 1), 0xFFFF0000u);
  EXPECT_EQ(dst.PixelAt(7, 1), 0xFF0000FFu);
  EXPECT_EQ(dst.PixelAt(13, 1), 0xFFFFFFFFu);
  EXPECT_EQ(dst.PixelAt(15, 1), 0u) << "nothing beyond the rectangle";
  c->FillRect({0, 6, 4, 10}, 0, 0, {}, 1);
  EXPECT_EQ(dst.PixelAt(1, 8), 0xFF00FF00u) << "the fill is still the brush's";
}

TEST(VgCanvasBitmap, PicturesDrawnInTurnEachShowTheirNewPixels) {
  // More pictures than the canvas keeps surfaces for, drawn in turn twice;
  // between the rounds every picture's pixels change, some get new buffers.
  constexpr int kPictures = 40;
  std::vector<std::unique_ptr<TvgBitmap>> pics;
  for (int i = 0; i < kPictures; ++i) {
    pics.push_back(std::make_unique<TvgBitmap>(2, 2));
    pics.back()->Clear(0xFF000000u | static_cast<std::uint32_t>(i + 1));
  }
  TvgBitmap dst(2 * kPictures, 2);
  TvgCanvas* c = dst.Canvas();
  auto drawAll = [&] {
    for (int i = 0; i < kPictures; ++i) {
      const Single x = static_cast<Single>(2 * i);
      c->DrawBitmap(pics[static_cast<std::size_t>(i)].get(), {0, 0, 2, 2}, {x, 0, x + 2, 2}, 1, true);
    }
  };
  for (int round = 0; round < 3; ++round) {
    drawAll();
    for (int i = 0; i < kPictures; ++i)
      ASSERT_EQ(dst.PixelAt(2 * i + 1, 1), pics[static_cast<std::size_t>(i)]->PixelAt(1, 1)) << round << " " << i;
    for (int i = 0; i < kPictures; ++i) {
      TvgBitmap& p = *pics[static_cast<std::size_t>(i)];
      if (i % 3 == 0) p.SetSize(round % 2 ? 2 : 3, round % 2 ? 2 : 3);  // a new buffer
      p.Clear(0xFF000000u | static_cast<std::uint32_t>((round + 1) << 16 | (i + 1)));
    }
    // A picture freed and another of its size made in its place.
    pics[5] = std::make_unique<TvgBitmap>(2, 2);
    pics[5]->Clear(0xFF00FF00u | static_cast<std::uint32_t>(round));
  }
}

TEST(VgFilter, FilesInEveryFormatRotationAndThumbnails) {
  const fs::path dir = OutDir();
  TvgBitmap b(6, 4);
  b.Clear(0xFF102030u);
  b.ClearRect({0, 0, 2, 2}, 0xFFFF0000u);  // one chroma block of the JPEG
  for (const char* ext : {"png", "jpg", "bmp"}) {
    SCOPED_TRACE(ext);
    const std::string name = (dir / (std::string("file.") + ext)).string();
    ASSERT_TRUE(b.SaveToFile(name, "quality=95"));
    FILE* f = popen(("identify -format '%wx%h' '" + name + "'").c_str(), "r");
    char size[32] = {};
    ASSERT_TRUE(f && fgets(size, sizeof size, f));
    pclose(f);
    EXPECT_STREQ(size, "6x4");
    TvgBitmap back;
    int changes = 0;
    back.OnChange = [&](TPersistent*) { ++changes; };
    back.LoadFromFile(name);
    ASSERT_EQ(back.Width(), 6);
    EXPECT_GE(changes, 1);
    EXPECT_NEAR(Red(back.PixelAt(0, 0)), 255, 40);
    // A quarter turn clockwise: the top-left corner goes to the top right.
    TvgBitmap turned;
    turned.LoadFromFile(name, 90);
    ASSERT_EQ(turned.Width(), 4);
    ASSERT_EQ(turned.Height(), 6);
    EXPECT_NEAR(Red(turned.PixelAt(3, 0)), 255, 40);
  }
  TvgBitmap none;
  none.LoadFromFile((dir / "no_such_file.png").string());
  EXPECT_TRUE(none.IsEmpty());
  // Thumbnails keep the aspect within the box.
  TvgBitmap wide(100, 50);
  wide.Clear(0xFF00FF00u);
  const std::string wname = (dir / "wide.png").string();
  ASSERT_TRUE(wide.SaveToFile(wname));
  TvgFilterPlatform filter;
  TvgBitmap thumb;
  ASSERT_TRUE(filter.LoadThumbnailFromFile(wname, 20, 20, true, thumb));
  EXPECT_EQ(thumb.Width(), 20);
  EXPECT_EQ(thumb.Height(), 10);
  EXPECT_EQ(thumb.PixelAt(10, 5), 0xFF00FF00u);
  EXPECT_EQ(filter.GetImageSize(wname).X, 100);
}

// A picture decoded ahead on a start-up thread is what a scene bitmap
// loads while its file is unchanged (a BMP of one size written again in
// another colour, its time put back, shows which of the two was loaded),
// rotated as asked and spent from a document's picture budget like one
// decoded at the load; one the budget cannot hold is refused as a decoded
// one would be; a file written after the preload is read again.
TEST(VgFilter, APreloadedPictureIsTakenWithinTheBudgetAndOnlyWhileTheFileIsUnchanged) {
  const fs::path dir = OutDir();
  const std::string name = (dir / "preloaded.bmp").string();
  TvgBitmap pic(300, 260);  // large enough to be handed over, not copied
  const auto write = [&](std::uint32_t colour) {
    pic.Clear(colour);
    ASSERT_TRUE(pic.SaveToFile(name));
  };
  constexpr std::uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u;
  write(kBlue);
  const auto written = fs::last_write_time(name);
  // The file now red, of the same size and time as the preloaded blue one.
  const auto preloadBlueKeepRed = [&] {
    write(kBlue);
    fs::last_write_time(name, written);
    plat::PreloadPictures({name});
    write(kRed);
    fs::last_write_time(name, written);
  };
  plat::DropPreloadedPictures();

  preloadBlueKeepRed();
  ASSERT_EQ(plat::PreloadedPictureCount(), 1u);
  TvgBitmap turned;
  turned.LoadFromFile(name, 90);
  ASSERT_EQ(turned.Width(), 260);
  ASSERT_EQ(turned.Height(), 300);
  EXPECT_EQ(turned.PixelAt(0, 0), kBlue) << "the preloaded picture";
  EXPECT_EQ(plat::PreloadedPictureCount(), 0u) << "a large picture is handed over";
  TvgBitmap again;
  again.LoadFromFile(name);
  EXPECT_EQ(again.PixelAt(0, 0), kRed) << "handed over once, then the file";

  preloadBlueKeepRed();
  fs::last_write_time(name, written + std::chrono::seconds(5));
  TvgBitmap changed;
  changed.LoadFromFile(name);
  EXPECT_EQ(changed.PixelAt(0, 0), kRed) << "a file written since is read again";

  for (const std::int64_t pixels : {100 * 100, 1000 * 1000}) {
    SCOPED_TRACE(pixels);
    preloadBlueKeepRed();
    plat::PictureBudgetScope scope(pixels * 4);
    TvgBitmap b;
    b.LoadFromFile(name);
    if (pixels < 300 * 260) {
      EXPECT_TRUE(b.IsEmpty()) << "refused as a decoded one is";
      EXPECT_EQ(plat::PictureBudgetScope::Current()->PixelsLeft(), pixels);
    } else {
      EXPECT_EQ(b.PixelAt(0, 0), kBlue);
      EXPECT_EQ(plat::PictureBudgetScope::Current()->PixelsLeft(), pixels - 300 * 260);
    }
  }
  plat::DropPreloadedPictures();
}

std::vector<TvgColor> AllPixels(const TvgBitmap& b) {
  std::vector<TvgColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.PixelAt(x, y));
  return out;
}

// A picture preloaded as decoded or already premultiplied loads into the
// same pixels as one read from its file, small (copied, kept for later
// loads) and large (handed over); the kept copy is premultiplied once only.
// A load that wants the decoded colour never gets a premultiplied picture.
TEST(VgFilter, APreloadedPictureLoadsTheSameInEitherForm) {
  const fs::path dir = OutDir();
  for (const int side : {40, 300}) {
    SCOPED_TRACE(side);
    const std::string name = (dir / ("halfclear" + std::to_string(side) + ".png")).string();
    {
      TvgBitmap pic(side, side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pic.ScanLine(y)[x] = vgAlphaPremul(y < side / 2 ? 0x80FF8040u : 0xFF2040C0u);
      ASSERT_TRUE(pic.SaveToFile(name));
    }
    plat::DropPreloadedPictures();
    TvgBitmap fresh;
    fresh.LoadFromFile(name);
    ASSERT_EQ(fresh.Width(), side);
    const TvgColor half = fresh.PixelAt(0, 0);
    EXPECT_EQ(half >> 24, 0x80u);
    EXPECT_LE((half >> 16) & 0xFF, 0x80u) << "premultiplied";
    plat::Bitmap32 decoded;
    std::vector<Byte> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(name, bytes));
    ASSERT_TRUE(plat::DecodePicture(bytes, decoded));
    for (const plat::PixelForm form : {plat::PixelForm::Straight, plat::PixelForm::Premultiplied}) {
      SCOPED_TRACE(form == plat::PixelForm::Straight ? "straight" : "premultiplied");
      plat::PreloadPictures({name}, nullptr, form);
      ASSERT_EQ(plat::PreloadedPictureCount(), 1u);
      for (int load = 0; load < 2; ++load) {
        TvgBitmap b;
        b.LoadFromFile(name);
        EXPECT_TRUE(AllPixels(b) == AllPixels(fresh)) << "load " << load;
      }
      plat::PreloadPictures({name}, nullptr, form);
      plat::Bitmap32 asDecoded;
      const bool taken = plat::TakePreloadedPicture(name, asDecoded, nullptr, plat::PixelForm::Straight);
      EXPECT_EQ(taken, form == plat::PixelForm::Straight);
      if (taken) {
        EXPECT_TRUE(asDecoded.Pixels == decoded.Pixels);
      }
      plat::DropPreloadedPictures();
    }
  }
}

// Fonts loaded ahead on another thread lay the canvas's text out and draw it
// exactly as the GUI thread's own fonts did.
TEST(VgCanvasText, FontsLoadedAheadDrawTheSameText) {
  const auto drawn = [](Single& width) {
    TvgBitmap b(240, 40);
    b.Clear(0xFFFFFFFFu);
    TvgCanvas* c = b.Canvas();
    c->Font()->SetFamily("Tahoma");
    c->Font()->SetSize(13);
    c->Font()->SetStyle(vgFontBold);
    c->Fill()->SetSolidColor(0xFF102030u);
    width = c->TextWidth(plat::U("投注 Wg 12,345"));
    c->FillText({0, 0, 240, 40}, {0, 0, 240, 40}, plat::U("投注 Wg 12,345"), false, 1, vgTextAlignNear,
                vgTextAlignCenter);
    return AllPixels(b);
  };
  Single before = 0, after = 0;
  const std::vector<std::uint32_t> pixels = drawn(before);
  EXPECT_FALSE(plat::AdoptWarmFonts());
  std::thread([] { vgWarmFonts({{"Tahoma", 13, vgFontBold}, {"Tahoma", 12, vgFontRegular}}); }).join();
  EXPECT_TRUE(plat::AdoptWarmFonts());
  EXPECT_FALSE(plat::AdoptWarmFonts());
  EXPECT_TRUE(drawn(after) == pixels);
  EXPECT_EQ(after, before);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0xFFFFFFFFu; }), 50);
}

TEST(VgCanvasText, FontsLoadFromStreams) {
  TvgBitmap b(50, 20);
  TvgCanvas* c = b.Canvas();
  std::istringstream junk(std::string(100, 'x'));
  EXPECT_FALSE(c->LoadFontFromStream(junk));
  std::ifstream font("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", std::ios::binary);
  ASSERT_TRUE(font);
  EXPECT_TRUE(c->LoadFontFromStream(font));
  c->Font()->SetFamily("WenQuanYi Micro Hei");
  c->Font()->SetSize(20);
  EXPECT_NEAR(c->TextWidth(plat::U("你好")), 40, 1);  // text still lays out after the reload
}
