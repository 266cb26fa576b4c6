// The volume rule, the level reading, the packet index and the packet check
// of the wave devices.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "uv4WavePcm.h"

using namespace quillet::wave;

namespace {

std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& s) {
  std::vector<std::uint8_t> b(s.size() * 2);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!s.empty()) std::memcpy(b.data(), s.data(), b.size());
  return b;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& b) {
  // An odd last byte is dropped, as it makes no whole sample.
  std::vector<std::int16_t> s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

}  // namespace

TEST(WaveVolume, ScalesBySixteenThousandthsAndSaturates) {
  struct Case {
    Word volume;
    std::vector<std::int16_t> in, want;
  };
  // F is volume × 16384 / 100 cut to an integer, and each product is divided by 16384, rounding
  // down. Volume 399 gives F = 65372, so 10 becomes 39.9 and then 39, while -10 becomes -40.
  const Case cases[] = {
      {100, {1, -1, 32767, -32768}, {1, -1, 32767, -32768}},
      // F = 8192: the amplitude halves, rounding toward minus infinity.
      {50, {1000, -1000, 3, -3}, {500, -500, 1, -2}},
      // F = 24576: 1.5 times, saturated at both ends.
      {150, {20000, -20000, 30000, -30000}, {30000, -30000, 32767, -32768}},
      // F = 10,737,254: 1000 × F needs more than 32 bits.
      {65535, {1000, -1000, 1, -1}, {32767, -32768, 655, -656}},
      // The last volumes on either side of the 32-bit product.
      {399, {32767, -32768, 10, -10}, {32767, -32768, 39, -40}},
      {400, {32767, -32768, 10, -10}, {32767, -32768, 40, -40}},
      // F = 163, not 163.84: the factor is an integer.
      {1, {32767, -32768, 100, -100}, {325, -326, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    auto b = Bytes(c.in);
    // Scales in place, so the same buffer is read back for the comparison.
    ScaleVolume(b.data(), b.size(), c.volume);
    EXPECT_EQ(Samples(b), c.want);
  }
}

TEST(WaveVolume, ATailUnderFourBytesStaysUnscaled) {
  // 6 bytes: one step of two samples, then a lone sample.
  auto b = Bytes({1000, 2000, 3000});
  // The first step covers 1000 and 2000; 3000 has only two bytes left and keeps its value.
  ScaleVolume(b.data(), b.size(), 50);
  EXPECT_EQ(Samples(b), (std::vector<std::int16_t>{500, 1000, 3000}));
  // 7 bytes: three bytes of tail.
  std::vector<std::uint8_t> odd = {0xe8, 0x03, 0xd0, 0x07, 0xb8, 0x0b, 0x55};
  ScaleVolume(odd.data(), odd.size(), 50);
  // In little-endian order e8 03 is 1000 and becomes f4 01, 500; d0 07 is 2000 and becomes e8 03,
  // 1000. The last three bytes are untouched.
  EXPECT_EQ(odd, (std::vector<std::uint8_t>{0xf4, 0x01, 0xe8, 0x03, 0xb8, 0x0b, 0x55}));
}

TEST(WaveLevel, RmsOfOneChannelRoundedAndClamped) {
  struct Case {
    const char* what;
    std::vector<std::int16_t> pcm;
    int channels, channel, want;
  };
  // The level is the root of the mean square over whole frames, with halves going to the even
  // number. {3, 4, 0, 0} gives 25 / 4 = 6.25, root 2.5, so 2; {7, 0, 0, 0} gives 12.25, root 3.5,
  // so 4. Channels count from 0, so channel 2 of two does not exist and reads 0.
  const Case cases[] = {
      {"constant mono", {1000, -1000, 1000}, 1, 0, 1000},
      {"second of stereo", {100, 3000, -100, -3000}, 2, 1, 3000},
      {"first of stereo", {100, 3000, -100, -3000}, 2, 0, 100},
      {"full scale", {-32768, -32768}, 1, 0, 32767},
      {"sqrt 2.5 rounds up", {1, 2}, 1, 0, 2},
      {"2.5 rounds to even", {3, 4, 0, 0}, 1, 0, 2},
      {"3.5 rounds to even", {7, 0, 0, 0}, 1, 0, 4},
      {"torn last frame ignored", {10, 20, 30}, 2, 1, 20},
      {"no frame", {}, 2, 1, 0},
      {"bad channel", {10, 20}, 2, 2, 0},
  };
  for (const Case& c : cases) {
    auto b = Bytes(c.pcm);
    EXPECT_EQ(ChannelLevel(b.data(), b.size(), c.channels, c.channel), c.want) << c.what;
  }
}

TEST(WaveIndex, StartsAtOneAndWrapsToZero) {
  // 0 stands for the state before any packet, so the first one gets 1.
  EXPECT_EQ(NextWaveIndex(0), 1);
  EXPECT_EQ(NextWaveIndex(1), 2);
  EXPECT_EQ(NextWaveIndex(INT32_MAX - 1), INT32_MAX);
  // The largest value goes to 0 instead of overflowing into negative numbers, and counting then
  // resumes at 1.
  EXPECT_EQ(NextWaveIndex(INT32_MAX), 0);
}

TEST(WavePacket, OnlyWholeKindOnePacketsPlay) {
  auto packet = [](Byte kind, Word size) {
    // The four spare bytes let a case announce 115 bytes for a 111-byte packet and still stay
    // inside the buffer.
    std::vector<std::uint8_t> p(11 + std::size_t(size) + 4, 0);
    p[0] = kind;
    std::memcpy(&p[9], &size, 2);
    return p;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // The announced length, which may differ from the real one. To play, it must reach at least 11
    // plus the size in the header.
    Integer len;
    bool want;
  };
  auto ok = packet(1, 100);
  // One byte over the largest size that plays. Its length is announced in full, so only the size
  // limit can refuse it.
  auto big = packet(1, 10231);
  auto max = packet(1, 10230);
  const Case cases[] = {
      {"whole", ok, 111, true},
      {"more bytes than needed", ok, 115, true},
      {"empty PCM", packet(1, 0), 11, true},
      {"largest", max, 11 + 10230, true},
      {"kind 2", packet(2, 100), 111, false},
      {"size over a packet", big, 11 + 10231, false},
      {"one byte short", ok, 110, false},
      {"header cut", ok, 10, false},
      {"negative length", ok, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPlayablePacket(reinterpret_cast<const TWaveInPacket*>(c.bytes.data()), c.len), c.want)
        << c.what;
  // A null packet is refused although the length alone would cover a header.
  EXPECT_FALSE(IsPlayablePacket(nullptr, 100));
}
