// Builds small RIFF wave files for the sound tests, and runs raw PCM through
// SDL's disk audio driver for the live device tests.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// ----- raw PCM and SDL's disk audio driver ----------------------------------

using Pcm = std::vector<std::int16_t>;

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `p` every 5 ms until it holds or `ms` have passed.
template <class Pred>
bool WaitFor(Pred p, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (p()) return true;
    SleepMs(5);
  }
  return p();
}

inline Pcm ReadRaw(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Pcm s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

inline void WriteRaw(const std::string& path, const Pcm& s) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * 2));
}

// Samples that never repeat within a test and are never zero, so the start
// of a signal after leading silence is its first sample.
inline Pcm Pattern(std::size_t n, int seed = 1) {
  Pcm s(n);
  std::uint32_t x = std::uint32_t(seed) * 2654435761u + 1;
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    v = std::int16_t(x >> 16);
    if (v == 0) v = 1;
  }
  return s;
}

// What an output file holds after the silence the device played before the
// first write.
inline Pcm AfterSilence(const Pcm& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  return Pcm(s.begin() + std::ptrdiff_t(i), s.end());
}

// A temporary folder with the disk driver pointed into it: recording
// devices read "in.raw", output devices write "out.raw", 1 ms per block.
class DiskAudio {
 public:
  explicit DiskAudio(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    ::setenv("SDL_DISKAUDIOFILE", Path("out.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", Path("in.raw").c_str(), 1);
  }
  ~DiskAudio() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;
  std::string Path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace testwave
