/*
 * Mixes voices in software. The control calls change the voices under lock_; SDL's device thread
 * enters through Callback into Mix, which takes the same lock, resamples each playing voice to the
 * output rate and sums them. Positions and steps are 32.32 fixed point, with whole source frames
 * in the upper half. A voice's id is its index in voices_, and voices are never removed, so an id
 * stays good for the mixer's life.
 */
#include "soundout.h"


#include <algorithm>
#include <cmath>
#include <string>

#include "log.h"
#include "sdlaudio.h"
#include "sdllazy.h"

namespace plat {

SoundOutput::SoundOutput(Device device) {
  if (device == Device::None) return;
  if (!sdlaudio::Acquire()) return;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SoundOutput::Callback;
  want.userdata = this;
  // The last argument allows no changes, so SDL converts for the hardware itself and Mix can count
  // on the format asked for.
  dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev_ == 0) {
    LogLine(std::string("sound: cannot open the audio device: ") + SDL_GetError());
    sdlaudio::Release();
    return;
  }
  // SDL opens a device paused. From here on its thread may run Callback at any moment.
  SDL_PauseAudioDevice(dev_, 0);
}

SoundOutput::~SoundOutput() {
  if (dev_ != 0) {
    // Closing waits for the device thread; that thread never calls back into
    // code that could own this mixer, so it cannot be the one closing it.
    SDL_CloseAudioDevice(dev_);
    sdlaudio::Release();
  }
}

void SoundOutput::Callback(void* self, std::uint8_t* stream, int len) {
  // A stereo frame is two 16-bit samples, 4 bytes: 4096 bytes are 1024 frames.
  static_cast<SoundOutput*>(self)->Mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

// Needs lock_ held, and the pointer must not outlive the lock: AddVoice may move the voices.
SoundOutput::Voice* SoundOutput::Find(VoiceId id) {
  if (id < 0 || std::size_t(id) >= voices_.size()) return nullptr;
  return &voices_[std::size_t(id)];
}

SoundOutput::VoiceId SoundOutput::AddVoice(std::shared_ptr<const WaveData> wave) {
  if (!wave || wave->channels < 1 || wave->channels > 2 || wave->sampleRate <= 0) return -1;
  Voice v;
  // A 22050 Hz wave gives 2^31, half a source frame for each output frame.
  v.step = (std::uint64_t(wave->sampleRate) << 32) / std::uint64_t(kRate);
  v.wave = std::move(wave);
  std::lock_guard<std::mutex> g(lock_);
  voices_.push_back(std::move(v));
  return VoiceId(voices_.size() - 1);
}

void SoundOutput::Play(VoiceId id) {
  std::lock_guard<std::mutex> g(lock_);
  if (Voice* v = Find(id)) {
    v->playing = true;
    v->paused = false;
  }
}

void SoundOutput::Stop(VoiceId id) {
  std::lock_guard<std::mutex> g(lock_);
  if (Voice* v = Find(id)) {
    v->playing = false;
    v->paused = false;
    v->pos = 0;
  }
}

void SoundOutput::Pause(VoiceId id) {
  std::lock_guard<std::mutex> g(lock_);
  if (Voice* v = Find(id)) {
    // Pausing a stopped voice leaves it stopped, and a second Pause keeps the flag of the first.
    if (v->playing) v->paused = true;
    v->playing = false;
  }
}

void SoundOutput::SetLoop(VoiceId id, bool loop) {
  std::lock_guard<std::mutex> g(lock_);
  if (Voice* v = Find(id)) v->loop = loop;
}

void SoundOutput::SetVolume(VoiceId id, int volume) {
  volume = std::clamp(volume, kMinVolume, 0);
  std::lock_guard<std::mutex> g(lock_);
  if (Voice* v = Find(id)) {
    v->volume = volume;
    // Turns hundredths of a decibel into amplitude: -2000 gives 0.1. The minimum gives exactly 0,
    // not the 0.00001 of the formula.
    v->gain = volume <= kMinVolume ? 0.0f : float(std::pow(10.0, volume / 2000.0));
  }
}

SoundOutput::VoiceState SoundOutput::State(VoiceId id) const {
  std::lock_guard<std::mutex> g(lock_);
  VoiceState s;
  if (id < 0 || std::size_t(id) >= voices_.size()) return s;
  const Voice& v = voices_[std::size_t(id)];
  s.playing = v.playing;
  s.paused = v.paused;
  s.loop = v.loop;
  s.volume = v.volume;
  s.seconds = double(v.pos >> 32) / v.wave->sampleRate;
  return s;
}

std::size_t SoundOutput::VoiceCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return voices_.size();
}

void SoundOutput::Mix(std::int16_t* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> g(lock_);
  acc_.assign(std::size_t(frames) * 2, 0);
  for (Voice& v : voices_) {
    if (!v.playing) continue;
    const WaveData& w = *v.wave;
    const std::uint64_t n = w.Frames();
    if (n == 0) {
      v.playing = false;
      continue;
    }
    const int ch = w.channels;
    const std::int16_t* s = w.samples.data();
    const float gain = v.gain;
    for (int i = 0; i < frames; ++i) {
      std::uint64_t f = v.pos >> 32;
      if (f >= n) {
        if (v.loop) {
          v.pos -= n << 32;
          f = v.pos >> 32;
        } else {
          // A finished voice rewinds so that the next play starts afresh.
          v.playing = false;
          v.pos = 0;
          break;
        }
      }
      // Linear interpolation between this frame and the next (wrapping when
      // looping, holding the last frame otherwise).
      std::uint64_t nx = f + 1 < n ? f + 1 : (v.loop ? 0 : f);
      float t = float(v.pos & 0xffffffffu) * (1.0f / 4294967296.0f);
      float l0 = s[f * ch], l1 = s[nx * ch];
      // With one channel this is the same index as the left one, so a mono wave sounds on both
      // sides.
      float r0 = s[f * ch + ch - 1], r1 = s[nx * ch + ch - 1];
      acc_[2 * i] += std::int32_t(std::lrint((l0 + (l1 - l0) * t) * gain));
      acc_[2 * i + 1] += std::int32_t(std::lrint((r0 + (r1 - r0) * t) * gain));
      v.pos += v.step;
    }
  }
  // Clipping comes after the whole sum: 30000 + 10000 - 15000 stays 25000, which clipping at each
  // step would spoil.
  for (std::size_t i = 0; i < acc_.size(); ++i)
    out[i] = std::int16_t(std::clamp<std::int32_t>(acc_[i], -32768, 32767));
}

}  // namespace plat
