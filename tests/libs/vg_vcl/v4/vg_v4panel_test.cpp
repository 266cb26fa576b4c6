// Stretched panels and the window background: nine- and three-slice
// stretches of the panel picture, the cut of a window-sized stretch, the
// rounded region of the form held to an independent pixel-by-pixel
// computation (tests/fixtures/vg/roundrect_rows.py), the drag band with
// injected presses, maximising and restoring, and the guards on sizes.
#include <gtest/gtest.h>

#include <sstream>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_v4panel.h"
#include "window_impl.h"

using namespace v4test;

namespace {

// Joins each rectangle as "left,top,right,bottom" with single spaces between, the format that the
// script's output lines are compared in. An empty list gives an empty string, so a shape without
// rows can only match an empty line.
std::string RowsText(const std::vector<plat::Rect>& rows) {
  std::string s;
  for (const plat::Rect& r : rows) {
    if (!s.empty()) s += ' ';
    s += std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
  }
  return s;
}

// The cast is unchecked, so it holds only while the window passed in really derives from
// plat::WindowBase. The result is a reference, not a copy: finish reading it before resizing or
// reshaping the window.
const std::vector<plat::Rect>& ShapeOf(plat::Window& w) { return static_cast<plat::WindowBase&>(w).Shape(); }

}  // namespace

TEST(V4RoundRect, RowsMatchThePixelByPixelShape) {
  // Besides ordinary sizes, the cases cover radii larger than the shape (5 x 5 with 100), a zero
  // radius on one axis only, shapes of one and two pixels, and a zero or negative side.
  const int cases[][4] = {{801, 601, 5, 5},  {301, 201, 5, 5}, {11, 11, 5, 5},  {11, 11, 11, 11}, {40, 30, 20, 6},
                          {40, 30, 7, 13},   {5, 5, 100, 100}, {6, 4, 0, 3},    {6, 4, 3, 0},     {1, 1, 1, 1},
                          {2, 2, 2, 2},      {101, 51, 30, 30}, {64, 64, 64, 64}, {33, 17, 4, 9},  {0, 10, 5, 5},
                          {10, -3, 5, 5}};
  std::vector<std::string> args;
  // The script gets all cases in one run as a flat list, four numbers a case, and must print one
  // line per case in the same order. The loop below pairs them by position alone, and a missing
  // line stops the test.
  for (const auto& c : cases)
    for (int v : c) args.push_back(std::to_string(v));
  std::istringstream want(fixture::RunScript("tests/fixtures/vg/roundrect_rows.py", args));
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(want, line));
    EXPECT_EQ(RowsText(vgRoundRectRows(c[0], c[1], c[2], c[3])), line)
        << c[0] << "x" << c[1] << " radii " << c[2] << "," << c[3];
  }
}

TEST_F(V4Test, NineSlicePanelKeepsItsCornersAndSkipsIdenticalRebuilds) {
  auto* p = Add<TvgPngPanel>(0, 0, 300, 200);
  p->Setv4ResName(u"skin\\panel.png");
  Settle();
  ASSERT_EQ(p->Bitmap()->Width(), 300);
  ASSERT_EQ(p->Bitmap()->Height(), 200);
  ExpectPanelCorners(300, 200);
  // The centre, then two edges: row 25 still counts as top edge and column 275 of 300 as right
  // edge, so these probes depend on the default margins being that wide.
  EXPECT_EQ(Pixel(150, 100), kCentre);
  EXPECT_EQ(Pixel(150, 25), kEdge);
  EXPECT_EQ(Pixel(275, 100), kEdge);
  // A move gives the same picture: not built again. A resize and a margin
  // change are.
  const std::uint64_t built = p->BuildCount();
  p->Position()->SetPoint({10, 5});
  p->Position()->SetPoint({0, 0});
  EXPECT_EQ(p->BuildCount(), built);
  p->SetWidth(320);
  EXPECT_EQ(p->BuildCount(), built + 1);
  EXPECT_EQ(p->Bitmap()->Width(), 320);
  p->Setsi_Left(10);
  EXPECT_EQ(p->BuildCount(), built + 2);
  // With a left margin of 10, columns 0 to 9 are copied unscaled, so column 9 is the last that
  // must equal the source corner.
  EXPECT_EQ(p->Bitmap()->PixelAt(9, 5), Corner(0, 9, 5));
  EXPECT_NE(p->Bitmap()->PixelAt(30, 5), Corner(0, 30, 5)) << "stretched from the new margin on";
}

// A panel read from object text gets its size, name and slices one after
// another (in the order its class writes them): its picture is built once,
// when it is loaded, from all of them.
TEST_F(V4Test, APanelReadFromTextIsBuiltOnceFromAllItsProperties) {
  // This local root hides the fixture's member of the same name; the panel is loaded into a tree
  // of its own.
  TvgVisualObject root(nullptr);
  const TvgLoadResult r = root.LoadFromText(
      "object Root: TvgVisualObject\n  Width = 400\n  Height = 300\n"
      "  object P: TvgPngPanel\n    Position.Point = '(5,5)'\n    Width = 320\n    Height = 210\n"
      "    v4ResName = 'skin\\panel.png'\n    si_Left = 10\n    si_Top = 10\n    si_Right = 10\n"
      "    si_Bottom = 10\n  end\nend\n");
  ASSERT_TRUE(r.Ok());
  auto* p = dynamic_cast<TvgPngPanel*>(root.FindChildObj("P"));
  ASSERT_NE(p, nullptr);
  // The name comes before the si_ values in the text. Building as soon as the name was set would
  // use other margins and need a second build, which the count of 1 rules out.
  EXPECT_EQ(p->BuildCount(), 1u);
  ASSERT_EQ(p->Bitmap()->Width(), 320);
  ASSERT_EQ(p->Bitmap()->Height(), 210);
  EXPECT_EQ(p->Bitmap()->PixelAt(9, 5), Corner(0, 9, 5));
  EXPECT_NE(p->Bitmap()->PixelAt(30, 5), Corner(0, 30, 5)) << "stretched from the margin of 10 on";
  p->SetWidth(330);
  EXPECT_EQ(p->BuildCount(), 2u) << "built at once after loading";
}

TEST_F(V4Test, PanelSizesOutOfRangeBuildNothingAndTheBoxShowsOnce) {
  auto* p = Add<TvgPngPanel>(0, 0, 100, 80);
  p->Setv4ResName(u"skin\\panel.png");
  ASSERT_EQ(p->Bitmap()->Width(), 100);
  // A width of zero or less leaves the last good picture, 100 wide, in place instead of clearing
  // it.
  for (Single bad : {0.0f, -20.0f}) {
    p->SetWidth(bad);
    EXPECT_EQ(p->Bitmap()->Width(), 100) << bad;
  }
  EXPECT_EQ(Messages(), 0u) << "an empty panel is no error";
  // Beyond the picture cap: one box, the repeats of every later move only
  // reach the log.
  p->SetBounds(0, 0, 20000, 80);
  p->Position()->SetPoint({1, 1});
  p->SetHeight(90);
  EXPECT_EQ(p->Bitmap()->Width(), 100);
  ASSERT_EQ(Messages(), 1u);
  const UnicodeString& text = plat::HeadlessDialogBackend().Messages()[0].Text;
  // rfind from position 0 is a prefix test. It has to run before the panel is named, because the
  // name would then stand in front of the '>'.
  EXPECT_EQ(text.rfind(u">", 0), 0u) << "the object's name (empty) and '>'";
  p->SetName("panel1");
  p->SetWidth(30000);
  // Neither the new name nor another oversized width brings a second box.
  EXPECT_EQ(Messages(), 1u);
}

TEST_F(V4Test, ThreeSlicePanelTakesThePicturesHeight) {
  auto* p = Add<TvgPngPanelW>(0, 0, 200, 30);
  p->Setv4ResName(u"skin\\wide.png");
  p->Setsi_Left(10);
  p->Setsi_Right(10);
  Settle();
  EXPECT_EQ(p->Height(), 14);
  Settle();
  // At width 200 with margins of 10, the left slice covers columns 0 to 9, the middle 10 to 189
  // and the right 190 to 199. Probes 9 and 190 sit right at the seams.
  for (const auto& [x, colour] : std::vector<std::pair<int, std::uint32_t>>{
           {0, kLeft}, {9, kLeft}, {12, kMiddle}, {100, kMiddle}, {188, kMiddle}, {190, kRight}, {199, kRight}})
    EXPECT_EQ(Pixel(x, 7), colour) << x;
  EXPECT_EQ(Pixel(100, 20), kWhite);
  // Without its picture the design frame shows, at run time too.
  auto* none = Add<TvgPngPanelW>(0, 100, 50, 40);
  none->Setv4ResName(u"skin\\none.png");
  Settle();
  int marked = 0;
  // Coloured pixels of the top row are counted instead of each being required, so the frame's line
  // may have gaps. The white probe at (25, 120) shows that the inside is not filled.
  for (int x = 0; x < 50; ++x) marked += Pixel(x, 100) != kWhite;
  EXPECT_GT(marked, 10);
  EXPECT_EQ(Pixel(25, 120), kWhite);
}

// The full panel serves as the reference: with the same picture and a background of 300 x 200,
// pixel (x, y) of the cut must equal pixel (CutX + x, CutY + y) of the panel.
TEST_F(V4Test, CutImageShowsThePartOfTheStretchedBackgroundBehindIt) {
  auto* full = Add<TvgPngPanel>(0, 0, 300, 200);
  full->Setv4ResName(u"skin\\panel.png");
  auto* cut = Add<TvgCutImage4>(0, 0, 200, 150);
  EXPECT_EQ(cut->Width(), 200);
  cut->SetCutbgWidth(300);
  cut->SetCutbgHeight(200);
  cut->Setv4ResName(u"skin\\panel.png");
  cut->SetBounds(100, 60, 80, 50);
  cut->SetCutX(100);
  cut->SetCutY(60);
  ASSERT_EQ(cut->Bitmap()->Width(), 80);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(cut->Bitmap()->PixelAt(x, y), full->Bitmap()->PixelAt(100 + x, 60 + y)) << x << "," << y;
  // Clipped to the background: starting before it or reaching past it.
  cut->SetCutX(260);
  // From column 260 only 300 - 260 = 40 columns of background remain, so column 39 shows its last
  // one, 299, and column 40 is empty. Row 10 of the cut is background row 60 + 10 = 70.
  EXPECT_EQ(cut->Bitmap()->PixelAt(39, 10), full->Bitmap()->PixelAt(299, 70));
  EXPECT_EQ(cut->Bitmap()->PixelAt(40, 10), 0u);
  cut->SetCutX(-10);
  EXPECT_EQ(cut->Bitmap()->PixelAt(9, 10), 0u);
  // Starting at -10 leaves columns 0 to 9 empty and puts background column 0 at column 10.
  EXPECT_EQ(cut->Bitmap()->PixelAt(10, 10), full->Bitmap()->PixelAt(0, 70));
  cut->SetCutX(400);
  for (int x = 0; x < 80; x += 7) EXPECT_EQ(cut->Bitmap()->PixelAt(x, 10), 0u) << "nothing beyond the background";
  // Background sizes that are no size build nothing.
  cut->SetCutX(0);
  // Sampled after CutX is back at 0, because at 400 the picture was empty and an unchanged pixel
  // would prove little.
  const std::uint32_t before = cut->Bitmap()->PixelAt(5, 5);
  for (int bad : {0, -100, 1 << 20}) {
    cut->SetCutbgWidth(bad);
    EXPECT_EQ(cut->Bitmap()->PixelAt(5, 5), before) << bad;
  }
}

class V4BackgroundTest : public V4Test {
 protected:
  // Loaded is left to the caller, so a test can first change the radii or the transparency that
  // decide what loading does to the form. The resize handler counts into the fixture's member.
  TvgWindowBackground* MakeBg(Single w = 300, Single h = 200) {
    bg = Add<TvgWindowBackground>(0, 0, w, h);
    bg->Setv4ResName(u"skin\\panel.png");
    bg->OnFormResize = [this](TvgObject*) { ++resizes; };
    return bg;
  }
  TvgWindowBackground* bg = nullptr;
  int resizes = 0;
};

TEST_F(V4BackgroundTest, LoadedSizesAndShapesTheForm) {
  MakeBg();
  EXPECT_EQ(bg->Name(), "bg");
  EXPECT_TRUE(bg->IsAssert());
  bg->Loaded();
  ASSERT_EQ(bg->Form(), form.get());
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
  // The region covers the form, its four corners cut alike.
  EXPECT_EQ(ShapeOf(Win()), vgRoundRectRows(300, 200, 5, 5));
  // The comparison above takes its expected rows from vgRoundRectRows itself. These checks do not:
  // the first row must be inset equally on both sides, and the last must end at the form's height
  // with the same inset.
  const std::vector<plat::Rect>& shape = ShapeOf(Win());
  ASSERT_FALSE(shape.empty());
  EXPECT_GT(shape.front().Left, 0);
  EXPECT_EQ(shape.front().Left, 300 - shape.front().Right);
  EXPECT_EQ(shape.back().Bottom, 200);
  EXPECT_EQ(shape.back().Left, shape.front().Left);
  // A resize shapes it again.
  bg->SetWidth(250);
  EXPECT_EQ(ShapeOf(Win()), vgRoundRectRows(250, 200, 5, 5));
  Settle();
  const std::string png = AppDir() + "bg_shape.png";
  // Only the writing of the image is checked; its content is not compared with anything.
  ASSERT_TRUE(plat::headless::DumpPng(Win(), png));
}

TEST_F(V4BackgroundTest, WithoutRadiiThereIsNoFormRegionMaxOrDrag) {
  MakeBg();
  bg->SetxRadius(0);
  bg->SetyRadius(0);
  bg->Loaded();
  EXPECT_EQ(bg->Form(), nullptr);
  EXPECT_EQ(form->Width(), 320) << "the form keeps its size";
  EXPECT_TRUE(ShapeOf(Win()).empty());
  // With no form attached, DoMax changes neither the state nor the bounds, and OnFormResize is not
  // called. The press below starts at (50, 20), a point inside the drag band of a background with
  // radii.
  bg->DoMax();
  EXPECT_FALSE(bg->FormIsMaxed());
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{100, 100, 420, 340}));
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 50, 20);
  plat::headless::MouseMove(Win(), 80, 40);
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 80, 40);
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(resizes, 0);
}

// The form is attached here, unlike without radii, yet its region stays empty through loading, a
// resize and maximising.
TEST_F(V4BackgroundTest, TransparencyNeverSetsARegion) {
  MakeBg();
  bg->Setv4Transparency(true);
  bg->Loaded();
  EXPECT_EQ(bg->Form(), form.get());
  bg->SetWidth(260);
  bg->DoMax();
  EXPECT_TRUE(ShapeOf(Win()).empty());
}

// The cases pin the band's limits for a 300 x 200 background, both ends included: x from 30 to 200
// and y from 0 to 90. One pixel beyond, at x 29, x 201 or y 91, the form stays.
TEST_F(V4BackgroundTest, PressesInTheBandMoveTheForm) {
  MakeBg();
  bg->Loaded();
  ASSERT_EQ(form->Width(), 300);
  struct Case {
    int x, y;
    bool moves;
  } const cases[] = {{30, 90, true},  {30, 91, false}, {29, 50, false}, {200, 0, true},
                     {201, 10, false}, {200, 90, true}, {100, 45, true}};
  for (const Case& c : cases) {
    // Each case starts from the same place, since a form moved by the case before would spoil the
    // expected 100 + 15 = 115 and 100 + 7 = 107.
    form->SetBounds(100, 100, 300, 200);
    plat::headless::MouseDown(Win(), plat::MouseButton::Left, c.x, c.y);
    plat::headless::MouseMove(Win(), c.x + 15, c.y + 7);
    plat::headless::MouseUp(Win(), plat::MouseButton::Left, c.x + 15, c.y + 7);
    EXPECT_EQ(form->Left(), c.moves ? 115 : 100) << c.x << "," << c.y;
    EXPECT_EQ(form->Top(), c.moves ? 107 : 100) << c.x << "," << c.y;
  }
  // Maximised, the form does not move.
  bg->DoMax();
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 50, 20);
  plat::headless::MouseMove(Win(), 80, 40);
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 80, 40);
  EXPECT_EQ(form->Left(), 0);
}

TEST_F(V4BackgroundTest, DoMaxFillsTheWorkAreaAndTwiceRestoresCentred) {
  MakeBg();
  bg->Loaded();
  form->SetBounds(40, 30, 300, 200);
  bg->DoMax();
  EXPECT_TRUE(bg->FormIsMaxed());
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{0, 0, 1024, 728}));
  // Only DoMax has counted so far: neither the sizing done by Loaded nor the direct SetBounds on
  // the form calls OnFormResize.
  EXPECT_EQ(resizes, 1);
  bg->DoMax();
  EXPECT_FALSE(bg->FormIsMaxed());
  // The former position (40, 30) is not restored. Left is (1024 - 300) / 2 = 362; top 284 is (768
  // - 200) / 2, so the vertical centring uses 768 rows and not the 728 the maximised form fills.
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{362, 284, 662, 484}));
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(ShapeOf(Win()), vgRoundRectRows(300, 200, 5, 5));
}

// Both ways of moving, through Position and through SetBounds, end at (0, 0), and this holds even
// before Loaded is called.
TEST_F(V4BackgroundTest, StaysAtTheOriginAfterAMove) {
  MakeBg();
  bg->Position()->SetPoint({20, 30});
  EXPECT_EQ(bg->Position()->X(), 0);
  EXPECT_EQ(bg->Position()->Y(), 0);
  bg->SetBounds(5, 5, 300, 200);
  EXPECT_EQ(bg->Position()->X(), 0);
  EXPECT_EQ(bg->Position()->Y(), 0);
}
