// TWaveOut: plays 16-bit PCM, raw or as wave-in packets, scaled by Volume.
//
// Writes may come from any thread (typically a recording or network
// thread); they scale a copy of the caller's data and queue it on the
// playback stream (plat::AudioStreamOut), whose own thread plays it.
#pragma once

#include <atomic>
#include <mutex>

#include "audiostream.h"
#include "intf.h"
#include "uQuillet_Intf.h"

class TWaveOut : public TIntfImpl<Iv4WaveOut> {
 public:
  TWaveOut();
  ~TWaveOut() override;

  Boolean GetActive() override { return FWaveOut.IsOpen(); }
  Integer GetLevel() override { return FWaveOut.Level(); }
  Word GetVolume() override { return FVolume.load(); }
  void SetVolume(Word Percent) override { FVolume.store(Percent); }
  void SetFormat(Integer SamplesPerSec, Integer Channels) override;
  void Open() override;
  void Close() override;
  void WritePacket(const TWaveInPacket* Packet, Integer Len) override;
  void Write(const void* Buf, Integer Len) override;

  // Bytes queued and not yet handed to the device.
  std::size_t Queued() const { return FWaveOut.Queued(); }

 private:
  void Play(const std::uint8_t* pcm, std::size_t bytes);

  plat::AudioStreamOut FWaveOut;
  std::atomic<Word> FVolume{100};
  std::mutex FFormatLock;
  Integer FSamplesPerSec = 44100;
  Integer FChannels = 2;
};
