/*
 * Mixes the 16-bit samples of several voices into one stream on a single background thread.
 * Writers append to their voice's queue, and the thread takes up to 10 ms from each playing voice,
 * sums them and writes the result to the device. Queues, playing flags and the list of voices
 * share one lock, which the thread gives up only while it waits between passes.
 */
#include "umedlAudioOut.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "audiostream.h"
#include "umedlCodec.h"

namespace medl {

struct AudioVoice::Impl {
  std::deque<std::int16_t> queue;  // under the mixer's lock
  bool playing = false;
};

namespace {

class Mixer {
 public:
  static Mixer& Get() {
    static Mixer m;
    return m;
  }

  void Add(const std::shared_ptr<AudioVoice::Impl>& v) {
    std::unique_lock lock(lock_);
    voices_.push_back(v);
    if (voices_.size() == 1) {
      // The previous thread may still be ending.
      if (thread_.joinable()) {
        stop_ = true;
        wake_.notify_all();
        lock.unlock();
        thread_.join();
        lock.lock();
      }
      stop_ = false;
      thread_ = std::thread([this] { Run(); });
    }
  }

  void Remove(const AudioVoice::Impl* v) {
    std::thread ending;
    {
      std::lock_guard lock(lock_);
      std::erase_if(voices_, [v](const auto& p) { return p.get() == v; });
      if (!voices_.empty()) return;
      stop_ = true;
      wake_.notify_all();
      ending = std::move(thread_);
    }
    if (ending.joinable()) ending.join();
  }

  void Write(AudioVoice::Impl& v, const std::int16_t* pcm, int samples) {
    std::lock_guard lock(lock_);
    v.queue.insert(v.queue.end(), pcm, pcm + samples);
    // Signed, so a short queue gives a negative number. With 44000 samples waiting and 1024 more
    // written, extra is 924 and that many of the oldest go.
    const auto extra = static_cast<std::ptrdiff_t>(v.queue.size()) - AudioVoice::kMaxQueued;
    if (extra > 0) v.queue.erase(v.queue.begin(), v.queue.begin() + extra);
    if (!v.playing && static_cast<int>(v.queue.size()) >= AudioVoice::kPrebuffer) v.playing = true;
  }

  void Clear(AudioVoice::Impl& v) {
    std::lock_guard lock(lock_);
    v.queue.clear();
    v.playing = false;
  }

  // A std::thread destroyed while still joinable ends the program, so a running one is stopped and
  // joined here.
  ~Mixer() {
    std::thread ending;
    {
      std::lock_guard lock(lock_);
      stop_ = true;
      wake_.notify_all();
      ending = std::move(thread_);
    }
    if (ending.joinable()) ending.join();
  }

 private:
  static constexpr int kStep = kAudioRate / 100;  // 10 ms of sound per pass

  void Run() {
    plat::AudioStreamOut out;
    out.Open(kAudioRate, 1);
    std::vector<std::int32_t> acc(kStep);
    std::vector<std::int16_t> mixed(kStep);
    // In bytes, two per sample: 2646 samples make 5292, which is six passes of 441 samples.
    const std::size_t lead = static_cast<std::size_t>(kAudioRate) * AudioVoice::kLeadMs / 1000 * 2;
    std::unique_lock lock(lock_);
    while (!stop_) {
      while (!stop_ && out.IsOpen() && out.Queued() < lead) {
        std::fill(acc.begin(), acc.end(), 0);
        for (const auto& v : voices_) {
          if (!v->playing) continue;
          // A voice with less than a full step gives what it has; the rest of the step stays
          // silent for it.
          const int n = std::min<int>(kStep, static_cast<int>(v->queue.size()));
          for (int i = 0; i < n; ++i) acc[i] += v->queue[i];
          v->queue.erase(v->queue.begin(), v->queue.begin() + n);
          if (v->queue.empty()) v->playing = false;  // fill up again before playing on
        }
        // Summed in 32 bits and limited only here: 30000 + 10000 becomes 32767 instead of wrapping
        // to a negative sample.
        for (int i = 0; i < kStep; ++i)
          mixed[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
        out.Write(reinterpret_cast<const std::uint8_t*>(mixed.data()), mixed.size() * 2);
      }
      // Waiting releases the lock, which lets writers in. The timeout is needed because nothing
      // signals when the device has drained.
      wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    out.Close();
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<AudioVoice::Impl>> voices_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

AudioVoice::AudioVoice() : impl_(std::make_shared<Impl>()) { Mixer::Get().Add(impl_); }
AudioVoice::~AudioVoice() { Mixer::Get().Remove(impl_.get()); }
void AudioVoice::Write(const std::int16_t* pcm, int samples) {
  if (pcm && samples > 0) Mixer::Get().Write(*impl_, pcm, samples);
}
void AudioVoice::Clear() { Mixer::Get().Clear(*impl_); }

}  // namespace medl

