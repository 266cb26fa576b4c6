/*
 * Converts between RIFF wave bytes and 16-bit interleaved samples, in memory and on disk. Loading
 * gathers the whole file in a buffer and hands it to the parser; saving builds the complete file
 * image first and then writes it. Numbers are taken apart and put together byte by byte, so
 * neither the host's byte order nor the alignment of the data matters. The functions share no
 * state.
 */
#include "wavefile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace plat {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

}  // namespace

const char* WaveStatusText(WaveStatus s) {
  switch (s) {
    case WaveStatus::Ok: return "ok";
    case WaveStatus::NotRiff: return "not a RIFF wave file";
    case WaveStatus::NoFormat: return "no format chunk";
    case WaveStatus::Unsupported: return "unsupported wave format";
    case WaveStatus::NoData: return "no data chunk";
    case WaveStatus::BadChunk: return "chunk longer than the file";
    case WaveStatus::FileError: return "file cannot be read";
  }
  return "?";
}

// Walks the chunks from offset 12 and returns at the first data chunk. `out` is cleared first and
// filled only there, so it stays empty on failure. Unknown chunks are skipped once their length is
// checked. On Ok the offset is the end of the sample data.
WaveResult ParseWave(const std::uint8_t* data, std::size_t size, WaveData& out) {
  out = WaveData{};
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return {WaveStatus::NotRiff, 0};
  // The RIFF length is often wrong in files written by careless tools; the
  // chunks themselves are checked against what is really there.
  std::size_t pos = 12;
  bool haveFmt = false;
  int channels = 0, rate = 0, bits = 0, blockAlign = 0;
  while (pos < size) {
    if (size - pos < 8) return {WaveStatus::BadChunk, pos};
    const std::uint8_t* h = data + pos;
    std::uint32_t len = Le32(h + 4);
    std::size_t body = pos + 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (len < 16 || len > size - body) return {WaveStatus::BadChunk, pos};
      const std::uint8_t* f = data + body;
      std::uint16_t tag = Le16(f);
      channels = Le16(f + 2);
      rate = int(Le32(f + 4));
      blockAlign = Le16(f + 12);
      bits = Le16(f + 14);
      // A rate of 0x80000000 or more turns negative in the cast above and is refused here. The
      // blockAlign test (stereo 16-bit: 2 * 16 / 8 = 4) also keeps it from being zero, which the
      // division in the data branch relies on.
      if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0 ||
          rate > 384000 || blockAlign != channels * bits / 8)
        return {WaveStatus::Unsupported, pos};
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFmt) return {WaveStatus::NoFormat, pos};
      if (len > size - body) return {WaveStatus::BadChunk, pos};
      std::size_t frames = len / std::size_t(blockAlign);  // a torn last frame is dropped
      std::size_t n = frames * std::size_t(channels);
      out.samples.resize(n);
      const std::uint8_t* s = data + body;
      if (bits == 8) {
        // Stored 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        for (std::size_t i = 0; i < n; ++i) out.samples[i] = std::int16_t((int(s[i]) - 128) << 8);
      } else {
        for (std::size_t i = 0; i < n; ++i) out.samples[i] = std::int16_t(Le16(s + 2 * i));
      }
      out.channels = channels;
      out.sampleRate = rate;
      out.bitsPerSample = bits;
      return {WaveStatus::Ok, body + len};
    } else if (len > size - body) {
      return {WaveStatus::BadChunk, pos};
    }
    // chunks are padded to an even length
    std::size_t step = std::size_t(len) + (len & 1);
    // This also ends the walk when an odd last chunk lacks its pad byte: with len 5 and 5 bytes
    // left, step is 6.
    if (step >= size - body) break;
    pos = body + step;
  }
  return {haveFmt ? WaveStatus::NoData : WaveStatus::NoFormat, pos};
}

WaveResult LoadWaveFile(const std::string& path, WaveData& out) {
  out = WaveData{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return {WaveStatus::FileError, 0};
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (;;) {
    std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
    bytes.insert(bytes.end(), buf, buf + got);
    if (got < sizeof buf) break;
    if (bytes.size() > (std::size_t(256) << 20)) return {WaveStatus::FileError, bytes.size()};
  }
  // A short read ends the loop both at the end of the file and on an error; only ferror tells them
  // apart.
  if (std::ferror(f.get())) return {WaveStatus::FileError, bytes.size()};
  return ParseWave(bytes.data(), bytes.size(), out);
}

std::vector<std::uint8_t> MakeWave16(const WaveData& w) {
  std::vector<std::uint8_t> b;
  const std::uint64_t data = std::uint64_t(w.samples.size()) * 2;
  if (w.channels < 1 || w.channels > 8 || w.sampleRate <= 0 || data > 0xffffffffull - 36) return b;
  const unsigned block = unsigned(w.channels) * 2;
  b.reserve(44 + std::size_t(data));
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF length leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
  // for the data header make 36.
  Put32(b, std::uint32_t(36 + data));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, unsigned(w.channels));
  Put32(b, std::uint32_t(w.sampleRate));
  Put32(b, std::uint32_t(w.sampleRate) * block);
  Put16(b, block);
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, std::uint32_t(data));
  for (std::int16_t s : w.samples) Put16(b, std::uint16_t(s));
  return b;
}

bool SaveWaveFile(const std::string& path, const WaveData& w) {
  const std::vector<std::uint8_t> b = MakeWave16(w);
  if (b.empty()) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  if (std::fwrite(b.data(), 1, b.size(), f.get()) != b.size()) return false;
  // Closing flushes what stdio still buffers, so a full disk may show only here. release() keeps
  // the deleter from closing the file twice.
  return std::fclose(f.release()) == 0;
}

}  // namespace plat
