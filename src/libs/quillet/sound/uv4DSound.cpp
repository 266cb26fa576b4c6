/*
 * Plays wave files by name, loading each one once. The first successful Play turns the file into a
 * mixer voice and stores its id in buffers_; later calls find the voice there. An entry is added
 * only after Mixer() has created the output, so code that has found an entry can use mixer_
 * without a null test.
 */
#include "uv4DSound.h"

#include <sys/stat.h>

#include <algorithm>

#include "log.h"
#include "uv4AnsiPath.h"
#include "uv4Factory.h"

Tv4dSound::Tv4dSound() : Tv4dSound(plat::SoundOutput::Device::Open) {}

Tv4dSound::Tv4dSound(plat::SoundOutput::Device device) : device_(device) {}

// The audio device opens with the first sound: every scene holds a player,
// and most never play anything.
plat::SoundOutput& Tv4dSound::Mixer() {
  if (!mixer_) mixer_ = std::make_unique<plat::SoundOutput>(device_);
  return *mixer_;
}

Tv4dSound::~Tv4dSound() = default;

// Accepts regular files only, so a directory gives false, as do a null or empty name.
bool Tv4dSound::FileExists(const char* FileName) {
  if (!FileName || !*FileName) return false;
  std::string native = quillet::AnsiPathToNative(FileName);
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns -1 for a name not loaded; stored ids are never negative, because Play drops those.
int Tv4dSound::BufferOf(const std::string& name) const {
  auto it = buffers_.find(name);
  return it == buffers_.end() ? -1 : it->second;
}

void Tv4dSound::Play(const char* FileName, Integer Volume, Boolean Loop) {
  if (!FileExists(FileName)) return;
  auto it = buffers_.find(FileName);
  // The key is the name exactly as passed, so two spellings of one path load two voices. Loop and
  // Volume are applied only here, when the voice is made.
  if (it == buffers_.end()) {
    auto wave = std::make_shared<plat::WaveData>();
    plat::WaveResult r = plat::LoadWaveFile(quillet::AnsiPathToNative(FileName), *wave);
    // A failed load leaves no entry behind, so the next Play of that name tries the file again.
    if (!r.ok()) {
      plat::LogLine(std::string("Tv4dSound.Play ") + FileName + ": " + plat::WaveStatusText(r.status));
      return;
    }
    plat::SoundOutput::VoiceId id = Mixer().AddVoice(std::move(wave));
    if (id < 0) return;
    mixer_->SetLoop(id, Loop);
    mixer_->SetVolume(id, Volume);
    it = buffers_.emplace(FileName, id).first;
  }
  mixer_->Play(it->second);
}

// Stop and Pause go by the buffer's name alone: a file deleted after it was
// loaded must still be silenced.
void Tv4dSound::Stop(const char* FileName) {
  if (!FileName) return;
  auto it = buffers_.find(FileName);
  if (it != buffers_.end()) mixer_->Stop(it->second);
}

void Tv4dSound::Pause(const char* FileName) {
  if (!FileName) return;
  auto it = buffers_.find(FileName);
  if (it != buffers_.end()) mixer_->Pause(it->second);
}

// Before any sound is loaded the map is empty and the loop never touches the null mixer_.
void Tv4dSound::StopAll() {
  for (auto& [name, id] : buffers_) mixer_->Stop(id);
}

void Tv4dSound::PauseAll() {
  for (auto& [name, id] : buffers_) mixer_->Pause(id);
}

void Tv4dSound::SetMute(Boolean Value) {
  for (auto& [name, id] : buffers_)
    mixer_->SetVolume(id, Value ? plat::SoundOutput::kMinVolume : 0);
}

void Tv4dSound::SetVolume(const char* FileName, Integer Volume) {
  if (!FileExists(FileName)) return;
  for (auto& [name, id] : buffers_) mixer_->SetVolume(id, Volume);
}

extern "C" __attribute__((visibility("default"))) void __Get_DSound_Class(Iv4DSound** Intf) {
  v4Deliver<Tv4dSound>(Intf, "__Get_DSound_Class");
}
