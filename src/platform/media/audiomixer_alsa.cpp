// ALSA backend of the mixer: the card controls read through the control
// interface (not the simple mixer, which splits a "Capture Source"
// enumeration into pseudo switches and hides it).
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <string_view>

#include "audiomixer.h"
#include "lazylib.h"
#include "log.h"

namespace plat {

namespace {

// ALSA is opened with the first mixer, not at start.
constinit LazyLibrary g_alsa("libasound.so.2");
// The ALSA functions used below, each tied to g_alsa. The code calls g_alsa.Open() and checks its
// answer before it first uses one of them.
PLAT_LAZY_FUNCTION(g_alsa, snd_card_next);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_card_info);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_card_info_get_name);
// The _sizeof functions are not called by name below: ALSA's _alloca macros use them to size their
// stack buffers.
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_card_info_sizeof);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_close);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_clear);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_get_count);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_get_item_name);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_get_items);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_get_numid);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_get_type);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_set_item);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_set_numid);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_info_sizeof);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_alloc_space);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_free_space);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_get_count);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_get_interface);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_get_name);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_get_numid);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_get_used);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_list_sizeof);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_read);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_clear);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_get_boolean);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_get_enumerated);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_set_boolean);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_set_enumerated);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_set_numid);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_value_sizeof);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_elem_write);
PLAT_LAZY_FUNCTION(g_alsa, snd_ctl_open);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_attach);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_close);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_elem_next);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_first_elem);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_handle_events);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_load);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_open);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_capture_switch);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_capture_volume);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_capture_volume_range);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_name);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_playback_volume);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_get_playback_volume_range);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_has_capture_switch);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_has_capture_volume);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_has_playback_volume);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_is_active);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_register);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_set_capture_switch_all);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_set_capture_volume_all);
PLAT_LAZY_FUNCTION(g_alsa, snd_mixer_selem_set_playback_volume_all);
PLAT_LAZY_FUNCTION(g_alsa, snd_strerror);

// The length is compared first, since the subtraction would wrap around on a string shorter than
// the tail.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The tails begin with a blank, so a prefix must be a separate word: "Front Input Source" counts,
// "FrontInput Source" does not.
bool IsSourceSelector(std::string_view name) {
  return name == "Capture Source" || name == "Input Source" || EndsWith(name, " Capture Source") ||
         EndsWith(name, " Input Source") || EndsWith(name, " Capture Enum");
}

// "Mic Capture Switch" -> "Mic"; "Capture Switch" -> "Capture"; else "".
std::string CaptureSwitchElement(std::string_view name) {
  if (name == "Capture Switch") return "Capture";
  // With its leading blank the tail has 15 characters, so "Mic Capture Switch" with 18 keeps the
  // first 3.
  constexpr std::string_view tail = " Capture Switch";
  if (EndsWith(name, tail) && name.size() > tail.size())
    return std::string(name.substr(0, name.size() - tail.size()));
  // An empty answer tells ReadControls to pass over the control, as for "Mic Playback Switch".
  return {};
}

// ALSA names of the mixer devices: DUNSO_MIXER_DEVICES, else "hw:N" of
// every card.
std::vector<std::string> MixerDevices() {
  std::vector<std::string> devices;
  const char* setting = std::getenv("DUNSO_MIXER_DEVICES");
  // An empty setting counts as none and the cards are listed. A setting made only of commas does
  // not: it gives an empty device list.
  if (setting && *setting) {
    std::string_view rest(setting);
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view one = rest.substr(0, comma);
      // Empty pieces are dropped, so "hw:0,,hw:1" gives two devices.
      if (!one.empty()) devices.emplace_back(one);
      // Without the test for npos, adding 1 would wrap to 0 and the last piece would be read again
      // without end.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  } else if (g_alsa.Open()) {
    // -1 asks ALSA for the first card, and ALSA hands back -1 after the last. Card numbers can
    // have gaps: with cards 0 and 2, list index 1 stands for "hw:2".
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) devices.push_back("hw:" + std::to_string(card));
  }
  return devices;
}

// Always gives a name to show: the ALSA device name stands in when the library or the device does
// not open, or the card reports no name. A device that cannot be opened thus stays in the list and
// the indexes keep matching.
std::string CardName(const std::string& dev) {
  snd_ctl_t* ctl = nullptr;
  std::string name = dev;
  if (!g_alsa.Open() || snd_ctl_open(&ctl, dev.c_str(), 0) < 0) return name;
  snd_ctl_card_info_t* info;
  // Memory from the stack of this call, so nothing frees it; the name is copied into a string
  // before it goes.
  snd_ctl_card_info_alloca(&info);
  if (snd_ctl_card_info(ctl, info) == 0) {
    const char* n = snd_ctl_card_info_get_name(info);
    if (n && *n) name = n;
  }
  snd_ctl_close(ctl);
  return name;
}

// The mixer devices as last listed (listed on first use).
class MixerDeviceList {
 public:
  // Lists them again; their card names.
  std::vector<std::string> Names() {
    // The device list is replaced as a whole, so a card index refers to the latest listing. A
    // pointer returned by At is good only until the next one.
    devices_ = MixerDevices();
    listed_ = true;
    std::vector<std::string> names;
    for (const std::string& dev : devices_) names.push_back(CardName(dev));
    return names;
  }
  // ALSA name of device `card`, or nullptr.
  const std::string* At(int card) {
    // Called for filling devices_; the names are not needed here. This lets OpenCard work without
    // an earlier Cards call.
    if (!listed_) Names();
    return card < 0 || std::size_t(card) >= devices_.size() ? nullptr : &devices_[std::size_t(card)];
  }

 private:
  std::vector<std::string> devices_;
  bool listed_ = false;
};

// What is needed to reach a control again after the listing: its numeric id, and how many values a
// write has to fill.
struct Control {
  unsigned numid = 0;
  unsigned count = 0;  // values (channels) of the control
};

// Reads a card's controls once, at OpenCard, and serves the lists from memory, while selector and
// switch values are read from the card on each call. The lists come in pairs: selectors_ with
// selectorCtls_, switchNames_ with switchCtls_. An index into the first of a pair finds the
// control in the second, so both must grow and be cleared together.
class AlsaMixer final : public MixerBackend {
 public:
  ~AlsaMixer() override { CloseCard(); }

  std::vector<std::string> Cards() override { return devices_.Names(); }

  bool OpenCard(int card) override {
    // The old card goes first, so that any failure below leaves no handle and empty lists, not the
    // controls of the previous card.
    CloseCard();
    const std::string* found = devices_.At(card);
    if (!found) return false;
    const std::string& dev = *found;
    if (!g_alsa.Open()) return false;
    int err = snd_ctl_open(&ctl_, dev.c_str(), 0);
    if (err < 0) {
      // CloseCard and the -ENODEV checks go by this pointer, so it must be null after a failed
      // open.
      ctl_ = nullptr;
      LogLine("mixer: cannot open " + dev + ": " + snd_strerror(err));
      return false;
    }
    // A failure to read the controls is not reported here: the card counts as open with whatever
    // lists were filled. With both empty, RecordingLine::Open answers false.
    ReadControls();
    return true;
  }

  const std::vector<MixerSelector>& Selectors() const override { return selectors_; }
  const std::vector<std::string>& CaptureSwitches() const override { return switchNames_; }

  int SetSelector(int selector, int item) override {
    if (!ctl_) return -ENODEV;
    if (selector < 0 || std::size_t(selector) >= selectors_.size()) return -EINVAL;
    if (item < 0 || std::size_t(item) >= selectors_[std::size_t(selector)].items.size())
      return -EINVAL;
    const Control& c = selectorCtls_[std::size_t(selector)];
    // Each value of the control gets the same item, so a source with separate left and right
    // values switches both.
    return Write(c, [&](snd_ctl_elem_value_t* v, unsigned i) {
      snd_ctl_elem_value_set_enumerated(v, i, unsigned(item));
    });
  }

  int GetSelector(int selector, int& item) override {
    if (!ctl_) return -ENODEV;
    if (selector < 0 || std::size_t(selector) >= selectors_.size()) return -EINVAL;
    snd_ctl_elem_value_t* v;
    snd_ctl_elem_value_alloca(&v);
    const int err = Read(selectorCtls_[std::size_t(selector)], v);
    if (err < 0) return err;
    // Only the first value is reported, which stands for all of them after a SetSelector.
    item = int(snd_ctl_elem_value_get_enumerated(v, 0));
    return 0;
  }

  int GetCaptureSwitch(int sw, bool& on) override {
    if (!ctl_) return -ENODEV;
    if (sw < 0 || std::size_t(sw) >= switchCtls_.size()) return -EINVAL;
    const Control& c = switchCtls_[std::size_t(sw)];
    snd_ctl_elem_value_t* v;
    snd_ctl_elem_value_alloca(&v);
    const int err = Read(c, v);
    if (err < 0) return err;
    // The switch counts as on when at least one channel captures: left off and right on gives
    // true.
    on = false;
    for (unsigned i = 0; i < c.count; ++i) on = on || snd_ctl_elem_value_get_boolean(v, i);
    return 0;
  }

  int SetCaptureSwitch(int sw, bool on) override {
    if (!ctl_) return -ENODEV;
    if (sw < 0 || std::size_t(sw) >= switchCtls_.size()) return -EINVAL;
    // Sets all channels alike, so after a successful "off" no channel is left that would make
    // GetCaptureSwitch answer true.
    return Write(switchCtls_[std::size_t(sw)], [&](snd_ctl_elem_value_t* v, unsigned i) {
      snd_ctl_elem_value_set_boolean(v, i, on ? 1 : 0);
    });
  }

 private:

  // Can be called with no card open, as OpenCard does the first time.
  void CloseCard() {
    if (ctl_) snd_ctl_close(ctl_);
    ctl_ = nullptr;
    selectors_.clear();
    selectorCtls_.clear();
    switchNames_.clear();
    switchCtls_.clear();
  }

  // Lists the controls in two rounds: the first call has no room for entries and only yields their
  // number, the second fills the space allocated for that many. Each mixer control is then queried
  // by its id and sorted by type and name into a selector, a capture switch or neither.
  void ReadControls() {
    snd_ctl_elem_list_t* list;
    snd_ctl_elem_list_alloca(&list);
    if (snd_ctl_elem_list(ctl_, list) < 0) return;
    const unsigned count = snd_ctl_elem_list_get_count(list);
    // Returning here leaks nothing, as no space has been allocated yet.
    if (count == 0 || snd_ctl_elem_list_alloc_space(list, count) < 0) return;
    if (snd_ctl_elem_list(ctl_, list) == 0) {
      snd_ctl_elem_info_t* info;
      snd_ctl_elem_info_alloca(&info);
      // The number of entries actually filled in, which can differ from the count of the first
      // round if controls came or went in between.
      const unsigned used = snd_ctl_elem_list_get_used(list);
      for (unsigned i = 0; i < used; ++i) {
        // Controls of other interfaces, such as PCM or card controls, are not part of the mixer.
        if (snd_ctl_elem_list_get_interface(list, i) != SND_CTL_ELEM_IFACE_MIXER) continue;
        const std::string name = snd_ctl_elem_list_get_name(list, i);
        // The same info is used for each control, so what the last query left, such as a chosen
        // item, is wiped before the next id is set.
        snd_ctl_elem_info_clear(info);
        snd_ctl_elem_info_set_numid(info, snd_ctl_elem_list_get_numid(list, i));
        // One control that cannot be queried is left out; the others are still listed.
        if (snd_ctl_elem_info(ctl_, info) < 0) continue;
        Control c{snd_ctl_elem_info_get_numid(info), snd_ctl_elem_info_get_count(info)};
        const snd_ctl_elem_type_t type = snd_ctl_elem_info_get_type(info);
        if (type == SND_CTL_ELEM_TYPE_ENUMERATED && IsSourceSelector(name)) {
          MixerSelector sel{name, {}};
          const unsigned items = snd_ctl_elem_info_get_items(info);
          for (unsigned k = 0; k < items; ++k) {
            // ALSA gives out one item name per query, so each item number is set and the control
            // queried again.
            snd_ctl_elem_info_set_item(info, k);
            // Stops instead of skipping: a name's position is the item number that SetSelector
            // writes, and a gap would shift the names after it.
            if (snd_ctl_elem_info(ctl_, info) < 0) break;
            sel.items.emplace_back(snd_ctl_elem_info_get_item_name(info));
          }
          selectors_.push_back(std::move(sel));
          selectorCtls_.push_back(c);
        } else if (type == SND_CTL_ELEM_TYPE_BOOLEAN) {
          std::string element = CaptureSwitchElement(name);
          if (element.empty()) continue;
          switchNames_.push_back(std::move(element));
          switchCtls_.push_back(c);
        }
      }
    }
    // Also reached when the second listing failed, since the space was allocated before it.
    snd_ctl_elem_list_free_space(list);
  }

  // Fills v with the control's current values. The id must be set after the clear, which would
  // wipe it.
  int Read(const Control& c, snd_ctl_elem_value_t* v) {
    snd_ctl_elem_value_clear(v);
    snd_ctl_elem_value_set_numid(v, c.numid);
    return snd_ctl_elem_read(ctl_, v);
  }

  // Reads the control, lets set change each of its values, then writes it back. A failed read ends
  // the call before anything is written. The callback gets the value's index and is run c.count
  // times.
  template <class F>
  int Write(const Control& c, F set) {
    snd_ctl_elem_value_t* v;
    snd_ctl_elem_value_alloca(&v);
    int err = Read(c, v);
    if (err < 0) return err;
    for (unsigned i = 0; i < c.count; ++i) set(v, i);
    err = snd_ctl_elem_write(ctl_, v);
    return err < 0 ? err : 0;  // 1 means "changed": still a success
  }

  // Each mixer object has its own listing, so an index should come from the Cards call of the same
  // object.
  MixerDeviceList devices_;
  // Null while no card is open.
  snd_ctl_t* ctl_ = nullptr;
  std::vector<MixerSelector> selectors_;
  std::vector<Control> selectorCtls_;
  std::vector<std::string> switchNames_;
  std::vector<Control> switchCtls_;
};

// The simple mixer's view of one card, for the volumes.
class AlsaMixerElements final : public MixerElements {
 public:
  ~AlsaMixerElements() override { Close(); }

  std::vector<std::string> Cards() override { return devices_.Names(); }

  bool OpenCard(int card) override {
    // Releases the previous card's mixer and empties both lists before mixer_ is overwritten.
    Close();
    const std::string* found = devices_.At(card);
    if (!found) return false;
    const std::string& dev = *found;
    if (!g_alsa.Open()) return false;
    // The four steps build on each other: an empty mixer, the card attached to it, the
    // simple-element class registered, then the elements loaded. Each runs only if the one before
    // succeeded, so err keeps the first failure for the log.
    int err = snd_mixer_open(&mixer_, 0);
    if (err == 0) err = snd_mixer_attach(mixer_, dev.c_str());
    if (err == 0) err = snd_mixer_selem_register(mixer_, nullptr, nullptr);
    if (err == 0) err = snd_mixer_load(mixer_);
    if (err < 0) {
      LogLine("mixer: cannot open " + dev + ": " + snd_strerror(err));
      // The mixer may already be open when a later step fails, so it is closed here too.
      Close();
      return false;
    }
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      // Inactive elements are left out of both lists, so an element index counts the active ones
      // only and is not ALSA's own position.
      if (!snd_mixer_selem_is_active(e)) continue;
      MixerElement m;
      m.name = snd_mixer_selem_get_name(e);
      m.playbackVolume = snd_mixer_selem_has_playback_volume(e);
      m.captureVolume = snd_mixer_selem_has_capture_volume(e);
      m.captureSwitch = snd_mixer_selem_has_capture_switch(e);
      // A range is asked for only where that volume exists; otherwise minimum and maximum stay 0.
      if (m.playbackVolume) snd_mixer_selem_get_playback_volume_range(e, &m.playbackMin, &m.playbackMax);
      if (m.captureVolume) snd_mixer_selem_get_capture_volume_range(e, &m.captureMin, &m.captureMax);
      elements_.push_back(std::move(m));
      // Pushed together with the entry above, so that one index finds both the description and the
      // ALSA element.
      elems_.push_back(e);
    }
    return true;
  }

  const std::vector<MixerElement>& Elements() const override { return elements_; }

  int GetVolume(int element, bool capture, long& value) override {
    snd_mixer_elem_t* e = Elem(element);
    if (!e) return -EINVAL;
    // The simple mixer answers from values it keeps in memory. Handling the waiting events first
    // brings in changes made elsewhere, for example by another mixer program.
    snd_mixer_handle_events(mixer_);
    // The front left channel speaks for the whole element, while SetVolume sets all channels. If
    // the channels differ, the others do not show here.
    return capture ? snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &value)
                   : snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &value);
  }

  int SetVolume(int element, bool capture, long value) override {
    snd_mixer_elem_t* e = Elem(element);
    if (!e) return -EINVAL;
    return capture ? snd_mixer_selem_set_capture_volume_all(e, value)
                   : snd_mixer_selem_set_playback_volume_all(e, value);
  }

  int GetCaptureSwitch(int element, bool& on) override {
    snd_mixer_elem_t* e = Elem(element);
    if (!e) return -EINVAL;
    snd_mixer_handle_events(mixer_);
    int v = 0;
    const int err = snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
    // On an error the caller's variable keeps its old value.
    if (err == 0) on = v != 0;
    return err;
  }

  int SetCaptureSwitch(int element, bool on) override {
    snd_mixer_elem_t* e = Elem(element);
    return e ? snd_mixer_selem_set_capture_switch_all(e, on ? 1 : 0) : -EINVAL;
  }

 private:
  // Gives null for an index out of range and also while no card is open, because elems_ is empty
  // then. The callers turn both cases into -EINVAL.
  snd_mixer_elem_t* Elem(int element) const {
    return element >= 0 && std::size_t(element) < elems_.size() ? elems_[std::size_t(element)] : nullptr;
  }

  // Closing the mixer frees its elements, so the pointers in elems_ must be dropped along with it.
  void Close() {
    if (mixer_) snd_mixer_close(mixer_);
    mixer_ = nullptr;
    elements_.clear();
    elems_.clear();
  }

  MixerDeviceList devices_;
  snd_mixer_t* mixer_ = nullptr;
  std::vector<MixerElement> elements_;
  // Owned by mixer_, not by this list; valid only while that mixer is open.
  std::vector<snd_mixer_elem_t*> elems_;
};

}  // namespace

// Making a mixer touches no device: ALSA is opened at the first Cards or OpenCard call, and a
// missing library shows there as a failed open.
std::unique_ptr<MixerBackend> MakeAlsaMixer() { return std::make_unique<AlsaMixer>(); }
std::unique_ptr<MixerElements> MakeAlsaMixerElements() { return std::make_unique<AlsaMixerElements>(); }

}  // namespace plat
