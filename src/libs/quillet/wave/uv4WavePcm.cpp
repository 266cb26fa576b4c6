/*
 * Applies gain to 16-bit PCM held as plain bytes, measures the level of one channel, and checks a
 * packet's header before its samples are used. The functions keep no state, and only ScaleVolume
 * writes to its buffer. It picks the width of the product from the volume and leaves the loop to
 * ScaleSamples.
 */
#include "uv4WavePcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillet::wave {

namespace {

template <class Wide>
void ScaleSamples(std::uint8_t* pcm, std::size_t samples, Wide f) {
  for (std::size_t i = 0; i < samples; ++i) {
    std::int16_t s;
    // In a packet the samples follow an 11-byte header and may lie at odd addresses, so memcpy
    // moves them instead of an int16_t pointer.
    std::memcpy(&s, pcm + 2 * i, 2);
    const Wide v = (Wide(s) * f) >> 14;
    const std::int16_t r = std::int16_t(std::clamp<Wide>(v, -32768, 32767));
    std::memcpy(pcm + 2 * i, &r, 2);
  }
}

}  // namespace

void ScaleVolume(std::uint8_t* pcm, std::size_t bytes, Word volume) {
  if (volume == 100 || !pcm) return;
  const std::size_t samples = bytes / 4 * 2;
  // Volume 50 gives 8192, so a sample of 1000 becomes 500; the shift rounds down, so -1 stays -1.
  const std::int32_t f = std::int32_t(volume) * 16384 / 100;
  // Up to volume 399 the product of a sample and F stays inside 32 bits
  // (32768 × 65535 < 2^31); above it a wider product is needed.
  if (f <= 65535)
    ScaleSamples<std::int32_t>(pcm, samples, f);
  else
    ScaleSamples<std::int64_t>(pcm, samples, f);
}

std::int16_t ChannelLevel(const std::uint8_t* pcm, std::size_t bytes, int channels, int channel) {
  if (!pcm || channels < 1 || channel < 0 || channel >= channels) return 0;
  const std::size_t frame = std::size_t(channels) * 2;
  const std::size_t frames = bytes / frame;
  if (frames == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t s;
    std::memcpy(&s, pcm + i * frame + std::size_t(channel) * 2, 2);
    sum += double(s) * double(s);
  }
  const double rms = std::nearbyint(std::sqrt(sum / double(frames)));
  return std::int16_t(std::min(rms, 32767.0));
}

bool IsPlayablePacket(const TWaveInPacket* packet, Integer len) {
  if (!packet || len < WaveInPacketHeaderSize) return false;
  const auto* b = reinterpret_cast<const std::uint8_t*>(packet);
  const Byte kind = b[0];
  Word size;
  std::memcpy(&size, b + 9, 2);
  return kind == WaveInPacketKind && size <= MaxPacketPcm &&
         Integer(size) <= len - WaveInPacketHeaderSize;
}

}  // namespace quillet::wave
