// Sound output: a software mixer of several voices played on the default
// audio device (44.1 kHz, 16-bit stereo). Each voice holds one decoded wave,
// its play position, its looping flag and its volume. When no device can be
// opened the mixer still keeps its state, silently.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "wavefile.h"

namespace plat {

class SoundOutput {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kMinVolume = -10000;  // hundredths of a decibel: silence

  using VoiceId = int;
  struct VoiceState {
    bool playing = false;
    bool paused = false;
    bool loop = false;
    int volume = 0;
    double seconds = 0;  // play position in the wave
  };

  enum class Device { Open, None };
  explicit SoundOutput(Device device = Device::Open);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  bool HasDevice() const { return dev_ != 0; }

  VoiceId AddVoice(std::shared_ptr<const WaveData> wave);
  void Play(VoiceId id);
  void Stop(VoiceId id);   // halts and rewinds
  void Pause(VoiceId id);  // halts, keeps the position
  void SetLoop(VoiceId id, bool loop);
  void SetVolume(VoiceId id, int volume);  // clamped to kMinVolume..0
  VoiceState State(VoiceId id) const;
  std::size_t VoiceCount() const;

  // Mixes `frames` stereo frames of every playing voice into `out`
  // (overwriting it). The device thread calls this; tests may call it on a
  // mixer without a device.
  void Mix(std::int16_t* out, int frames);

 private:
  struct Voice {
    std::shared_ptr<const WaveData> wave;
    std::uint64_t pos = 0;   // source frames, 32.32 fixed point
    std::uint64_t step = 0;  // per output frame
    bool playing = false, paused = false, loop = false;
    int volume = 0;
    float gain = 1.0f;
  };
  static void Callback(void* self, std::uint8_t* stream, int len);
  Voice* Find(VoiceId id);

  mutable std::mutex lock_;  // held only while voices are read or changed
  std::vector<Voice> voices_;
  std::vector<std::int32_t> acc_;
  std::uint32_t dev_ = 0;
};

}  // namespace plat
