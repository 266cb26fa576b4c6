// The integer animation, the delayed actions (Boolean property, sounds)
// and the rotate-scale wobble, on the virtual clock and the manual loop.
#include "vg_aniactions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "vg_test_classes.h"

namespace fs = std::filesystem;

namespace {

class VgAniActions : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    RegisterTestClasses();
    root.SetBounds(0, 0, 300, 200);
    root.BindScene(&scene);
    scene.root = &root;
  }
  void TearDown() override {
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  TvgVisualObject* Child(Single x, Single y, Single w, Single h) {
    auto* c = new TvgVisualObject(nullptr);
    root.AddObject(c);
    c->SetBounds(x, y, w, h);
    return c;
  }

  TRecordingScene scene;
  TvgVisualObject root{nullptr};
};

TEST_F(VgAniActions, IntegerAnimationWritesEveryWholeStep) {
  auto* shape = new TTestShape(nullptr);
  root.AddObject(shape);
  auto* a = new TvgIntAnimation(nullptr);
  shape->AddObject(a);
  EXPECT_FLOAT_EQ(a->Duration(), 0.2f);
  a->SetDuration(1);
  a->SetPropertyName("Width");
  a->SetStopValue(3);
  a->Start();
  std::vector<int> seen{shape->Width};
  for (Single t : {1.0f / 3, 2.0f / 3, 1.0f}) {
    a->ProcessTick(0, t - a->CurrentTime());
    seen.push_back(shape->Width);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  // Halves go to the even neighbour.
  a->SetStartValue(0);
  a->SetStopValue(5);
  a->Start();
  a->ProcessTick(0, 0.5f);
  EXPECT_EQ(shape->Width, 2);
  // Another kind of property is left alone.
  shape->Opacity = 0.5f;
  a->SetPropertyName("Opacity");
  a->Start();
  a->ProcessTick(0, 0.5f);
  EXPECT_FLOAT_EQ(shape->Opacity, 0.5f);
  // From the current value.
  shape->Width = 40;
  a->SetPropertyName("Width");
  a->SetStartFromCurrent(true);
  a->Start();
  EXPECT_EQ(a->StartValue(), 40);
  // Through the helper, on the timer.
  TvgVisualObject* o = Child(0, 0, 10, 10);
  o->Animate2_Int("Left", 0, 30, 0.33f, 0);
  Run(400);
  EXPECT_EQ(o->Left(), 30);
}

TEST_F(VgAniActions, BoolPropertyIsSetAfterDelayAndDuration) {
  TvgVisualObject* o = Child(0, 0, 10, 10);
  o->Animate2_SetBoolProp("Visible", false, 0.1f, 0.2f);
  ASSERT_EQ(o->ChildrenCount(), 1);
  Run(264);
  EXPECT_TRUE(o->Visible()) << "not before delay + duration";
  Run(100);
  EXPECT_FALSE(o->Visible());
  EXPECT_EQ(o->ChildrenCount(), 0) << "the setter is gone";
}

// A visual object that counts the writes of its Visible property.
class TvgVisibleProbe : public TvgVisualObject {
  VG_CLASS(TvgVisibleProbe)
 public:
  using TvgVisualObject::TvgVisualObject;
  void SetVisible(bool v) override {
    ++writes;
    TvgVisualObject::SetVisible(v);
  }
  static inline int writes = 0;
};
VG_CLASS_BEGIN(TvgVisibleProbe, TvgVisualObject)
VG_CLASS_END

TEST_F(VgAniActions, BoolPropertyIsLeftAloneWhileTheSceneIsDestroyed) {
  TvgVisibleProbe::writes = 0;
  {
    TvgScene real(nullptr);
    auto* top = new TvgVisualObject(nullptr);
    real.AddObject(top);
    auto* probe = new TvgVisibleProbe(nullptr);
    top->AddObject(probe);
    probe->Animate2_SetBoolProp("Visible", false, 0.1f, 0.5f);
    Run(100);
  }
  EXPECT_EQ(TvgVisibleProbe::writes, 0);
  Run(1000);  // nothing is left to act later
  EXPECT_EQ(TvgVisibleProbe::writes, 0);
}

TEST_F(VgAniActions, DelayedSoundsActThroughTheScene) {
  const fs::path dir = fs::temp_directory_path() / ("vgsnd_" + std::to_string(::getpid()));
  fs::create_directories(dir / "app" / "sound");
  std::ofstream(dir / "app" / "sound" / "ding.wav") << "RIFF";
  std::ofstream(dir / "here.wav") << "RIFF";
  ::setenv("DUNSO_APPDIR", (dir / "app").c_str(), 1);

  TvgVisualObject* o = Child(0, 0, 10, 10);
  o->Sound_Play("sound\\ding.wav", -300, true, 0.5f);
  o->Sound_Stop((dir / "here.wav").string(), 0.2f);
  o->Sound_Play("sound\\missing.wav", 0, false, 0.2f);
  EXPECT_EQ(o->ChildrenCount(), 3);
  // Each acts on the tick after its delay has passed and its 10 ms run.
  Run(300);
  ASSERT_EQ(scene.stopped.size(), 1u);
  EXPECT_EQ(scene.stopped[0], (dir / "here.wav").string()) << "as given when it exists";
  EXPECT_TRUE(scene.played.empty()) << "a missing file plays nothing";
  EXPECT_EQ(o->ChildrenCount(), 1) << "the missing one is freed all the same";
  Run(300);
  ASSERT_EQ(scene.played.size(), 1u);
  EXPECT_EQ(scene.played[0], (dir / "app" / "sound").string() + "/ding.wav:-300:loop")
      << "else under the program folder";
  EXPECT_EQ(o->ChildrenCount(), 0);
  // A short delay acts at once, without an object.
  o->Sound_Play("sound\\ding.wav", 0, false, 0.01f);
  EXPECT_EQ(o->ChildrenCount(), 0);
  EXPECT_EQ(scene.played.size(), 2u);

  ::unsetenv("DUNSO_APPDIR");
  fs::remove_all(dir);
}

TEST_F(VgAniActions, RotateScaleStepsEvery200ms) {
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "AngleNegative" : "plain");
    TvgVisualObject* o = Child(100, 50, 100, 60);
    auto* a = new TvgRotaScaleAnimation(nullptr);
    o->AddObject(a);
    a->SetAngleNegative(negative);
    a->SetLoop(true);
    a->SetDuration(100);
    a->Start();
    EXPECT_EQ(a->Steps(), 1) << "the first step at once";
    const Single A = negative ? -45 : 45;
    EXPECT_FLOAT_EQ(o->RotateAngle(), -A);
    // Steps fall on the first timer tick 200 ms after the last one; each
    // move takes 100 ms. Shrunken steps keep the centre (150, 80).
    struct Sample {
      std::uint32_t at;
      int steps;
      Single angle, width, x;
    };
    const Sample samples[] = {
        {180, 1, 0, 75, 113},  {400, 2, A, 100, 100}, {620, 3, 0, 75, 113},
        {850, 4, -A, 100, 100}, {1080, 5, 0, 75, 113},
    };
    std::uint32_t now = 0;
    for (const Sample& s : samples) {
      Run(s.at - now);
      now = s.at;
      SCOPED_TRACE(s.at);
      EXPECT_EQ(a->Steps(), s.steps);
      EXPECT_NEAR(o->RotateAngle(), s.angle, 0.01f);
      EXPECT_NEAR(o->Width(), s.width, 0.01f);
      EXPECT_NEAR(o->Position()->X(), s.x, 0.01f);
      EXPECT_NEAR(o->Height(), s.width == 75 ? 45 : 60, 0.01f);
    }
    EXPECT_LE(o->ChildrenCount(), 6) << "finished moves are freed";
    a->Stop();
    delete o;
  }
}

TEST_F(VgAniActions, RotateScaleNeedsAVisualParent) {
  auto* shape = new TTestShape(nullptr);
  root.AddObject(shape);
  auto* a = new TvgRotaScaleAnimation(nullptr);
  shape->AddObject(a);
  a->Start();
  EXPECT_FALSE(a->Running());
  EXPECT_EQ(a->Steps(), 0);
}

}  // namespace
