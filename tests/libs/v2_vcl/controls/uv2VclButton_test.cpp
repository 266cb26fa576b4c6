// The owner-drawn button and check box on a headless form: sizes from their
// strips, the frame shown for each state of the pointer, clicks, and what
// an unskinned control draws (nothing).
#include <gtest/gtest.h>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2VclButton.h"
#include "v2_skins.h"

namespace {

constexpr std::uint32_t kFormColour = 0xff000000;

// A headless black form with the skin folder as application path. Each test makes its controls as
// locals with the form as parent, so they are destroyed before the form.
class V2VclButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    // The tests drive the pointer through plat::headless and read the window's surface, so another
    // backend ends the setup here.
    ASSERT_EQ(plat::ActiveUiBackend(), plat::UiBackend::Headless);
    savedAppPath = v4Func.AppPath;
    // The path is a global shared with other tests, so the old value is kept and put back in
    // TearDown.
    v4Func.AppPath = plat::FromUtf8(v2test::SkinDir().string() + "/");
    form.SetBounds(100, 100, 200, 100);
    form.SetColor(kFormColour);
    form.Show(plat::Activation::NoActivate);
  }
  void TearDown() override { v4Func.AppPath = savedAppPath; }

  // Runs the pending work first, so that a repaint asked for by the last action is on the surface
  // before the pixel is read.
  std::uint32_t At(int x, int y) {
    plat::GuiLoop().ProcessPending();
    return form.GetWindow().Surface().Row(y)[x];
  }
  plat::Window& W() { return form.GetWindow(); }

  UnicodeString savedAppPath;
  plat::Form form;
};

}  // namespace

TEST_F(V2VclButtonTest, ButtonTakesOneFrameOfItsStrip) {
  TV2VclButton b;
  // The position stays, but the 5 x 5 size is replaced by that of one frame, so the right edge is
  // 10 + 50 = 60 and the bottom 20 + 25 = 45.
  b.SetBounds(10, 20, 5, 5);
  b.SetParent(&form);
  b.SetSkinFileName(u"button4.png");
  EXPECT_EQ(b.SkinFileName(), u"button4.png");
  EXPECT_EQ(b.BoundsRect(), (plat::Rect{10, 20, 60, 45})) << "a 200 x 25 strip gives a 50 x 25 button";
  EXPECT_EQ(b.Color(), 0xffffffu);
  for (int y = 20; y < 45; ++y)
    for (int x = 10; x < 60; ++x) ASSERT_EQ(At(x, y), v2test::kButton[0]) << x << "," << y;
  // The right edge is exclusive, so column 60 already shows the form.
  EXPECT_EQ(At(60, 30), kFormColour);

  b.SetSkinFileName(u"missing.png");
  EXPECT_EQ(b.SkinFileName(), u"button4.png") << "a missing file changes nothing";
}

TEST_F(V2VclButtonTest, ButtonFramesFollowThePointerUnlessDown) {
  TV2VclButton b;
  b.SetParent(&form);
  b.SetSkinFileName(u"button4.png");
  int clicks = 0;
  b.OnClick = [&](TV2VclPushButton* s) {
    EXPECT_EQ(s, &b);
    ++clicks;
  };
  plat::headless::MouseMove(W(), 5, 5);
  EXPECT_TRUE(b.Hot());
  EXPECT_EQ(At(5, 5), v2test::kButton[1]) << "hot under the pointer";
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 5, 5);
  EXPECT_EQ(At(5, 5), v2test::kButton[1]) << "a press alone shows no down frame";
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 5, 5);
  EXPECT_EQ(clicks, 1);
  plat::headless::MouseDown(W(), plat::MouseButton::Right, 5, 5);
  plat::headless::MouseUp(W(), plat::MouseButton::Right, 5, 5);
  EXPECT_EQ(clicks, 1) << "the right button clicks nothing";
  // A click needs press and release over the button; (120, 50) lies outside its 50 x 25 pixels.
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 5, 5);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 120, 50);
  EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
  plat::headless::MouseMove(W(), 120, 50);
  EXPECT_FALSE(b.Hot());
  EXPECT_EQ(At(5, 5), v2test::kButton[0]);

  b.SetIsDown(true);
  // The test asks for the repaint itself, so the check below does not depend on SetIsDown doing
  // so.
  b.InvalidateAll();
  EXPECT_EQ(At(5, 5), v2test::kButton[2]);
  plat::headless::MouseMove(W(), 5, 5);
  EXPECT_EQ(At(5, 5), v2test::kButton[2]) << "down whatever the pointer does";
  b.SetIsDown(false);
  // The pointer is still over the button here: disabling has to end the hot state too, and the
  // frame falls back to the up one.
  b.SetEnabled(false);
  EXPECT_EQ(At(5, 5), v2test::kButton[0]) << "the disabled frame is never shown";
  plat::headless::Click(W(), 5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b.Hot());
}

TEST_F(V2VclButtonTest, DefaultFlagIsStoredAndRepaintsOnChange) {
  TV2VclButton b;
  b.SetParent(&form);
  b.SetSkinFileName(u"button4.png");
  // Paints still due from the setup are run first, so that the count taken next is a steady base.
  plat::GuiLoop().ProcessPending();
  const auto paints = W().PaintCount();
  b.SetButtonStyle(false);
  plat::GuiLoop().ProcessPending();
  EXPECT_EQ(W().PaintCount(), paints) << "no change, no paint";
  b.SetButtonStyle(true);
  plat::GuiLoop().ProcessPending();
  EXPECT_TRUE(b.IsFocused());
  // Setting the default flag makes the button report itself focused and costs exactly one paint.
  EXPECT_EQ(W().PaintCount(), paints + 1);
}

TEST_F(V2VclButtonTest, CheckBoxFramesForEachState) {
  TV2VclCheckBox c;
  c.SetBounds(30, 40, 1, 1);
  c.SetParent(&form);
  c.SetSkinFileName(u"check8.png");
  EXPECT_EQ(c.BoundsRect(), (plat::Rect{30, 40, 50, 56})) << "a 160 x 16 strip gives a 20 x 16 box";
  bool toggle = true;
  // The handler flips Checked itself, and the flag lets the test switch that off later without
  // replacing the handler.
  c.OnClick = [&](TV2VclPushButton*) {
    if (toggle) c.SetChecked(!c.Checked());
  };
  // Reads one pixel just inside the box. The frame index is 0 for up, 1 for hot and 2 for down,
  // plus 4 when checked.
  const auto frame = [&] { return At(31, 41); };
  EXPECT_EQ(frame(), v2test::kCheck[0]);
  plat::headless::MouseMove(W(), 35, 45);
  EXPECT_EQ(c.ButtonStyle(), v2bsHot);
  EXPECT_EQ(frame(), v2test::kCheck[1]);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 35, 45);
  EXPECT_EQ(frame(), v2test::kCheck[2]);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 35, 45);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(frame(), v2test::kCheck[4]) << "up and checked, not hot";
  plat::headless::MouseMove(W(), 36, 46);
  EXPECT_EQ(frame(), v2test::kCheck[4]) << "stays up until the pointer leaves and comes back";
  // Leaving the box and coming back is what makes it hot again after a release.
  plat::headless::MouseMove(W(), 150, 80);
  plat::headless::MouseMove(W(), 35, 45);
  EXPECT_EQ(frame(), v2test::kCheck[5]) << "hot and checked";
  // With the handler idle the box stays checked through the right press, so the frames must be 4 +
  // 2 = 6 and then 4.
  toggle = false;
  plat::headless::MouseDown(W(), plat::MouseButton::Right, 35, 45);
  EXPECT_EQ(frame(), v2test::kCheck[6]) << "any button presses";
  plat::headless::MouseUp(W(), plat::MouseButton::Right, 35, 45);
  EXPECT_EQ(frame(), v2test::kCheck[4]);
  plat::headless::Leave(W());
  EXPECT_EQ(c.ButtonStyle(), v2bsUp);
  c.SetEnabled(false);
  plat::headless::MouseMove(W(), 35, 45);
  EXPECT_EQ(c.ButtonStyle(), v2bsUp) << "a disabled box ignores the pointer";
}

TEST_F(V2VclButtonTest, CheckBoxCaptionIsDrawnOverItsFrame) {
  TV2VclCheckBox c;
  c.SetParent(&form);
  c.SetSkinFileName(u"check8.png");
  int framePixels = 0;
  // First shows that the bare frame fills the whole 20 x 16 box with one colour, so any differing
  // pixel counted later is ink of the caption.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) framePixels += At(x, y) == v2test::kCheck[0];
  EXPECT_EQ(framePixels, 20 * 16);
  c.SetCaption(u"Wide caption here");
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) ink += At(x, y) != v2test::kCheck[0];
  EXPECT_GT(ink, 5);
  // Column 20 is the first one to the right of the box, where a caption that was not clipped would
  // run on.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(At(20, y), kFormColour) << "the caption stays inside the control";
}

TEST_F(V2VclButtonTest, UnskinnedControlsDrawNothing) {
  TV2VclButton b;
  b.SetBounds(0, 0, 40, 20);
  b.SetParent(&form);
  // This button has a skin name that cannot be loaded, while the check box below is given none;
  // both must leave the form as it is.
  b.SetSkinFileName(u"skin_folder_without/this.png");
  TV2VclCheckBox c;
  c.SetBounds(50, 0, 40, 20);
  c.SetCaption(u"caption");
  c.SetParent(&form);
  // The scan covers both controls, columns 0 to 39 and 50 to 89, and the gap between them.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(At(x, y), kFormColour) << x << "," << y;
  EXPECT_TRUE(b.SkinFileName().empty());
  // The failed load keeps the size that was set, and the name stays empty.
  EXPECT_EQ(b.Width(), 40);
}
