// The mixer mapping (RecordingLine) on the fake table, and the ALSA backend
// against the test plugin's cards.
#include <gtest/gtest.h>

#include <filesystem>

#include "alsa_fake.h"
#include "audiomixer.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Switches start with error 0; a test sets a nonzero error to make changing that switch fail.
FakeMixerCard Card(std::string name, std::vector<MixerSelector> sel, std::vector<std::string> sw) {
  FakeMixerCard c;
  c.name = std::move(name);
  c.selectors = std::move(sel);
  for (auto& s : sw) c.switches.push_back({s, false, 0});
  return c;
}

}  // namespace

TEST(RecordingLine, ConnectionsComeFromTheFirstSelectorElseTheSwitches) {
  FakeMixer m({Card("enum", {{"Capture Source", {"Mic", "Line"}}, {"Input Source", {"CD"}}}, {"Line", "CD"}),
               Card("switches", {}, {"Mic", "Stereo Mix"}),
               Card("playback only", {}, {})});
  RecordingLine line(m);
  ASSERT_TRUE(line.Open(0));
  // The second selector's "CD" and the card's switches are left out once a first selector exists.
  EXPECT_EQ(line.Connections(), (std::vector<std::string>{"Mic", "Line"}));
  ASSERT_TRUE(line.Open(1));
  EXPECT_EQ(line.Connections(), (std::vector<std::string>{"Mic", "Stereo Mix"}));
  EXPECT_FALSE(line.Open(2));  // no capture side
  // A failed Open also clears the connections of the card opened before.
  EXPECT_TRUE(line.Connections().empty());
  EXPECT_FALSE(line.Open(3));
  EXPECT_FALSE(line.IsOpen());
}

TEST(RecordingLine, SourceMuteSwitchesAndAnswers) {
  // Connections run Mic, Line but switches run Line, Mic, so a connection must be matched to its
  // switch by name, not by index.
  auto card = Card("c", {{"Capture Source", {"Mic", "Line"}}, {"Input Source", {"Aux", "Line"}}},
                   {"Line", "Mic"});
  card.switches[1].error = -5;  // setting "Mic" fails
  FakeMixer m({card});
  RecordingLine line(m);
  ASSERT_TRUE(line.Open(0));
  // "Line" is in the first selector already.
  EXPECT_EQ(line.MakeSource(1), 0);
  EXPECT_EQ(line.MakeSource(7), -EINVAL);
  // Switch identifiers count from 1, in the card's order of switches.
  EXPECT_EQ(line.MuteSwitch(0), 2);  // Mic
  EXPECT_EQ(line.MuteSwitch(1), 1);  // Line
  // There is no connection 5, and -1 cannot be mistaken for an identifier because those start at
  // 1.
  EXPECT_EQ(line.MuteSwitch(5), -1);
  // SetMute takes the switch identifier, not the connection index: 1 is "Line" here, although
  // connection 1 has switch 1 only by chance of this order.
  EXPECT_EQ(line.SetMute(1, false), 0);  // unmute = capture on
  EXPECT_EQ(line.SetMute(1, true), 0);
  EXPECT_EQ(line.SetMute(2, false), -5);  // the backend's answer passes through
  // Zero lies below the first identifier, so it is refused before reaching the card.
  EXPECT_EQ(line.SetMute(0, false), -EINVAL);
  // Refused and failed calls leave no entry, and "Line" was chosen in the first selector although
  // the second offers it too.
  EXPECT_EQ(m.Changes(), (std::vector<std::string>{"c: Capture Source = Line", "c: Line capture on",
                                                   "c: Line capture off"}));
}

TEST(RecordingLine, WithoutASelectorMakingASourceChangesNothing) {
  FakeMixer m({Card("c", {}, {"Mic"})});
  RecordingLine line(m);
  ASSERT_TRUE(line.Open(0));
  // Connection 0 exists through its switch, but there is nothing to select: -1 sets this apart
  // from the -EINVAL for a bad index.
  EXPECT_EQ(line.MakeSource(0), -1);
  EXPECT_TRUE(m.Changes().empty());
}

// ----- ALSA backend ---------------------------------------------------------

class AlsaMixerTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share the cards and the control values they leave
  // behind. The process id keeps parallel runs in separate directories.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("alsamix_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    testalsa::UseFakeCards(dir_.string(),
                           {{"cardA", "Fake Card A", {"Mic", "Line", "立体声混音"}, {"Mic", "Line", "Capture"}},
                            {"cardB", "Fake Audio Input", {}, {"Microphone", "Stereo Mix"}}});
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static fs::path dir_;
};
// A static member that is not inline needs this one definition outside the class.
fs::path AlsaMixerTest::dir_;

TEST_F(AlsaMixerTest, ListsCardsSelectorsAndSwitches) {
  auto m = MakeAlsaMixer();
  EXPECT_EQ(m->Cards(), (std::vector<std::string>{"Fake Card A", "Fake Audio Input"}));
  ASSERT_TRUE(m->OpenCard(0));
  ASSERT_EQ(m->Selectors().size(), 1u);
  EXPECT_EQ(m->Selectors()[0].name, "Capture Source");
  EXPECT_EQ(m->Selectors()[0].items, (std::vector<std::string>{"Mic", "Line", "立体声混音"}));
  // Names come without the control's suffix: "Line" here is the control "Line Capture Switch" read
  // further down.
  EXPECT_EQ(m->CaptureSwitches(), (std::vector<std::string>{"Mic", "Line", "Capture"}));
  ASSERT_TRUE(m->OpenCard(1));
  EXPECT_TRUE(m->Selectors().empty());
  EXPECT_EQ(m->CaptureSwitches(), (std::vector<std::string>{"Microphone", "Stereo Mix"}));
  // Index 2 is past the two cards, and the failure drops the switches of card 1.
  EXPECT_FALSE(m->OpenCard(2));
  EXPECT_TRUE(m->CaptureSwitches().empty());
}

TEST_F(AlsaMixerTest, SetsAndReadsWhatTheCardHolds) {
  auto m = MakeAlsaMixer();
  ASSERT_TRUE(m->OpenCard(0));
  EXPECT_EQ(m->SetSelector(0, 2), 0);
  // Reading the control outside the mixer shows that the value reached the card and not just the
  // object.
  EXPECT_EQ(testalsa::ReadControl("cardA", "Capture Source"), 2);
  int item = -1;
  EXPECT_EQ(m->GetSelector(0, item), 0);
  EXPECT_EQ(item, 2);
  // Three items make 0 to 2 the valid range.
  EXPECT_EQ(m->SetSelector(0, 3), -EINVAL);

  EXPECT_EQ(m->SetCaptureSwitch(1, true), 0);  // both channels of "Line"
  EXPECT_EQ(testalsa::ReadControl("cardA", "Line Capture Switch", 0), 1);
  EXPECT_EQ(testalsa::ReadControl("cardA", "Line Capture Switch", 1), 1);
  // The value changes behind the mixer's back, so GetCaptureSwitch has to report the card's state,
  // not a remembered one.
  ASSERT_EQ(testalsa::WriteControl("cardA", "Mic Capture Switch", 1), 0);
  bool on = false;
  EXPECT_EQ(m->GetCaptureSwitch(0, on), 0);
  EXPECT_TRUE(on);
  EXPECT_EQ(m->SetCaptureSwitch(0, false), 0);
  EXPECT_EQ(testalsa::ReadControl("cardA", "Mic Capture Switch"), 0);
  EXPECT_EQ(m->SetCaptureSwitch(9, true), -EINVAL);
}

TEST_F(AlsaMixerTest, RecordingLineOnACardWithoutSelector) {
  auto m = MakeAlsaMixer();
  m->Cards();
  RecordingLine line(*m);
  ASSERT_TRUE(line.Open(1));
  EXPECT_EQ(line.Connections(), (std::vector<std::string>{"Microphone", "Stereo Mix"}));
  EXPECT_EQ(line.MakeSource(1), -1);
  // Connection 1 maps to switch identifier 2, and unmuting it turns capture on, so the control
  // reads 1.
  EXPECT_EQ(line.SetMute(line.MuteSwitch(1), false), 0);
  EXPECT_EQ(testalsa::ReadControl("cardB", "Stereo Mix Capture Switch"), 1);
}
