// Playback of the receivers' sound: one process-wide mixer on the
// platform's output stream (44.1 kHz mono), so that several receivers play
// at once on the one device.
//
// Each receiver holds a voice. A voice buffers what it is given and joins
// the mix once it holds kPrebuffer samples (so the bursts of the network
// do not break the sound); when it runs dry it waits to fill up again, and
// more than kMaxQueued samples drop the oldest. The mixer's thread keeps
// about kLeadMs of mixed sound queued at the device and runs only while a
// voice exists; the device is open only then.
#pragma once

#include <cstdint>
#include <memory>

namespace medl {

class AudioVoice {
 public:
  static constexpr int kPrebuffer = 3072;     // about 70 ms
  static constexpr int kMaxQueued = 44100;    // one second
  static constexpr int kLeadMs = 60;

  AudioVoice();
  ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  // From any thread.
  void Write(const std::int16_t* pcm, int samples);
  void Clear();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace medl
