// Sound capture: 16-bit PCM from a recording device, handed over in blocks
// of exactly the byte count asked for.
//
// Threads: SDL's capture thread of the open device runs OnBuffer. The
// blocks SDL delivers have their own size; they are gathered here and cut
// into blocks of the asked size, so every OnBuffer call sees a full block.
// Stop, from any other thread, returns only when no OnBuffer call runs and
// none will follow. Stop from inside OnBuffer (on the capture thread itself)
// cannot wait for that thread: no further call is made, and the device is
// closed by the next Start, Stop or the destructor on another thread, or,
// when the object dies on the capture thread, by a short-lived helper
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class AudioCapture {
 public:
  // Block of `bytes` PCM bytes at `block + headroom`; the `headroom` bytes
  // before it are the caller's to fill (a packet header), and the whole
  // block may be changed in place. Valid only during the call.
  using OnBuffer = void (*)(void* owner, std::uint8_t* block, int bytes);

  struct Format {
    int device = -1;        // index into DeviceNames(); -1 or past it: default
    int rate = 44100;       // frames per second
    int channels = 1;       // 1 or 2
    int bufferBytes = 4096; // a whole number of frames
    int headroom = 0;       // bytes kept free before each block
  };

  AudioCapture();
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // Names (UTF-8) of the recording devices, in the order Format.device
  // counts them.
  static std::vector<std::string> DeviceNames();

  // Opens the device and starts delivering. A running capture is stopped
  // first. False (logged) when the format is not usable or no device opens.
  bool Start(const Format& format, OnBuffer onBuffer, void* owner);
  void Stop();
  bool Running() const;

 private:
  struct Session;
  static void Callback(void* session, std::uint8_t* stream, int len);
  static void Close(std::unique_ptr<Session> s);
  void CloseParked();

  mutable std::mutex lock_;  // guards live_ and parked_, never held while closing
  std::unique_ptr<Session> live_;
  // Stopped from their own capture thread: paused, closed later.
  std::vector<std::unique_ptr<Session>> parked_;
};

}  // namespace plat
