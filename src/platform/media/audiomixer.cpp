/*
 * Turns a card's enumerations and capture switches into a recording line, and supplies two
 * in-memory backends for tests. RecordingLine copies the connection names when a card opens; later
 * calls turn an index into its name and look that name up again in the backend's lists. It
 * therefore relies on the backend still having the same card open. The fakes keep their cards in a
 * table: OpenCard picks the entry that the later calls read and change, and a refused call answers
 * with a negative error and leaves the table alone.
 */
#include "audiomixer.h"

#include <cerrno>
#include <utility>

namespace plat {

// ----- RecordingLine ----------------------------------------------------------

bool RecordingLine::Open(int card) {
  // Cleared before the backend is asked, so a failed open leaves the line closed and without the
  // previous card's connections.
  open_ = false;
  connections_.clear();
  if (!m_.OpenCard(card)) return false;
  const auto& selectors = m_.Selectors();
  if (!selectors.empty())
    connections_ = selectors.front().items;
  else
    connections_ = m_.CaptureSwitches();
  // Either kind of control makes a capture side. A card whose first selector has no items still
  // opens, with an empty connection list.
  open_ = !selectors.empty() || !m_.CaptureSwitches().empty();
  return open_;
}

// Goes by name, not by index: with a first selector of "Mic" and "Line", connection 1 becomes
// "Line" and ends in SetSelector(0, 1). If a name occurs twice, the first match wins.
int RecordingLine::MakeSource(int connection) {
  if (!open_ || connection < 0 || std::size_t(connection) >= connections_.size()) return -EINVAL;
  const std::string& name = connections_[std::size_t(connection)];
  const auto& selectors = m_.Selectors();
  for (std::size_t s = 0; s < selectors.size(); ++s) {
    const auto& items = selectors[s].items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) return m_.SetSelector(int(s), int(i));
  }
  // Reached on a card without selectors, where the connections are switch names and there is
  // nothing to select.
  return -1;
}

// The identifier is the switch's index plus one, which keeps it above 0. With switches "Mic" and
// "Capture", the connection "Capture" gets 2. The name must match exactly.
int RecordingLine::MuteSwitch(int connection) const {
  if (!open_ || connection < 0 || std::size_t(connection) >= connections_.size()) return -1;
  const std::string& name = connections_[std::size_t(connection)];
  const auto& switches = m_.CaptureSwitches();
  for (std::size_t i = 0; i < switches.size(); ++i)
    if (switches[i] == name) return int(i) + 1;
  return -1;
}

// Identifiers start at 1, so the list's size is itself a valid one, and 1 is taken off again to
// get the backend's index.
int RecordingLine::SetMute(int muteSwitch, bool mute) {
  if (!open_ || muteSwitch < 1 || std::size_t(muteSwitch) > m_.CaptureSwitches().size())
    return -EINVAL;
  // The backend's switch says whether the element captures, so muting turns it off.
  return m_.SetCaptureSwitch(muteSwitch - 1, !mute);
}

// ----- FakeMixer ----------------------------------------------------------------

FakeMixer::FakeMixer(std::vector<FakeMixerCard> cards) : cards_(std::move(cards)) {
  // Gives each selector a current item, 0 where the table named none, so SetSelector and
  // GetSelector can index selected by selector.
  for (auto& c : cards_) c.selected.resize(c.selectors.size(), 0);
}

std::vector<std::string> FakeMixer::Cards() {
  std::vector<std::string> names;
  for (const auto& c : cards_) names.push_back(c.name);
  return names;
}

bool FakeMixer::OpenCard(int card) {
  // No card is open until the checks below pass, so after a failed open the selector and switch
  // calls answer -ENODEV.
  card_ = -1;
  switchNames_.clear();
  if (card < 0 || std::size_t(card) >= cards_.size() || !cards_[std::size_t(card)].opens)
    return false;
  card_ = card;
  // The interface returns a reference to a list of plain names, while the table holds whole Switch
  // entries; hence this separate copy.
  for (const auto& s : cards_[std::size_t(card)].switches) switchNames_.push_back(s.name);
  return true;
}

const std::vector<MixerSelector>& FakeMixer::Selectors() const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::vector<MixerSelector> none;
  return card_ < 0 ? none : cards_[std::size_t(card_)].selectors;
}

int FakeMixer::SetSelector(int selector, int item) {
  if (card_ < 0) return -ENODEV;
  FakeMixerCard& c = cards_[std::size_t(card_)];
  if (selector < 0 || std::size_t(selector) >= c.selectors.size()) return -EINVAL;
  const auto& items = c.selectors[std::size_t(selector)].items;
  if (item < 0 || std::size_t(item) >= items.size()) return -EINVAL;
  c.selected[std::size_t(selector)] = item;
  // Logged even when the item was already selected, so the log shows calls and not only
  // differences.
  changes_.push_back(c.name + ": " + c.selectors[std::size_t(selector)].name + " = " +
                     items[std::size_t(item)]);
  return 0;
}

int FakeMixer::GetSelector(int selector, int& item) {
  if (card_ < 0) return -ENODEV;
  const FakeMixerCard& c = cards_[std::size_t(card_)];
  if (selector < 0 || std::size_t(selector) >= c.selected.size()) return -EINVAL;
  item = c.selected[std::size_t(selector)];
  return 0;
}

int FakeMixer::GetCaptureSwitch(int sw, bool& on) {
  if (card_ < 0) return -ENODEV;
  const FakeMixerCard& c = cards_[std::size_t(card_)];
  if (sw < 0 || std::size_t(sw) >= c.switches.size()) return -EINVAL;
  on = c.switches[std::size_t(sw)].on;
  return 0;
}

int FakeMixer::SetCaptureSwitch(int sw, bool on) {
  if (card_ < 0) return -ENODEV;
  FakeMixerCard& c = cards_[std::size_t(card_)];
  if (sw < 0 || std::size_t(sw) >= c.switches.size()) return -EINVAL;
  auto& s = c.switches[std::size_t(sw)];
  // A switch set up to fail keeps its state and adds nothing to the change log.
  if (s.error < 0) return s.error;
  s.on = on;
  changes_.push_back(c.name + ": " + s.name + " capture " + (on ? "on" : "off"));
  return 0;
}

// ----- FakeMixerElements --------------------------------------------------------

FakeMixerElements::FakeMixerElements(std::vector<FakeVolumeCard> cards) : cards_(std::move(cards)) {
  // Brings the value lists to one entry per element, padded with 0 or false. Valid checks an index
  // against elements only, so the other three lists must be as long.
  for (FakeVolumeCard& c : cards_) {
    c.playback.resize(c.elements.size(), 0);
    c.capture.resize(c.elements.size(), 0);
    c.switches.resize(c.elements.size(), false);
  }
}

std::vector<std::string> FakeMixerElements::Cards() {
  std::vector<std::string> names;
  for (const FakeVolumeCard& c : cards_) names.push_back(c.name);
  return names;
}

bool FakeMixerElements::OpenCard(int card) {
  card_ = -1;
  if (card < 0 || std::size_t(card) >= cards_.size() || !cards_[std::size_t(card)].opens) return false;
  card_ = card;
  return true;
}

const std::vector<MixerElement>& FakeMixerElements::Elements() const {
  static const std::vector<MixerElement> none;
  return card_ < 0 ? none : cards_[std::size_t(card_)].elements;
}

// Also false while no card is open. Callers test it first, because Open() is null then; the answer
// in that case is -EINVAL, not the -ENODEV of FakeMixer.
bool FakeMixerElements::Valid(int element) const {
  return card_ >= 0 && element >= 0 && std::size_t(element) < cards_[std::size_t(card_)].elements.size();
}

int FakeMixerElements::GetVolume(int element, bool capture, long& value) {
  if (!Valid(element)) return -EINVAL;
  FakeVolumeCard& c = *Open();
  const MixerElement& e = c.elements[std::size_t(element)];
  // An element may have a volume on one side only; asking for the side it lacks is an error,
  // checked before the card's own readError.
  if (!(capture ? e.captureVolume : e.playbackVolume)) return -EINVAL;
  if (c.readError < 0) return c.readError;
  value = (capture ? c.capture : c.playback)[std::size_t(element)];
  return 0;
}

int FakeMixerElements::SetVolume(int element, bool capture, long value) {
  if (!Valid(element)) return -EINVAL;
  FakeVolumeCard& c = *Open();
  const MixerElement& e = c.elements[std::size_t(element)];
  if (!(capture ? e.captureVolume : e.playbackVolume)) return -EINVAL;
  // A failing write leaves the stored value as it was, so State() shows only the writes that
  // succeeded.
  if (c.writeError < 0) return c.writeError;
  (capture ? c.capture : c.playback)[std::size_t(element)] = value;
  return 0;
}

int FakeMixerElements::GetCaptureSwitch(int element, bool& on) {
  // The order matters: Valid rules out a null Open() and an index past the end before the element
  // is looked at.
  if (!Valid(element) || !Open()->elements[std::size_t(element)].captureSwitch) return -EINVAL;
  if (Open()->readError < 0) return Open()->readError;
  on = Open()->switches[std::size_t(element)];
  return 0;
}

int FakeMixerElements::SetCaptureSwitch(int element, bool on) {
  if (!Valid(element) || !Open()->elements[std::size_t(element)].captureSwitch) return -EINVAL;
  if (Open()->writeError < 0) return Open()->writeError;
  Open()->switches[std::size_t(element)] = on;
  return 0;
}

}  // namespace plat
