// The scene's drawing helpers on small bitmaps whose every pixel is known:
// colour texts, strips and grids cut into frames, three- and nine-slice
// stretching with ordinary and impossible margins, the major colours, the
// rectangle conversions, the design frame and the task bar's height.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>

#include "lsan_fonts.h"  // text is measured
#include "text.h"
#include "vg_function.h"
#include "window.h"

namespace {

// A bitmap whose pixel (x, y) is colour(x, y) (opaque colours only).
template <class F>
std::unique_ptr<TvgBitmap> Picture(int w, int h, F colour) {
  // Pixels go in through ScanLine, row by row, so a test's expected value is the very word its
  // lambda returned.
  auto b = std::make_unique<TvgBitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->ScanLine(y)[x] = colour(x, y);
  return b;
}

// Each column's colour holds its own index in the low bits, so a pixel read from a cut frame tells
// which source column it came from: column 45 reads 0xFF00002D.
std::uint32_t Column(int x) { return 0xFF000000u | std::uint32_t(x); }

TvgFunction& F() { return vgFunction(); }

TEST(VgFunction, ColourTextTable) {
  // The text is red, green, blue, alpha, while the result has alpha on top: #11223344 becomes
  // 0x44112233. Six digits give alpha FF. The text without '#' is as long as #000000FF and still
  // comes out opaque white, as the empty text does.
  const struct {
    const char* text;
    TColor32 colour;
  } cases[] = {
      {"#000000FF", 0xFF000000u}, {"#CCCCCCFF", 0xFFCCCCCCu}, {"#11223344", 0x44112233u},
      {"#FFFFFF", 0xFFFFFFFFu},   {"000000FF0", 0xFFFFFFFFu}, {"", 0xFFFFFFFFu},
      {"#abcdef00", 0x00ABCDEFu},
  };
  for (const auto& c : cases) EXPECT_EQ(F().Str2Clolor32(c.text), c.colour) << c.text;
  // Digits that are not hexadecimal after a proper '#' throw; they do not fall back to white.
  EXPECT_THROW(F().Str2Clolor32("#GG0000FF"), EConvertError);
}

TEST(VgFunction, StripFramesTable) {
  const auto stripOwner = Picture(60, 4, [](int x, int) { return Column(x); });
  TvgBitmap& strip = *stripOwner;
  // A frame is the strip's width divided by the count, rounded down, and starts at index times
  // that width: 60 / 7 gives 8, so frame 6 starts at column 48. With 61 frames the width is 0 and
  // the call still succeeds. A count below 1, or an index outside 0 to count - 1, is refused.
  const struct {
    Integer count, index;
    bool ok;
    int width, first;
  } cases[] = {
      {4, 3, true, 15, 45}, {4, 0, true, 15, 0}, {4, 4, false, 0, 0},  {0, 0, false, 0, 0},
      {-2, 0, false, 0, 0}, {4, -1, false, 0, 0}, {7, 6, true, 8, 48}, {61, 60, true, 0, 0},
  };
  for (const auto& c : cases) {
    // No frame in the table is 7 wide, so a width of 7 afterwards proves that a refused call did
    // not resize the target.
    TvgBitmap dst(7, 7);
    EXPECT_EQ(F().SpliteBitmap(strip, c.count, dst, c.index), c.ok) << c.count << "/" << c.index;
    if (!c.ok) {
      EXPECT_EQ(dst.Width(), 7) << "left untouched";
      continue;
    }
    EXPECT_EQ(dst.Width(), c.width);
    if (c.width == 0) continue;
    EXPECT_EQ(dst.Height(), 4);
    // Row 3 is the last of the strip's four rows, so the frame must have been copied to its full
    // height.
    for (int x = 0; x < c.width; ++x) EXPECT_EQ(dst.PixelAt(x, 3), Column(c.first + x));
  }
}

TEST(VgFunction, GridCellsTable) {
  // Each pixel carries its row in bits 8 to 15 and its column in the low byte, so both offsets of
  // a cell can be read back.
  const auto gridOwner = Picture(30, 20, [](int x, int y) { return 0xFF000000u | std::uint32_t(y << 8 | x); });
  TvgBitmap& grid = *gridOwner;
  TvgBitmap cell;
  // Cells are 30 / 3 = 10 wide and 20 / 2 = 10 high. Column 2, row 1 therefore starts at (20, 10)
  // and ends at (29, 19).
  ASSERT_TRUE(F().SpliteBitmapVH(grid, 3, 2, cell, 2, 1));
  EXPECT_EQ(cell.Width(), 10);
  EXPECT_EQ(cell.Height(), 10);
  EXPECT_EQ(cell.PixelAt(0, 0), 0xFF000000u | (10 << 8 | 20));
  EXPECT_EQ(cell.PixelAt(9, 9), 0xFF000000u | (19 << 8 | 29));
  // In turn: a column equal to the column count, a row equal to the row count, no columns, no
  // rows, and a negative column.
  for (const auto& [nx, ny, x, y] : {std::tuple{3, 2, 3, 0}, {3, 2, 0, 2}, {0, 2, 0, 0}, {3, 0, 0, 0}, {3, 2, -1, 0}})
    EXPECT_FALSE(F().SpliteBitmapVH(grid, nx, ny, cell, x, y)) << nx << "x" << ny << " " << x << "," << y;
}

// One colour for each square of a three by three grid, row by row: index 5 is the middle row's
// right square. The three-slice tests use only the first three.
constexpr std::uint32_t kNine[9] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu,
                                    0xFFFF00FFu, 0xFF800000u, 0xFF008000u, 0xFF000080u};
std::unique_ptr<TvgBitmap> NinePieces() {
  return Picture(30, 30, [](int x, int y) { return kNine[(y / 10) * 3 + x / 10]; });
}

TEST(VgFunction, NineSliceKeepsTheCornersAndStretchesTheRest) {
  auto src = NinePieces();
  TvgBitmap dst(100, 50);
  // The margins are left, top, right, bottom. The corners take 10 by 10 each, which leaves the
  // middle 80 wide and 30 high in the target.
  F().ZoomPanel_LTRB(*src, dst, 10, 10, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Corners are compared pixel by pixel because they must not be scaled. The right ones start
      // at 100 - 10 = 90 and the lower ones at 50 - 10 = 40.
      ASSERT_EQ(dst.PixelAt(x, y), src->PixelAt(x, y));
      ASSERT_EQ(dst.PixelAt(90 + x, y), src->PixelAt(20 + x, y));
      ASSERT_EQ(dst.PixelAt(x, 40 + y), src->PixelAt(x, 20 + y));
      ASSERT_EQ(dst.PixelAt(90 + x, 40 + y), src->PixelAt(20 + x, 20 + y));
    }
  EXPECT_EQ(dst.PixelAt(50, 5), kNine[1]);
  EXPECT_EQ(dst.PixelAt(5, 25), kNine[3]);
  EXPECT_EQ(dst.PixelAt(50, 25), kNine[4]);
  EXPECT_EQ(dst.PixelAt(95, 25), kNine[5]);
  EXPECT_EQ(dst.PixelAt(50, 45), kNine[7]);
}

TEST(VgFunction, ThreeSliceAcrossInTheSourcesHeight) {
  auto src = Picture(30, 10, [](int x, int) { return kNine[x / 10]; });
  TvgBitmap dst(100, 20);
  F().ZoomPanel_LR(*src, dst, 10, 10);
  EXPECT_EQ(dst.PixelAt(0, 0), kNine[0]);
  EXPECT_EQ(dst.PixelAt(9, 9), kNine[0]);
  EXPECT_EQ(dst.PixelAt(50, 5), kNine[1]);
  EXPECT_EQ(dst.PixelAt(90, 9), kNine[2]);
  EXPECT_EQ(dst.PixelAt(50, 15), 0u) << "rows below the source's height are left alone";
}

TEST(VgFunction, ImpossibleMarginsLeaveTheirPiecesOut) {
  auto src = Picture(30, 10, [](int x, int) { return kNine[x / 10]; });
  TvgBitmap dst(100, 10);
  F().ZoomPanel_LR(*src, dst, 20, 20);  // the middle would run backwards
  EXPECT_EQ(dst.PixelAt(0, 0), kNine[0]);
  // Column 15 lies in the 20-wide left piece, which already reaches into the source's second
  // colour. Column 85 is 5 into the right piece, which starts at 80, so it shows source column 10
  // + 5 = 15.
  EXPECT_EQ(dst.PixelAt(15, 0), kNine[1]);
  EXPECT_EQ(dst.PixelAt(85, 0), kNine[1]) << "the right piece starts at column 10 of the source";
  EXPECT_EQ(dst.PixelAt(50, 0), 0u) << "no middle";
  TvgBitmap none(40, 40);
  const auto nineOwner = NinePieces();
  TvgBitmap& nine = *nineOwner;
  F().ZoomPanel_LTRB(nine, none, 40, 40, 40, 40);  // every piece reaches outside the picture
  F().ZoomPanel_LR(nine, none, -5, 50);
  // The centre is then the whole 30 by 30 source, so the target's last pixel takes the colour of
  // the source's last square.
  F().ZoomPanel_LTRB(nine, none, 0, 0, 0, 0);  // no margins: the centre alone, stretched
  EXPECT_EQ(none.PixelAt(39, 39), kNine[8]);
  TvgBitmap empty, target(10, 10);
  F().ZoomPanel_LTRB(empty, target, 1, 1, 1, 1);
  EXPECT_EQ(target.PixelAt(5, 5), 0u);
}

TEST(VgFunction, MajorColours) {
  const plat::Rect all{0, 0, 400, 400};
  auto grey = Picture(8, 8, [](int, int) { return 0xFF808080u; });
  EXPECT_EQ(F().Get_Major_Color(*grey, all), TColor(0x00E6E6E6)) << "grey at lightness 0.9";
  // The left half is blue and the right half red. The rectangle used first covers a single blue
  // pixel, so a result tinted with both colours shows that the whole picture was averaged.
  auto mixed = Picture(4, 2, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0xFFFF0000u; });
  // the average (128, 0, 128) at lightness 0.9, red in the low byte
  EXPECT_EQ(F().Get_Major_Color(*mixed, {0, 0, 1, 1}), TColor(0x00FFCCFF)) << "the rectangle does not restrict it";
  TvgBitmap empty;
  EXPECT_EQ(F().Get_Major_Color(empty, all), 0);
  EXPECT_EQ(F().Get_Major_Color32(empty, all), 0u);
  EXPECT_EQ(F().Get_Major_Color32(*grey, all), 0u) << "no pixel stands out";
  // the reference hue from the red half alone: the blue pixels stand out
  EXPECT_EQ(F().Get_Major_Color32(*mixed, {2, 0, 4, 2}), 0xFFCCCCFFu);
}

TEST(VgFunction, RectanglesRoundHalvesToEven) {
  // Rounding halves upwards would give 1, 2, 3, 0 here.
  EXPECT_EQ(F().vg2Rect({0.5f, 1.5f, 2.5f, -0.5f}), (plat::Rect{0, 2, 2, 0}));
  EXPECT_EQ(F().vg2Rect({2.4f, 2.6f, -2.6f, 3.5f}), (plat::Rect{2, 3, -3, 4}));
  EXPECT_EQ(F().vgRect2({-1, 2, 3, 4}), (TvgRect{-1, 2, 3, 4}));
}

TEST(VgFunction, DesignFrameIsDashedAndLeavesTheDashSolid) {
  TvgBitmap b(40, 40);
  TvgCanvas* c = b.Canvas();
  ASSERT_TRUE(c->BeginScene());
  F().DrawControlDefRect(*c, {0, 0, 40, 40});
  c->EndScene();
  // The dash has to be back to solid, or later strokes on the same canvas would be dashed too.
  EXPECT_EQ(c->StrokeDash(), vgDashSolid);
  int framed = 0, gaps = 0;
  for (int x = 0; x < 40; ++x) (b.PixelAt(x, 0) == 0xFFABC3DCu ? framed : gaps) += 1;
  EXPECT_GT(framed, 10);
  EXPECT_GT(gaps, 5) << "dashed";
  EXPECT_EQ(b.PixelAt(20, 20), 0u);
  auto dot = Picture(2, 2, [](int, int) { return 0xFF123456u; });
  ASSERT_TRUE(c->BeginScene());
  // The 2 by 2 picture covers columns 10 to 11 and rows 12 to 13, so (12, 14) is the first pixel
  // diagonally beyond it.
  F().DrawBitmap(*c, *dot, 10, 12, 1);
  c->EndScene();
  EXPECT_EQ(b.PixelAt(10, 12), 0xFF123456u);
  EXPECT_EQ(b.PixelAt(11, 13), 0xFF123456u);
  EXPECT_EQ(b.PixelAt(12, 14), 0u);
}

TEST(VgFunction, TrayHeightAndPicturesFromFiles) {
  plat::UseUiBackend(plat::UiBackend::Headless);
  // The height is what the second rectangle lacks of the first: 1024 - 984 = 40. Equal rectangles
  // give 0.
  plat::headless::SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 984});
  EXPECT_EQ(F().GetTrayHeight(), 40);
  plat::headless::SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
  EXPECT_EQ(F().GetTrayHeight(), 0);
  // The bitmap starts with a size, so being empty afterwards is the failed load's doing.
  plat::TBitmap32 b(5, 5);
  EXPECT_FALSE(F().LoadBitmap32(u"/nonexistent/picture.png", b));
  EXPECT_TRUE(b.Empty()) << "a missing file gives an empty bitmap";
}

}  // namespace
