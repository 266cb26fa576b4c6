// Picture helpers on the fixture skins (tests/fixtures/v2skins.py), whose
// pieces and frames are distinct solid colours: colour texts, the loader's
// choice by extension, mask regions, and three- and nine-slice drawing
// checked on every pixel.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "uv2BitmapFunc.h"
#include "v2_skins.h"
#include "vg_types.h"

using plat::Rect;
using plat::TBitmap32;

namespace {

// A failed load is recorded without stopping the test, and the bitmap is returned anyway, so
// callers check its size with ASSERT before they index pixels.
TBitmap32 Load(const std::string& name) {
  TBitmap32 b;
  EXPECT_TRUE(LoadBitmap32FromFile(b, v2test::SkinFile(name))) << name;
  return b;
}

// Every pixel the rectangles cover, failing on overlaps.
std::set<std::pair<int, int>> Covered(const std::vector<Rect>& region) {
  std::set<std::pair<int, int>> out;
  // Right and Bottom are exclusive, so {1, 0, 2, 1} is the single pixel (1, 0). The insert reports
  // false for a pixel that is already in the set, which is how an overlap shows.
  for (const Rect& r : region)
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) EXPECT_TRUE(out.insert({x, y}).second) << "overlap at " << x << "," << y;
  return out;
}

// Compares all 32 bits, so transparent white 0x00ffffff counts as not white, the same rule that
// BitmapToRegion is held to below.
std::set<std::pair<int, int>> NotWhite(const TBitmap32& b) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x)
      if (b.Row(y)[x] != 0xffffffffu) out.insert({x, y});
  return out;
}

// Which of the three slices a destination coordinate falls in.
int Slice(int v, int size, int margin) { return v < margin ? 0 : v >= size - margin ? 2 : 1; }

}  // namespace

TEST(V2Colour, TextsOfTheLayoutFiles) {
  // The text is red, green, blue, alpha, while the value keeps alpha in its top byte: "#12345678"
  // becomes 0x78123456. A text without the leading # or not nine characters long gives opaque
  // white instead of an error.
  struct Case {
    const char* text;
    TColor32 want;
  } cases[] = {
      {"#000000FF", 0xff000000}, {"#FFFFFFFF", 0xffffffff}, {"#2786E4FF", 0xff2786e4},
      {"#00FFFFFF", 0xff00ffff}, {"#12345678", 0x78123456}, {"#abcdef80", 0x80abcdef},
      {"#FFFFFF", 0xffffffff},   {"X00FFFFFF", 0xffffffff}, {"", 0xffffffff},
      {"#00FFFFFF0", 0xffffffff},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToColor32(c.text), c.want) << c.text;
  // These have the # and the right length, so they get as far as the digits, and there a bad one
  // throws instead of falling back to white.
  for (const char* bad : {"#GG0000FF", "#0000zzFF", "#000000F-", "#0 0000FF"})
    EXPECT_THROW(StrToColor32(bad), EConvertError) << bad;
  EXPECT_EQ(AlphaOfColor32(0x80abcdef), 0x80);
}

TEST(V2Load, ByExtensionInAnyCase) {
  for (const char* gif : {"anim3.gif", "ANIM3UP.GIF"}) {
    TBitmap32 b = Load(gif);
    ASSERT_EQ(b.Width, 8) << gif;
    ASSERT_EQ(b.Height, 6);
    for (std::uint32_t p : b.Pixels) ASSERT_EQ(p, v2test::kGif[0]) << gif << ": the first frame only";
  }
  TBitmap32 alpha = Load("alpha.png");
  ASSERT_EQ(alpha.Width, 3);
  EXPECT_EQ(alpha.Row(0)[1], (0x80u << 24) | v2test::kAlphaRgb) << "PNG keeps its alpha";
  EXPECT_EQ(alpha.Row(0)[2], 0xff000000u | v2test::kAlphaRgb);
  // For the fully transparent pixel just the alpha is compared; its colour is left open.
  EXPECT_EQ(alpha.Row(0)[0] >> 24, 0u);
  TBitmap32 bmp = Load("pic.bmp");
  ASSERT_EQ(bmp.Width, 4);
  for (std::uint32_t p : bmp.Pixels) ASSERT_EQ(p, v2test::kBmp);
  TBitmap32 dat = Load("png_in.dat");  // other names: whatever picture it is
  ASSERT_EQ(dat.Width, 4);
  EXPECT_EQ(dat.Row(1)[3], v2test::kDat);
}

TEST(V2Load, FailuresLeaveNothingBehind) {
  for (const char* bad : {"broken.png", "gif_named.png"}) {
    // The bitmap starts filled and in Blend mode, so the test can tell that a failed decode drops
    // the pixels but keeps the draw mode.
    TBitmap32 b(5, 5);
    b.Clear(0xff00ff00);
    b.SetDrawMode(plat::DrawMode::Blend);
    EXPECT_FALSE(LoadBitmap32FromFile(b, v2test::SkinFile(bad))) << bad;
    EXPECT_TRUE(b.Empty()) << bad << ": a picture that does not decode leaves the bitmap empty";
    EXPECT_EQ(b.GetDrawMode(), plat::DrawMode::Blend);
  }
  // Unlike a file that does not decode, a missing file or an empty name must leave the old picture
  // in place.
  TBitmap32 b(5, 5);
  b.Clear(0xff00ff00);
  EXPECT_FALSE(LoadBitmap32FromFile(b, v2test::SkinFile("no_such.png")));
  EXPECT_EQ(b.Width, 5) << "a missing file changes nothing";
  EXPECT_EQ(b.Row(4)[4], 0xff00ff00u);
  EXPECT_FALSE(LoadBitmap32FromFile(b, u""));

  std::unique_ptr<TBitmap32> made;
  EXPECT_TRUE(CreateBitmap32FromFile(made, v2test::SkinFile("skin9.png")));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Width, 30);
  EXPECT_EQ(made->GetDrawMode(), plat::DrawMode::Blend);
  // A failed decode still leaves an object in the pointer, so callers have to look at the result
  // or at Empty(), not at the pointer.
  EXPECT_FALSE(CreateBitmap32FromFile(made, v2test::SkinFile("broken.png")));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Empty());
}

TEST(V2Region, RunsOfPixelsThatAreNotWhite) {
  TBitmap32 white(4, 3);
  white.Clear(0xffffffff);
  EXPECT_TRUE(BitmapToRegion(white).empty()) << "none: the whole window";
  TBitmap32 one(3, 1);
  one.Clear(0xffffffff);
  // One coloured pixel at x = 1 gives a rectangle from 1 up to, but not including, 2.
  one.Row(0)[1] = 0xffff0000;
  EXPECT_EQ(BitmapToRegion(one), (std::vector<Rect>{{1, 0, 2, 1}}));
  // almost white is not white; transparent white is not opaque white
  TBitmap32 near(4, 1);
  near.Clear(0xffffffff);
  near.Row(0)[0] = 0xfffffffe;
  near.Row(0)[3] = 0x00ffffff;
  EXPECT_EQ(BitmapToRegion(near), (std::vector<Rect>{{0, 0, 1, 1}, {3, 0, 4, 1}}));
  // rows alike join into one rectangle
  TBitmap32 block(5, 4);
  block.Clear(0xff000000);
  EXPECT_EQ(BitmapToRegion(block), (std::vector<Rect>{{0, 0, 5, 4}}));
  EXPECT_TRUE(BitmapToRegion(TBitmap32()).empty());
}

TEST(V2Region, OutsideTheClipTheOuterColourCounts) {
  TBitmap32 b(4, 3);
  b.Clear(0xffffffff);
  // The clip leaves two pixels, (1, 1) and (2, 1), to be read from the white bitmap. The other ten
  // of the 4 x 3 read as the outer colour and so belong to the region.
  b.SetClipRect({1, 1, 3, 2});
  std::set<std::pair<int, int>> want;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      if (!(y == 1 && (x == 1 || x == 2))) want.insert({x, y});
  EXPECT_EQ(Covered(BitmapToRegion(b)), want) << "the default outer colour is no white";
  // With a white outer colour, pixels inside and outside the clip are alike white, so nothing is
  // left for the region.
  b.SetOuterColor(0xffffffff);
  EXPECT_TRUE(BitmapToRegion(b).empty());
}

TEST(V2Region, RoundedMaskGivesItsNonWhitePixels) {
  TBitmap32 mask = Load("mask9.png");
  for (auto [w, h] : {std::pair{200, 100}, std::pair{30, 30}, std::pair{57, 41}}) {
    TBitmap32 form(w, h);
    DrawNineSlice(mask, form, 10, 10, 10, 10);
    const std::vector<Rect> region = BitmapToRegion(form);
    // Equal sets mean that no pixel is missed or added, and Covered also fails if two rectangles
    // share one.
    EXPECT_EQ(Covered(region), NotWhite(form)) << w << "x" << h;
    EXPECT_EQ(NotWhite(form).count({0, 0}), 0u) << "the corner is cut";
    EXPECT_EQ(NotWhite(form).count({w / 2, h / 2}), 1u);
    // One rectangle per row would give 100 for the first size and 41 for the last, both over the
    // limit, so those sizes pass only if rows are merged.
    EXPECT_LT(region.size(), 40u) << "equal rows are joined";
  }
}

TEST(V2Slice, NineSliceCoversEveryPixelFromItsPiece) {
  TBitmap32 skin = Load("skin9.png");
  for (plat::DrawMode mode : {plat::DrawMode::Opaque, plat::DrawMode::Blend}) {
    // The pieces are solid colours, so stretching them changes no value, and both draw modes must
    // give the same picture.
    skin.SetDrawMode(mode);
    TBitmap32 dst(200, 100);
    DrawNineSlice(skin, dst, 10, 10, 10, 10);
    // The colours in kNine run row by row. Pixel (195, 50) is in column slice 2 and row slice 1,
    // so it must have colour 1 * 3 + 2 = 5.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        ASSERT_EQ(dst.Row(y)[x], v2test::kNine[Slice(y, 100, 10) * 3 + Slice(x, 200, 10)])
            << x << "," << y << " mode " << int(mode);
  }
  // the corners are the skin's, pixel for pixel, whatever the filter
  skin.SetStretchFilter(plat::StretchFilter::Linear);
  TBitmap32 dst(200, 100);
  DrawNineSlice(skin, dst, 10, 10, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(dst.Row(y)[x], skin.Row(y)[x]);
      // The right corners start at 200 - 10 = 190 in the destination and at 30 - 10 = 20 in the
      // skin.
      ASSERT_EQ(dst.Row(y)[190 + x], skin.Row(y)[20 + x]);
      ASSERT_EQ(dst.Row(90 + y)[x], skin.Row(20 + y)[x]);
      ASSERT_EQ(dst.Row(90 + y)[190 + x], skin.Row(20 + y)[20 + x]);
    }
}

TEST(V2Slice, MarginsWiderThanAPictureLeaveThosePiecesOut) {
  TBitmap32 skin = Load("skin9.png");
  const std::uint32_t mark = 0xff123456;
  // the destination is smaller than the two margins
  TBitmap32 dst(15, 15);
  // The mark is a colour to recognise pixels by that no piece was drawn on.
  dst.Clear(mark);
  DrawNineSlice(skin, dst, 10, 10, 10, 10);
  // With 15 pixels and margins of 10 the right corner starts at x = 5 and overlaps the left one.
  // The middle would run from 10 back to 5, so it has no width and must be left out.
  EXPECT_EQ(dst.Row(0)[0], v2test::kNine[0]);
  EXPECT_EQ(dst.Row(0)[14], v2test::kNine[2]);
  EXPECT_EQ(dst.Row(14)[0], v2test::kNine[6]);
  EXPECT_EQ(dst.Row(14)[14], v2test::kNine[8]);
  for (std::uint32_t p : dst.Pixels)
    for (int k : {1, 3, 4, 5, 7}) ASSERT_NE(p, v2test::kNine[k]) << "edges and centre are inverted";

  // margins wider than the source: nothing is read outside it
  for (int m : {16, 20, 40, -5}) {
    // Two margins of 16 already exceed the 30-pixel skin, and 40 does so alone. No pixel is
    // compared here; a read out of bounds would show as a crash or a sanitizer report.
    TBitmap32 big(60, 50);
    big.Clear(mark);
    DrawNineSlice(skin, big, m, m, m, m);
    DrawThreeSliceH(skin, big, m);
  }
  // nothing to draw from or onto
  TBitmap32 empty, some(4, 4);
  DrawNineSlice(empty, some, 1, 1, 1, 1);
  DrawNineSlice(skin, empty, 1, 1, 1, 1);
  EXPECT_TRUE(empty.Empty());
}

TEST(V2Slice, ThreeSliceKeepsTheSourceHeight) {
  TBitmap32 strip = Load("strip3.png");
  const std::uint32_t mark = 0xff123456;
  TBitmap32 dst(100, 20);
  dst.Clear(mark);
  DrawThreeSliceH(strip, dst, 10);
  // The strip is 8 pixels high and is stretched in width alone, so rows 8 to 19 must keep the
  // mark.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(dst.Row(y)[x], y < 8 ? v2test::kThree[Slice(x, 100, 10)] : mark) << x << "," << y;
}

TEST(V2Slice, DraftStretchAveragesAndSetsBothFilters) {
  TBitmap32 src(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.Row(y)[x] = (x + y) % 2 ? 0xffffffffu : 0xff000000u;
  // Each destination pixel stands for a 2 x 2 block with two black and two white pixels. Their
  // mean is 510 / 4 = 127.5, which comes out as 0x80.
  TBitmap32 dst(2, 1);
  StretchBitmapDraft(src, dst);
  // The call leaves its filter set on the source as well, so later stretches from that bitmap are
  // affected.
  EXPECT_EQ(src.GetStretchFilter(), plat::StretchFilter::Draft);
  EXPECT_EQ(dst.GetStretchFilter(), plat::StretchFilter::Draft);
  EXPECT_EQ(dst.Row(0)[0], 0xff808080u);
  EXPECT_EQ(dst.Row(0)[1], 0xff808080u);
}

TEST(V2Slice, FrameScaledIntoAnImageControl) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  plat::Bitmap32 frame;
  ASSERT_TRUE(frame.Resize(2, 2));
  // The pixels are stored row by row: red and green above, blue and white below.
  frame.Pixels = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
  plat::ImageControl image;
  image.SetBounds(0, 0, 8, 4);
  StretchFrameToImage32(frame, image);
  const TBitmap32& b = image.Bitmap();
  ASSERT_EQ(b.Width, 8);
  ASSERT_EQ(b.Height, 4);
  // Each frame pixel fills a block 4 wide and 2 high. Pixel (5, 1) takes index (1 / 2) * 2 + 5 / 4
  // = 1, the green one.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(b.Row(y)[x], frame.Pixels[std::size_t((y / 2) * 2 + x / 4)]);
}
