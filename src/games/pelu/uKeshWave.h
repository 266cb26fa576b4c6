// The table's sound bank: eight named waves of AppPath + "pelu\sound\" on
// one mixer, each at volume -10 (hundredths of a decibel), "BeiJing"
// looping. Play starts a sound only while the sound switch of the game
// state is on; stopping never depends on it. Missing files or no audio
// device leave the table silent. GUI thread only (the mixer plays on its
// own device thread).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "soundout.h"
#include "types.h"

class TKeshWave {
 public:
  static constexpr int kVolume = -10;

  // Mixer: the output to play on (owned by the caller, outlives the bank).
  explicit TKeshWave(plat::SoundOutput& Mixer);

  // Loads the file and adds it under Name; false (and a log line) when the
  // file is missing or no wave.
  bool AddSound(const std::string& Name, const Utf8String& FileName, bool Loop);
  void Play(const std::string& Name, bool On);
  bool Has(const std::string& Name) const { return voices_.count(Name) != 0; }
  // The mixer's voice of a sound; -1 when it is not loaded.
  plat::SoundOutput::VoiceId Voice(const std::string& Name) const {
    const auto it = voices_.find(Name);
    return it == voices_.end() ? -1 : it->second;
  }
  // The names started so far, in order (diagnostics and the state dump).
  const std::vector<std::string>& Started() const { return started_; }

 private:
  plat::SoundOutput& mixer_;
  std::map<std::string, plat::SoundOutput::VoiceId> voices_;
  std::vector<std::string> started_;
};
