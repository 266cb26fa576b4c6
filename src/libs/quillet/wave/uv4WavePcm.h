// PCM helpers shared by the wave devices: the volume rule, the level
// reading and the running packet index.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "uQuillet_Intf.h"

static_assert(std::endian::native == std::endian::little, "PCM is handled as little-endian");

namespace quillet::wave {

// A wave-in packet's Size is a u16, but the packet buffers of the programs
// hold at most this many PCM bytes.
constexpr Integer MaxPacketPcm = 10230;

// Scales 16-bit PCM in place by Volume percent: nothing at 100; otherwise
// every sample s becomes (s × F) >> 14 with F = Volume × 16384 div 100,
// saturated to 16 bits. The buffer goes in steps of 4 bytes (two samples); a
// tail of fewer than 4 bytes stays as it is.
void ScaleVolume(std::uint8_t* pcm, std::size_t bytes, Word volume);

// Root mean square of one channel of 16-bit PCM frames, rounded half to
// even and kept to 0..32767 (a full-scale square wave would give 32768).
std::int16_t ChannelLevel(const std::uint8_t* pcm, std::size_t bytes, int channels, int channel);

// The packet number after `index`: 1 for the first packet, and 0 after
// 2,147,483,647.
constexpr Integer NextWaveIndex(Integer index) {
  return index == INT32_MAX ? 0 : index + 1;
}

// Whether `packet` (with `len` bytes readable) is a whole wave-in packet that
// a device may play: Kind 1, Size within a packet, Size + 11 within len.
bool IsPlayablePacket(const TWaveInPacket* packet, Integer len);

}  // namespace quillet::wave
