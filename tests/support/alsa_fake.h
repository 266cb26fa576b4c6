// Fake sound cards for the mixer tests: writes an ALSA configuration that
// declares control devices served by the test plugin (alsa_fakemix.c),
// points ALSA at it and names the devices to the mixer by its setting.
// Call before anything in the process touches ALSA. Values are read back
// through ALSA's plain control interface, not through the code under test.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testalsa {

struct FakeCard {
  std::string device;                 // ALSA control name, e.g. "cardA"
  std::string name;                   // the card's name
  std::vector<std::string> source;    // items of "Capture Source"; none: no enumeration
  std::vector<std::string> switches;  // elements with capture switches
  std::vector<std::string> volumes = {};  // elements with playback volumes, 0..31
  std::vector<std::string> captureVolumes = {};  // elements with capture volumes, 0..31
};

inline std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Returns the configuration's path.
inline std::string UseFakeCards(const std::string& dir, const std::vector<FakeCard>& cards) {
  const std::string conf = dir + "/asound.conf";
  std::ofstream f(conf);
  f << "ctl_type.dunsofake { lib " << Quote(DUNSO_ALSA_FAKEMIX) << " }\n";
  std::string devices;
  for (const FakeCard& c : cards) {
    f << "ctl." << c.device << " {\n  type dunsofake\n  name " << Quote(c.name) << "\n  state "
      << Quote(dir + "/" + c.device + ".state") << "\n";
    if (!c.source.empty()) {
      f << "  source [";
      for (const auto& s : c.source) f << " " << Quote(s);
      f << " ]\n";
    }
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"switches", &c.switches}, {"volumes", &c.volumes}, {"capvolumes", &c.captureVolumes}};
    for (const auto& [key, names] : lists) {
      if (names->empty()) continue;
      f << "  " << key << " [";
      for (const auto& s : *names) f << " " << Quote(s);
      f << " ]\n";
    }
    f << "}\n";
    devices += (devices.empty() ? "" : ",") + c.device;
  }
  f.close();
  ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  ::setenv("DUNSO_MIXER_DEVICES", devices.c_str(), 1);
  return conf;
}

// Opens `device`, finds the mixer control `control` and calls
// body(ctl, info, value) with its information and a value naming it; the
// answer is body's, or the negative error on the way.
template <class Body>
long WithControl(const std::string& device, const std::string& control, Body body) {
  snd_ctl_t* ctl = nullptr;
  int err = snd_ctl_open(&ctl, device.c_str(), 0);
  if (err < 0) return err;
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_info_set_interface(info, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_info_set_name(info, control.c_str());
  long out = snd_ctl_elem_info(ctl, info);
  if (out == 0) {
    snd_ctl_elem_value_t* v;
    snd_ctl_elem_value_alloca(&v);
    snd_ctl_elem_value_set_interface(v, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_value_set_name(v, control.c_str());
    out = body(ctl, info, v);
  }
  snd_ctl_close(ctl);
  return out;
}

// Reads one value of a control (enumerated item or boolean), or a negative
// error.
inline long ReadControl(const std::string& device, const std::string& control, unsigned channel = 0) {
  return WithControl(device, control, [&](snd_ctl_t* ctl, snd_ctl_elem_info_t* info, snd_ctl_elem_value_t* v) {
    const int err = snd_ctl_elem_read(ctl, v);
    if (err < 0) return long(err);
    if (snd_ctl_elem_info_get_type(info) == SND_CTL_ELEM_TYPE_ENUMERATED)
      return long(snd_ctl_elem_value_get_enumerated(v, channel));
    return long(snd_ctl_elem_value_get_boolean(v, channel));
  });
}

// Writes every value of a control; 0 or a negative error.
inline int WriteControl(const std::string& device, const std::string& control, long value) {
  return int(WithControl(device, control, [&](snd_ctl_t* ctl, snd_ctl_elem_info_t* info, snd_ctl_elem_value_t* v) {
    for (unsigned i = 0; i < snd_ctl_elem_info_get_count(info); ++i) {
      if (snd_ctl_elem_info_get_type(info) == SND_CTL_ELEM_TYPE_ENUMERATED)
        snd_ctl_elem_value_set_enumerated(v, i, unsigned(value));
      else
        snd_ctl_elem_value_set_boolean(v, i, int(value));
    }
    const int err = snd_ctl_elem_write(ctl, v);
    return long(err < 0 ? err : 0);
  }));
}

}  // namespace testalsa
