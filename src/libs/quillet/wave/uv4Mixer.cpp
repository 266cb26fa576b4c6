/*
 * Chooses what the sound card records from by finding mixer connections by name. Both constructors
 * end in Init, which picks a card, opens its line and reads the connection names. SelectSource
 * then looks up the wanted connection in those names, makes it the source and sets the mute
 * switches through FLine.
 */
#include "uv4Mixer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "audiocapture.h"
#include "log.h"
#include "text.h"

const char* const TMixer::MicrophoneNames = "Microphone,Mic,麦克风,麦克风音量";
const char* const TMixer::StereoMixNames =
    "Stereo Mix,立体声混音,波型/MP3,立体声混音器,A立体声输出,Wave Out Mix,波型输出混音,"
    "\"您听到的声音\"";

namespace {

// Pieces are not trimmed, and an empty string gives one empty piece.
std::vector<std::string> SplitCommas(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = s.find(',');
    out.emplace_back(s.substr(0, comma));
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

TMixer::TMixer() : FMixer(plat::MakeAlsaMixer()), FLine(*FMixer) {
  Init(int(plat::AudioCapture::DeviceNames().size()));
}

TMixer::TMixer(std::unique_ptr<plat::MixerBackend> backend, int waveInDevices)
    : FMixer(std::move(backend)), FLine(*FMixer) {
  Init(waveInDevices);
}

void TMixer::Init(int waveInDevices) {
  FMicNames = SplitCommas(MicrophoneNames);
  FMixNames = SplitCommas(StereoMixNames);
  // With no recording device the card list stays empty, so SelectSource returns 0 and GetName
  // gives "".
  if (waveInDevices < 1) return;
  try {
    FDeviceNames = FMixer->Cards();
    if (FDeviceNames.empty()) return;
    FDevice = 0;
    // The first card with "audio input" in its name wins, in any ASCII case; otherwise card 0
    // stays chosen.
    if (FDeviceNames.size() > 1) {
      for (std::size_t i = 0; i < FDeviceNames.size(); ++i) {
        if (plat::AsciiLower(FDeviceNames[i]).find("audio input") != std::string::npos) {
          FDevice = int(i);
          break;
        }
      }
    }
    if (FLine.Open(FDevice)) {
      FLineIndex = 0;
      FConnectionNames = FLine.Connections();
    }
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TMixer.Create Error ") + e.what());
  }
}

// Connection order decides, not name order: with connections "Line", "麦克风", "Mic" the microphone
// names give 1, though "Mic" stands earlier in their list.
int TMixer::FindConnection(const std::vector<std::string>& names) const {
  for (std::size_t i = 0; i < FConnectionNames.size(); ++i)
    for (const std::string& n : names)
      if (plat::EqualsNoCaseAscii(FConnectionNames[i], n)) return int(i);
  return -1;
}

Integer TMixer::Unmute(int connection) {
  const int sw = FLine.MuteSwitch(connection);
  if (sw > 0) return FLine.SetMute(sw, false);
  // No switch to set: the lookup's own result, 0 or negative, goes back to the caller.
  return sw;
}

// Mutes the chosen connection too, so it must run before that one is unmuted.
void TMixer::RunMutingPass() {
  for (std::size_t i = 0; i < FConnectionNames.size(); ++i) {
    const int sw = FLine.MuteSwitch(int(i));
    if (sw > 0) FLine.SetMute(sw, true);
  }
}

// Returns -1 if a needed connection is not found; FMode has changed by then. Mode 1 always runs
// the muting pass, modes 2 and 3 only under EveryMode.
Integer TMixer::SelectSource(Byte Mode) {
  if (FDeviceNames.empty()) return 0;
  FMode = Mode;
  const bool every = FMutingPass == MutingPass::EveryMode;
  switch (Mode) {
    case 1: {
      const int mic = FindMicrophone();
      if (mic < 0) return -1;
      FLine.MakeSource(mic);
      RunMutingPass();
      return Unmute(mic);
    }
    case 2: {
      const int mix = FindStereoMix();
      if (mix < 0) return -1;
      FLine.MakeSource(mix);
      if (every) RunMutingPass();
      return Unmute(mix);
    }
    case 3: {
      const int mic = FindMicrophone();
      if (mic < 0) return -1;
      FLine.MakeSource(mic);
      if (every) RunMutingPass();
      // With a switch on the microphone, both connections are unmuted and the stereo mix's result
      // is returned. If there is no stereo mix, the microphone is already unmuted when -1 is
      // returned.
      if (FLine.MuteSwitch(mic) > 0) {
        Unmute(mic);
        const int mix = FindStereoMix();
        if (mix < 0) return -1;
        return Unmute(mix);
      }
      return Unmute(mic);
    }
    default:
      return 0;  // no such mode: the mixer stays as it is
  }
}

void TMixer::GetName(Integer Index, Tv4Strings& Dest) {
  Dest[0] = '\0';
  if (Index < 0 || std::size_t(Index) >= FDeviceNames.size()) return;
  const AnsiString name = plat::Utf8ToAnsi(FDeviceNames[std::size_t(Index)]);
  // Cut after conversion, because the limit counts code page bytes; one is left for the
  // terminator.
  const std::string_view cut = plat::CutAnsi(name, v4StringsSize - 1);
  std::memcpy(Dest, cut.data(), cut.size());
  Dest[cut.size()] = '\0';
}
