/*
 * Loads the table's waves into mixer voices when made and maps each sound name to its voice. Play
 * looks the name up there and starts or stops that voice, asking the shared game state for the
 * sound switch at each start.
 */
#include "uKeshWave.h"

#include "path.h"
#include "uKeshCommon.h"
#include "uqzLog.h"
#include "usFunction.h"
#include "wavefile.h"

TKeshWave::TKeshWave(plat::SoundOutput& Mixer) : mixer_(Mixer) {
  const Utf8String dir = sFunction().GetAppPath() + "pelu\\sound\\";
  struct Entry {
    const char* Name;
    const char* File;
    bool Loop;
  };
  static constexpr Entry kSounds[] = {
      {"Start1", "GameStart1.wav", false}, {"Start2", "GameStart2.wav", false},
      {"Start3", "GameStart3.wav", false}, {"Goto", "game01.wav", false},
      {"Bet", "bet.wav", false},           {"TimeOver", "timer_over.wav", false},
      {"KaiJiang", "ALARM5.WAV", false},   {"BeiJing", "Default.wav", true}};
  for (const Entry& e : kSounds) AddSound(e.Name, dir + e.File, e.Loop);
}

bool TKeshWave::AddSound(const std::string& Name, const Utf8String& FileName, bool Loop) {
  auto wave = std::make_shared<plat::WaveData>();
  const plat::WaveResult r = plat::LoadWaveFile(plat::ResolvePath(FileName), *wave);
  // A failed load adds no entry to voices_, and Play then finds no voice to start for that name.
  if (r.status != plat::WaveStatus::Ok) {
    QzLog("KeshWave AddSound " + Name + " missing: " + FileName);
    return false;
  }
  const auto id = mixer_.AddVoice(std::move(wave));
  mixer_.SetVolume(id, kVolume);
  mixer_.SetLoop(id, Loop);
  voices_[Name] = id;
  return true;
}

void TKeshWave::Play(const std::string& Name, bool On) {
  const auto it = voices_.find(Name);
  const TKeshCommon* common = KeshCommon();
  // With no game state alive the sound counts as switched on.
  if (On && (!common || common->SoundOn)) {
    // Noted before the voice is checked, so a sound whose file failed to load still appears in
    // Started().
    started_.push_back(Name);
    if (it != voices_.end()) {
      mixer_.Stop(it->second);
      mixer_.Play(it->second);
    }
  } else if (!On && it != voices_.end()) {
    mixer_.Stop(it->second);
  }
}
