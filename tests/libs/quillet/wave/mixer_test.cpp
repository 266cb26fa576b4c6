// TMixer on the fake mixer table: the device choice, the name lists and the
// changes each mode makes; then on ALSA, against the test plugin's cards.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "alsa_fake.h"
#include "audiomixer.h"
#include "uv4Mixer.h"
#include "uv4WaveExports.h"

using plat::FakeMixer;
using plat::FakeMixerCard;
using plat::MixerSelector;
namespace fs = std::filesystem;

namespace {

// A card whose "Capture Source" lists `items`; `switches` have capture
// switches (the marker "!name" makes setting that switch fail with -16).
FakeMixerCard Card(std::string name, std::vector<std::string> items, std::vector<std::string> switches) {
  // Each card starts with no selector and no switches, so Card(name, {}, {}) gives one with
  // nothing to select or unmute.
  FakeMixerCard c;
  c.name = std::move(name);
  // An empty list leaves the selector out altogether, rather than adding one without items. The
  // AC97 case depends on this, because there the switches themselves must serve as connections.
  if (!items.empty()) c.selectors.push_back({"Capture Source", std::move(items)});
  for (auto& s : switches) {
    // The marker is cut off before the name is stored: "!Microphone" becomes a switch called
    // "Microphone" that answers -16. The size test comes first so that an empty name is not
    // indexed.
    if (!s.empty() && s[0] == '!')
      c.switches.push_back({s.substr(1), false, -16});
    else
      c.switches.push_back({s, false, 0});
  }
  return c;
}

struct Rig {
  // Borrowed: the mixer owns the table, so this pointer may be used only while the mixer is held.
  FakeMixer* fake;
  TIntf<TMixer> mixer;
};

Rig Make(std::vector<FakeMixerCard> cards, int waveIn = 1) {
  auto fake = std::make_unique<FakeMixer>(std::move(cards));
  // Taken before the move, because the unique_ptr is null once TMixer has received it.
  FakeMixer* f = fake.get();
  return {f, TIntf<TMixer>(new TMixer(std::move(fake), waveIn))};
}

std::string Name(Iv4Mixer& m, int i) {
  Tv4Strings s;
  // The buffer is filled with a non-zero byte so that the terminator has to come from GetName. An
  // expected "" then proves that GetName wrote a zero at the front, not that the buffer happened
  // to be clear.
  std::memset(s, 'x', sizeof s);
  m.GetName(i, s);
  return std::string(s);
}

}  // namespace

TEST(Mixer, NameListsAreTheKnownNames) {
  // The lists are compared as whole literals, so the order of the names and the commas between
  // them count too.
  EXPECT_STREQ(TMixer::MicrophoneNames, "Microphone,Mic,麦克风,麦克风音量");
  EXPECT_STREQ(TMixer::StereoMixNames,
               "Stereo Mix,立体声混音,波型/MP3,立体声混音器,A立体声输出,Wave Out Mix,波型输出混音,"
               "\"您听到的声音\"");
}

// Each case: one card, a mode, the answer and the changes in order.
TEST(Mixer, ModesMakeTheirChangesInOrder) {
  // The selector items and the switches share the same three names, so by default every connection
  // has a switch. A case that needs a connection missing or without a switch passes its own lists.
  const std::vector<std::string> items = {"Microphone", "Line In", "立体声混音"};
  const std::vector<std::string> all = {"Microphone", "Line In", "立体声混音"};
  struct Case {
    const char* what;
    FakeMixerCard card;
    Byte mode;
    // 0 for success and -1 when a needed connection or switch is not found. A switch's own error,
    // such as -16, comes through unchanged.
    Integer answer;
    // Compared as a complete list, so a change that is missing, extra or out of order fails the
    // case. Changes made before an error stay in it: mode 3 without a stereo mix answers -1 but
    // still lists the microphone's two changes.
    std::vector<std::string> changes;
  };
  const Case cases[] = {
      {"mode 1: source, every switch muted, microphone unmuted",
       Card("HDA", items, all), 1, 0,
       {"HDA: Capture Source = Microphone", "HDA: Microphone capture off", "HDA: Line In capture off",
        "HDA: 立体声混音 capture off", "HDA: Microphone capture on"}},
      {"mode 2: 立体声混音 found", Card("HDA", items, all), 2, 0,
       {"HDA: Capture Source = 立体声混音", "HDA: 立体声混音 capture on"}},
      {"mode 2: a mix under another name is not found",
       Card("HDA", {"Microphone", "What U Hear"}, {"Microphone", "What U Hear"}), 2, -1, {}},
      {"mode 2: found without a mute switch answers the query", Card("HDA", items, {"Microphone"}), 2, -1,
       {"HDA: Capture Source = 立体声混音"}},
      {"mode 3 with a microphone switch: both unmuted", Card("HDA", items, all), 3, 0,
       {"HDA: Capture Source = Microphone", "HDA: Microphone capture on", "HDA: 立体声混音 capture on"}},
      {"mode 3 without a stereo mix", Card("HDA", {"Microphone", "Line In"}, all), 3, -1,
       {"HDA: Capture Source = Microphone", "HDA: Microphone capture on"}},
      {"mode 3 without a microphone switch", Card("HDA", items, {"Line In"}), 3, -1,
       {"HDA: Capture Source = Microphone"}},
      {"mode 1 without a microphone", Card("HDA", {"Line In", "立体声混音"}, all), 1, -1, {}},
      {"mode 1: a failing switch answers its error",
       Card("HDA", items, {"!Microphone", "Line In"}), 1, -16,
       {"HDA: Capture Source = Microphone", "HDA: Line In capture off"}},
      {"mode 4 changes nothing", Card("HDA", items, all), 4, 0, {}},
      {"mode 0 changes nothing", Card("HDA", items, all), 0, 0, {}},
      {"no selector: switches are the connections", Card("AC97", {}, {"Mic", "Stereo Mix"}), 1, 0,
       {"AC97: Mic capture off", "AC97: Stereo Mix capture off", "AC97: Mic capture on"}},
      {"case folded whole names: MICROPHONE, not Mic Boost",
       Card("HDA", {"Mic Boost", "MICROPHONE"}, {"Mic Boost", "MICROPHONE"}), 3, -1,
       {"HDA: Capture Source = MICROPHONE", "HDA: MICROPHONE capture on"}},
      {"Mic Boost alone is no microphone", Card("HDA", {"Mic Boost"}, {"Mic Boost"}), 1, -1, {}},
      {"the quoted entry keeps its quotation marks",
       Card("HDA", {"Mic", "\"您听到的声音\""}, {"\"您听到的声音\""}), 2, 0,
       {"HDA: Capture Source = \"您听到的声音\"", "HDA: \"您听到的声音\" capture on"}},
      {"without them it is another name", Card("HDA", {"Mic", "您听到的声音"}, {"您听到的声音"}), 2, -1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new table for each case, so that the changes start out empty.
    Rig r = Make({c.card});
    EXPECT_EQ(r.mixer->GetCount(), 1);
    EXPECT_EQ(r.mixer->SelectSource(c.mode), c.answer);
    // The mode is stored even when selecting fails: a mode 2 that answers -1 still reads back as
    // 2.
    EXPECT_EQ(r.mixer->GetSource(), c.mode);
    EXPECT_EQ(r.fake->Changes(), c.changes);
  }
}

// A single card is taken whatever its name. Among several, the first whose name contains "Audio
// Input" in either case wins, and without a match card 0 is used. "USB Audio" therefore leaves 0
// chosen, and matches at 1 and 2 give 1.
TEST(Mixer, ChoosesTheCardNamedAudioInputAmongSeveral) {
  struct Case {
    std::vector<std::string> names;
    int chosen;
  };
  const Case cases[] = {
      {{"HDA Intel PCH"}, 0},
      {{"Audio Input only"}, 0},
      {{"HDA Intel PCH", "USB Audio Input Device"}, 1},
      {{"HDA Intel PCH", "USB AUDIO INPUT"}, 1},
      {{"HDA Intel PCH", "USB Audio"}, 0},
      {{"A", "Audio Input 1", "Audio Input 2"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<FakeMixerCard> cards;
    // All cards have the same sources and switches, so only the card name in front of a change
    // tells which one was used.
    for (const auto& n : c.names) cards.push_back(Card(n, {"Mic", "Stereo Mix"}, {"Mic", "Stereo Mix"}));
    Rig r = Make(cards);
    EXPECT_EQ(r.mixer->GetCount(), Integer(c.names.size()));
    EXPECT_EQ(r.mixer->ChosenDevice(), c.chosen) << c.names.back();
    EXPECT_EQ(r.mixer->SelectSource(2), 0);
    // Mode 2 makes two changes, the source and then the switch. The assertion must stop the test
    // here, since the next line indexes the list.
    ASSERT_EQ(r.fake->Changes().size(), 2u);
    EXPECT_EQ(r.fake->Changes()[0], c.names[std::size_t(c.chosen)] + ": Capture Source = Stereo Mix");
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(Name(*r.mixer, int(i)), c.names[i]);
  }
}

TEST(Mixer, WithoutARecordingDeviceThereIsNothingToSelect) {
  // The second argument sets the number of recording devices to 0. The card is present and usable,
  // yet the mixer reports none and SelectSource answers 0 instead of -1.
  Rig r = Make({Card("HDA", {"Mic"}, {"Mic"})}, 0);
  EXPECT_EQ(r.mixer->GetCount(), 0);
  EXPECT_EQ(r.mixer->SelectSource(1), 0);
  EXPECT_EQ(r.mixer->GetSource(), 0);  // not even stored
  EXPECT_EQ(Name(*r.mixer, 0), "");
  EXPECT_TRUE(r.fake->Changes().empty());
  // A card that cannot be opened, or one without a capture side, leaves no
  // connections to find.
  auto broken = Card("HDA", {"Mic"}, {"Mic"});
  broken.opens = false;
  Rig b = Make({broken});
  // A card that does not open is still counted; the failure shows only in the line index and in
  // the answer of SelectSource.
  EXPECT_EQ(b.mixer->GetCount(), 1);
  EXPECT_EQ(b.mixer->RecordingLineIndex(), -1);
  EXPECT_EQ(b.mixer->SelectSource(1), -1);
  Rig p = Make({Card("playback only", {}, {})});
  EXPECT_EQ(p.mixer->RecordingLineIndex(), -1);
  EXPECT_EQ(p.mixer->SelectSource(2), -1);
}

TEST(Mixer, NamesInCodePage936CutOnACharacterBoundary) {
  std::string longName, oddName = "a";
  for (int i = 0; i < 200; ++i) longName += "声";
  for (int i = 0; i < 200; ++i) oddName += "声";
  // Each "声" is three bytes in UTF-8 but two in code page 936, so both long names come to at least
  // 400 bytes and must be cut.
  Rig r = Make({Card("立体声卡", {}, {}), Card(longName, {}, {}), Card(oddName, {}, {})});
  EXPECT_EQ(Name(*r.mixer, 0), "\xC1\xA2\xCC\xE5\xC9\xF9\xBF\xA8");
  // 255 bytes fit: 127 whole characters of two bytes, then the terminator.
  const std::string cut = Name(*r.mixer, 1);
  EXPECT_EQ(cut.size(), 254u);
  for (std::size_t i = 0; i < cut.size(); i += 2) ASSERT_EQ(cut.substr(i, 2), "\xC9\xF9");
  // The leading "a" takes one byte, so 1 + 127 × 2 = 255 bytes fit exactly, where the name without
  // it has to stop at 254.
  EXPECT_EQ(Name(*r.mixer, 2).size(), 255u);
  // With three cards the valid indexes are 0 to 2; one past the end and a negative index both give
  // an empty name.
  EXPECT_EQ(Name(*r.mixer, 3), "");
  EXPECT_EQ(Name(*r.mixer, -1), "");
}

// ----- on ALSA --------------------------------------------------------------

class MixerAlsaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps the directories of test runs going on at the same time apart.
    dir_ = fs::temp_directory_path() / ("mixeralsa_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);  // one recording device
    testalsa::UseFakeCards(
        dir_.string(),
        {{"cardA", "Onboard", {"Mic"}, {"Mic"}},
         {"cardB", "USB Audio Input", {"Mic", "Line", "立体声混音"}, {"Mic", "Line", "立体声混音"}}});
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static fs::path dir_;
};
fs::path MixerAlsaTest::dir_;

TEST_F(MixerAlsaTest, SelectsTheSourceOnTheCardItChose) {
  using testalsa::ReadControl;
  TIntf<Iv4Mixer> m;
  __Get_Mixer_Class(m.put());  // the real backend, its devices named by the setting
  ASSERT_TRUE(m);
  ASSERT_EQ(m->GetCount(), 2);
  EXPECT_EQ(Name(*m, 1), "USB Audio Input");
  // Switched on beforehand, so that the 0 read after mode 1 shows real muting and not just the
  // starting state.
  ASSERT_EQ(testalsa::WriteControl("cardB", "Line Capture Switch", 1), 0);

  EXPECT_EQ(m->SelectSource(1), 0);
  EXPECT_EQ(ReadControl("cardB", "Capture Source"), 0);
  // Both values of the switch are read, since unmuting must reach the second one as well as the
  // first.
  EXPECT_EQ(ReadControl("cardB", "Mic Capture Switch", 0), 1);
  EXPECT_EQ(ReadControl("cardB", "Mic Capture Switch", 1), 1);
  EXPECT_EQ(ReadControl("cardB", "Line Capture Switch"), 0);
  EXPECT_EQ(ReadControl("cardB", "立体声混音 Capture Switch"), 0);

  EXPECT_EQ(m->SelectSource(2), 0);
  // Item 2 is the third in the list, 立体声混音.
  EXPECT_EQ(ReadControl("cardB", "Capture Source"), 2);
  EXPECT_EQ(ReadControl("cardB", "立体声混音 Capture Switch"), 1);
  EXPECT_EQ(ReadControl("cardA", "Capture Source"), 0);  // the other card untouched
  EXPECT_EQ(ReadControl("cardA", "Mic Capture Switch"), 0);

  // ALSA's own mixer tool, in its own process, sees the same card.
  FILE* p = ::popen("amixer -D cardB cget name='Capture Source' 2>&1", "r");
  // This catches only a pipe that could not be opened. If the tool itself fails, its error text
  // lands in the output through 2>&1 and is printed by the last check.
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ::pclose(p);
  EXPECT_NE(text.find(": values=2"), std::string::npos) << text;
}
