// The shared hint window on the headless backend with the virtual clock and
// an injected pointer: the 300 ms rest, the one-second show, hiding on a
// move, placement near the screen's edge, and its picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "clock.h"
#include "gfx.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "uv2HintWindow.h"

namespace {

class V2HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    ASSERT_EQ(plat::ActiveUiBackend(), plat::UiBackend::Headless);
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
    hint = std::make_unique<Tv2HintWindow>();
    hint->Setd2Hint(u"Hint text");
  }
  void TearDown() override { hint.reset(); }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // The pointer rests at (x, y) and the hint is asked for there.
  void AskAt(int x, int y) {
    plat::headless::SetPointerPos(x, y);
    hint->ShowHint(x, y);
  }

  std::unique_ptr<Tv2HintWindow> hint;
};

}  // namespace

TEST_F(V2HintTest, ShowsAfterTheRestBelowThePoint) {
  EXPECT_EQ(hint->State(), hsHide);
  EXPECT_FALSE(hint->Visible());
  AskAt(100, 200);
  EXPECT_EQ(hint->State(), hsPreparShow);
  Run(300);
  EXPECT_FALSE(hint->Visible()) << "300 ms is not more than the rest";
  Run(30);
  ASSERT_TRUE(hint->Visible()) << "the poll after 330 ms shows it";
  EXPECT_EQ(hint->State(), hsShowing);
  const plat::Rect b = hint->Window().Bounds();
  const plat::TextSize text = plat::MeasureText(plat::Font32{}, u"Hint text");
  EXPECT_EQ(b, (plat::Rect{100, 225, 100 + text.Width + 2, 225 + text.Height + 2}));
}

TEST_F(V2HintTest, AMoveRestartsTheRest) {
  AskAt(100, 200);
  Run(210);
  plat::headless::SetPointerPos(101, 200);  // the poll at 240 ms sees it
  Run(300);
  EXPECT_FALSE(hint->Visible()) << "without the move it would show at 330 ms";
  Run(60);
  EXPECT_TRUE(hint->Visible()) << "300 ms after the poll that saw the move";
  EXPECT_EQ(hint->Window().Bounds().Left, 101) << "the hint belongs to where the pointer rested";
}

TEST_F(V2HintTest, HidesAfterASecondOrOnAMove) {
  AskAt(100, 200);
  Run(330);
  ASSERT_TRUE(hint->Visible());
  Run(990);
  EXPECT_TRUE(hint->Visible());
  Run(30);
  EXPECT_FALSE(hint->Visible()) << "gone 1000 to 1030 ms after it appeared";
  EXPECT_EQ(hint->State(), hsHide);
  // the stored point was forgotten: the same point asks again
  hint->ShowHint(100, 200);
  EXPECT_EQ(hint->State(), hsPreparShow);
  Run(330);
  ASSERT_TRUE(hint->Visible());
  plat::headless::SetPointerPos(150, 200);
  Run(30);
  EXPECT_FALSE(hint->Visible()) << "any move hides it";
}

TEST_F(V2HintTest, SamePointChangesNothingAnotherRestarts) {
  AskAt(100, 200);
  Run(270);
  hint->ShowHint(100, 200);  // the very point: the wait goes on
  Run(60);
  EXPECT_TRUE(hint->Visible());
  AskAt(300, 200);  // the same Y, another X: a new wait at the new point
  EXPECT_FALSE(hint->Visible());
  EXPECT_EQ(hint->State(), hsPreparShow);
  Run(300);
  EXPECT_FALSE(hint->Visible());
  Run(30);
  EXPECT_TRUE(hint->Visible());
  EXPECT_EQ(hint->Window().Bounds().Left, 300);
}

TEST_F(V2HintTest, OpensToTheLeftNearTheRightEdge) {
  const int w = plat::MeasureText(plat::Font32{}, u"Hint text").Width + 2;
  AskAt(1024 - 10, 300);
  Run(330);
  ASSERT_TRUE(hint->Visible());
  EXPECT_EQ(hint->Window().Bounds(), (plat::Rect{1014 - w, 325, 1014, 325 + hint->Window().Bounds().Height()}));
}

TEST_F(V2HintTest, EmptyTextStaysHidden) {
  hint->Setd2Hint(u"");
  AskAt(100, 200);
  Run(400);
  EXPECT_EQ(hint->State(), hsShowing);
  EXPECT_FALSE(hint->Visible());
  hint->Hide();
  EXPECT_EQ(hint->State(), hsHide);
}

TEST_F(V2HintTest, PictureIsPaleYellowInABlackOutline) {
  AskAt(40, 40);
  Run(330);
  plat::GuiLoop().ProcessPending();
  const plat::Window& w = hint->Window();
  const std::string png = std::string(DUNSO_BINARY_DIR) + "/v2_artifacts/hint_headless.png";
  std::filesystem::create_directories(std::filesystem::path(png).parent_path());
  ASSERT_TRUE(plat::headless::DumpPng(w, png));
  std::vector<Byte> bytes;
  ASSERT_TRUE(plat::ReadFileBytes(png, bytes));
  plat::Bitmap32 pic;
  ASSERT_TRUE(plat::DecodePng(bytes, pic));
  ASSERT_EQ(pic.Width, w.Bounds().Width());
  for (int x = 0; x < pic.Width; ++x) {
    EXPECT_EQ(pic.Row(0)[x], 0xff000000u);
    EXPECT_EQ(pic.Row(pic.Height - 1)[x], 0xff000000u);
  }
  for (int y = 0; y < pic.Height; ++y) {
    EXPECT_EQ(pic.Row(y)[0], 0xff000000u);
    EXPECT_EQ(pic.Row(y)[pic.Width - 1], 0xff000000u);
  }
  int fill = 0, ink = 0;
  for (int y = 1; y < pic.Height - 1; ++y)
    for (int x = 1; x < pic.Width - 1; ++x) {
      const std::uint32_t p = pic.Row(y)[x];
      if (p == 0xffffffe1u) ++fill;
      else if ((p & 0xffffffu) < 0x808080u) ++ink;
    }
  EXPECT_GT(fill, (pic.Width - 2) * (pic.Height - 2) / 2);
  EXPECT_GT(ink, 10) << "the text is drawn";
}

TEST(V2HintInstance, MadeOnFirstUseAndFreedOnRequest) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  Tv2HintWindow& a = v2HintWindow();
  EXPECT_EQ(&a, &v2HintWindow());
  EXPECT_FALSE(a.Visible());
  EXPECT_EQ(a.Window().Bounds(), (plat::Rect{0, 0, 30, 20}));
  v2FreeHintWindow();
  v2HintWindow().Setd2Hint(u"again");
  EXPECT_EQ(v2HintWindow().d2Hint(), u"again");
  v2FreeHintWindow();
}
