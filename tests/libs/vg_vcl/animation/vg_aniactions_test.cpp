// The integer animation, the delayed actions (Boolean, integer, string and
// enumeration properties, sounds), the rotate-scale wobble, and the game
// table's one-call helpers (blink, moves and fades that free themselves),
// on the virtual clock and the manual loop.
#include "vg_aniactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "lsan_fonts.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "vg_test_classes.h"

namespace fs = std::filesystem;

namespace {

// Each test hangs objects below the root and starts animations or delayed actions on them, either
// through an animation object or through a one-call helper. Run moves the virtual clock and so
// fires the timer; some tests call ProcessTick themselves instead. The recording scene notes the
// sounds it is asked for rather than playing them.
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
    // The children own the pending actions, so they are deleted before the animation timing that
    // drives those actions is freed.
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  template <class T>
  T* AddTo() {
    // The root owns the object. A test that deletes it earlier relies on the destructor taking it
    // off the root's list, since TearDown deletes whatever is still there.
    auto* o = new T(nullptr);
    root.AddObject(o);
    return o;
  }
  TvgVisualObject* Child(Single x, Single y, Single w, Single h) {
    auto* c = new TvgVisualObject(nullptr);
    root.AddObject(c);
    c->SetBounds(x, y, w, h);
    return c;
  }

  // Declared before root, so that it outlives the root bound to it.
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
  // Read after Start, so the first entry is the start value 0, already written before any tick.
  std::vector<int> seen{shape->Width};
  for (Single t : {1.0f / 3, 2.0f / 3, 1.0f}) {
    // ProcessTick takes the time passed since the last tick, so the wanted moment is turned into a
    // difference. At 1/3 s of 1 s the value is 3 * 1/3 = 1.
    a->ProcessTick(0, t - a->CurrentTime());
    seen.push_back(shape->Width);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  // Halves go to the even neighbour.
  a->SetStartValue(0);
  a->SetStopValue(5);
  a->Start();
  a->ProcessTick(0, 0.5f);
  // 5 * 0.5 is 2.5, which gives 2; rounding halves upwards would give 3.
  EXPECT_EQ(shape->Width, 2);
  // Another kind of property is left alone.
  shape->Opacity = 0.5f;
  a->SetPropertyName("Opacity");
  a->Start();
  a->ProcessTick(0, 0.5f);
  // The integer animation looks at the kind of the property and does not convert its value for a
  // float one.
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
  // The animation takes 330 ms, so 400 ms leaves two more ticks for the last value to be written.
  Run(400);
  EXPECT_EQ(o->Left(), 30);
}

TEST_F(VgAniActions, BoolPropertyIsSetAfterDelayAndDuration) {
  TvgVisualObject* o = Child(0, 0, 10, 10);
  // The duration comes before the delay in the arguments: 0.1 s after a wait of 0.2 s, so the
  // write is due at 300 ms. 264 ms is eight ticks of 33 ms, still before it.
  o->Animate2_SetBoolProp("Visible", false, 0.1f, 0.2f);
  ASSERT_EQ(o->ChildrenCount(), 1);
  Run(264);
  EXPECT_TRUE(o->Visible()) << "not before delay + duration";
  Run(100);
  EXPECT_FALSE(o->Visible());
  EXPECT_EQ(o->ChildrenCount(), 0) << "the setter is gone";
}

TEST_F(VgAniActions, DelayedSoundsActThroughTheScene) {
  // The process id in the name keeps test runs at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("vgsnd_" + std::to_string(::getpid()));
  fs::create_directories(dir / "app" / "sound");
  // The files only have to exist, as the scene records the request and does not decode them.
  std::ofstream(dir / "app" / "sound" / "ding.wav") << "RIFF";
  std::ofstream(dir / "here.wav") << "RIFF";
  ::setenv("DUNSO_APPDIR", (dir / "app").c_str(), 1);

  TvgVisualObject* o = Child(0, 0, 10, 10);
  o->Sound_Play("sound\\ding.wav", -300, true, 0.5f);
  o->Sound_Stop((dir / "here.wav").string(), 0.2f);
  o->Sound_Play("sound\\missing.wav", 0, false, 0.2f);
  // Each pending sound action is a child of the object it was called on, so the count tells how
  // many are still waiting.
  EXPECT_EQ(o->ChildrenCount(), 3);
  // Each acts on the tick after its delay has passed and its 10 ms run.
  Run(300);
  ASSERT_EQ(scene.stopped.size(), 1u);
  EXPECT_EQ(scene.stopped[0], (dir / "here.wav").string()) << "as given when it exists";
  EXPECT_TRUE(scene.played.empty()) << "a missing file plays nothing";
  EXPECT_EQ(o->ChildrenCount(), 1) << "the missing one is freed all the same";
  Run(300);
  ASSERT_EQ(scene.played.size(), 1u);
  // The record reads path:volume:loop. The backslash of the given path has become a slash, and the
  // path is joined to the folder from DUNSO_APPDIR.
  EXPECT_EQ(scene.played[0], (dir / "app" / "sound").string() + "/ding.wav:-300:loop")
      << "else under the program folder";
  EXPECT_EQ(o->ChildrenCount(), 0);
  // A short delay acts at once, without an object.
  o->Sound_Play("sound\\ding.wav", 0, false, 0.01f);
  EXPECT_EQ(o->ChildrenCount(), 0);
  // Checked without a Run in between: the sound was requested inside the call itself.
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
    // The duration is in seconds, so the wobble itself goes on well past the last sample at 1080
    // ms.
    a->SetDuration(100);
    a->Start();
    EXPECT_EQ(a->Steps(), 1) << "the first step at once";
    const Single A = negative ? -45 : 45;
    // AngleNegative mirrors the whole movement: the plain one starts at -45 degrees, the negative
    // one at 45.
    EXPECT_FLOAT_EQ(o->RotateAngle(), -A);
    // Steps fall on the first timer tick 200 ms after the last one; each
    // move takes 100 ms. Shrunken steps keep the centre (150, 80).
    struct Sample {
      std::uint32_t at;
      int steps;
      Single angle, width, x;
    };
    // Odd steps end upright at three quarters of the size, even ones at full size, turned to A and
    // -A by turns. Shrunk, 100 * 60 becomes 75 * 45, and the left edge moves from 100 to 113, a
    // whole number near 150 - 37.5.
    const Sample samples[] = {
        {180, 1, 0, 75, 113},  {400, 2, A, 100, 100}, {620, 3, 0, 75, 113},
        {850, 4, -A, 100, 100}, {1080, 5, 0, 75, 113},
    };
    std::uint32_t now = 0;
    for (const Sample& s : samples) {
      // The sample times count from Start, so only the difference is run. With ticks of 33 ms,
      // step 2 comes at about 231 ms and its move is done by about 363; 400 lies between that and
      // step 3 at about 462.
      Run(s.at - now);
      now = s.at;
      SCOPED_TRACE(s.at);
      EXPECT_EQ(a->Steps(), s.steps);
      EXPECT_NEAR(o->RotateAngle(), s.angle, 0.01f);
      EXPECT_NEAR(o->Width(), s.width, 0.01f);
      EXPECT_NEAR(o->Position()->X(), s.x, 0.01f);
      EXPECT_NEAR(o->Height(), s.width == 75 ? 45 : 60, 0.01f);
    }
    // The wobble itself is one of these children. Moves left behind by each step would add up over
    // five steps and pass the limit.
    EXPECT_LE(o->ChildrenCount(), 6) << "finished moves are freed";
    a->Stop();
    delete o;
  }
}

TEST_F(VgAniActions, RotateScaleOnHugeGeometryStaysInTheIntRange) {
  // Sizes and positions read from a file may be anything a float holds; the
  // wobble's integer geometry saturates instead (the sanitizer build checks
  // every conversion).
  TvgVisualObject* o = Child(2e9f, -2e9f, 1e30f, 3e38f);
  auto* a = new TvgRotaScaleAnimation(nullptr);
  o->AddObject(a);
  // The largest int is about 2.1e9: a position of 2e9 fits alone, but not with half of a width of
  // 1e30 added, so both the input and the sums made from it need limiting.
  a->SetDuration(100);
  a->Start();
  ASSERT_EQ(a->Steps(), 1);
  Run(450);
  EXPECT_GE(a->Steps(), 2);
  // Saturated geometry has no exact value worth checking; what matters is that no infinity or NaN
  // gets into the object's bounds.
  EXPECT_TRUE(std::isfinite(o->Width()));
  EXPECT_TRUE(std::isfinite(o->Position()->X()));
  a->Stop();
}

TEST_F(VgAniActions, RotateScaleNeedsAVisualParent) {
  auto* shape = new TTestShape(nullptr);
  root.AddObject(shape);
  auto* a = new TvgRotaScaleAnimation(nullptr);
  shape->AddObject(a);
  a->Start();
  // TTestShape is not a visual object and has no geometry to wobble, so Start takes no step and
  // leaves the animation stopped.
  EXPECT_FALSE(a->Running());
  EXPECT_EQ(a->Steps(), 0);
}

// ---- The game table's one-call helpers ----------------------------------------------------


// A shape with a nested shape, reached by dotted paths ("Inner.Width").
class TSetterHost : public TTestShape {
  VG_CLASS(TSetterHost)
 public:
  // The nested shape is held by the pointer and not added as a child, so ChildrenCount of a host
  // counts only its setters.
  explicit TSetterHost(TComponent* AOwner) : TTestShape(AOwner), FInner(std::make_unique<TTestShape>(nullptr)) {}
  TTestShape* Inner() const { return FInner.get(); }

 private:
  std::unique_ptr<TTestShape> FInner;
};
// Publishing Inner as an object lets a path go through it to the nested shape's own properties.
VG_CLASS_BEGIN(TSetterHost, TTestShape)
  P::Object("Inner", &Self::Inner),
VG_CLASS_END

// A visual object that records every write of its properties in a list
// that outlives it, and the virtual time of each Visible write.
class TWriteProbe : public TvgVisualObject {
  VG_CLASS(TWriteProbe)
 public:
  using TvgVisualObject::TvgVisualObject;
  void SetVisible(bool v) override {
    // Logged before the base class acts and without comparing values, so a write that changes
    // nothing is recorded too.
    log.push_back(std::string("Visible=") + (v ? "1" : "0"));
    visibleAt.push_back(plat::GetTickCount64());
    TvgVisualObject::SetVisible(v);
  }
  Integer Count() const { return FCount; }
  void SetCount(Integer v) {
    log.push_back("Count=" + std::to_string(v));
    FCount = v;
  }
  const UnicodeString& Label() const { return FLabel; }
  void SetLabel(const UnicodeString& v) {
    log.push_back("Label=" + plat::ToUtf8(v));
    FLabel = v;
  }
  TTestAlign Align2() const { return FAlign; }
  void SetAlign2(TTestAlign v) {
    log.push_back("Align2=" + std::to_string(static_cast<int>(v)));
    FAlign = v;
  }
  // Shared by all probes and kept after they are gone, so a test can still read it once its probe
  // is freed, but has to clear it first.
  static inline std::vector<std::string> log;
  // Kept per object, unlike the log, so it may be read only while the probe lives.
  std::vector<std::uint64_t> visibleAt;

 private:
  Integer FCount = 0;
  UnicodeString FLabel;
  TTestAlign FAlign = taNone;
};
// These properties are published with their setter functions, so a write by name goes through the
// logging code and not straight to the field.
VG_CLASS_BEGIN(TWriteProbe, TvgVisualObject)
  P::Prop("Count", &Self::Count, &Self::SetCount),
  P::Prop("Label", &Self::Label, &Self::SetLabel),
  P::Prop("Align2", &Self::Align2, &Self::SetAlign2),
VG_CLASS_END

// Every published value of a host and its nested shape, as one line.
std::string State(const TSetterHost& h) {
  // Comparing this text for the whole host also catches a setter that writes to the wrong property
  // or to the wrong one of the two shapes.
  auto shape = [](const TTestShape& s) {
    return "W=" + std::to_string(s.Width) + " C=" + plat::AnsiToUtf8(s.Caption) + " H=" + plat::ToUtf8(s.Hint) +
           " A=" + std::to_string(static_cast<int>(s.Align)) + " V=" + (s.Visible ? "1" : "0") +
           " O=" + std::to_string(s.Opacity);
  };
  return shape(h) + " | " + shape(*h.Inner());
}

TEST_F(VgAniActions, SettersWriteOnceTheirDelayAndDurationHavePassed) {
  struct Case {
    const char* what;
    std::function<void(TSetterHost&)> call;  // delay 0.2 s, duration 0.1 s
    std::function<void(TSetterHost&)> expect;  // the change on a fresh host
  };
  const auto none = [](TSetterHost&) {};
  // In each call the last two numbers are the duration and then the delay, 0.3 s together. The
  // cases cover lookup without regard to case, nested and skipped path parts, each kind of value,
  // and mismatches that must change nothing.
  const Case cases[] = {
      {"integer", [](TSetterHost& h) { h.Animate2_SetIntProp("Width", 42, 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Width = 42; }},
      {"integer, nested", [](TSetterHost& h) { h.Animate2_SetIntProp("inner.width", -7, 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Inner()->Width = -7; }},
      {"unknown segment passed over", [](TSetterHost& h) { h.Animate2_SetIntProp("Nope.Width", 5, 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Width = 5; }},
      {"8-bit string", [](TSetterHost& h) { h.Animate2_SetStringProp("Caption", u"庄家 12", 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Caption = plat::Utf8ToAnsi("庄家 12"); }},
      {"wide string, nested", [](TSetterHost& h) { h.Animate2_SetStringProp("Inner.Hint", u"闲", 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Inner()->Hint = u"闲"; }},
      {"enumeration", [](TSetterHost& h) { h.Animate2_SetEnumProp("Align", "taClient", 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Align = taClient; }},
      {"Boolean by name", [](TSetterHost& h) { h.Animate2_SetEnumProp("Inner.Visible", "False", 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Inner()->Visible = false; }},
      {"visibility", [](TSetterHost& h) { h.Animate2_Visible(false, 0.1f, 0.2f); },
       [](TSetterHost& h) { h.Visible = false; }},
      {"value the enumeration lacks", [](TSetterHost& h) { h.Animate2_SetEnumProp("Align", "taAll", 0.1f, 0.2f); },
       none},
      {"integer on a float", [](TSetterHost& h) { h.Animate2_SetIntProp("Opacity", 3, 0.1f, 0.2f); }, none},
      {"integer on a string", [](TSetterHost& h) { h.Animate2_SetIntProp("Caption", 3, 0.1f, 0.2f); }, none},
      {"string on an integer", [](TSetterHost& h) { h.Animate2_SetStringProp("Width", u"9", 0.1f, 0.2f); }, none},
      {"enumeration on an integer", [](TSetterHost& h) { h.Animate2_SetEnumProp("Width", "taLeft", 0.1f, 0.2f); },
       none},
      {"missing property", [](TSetterHost& h) { h.Animate2_SetIntProp("Missing", 1, 0.1f, 0.2f); }, none},
      {"missing nested property", [](TSetterHost& h) { h.Animate2_SetStringProp("Inner.Missing", u"x", 0.1f, 0.2f); },
       none},
      {"empty path", [](TSetterHost& h) { h.Animate2_SetEnumProp("", "taLeft", 0.1f, 0.2f); }, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* host = AddTo<TSetterHost>();
    // This host stays outside the tree and gets the change directly, so the setter's result is
    // compared with a plain assignment.
    TSetterHost expected(nullptr);
    c.expect(expected);
    const std::string before = State(*host);
    // A kind that does not fit or a property that does not exist must be passed over in silence,
    // not by an exception.
    ASSERT_NO_THROW(c.call(*host));
    // Even a call that will write nothing puts its setter in place; whether the path and the value
    // fit shows only in the state at the end.
    EXPECT_EQ(host->ChildrenCount(), 1);
    // 250 ms is short of the 300 ms at which the write is due; the 200 ms below carry the time
    // past it, with room for the ticks and the freeing.
    Run(250);
    EXPECT_EQ(State(*host), before) << "nothing before delay + duration";
    Run(200);
    EXPECT_EQ(State(*host), State(expected));
    EXPECT_EQ(host->ChildrenCount(), 0) << "the setter is gone";
    delete host;
  }
}

TEST_F(VgAniActions, IntegerSetterTakesTheCurrentValueAsItsStart) {
  auto* host = AddTo<TSetterHost>();
  host->Inner()->Width = 17;
  host->Animate2_SetIntProp("Inner.Width", 3, 0.1f, 0.2f);
  auto* setter = dynamic_cast<TvgIntPropSet*>(host->Children(0));
  ASSERT_NE(setter, nullptr);
  EXPECT_TRUE(setter->StartFromCurrent());
  // The current value is read during the call, before the delay has passed. It serves only as the
  // start value: the property stays at 17 until 3 is written in one go.
  EXPECT_EQ(setter->StartValue(), 17);
  EXPECT_EQ(setter->StopValue(), 3);
  EXPECT_EQ(host->Inner()->Width, 17) << "nothing is interpolated";
  Run(450);
  EXPECT_EQ(host->Inner()->Width, 3);
}

TEST_F(VgAniActions, StoppedSetterWritesNothing) {
  auto* host = AddTo<TSetterHost>();
  host->Animate2_SetIntProp("Width", 9, 0.1f, 0.2f);
  auto* setter = dynamic_cast<TvgAnimation*>(host->Children(0));
  ASSERT_NE(setter, nullptr);
  // Stopping a float animation shows its end value, but a setter stopped before its time must not
  // carry out its write.
  setter->Stop();
  Run(500);
  EXPECT_EQ(host->Width, 0);
  // A stopped setter still frees itself once the loop has run.
  EXPECT_EQ(host->ChildrenCount(), 0);
}

TEST_F(VgAniActions, PendingSettersLeaveAnObjectAloneWhileItsSceneIsFreed) {
  for (bool freeScene : {true, false}) {
    SCOPED_TRACE(freeScene ? "scene freed" : "scene kept");
    // The log is shared by both rounds, so it starts empty in each.
    TWriteProbe::log.clear();
    auto real = std::make_unique<TvgScene>(nullptr);
    auto* top = new TvgVisualObject(nullptr);
    // The probe sits one level down, so freeing the scene reaches it and its setters through the
    // tree and not directly.
    real->AddObject(top);
    auto* probe = new TWriteProbe(nullptr);
    top->AddObject(probe);
    probe->Animate2_SetIntProp("Count", 4, 0.1f, 0.5f);
    probe->Animate2_SetStringProp("Label", u"赢", 0.1f, 0.5f);
    probe->Animate2_SetEnumProp("Align2", "taLeft", 0.1f, 0.5f);
    probe->Animate2_Visible(false, 0.1f, 0.5f);
    // All four writes are due at 600 ms, so they are still pending when the scene goes.
    Run(100);
    if (freeScene) {
      // This frees the probe as well. From here on only the static log may be read, not the probe
      // pointer.
      real.reset();
      Run(1000);  // nothing is left to act later either
      EXPECT_EQ(TWriteProbe::log, std::vector<std::string>{});
    } else {
      // The same setters in a living scene do write.
      Run(700);
      std::vector<std::string> written = TWriteProbe::log;
      // The four setters fall due together, and the order among them is no part of the check.
      std::sort(written.begin(), written.end());
      EXPECT_EQ(written, (std::vector<std::string>{"Align2=1", "Count=4", "Label=赢", "Visible=0"}));
      EXPECT_EQ(probe->ChildrenCount(), 0);
    }
  }
}

TEST_F(VgAniActions, BlinkTurnsVisibilityOverAtItsIntervalForItsDuration) {
  struct Case {
    const char* what;
    int interval;
    Single duration, delay;
    // A turn falls on the first tick once the interval has passed. For 150 ms with ticks of 33
    // that is 165 ms, inside the range from 150 to 183.
    std::uint64_t minGap, maxGap;  // between turns, in ms (33 ms steps)
  };
  const Case cases[] = {
      {"150 ms for 10 s", 150, 10, 0, 150, 150 + 33},
      {"150 ms for 1 s after 0.5 s", 150, 1, 0.5f, 150, 150 + 33},
      {"every step", -1, 0.5f, 0, 33, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* o = AddTo<TWriteProbe>();
    // Leaves out writes made while the object was set up, so that the first entry is the first
    // turn of the blink.
    o->visibleAt.clear();
    const std::uint64_t start = plat::GetTickCount64();
    o->Animate2_Flash(c.interval, c.duration, c.delay);
    // Two more seconds pass after the planned end, so that a turn coming too late would be
    // recorded.
    Run(static_cast<std::uint32_t>((c.delay + c.duration) * 1000) + 2000);
    const std::vector<std::uint64_t>& at = o->visibleAt;
    ASSERT_GE(at.size(), 2u);
    const std::uint64_t delayMs = static_cast<std::uint64_t>(c.delay * 1000);
    const std::uint64_t endMs = static_cast<std::uint64_t>((c.delay + c.duration) * 1000);
    EXPECT_GE(at.front() - start, delayMs) << "not before the delay";
    EXPECT_LE(at.front() - start, delayMs + 2 * 33);
    for (std::size_t i = 1; i < at.size(); ++i) {
      // Without an interval the first timer step after the call turns it
      // again, however soon it comes.
      const std::uint64_t minGap = i == 1 && c.interval < 0 ? 1 : c.minGap;
      EXPECT_GE(at[i] - at[i - 1], minGap) << "turn " << i;
      EXPECT_LE(at[i] - at[i - 1], c.maxGap) << "turn " << i;
    }
    // It blinks for the whole duration and stops there, leaving what the
    // last turn made.
    EXPECT_GE(at.back() - start + c.maxGap, endMs);
    EXPECT_LE(at.back() - start, endMs + 2 * 33);
    // The object starts visible and each turn flips it, so an even number of turns leaves it
    // visible and an odd number, such as 3, leaves it hidden.
    EXPECT_EQ(o->Visible(), at.size() % 2 == 0);
    EXPECT_EQ(o->ChildrenCount(), 0) << "the blink is gone";
    delete o;
  }
}

TEST_F(VgAniActions, MovesAndFadesEndAtTheirValueAndGo) {
  struct Case {
    const char* what;
    std::function<void(TvgVisualObject&)> call;  // 0.3 s
    Single x, y, opacity;                         // where it ends
    std::uint32_t delay;                          // ms
  };
  const Case cases[] = {
      {"move x", [](TvgVisualObject& o) { o.Animate2_MoveX(10, 110, 0.3f, 0.2f); }, 110, 20, 0.4f, 200},
      {"move y", [](TvgVisualObject& o) { o.Animate2_MoveY(20, -80, 0.3f, 0.2f); }, 10, -80, 0.4f, 200},
      {"move both", [](TvgVisualObject& o) { o.Animate2_MoveXY({10, 20}, {60, 220}, 0.3f, 0.2f); }, 60, 220, 0.4f,
       200},
      {"fade in", [](TvgVisualObject& o) { o.Animate2_FadeIn(0.3f, 0.2f); }, 10, 20, 1, 200},
      {"fade in at once", [](TvgVisualObject& o) { o.Animate2_FadeIn(0.3f, 0); }, 10, 20, 1, 0},
      {"fade out", [](TvgVisualObject& o) { o.Animate2_Fadeout(0.3f, 0.2f); }, 10, 20, 0, 200},
      {"fade out at once", [](TvgVisualObject& o) { o.Animate2_Fadeout(0.3f, 0); }, 10, 20, 0, 0},
      {"fade out and rise", [](TvgVisualObject& o) { o.Animate2_FadeoutAndMoveY(20, -30, 0.3f, 0.2f); }, 10, -30,
       0, 200},
  };
  // Rounding to two or three decimals keeps small float differences at the end of a move from
  // failing the comparison.
  auto state = [](const TvgVisualObject& o) {
    char b[64];
    std::snprintf(b, sizeof b, "x=%.2f y=%.2f o=%.3f", o.Position()->X(), o.Position()->Y(), o.Opacity());
    return std::string(b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* o = AddTo<TvgVisualObject>();
    o->SetBounds(10, 20, 30, 30);
    o->SetOpacity(0.4f);
    const std::string before = state(*o);
    c.call(*o);
    // Without a delay the action may already have written its first value, so there is no still
    // phase to check.
    if (c.delay > 0) {
      Run(c.delay - 50);
      EXPECT_EQ(state(*o), before) << "nothing moves before the delay";
      Run(50);
    }
    // Half of the 0.3 s, where the state must differ from both ends; a jump straight to the end
    // would fail.
    Run(150);
    const std::string middle = state(*o);
    // Built from the expected values and formatted the same way, so coordinates that should not
    // move are compared as well.
    TvgVisualObject end(nullptr);
    end.SetBounds(c.x, c.y, 30, 30);
    end.SetOpacity(c.opacity);
    EXPECT_NE(middle, before) << "on its way";
    EXPECT_NE(middle, state(end)) << "on its way";
    // 400 ms since the delay ended, 100 more than the move takes, which leaves about three ticks
    // for the last value and the freeing.
    Run(250);
    EXPECT_EQ(state(*o), state(end));
    EXPECT_EQ(o->ChildrenCount(), 0) << "a finished move or fade is freed";
    Run(500);
    EXPECT_EQ(state(*o), state(end)) << "the last value stays";
    delete o;
  }
}

}  // namespace
