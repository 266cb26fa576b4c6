// Pictures, strips, grids and numbers on a headless manager: alpha hit
// testing, tiles, the frames cut from fixture strips of distinct solid
// colours, the grid a card takes its picture from, the animated GIF on the
// virtual clock, nine-slice panels, and digit pictures under any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include <malloc.h>

#include "lsan_fonts.h"
#include "uv2Image.h"
#include "uv2Num.h"
#include "v2_ctl_fixture.h"
#include "v2_skins.h"

using v2ctl::FrameColor;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Bytes the C heap holds for the program, in small blocks and mapped ones.
std::size_t HeapInUse() {
  // Large allocations can be mapped on their own by glibc; those bytes count in hblkhd and not in
  // uordblks, so a big picture could be missed without the second term.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

class V2PictureTest : public v2ctl::Fixture {};

TEST_F(V2PictureTest, AlphaHitTestFollowsThePicture) {
  // The left 20 columns have alpha 0 and the rest are opaque. The object starts at x 10, so x 15
  // reads column 5 (no hit) and x 45 reads column 35 (hit).
  v2ctl::WritePicture("half.png", 40, 20, [](int x, int) { return x < 20 ? 0x00FF0000u : 0xFF00FF00u; });
  auto* img = Make<Tv2Image>({10, 10, 50, 30});
  img->SetSkinFileName(u"half.png");
  img->SetIsHitTest(true);
  EXPECT_FALSE(img->DoHitTest(15, 15, false));
  EXPECT_TRUE(img->DoHitTest(45, 15, false));
  // y 30 minus the top of 10 is row 20, one past the last row of a picture 20 high, so the lookup
  // has to be held to row 19.
  EXPECT_TRUE(img->DoHitTest(45, 30, false)) << "the bottom row reads the picture's last row";
  img->SetAlphaHit(false);
  EXPECT_TRUE(img->DoHitTest(15, 15, false));
  img->SetAlphaHit(true);
  // A failed load must also drop the earlier picture: the point (45, 15), which hit half.png, no
  // longer hits although the rectangle still contains it.
  v2ctl::WriteJunk("bad.png");
  img->SetSkinFileName(u"bad.png");
  EXPECT_FALSE(img->HasInited());
  EXPECT_FALSE(img->DoHitTest(45, 15, false)) << "no picture, no hit";
}

TEST_F(V2PictureTest, TilesStartInsideAndMayReachPast) {
  constexpr std::uint32_t kMark = 0xFFFF0000u, kFill = 0xFF0000FFu;
  // Only the top-left pixel of the picture is red, so each red pixel on the screen marks the
  // origin of one tile.
  v2ctl::WritePicture("tile.png", 40, 40, [=](int x, int y) { return x == 0 && y == 0 ? kMark : kFill; });
  auto* img = Make<Tv2Image>({0, 0, 100, 50});
  img->SetSkinFileName(u"tile.png");
  img->SetIsTitleDraw(true);
  Paint();
  // Tiles start at every multiple of 40 inside the 100 x 50 rectangle: x 0, 40, 80 and y 0, 40.
  // They are drawn whole, so the last ones end at x 120 and y 80.
  for (int y : {0, 40})
    for (int x : {0, 40, 80}) EXPECT_EQ(Pixel(x, y), kMark) << x << "," << y;
  EXPECT_EQ(Pixel(119, 79), kFill) << "the last tiles reach past the rectangle";
  EXPECT_EQ(Pixel(120, 0), kWhite);
  EXPECT_EQ(Pixel(0, 80), kWhite);
}

TEST_F(V2PictureTest, EmptyPictureIsNeverTiled) {
  // A tile loop that steps by the picture's size would never advance over a picture with no size.
  v2ctl::WriteJunk("empty.png");
  auto* img = Make<Tv2Image>({0, 0, 100, 50});
  img->SetSkinFileName(u"empty.png");
  img->SetIsTitleDraw(true);
  Paint();  // must end
  EXPECT_EQ(Pixel(10, 10), kWhite);
}

TEST_F(V2PictureTest, StrechAtThePictureSizeIsUnscaledAndRotationTurns) {
  // One colour per quarter: red top left, green bottom left, blue top right, black bottom right.
  // This tells a half turn from a mirror image or a quarter turn.
  v2ctl::WritePicture("quad.png", 20, 20, [](int x, int y) {
    return x < 10 ? (y < 10 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 10 ? 0xFF0000FFu : 0xFF000000u);
  });
  auto* img = Make<Tv2Image>({100, 100, 120, 120});
  img->SetSkinFileName(u"quad.png");
  img->SetStrech(true);
  Paint();
  EXPECT_EQ(Pixel(100, 100), 0xFFFF0000u);
  EXPECT_EQ(Pixel(119, 119), 0xFF000000u);
  img->SetAngle(180);
  Paint();
  // The probes after the turn sit three pixels inside the corners, away from edge pixels that
  // rotation may blend or leave uncovered.
  EXPECT_EQ(Pixel(103, 103), 0xFF000000u) << "half a turn swaps opposite corners";
  EXPECT_EQ(Pixel(116, 116), 0xFFFF0000u);
}

TEST_F(V2PictureTest, StripsCutIntoFramesOfOneSize) {
  v2ctl::WriteStrip("s10.png", 10, 1, 30, 30);
  auto* l = Make<Tv2ImageList>({0, 0, 5, 5});
  l->SetSkinFileName(u"s10.png");
  // The object takes the size of one frame and not the 5 x 5 it was made with: 300 pixels over the
  // default count of 10 gives 30.
  EXPECT_EQ(l->Width(), 30);
  EXPECT_EQ(l->Height(), 30);
  for (int i : {0, 3, 9}) {
    l->SetItemIndex(i);
    Paint();
    EXPECT_EQ(Pixel(15, 15), FrameColor(i));
  }
  // An index outside the strip draws nothing; it is neither clamped to the nearest frame nor
  // wrapped.
  for (int i : {10, -1}) {
    l->SetItemIndex(i);
    Paint();
    EXPECT_EQ(Pixel(15, 15), kWhite) << i;
  }
  v2ctl::WriteStrip("v4.png", 1, 4, 12, 8);
  auto* v = Make<Tv2ImageListV>({50, 0, 60, 10});
  v->SetSkinFileName(u"v4.png");
  // Setting the count after the skin is loaded cuts the strip again: 32 rows over 4 frames gives a
  // height of 8, which is why the rectangle below ends at 8 and at 50 + 12 = 62.
  v->SetCount(4);
  v->SetItemIndex(2);
  Paint();
  EXPECT_EQ(v->DispRect(), (plat::Rect{50, 0, 62, 8}));
  EXPECT_EQ(Pixel(55, 4), FrameColor(2));
}

TEST_F(V2PictureTest, GridOfTheDefaultShapeAndItsCells) {
  v2ctl::WriteStrip("grid.png", 13, 5, 70, 100);
  auto* g = Make<Tv2ImageListVH>({0, 0, 1, 1});
  g->SetSkinFileName(u"grid.png");
  // The picture is 910 x 500, and the default shape of 13 columns by 5 rows gives 65 cells of 70 x
  // 100. Indexes run along the rows, so 14 is 1 * 13 + 1.
  EXPECT_EQ(g->FrameCount(), 65);
  EXPECT_EQ(g->Width(), 70);
  EXPECT_EQ(g->Height(), 100);
  g->SetItemIndex(14);
  Paint();
  EXPECT_EQ(Pixel(35, 50), FrameColor(14)) << "row 1, column 1";
}

TEST_F(V2PictureTest, FrameCountsBelowOneArePropertyErrors) {
  v2ctl::WriteStrip("c3.png", 3, 1, 10, 10);
  // Each object carries one bad count. Loading goes on after a refusal, so all three are reported,
  // in the order of the layout.
  Load(R"(<ui Mode="2" SkinPath="skin\"><o Class="Tv2ImageList" Name="l" SkinFileName="c3.png" Count="0"/>
          <o Class="Tv2ImageListVH" Name="g" SkinFileName="c3.png" Count="3" CountV="0"/>
          <o Class="Tv2Num" Name="n" Count="-1"/></ui>)");
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 3u);
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(msgs[0].rfind(u"set att error att:Count Value:0", 0), 0u);
  EXPECT_EQ(msgs[1].rfind(u"set att error att:CountV Value:0", 0), 0u);
  EXPECT_EQ(msgs[2].rfind(u"set att error att:Count Value:-1", 0), 0u);
  // The refused counts must leave objects that can still be painted.
  Paint();
}

// A grid of one-pixel cells over a 2048 x 2048 picture has four million
// cells; cutting each into a bitmap of its own when loaded took gigabytes.
// The grid keeps the picture and still hands out every cell by its index.
TEST_F(V2PictureTest, GridOfMillionsOfCellsKeepsOnePicture) {
  constexpr int kSide = 2048;
  // Each pixel holds its own position: y from bit 12 up and x in the low 12 bits, which is room
  // enough because both stay below 2048. Row 1, column 2 is 0xFF001002, so a wrong cell shows up
  // as a wrong colour.
  const auto pixel = [](int x, int y) { return 0xFF000000u | std::uint32_t(y) << 12 | std::uint32_t(x); };
  v2ctl::WritePicture("dots.png", kSide, kSide, pixel);
  auto* g = Make<Tv2ImageListVH>({0, 0, 5, 5});
  g->SetSkinFileName(u"dots.png");
  g->SetCount(kSide);
  // Measured after the columns are set, so the difference covers only the second cut, the one that
  // brings the grid to 2048 x 2048 cells.
  const std::size_t before = HeapInUse();
  g->SetCountV(kSide);
  const std::size_t after = HeapInUse();
  ASSERT_TRUE(g->HasInited());
  // The picture read again and kept; a bitmap per cell would be hundreds
  // of megabytes. (Zero under the sanitizers, which keep their own heap.)
  constexpr std::size_t kPictureBytes = std::size_t(kSide) * kSide * 4;
  // The sizes are unsigned, so a heap that shrank would wrap to a huge number; it counts as no
  // growth. The limit is three pictures of 16 MiB, or 48 MiB.
  EXPECT_LT(after > before ? after - before : 0, 3 * kPictureBytes);
  EXPECT_EQ(g->FrameCount(), kSide * kSide);
  EXPECT_EQ(g->Width(), 1);
  EXPECT_EQ(g->Height(), 1);
  struct Cell { int row, col; };
  for (const Cell c : {Cell{0, 0}, Cell{1, 2}, Cell{kSide - 1, kSide - 1}, Cell{1000, 7}}) {
    // Row by row, as in any grid here: row 1, column 2 is 1 * 2048 + 2 = 2050, and the last cell
    // is 4194303, one below the first index that gives null.
    const Integer index = c.row * kSide + c.col;
    const plat::TBitmap32* cell = g->Frame(index);
    ASSERT_NE(cell, nullptr) << index;
    EXPECT_EQ(cell->Width, 1);
    EXPECT_EQ(cell->Height, 1);
    EXPECT_EQ(cell->Row(0)[0], pixel(c.col, c.row)) << index;
    g->SetItemIndex(index);
    Paint();
    EXPECT_EQ(Pixel(0, 0), pixel(c.col, c.row)) << index;
    EXPECT_EQ(Pixel(1, 0), kWhite) << "one cell drawn, no more";
  }
  EXPECT_EQ(g->Frame(kSide * kSide), nullptr);
  EXPECT_EQ(g->Frame(-1), nullptr);
}

// Counts larger than the picture's pixels in their direction would cut
// frames of no pixels: they are refused as a count below 1 is, and the
// object keeps its frames.
TEST_F(V2PictureTest, FrameCountsBeyondThePicturesPixelsAreRefused) {
  v2ctl::WriteStrip("g40.png", 4, 2, 10, 20);  // 40 x 40
  // The picture is 40 x 40, so 41 is one too many both across, for the first list, and down, for
  // the second.
  Load(R"(<ui Mode="2" SkinPath="skin\">
      <o Class="Tv2ImageList" Name="l" SkinFileName="g40.png" Count="41"/>
      <o Class="Tv2ImageListV" Name="v" SkinFileName="g40.png" Count="41"/>
      <o Class="Tv2ImageListVH" Name="g" SkinFileName="g40.png" Count="4" CountV="2"/>
    </ui>)");
  auto* g = Obj<Tv2ImageListVH>("g");
  // Called directly, the setters throw; the layout loader turned the same refusal into a message
  // for the two lists above.
  EXPECT_THROW(g->SetCount(4096), Ev2Error);
  EXPECT_THROW(g->SetCountV(41), Ev2Error);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].rfind(u"set att error att:Count Value:41", 0), 0u);
  EXPECT_EQ(msgs[1].rfind(u"set att error att:Count Value:41", 0), 0u);
  EXPECT_EQ(Obj<Tv2ImageList>("l")->Count(), 10) << "the default count stays";
  EXPECT_EQ(Obj<Tv2ImageListV>("v")->Count(), 8);
  // Both refused calls left the 4 x 2 shape in place, so the grid still has its 8 cells.
  EXPECT_EQ(g->Count(), 4);
  EXPECT_EQ(g->CountV(), 2);
  EXPECT_EQ(g->FrameCount(), 8);
  // The limit itself is allowed. The 2 rows stay as they were, so there are 40 * 2 = 80 cells.
  g->SetCount(40);  // exactly the pixels: one-pixel columns
  EXPECT_EQ(g->FrameCount(), 80);
  EXPECT_EQ(g->Width(), 1);
}

TEST_F(V2PictureTest, PokerTakesItsGridCellAndForgetsAFreedGrid) {
  v2ctl::WriteStrip("cards.png", 4, 2, 10, 14);
  // A card looks its grid up by name when the property is set. "early" comes before the grid in
  // the layout and finds nothing, without an error; "late" comes after it and gets its cell, even
  // though the grid is hidden.
  Load(R"(<ui Mode="2" SkinPath="skin\">
      <o Class="Tv2Poker" Name="early" ImageListVH="grid" ItemIndex="5" Left="100" Top="0"/>
      <o Class="Tv2ImageListVH" Name="grid" SkinFileName="cards.png" Count="4" CountV="2" Visible="False"/>
      <o Class="Tv2Poker" Name="late" ImageListVH="grid" ItemIndex="5" Left="50" Top="0"/>
    </ui>)");
  ASSERT_TRUE(Messages().empty());
  auto* late = Obj<Tv2Poker>("late");
  auto* early = Obj<Tv2Poker>("early");
  // The width and height come from the cell, 10 x 14, starting at Left 50.
  EXPECT_EQ(late->DispRect(), (plat::Rect{50, 0, 60, 14}));
  EXPECT_FALSE(early->HasInited());
  Paint();
  EXPECT_EQ(Pixel(55, 7), FrameColor(5));
  EXPECT_EQ(Pixel(105, 7), kWhite);
  // Naming the grid again, now that it exists, repeats the lookup and gives the card its picture.
  early->SetImageListVH("grid");
  Paint();
  EXPECT_EQ(Pixel(105, 7), FrameColor(5));
  // The grid has 4 * 2 cells, so 7 is the last index and 8 is refused while a grid is attached.
  EXPECT_THROW(late->SetItemIndex(8), Ev2Error);
  // Freeing the grid must clear the card's pointer to it, or the next index change would reach
  // into a deleted object. The picture on show must not depend on the grid either, since it is
  // painted again below.
  delete Obj<Tv2ImageListVH>("grid");
  EXPECT_EQ(late->Grid(), nullptr);
  late->SetItemIndex(1);  // no grid: the picture stays
  Paint();
  EXPECT_EQ(Pixel(55, 7), FrameColor(5));
}

TEST_F(V2PictureTest, NineSlicePanelKeepsItsBorders) {
  v2ctl::WritePicture("pan.png", 60, 60, [](int x, int y) {
    const int col = x < 20 ? 0 : x < 40 ? 1 : 2, row = y < 20 ? 0 : y < 40 ? 1 : 2;
    return FrameColor(row * 3 + col);
  });
  // The borders keep their 20 pixels while the middle stretches: across, 10 to 29 is left, 30 to
  // 289 is middle and 290 to 309 is right; down, the middle runs from 30 to 189. The probes sit on
  // both sides of these limits.
  auto* p = Make<Tv2PngPanel>({10, 10, 310, 210});
  p->SetSkinFileName(u"pan.png");
  Paint();
  EXPECT_EQ(Pixel(10, 10), FrameColor(0));
  EXPECT_EQ(Pixel(29, 29), FrameColor(0));
  EXPECT_EQ(Pixel(30, 30), FrameColor(4));
  EXPECT_EQ(Pixel(289, 189), FrameColor(4));
  EXPECT_EQ(Pixel(290, 190), FrameColor(8));
  EXPECT_EQ(Pixel(309, 209), FrameColor(8));
  EXPECT_EQ(Pixel(290, 10), FrameColor(2));
}

TEST_F(V2PictureTest, GifShowsTheFrameDueAndRepaintsOnlyWhileShown) {
  const std::string gif = (v2test::SkinDir() / "anim3.gif").string();
  auto* g = Make<Tv2GifImage>({0, 0, 8, 6});
  g->SetSkinFileName(plat::FromUtf8(gif));
  ASSERT_TRUE(g->HasInited());
  EXPECT_EQ(g->FrameCount(), 3);
  // Read together with the times below: frame 0 lasts until just before 100 ms, frame 2 is on show
  // at 250 ms, and the animation starts over at 300 ms.
  const int expect[] = {0, 0, 1, 2, 0};
  const int at[] = {0, 99, 100, 250, 300};
  int elapsed = 0;
  for (int i = 0; i < 5; ++i) {
    // The clock moves by differences, so the listed times turn into steps of 0, 99, 1, 150 and 50
    // ms.
    plat::AdvanceVirtualClock(std::uint64_t(at[i] - elapsed));
    elapsed = at[i];
    Paint();
    EXPECT_EQ(Pixel(4, 3), v2test::kGif[expect[i]]) << at[i] << " ms";
  }
  mng->SetAniChangedCount(0);
  plat::AdvanceVirtualClock(300);
  mng->DoTimer();
  EXPECT_EQ(mng->AniChangedCount(), 0) << "the tick repainted what the GIF asked for";
  g->SetVisible(false);
  mng->SetAniChangedCount(0);
  for (int i = 0; i < 10; ++i) {
    plat::AdvanceVirtualClock(50);
    // The timer is stepped by hand because a tick of the manager would repaint and bring the count
    // back to 0, hiding any request. Ten steps of 50 ms last longer than one 300 ms round, so
    // frame changes do fall due while hidden.
    g->Timer().Step(plat::GetTickCount());
  }
  EXPECT_EQ(mng->AniChangedCount(), 0) << "hidden, it asks for nothing";
  g->SetVisible(true);
  plat::AdvanceVirtualClock(300);
  g->Timer().Step(plat::GetTickCount());
  EXPECT_GE(mng->AniChangedCount(), 1);
}

// ---- numbers ----------------------------------------------------------------------------

class V2NumTest : public v2ctl::Fixture {
 protected:
  // This override replaces the base's SetUp, so the base's has to be called by hand.
  void SetUp() override {
    v2ctl::Fixture::SetUp();
    // Eleven pictures are the digits 0 to 9 and then the comma at index 10; the ten-picture strip
    // has digits only.
    v2ctl::WriteStrip("n11.png", 11, 1, 20, 24);
    v2ctl::WriteStrip("n10.png", 10, 1, 20, 24);
  }
  // The frame index under each 20-pixel cell of row y from x0, -1 for none.
  std::vector<int> Cells(int x0, int y, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      // Samples the middle column of each cell: with x0 = 200, the second cell is read at x 230.
      // This relies on pictures exactly 20 pixels wide.
      const std::uint32_t p = Pixel(x0 + i * 20 + 10, y);
      int f = -1;
      for (int k = 0; k < 11; ++k)
        if (p == FrameColor(k)) f = k;
      out.push_back(f);
    }
    return out;
  }
};

TEST_F(V2NumTest, CommaAndPlainTextTable) {
  auto* n = Make<Tv2Num>({0, 0, 300, 24});
  n->SetSkinFileName(u"n11.png");
  struct Case {
    double value;
    bool comma, zero;
    const char* text;
  };
  // Halves round to the even neighbour (2.5 gives 2, 3.5 gives 4), and rounding comes before
  // grouping, so 999.999 becomes 1,000. Zero is blank unless it is asked for, and a negative value
  // is blank even then.
  const Case cases[] = {
      {1849489, true, false, "1,849,489"}, {1849489, false, false, "1849489"}, {0, true, false, ""},
      {0, true, true, "0"},                {2.4, true, false, "2"},            {2.4, false, false, "2"},
      {2.5, false, false, "2"},            {3.5, false, false, "4"},           {999.999, true, false, "1,000"},
      {-3, true, true, ""},
  };
  for (const Case& c : cases) {
    n->SetIsCommaFormat(c.comma);
    n->SetIsPaintZero(c.zero);
    n->SetValue(c.value);
    EXPECT_EQ(n->Text(), c.text) << c.value;
  }
  n->SetIsCommaFormat(true);
  n->SetValue(1849489);
  Paint();
  EXPECT_EQ(Cells(0, 12, 10), (std::vector<int>{1, 10, 8, 4, 9, 10, 4, 8, 9, -1})) << "nine pictures, two commas";
}

TEST_F(V2NumTest, RightAlignedAndTheSameUnderAGermanLocale) {
  auto* n = Make<Tv2Num>({100, 0, 300, 24});
  n->SetSkinFileName(u"n11.png");
  n->SetAlignment(taRightJustify);
  // Commas are on without being set, so this is five pictures, 1,234, taking 5 * 20 = 100 pixels
  // up to the right edge at 300.
  n->SetValue(1234);
  Paint();
  EXPECT_EQ(Cells(200, 12, 5), (std::vector<int>{1, 10, 2, 3, 4})) << "starts at Right - 100";
  EXPECT_EQ(Pixel(199, 12), kWhite);
  const std::vector<std::uint32_t> before = mng->Bitmap().Pixels;
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string the pointer refers to.
  const std::string keep = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
  // The value has to change and come back for the text to be surely built anew under the German
  // locale, where the thousands separator is a point and not a comma.
  n->SetValue(1234.5);
  n->SetValue(1234);
  Paint();
  const std::vector<std::uint32_t> after = mng->Bitmap().Pixels;
  // The locale belongs to the whole process, so it is put back before later tests run.
  std::setlocale(LC_ALL, keep.c_str());
  EXPECT_EQ(after, before);
}

TEST_F(V2NumTest, FixedNumPadsAndNeverCuts) {
  auto* f = Make<Tv2FixedNum>({0, 0, 300, 24});
  f->SetSkinFileName(u"n10.png");
  f->SetValue(9876);
  // Padded with zeros to eight digits and without commas. A ninth digit widens the text instead of
  // being cut off, as the next value shows.
  EXPECT_EQ(f->Text(), "00009876");
  Paint();
  EXPECT_EQ(Cells(0, 12, 8), (std::vector<int>{0, 0, 0, 0, 9, 8, 7, 6}));
  f->SetValue(123456789);
  EXPECT_EQ(f->Text(), "123456789");
  f->SetValue(2.5);
  EXPECT_EQ(f->Text(), "00000002");
  f->SetAutoSize(true);
  // Eight digits of 20 pixels each replace the width of 300 it was made with.
  EXPECT_EQ(f->Width(), 160);
}

TEST_F(V2NumTest, ClockCountsDownOnTheVirtualClock) {
  auto* c = Make<Tv2NumClock>({0, 0, 100, 24});
  c->SetSkinFileName(u"n11.png");
  c->SetValue(3);
  c->SetActive(true);
  std::vector<double> seen;
  // Each pass ticks first and then moves the clock, so the first tick comes with no time gone and
  // already takes 3 down to 2. Only changes are recorded, so the list also proves that the count
  // stops at 0 and does not go negative.
  for (int t = 0; t <= 4000; t += 50) {
    mng->DoTimer();
    if (seen.empty() || seen.back() != c->Value()) seen.push_back(c->Value());
    plat::AdvanceVirtualClock(50);
    if (t == 0) {
      EXPECT_EQ(c->Value(), 2) << "the first step at the first tick";
    }
  }
  EXPECT_EQ(seen, (std::vector<double>{2, 1, 0}));
}

}  // namespace
