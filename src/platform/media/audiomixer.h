// The sound card's mixer, as far as choosing what the card records.
//
// The recording-source selection thinks in the terms of a desktop mixer:
// mixer devices, each with a recording line whose source connections can be
// made the recording source and muted. On ALSA these are, here and nowhere
// else:
//   mixer device      = a sound card ("hw:N"), or each control device named
//                       by the setting DUNSO_MIXER_DEVICES (comma-separated
//                       ALSA control names, used in place of the cards)
//   recording line    = the card's capture side; a card has one when it has a
//                       capture-source enumeration or an element with a
//                       capture switch
//   connection        = an item of the card's first capture-source
//                       enumeration; on a card without one, an element with a
//                       capture switch
//   source selector   = a capture-source enumeration: an enumerated mixer
//                       control named "Capture Source" or "Input Source", or
//                       ending in " Capture Source", " Input Source" or
//                       " Capture Enum"
//   mute switch       = the capture switch of the element named exactly like
//                       the connection (a boolean control "<name> Capture
//                       Switch"; the plain "Capture Switch" is the element
//                       "Capture"); mute on = capture off
//   answer to a mute setting = 0, or the negative ALSA error code
//
// MixerBackend is the raw access (cards, their enumerations and switches);
// RecordingLine applies the mapping above on any backend. FakeMixer is a
// table of cards that records every change, for tests of the logic above it.
// None of these objects is thread-safe: one owner calls them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {

struct MixerSelector {
  std::string name;                // the control's name
  std::vector<std::string> items;  // UTF-8, in the card's order
};

class MixerBackend {
 public:
  virtual ~MixerBackend() = default;
  // Names (UTF-8) of the mixer devices, in their order.
  virtual std::vector<std::string> Cards() = 0;
  // Makes `card` the card of the calls below and reads its controls; false
  // when it cannot be opened.
  virtual bool OpenCard(int card) = 0;
  virtual const std::vector<MixerSelector>& Selectors() const = 0;
  // Element names of the capture switches, in the card's order.
  virtual const std::vector<std::string>& CaptureSwitches() const = 0;
  // 0, or a negative error.
  virtual int SetSelector(int selector, int item) = 0;
  virtual int GetSelector(int selector, int& item) = 0;
  virtual int GetCaptureSwitch(int sw, bool& on) = 0;
  virtual int SetCaptureSwitch(int sw, bool on) = 0;
};

// The ALSA backend (library plat_mixer).
std::unique_ptr<MixerBackend> MakeAlsaMixer();

// The recording line of one card, through the mapping above.
class RecordingLine {
 public:
  explicit RecordingLine(MixerBackend& backend) : m_(backend) {}
  // Opens the card; false when it cannot be opened or has no capture side.
  bool Open(int card);
  bool IsOpen() const { return open_; }
  // Connection names (UTF-8), in the card's order.
  const std::vector<std::string>& Connections() const { return connections_; }
  // Selects the connection in the first source selector whose items include
  // it. 0, or a negative error; -1 when no selector has it.
  int MakeSource(int connection);
  // Identifier (> 0) of the connection's mute switch, or -1 without one.
  int MuteSwitch(int connection) const;
  // Sets a mute switch found by MuteSwitch: 0, or a negative error.
  int SetMute(int muteSwitch, bool mute);

 private:
  MixerBackend& m_;
  bool open_ = false;
  std::vector<std::string> connections_;
};

// A table of cards for tests. Every change is appended to Changes() as one
// line: "<card>: <selector> = <item>" or "<card>: <switch> capture on|off".
struct FakeMixerCard {
  std::string name;
  std::vector<MixerSelector> selectors;
  struct Switch {
    std::string name;
    bool on = false;
    int error = 0;  // when negative, setting it fails with this answer
  };
  std::vector<Switch> switches;
  std::vector<int> selected;  // current item of each selector
  bool opens = true;          // false: OpenCard fails
};

class FakeMixer : public MixerBackend {
 public:
  explicit FakeMixer(std::vector<FakeMixerCard> cards);
  std::vector<std::string> Cards() override;
  bool OpenCard(int card) override;
  const std::vector<MixerSelector>& Selectors() const override;
  const std::vector<std::string>& CaptureSwitches() const override { return switchNames_; }
  int SetSelector(int selector, int item) override;
  int GetSelector(int selector, int& item) override;
  int GetCaptureSwitch(int sw, bool& on) override;
  int SetCaptureSwitch(int sw, bool on) override;

  const std::vector<FakeMixerCard>& State() const { return cards_; }
  const std::vector<std::string>& Changes() const { return changes_; }

 private:
  std::vector<FakeMixerCard> cards_;
  int card_ = -1;
  std::vector<std::string> switchNames_;
  std::vector<std::string> changes_;
};

// ----- Volume elements -------------------------------------------------------
//
// The volumes of a card, as ALSA's simple mixer shows them: elements such as
// "Master", "PCM", "Mic" or "Capture", each with a playback volume, a
// capture volume and a capture switch where the card has them. The mixer
// devices are the same as above (the cards, or DUNSO_MIXER_DEVICES).
struct MixerElement {
  std::string name;  // UTF-8
  bool playbackVolume = false;
  bool captureVolume = false;
  bool captureSwitch = false;
  long playbackMin = 0, playbackMax = 0;
  long captureMin = 0, captureMax = 0;
};

class MixerElements {
 public:
  virtual ~MixerElements() = default;
  virtual std::vector<std::string> Cards() = 0;
  // Makes `card` the card of the calls below and reads its elements; false
  // when it cannot be opened.
  virtual bool OpenCard(int card) = 0;
  virtual const std::vector<MixerElement>& Elements() const = 0;
  // Raw volume of the first channel (capture side when `capture`); 0, or a
  // negative error.
  virtual int GetVolume(int element, bool capture, long& value) = 0;
  // Sets every channel; 0, or a negative error.
  virtual int SetVolume(int element, bool capture, long value) = 0;
  virtual int GetCaptureSwitch(int element, bool& on) = 0;
  virtual int SetCaptureSwitch(int element, bool on) = 0;
};

// The ALSA simple mixer (library plat_mixer).
std::unique_ptr<MixerElements> MakeAlsaMixerElements();

// A table of cards for tests; values live in the table.
struct FakeVolumeCard {
  std::string name;
  std::vector<MixerElement> elements;
  std::vector<long> playback;  // current raw values, one per element
  std::vector<long> capture;
  std::vector<bool> switches;
  bool opens = true;       // false: OpenCard fails
  int readError = 0;       // when negative, every read fails with it
  int writeError = 0;      // when negative, every write fails with it
};

class FakeMixerElements : public MixerElements {
 public:
  explicit FakeMixerElements(std::vector<FakeVolumeCard> cards);
  std::vector<std::string> Cards() override;
  bool OpenCard(int card) override;
  const std::vector<MixerElement>& Elements() const override;
  int GetVolume(int element, bool capture, long& value) override;
  int SetVolume(int element, bool capture, long value) override;
  int GetCaptureSwitch(int element, bool& on) override;
  int SetCaptureSwitch(int element, bool on) override;

  const std::vector<FakeVolumeCard>& State() const { return cards_; }

 private:
  FakeVolumeCard* Open() { return card_ < 0 ? nullptr : &cards_[std::size_t(card_)]; }
  bool Valid(int element) const;

  std::vector<FakeVolumeCard> cards_;
  int card_ = -1;
};

}  // namespace plat
