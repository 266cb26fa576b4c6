#include "vg_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "vg_fake_scene.h"

namespace {

// An animated target with a Boolean state property for triggers.
class TAniTarget : public TvgObject {
  VG_CLASS(TAniTarget)
 public:
  using TvgObject::TvgObject;
  bool IsMouseOver() const { return FOver; }
  void SetIsMouseOver(bool v) { FOver = v; }
  Single Level() const { return FLevel; }
  void SetLevel(Single v) { FLevel = v; }
  Integer Count() const { return FCount; }
  void SetCount(Integer v) { FCount = v; }
  bool FOver = false;
  Single FLevel = 0;
  double FRatio = 0;
  Integer FCount = 0;
};

}  // namespace

VG_CLASS_BEGIN(TAniTarget, TvgObject)
  P::Prop("IsMouseOver", &Self::IsMouseOver, &Self::SetIsMouseOver),
  P::Prop("Level", &Self::Level, &Self::SetLevel),
  P::Prop("Ratio", &Self::FRatio, &Self::FRatio),
  P::Prop("Count", &Self::Count, &Self::SetCount),
VG_CLASS_END

namespace {

// Writes the eased progress into the parent's Level through the cached
// accessor and records every frame.
class TProbeAni : public TvgAnimation {
 public:
  using TvgAnimation::TvgAnimation;
  void ApplyFrame() override {
    frames.push_back(EasedProgress());
    if (!acc.Bound() && Parent()) acc.Bind(*Parent(), "Level");
    acc.SetFloat(EasedProgress());
    if (throwOnFrame) throw std::runtime_error("bad frame");
  }
  std::vector<Single> frames;
  TvgPropAccessor acc;
  bool throwOnFrame = false;
};

std::vector<std::string>* gLog = nullptr;
void Capture(void*, std::string_view t) {
  if (gLog) gLog->emplace_back(t);
}

class VgAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start just below the wrap of the 32-bit tick count.
    plat::UseVirtualClock(0xFFFFFFFFull - 1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    root.BindScene(&scene);
    gLog = &log;
    plat::SetLogSink(&Capture, nullptr);
  }
  void TearDown() override {
    plat::SetLogSink(nullptr, nullptr);
    gLog = nullptr;
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  TProbeAni* NewAni(Single duration, Single delay = 0) {
    auto* a = new TProbeAni(nullptr);
    root.AddObject(a);
    a->SetDuration(duration);
    a->SetDelay(delay);
    return a;
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }

  TRecordingScene scene;
  TAniTarget root{nullptr};
  std::vector<std::string> log;
};

TEST(VgEasing, CurvesMatchIndependentImplementation) {
  const std::string cmd = std::string("python3 ") + DUNSO_SOURCE_DIR + "/tests/peers/vg_easing_peer.py";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  ASSERT_EQ(pclose(p), 0);
  std::istringstream in(all);
  int interp, kind, count = 0;
  double t, d, v;
  while (in >> interp >> kind >> t >> d >> v) {
    ++count;
    const double ours = vgInterpolate(static_cast<TvgInterpolationType>(interp), static_cast<TvgAnimationType>(kind),
                                      t, 0, 1, d);
    EXPECT_NEAR(ours, v, 1e-12) << "interp " << interp << " type " << kind << " t " << t << " d " << d;
  }
  EXPECT_EQ(count, 3 * 11 * 3 * 41);
}

TEST(VgEasing, CurveShapes) {
  // Every curve starts at 0 and ends at 1.
  for (int i = 0; i <= 10; ++i)
    for (int k = 0; k <= 2; ++k) {
      auto ip = static_cast<TvgInterpolationType>(i);
      auto ty = static_cast<TvgAnimationType>(k);
      EXPECT_NEAR(vgInterpolate(ip, ty, 0, 0, 1, 1), 0, 1e-3) << i << "/" << k;
      EXPECT_NEAR(vgInterpolate(ip, ty, 1, 0, 1, 1), 1, 1e-3) << i << "/" << k;
    }
  // Bounce-out is continuous across its second piece (up to 2/2.75).
  const double a = vgInterpolate(vgInterpolationBounce, vgAnimationOut, 0.7, 0, 1, 1);
  const double b = vgInterpolate(vgInterpolationBounce, vgAnimationOut, 0.74, 0, 1, 1);
  const double edge = vgInterpolate(vgInterpolationBounce, vgAnimationOut, 2 / 2.75 - 1e-9, 0, 1, 1);
  const double after = vgInterpolate(vgInterpolationBounce, vgAnimationOut, 2 / 2.75 + 1e-9, 0, 1, 1);
  EXPECT_NEAR(a, 0.930625, 1e-12);
  EXPECT_NEAR(b, 0.983725, 1e-12);
  EXPECT_NEAR(edge, after, 1e-6);
}

TEST_F(VgAnimation, InstantAnimationsCompleteInsideStart) {
  TProbeAni* a = NewAni(0);
  int finished = 0;
  a->OnFinish = [&](TvgObject*) { ++finished; };
  a->Start();
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(a->frames.size(), 1u);
  EXPECT_FLOAT_EQ(a->frames[0], 1.0f);  // the end value
  EXPECT_FLOAT_EQ(a->Duration(), 0.00001f);
  EXPECT_FALSE(a->Running());
  EXPECT_FALSE(a->Enabled());

  // An animation whose object belongs to no scene completes the same way.
  TAniTarget loose(nullptr);
  auto* b = new TProbeAni(nullptr);
  loose.AddObject(b);
  b->SetDuration(1);
  b->Start();
  EXPECT_FALSE(b->Running());
  EXPECT_FLOAT_EQ(loose.Level(), 1.0f);
}

TEST_F(VgAnimation, DelayThenLinearRunAcrossTheTickWrap) {
  TProbeAni* a = NewAni(1.0f, 0.5f);
  int finished = 0;
  a->OnFinish = [&](TvgObject*) { ++finished; };
  a->Start();
  EXPECT_TRUE(a->frames.empty());  // nothing applied while the delay runs
  Run(400);
  EXPECT_TRUE(a->frames.empty());
  Run(200);
  ASSERT_FALSE(a->frames.empty());
  EXPECT_LT(a->frames.back(), 0.15f);
  Run(500);
  EXPECT_NEAR(root.Level(), 0.5f, 0.12f);
  Run(600);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(a->Running());
  EXPECT_FLOAT_EQ(root.Level(), 1.0f);
  EXPECT_EQ(vgAniThread()->Count(), 0u);
  // The frames rise monotonically: the clock did not stall at the wrap.
  for (std::size_t i = 1; i < a->frames.size(); ++i) EXPECT_GE(a->frames[i], a->frames[i - 1]);
  EXPECT_GE(a->frames.size(), 25u);
}

TEST_F(VgAnimation, ZeroDelayAppliesStartValueAtOnce) {
  TProbeAni* a = NewAni(1.0f);
  root.SetLevel(7);
  a->Start();
  ASSERT_EQ(a->frames.size(), 1u);
  EXPECT_FLOAT_EQ(root.Level(), 0.0f);
}

TEST_F(VgAnimation, LoopWithAutoReverseNeverFinishes) {
  TProbeAni* a = NewAni(0.3f);
  a->SetLoop(true);
  a->SetAutoReverse(true);
  int finished = 0;
  a->OnFinish = [&](TvgObject*) { ++finished; };
  a->Start();
  Single maxv = 0;
  bool cameBack = false;
  for (int i = 0; i < 60; ++i) {
    Run(33);
    maxv = std::max(maxv, root.Level());
    if (maxv >= 1.0f && root.Level() < 0.5f) cameBack = true;
  }
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(a->Running());
  EXPECT_FLOAT_EQ(maxv, 1.0f);
  EXPECT_TRUE(cameBack);

  // Loop alone jumps back to 0 at the end.
  a->SetAutoReverse(false);
  a->SetInverse(false);
  bool jumped = false;
  Single prev = root.Level();
  for (int i = 0; i < 30; ++i) {
    Run(33);
    if (root.Level() + 0.5f < prev) jumped = true;
    prev = root.Level();
  }
  EXPECT_TRUE(jumped);
}

TEST_F(VgAnimation, StopAppliesEndValueStopAtCurrentKeepsIt) {
  TProbeAni* a = NewAni(1.0f);
  a->Start();
  Run(400);
  a->Stop();
  EXPECT_FLOAT_EQ(root.Level(), 1.0f);
  EXPECT_FALSE(a->Running());

  a->Start();
  Run(400);
  const Single mid = root.Level();
  EXPECT_GT(mid, 0.2f);
  EXPECT_LT(mid, 0.6f);
  a->StopAtCurrent();
  EXPECT_FLOAT_EQ(root.Level(), mid);
  EXPECT_EQ(vgAniThread()->Count(), 0u);
}

TEST_F(VgAnimation, PauseFreezes) {
  TProbeAni* a = NewAni(1.0f);
  a->Start();
  Run(300);
  a->SetPause(true);
  const Single v = root.Level();
  Run(300);
  EXPECT_FLOAT_EQ(root.Level(), v);
  a->SetPause(false);
  Run(100);
  EXPECT_GT(root.Level(), v);
}

TEST_F(VgAnimation, CaretAdvancesAtAThirdOfRealTime) {
  TProbeAni* caret = NewAni(3.0f);
  caret->SetBindingName("Caret");
  TProbeAni* normal = NewAni(3.0f);
  caret->Start();
  normal->Start();
  Run(33 * 30);
  EXPECT_NEAR(caret->CurrentTime() * 3, normal->CurrentTime(), 0.12);
}

TEST_F(VgAnimation, Triggers) {
  TProbeAni* a = NewAni(1.0f);
  a->SetTrigger("IsMouseOver=true");
  a->SetTriggerInverse("IsMouseOver=false");
  root.SetIsMouseOver(true);
  a->StartTrigger(&root, "IsMouseOver");
  EXPECT_TRUE(a->Running());
  EXPECT_FALSE(a->Inverse());
  root.SetIsMouseOver(false);
  a->StartTrigger(&root, "ismouseover");
  EXPECT_TRUE(a->Inverse());

  // A condition naming a property the instance lacks never starts it.
  TProbeAni* b = NewAni(1.0f);
  b->SetTrigger("IsPressed=true");
  b->StartTrigger(&root, "IsPressed");
  EXPECT_FALSE(b->Running());
  // A pair on a non-enumeration property is skipped; nothing else checked.
  b->SetTrigger("Level=0");
  b->StartTrigger(&root, "Level");
  EXPECT_FALSE(b->Running());
  b->StartTrigger(nullptr, "Level");
  EXPECT_FALSE(b->Running());
}

TEST_F(VgAnimation, EnabledStartsAndStops) {
  TProbeAni* a = NewAni(1.0f);
  a->SetEnabled(true);
  EXPECT_TRUE(a->Running());
  a->SetEnabled(false);
  EXPECT_FALSE(a->Running());
  EXPECT_FLOAT_EQ(root.Level(), 1.0f);
}

TEST_F(VgAnimation, SelfFreeingAnimationsGoAfterTheWalk) {
  // Many short self-freeing animations: all are gone once finished, and
  // none is freed while the timer walks its list.
  for (int i = 0; i < 50; ++i) {
    TProbeAni* a = NewAni(0.1f + 0.01f * static_cast<Single>(i % 5));
    a->FreeOnFinish();
    a->Start();
  }
  // One that finishes inside Start (no duration) goes too, from the loop.
  TProbeAni* instant = NewAni(0);
  instant->FreeOnFinish();
  instant->Start();
  EXPECT_EQ(root.ChildrenCount(), 51);
  Run(1);
  EXPECT_EQ(root.ChildrenCount(), 50);
  Run(500);
  EXPECT_EQ(root.ChildrenCount(), 0);
  EXPECT_EQ(vgAniThread()->Count(), 0u);
  EXPECT_EQ(vgAniThread()->PendingFrees(), 0u);

  // A finished self-freeing animation whose parent goes first is simply
  // forgotten.
  auto* holder = new TAniTarget(nullptr);
  root.AddObject(holder);
  auto* c = new TProbeAni(nullptr);
  holder->AddObject(c);
  c->FreeOnFinish();
  c->Start();  // no duration: finished, queued for freeing
  root.RemoveObject(holder);
  delete holder;
  EXPECT_EQ(vgAniThread()->PendingFrees(), 0u);
  Run(40);
}

TEST_F(VgAnimation, ErrorsInAFrameAreLoggedAtTheTimer) {
  TProbeAni* a = NewAni(1.0f);
  a->Start();
  a->throwOnFrame = true;
  Run(100);
  EXPECT_FALSE(log.empty());
  a->throwOnFrame = false;
  Run(100);
  EXPECT_TRUE(a->Running());
}

TEST_F(VgAnimation, DesignModeDoesNotRun) {
  scene.design = true;
  TProbeAni* a = NewAni(1.0f);
  a->Start();
  EXPECT_FALSE(a->Running());  // completes at once
  scene.design = false;
}

}  // namespace

// The accessor's number store lands exactly where a store of the same float
// value by name does: float properties through a setter or a field, and
// other kinds through their value conversion (an integer refuses a float).
TEST(VgPropAccessor, NumberStoresEqualStoresByName) {
  const double values[] = {0, 0.25, -3.5, 1.0 / 3.0, 1e30, 123456789.75};
  for (const char* prop : {"Level", "Ratio", "Count"})
    for (double v : values) {
      TAniTarget direct(nullptr), byName(nullptr);
      direct.FCount = byName.FCount = 7;
      TvgPropAccessor acc;
      ASSERT_TRUE(acc.Bind(direct, prop)) << prop;
      const bool stored = acc.SetFloat(v);
      EXPECT_EQ(stored, vgSetPropValue(byName, prop, TvgValue::OfFloat(v))) << prop << " " << v;
      EXPECT_EQ(direct.FLevel, byName.FLevel) << prop << " " << v;
      EXPECT_EQ(direct.FRatio, byName.FRatio) << prop << " " << v;
      EXPECT_EQ(direct.FCount, byName.FCount) << prop << " " << v;
    }
}
