// The property animation manager on the virtual clock (also across the
// wrap of the 32-bit tick count), and the by-name property setter it
// writes through.
#include "uG2AniMng.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "text.h"
#include "vg_brush.h"
#include "vg_classes.h"
#include "zq_test_util.h"

namespace {

// An object whose setters record what was written and when.
class TTarget : public TPersistent {
  VG_CLASS(TTarget)
 public:
  Integer Pos() const { return FPos; }
  void SetPos(Integer v) {
    FPos = v;
    Writes.push_back({plat::GetTickCount64(), std::to_string(v)});
  }
  bool Shown() const { return FShown; }
  void SetShown(bool v) {
    FShown = v;
    Writes.push_back({plat::GetTickCount64(), v ? "True" : "False"});
  }
  Int64 Big = 0;
  Byte Small = 0;
  double Rate = 0;
  UnicodeString Caption;
  AnsiString Code;
  TvgFontStyle Style = vgFontRegular;
  std::vector<std::pair<std::uint64_t, std::string>> Writes;

 private:
  Integer FPos = 0;
  bool FShown = false;
};

}  // namespace

VG_CLASS_BEGIN(TTarget, TPersistent)
  P::Prop("Pos", &Self::Pos, &Self::SetPos),
  P::Prop("Visible", &Self::Shown, &Self::SetShown),
  P::Prop("Big", &Self::Big, &Self::Big),
  P::Prop("Small", &Self::Small, &Self::Small),
  P::Prop("Rate", &Self::Rate, &Self::Rate),
  P::Prop("Caption", &Self::Caption, &Self::Caption),
  P::Prop("Code", &Self::Code, &Self::Code),
  P::Prop("Style", &Self::Style, &Self::Style),
  P::Prop("ReadOnly", &Self::Pos),
VG_CLASS_END

namespace {

// Starts: soon after boot, an ordinary tick, and just below the 32-bit wrap
// (delays are measured on the 64-bit clock).
class AniMng : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(GetParam());
    plat::SelectLoop(plat::LoopBackend::Manual);
    mng = std::make_unique<TG2AniMng>();
    mng->SetOnChange([this](TG2AniMng* sender) {
      EXPECT_EQ(sender, mng.get());
      changes.push_back(Tick());
    });
  }
  void TearDown() override {
    mng.reset();
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
  static void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // The number of the 100 ms tick a time stamp falls on.
  std::uint64_t TickOf(std::uint64_t stamp) const { return (stamp - GetParam()) / TG2AniMng::kTickMs; }
  std::uint64_t Tick() const { return TickOf(plat::GetTickCount64()); }
  // (tick, text) of every write.
  std::vector<std::pair<std::uint64_t, std::string>> Written() const {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    for (const auto& [stamp, text] : target.Writes) out.push_back({TickOf(stamp), text});
    return out;
  }

  TTarget target;
  std::unique_ptr<TG2AniMng> mng;
  std::vector<std::uint64_t> changes;
  zqtest::LogCapture captured;
  std::vector<std::string>& log = captured.lines;
};

INSTANTIATE_TEST_SUITE_P(Ticks, AniMng, ::testing::Values(50ull, 1000000ull, 0xFFFFFFFFull - 2000),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("SoonAfterBoot")
                                  : info.index == 1 ? std::string("Ordinary")
                                                    : std::string("AcrossTheWrap");
                         });

TEST_P(AniMng, IntegerTweenWaitsStepsLandsAndIsWrittenAgainWhenPassing) {
  mng->AddInt(target, "Pos", 700, 300, 5000, 1500);
  Run(1499);
  EXPECT_TRUE(target.Writes.empty()) << "nothing during the delay";
  Run(1);
  ASSERT_EQ(Written().size(), 1u);
  EXPECT_EQ(Written()[0], std::make_pair(std::uint64_t{15}, std::string("692")));
  Run(4900);  // to 6,400 ms: the 50th step
  auto w = Written();
  ASSERT_EQ(w.size(), 50u);
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].first, 15 + i);
    EXPECT_EQ(w[i].second, std::to_string(692 - 8 * static_cast<int>(i)));
  }
  EXPECT_EQ(w.back().second, "300") << "lands exactly on the 50th tick";
  EXPECT_EQ(mng->Count(), 1) << "landing exactly does not end it";
  Run(100);  // the 51st step passes 300: set back and written again
  w = Written();
  ASSERT_EQ(w.size(), 51u);
  EXPECT_EQ(w.back(), std::make_pair(std::uint64_t{65}, std::string("300")));
  EXPECT_EQ(mng->Count(), 0) << "freed at the end of that tick";
  EXPECT_EQ(changes.size(), 51u) << "one change callback per tick that wrote";
  Run(1000);
  EXPECT_EQ(Written().size(), 51u);
}

// Sums in 32-bit floats, rounded half to even: (start, target, duration) and
// the ticks that write, with the value written.
struct FloatCase {
  Integer start, target, duration;
  std::vector<std::pair<std::uint64_t, std::string>> writes;
};

TEST_P(AniMng, FloatSumsRoundHalfToEven) {
  const FloatCase cases[] = {
      // 0.25 a tick: 0.5 and 2.5 round down to the even 0 and 2
      {0, 10, 4000,
       {{3, "1"}, {6, "2"}, {11, "3"}, {14, "4"}, {19, "5"}, {22, "6"}, {27, "7"}, {30, "8"}, {35, "9"},
        {38, "10"}, {43, "10"}}},
      // 0.05f summed in floats reaches 1 on tick 10 (in doubles: 11), and the
      // value that rounds past 1 comes on tick 31 (in doubles: 30)
      {0, 1, 2000, {{10, "1"}, {31, "1"}}},
      // falling by 1.4285714f
      {10, 0, 700, {{1, "9"}, {2, "7"}, {3, "6"}, {4, "4"}, {5, "3"}, {6, "1"}, {7, "0"}}},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target));
    target.Writes.clear();
    const std::uint64_t base = Tick();
    mng->AddInt(target, "Pos", c.start, c.target, c.duration, 0);
    Run(5000);
    auto w = Written();
    for (auto& [tick, text] : w) tick -= base;
    EXPECT_EQ(w, c.writes);
    EXPECT_EQ(mng->Count(), 0);
  }
}

TEST_P(AniMng, BooleanWithoutDelayActsOnTheFirstTick) {
  mng->AddBool(target, "Visible", true, 0);
  mng->AddBool(target, "Visible", false, -1);
  mng->AddBool(target, "Visible", true, 250);
  Run(99);
  EXPECT_TRUE(target.Writes.empty());
  Run(1);
  EXPECT_EQ(Written(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "True"}, {1, "False"}}));
  EXPECT_EQ(mng->Count(), 1) << "the two due ones are freed at the end of the tick";
  Run(200);
  EXPECT_EQ(Written().back(), std::make_pair(std::uint64_t{3}, std::string("True")));
  EXPECT_EQ(mng->Count(), 0);
  EXPECT_EQ(changes, (std::vector<std::uint64_t>{1, 3}));
}

TEST_P(AniMng, TicksWithoutAChangeCallNothing) {
  mng->AddInt(target, "Pos", 5, 5, 1000, 0);    // never moves, never ends
  mng->AddInt(target, "Pos", 0, 1, 100000, 0);  // 0.001 a tick: first change on tick 500
  Run(2000);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(target.Writes.empty());
  EXPECT_EQ(mng->Count(), 2);
}

TEST_P(AniMng, DurationOfZeroOrBelowSetsTheTargetOnItsFirstActiveTick) {
  mng->AddInt(target, "Pos", 10, 40, 0, 300);
  Run(300);
  EXPECT_EQ(Written(), (std::vector<std::pair<std::uint64_t, std::string>>{{3, "40"}}));
  mng->AddInt(target, "Pos", 40, -7, -500, 0);
  mng->AddInt(target, "Pos", 3, 3, 0, -1);
  Run(100);
  EXPECT_EQ(Written(), (std::vector<std::pair<std::uint64_t, std::string>>{{3, "40"}, {4, "-7"}, {4, "3"}}));
  EXPECT_EQ(mng->Count(), 0);
  Run(1000);
  EXPECT_EQ(Written().size(), 3u) << "no run away from the target";
}

TEST_P(AniMng, APropertyThatCannotBeWrittenIsLoggedOnceAndEnds) {
  mng->AddInt(target, "Nowhere", 0, 100, 1000, 0);
  mng->AddBool(target, "ReadOnly", true, 0);
  Run(1000);
  EXPECT_EQ(mng->Count(), 0);
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Nowhere"), std::string::npos);
  EXPECT_NE(log[1].find("ReadOnly"), std::string::npos);
}

// Animations that finish on one tick go together, wherever they stand in
// the list, and the others keep their order.
TEST_P(AniMng, FinishedAnimationsGoInOneTickAndTheRestKeepTheirOrder) {
  for (int i = 0; i < 1000; ++i) mng->AddBool(target, "Visible", i % 2 == 0, i % 3 == 0 ? 0 : 250);
  Run(100);
  EXPECT_EQ(mng->Count(), 666) << "every third one was due on the first tick";
  Run(200);
  EXPECT_EQ(mng->Count(), 0);
  // the first tick wrote the due ones in list order, then the rest in theirs
  std::vector<std::string> want;
  for (int i = 0; i < 1000; i += 3) want.push_back(i % 2 == 0 ? "True" : "False");
  for (int i = 0; i < 1000; ++i)
    if (i % 3 != 0) want.push_back(i % 2 == 0 ? "True" : "False");
  std::vector<std::string> got;
  for (const auto& [tick, text] : Written()) got.push_back(text);
  EXPECT_EQ(got, want);
}

// A file cannot make the manager hold more than its bound: the rest are
// dropped with one log line naming it, and those held still play.
TEST_P(AniMng, AnimationsBeyondTheBoundAreDroppedAndSaidOnce) {
  for (int i = 0; i < TG2AniMng::kMaxAnimations; ++i) mng->AddBool(target, "Visible", true, 0);
  EXPECT_TRUE(log.empty());
  mng->AddBool(target, "Visible", false, 0);
  mng->AddInt(target, "Pos", 0, 50, 100, 0);
  EXPECT_EQ(mng->Count(), TG2AniMng::kMaxAnimations);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("more than " + std::to_string(TG2AniMng::kMaxAnimations) + " animations"), std::string::npos)
      << log[0];
  Run(100);
  EXPECT_EQ(mng->Count(), 0);
  EXPECT_EQ(target.Writes.size(), std::size_t(TG2AniMng::kMaxAnimations));
  EXPECT_TRUE(target.Shown()) << "the dropped False was never written";
  mng->AddInt(target, "Pos", 0, 50, 100, 0);
  EXPECT_EQ(mng->Count(), 1) << "room again once they ended";
}

TEST_P(AniMng, FreeingTheManagerStopsItsTimerAndPendingAnimations) {
  const std::size_t before = plat::GuiManualLoop().TimerCount();
  auto other = std::make_unique<TG2AniMng>();
  EXPECT_EQ(plat::GuiManualLoop().TimerCount(), before + 1);
  other->AddInt(target, "Pos", 0, 100, 1000, 0);
  other->AddBool(target, "Visible", true, 5000);
  Run(300);
  other.reset();
  EXPECT_EQ(plat::GuiManualLoop().TimerCount(), before);
  const std::size_t n = target.Writes.size();
  Run(2000);
  EXPECT_EQ(target.Writes.size(), n);
}

// ---- SetPropByName ------------------------------------------------------------

TEST(SetPropByName, ConvertsTheTextByThePropertysKind) {
  TTarget t;
  struct Case {
    const char* prop;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"Pos", "12", true},      {"Pos", "-3", true},     {"Pos", "+4", true},
      {"Pos", "abc", true},     {"Pos", "", true},       {"Pos", "1.5", true},
      {"Pos", " 7", true},      {"Pos", "3000000000", false},
      {"Big", "3000000000", true}, {"Small", "256", false}, {"Small", "255", true},
      {"Visible", "True", true}, {"Visible", "false", true}, {"Visible", "yes", false},
      {"Rate", "2.5", true},    {"Rate", "-1e3", true},  {"Rate", "x", true},
      {"Style", "vgFontBold", true}, {"Style", "Heavy", false},
      {"Caption", "送给 <b>&amp;", true}, {"Code", "abc", true},
      {"Nowhere", "1", false},  {"ReadOnly", "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetPropByName(t, c.prop, plat::U(c.text)), c.ok) << c.prop << " = \"" << c.text << "\"";
  }
  // What the successful ones left behind, in order of the table.
  EXPECT_EQ(t.Big, 3000000000LL);
  EXPECT_EQ(t.Small, 255);
  EXPECT_FALSE(t.Shown());
  EXPECT_EQ(t.Rate, 0.0) << "not a number reads as 0";
  EXPECT_EQ(t.Style, vgFontBold);
  EXPECT_EQ(t.Caption, plat::U("送给 <b>&amp;")) << "strings as they stand";
  EXPECT_EQ(t.Code, "abc");
  std::vector<std::string> pos;
  for (const auto& [stamp, text] : t.Writes)
    if (text != "True" && text != "False") pos.push_back(text);
  EXPECT_EQ(pos, (std::vector<std::string>{"12", "-3", "4", "0", "0", "0", "0"}))
      << "integers from decimal text, 0 when not a number";
}

TEST(SetPropByName, FloatsReadTheSameUnderAnyLocale) {
  TTarget t;
  ASSERT_TRUE(SetPropByName(t, "Rate", u"-1e3"));
  EXPECT_EQ(t.Rate, -1000.0);
  ASSERT_TRUE(SetPropByName(t, "Rate", u"0.125"));
  EXPECT_EQ(t.Rate, 0.125);
  ASSERT_TRUE(SetPropByName(t, "Rate", u"0,5"));
  EXPECT_EQ(t.Rate, 0.0) << "a decimal comma is no number";
}

}  // namespace
