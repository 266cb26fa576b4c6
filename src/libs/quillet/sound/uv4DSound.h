// Sound-effect player: short wave files, each loaded once into a buffer of
// the mixer and kept for the object's lifetime, named after the file name the
// caller gave, so that repeated plays start at once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "intf.h"
#include "soundout.h"
#include "uQuillet_Intf.h"

class Tv4dSound : public TIntfImpl<Iv4DSound> {
 public:
  Tv4dSound();
  explicit Tv4dSound(plat::SoundOutput::Device device);
  ~Tv4dSound() override;

  void Play(const char* FileName, Integer Volume, Boolean Loop) override;
  void Stop(const char* FileName) override;
  void Pause(const char* FileName) override;
  void StopAll() override;
  void PauseAll() override;
  void SetMute(Boolean Value) override;
  void SetVolume(const char* FileName, Integer Volume) override;

  // For tests and diagnostics: the mixer beneath and the buffer of a name.
  plat::SoundOutput& Mixer();
  int BufferOf(const std::string& name) const;
  std::size_t BufferCount() const { return buffers_.size(); }

 private:
  static bool FileExists(const char* FileName);

  plat::SoundOutput::Device device_;
  std::unique_ptr<plat::SoundOutput> mixer_;  // opened on first use
  std::map<std::string, plat::SoundOutput::VoiceId> buffers_;  // exact names
};
