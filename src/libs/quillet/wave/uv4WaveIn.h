// TWaveIn: records 16-bit PCM and hands every filled buffer to a callback as
// a numbered wave-in packet, scaled by Volume, with a level reading.
//
// Threads: the callback runs on the recording device's thread (see
// plat::AudioCapture); Volume, Level, Tag and the callback may be read or
// changed from any thread. Start, Stop and Setup come from the owner's
// thread or from inside the callback itself.
#pragma once

#include <atomic>
#include <mutex>

#include "audiocapture.h"
#include "intf.h"
#include "uQuillet_Intf.h"

class TWaveIn : public TIntfImpl<Iv4WaveIn> {
 public:
  TWaveIn();
  ~TWaveIn() override;

  void SetOnData(TOnWaveInData Callback, void* Data) override;
  Boolean GetActive() override { return FActive.load(); }
  Word GetVolume() override { return FVolume.load(); }
  Integer GetLevel() override { return FLevel.load(); }
  void SetVolume(Word Percent) override { FVolume.store(Percent); }
  Word GetTag() override { return FTag.load(); }
  void SetTag(Word Value) override { FTag.store(Value); }
  void Start() override;
  void Stop() override;
  void Setup(Integer Device, Integer SampleRate, Integer Channels, Integer BufferSize) override;

  Integer BufferSize() const;

 private:
  static void DoBufferReady(void* self, std::uint8_t* block, int bytes);

  plat::AudioCapture FWaveIn;
  std::atomic<Word> FTag{0};
  std::mutex FOnDataLock;  // the callback and its data change together
  TOnWaveInData FOnData = nullptr;
  void* FOnDataData = nullptr;
  std::atomic<Word> FVolume{100};
  std::atomic<std::int16_t> FLevel{0};
  std::atomic<Integer> FIndex{0};
  std::atomic<bool> FActive{false};

  mutable std::mutex FSetupLock;  // the format below
  plat::AudioCapture::Format FFormat;
  std::atomic<int> FRunChannels{1};  // of the running recording
};
