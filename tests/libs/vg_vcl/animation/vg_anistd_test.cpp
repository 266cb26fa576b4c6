// Values written by the standard property animations at fixed times: each
// animation is stepped by hand (ProcessTick), so t is exact.
#include "vg_ani.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_objects.h"
#include "vg_sceneclasses.h"
#include "vg_test_classes.h"

namespace {

// Sets up a scene in which time stands still: the clock is virtual and the loop manual, so an
// animation moves only when a test steps it through At or runs the loop itself. Objects under test
// hang below root, and each animation is a child of the object whose property it writes.
class VgAniStd : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    RegisterTestClasses();
    canvas = vgCreateBufferedCanvas(10, 10);
    scene.canvas = canvas.get();
    root.SetBounds(0, 0, 300, 200);
    root.BindScene(&scene);
    scene.root = &root;
  }
  // The children go first, while the animation timer and the virtual clock are still in place;
  // only then is the timer freed and the system clock restored.
  void TearDown() override {
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  // Makes the animation a child of its target, so deleting root's children in TearDown also
  // removes it. With the default duration of 1 s, the animation's current time in seconds equals
  // its progress from 0 to 1.
  template <class A>
  A* Ani(TvgObject* parent, Single duration = 1) {
    auto* a = new A(nullptr);
    parent->AddObject(a);
    a->SetDuration(duration);
    return a;
  }
  // Moves a started animation to time t (its duration is 1 s); an inverse
  // animation runs from the end. A step that reaches either end finishes it.
  static void At(TvgAnimation* a, Single t) {
    // ProcessTick takes a time step, not a position, so the distance from the current time is
    // passed. Going from 0.25 to 0.5 passes 0.25; an inverse run counts down, so going from 1 to
    // 0.75 passes 0.25 as well. Within one run, t must therefore rise, or fall when inverse, to
    // keep the step from being negative.
    a->ProcessTick(0, a->Inverse() ? a->CurrentTime() - t : t - a->CurrentTime());
  }
  TvgRectangle* Rect() {
    auto* r = new TvgRectangle(nullptr);
    root.AddObject(r);
    r->SetBounds(0, 0, 4, 4);
    return r;
  }

  TRecordingScene scene;
  // The scene holds only a raw pointer to this canvas. Members are destroyed in reverse order, so
  // root goes before the canvas and the scene it is bound to.
  std::unique_ptr<TvgCanvas> canvas;
  TvgVisualObject root{nullptr};
};

// Runs the same colour animation against two kinds of property: an integer one, named directly,
// and a string one, reached through a dotted path. Both must give the same rounding and clamping
// for each channel.
TEST_F(VgAniStd, ColourChannelsRoundAndClampOnStringAndIntegerProperties) {
  struct Case {
    const char* what;
    bool integerProp;
    TvgInterpolationType curve;
    TvgAnimationType type;
    const char *from, *to;
    Single t;
    TvgColor expected;
  };
  // Channels, alpha included, are interpolated separately. Halfway to FF8040, red is 127.5 and
  // becomes 128 (80), green is 64 (40) and blue 32 (20). In the downwards case a quarter of the
  // way leaves 255 * 0.75 = 191.25, so BF, with 96 (60) and 48 (30) for green and blue.
  const Case cases[] = {
      {"text, halfway; halves to even", false, vgInterpolationLinear, vgAnimationIn, "#FF000000", "#FFFF8040", 0.5f,
       0xFF804020u},
      {"integer, halfway", true, vgInterpolationLinear, vgAnimationIn, "#FF000000", "#FFFF8040", 0.5f, 0xFF804020u},
      {"downwards", false, vgInterpolationLinear, vgAnimationIn, "#FFFF8040", "#00000000", 0.25f, 0xBFBF6030u},
      {"back-in dips below 0: clamped", true, vgInterpolationBack, vgAnimationIn, "#00000000", "#FFFFFFFF", 0.1f, 0},
      {"back-out passes 255: clamped", false, vgInterpolationBack, vgAnimationOut, "#00000000", "#FFFFFFFF", 0.9f,
       0xFFFFFFFFu},
      {"the end", true, vgInterpolationLinear, vgAnimationIn, "#FF000000", "#FFFF8040", 1, 0xFFFF8040u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvgColor got = 0;
    if (c.integerProp) {
      auto* shape = new TTestShape(nullptr);
      root.AddObject(shape);
      auto* a = Ani<TvgColorAnimation>(shape);
      a->SetPropertyName("Fill");
      a->SetStartValue(c.from);
      a->SetStopValue(c.to);
      a->SetInterpolation(c.curve);
      a->SetAnimationType(c.type);
      a->Start();
      At(a, c.t);
      got = shape->Fill;
    } else {
      TvgRectangle* r = Rect();
      auto* a = Ani<TvgColorAnimation>(r);
      a->SetPropertyName("Fill.Color");
      a->SetStartValue(c.from);
      a->SetStopValue(c.to);
      a->SetInterpolation(c.curve);
      a->SetAnimationType(c.type);
      a->Start();
      At(a, c.t);
      got = r->Fill()->SolidColor();
    }
    // The stream is switched to hex so that a failure shows the colour in the same form as the
    // table.
    EXPECT_EQ(got, c.expected) << std::hex << got;
  }
}

// No step follows Start in either half, so the colour must already have been read from the target
// when Start returns. The first half reads a string property, the second an integer one.
TEST_F(VgAniStd, StartFromCurrentReadsTheTargetsColour) {
  TvgRectangle* r = Rect();
  r->Fill()->SetSolidColor(0xFF204060u);
  auto* a = Ani<TvgColorAnimation>(r);
  a->SetPropertyName("Fill.Color");
  a->SetStartFromCurrent(true);
  a->SetStopValue("#FF204060");
  a->Start();
  EXPECT_EQ(a->StartColor(), 0xFF204060u);
  auto* shape = new TTestShape(nullptr);
  root.AddObject(shape);
  shape->Fill = 0x80123456u;
  auto* b = Ani<TvgColorAnimation>(shape);
  b->SetPropertyName("Fill");
  b->SetStartFromCurrent(true);
  b->Start();
  EXPECT_EQ(b->StartColor(), 0x80123456u);
}

// The target and the stop gradient have three points but the start gradient has two, so only
// indices 0 and 1 can be interpolated.
TEST_F(VgAniStd, GradientsChangeOnlyThePointsAllThreeHave) {
  TvgRectangle* r = Rect();
  TvgGradient* g = r->Fill()->Gradient();
  // Emptied first so that the points added below are the only ones and their indices begin at 0.
  g->Points()->Clear();
  for (TvgColor c : {0xFF000000u, 0xFF000000u, 0xFF0000FFu}) {
    auto* p = static_cast<TvgGradientPoint*>(g->Points()->Add());
    p->SetIntColor(c);
  }
  auto* a = Ani<TvgGradientAnimation>(r);
  a->SetPropertyName("Fill.Gradient");
  a->StartValue()->Points()->Clear();
  a->StopValue()->Points()->Clear();
  for (TvgColor c : {0xFF000000u, 0xFF000000u}) static_cast<TvgGradientPoint*>(a->StartValue()->Points()->Add())->SetIntColor(c);
  for (TvgColor c : {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu})
    static_cast<TvgGradientPoint*>(a->StopValue()->Points()->Add())->SetIntColor(c);
  int changes = 0;
  r->Fill()->OnChanged = [&](TPersistent*) { ++changes; };
  a->Start();
  // Start applies a frame of its own, which may already notify; resetting here counts the single
  // step at 0.5 alone. That step writes two points yet must raise one change.
  changes = 0;
  At(a, 0.5f);
  EXPECT_EQ(g->Points()->Points(0)->IntColor(), 0xFF800000u);
  EXPECT_EQ(g->Points()->Points(1)->IntColor(), 0xFF008000u);
  EXPECT_EQ(g->Points()->Points(2)->IntColor(), 0xFF0000FFu) << "not in the start gradient: untouched";
  EXPECT_EQ(changes, 1) << "one change per step";
}

// From zero margins, halfway to {10, 20, 30, 40} is {5, 10, 15, 20}. The second run starts from
// the current margins of 2, which must be set before Start: (2 + 10) / 2 = 6, then 11, 16 and 21.
TEST_F(VgAniStd, RectanglesInterpolateEachSide) {
  auto* o = new TvgVisualObject(nullptr);
  root.AddObject(o);
  auto* a = Ani<TvgRectAnimation>(o);
  a->SetPropertyName("Margins");
  a->StopValue()->SetRect({10, 20, 30, 40});
  a->Start();
  At(a, 0.5f);
  EXPECT_EQ(o->Margins()->Rect(), (TvgRect{5, 10, 15, 20}));
  o->Margins()->SetRect({2, 2, 2, 2});
  a->SetStartFromCurrent(true);
  a->Start();
  At(a, 0.5f);
  EXPECT_EQ(o->Margins()->Rect(), (TvgRect{6, 11, 16, 21}));
}

// The start picture is red and the stop picture blue, so the red and blue channels show directly
// how much of each is in the blend, while alpha must stay full. The tolerance of 2 leaves room for
// rounding in the blending.
TEST_F(VgAniStd, BitmapCrossFadeAtHalfTime) {
  TvgRectangle* r = Rect();
  auto* a = Ani<TvgBitmapAnimation>(r);
  a->SetPropertyName("Fill.Bitmap.Bitmap");
  a->StartValue()->SetSize(4, 4);
  a->StartValue()->Clear(0xFFFF0000u);
  a->StopValue()->SetSize(4, 4);
  a->StopValue()->Clear(0xFF0000FFu);
  a->Start();
  At(a, 0.5f);
  TvgBitmap* target = r->Fill()->Bitmap()->Bitmap();
  ASSERT_EQ(target->Width(), 4);
  const TvgColor p = target->PixelAt(2, 2);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
  EXPECT_EQ((p >> 8) & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
  EXPECT_EQ(a->PropertyName(), "Bitmap") << "the path is cut down on the first step";
  // Inverse: the stop picture under the start one at 1 - t.
  a->SetInverse(true);
  a->Start();
  At(a, 0.75f);
  // The inverse run has come down from 1 to 0.75, so blue still weighs three quarters: 255 * 0.75
  // is about 191.
  EXPECT_NEAR(static_cast<int>(target->PixelAt(1, 1) & 0xFF), 191, 2);
}

// Reads single pixels of the target to tell which frame of the strip was copied. With three
// frames, t of 0, 0.5 and 1 must show frames 0, 1 and 2, which begin at x 0, 5 and 10.
TEST_F(VgAniStd, BitmapListShowsFramesOfTheStrip) {
  TvgRectangle* r = Rect();
  r->Fill()->Bitmap()->Bitmap()->SetSize(4, 4);
  auto* a = Ani<TvgBitmapListAnimation>(r);
  a->SetPropertyName("Fill.Bitmap.Bitmap");
  // Three 4-pixel frames with one-pixel gaps: x 0-3 red, 5-8 green, 10-13 blue.
  TvgBitmap* strip = a->AnimationBitmap();
  strip->SetSize(14, 4);
  // Grey fills the gaps, so a frame copied from the wrong offset shows up in the first or last
  // column checked below.
  strip->Clear(0xFF808080u);
  strip->ClearRect({0, 0, 4, 4}, 0xFFFF0000u);
  strip->ClearRect({5, 0, 9, 4}, 0xFF00FF00u);
  strip->ClearRect({10, 0, 14, 4}, 0xFF0000FFu);
  TvgBitmap* target = r->Fill()->Bitmap()->Bitmap();
  struct Case {
    int count;
    Single t;
    TvgColor left, right;
  };
  const Case cases[] = {
      {3, 0, 0xFFFF0000u, 0xFFFF0000u},     {3, 0.5f, 0xFF00FF00u, 0xFF00FF00u}, {3, 1, 0xFF0000FFu, 0xFF0000FFu},
      // One frame: frame 0, its 4 pixels drawn across the whole strip's width.
      {1, 0.9f, 0xFFFF0000u, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    // The trace number packs both inputs: 3 frames at 0.5 reads as 30.5.
    SCOPED_TRACE(c.count * 10 + c.t);
    a->SetAnimationCount(c.count);
    a->Start();
    At(a, c.t);
    EXPECT_EQ(target->PixelAt(0, 1), c.left);
    EXPECT_EQ(target->PixelAt(3, 1), c.right);
  }
  // The last frame of two 4-pixel frames in an 8-pixel strip starts at 5:
  // only 3 columns exist; the rest stays clear.
  strip->SetSize(8, 4);
  strip->Clear(0xFF00FF00u);
  a->SetAnimationCount(2);
  a->Start();
  At(a, 1);
  EXPECT_EQ(target->PixelAt(0, 0), 0xFF00FF00u);
  // Columns 5 to 7 of the strip fill target columns 0 to 2. Column 3 has no source pixel and must
  // be transparent, not left over from the previous case.
  EXPECT_EQ(target->PixelAt(3, 0), 0u);
  // No frames: nothing is written.
  target->Clear(0xFF123456u);
  a->SetAnimationCount(0);
  a->Start();
  At(a, 0.5f);
  EXPECT_EQ(target->PixelAt(1, 1), 0xFF123456u);
  // A count near the end of the int range under a curve that overshoots 1:
  // the frame number stays an int (the sanitizer build checks it) and the
  // frame, past the strip, draws nothing.
  a->SetAnimationCount(std::numeric_limits<int>::max());
  a->SetInterpolation(vgInterpolationBack);
  a->SetAnimationType(vgAnimationOut);
  a->Start();
  At(a, 0.9f);
  // Unlike a count of 0, which leaves the target alone, a frame past the strip still clears it.
  EXPECT_EQ(target->PixelAt(1, 1), 0u);
}

// Interpolation needs two keys at different times to span a segment; with fewer, or with keys at
// the same time, the property must keep its value.
TEST_F(VgAniStd, KeyFramesNeedTwoDistinctKeys) {
  auto* o = new TvgVisualObject(nullptr);
  root.AddObject(o);
  auto* a = Ani<TvgFloatKeyAnimation>(o);
  a->SetPropertyName("Opacity");
  auto key = [&](Single k, Single v) {
    auto* item = static_cast<TvgFloatKey*>(a->Keys()->Add());
    item->SetKey(k);
    item->SetValue(v);
  };
  key(0, 0);
  // A value that the single key would not produce, so that an unwanted write would be noticed.
  o->SetOpacity(0.7f);
  a->Start();
  At(a, 0.5f);
  EXPECT_FLOAT_EQ(o->Opacity(), 0.7f) << "one key: nothing";
  key(0.5f, 1);
  key(1, 0.5f);
  a->Start();
  EXPECT_FLOAT_EQ(o->Opacity(), 0) << "the first key at the start";
  // Values are linear between neighbouring keys: 0.25 lies midway from 0 to 1, and 0.75 midway
  // from 1 down to 0.5, giving 0.75. The times rise because the loop steps through a single run.
  const Single expected[][2] = {{0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.75f}, {1, 0.5f}};
  for (const auto& e : expected) {
    At(a, e[0]);
    EXPECT_NEAR(o->Opacity(), e[1], 1e-5) << "t " << e[0];
  }
  // Keys written outside 0..1 are clamped.
  auto* k = static_cast<TvgFloatKey*>(a->Keys()->Add());
  k->SetKey(7);
  EXPECT_FLOAT_EQ(k->Key(), 1);

  // Two keys at the same time: nothing.
  TvgRectangle* r = Rect();
  r->Fill()->SetSolidColor(0xFF111111u);
  auto* c = Ani<TvgColorKeyAnimation>(r);
  c->SetPropertyName("Fill.Color");
  for (Single t : {0.5f, 0.5f}) {
    auto* item = static_cast<TvgColorKey*>(c->Keys()->Add());
    item->SetKey(t);
    item->SetValue("#FFFFFFFF");
  }
  c->Start();
  At(c, 0.5f);
  EXPECT_EQ(r->Fill()->SolidColor(), 0xFF111111u);
  c->Keys()->Clear();
  for (auto [t, v] : {std::pair{0.0f, "#FF000000"}, std::pair{1.0f, "#FF00C800"}}) {
    auto* item = static_cast<TvgColorKey*>(c->Keys()->Add());
    item->SetKey(t);
    item->SetValue(v);
  }
  c->Start();
  At(c, 0.25f);
  // A quarter of the way to green C8 (200) is 50, or 32 in hex.
  EXPECT_EQ(r->Fill()->SolidColor(), 0xFF003200u);
}

// Moves an object along a diagonal and checks both its offset from where it stood and the angle it
// takes.
TEST_F(VgAniStd, PathMotionTurnsTheObjectAlongItsDirection) {
  struct Case {
    const char* path;
    bool inverse;
    Single angle;
  };
  // The angle is compared as a plain number, so -45 and 315 are different results here although
  // they point the same way.
  const Case cases[] = {
      {"M 0 0 L 100 100", false, 45}, {"M 0 0 L 100 -100", false, -45},
      // Inverse: running back along the path, it still faces the path's way.
      {"M 0 0 L 100 100", true, 45}, {"M 0 0 L 100 -100", true, 315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.inverse ? " inverse" : ""));
    auto* o = new TvgVisualObject(nullptr);
    root.AddObject(o);
    o->Position()->SetPoint({10, 20});
    auto* a = Ani<TvgPathAnimation>(o);
    a->Path()->SetData(c.path);
    a->SetRotate(true);
    a->Start();
    At(a, 0.25f);
    At(a, 0.5f);
    const TvgPoint p = o->Position()->Point();
    EXPECT_NEAR(std::abs(p.X - 10), std::abs(p.Y - 20), 0.5f) << "along the diagonal, from where it stood";
    // Without this, an object that never moved would pass the diagonal check with 0 equal to 0.
    EXPECT_NE(p.X, 10);
    // Restarts the same animation backwards after its forward steps, coming down from the end
    // through 0.75 to 0.5.
    if (c.inverse) {
      a->SetInverse(true);
      a->Start();
      At(a, 0.75f);
      At(a, 0.5f);
    }
    EXPECT_NEAR(o->RotateAngle(), c.angle, 0.5f);
  }
  // Without rotation the angle stays.
  auto* o = new TvgVisualObject(nullptr);
  root.AddObject(o);
  auto* a = Ani<TvgPathAnimation>(o);
  a->Path()->SetData("M 0 0 L 50 50");
  a->Start();
  At(a, 0.5f);
  EXPECT_EQ(o->RotateAngle(), 0);
}

TEST_F(VgAniStd, PathSwitcherChangesNothingAndRunsBriefly) {
  auto* o = new TvgVisualObject(nullptr);
  root.AddObject(o);
  // Created without the Ani helper, which would overwrite the default duration checked below.
  auto* s = new TvgPathSwitcher(nullptr);
  o->AddObject(s);
  EXPECT_FLOAT_EQ(s->Duration(), 0.001f);
  s->SetPropertyName("Opacity");
  s->SetPathTrue("x");
  o->SetOpacity(0.5f);
  int finished = 0;
  s->OnFinish = [&](TvgObject*) { ++finished; };
  s->Start();
  // Driven by the loop's timer instead of At: 40 ms of virtual time is far longer than the 1 ms
  // duration, so the run must have finished exactly once.
  plat::GuiManualLoop().RunFor(40);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(s->Running());
  EXPECT_FLOAT_EQ(o->Opacity(), 0.5f);
}

// Checks the registration in two ways: the classes listed under the category, in exact order, and
// creation of animations from object text.
TEST_F(VgAniStd, ObjectTextCreatesEveryClassInTheCategoryOrder) {
  std::vector<std::string> names;
  for (const auto& [cat, cls] : vgSceneClassList())
    if (cat == "Animations") names.emplace_back(cls->Name());
  const std::vector<std::string> expected{
      "TvgColorAnimation",      "TvgGradientAnimation", "TvgFloatAnimation",    "TvgIntAnimation",
      "TvgRotaScaleAnimation",  "TvgRectAnimation",     "TvgBitmapAnimation",   "TvgBitmapListAnimation",
      "TvgColorKeyAnimation",   "TvgFloatKeyAnimation", "TvgPathAnimation",     "TvgPathSwitcher"};
  EXPECT_EQ(names, expected);
  // These are absent from the category list compared above, but must still be found by name so
  // that object text can use them.
  for (const char* byName : {"TvgBoolPropSet", "TvgIntPropSet", "TvgStringPropSet", "TvgEnumPropSet",
                             "TvgFlashAnimation", "TvgSoundDelayPlay", "TvgSoundDelayStop"})
    EXPECT_NE(vgFindClass(byName), nullptr) << byName;

  auto* o = new TvgVisualObject(nullptr);
  root.AddObject(o);
  ASSERT_TRUE(o->LoadFromText(R"(object o: TvgVisualObject
  object k: TvgColorKeyAnimation
    PropertyName = 'Fill.Color'
    Keys = <
      item
        Key = 0.5
        Value = '#FF112233'
      end>
  end
  object p: TvgPathAnimation
    Path.Data = 'M 0 0 L 10 10'
    Rotate = True
  end
end
)").Ok());
  // Children keep the order of the text, so the key animation is at index 0 and the path animation
  // at 1. The casts give null if another class was created, hence the checks before use.
  auto* k = dynamic_cast<TvgColorKeyAnimation*>(o->Children(0));
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->Keys()->Count(), 1);
  EXPECT_EQ(static_cast<TvgColorKey*>(k->Keys()->Keys(0))->IntValue(), 0xFF112233u);
  auto* p = dynamic_cast<TvgPathAnimation*>(o->Children(1));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Rotate());
  EXPECT_FALSE(p->Path()->IsEmpty());
}

}  // namespace
