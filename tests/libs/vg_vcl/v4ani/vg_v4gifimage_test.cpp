// The GIF picture of the picture set on the virtual clock: frames follow
// their delays (100, 200 and 50 ms in the fixture) sampled every 100 ms,
// transparency kept, broken files reported by a message box, missing files
// ignored.
#include <gtest/gtest.h>

#include <vector>

#include "ani_fixture.h"
#include "vg_v4gifimage.h"

using namespace v4test;
using anitest::AniTest;
using anitest::kGifFrame;

namespace {

TEST_F(AniTest, GifFramesFollowTheirDelaysSampledEveryHundredMs) {
  auto* g = Add<TvgImageGif4>(0, 0, 24, 18);
  g->Setv4ResName(u"anim\\anim3.gif");
  ASSERT_TRUE(g->HasInited);
  EXPECT_EQ(g->FrameCount(), 3);
  EXPECT_EQ(g->ShownFrame(), 0) << "the first frame at once";
  EXPECT_EQ(g->idx(), 1);
  Run(0);
  EXPECT_EQ(Pixel(12, 9), kGifFrame[0]);
  // The 100 ms samples over two loops of 350 ms: the 50 ms frame shows only
  // when a sample falls inside it.
  std::vector<int> shown;
  for (int i = 1; i <= 7; ++i) {
    Run(100);
    shown.push_back(g->ShownFrame());
    EXPECT_EQ(Pixel(12, 9), kGifFrame[g->ShownFrame()]) << "sample " << i;
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 2, 0, 1, 1, 0}));
  EXPECT_EQ(g->idx(), 8);
}

TEST_F(AniTest, GifKeepsItsTransparency) {
  auto* g = Add<TvgImageGif4>(0, 0, 24, 18);
  g->Setv4ResName(u"anim\\anim3.gif");
  ASSERT_EQ(g->Bitmap()->Width(), 24);
  ASSERT_EQ(g->Bitmap()->Height(), 18);
  for (int y : {0, 9, 17}) {
    EXPECT_EQ(g->Bitmap()->PixelAt(0, y) >> 24, 0u) << y;
    EXPECT_EQ(g->Bitmap()->PixelAt(anitest::kGifClearColumns - 1, y) >> 24, 0u) << y;
    EXPECT_EQ(g->Bitmap()->PixelAt(anitest::kGifClearColumns, y) >> 24, 255u) << y;
  }
  Run(0);
  // The window's white background shows through the clear columns.
  EXPECT_EQ(Pixel(1, 5), kWhite);
  EXPECT_EQ(Pixel(5, 5), kGifFrame[0]);
  Run(300);
  EXPECT_EQ(Pixel(1, 5), kWhite) << "still clear in the third frame";
  EXPECT_EQ(Pixel(5, 5), kGifFrame[2]);
}

TEST_F(AniTest, BrokenGifsAreReportedAndChangeNothing) {
  auto* g = Add<TvgImageGif4>(0, 0, 24, 18);
  g->Setv4ResName(u"anim\\still.gif");
  ASSERT_TRUE(g->HasInited);
  EXPECT_EQ(g->FrameCount(), 1);
  for (const char16_t* name : {u"anim\\corrupt.gif", u"anim\\notgif.gif", u"skin\\strip4.png"}) {
    const std::size_t before = Messages();
    g->Setv4ResName(name);
    ASSERT_EQ(Messages(), before + 1) << plat::ToUtf8(name);
    EXPECT_EQ(plat::HeadlessDialogBackend().Messages().back().Text, u"载入Gif失败," + UnicodeString(name));
    EXPECT_EQ(g->v4ResName(), name);
    EXPECT_EQ(g->Bitmap()->Width(), 10) << "the old picture stays";
  }
  Run(300);
  EXPECT_EQ(Pixel(5, 5), kGifFrame[1]);
}

TEST_F(AniTest, MissingGifChangesNothingAndShowsNothing) {
  auto* g = Add<TvgImageGif4>(0, 0, 24, 18);
  for (const char16_t* name : {u"anim\\no_such.gif", u"", u"anim", u"..\\..\\x.gif"}) {
    g->Setv4ResName(name);
    EXPECT_FALSE(g->HasInited);
    EXPECT_EQ(g->FrameCount(), 0);
  }
  EXPECT_EQ(Messages(), 0u);
  Run(300);
  EXPECT_EQ(Pixel(5, 5), kWhite);
  EXPECT_EQ(g->idx(), 0);
}

TEST_F(AniTest, GifFreedWhileItsTimerRuns) {
  auto* g = Add<TvgImageGif4>(0, 0, 24, 18);
  g->Setv4ResName(u"anim\\anim3.gif");
  Run(150);
  const std::size_t timers = plat::GuiManualLoop().TimerCount();
  delete g;
  EXPECT_LT(plat::GuiManualLoop().TimerCount(), timers);
  Run(500);  // no tick reaches the freed picture (the sanitizer run shows it)
}

}  // namespace
