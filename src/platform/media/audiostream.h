// Sound playback stream: 16-bit PCM at any rate and channel count, queued
// by the caller and played on the default output device.
//
// Write appends to a queue of about one second; when a write would pass
// that, the oldest whole frames are dropped (one log line at most every few
// seconds says how many bytes went). SDL's output thread takes from the
// queue; when the queue runs dry it plays silence. Level is the root mean
// square of channel 0 over the last block handed to the device. Close drops
// whatever is still queued. Every method may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class AudioStreamOut {
 public:
  AudioStreamOut();
  ~AudioStreamOut();
  AudioStreamOut(const AudioStreamOut&) = delete;
  AudioStreamOut& operator=(const AudioStreamOut&) = delete;

  // Names (UTF-8) of the output devices (for diagnostics: the stream always
  // plays on the default one).
  static std::vector<std::string> DeviceNames();

  // Opens the default output device; false (logged) when it cannot.
  bool Open(int rate, int channels);
  void Close();
  bool IsOpen() const;

  // Queues PCM bytes; ignored while closed.
  void Write(const std::uint8_t* pcm, std::size_t bytes);
  // Bytes waiting in the queue.
  std::size_t Queued() const;
  // 0..32767.
  int Level() const { return level_.load(std::memory_order_relaxed); }

 private:
  static void Callback(void* self, std::uint8_t* stream, int len);
  void Fill(std::uint8_t* out, int len);

  mutable std::mutex lock_;  // the queue and its counters; never held while closing
  std::vector<std::uint8_t> ring_;  // capacity: about one second of frames
  std::size_t head_ = 0, size_ = 0;
  int frameBytes_ = 2;
  std::uint64_t dropped_ = 0;      // bytes dropped since the last log line
  std::uint64_t lastDropLog_ = 0;  // tick of that line
  std::atomic<int> level_{0};
  std::uint32_t dev_ = 0;
};

}  // namespace plat
