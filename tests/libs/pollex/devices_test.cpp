// The device lists and line volumes on a table of fake cards, and the camera
// list on the scripted cameras.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include "alsa_fake.h"
#include "audiomixer.h"
#include "log_capture.h"
#include "usDeviceList.h"
#include "v4l2_script.h"

namespace {

using pollex::TAudioDrvList;
using pollex::TDShowAudioDrvList;
using pollex::TsLineType;

// The fakes are addressed by element index, so the order in which a card lists its elements
// matters to the tests.
plat::MixerElement Playback(std::string name, long max) {
  plat::MixerElement e;
  e.name = std::move(name);
  e.playbackVolume = true;
  e.playbackMax = max;
  return e;
}

// Fader and switch are separate flags, so that a card can offer a microphone that can be switched
// but has no level. The range counts only when there is a fader.
plat::MixerElement Capture(std::string name, bool volume, bool sw, long min = 0, long max = 0) {
  plat::MixerElement e;
  e.name = std::move(name);
  e.captureVolume = volume;
  e.captureSwitch = sw;
  e.captureMin = min;
  e.captureMax = max;
  return e;
}

// An onboard card: speakers, a microphone with a recording fader, a line
// input and the recording master.
plat::FakeVolumeCard Onboard() {
  plat::FakeVolumeCard c;
  c.name = "Onboard";
  c.elements = {Playback("Master", 31), Playback("PCM", 255), Capture("Mic", true, true, 0, 63),
                Capture("Line", true, true, 0, 31), Capture("Capture", true, true, -20, 40)};
  return c;
}

// A headset whose microphone has only a capture switch (no fader).
plat::FakeVolumeCard Headset() {
  plat::FakeVolumeCard c;
  c.name = "Headset";
  c.elements = {Capture("Mic", false, true)};
  return c;
}

std::unique_ptr<plat::FakeMixerElements> Mixer(std::vector<plat::FakeVolumeCard> cards) {
  return std::make_unique<plat::FakeMixerElements>(std::move(cards));
}

TEST(PollexDevices, VolumeScalesToEachRangeAndBack) {
  // The volume 0..65535 is spread over min..max and rounded to the nearest step. 32768 on 0..31 is
  // 15.5002 and gives 16; 21845 is exactly a third, so on -20..40 it gives -20 + 20 = 0.
  struct Case {
    Word value;
    long min, max, raw;
  } const cases[] = {
      {0, 0, 31, 0}, {65535, 0, 31, 31}, {32768, 0, 31, 16}, {65535, -20, 40, 40}, {0, -20, 40, -20},
      {21845, -20, 40, 0}, {1234, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.raw, pollex::VolumeToRaw(c.value, c.min, c.max));
    if (c.max > c.min) {
      // The way back is checked from the raw value, not from the volume, which may shift: 32768
      // gives 16 of 31, and 16 of 31 reads as about 33825. That volume must lead to 16 again.
      EXPECT_EQ(c.raw, pollex::VolumeToRaw(pollex::RawToVolume(c.raw, c.min, c.max), c.min, c.max));
    }
  }
  EXPECT_EQ(65535, pollex::RawToVolume(99, 0, 31)) << "a value out of range is clamped";
  EXPECT_EQ(0, pollex::RawToVolume(3, 3, 3)) << "an element without range";
}

TEST(PollexDevices, LineTableChoosesByPreferenceAndPrefix) {
  // The answers below are indexes into this list. PCM stands before Speaker on purpose, so that
  // taking the first usable element would give the wrong speaker line.
  const std::vector<plat::MixerElement> e = {Playback("PCM", 1), Playback("Speaker", 1), Capture("Mic Boost", true, false),
                                             Playback("Synth", 1), Capture("Line In", false, true)};
  EXPECT_EQ(1, pollex::FindLine(e, TsLineType::SpeakersDest)) << "Speaker goes before PCM";
  EXPECT_EQ(0, pollex::FindLine(e, TsLineType::WaveOutSource));
  // "Mic Boost" is found by its beginning. "Line In" is found the same way below, although it has
  // only a switch and no fader.
  EXPECT_EQ(2, pollex::FindLine(e, TsLineType::MicSource));
  EXPECT_EQ(4, pollex::FindLine(e, TsLineType::LineSource));
  EXPECT_EQ(3, pollex::FindLine(e, TsLineType::SynthSource));
  // None of the elements is a recording master, so the search answers -1.
  EXPECT_EQ(-1, pollex::FindLine(e, TsLineType::WaveInDest));
}

TEST(PollexDevices, VolumeFunctionsOnMixerZero) {
  test_support::LogCapture log;
  plat::FakeMixerElements none({});
  EXPECT_EQ(0, pollex::sGetVolume(none, 0));
  EXPECT_LT(pollex::sSetVolume(none, 0, 100), 0) << "no mixer";

  plat::FakeMixerElements m({Onboard(), Headset()});
  // The second argument chooses the line: 0 is the speakers, 1 the microphone, 2 the wave output
  // and 3 the synthesizer. The first card is the one changed, though the mixer has two.
  EXPECT_EQ(0, pollex::sSetVolume(m, 0, 65535));
  EXPECT_EQ(31, m.State()[0].playback[0]);
  EXPECT_EQ(65535, pollex::sGetVolume(m, 0));
  EXPECT_EQ(0, pollex::sSetVolume(m, 2, 32768));
  // 32768 of 65535 on the range 0..255 is 127.502, which rounds to 128.
  EXPECT_EQ(128, m.State()[0].playback[1]) << "wave output is PCM";
  EXPECT_EQ(0, pollex::sSetVolume(m, 1, 65535));
  EXPECT_EQ(63, m.State()[0].capture[2]) << "the microphone's recording level";
  EXPECT_EQ(0, pollex::sGetVolume(m, 3)) << "no synthesizer: silently 0";
  EXPECT_EQ(0, pollex::sGetVolume(m, 7)) << "no such kind";
  // A line the card does not have is no error and leaves no trace in the log, unlike the missing
  // fader tested next.
  EXPECT_TRUE(log.Lines().empty());

  // The microphone of mixer 0 without a fader: a log line, not a message box.
  plat::FakeMixerElements h({Headset()});
  EXPECT_EQ(0, pollex::sGetVolume(h, 1));
  EXPECT_EQ(0, pollex::sSetVolume(h, 1, 5));
  // One line from the read and one from the write. Setting still answers 0, so the log is the only
  // sign that nothing was changed.
  EXPECT_EQ(2, log.Count("GetLineInfo Error"));

  // The lines exist here, but reading and writing them fail. The callers again get 0, and each
  // failure is logged once under its own text.
  plat::FakeVolumeCard broken = Onboard();
  broken.readError = -5;
  broken.writeError = -5;
  plat::FakeMixerElements b({broken});
  EXPECT_EQ(0, pollex::sGetVolume(b, 0));
  EXPECT_EQ(0, pollex::sSetVolume(b, 0, 5));
  EXPECT_EQ(1, log.Count("GetControlDetails Error"));
  EXPECT_EQ(1, log.Count("SetControlDetails Error"));
}

// The edge cases of the recording-device list, as a table.
TEST(PollexDevices, AudioDrvListEdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::string> waveIn;
    std::vector<plat::FakeVolumeCard> cards;
    Integer devices, inputs;
  };
  // A card with all its elements that cannot be opened must count the same as no card at all.
  plat::FakeVolumeCard deaf = Onboard();
  deaf.opens = false;
  // The list needs both a recording device and a card that opens; if either is missing, both
  // counts are 0. Onboard gives three inputs (Mic, Line, Capture), and the headset's microphone
  // counts although it has only a switch.
  const Case cases[] = {
      {"two devices, onboard card", {"Built-in", "USB Mic"}, {Onboard()}, 2, 3},
      {"headset microphone without fader", {"Headset"}, {Headset()}, 1, 1},
      {"no recording device", {}, {Onboard()}, 0, 0},
      {"no card", {"Built-in"}, {}, 0, 0},
      {"card that cannot be opened", {"Built-in"}, {deaf}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIntf<TDShowAudioDrvList> l(new TDShowAudioDrvList(c.waveIn, Mixer(c.cards)));
    EXPECT_EQ(c.devices, l->GetDeviceCount());
    EXPECT_EQ(c.inputs, l->GetInputCount());
    // A text that shows whether the call wrote anything: a ready list empties the name for a bad
    // index, a list that is not ready leaves it alone.
    Tv4Strings name = "unchanged";
    l->GetDeviceName(c.devices, name);
    EXPECT_EQ(-1, l->GetDeviceID(c.devices)) << "index = count";
    if (c.devices > 0) {
      EXPECT_STREQ("", name) << "index = count";
      EXPECT_EQ(c.devices - 1, l->GetDeviceID(c.devices - 1));
      l->GetDeviceName(0, name);
      EXPECT_STREQ(c.waveIn[0].c_str(), name);
    } else {
      EXPECT_STREQ("unchanged", name) << "not ready: the name is left";
      EXPECT_EQ(0, l->GetSpeakerVolume());
      EXPECT_EQ(0.0, l->GetInputLevel(0));
      EXPECT_FALSE(l->GetInputEnabled(0));
      // On a list that is not ready the setters must simply return; there is no card whose state
      // could be checked afterwards.
      l->SetSpeakerVolume(1000);
      l->SetInputEnabled(0, true);
    }
  }
}

TEST(PollexDevices, AudioDrvListControlsTheFirstCardsInputs) {
  auto owned = Mixer({Onboard()});
  // The list takes over the mixer, so this pointer is for looking at the card's state and is good
  // only while l lives.
  plat::FakeMixerElements* m = owned.get();
  TIntf<TDShowAudioDrvList> l(new TDShowAudioDrvList({"Built-in"}, std::move(owned)));
  ASSERT_EQ(3, l->GetInputCount());
  Tv4Strings name;
  l->GetInputName(2, name);
  EXPECT_STREQ("Capture", name);
  l->GetInputName(3, name);
  EXPECT_STREQ("", name);

  EXPECT_FALSE(l->GetInputEnabled(0));
  l->SetInputEnabled(0, true);
  // Input 0 is the Mic, which is element 2 of the card: Master and PCM before it are playback
  // elements and get no input number.
  EXPECT_TRUE(m->State()[0].switches[2]);
  EXPECT_TRUE(l->GetInputEnabled(0));

  // Levels run from 0.0 to 1.0 over the element's own range: -20 + 0.5 * 60 = 10.
  l->SetInputLevel(2, 0.5);
  EXPECT_EQ(10, m->State()[0].capture[4]) << "-20..40 at half";
  EXPECT_DOUBLE_EQ(0.5, l->GetInputLevel(2));
  l->SetInputLevel(1, 7.0);
  EXPECT_EQ(31, m->State()[0].capture[3]) << "clamped to 1.0";

  l->SetSpeakerVolume(0);
  EXPECT_EQ(0, m->State()[0].playback[0]);
  EXPECT_EQ(0, l->GetSpeakerVolume());
}

TEST(PollexDevices, AudioDrvList2FindsTheMixersOfEachLine) {
  struct Case {
    const char* what;
    std::vector<plat::FakeVolumeCard> cards;
    Integer speaker, mic, line;
    TsLineType micType;
  };
  // A card without any recording element, so the search for the microphone has to go on to the
  // next card.
  plat::FakeVolumeCard speakersOnly;
  speakersOnly.name = "HDMI";
  speakersOnly.elements = {Playback("Master", 87)};
  // A microphone without a fader gives its mixer, but the line type stays WaveInDest, as it does
  // with no mixer at all. In the last case the headset on mixer 0 gives way to the onboard card on
  // mixer 1, whose microphone has a fader.
  const Case cases[] = {
      {"no mixer", {}, -1, -1, -1, TsLineType::WaveInDest},
      {"onboard", {Onboard()}, 0, 0, 0, TsLineType::MicSource},
      {"microphone without fader", {speakersOnly, Headset()}, 0, 1, -1, TsLineType::WaveInDest},
      {"the first fader settles it", {Headset(), Onboard()}, 1, 1, 1, TsLineType::MicSource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIntf<TAudioDrvList> l(new TAudioDrvList(Mixer(c.cards)));
    EXPECT_EQ(Integer(c.cards.size()), l->GetMixerCount());
    EXPECT_EQ(c.speaker, l->GetSpeakerMixer());
    EXPECT_EQ(c.mic, l->GetMicMixer());
    EXPECT_EQ(c.line, l->GetLineMixer());
    EXPECT_EQ(c.micType, l->MicLineType());
  }
}

TEST(PollexDevices, AudioDrvList2VolumeOfTheChosenLine) {
  // The headset is mixer 0 and the onboard card mixer 1, so the first index into State() below is
  // 1.
  auto owned = Mixer({Headset(), Onboard()});
  plat::FakeMixerElements* m = owned.get();
  TIntf<TAudioDrvList> l(new TAudioDrvList(std::move(owned)));
  char name[64] = "x";

  // Mixer 0, the microphone source: the headset's, with no fader.
  EXPECT_EQ(0, l->GetMixer());
  EXPECT_FALSE(l->IsInactive());
  EXPECT_EQ(1, l->GetLineName(name));
  EXPECT_STREQ("Mic", name);
  // Without a fader there is nothing to set, and the volume still reads 0 afterwards.
  l->SetVolume(1000);
  EXPECT_EQ(0, l->GetVolume());

  l->SetMixer(1);
  // Kinds are numbered differently from the lines of sGetVolume and sSetVolume: here 2 is the
  // speaker line and 1 the line input, while there 0 is the speakers and 2 the wave output.
  l->SetLineKind(2);
  EXPECT_EQ(2, l->GetLineKind());
  l->SetVolume(65535);
  EXPECT_EQ(31, m->State()[1].playback[0]);
  EXPECT_EQ(65535, l->GetVolume());
  l->GetLineName(name);
  EXPECT_STREQ("Master", name);

  l->SetLineKind(1);
  l->SetVolume(0);
  EXPECT_EQ(0, m->State()[1].capture[3]);
  l->GetLineName(name);
  EXPECT_STREQ("Line", name);

  l->SetLineKind(9);
  EXPECT_EQ(9, l->GetLineKind()) << "only stored";
  // An unknown kind leaves the line chosen before in use. The comma makes the call run first, so
  // name is filled again before it is compared.
  EXPECT_STREQ("Line", (l->GetLineName(name), name));

  // Only mixers 0 and 1 exist. The list then reads volume 0, ignores a new volume and gives an
  // empty name, though GetLineName still answers 1.
  l->SetMixer(5);
  EXPECT_TRUE(l->IsInactive());
  EXPECT_EQ(0, l->GetVolume());
  l->SetVolume(1);
  EXPECT_EQ(1, l->GetLineName(name));
  EXPECT_STREQ("", name);
}

// The same objects on ALSA's simple mixer, over the fake card plugin; the
// values are read back through ALSA's control interface.
TEST(PollexDevices, VolumesThroughAlsa) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char dir[] = "/tmp/pollex_mixer_XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(dir));
  testalsa::FakeCard card;
  card.device = "pollexA";
  card.name = "Fake Onboard";
  card.switches = {"Mic"};
  card.volumes = {"Master", "PCM"};
  card.captureVolumes = {"Mic"};
  // Comes before the first mixer object is made, so that ALSA offers the fake card by then.
  testalsa::UseFakeCards(dir, {card});

  auto m = plat::MakeAlsaMixerElements();
  EXPECT_EQ(0, pollex::sSetVolume(*m, 0, 65535));
  EXPECT_EQ(31, testalsa::ReadControl("pollexA", "Master Playback Volume"));
  EXPECT_EQ(31, testalsa::ReadControl("pollexA", "Master Playback Volume", 1)) << "every channel";
  EXPECT_EQ(0, pollex::sSetVolume(*m, 2, 32768));
  // The PCM element runs over 0..31 on this card, not 0..255 as on the table card, so half volume
  // is 16.
  EXPECT_EQ(16, testalsa::ReadControl("pollexA", "PCM Playback Volume"));
  // Changed behind the mixer object's back. The 0 read next shows that the volume comes from the
  // card and is not remembered from the earlier 65535.
  ASSERT_EQ(0, testalsa::WriteControl("pollexA", "Master Playback Volume", 0));
  EXPECT_EQ(0, pollex::sGetVolume(*m, 0));
  EXPECT_EQ(pollex::RawToVolume(16, 0, 31), pollex::sGetVolume(*m, 2)) << "16 of 31, read back";

  TIntf<TDShowAudioDrvList> l(new TDShowAudioDrvList({"Built-in"}, plat::MakeAlsaMixerElements()));
  ASSERT_EQ(1, l->GetInputCount());
  Tv4Strings name;
  l->GetInputName(0, name);
  EXPECT_STREQ("Mic", name);
  l->SetInputEnabled(0, true);
  EXPECT_EQ(1, testalsa::ReadControl("pollexA", "Mic Capture Switch"));
  l->SetInputLevel(0, 1.0);
  EXPECT_EQ(31, testalsa::ReadControl("pollexA", "Mic Capture Volume"));

  TIntf<TAudioDrvList> l2(new TAudioDrvList(plat::MakeAlsaMixerElements()));
  EXPECT_EQ(1, l2->GetMixerCount());
  EXPECT_EQ(0, l2->GetSpeakerMixer());
  EXPECT_EQ(0, l2->GetMicMixer());
  EXPECT_EQ(-1, l2->GetLineMixer());
  EXPECT_EQ(TsLineType::MicSource, l2->MicLineType());
  // No line was chosen, so this goes to the microphone of mixer 0. Its level was set to 31 just
  // before, which makes the 0 a real change.
  l2->SetVolume(0);
  EXPECT_EQ(0, testalsa::ReadControl("pollexA", "Mic Capture Volume"));
  std::filesystem::remove_all(dir);
}

TEST(PollexDevices, VideoDrvListIsTheCameraList) {
  v4l2script::ScriptedIo io;
  // Made before the camera is added, and not asked again later; a second list is made once the
  // camera is there.
  TIntf<pollex::TDShowVideoDrvList> empty(new pollex::TDShowVideoDrvList());
  EXPECT_EQ(0, empty->GetCount()) << "no camera";
  v4l2script::Node a;
  a.path = "/dev/video0";
  a.card = "USB2.0 Camera";
  io.AddNode(a);
  TIntf<pollex::TDShowVideoDrvList> l(new pollex::TDShowVideoDrvList());
  ASSERT_EQ(1, l->GetCount());
  // Starts with a text of its own, so that a call that wrote nothing would not pass.
  Tv4Strings name = "x";
  l->GetName(0, name);
  EXPECT_STREQ("USB2.0 Camera", name);
  l->GetName(1, name);
  EXPECT_STREQ("", name) << "index = count";
}

}  // namespace
