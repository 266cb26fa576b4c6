#include "uv4WaveOut.h"

#include <algorithm>
#include <cstring>

#include "uv4Factory.h"
#include "uv4WaveExports.h"
#include "uv4WavePcm.h"

using namespace quillet::wave;

TWaveOut::TWaveOut() = default;

TWaveOut::~TWaveOut() = default;

void TWaveOut::SetFormat(Integer SamplesPerSec, Integer Channels) {
  std::lock_guard<std::mutex> g(FFormatLock);
  FSamplesPerSec = SamplesPerSec;
  FChannels = Channels;
}

void TWaveOut::Open() {
  if (FWaveOut.IsOpen()) return;
  Integer rate, channels;
  {
    std::lock_guard<std::mutex> g(FFormatLock);
    rate = FSamplesPerSec;
    channels = FChannels;
  }
  FWaveOut.Open(rate, channels);
}

void TWaveOut::Close() {
  if (FWaveOut.IsOpen()) FWaveOut.Close();
}

void TWaveOut::WritePacket(const TWaveInPacket* Packet, Integer Len) {
  if (!IsPlayablePacket(Packet, Len)) return;
  const auto* b = reinterpret_cast<const std::uint8_t*>(Packet);
  Word size;
  std::memcpy(&size, b + 9, 2);
  Play(b + WaveInPacketHeaderSize, size);
}

void TWaveOut::Write(const void* Buf, Integer Len) {
  if (!Buf || Len <= 0) return;
  Play(static_cast<const std::uint8_t*>(Buf), std::size_t(Len));
}

void TWaveOut::Play(const std::uint8_t* pcm, std::size_t bytes) {
  const Word volume = FVolume.load();
  if (volume == 0) return;
  if (volume == 100) {
    FWaveOut.Write(pcm, bytes);
    return;
  }
  // Scale a copy, never the caller's data, a stack block at a time. Blocks
  // are whole steps of 4 bytes, so the tail rule of the volume scaling
  // applies to the end of the whole buffer only.
  std::uint8_t copy[4096];
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, sizeof copy);
    std::memcpy(copy, pcm, n);
    ScaleVolume(copy, n, volume);
    FWaveOut.Write(copy, n);
    pcm += n;
    bytes -= n;
  }
}

V4_EXPORT void __Get_WaveOut_Class(Iv4WaveOut** Intf) {
  v4Deliver<TWaveOut>(Intf, "__Get_WaveOut_Class");
}
