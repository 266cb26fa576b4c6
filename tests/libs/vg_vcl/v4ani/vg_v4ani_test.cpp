// The frame and turning animations of the picture set and the busy
// indicator: registration, frames stepped each Interval on the virtual
// clock, counts that give nothing to step through, angles kept in
// [0, 360), timers off at creation and in design mode, object text.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "ani_fixture.h"
#include "lsan_fonts.h"
#include "vg_fake_scene.h"
#include "vg_v4ani.h"
#include "vg_v4gifimage.h"
#include "vg_v4httpimage.h"

using namespace v4test;
using anitest::AniTest;

namespace {

// Gives the class names registered under one category, in the order of the class list; a category
// without classes gives an empty vector.
std::vector<std::string> Category(const char* name) {
  std::vector<std::string> out;
  for (const auto& [cat, cls] : vgSceneClassList())
    if (cat == name) out.push_back(std::string(cls->Name()));
  return out;
}

TEST_F(AniTest, ClassesAreRegisteredUnderTheirCategoriesAndMadeByName) {
  // The names are compared as a set, so the order of registration does not matter. The set must
  // match exactly: a class added to v4Ani has to be added here too, while v4Image is only searched
  // for two names.
  const std::vector<std::string> ani = Category("v4Ani");
  EXPECT_EQ(std::set<std::string>(ani.begin(), ani.end()),
            (std::set<std::string>{"TvgAniIndicator4", "TvgPngAni", "TvgPngAniVH", "TvgPngRotateAni"}));
  const std::vector<std::string> image = Category("v4Image");
  for (const char* n : {"TvgHttpImage4", "TvgImageGif4"})
    EXPECT_NE(std::find(image.begin(), image.end(), n), image.end()) << n;
  for (const char* n : {"TvgAniIndicator4", "TvgPngAni", "TvgPngAniVH", "TvgPngRotateAni", "TvgHttpImage4",
                        "TvgImageGif4"}) {
    const TvgClassInfo* c = vgFindClass(n);
    ASSERT_NE(c, nullptr) << n;
    // Made without an owner, so the unique_ptr is what frees the object.
    std::unique_ptr<TComponent> o(c->Create(nullptr));
    EXPECT_EQ(o->ClassName(), n);
  }
}

TEST_F(AniTest, StripShowsEachFrameInTurnEveryInterval) {
  auto* a = Add<TvgPngAni>(0, 0, 16, 12);
  a->Setv4ResName(u"skin\\strip4.png");
  // The picture is 64 x 12, so four frames come to 16 x 12 each, the size of the object, and (8,
  // 6) lies well inside the frame shown.
  a->Setv4PicCount(4);
  a->SetInterval(150);
  EXPECT_FALSE(a->Active());
  Settle();
  EXPECT_EQ(Pixel(8, 6), Frame(0));
  a->SetActive(true);
  std::vector<Integer> seen;
  for (int i = 0; i < 6; ++i) {
    Run(150);
    seen.push_back(a->v4Index());
    EXPECT_EQ(Pixel(8, 6), Frame(a->v4Index())) << "tick " << i;
  }
  // The first tick shows frame 0 again and only the second moves on. With four frames the six
  // ticks read 0, 1, 2, 3 and then wrap to 0, 1.
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1, 2, 3, 0, 1}));
  // Switched off, the frame stays; on again, the counter goes on.
  a->SetActive(false);
  // Long enough for six ticks of 150 ms, had the timer still been running.
  Run(1000);
  EXPECT_EQ(a->v4Index(), 1);
  a->SetActive(true);
  plat::GuiManualLoop().RunFor(150);
  EXPECT_EQ(a->v4Index(), 2);
}

TEST_F(AniTest, NothingToStepThroughDoesNothing) {
  auto* strip = Add<TvgPngAni>(0, 0, 16, 12);
  strip->Setv4ResName(u"skin\\strip4.png");
  // With a count of zero or below there is no frame to move to, so the index has to stay 0 however
  // many ticks pass.
  strip->Setv4PicCount(0);
  auto* grid = Add<TvgPngAniVH>(20, 0, 4, 4);
  grid->Setv4ResName(u"skin\\grid.png");
  // Only the row count is cleared; one empty direction is enough to leave the grid without cells.
  grid->Setv4yCount(0);
  auto* neg = Add<TvgPngAni>(40, 0, 16, 12);
  neg->Setv4PicCount(-3);
  for (auto* a : {strip, neg}) a->SetActive(true);
  grid->SetActive(true);
  Run(1000);
  EXPECT_EQ(strip->v4Index(), 0);
  EXPECT_EQ(neg->v4Index(), 0);
  EXPECT_EQ(grid->v4Index(), 0);
}

TEST_F(AniTest, GridStepsThroughEveryCellRowByRow) {
  auto* g = Add<TvgPngAniVH>(0, 0, 4, 4);
  g->Setv4ResName(u"skin\\grid.png");
  g->Setv4xCount(3);
  g->Setv4yCount(2);
  g->SetActive(true);
  std::vector<std::pair<Integer, Integer>> cells;
  for (int i = 0; i < 7; ++i) {
    plat::GuiManualLoop().RunFor(100);
    cells.emplace_back(g->v4xIndex(), g->v4yIndex());
  }
  // The column moves first and a full row leads to the next. As with the strip, the first tick
  // stays on the first cell, so the 3 x 2 = 6 cells take six ticks and the seventh is back at (0,
  // 0).
  EXPECT_EQ(cells, (std::vector<std::pair<Integer, Integer>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 0}}));
  Win().Update();
  // The fixture grid is 13 x 5 cells of 4; with a 3 x 2 grid each cell is
  // a part of it, but the colour of its top left corner is that cell's.
  EXPECT_EQ(Pixel(1, 1), Grid(0, 0));
}

TEST_F(AniTest, TurningKeepsTheAngleInOneTurn) {
  // 3600035 is 10000 whole turns and 35 degrees. The step of -1e-9 is the hard case: 360 - 1e-9
  // rounds to 360 in a Single, which is outside the range and has to come out as 0.
  struct Case {
    double angle, step;
    Single want;
  } cases[] = {{0, 35, 35}, {350, 35, 25}, {325, 35, 0}, {10, -35, 335}, {0, 720, 0}, {0, 3600035, 35},
               {0, -1e-9, 0}, {359.5, 0.5, 0}};
  for (const Case& c : cases) {
    const Single got = vgV4TurnAngle(Single(c.angle), c.step);
    EXPECT_NEAR(got, c.want, 1e-3) << c.angle << " + " << c.step;
    // The tolerance above would accept a tiny negative angle as 0, so both ends of the range are
    // checked on their own.
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 360);
  }

  auto* r = Add<TvgPngRotateAni>(0, 0, 10, 10);
  EXPECT_EQ(r->RotateStep(), 35);
  r->Setv4ResName(u"skin\\strip4.png");
  // Added as 10 x 10, the object takes the size of the whole picture as soon as the name is set.
  EXPECT_EQ(r->Width(), 64) << "the picture's size";
  EXPECT_EQ(r->Height(), 12);
  r->SetActive(true);
  std::vector<Single> angles;
  // Here the first tick already turns. Ten ticks of 35 give 350, and the eleventh gives 385 - 360
  // = 25.
  for (int i = 0; i < 11; ++i) {
    plat::GuiManualLoop().RunFor(100);
    angles.push_back(r->RotateAngle());
  }
  EXPECT_FLOAT_EQ(angles[0], 35);
  EXPECT_FLOAT_EQ(angles[9], 350);
  EXPECT_FLOAT_EQ(angles[10], 25);
  // A new step counts from the next tick without switching the animation off and on: 25 - 100 =
  // -75, kept in range as 285.
  r->SetRotateStep(-100);
  plat::GuiManualLoop().RunFor(100);
  EXPECT_FLOAT_EQ(r->RotateAngle(), 285);

  auto* ind = Add<TvgAniIndicator4>(100, 100, 40, 40);
  ind->SetActive(true);
  // The indicator turns 40 degrees a tick, so the ninth tick closes the circle at 0 and the tenth
  // is at 40 again.
  for (int i = 1; i <= 10; ++i) {
    plat::GuiManualLoop().RunFor(100);
    EXPECT_FLOAT_EQ(ind->RotateAngle(), Single((i * 40) % 360)) << i;
  }
}

TEST_F(AniTest, IndicatorDrawsARingThatTurns) {
  auto* ind = Add<TvgAniIndicator4>(0, 0, 40, 40);
  Settle();
  // The brightest dot at the top, nothing in the middle of the ring.
  const std::uint32_t top = Pixel(20, 4);
  EXPECT_NE(top, kWhite);
  EXPECT_EQ(Pixel(20, 20), kWhite);
  ind->SetActive(true);
  // Run also redraws the window; moving the clock alone would leave the old pixels to be read.
  Run(100);
  EXPECT_NE(Pixel(20, 4), top) << "a turn of 40 degrees moves the dots";
}

TEST_F(AniTest, IntervalIsTheTimersAndNegativeStopsIt) {
  auto* a = Add<TvgPngAni>(0, 0, 16, 12);
  a->Setv4ResName(u"skin\\strip4.png");
  EXPECT_EQ(a->Interval(), 100);
  a->SetActive(true);
  // Together the two runs make one interval of 100 ms. Its tick leaves the index at 0, so the
  // timer first shows in the index at 200 ms.
  plat::GuiManualLoop().RunFor(99);
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(a->v4Index(), 0);
  plat::GuiManualLoop().RunFor(100);
  EXPECT_EQ(a->v4Index(), 1);
  // A negative interval is stored as 0, and the animation then stands still although Active was
  // not changed.
  a->SetInterval(-5);
  EXPECT_EQ(a->Interval(), 0);
  Run(1000);
  EXPECT_EQ(a->v4Index(), 1) << "no ticks at interval 0";
}

TEST_F(AniTest, ObjectTextStartsTheAnimations) {
  auto* holder = Add<TvgVisualObject>(0, 0, 200, 100);
  // The doubled backslashes are C++ escapes; the text itself holds single ones. Each child gives
  // its picture or interval before Active.
  ASSERT_TRUE(holder
                  ->LoadFromText("object holder: TvgVisualObject\n"
                                 "  object strip: TvgPngAni\n    Width = 16\n    Height = 12\n"
                                 "    v4ResName = 'skin\\strip4.png'\n    Interval = 200\n    Active = True\n  end\n"
                                 "  object turn: TvgPngRotateAni\n    v4ResName = 'skin\\strip2.png'\n"
                                 "    RotateStep = 90\n    Active = True\n  end\n"
                                 "  object busy: TvgAniIndicator4\n    Interval = 50\n    Active = True\n  end\n"
                                 "end\n")
                  .Ok());
  // The cast gives null for a child of another class, so the check below covers both the name and
  // the class of each child.
  auto* strip = dynamic_cast<TvgPngAni*>(holder->FindChildObj("strip"));
  auto* turn = dynamic_cast<TvgPngRotateAni*>(holder->FindChildObj("turn"));
  auto* busy = dynamic_cast<TvgAniIndicator4*>(holder->FindChildObj("busy"));
  ASSERT_TRUE(strip && turn && busy);
  EXPECT_EQ(strip->Interval(), 200);
  // The text gives no size for this object; the width comes from its picture.
  EXPECT_EQ(turn->Width(), 32);
  // In 400 ms the strip ticks twice (0, then 1), the turning picture four times (4 x 90 = 360, so
  // 0) and the indicator eight times (320 degrees).
  plat::GuiManualLoop().RunFor(400);
  EXPECT_EQ(strip->v4Index(), 1);
  EXPECT_FLOAT_EQ(turn->RotateAngle(), 0) << "four quarter turns";
  EXPECT_FLOAT_EQ(busy->RotateAngle(), Single((8 * 40) % 360));
}

// In design mode the switches are stored but no timer runs.
TEST(AniDesign, NoTimerRunsInDesignMode) {
  ASSERT_FALSE(anitest::AniAppDir().empty());
  // This test has no fixture class, so the clock, the loop and the program folder are set here,
  // before any object is made.
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  v4Func.AppPath = plat::FromUtf8(anitest::AniAppDir());
  vgResManager().Init(v4Func.AppPath + u"skin\\");
  TRecordingScene scene;
  scene.design = true;
  // Declared after the scene, so the root is destroyed first and its scene is still there at that
  // time.
  TvgVisualObject root(nullptr);
  root.BindScene(&scene);
  auto* strip = new TvgPngAni(nullptr);
  auto* turn = new TvgPngRotateAni(nullptr);
  auto* busy = new TvgAniIndicator4(nullptr);
  auto* gif = new TvgImageGif4(nullptr);
  for (TvgObject* o : std::initializer_list<TvgObject*>{strip, turn, busy, gif}) root.AddObject(o);
  strip->Setv4ResName(u"skin\\strip4.png");
  strip->SetActive(true);
  turn->SetActive(true);
  busy->SetActive(true);
  gif->Setv4ResName(u"anim\\anim3.gif");
  EXPECT_TRUE(strip->Active());
  EXPECT_TRUE(gif->HasInited);
  // Read after the load, which takes the first frame even in design mode; from here on only a
  // timer could change it.
  const Integer taken = gif->idx();
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_EQ(strip->v4Index(), 0);
  EXPECT_FLOAT_EQ(turn->RotateAngle(), 0);
  EXPECT_FLOAT_EQ(busy->RotateAngle(), 0);
  EXPECT_EQ(gif->idx(), taken) << "the first frame only";
  // An index of 0 would also fit a strip that had ticked once, so the loop itself is asked for
  // timers.
  EXPECT_EQ(plat::GuiManualLoop().TimerCount(), 0u);
}

}  // namespace
