// TMixer: chooses what the sound card records (the microphone, the stereo
// mix, or both) by finding the card's recording connections among two lists
// of known names. The mixer itself is reached through plat::RecordingLine
// (audiomixer.h says how its terms map onto ALSA).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audiomixer.h"
#include "intf.h"
#include "uQuillet_Intf.h"

class TMixer : public TIntfImpl<Iv4Mixer> {
 public:
  // The known names, comma-separated; entries are matched whole, with ASCII
  // case folding. The last stereo-mix entry keeps its quotation marks.
  static const char* const MicrophoneNames;
  static const char* const StereoMixNames;

  // The sound cards through ALSA; the recording devices decide whether
  // there is anything to record at all.
  TMixer();
  // Any backend, with the number of recording devices the system has.
  TMixer(std::unique_ptr<plat::MixerBackend> backend, int waveInDevices);

  // When SelectSource mutes every other connection of the recording line
  // after making its choice the source: in mode 1 only (this library), or
  // in every mode (the older library's mixer).
  enum class MutingPass { MicrophoneMode, EveryMode };
  void SetMutingPass(MutingPass When) { FMutingPass = When; }

  Integer SelectSource(Byte Mode) override;
  Integer GetSource() override { return FMode; }
  Integer GetCount() override { return Integer(FDeviceNames.size()); }
  void GetName(Integer Index, Tv4Strings& Dest) override;

  int ChosenDevice() const { return FDevice; }
  int RecordingLineIndex() const { return FLineIndex; }
  const std::vector<std::string>& ConnectionNames() const { return FConnectionNames; }
  // The connection found for a list of names (-1 when none is there).
  int FindMicrophone() const { return FindConnection(FMicNames); }
  int FindStereoMix() const { return FindConnection(FMixNames); }

 private:
  void Init(int waveInDevices);
  int FindConnection(const std::vector<std::string>& names) const;
  Integer Unmute(int connection);
  void RunMutingPass();

  std::unique_ptr<plat::MixerBackend> FMixer;
  plat::RecordingLine FLine;
  std::vector<std::string> FMicNames;        // UTF-8
  std::vector<std::string> FMixNames;        // UTF-8
  std::vector<std::string> FDeviceNames;     // UTF-8, one per mixer device
  std::vector<std::string> FConnectionNames; // UTF-8, of the chosen device
  MutingPass FMutingPass = MutingPass::MicrophoneMode;
  Byte FMode = 0;
  int FDevice = -1;
  int FLineIndex = -1;
};
