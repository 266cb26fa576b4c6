// The float property animation: finding its target by a dotted path,
// the values it writes, starting from the current value, object text, and
// the blinking text caret built on it.
#include "vg_ani.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "vg_fake_scene.h"
#include "vg_visual.h"

namespace {

using V = TvgVisualObject;

// Animations run here on virtual time: the clock moves only inside Run, so the value after a given
// number of milliseconds can be worked out. A recording scene stands behind the root, and every
// object a test adds below the root is freed in TearDown.
class VgFloatAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clock and loop are chosen before any animation exists, so that the first Start already takes
    // its time and its ticks from them.
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterAnimationClasses();
    root.SetBounds(0, 0, 300, 200);
    root.BindScene(&scene);
    scene.root = &root;
  }
  void TearDown() override {
    // The animations hang below the root's children, so they go first; the shared animation timing
    // is freed after them, and the system clock returns last.
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // Times are in seconds. The parent owns the new animation, and the property path is resolved
  // from that parent, so it must be attached before Start, which is left to the caller.
  TvgFloatAnimation* Ani(TvgObject* parent, const char* prop, Single from, Single to, Single duration) {
    auto* a = new TvgFloatAnimation(nullptr);
    parent->AddObject(a);
    a->SetPropertyName(prop);
    a->SetStartValue(from);
    a->SetStopValue(to);
    a->SetDuration(duration);
    return a;
  }
  V* Child() {
    auto* c = new V(nullptr);
    root.AddObject(c);
    return c;
  }

  // Declared before root, and so destroyed after it: the root stays bound to a scene that still
  // exists.
  TRecordingScene scene;
  V root{nullptr};
};

TEST_F(VgFloatAnimation, RunsANestedPropertyFromStartToStop) {
  V* o = Child();
  TvgFloatAnimation* a = Ani(o, "Position.X", 10, 110, 1);
  int finished = 0;
  a->OnFinish = [&](TvgObject*) { ++finished; };
  a->Start();
  // The target is the object that holds the last property of the path, here the Position object
  // and not the visual object itself.
  EXPECT_EQ(a->Target(), o->Position());
  EXPECT_FLOAT_EQ(o->Position()->X(), 10) << "the start value is shown at once";
  Run(500);
  // Half of one second gives 10 + 100 * 0.5 = 60. The tolerance of 5 stands for 50 ms, which
  // leaves room for a timer tick that has not come yet.
  EXPECT_NEAR(o->Position()->X(), 60, 5);
  Run(600);
  // After 1100 ms in all, the value stands at the stop value; carried on past the duration it
  // would be 120.
  EXPECT_FLOAT_EQ(o->Position()->X(), 110);
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(o->Position()->Y(), 0);

  // With an easing curve the value follows the curve: back-in dips below the start.
  a->SetInterpolation(vgInterpolationBack);
  a->Start();
  Run(100);
  EXPECT_LT(o->Position()->X(), 10);
}

TEST_F(VgFloatAnimation, PathComponentsThatNameNoObjectAreDropped) {
  V* o = Child();
  // With "Nope" passed over, the path means the parent's own Opacity. A duration of 0 writes the
  // stop value within Start, so no loop time is needed.
  Ani(o, "Nope.Opacity", 1, 0.25f, 0)->Start();
  EXPECT_FLOAT_EQ(o->Opacity(), 0.25f);
  // Blanks around a path component do not count.
  Ani(o, " Scale .Y", 1, 3, 0)->Start();
  EXPECT_FLOAT_EQ(o->Scale()->Y(), 3);

  // No property of the float kind: nothing is written, nothing breaks.
  for (const char* path : {"Visible", "Align", "Missing", "Position", ""}) {
    // In turn a Boolean, an enumeration, an unknown name, an object and an empty path: none of
    // them ends in a float property.
    TvgFloatAnimation* a = Ani(o, path, 1, 2, 0);
    a->Start();
    EXPECT_TRUE(o->Visible()) << path;
    EXPECT_EQ(o->Align(), vaNone) << path;
  }
}

TEST_F(VgFloatAnimation, StartFromCurrentAndForgettingTheTarget) {
  V* o = Child();
  o->SetOpacity(0.4f);
  TvgFloatAnimation* a = Ani(o, "Opacity", 1, 0, 1);
  // Must be set before Start, which then replaces the start value of 1 with the 0.4 it finds.
  a->SetStartFromCurrent(true);
  a->Start();
  EXPECT_FLOAT_EQ(a->StartValue(), 0.4f);
  EXPECT_FLOAT_EQ(o->Opacity(), 0.4f);
  Run(500);
  // Halfway from 0.4 to 0 is 0.2; the tolerance covers about two timer ticks.
  EXPECT_NEAR(o->Opacity(), 0.2f, 0.03f);
  a->Stop();
  EXPECT_FLOAT_EQ(o->Opacity(), 0) << "Stop shows the end value";
  // The found target is dropped on Stop, so a later Start cannot write to an object found through
  // an old path.
  EXPECT_EQ(a->Target(), nullptr);

  // The next start resolves the (changed) path again.
  a->SetStartFromCurrent(false);
  a->SetPropertyName("RotateCenter.X");
  a->SetDuration(0);
  a->Start();
  EXPECT_EQ(a->Target(), o->RotateCenter());
  EXPECT_FLOAT_EQ(o->RotateCenter()->X(), 0);
}

TEST_F(VgFloatAnimation, AMovedAnimationLeavesItsFormerParentAlone) {
  V* first = Child();
  V* second = Child();
  TvgFloatAnimation* a = Ani(first, "Opacity", 1, 0, 1);
  a->SetLoop(true);
  a->Start();
  Run(200);
  // Moving the animation hands its ownership to the second object, so deleting the first one does
  // not delete it too.
  a->SetParent(second);
  root.RemoveObject(first);
  delete first;  // what the animation found before is gone
  Run(300);
  EXPECT_TRUE(a->Running());
  // At 500 ms of a one-second fade the value should be near 0.5. Anything below the initial 1
  // shows that the path was resolved again from the new parent.
  EXPECT_LT(second->Opacity(), 1.0f) << "it drives the new parent's property";
}

TEST_F(VgFloatAnimation, ObjectTextAndTheOneCallHelpers) {
  vgRegisterClass(TvgVisualObject::StaticClass());
  const auto classes = vgSceneClassList();
  EXPECT_TRUE(std::any_of(classes.begin(), classes.end(), [](const auto& e) {
    return e.first == "Animations" && e.second == &TvgFloatAnimation::StaticClass();
  }));

  V loaded(nullptr);
  ASSERT_TRUE(loaded
                  .LoadFromText("object panel: TvgVisualObject\n"
                                "  Width = 100\n"
                                "  object fade: TvgFloatAnimation\n"
                                "    Duration = 0.5\n"
                                "    Trigger = 'IsMouseOver=true'\n"
                                "    StartValue = 1\n"
                                "    StopValue = 0.25\n"
                                "    StartFromCurrent = True\n"
                                "    PropertyName = 'Opacity'\n"
                                "  end\n"
                                "end\n")
                  .Ok());
  // The cast gives null both for a missing child and for one of another class, so the check after
  // it covers both.
  auto* fade = dynamic_cast<TvgFloatAnimation*>(loaded.FindChildObj("fade"));
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(fade->Duration(), 0.5f);
  EXPECT_FLOAT_EQ(fade->StopValue(), 0.25f);
  EXPECT_TRUE(fade->StartFromCurrent());
  EXPECT_EQ(fade->PropertyName(), "Opacity");
  const AnsiString text = loaded.SaveToText();
  EXPECT_NE(text.find("StopValue = 0.25"), AnsiString::npos) << text;
  EXPECT_NE(text.find("PropertyName = 'Opacity'"), AnsiString::npos) << text;

  V* o = Child();
  o->Animate2_Float("Position.Y", 0, 40, 0.2f, 0);
  ASSERT_EQ(o->ChildrenCount(), 1);
  EXPECT_NE(dynamic_cast<TvgFloatAnimation*>(o->Children(0)), nullptr);
  Run(300);
  EXPECT_FLOAT_EQ(o->Position()->Y(), 40);
  o->SetOpacity(0.5f);
  // This helper takes no start value: it goes from the current 0.5 to 1 in 0.2 s, so after 100 ms
  // the opacity lies near 0.75.
  o->Animate3_Float("Opacity", 1, 0.2f, 0);
  Run(100);
  EXPECT_GT(o->Opacity(), 0.5f);
  EXPECT_LT(o->Opacity(), 1.0f);
}

TEST_F(VgFloatAnimation, AnimatedCaretBlinksAtAThirdOfRealTime) {
  scene.animatedCaret = true;
  V* edit = Child();
  edit->ShowCaretProc();
  V* caret = edit->Caret();
  ASSERT_NE(caret, nullptr);
  EXPECT_TRUE(caret->Visible());
  TvgFloatAnimation* blink = nullptr;
  // The caret may have other children, so the blink is picked by its class and binding name.
  for (int i = 0; i < caret->ChildrenCount(); ++i)
    if (auto* a = dynamic_cast<TvgFloatAnimation*>(caret->Children(i)); a && a->BindingName() == "caret") blink = a;
  ASSERT_NE(blink, nullptr);
  EXPECT_TRUE(blink->Running());
  EXPECT_FLOAT_EQ(caret->Opacity(), 1);

  // 0.1 s from 1 to 0 at a third of real time: about 0.3 s per pass, then back.
  std::vector<Single> seen;
  // 30 * 33 ms is 990 ms, about three passes of 300 ms: out, in and out again.
  for (int i = 0; i < 30; ++i) {
    Run(33);
    seen.push_back(caret->Opacity());
  }
  const auto lowest = std::min_element(seen.begin(), seen.end());
  // One sample is about 0.11 of a pass, so the samples may miss zero itself but not the range
  // below 0.2.
  EXPECT_LT(*lowest, 0.2f);
  // At full speed the 0.1 s fade would be at its end by about the fourth sample.
  EXPECT_GT(lowest - seen.begin(), 5) << "the fade takes several ticks";
  // Searching from the lowest sample on leaves out the bright start, which would satisfy the check
  // without any reversal.
  EXPECT_GT(*std::max_element(lowest, seen.end()), 0.8f) << "it comes back: reversing";
  EXPECT_TRUE(blink->Running()) << "looping";

  // Showing it again leaves the running blink alone; hiding keeps it.
  edit->ShowCaretProc();
  EXPECT_TRUE(blink->Running());
  edit->HideCaret();
  EXPECT_FALSE(caret->Visible());

  // Without the scene's animated caret there is no blink.
  scene.animatedCaret = false;
  // A new object is needed, because the first one's caret already carries its blink.
  V* plain = Child();
  plain->ShowCaretProc();
  EXPECT_EQ(plain->Caret()->ChildrenCount(), 0);
}

}  // namespace
