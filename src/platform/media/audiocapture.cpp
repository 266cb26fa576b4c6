#include "audiocapture.h"


#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "log.h"
#include "sdlaudio.h"
#include "sdllazy.h"

namespace plat {

struct AudioCapture::Session {
  SDL_AudioDeviceID id = 0;
  std::atomic<bool> delivering{true};
  std::atomic<SDL_threadID> thread{0};  // the capture thread, once it has run
  OnBuffer onBuffer = nullptr;
  void* owner = nullptr;
  int bytes = 0;
  int headroom = 0;
  int fill = 0;  // PCM bytes gathered in block so far
  std::vector<std::uint8_t> block;
};

AudioCapture::AudioCapture() = default;

AudioCapture::~AudioCapture() {
  Stop();
  // Whatever is still parked was stopped on the thread now destroying us:
  // that thread cannot wait for itself, so a helper closes the device once
  // the callback has returned.
  std::vector<std::unique_ptr<Session>> left;
  {
    std::lock_guard<std::mutex> g(lock_);
    left.swap(parked_);
  }
  for (auto& s : left) std::thread([s = std::move(s)]() mutable { Close(std::move(s)); }).detach();
}

std::vector<std::string> AudioCapture::DeviceNames() {
  return sdlaudio::DeviceNames(sdlaudio::Direction::Capture);
}

void AudioCapture::Callback(void* session, std::uint8_t* stream, int len) {
  Session& s = *static_cast<Session*>(session);
  s.thread.store(SDL_ThreadID(), std::memory_order_relaxed);
  while (len > 0) {
    const int n = std::min(len, s.bytes - s.fill);
    std::memcpy(s.block.data() + s.headroom + s.fill, stream, std::size_t(n));
    s.fill += n;
    stream += n;
    len -= n;
    if (s.fill == s.bytes) {
      s.fill = 0;
      if (!s.delivering.load(std::memory_order_acquire)) return;
      s.onBuffer(s.owner, s.block.data(), s.bytes);
    }
  }
}

void AudioCapture::Close(std::unique_ptr<Session> s) {
  if (!s) return;
  SDL_CloseAudioDevice(s->id);  // waits for the capture thread to end
  sdlaudio::Release();
}

bool AudioCapture::Start(const Format& f, OnBuffer onBuffer, void* owner) {
  Stop();
  const int frameBytes = 2 * f.channels;
  if (!onBuffer || f.rate <= 0 || f.channels < 1 || f.channels > 2 || f.bufferBytes <= 0 ||
      f.bufferBytes % frameBytes != 0 || f.headroom < 0) {
    LogLine("sound: capture format refused");
    return false;
  }
  if (!sdlaudio::Acquire()) return false;

  auto s = std::make_unique<Session>();
  s->onBuffer = onBuffer;
  s->owner = owner;
  s->bytes = f.bufferBytes;
  s->headroom = f.headroom;
  s->block.assign(std::size_t(f.headroom) + std::size_t(f.bufferBytes), 0);

  // SDL's own blocks: a power of two near half the asked block, so a block
  // is ready soon after its last sample arrived.
  int frames = f.bufferBytes / frameBytes;
  Uint16 samples = 128;
  while (samples < 4096 && samples * 2 <= frames) samples = Uint16(samples * 2);

  std::string name;
  const char* dev = nullptr;
  if (f.device >= 0) {
    const int count = SDL_GetNumAudioDevices(1);
    if (f.device < count) {
      const char* n = SDL_GetAudioDeviceName(f.device, 1);
      if (n) dev = (name = n).c_str();
    }
  }
  SDL_AudioSpec want{}, have{};
  want.freq = f.rate;
  want.format = AUDIO_S16LSB;
  want.channels = Uint8(f.channels);
  want.samples = samples;
  want.callback = &AudioCapture::Callback;
  want.userdata = s.get();
  // No allowed changes: SDL converts whatever the device gives to this format.
  s->id = SDL_OpenAudioDevice(dev, 1, &want, &have, 0);
  if (s->id == 0) {
    LogLine(std::string("sound: cannot open the recording device: ") + SDL_GetError());
    sdlaudio::Release();
    return false;
  }
  SDL_PauseAudioDevice(s->id, 0);
  std::lock_guard<std::mutex> g(lock_);
  live_ = std::move(s);
  return true;
}

void AudioCapture::Stop() {
  std::unique_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    s = std::move(live_);
  }
  if (s) {
    s->delivering.store(false, std::memory_order_release);
    if (s->thread.load(std::memory_order_relaxed) == SDL_ThreadID()) {
      // On the capture thread itself: pausing only takes SDL's device lock,
      // which this thread already holds.
      SDL_PauseAudioDevice(s->id, 1);
      std::lock_guard<std::mutex> g(lock_);
      parked_.push_back(std::move(s));
    } else {
      Close(std::move(s));
    }
  }
  CloseParked();
}

void AudioCapture::CloseParked() {
  std::vector<std::unique_ptr<Session>> mine;
  {
    std::lock_guard<std::mutex> g(lock_);
    const SDL_threadID self = SDL_ThreadID();
    for (auto it = parked_.begin(); it != parked_.end();) {
      if ((*it)->thread.load(std::memory_order_relaxed) != self) {
        mine.push_back(std::move(*it));
        it = parked_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : mine) Close(std::move(s));
}

bool AudioCapture::Running() const {
  std::lock_guard<std::mutex> g(lock_);
  return live_ != nullptr;
}

}  // namespace plat
