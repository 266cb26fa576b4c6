// Builds small RIFF wave files for the sound tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testwave {

inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// A PCM wave whose data chunk holds `data` as given.
inline std::vector<std::uint8_t> Wave(int channels, int rate, int bits,
                                      const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put32(b, std::uint32_t(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, unsigned(channels));
  Put32(b, std::uint32_t(rate));
  Put32(b, std::uint32_t(rate * channels * bits / 8));
  Put16(b, unsigned(channels * bits / 8));
  Put16(b, unsigned(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, std::uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Mono 16-bit wave of `frames` frames, every sample `value`.
inline std::vector<std::uint8_t> Constant16(int rate, int frames, int value) {
  std::vector<std::uint8_t> d;
  for (int i = 0; i < frames; ++i) Put16(d, unsigned(value) & 0xffff);
  return Wave(1, rate, 16, d);
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testwave
