/*
 * Checks WAV parsing and writing sample by sample, and the software mixer by the 16-bit stereo
 * frames it produces. Parser tests build byte images in memory, damage single header fields and
 * compare status and samples. Mixer tests ask for Device::None and pull frames through Mix
 * themselves, so playback moves on only by the frames requested and each expected value can be
 * worked out by hand. Samples are interleaved left, right throughout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "soundout.h"
#include "wave_util.h"
#include "wavefile.h"

using namespace plat;
using namespace testwave;

TEST(WaveFile, ReadsEightAndSixteenBitMonoAndStereo) {
  WaveData w;
  // 8-bit: 128 is silence, 255 near full scale, 0 full negative
  auto b8 = Wave(1, 8000, 8, {128, 255, 0});
  ASSERT_TRUE(ParseWave(b8.data(), b8.size(), w).ok());
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.sampleRate, 8000);
  // Bytes are recentred and scaled: (255 - 128) * 256 = 32512 and (0 - 128) * 256 = -32768.
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0, 127 << 8, -32768}));

  // Little-endian pairs: 34 12 is 0x1234, 00 80 is -32768. Parsing into the same w must replace
  // the earlier samples.
  auto b16 = Wave(2, 22050, 16, {0x34, 0x12, 0xff, 0xff, 0x00, 0x80, 0x01, 0x00});
  ASSERT_TRUE(ParseWave(b16.data(), b16.size(), w).ok());
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.Frames(), 2u);
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0x1234, -1, -32768, 1}));
}

TEST(WaveFile, SkipsOddLengthChunksAndDropsTornFrame) {
  auto b = Wave(2, 8000, 16, {1, 0, 2, 0, 3, 0});  // 1.5 frames
  // insert an odd-length LIST chunk (padded) between fmt and data
  std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 36 is 12 bytes of RIFF header plus the 24-byte fmt chunk. The list claims 3 bytes but
  // occupies 4; without skipping the pad, the data header would be sought one byte early.
  b.insert(b.begin() + 36, list.begin(), list.end());
  WaveData w;
  ASSERT_TRUE(ParseWave(b.data(), b.size(), w).ok());
  // Six data bytes at 4 per frame hold one whole frame; the 3 has no right-hand partner.
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{1, 2}));
}

TEST(WaveFile, RejectsBadInput) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    WaveStatus want;
  };
  // The edits rely on the plain 44-byte header: fmt length at 16, format tag at 20, channels at
  // 22, bits at 34, data length at 40.
  auto good = Constant16(8000, 4, 100);
  auto hugeData = good;
  hugeData[40] = hugeData[41] = hugeData[42] = hugeData[43] = 0xff;  // data length 4 GiB
  auto hugeFmt = good;
  // A 32-bit bounds sum would wrap here: 20 + 0xffffffff gives 19, which looks in range.
  hugeFmt[16] = hugeFmt[17] = hugeFmt[18] = hugeFmt[19] = 0xff;
  auto floatFmt = good;
  floatFmt[20] = 3;
  auto sixCh = good;
  sixCh[22] = 6;
  auto bits24 = good;
  bits24[34] = 24;
  auto dataFirst = good;
  std::memcpy(&dataFirst[12], "data", 4);  // fmt chunk renamed: data before format
  auto noData = std::vector<std::uint8_t>(good.begin(), good.begin() + 36);
  std::vector<Case> cases = {
      {"empty", {}, WaveStatus::NotRiff},
      {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, WaveStatus::NotRiff},
      {"data longer than file", hugeData, WaveStatus::BadChunk},
      {"fmt longer than file", hugeFmt, WaveStatus::BadChunk},
      {"float samples", floatFmt, WaveStatus::Unsupported},
      {"six channels", sixCh, WaveStatus::Unsupported},
      {"24 bits", bits24, WaveStatus::Unsupported},
      {"data before fmt", dataFirst, WaveStatus::NoFormat},
      {"no data chunk", noData, WaveStatus::NoData},
  };
  for (const Case& c : cases) {
    WaveData w;
    WaveResult r = ParseWave(c.bytes.data(), c.bytes.size(), w);
    EXPECT_EQ(r.status, c.want) << c.name;
    EXPECT_TRUE(w.samples.empty()) << c.name;
  }
  // Every prefix of a good file is either refused or read in part; never
  // a read past the end (the sanitizer build watches this).
  for (std::size_t n = 0; n < good.size(); ++n) {
    // The prefix gets its own allocation, so a read past n leaves the block instead of landing in
    // the rest of good.
    std::vector<std::uint8_t> p(good.begin(), good.begin() + long(n));
    WaveData w;
    (void)ParseWave(p.data(), p.size(), w);
  }
}

namespace {

// A constant signal makes the output independent of position, leaving volume and play state as
// what the tests see.
std::shared_ptr<WaveData> ConstWave(int rate, int frames, std::int16_t value) {
  auto w = std::make_shared<WaveData>();
  w->channels = 1;
  w->sampleRate = rate;
  w->bitsPerSample = 16;
  w->samples.assign(std::size_t(frames), value);
  return w;
}

// The fill of 7 exposes samples that Mix leaves unwritten. Discarding the result still advances
// the playing voices.
std::vector<std::int16_t> MixFrames(SoundOutput& m, int frames) {
  std::vector<std::int16_t> out(std::size_t(frames) * 2, 7);
  m.Mix(out.data(), frames);
  return out;
}

}  // namespace

TEST(SoundMixer, PlaysVoicesAtTheirVolumeAndSumsThem) {
  SoundOutput m(SoundOutput::Device::None);
  auto a = m.AddVoice(ConstWave(SoundOutput::kRate, 1000, 10000));
  auto b = m.AddVoice(ConstWave(SoundOutput::kRate, 1000, 30000));
  auto out = MixFrames(m, 4);
  for (auto s : out) EXPECT_EQ(s, 0);  // nothing playing: silence, buffer overwritten

  // Volume is in hundredths of a decibel: 10^(-20/20) = 0.1, so 10000 becomes 1000, on both
  // channels of a mono voice.
  m.SetVolume(a, -2000);  // -20 dB: a tenth
  m.Play(a);
  out = MixFrames(m, 4);
  for (auto s : out) EXPECT_EQ(s, 1000);
  m.SetVolume(a, 0);
  m.Play(b);
  out = MixFrames(m, 4);
  for (auto s : out) EXPECT_EQ(s, 32767);  // 40000 clipped
  m.SetVolume(b, -20000);                  // clamped to the minimum: silent
  EXPECT_EQ(m.State(b).volume, SoundOutput::kMinVolume);
  // Voice b still plays but adds nothing, so a alone remains.
  out = MixFrames(m, 4);
  for (auto s : out) EXPECT_EQ(s, 10000);
}

TEST(SoundMixer, StopRewindsPauseKeepsPositionEndRewinds) {
  SoundOutput m(SoundOutput::Device::None);
  auto v = m.AddVoice(ConstWave(SoundOutput::kRate, 100, 500));
  m.Play(v);
  MixFrames(m, 40);
  m.Pause(v);
  auto st = m.State(v);
  EXPECT_FALSE(st.playing);
  EXPECT_TRUE(st.paused);
  EXPECT_NEAR(st.seconds, 40.0 / SoundOutput::kRate, 1e-9);
  // Mixing while paused must not consume frames, or the count of 60 below would fail.
  auto out = MixFrames(m, 10);
  EXPECT_EQ(out[0], 0);
  m.Play(v);  // resumes: 60 frames left
  out = MixFrames(m, 100);
  EXPECT_EQ(out[2 * 59], 500);
  EXPECT_EQ(out[2 * 60], 0);
  st = m.State(v);
  EXPECT_FALSE(st.playing);
  EXPECT_EQ(st.seconds, 0);  // ran out: rewound for the next play

  m.Play(v);
  MixFrames(m, 30);
  // Unlike Pause, Stop in mid-play loses the position and leaves the voice unpaused.
  m.Stop(v);
  EXPECT_EQ(m.State(v).seconds, 0);
  EXPECT_FALSE(m.State(v).paused);
}

TEST(SoundMixer, LoopsAndResamples) {
  SoundOutput m(SoundOutput::Device::None);
  // half the output rate: each source frame lasts two output frames
  auto w = std::make_shared<WaveData>();
  w->channels = 2;
  w->sampleRate = SoundOutput::kRate / 2;
  w->samples = {0, 100, 1000, 1100};
  auto v = m.AddVoice(w);
  m.SetLoop(v, true);
  m.Play(v);
  // Two source frames at half rate repeat every four output frames, so eight cover the loop seam
  // twice. On the right the seam gives (1100 + 100) / 2 = 600.
  auto out = MixFrames(m, 8);
  // left: 0, 500 (between 0 and 1000), 1000, 500 (towards the loop start), 0 ...
  std::vector<std::int16_t> left, right;
  for (int i = 0; i < 8; ++i) {
    left.push_back(out[2 * i]);
    right.push_back(out[2 * i + 1]);
  }
  EXPECT_EQ(left, (std::vector<std::int16_t>{0, 500, 1000, 500, 0, 500, 1000, 500}));
  EXPECT_EQ(right, (std::vector<std::int16_t>{100, 600, 1100, 600, 100, 600, 1100, 600}));
  EXPECT_TRUE(m.State(v).playing);
}

TEST(SoundMixer, UnknownVoicesAreIgnored) {
  SoundOutput m(SoundOutput::Device::None);
  m.Play(3);
  m.Stop(-1);
  m.SetVolume(9, 0);
  EXPECT_FALSE(m.State(3).playing);
  // A null wave takes no slot, so the count stays 0.
  EXPECT_EQ(m.AddVoice(nullptr), -1);
  EXPECT_EQ(m.VoiceCount(), 0u);
}

TEST(WaveFile, WritesSixteenBitFilesThatReadBack) {
  WaveData w;
  w.channels = 2;
  w.sampleRate = 22050;
  w.samples = {1, -1, 32767, -32768, 0x1234, 0};
  const auto bytes = MakeWave16(w);
  // 44 header bytes plus six samples of two bytes.
  ASSERT_EQ(bytes.size(), 44u + 12u);
  // The same header the test helper builds by hand.
  const auto want = Wave(2, 22050, 16, {1, 0, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x34, 0x12, 0, 0});
  EXPECT_EQ(bytes, want);
  WaveData back;
  ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), back).ok());
  EXPECT_EQ(back.samples, w.samples);
  EXPECT_EQ(back.channels, 2);

  // With no channels there is no valid frame size, and the refusal shows as an empty result.
  WaveData bad = w;
  bad.channels = 0;
  EXPECT_TRUE(MakeWave16(bad).empty());
  EXPECT_FALSE(SaveWaveFile("/nonexistent-dir/x.wav", w));
}
