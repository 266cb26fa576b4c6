// Reading of RIFF wave files (PCM, 8 or 16 bits, mono or stereo) into 16-bit
// interleaved samples. Every length in the file is checked against the bytes
// actually present before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct WaveData {
  int channels = 0;       // 1 or 2
  int sampleRate = 0;     // frames per second
  int bitsPerSample = 0;  // as stored in the file: 8 or 16
  std::vector<std::int16_t> samples;  // interleaved, converted to 16 bits
  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

enum class WaveStatus {
  Ok,
  NotRiff,        // no RIFF/WAVE header
  NoFormat,       // no usable fmt chunk before the data
  Unsupported,    // not PCM, or not 8/16 bits, or not 1/2 channels
  NoData,         // no data chunk
  BadChunk,       // a chunk claims more bytes than the file holds
  FileError,      // the file could not be read
};

struct [[nodiscard]] WaveResult {
  WaveStatus status = WaveStatus::Ok;
  std::size_t offset = 0;  // where the reader stopped on an error
  bool ok() const { return status == WaveStatus::Ok; }
};

const char* WaveStatusText(WaveStatus s);

WaveResult ParseWave(const std::uint8_t* data, std::size_t size, WaveData& out);
WaveResult LoadWaveFile(const std::string& path, WaveData& out);

// A RIFF wave file of 16-bit PCM holding `w` (its bitsPerSample is not
// looked at); empty when the format or the size cannot be written.
std::vector<std::uint8_t> MakeWave16(const WaveData& w);
// Writes MakeWave16(w) to `path`; false when that fails.
bool SaveWaveFile(const std::string& path, const WaveData& w);

}  // namespace plat
