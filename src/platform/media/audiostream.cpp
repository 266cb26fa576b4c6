/*
 * Plays 16-bit PCM through an SDL output device, with a ring buffer between the writing caller and
 * SDL's output thread. Open sizes the ring, then opens and starts the device; Write adds bytes at
 * the tail, and SDL calls Callback, which has Fill take them from the head. The ring, its
 * positions and the device id are shared under lock_, while the level is published through an
 * atomic.
 */
#include "audiostream.h"


#include <algorithm>
#include <cmath>
#include <cstring>

#include "clock.h"
#include "log.h"
#include "sdlaudio.h"
#include "sdllazy.h"

namespace plat {

namespace {
// A full queue is reported at most this often, so a stalled device does not
// flood the log.
constexpr std::uint64_t kDropLogEveryMs = 5000;
}  // namespace

AudioStreamOut::AudioStreamOut() = default;

AudioStreamOut::~AudioStreamOut() { Close(); }

std::vector<std::string> AudioStreamOut::DeviceNames() {
  return sdlaudio::DeviceNames(sdlaudio::Direction::Playback);
}

bool AudioStreamOut::Open(int rate, int channels) {
  Close();
  if (rate <= 0 || rate > 384000 || channels < 1 || channels > 8) {
    LogLine("sound: playback format refused");
    return false;
  }
  if (!sdlaudio::Acquire()) return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    frameBytes_ = 2 * channels;
    const std::size_t frames = std::size_t(rate);
    // One second of sound: 48000 Hz stereo has frames of 4 bytes, giving 192000 bytes. Write needs
    // a whole number of frames here to keep head_ on a frame boundary when it wraps.
    ring_.assign(frames * std::size_t(frameBytes_), 0);
    head_ = size_ = 0;
    dropped_ = 0;
  }
  level_.store(0, std::memory_order_relaxed);
  // Blocks of about 20 ms: short enough for live speech, long enough not to
  // wake the output thread too often.
  Uint16 samples = 256;
  while (samples < 4096 && samples * 2 <= rate / 50) samples = Uint16(samples * 2);
  // At 48000 Hz the limit is 960 frames, so samples doubles once, from 256 to 512; 1024 would pass
  // it.
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16LSB;
  want.channels = Uint8(channels);
  want.samples = samples;
  want.callback = &AudioStreamOut::Callback;
  want.userdata = this;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    LogLine(std::string("sound: cannot open the output device: ") + SDL_GetError());
    sdlaudio::Release();
    return false;
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    dev_ = id;
  }
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void AudioStreamOut::Close() {
  SDL_AudioDeviceID id;
  {
    std::lock_guard<std::mutex> g(lock_);
    id = dev_;
    dev_ = 0;
    head_ = size_ = 0;
  }
  if (id == 0) return;
  // lock_ must be free here: Fill takes it on the output thread, and waiting for that thread while
  // holding it would deadlock.
  SDL_CloseAudioDevice(id);  // waits for the output thread
  sdlaudio::Release();
  std::lock_guard<std::mutex> g(lock_);
  head_ = size_ = 0;
  level_.store(0, std::memory_order_relaxed);
}

bool AudioStreamOut::IsOpen() const {
  std::lock_guard<std::mutex> g(lock_);
  return dev_ != 0;
}

std::size_t AudioStreamOut::Queued() const {
  std::lock_guard<std::mutex> g(lock_);
  return size_;
}

void AudioStreamOut::Write(const std::uint8_t* pcm, std::size_t bytes) {
  if (!pcm || bytes == 0) return;
  std::lock_guard<std::mutex> g(lock_);
  if (dev_ == 0 || ring_.empty()) return;
  const std::size_t cap = ring_.size();  // whole frames
  if (size_ + bytes > cap) {
    // Drop the oldest whole frames of queue and new data taken together; the
    // queue's head is always on a frame boundary, so that stays true.
    const std::size_t fb = std::size_t(frameBytes_);
    // Rounded up to whole frames. With cap 16, fb 4, 4 bytes queued and 24 arriving, drop is 12:
    // the 4 queued bytes go first, then the first 8 new ones, and the remaining 16 fill the ring.
    const std::size_t drop = (size_ + bytes - cap + fb - 1) / fb * fb;
    const std::size_t fromQueue = std::min(drop, size_);
    head_ = (head_ + fromQueue) % cap;
    size_ -= fromQueue;
    pcm += drop - fromQueue;
    bytes -= drop - fromQueue;
    dropped_ += drop;
  }
  // Tested even when this write dropped nothing, so a total held back by the interval can still be
  // reported by a later write.
  if (dropped_ != 0) {
    const std::uint64_t now = GetTickCount64();
    if (lastDropLog_ == 0 || now - lastDropLog_ >= kDropLogEveryMs) {
      LogLine("sound: playback queue full, dropped " + std::to_string(dropped_) + " bytes");
      lastDropLog_ = now;
      dropped_ = 0;
    }
  }
  std::size_t tail = (head_ + size_) % cap;
  const std::size_t first = std::min(bytes, cap - tail);
  std::memcpy(ring_.data() + tail, pcm, first);
  std::memcpy(ring_.data(), pcm + first, bytes - first);
  size_ += bytes;
}

void AudioStreamOut::Callback(void* self, std::uint8_t* stream, int len) {
  static_cast<AudioStreamOut*>(self)->Fill(stream, len);
}

void AudioStreamOut::Fill(std::uint8_t* out, int len) {
  const std::size_t want = std::size_t(len);
  int frameBytes;
  {
    std::lock_guard<std::mutex> g(lock_);
    frameBytes = frameBytes_;
    const std::size_t n = std::min(want, size_);
    if (n > 0) {
      const std::size_t cap = ring_.size();
      const std::size_t first = std::min(n, cap - head_);
      std::memcpy(out, ring_.data() + head_, first);
      std::memcpy(out + first, ring_.data(), n - first);
      head_ = (head_ + n) % cap;
      size_ -= n;
    }
    if (n < want) std::memset(out + n, 0, want - n);  // underrun: silence
  }
  // Level of channel 0 of this block.
  double sum = 0;
  std::size_t count = 0;
  // Stepping by a whole frame reads only channel 0. Silence from an underrun is counted too and
  // pulls the level down.
  for (std::size_t i = 0; i + 1 < want; i += std::size_t(frameBytes)) {
    std::int16_t s;
    std::memcpy(&s, out + i, 2);
    sum += double(s) * double(s);
    ++count;
  }
  const double rms = count ? std::sqrt(sum / double(count)) : 0.0;
  // A block of nothing but -32768 has an rms of 32768, hence the cap.
  level_.store(int(std::min(32767.0, std::nearbyint(rms))), std::memory_order_relaxed);
}

}  // namespace plat
