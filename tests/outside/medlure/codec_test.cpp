// The codec paths: H.264 pictures and AAC sound coded and decoded, the unit
// checks against malformed input, and the recorder's files as ffprobe and
// ffmpeg read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "medl_test_util.h"
#include "umedlCodec.h"
#include "umedlRecorder.h"
#include "umedlSynth.h"
#include "clock.h"

using namespace medl;
using namespace medltest;

namespace {

// Returns what the command printed, read in pieces of up to 511 characters. The exit status is
// dropped and a failed popen gives an empty string, so callers judge by the text alone.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The shell prints something for a tool it can find and nothing otherwise, so any output means
// present.
bool Have(const char* tool) { return Shell(std::string("command -v ") + tool).size() > 0; }

// The process id and the test's name give each test a folder of its own. It works only inside a
// running test, because current_test_info is null elsewhere, and the caller removes the folder.
std::filesystem::path TempDir() {
  auto d = std::filesystem::temp_directory_path() /
           ("medl_codec_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(d);
  return d;
}

// The two lists run in parallel: index i is the picture drawn with frame number i, which the tests
// use to redraw it.
struct Coded {
  std::vector<Bytes> units;
  std::vector<bool> keys;
};

// Each picture carries its frame number and the user as marks. The checks are EXPECT and not
// ASSERT because gtest's ASSERT macros return without a value and so do not compile in a function
// that returns one.
Coded EncodeFrames(int n, int fps, int crf, std::uint32_t user = 77) {
  VideoEncoder enc;
  VideoEncoder::Settings s;
  s.Fps = fps;
  s.Crf = crf;
  EXPECT_TRUE(enc.Open(s));
  Coded c;
  std::vector<std::uint8_t> pic(kW * kH * 3);
  for (int i = 0; i < n; ++i) {
    synth::DrawFrame(pic.data(), kW, kH, static_cast<std::uint32_t>(i), user);
    Bytes u;
    bool key = false;
    EXPECT_TRUE(enc.EncodeBgr(pic.data(), false, u, key));
    EXPECT_FALSE(u.empty()) << "zero latency: one unit per picture";
    c.units.push_back(u);
    c.keys.push_back(key);
  }
  return c;
}

}  // namespace

TEST(MedlCodec, PicturesComeBackWithTheirMarksAndAbove30dB) {
  const Coded c = EncodeFrames(45, 10, 30);
  // Key frames with SPS and PPS in front, at least every two seconds.
  int lastKey = -1;
  for (std::size_t i = 0; i < c.units.size(); ++i) {
    ASSERT_TRUE(IsAnnexB(c.units[i].data(), static_cast<int>(c.units[i].size())));
    // The encoder's own flag has to agree with what the bytes of the unit say.
    EXPECT_EQ(c.keys[i], IsKeyUnit(c.units[i].data(), static_cast<int>(c.units[i].size()))) << i;
    if (c.keys[i]) {
      // At 10 pictures a second, two seconds are 20 frame numbers: a key at 20 after one at 0
      // passes, one at 21 fails. Starting from -1, the first key at 0 gives a distance of 1.
      EXPECT_LE(static_cast<int>(i) - lastKey, 20) << i;
      lastKey = static_cast<int>(i);
    }
  }
  EXPECT_TRUE(c.keys[0]);
  VideoDecoder dec;
  ASSERT_TRUE(dec.Open(kW, kH));
  std::vector<std::uint8_t> sent(kW * kH * 3), got(kW * kH * 3);
  // The units go in by order of coding, as a delta needs the pictures before it.
  for (std::size_t i = 0; i < c.units.size(); ++i) {
    ASSERT_TRUE(dec.DecodeBgr(c.units[i].data(), static_cast<int>(c.units[i].size()), got.data())) << i;
    // Drawing is repeatable, so the original is made again from its number and user 77, the
    // default of EncodeFrames, instead of being kept.
    synth::DrawFrame(sent.data(), kW, kH, static_cast<std::uint32_t>(i), 77);
    std::uint32_t frame = 0, user = 0;
    ASSERT_TRUE(ReadMark(got.data(), 0, frame));
    ASSERT_TRUE(ReadMark(got.data(), 1, user));
    EXPECT_EQ(frame, i);
    EXPECT_EQ(user, 77u);
    EXPECT_GE(Psnr(sent.data(), got.data(), sent.size()), 30.0) << i;
  }
}

TEST(MedlCodec, DecoderStartsOnlyAtAKeyFrameAndSurvivesDamage) {
  const Coded c = EncodeFrames(25, 10, 30);
  VideoDecoder dec;
  ASSERT_TRUE(dec.Open(kW, kH));
  std::vector<std::uint8_t> got(kW * kH * 3);
  // Deltas before any key frame give nothing.
  EXPECT_FALSE(dec.DecodeBgr(c.units[1].data(), static_cast<int>(c.units[1].size()), got.data()));
  // Damaged units: cut, flipped and garbage, never a crash.
  for (std::size_t i = 0; i < c.units.size(); ++i) {
    // Work on a copy, since unit 0 is needed whole further down. By i % 3 a unit stays whole,
    // loses its second half, or has every 13th byte altered from byte 8 on, which spares the start
    // code. Unit 0 stays whole, so the decoder does get its key frame. Results are ignored because
    // a damaged unit may or may not give a picture.
    Bytes u = c.units[i];
    if (i % 3 == 1) u.resize(u.size() / 2);
    if (i % 3 == 2) for (std::size_t k = 8; k < u.size(); k += 13) u[k] ^= 0x5A;
    (void)dec.DecodeBgr(u.data(), static_cast<int>(u.size()), got.data());
  }
  // With three zeros in front of the 0x01 bytes this opens with a proper start code, 00 00 00 01,
  // and then claims to be NAL type 1, a non-IDR slice. It is refused for its content and not for a
  // missing start code.
  Bytes junk(3000, 0x01);
  junk[0] = junk[1] = junk[2] = 0;
  EXPECT_FALSE(dec.DecodeBgr(junk.data(), static_cast<int>(junk.size()), got.data()));
  EXPECT_FALSE(dec.DecodeBgr(nullptr, 0, got.data()));
  // A picture of another size is refused.
  VideoDecoder small;
  // Unit 0 is a whole key frame, so only its size, 320 by 240, can be the reason for the refusal.
  ASSERT_TRUE(small.Open(160, 120));
  EXPECT_FALSE(small.DecodeBgr(c.units[0].data(), static_cast<int>(c.units[0].size()), got.data()));
}

TEST(MedlCodec, SoundComesBackAsTheTone) {
  AudioEncoder enc;
  ASSERT_TRUE(enc.Open(48000));
  std::vector<std::int16_t> tone(kAudioRate);
  synth::Tone(tone.data(), static_cast<int>(tone.size()), 0, 3);
  std::vector<Bytes> units;
  // Uneven blocks in: whole AAC frames out.
  for (std::size_t at = 0; at < tone.size(); at += 700)
    ASSERT_TRUE(enc.Encode(tone.data() + at, static_cast<int>(std::min<std::size_t>(700, tone.size() - at)), units));
  // One second holds 44100 / 1024, about 43 whole AAC frames; 40 leaves room for samples the
  // encoder still holds back.
  EXPECT_GE(units.size(), 40u);
  AudioDecoder dec;
  ASSERT_TRUE(dec.Open());
  std::vector<std::int16_t> pcm;
  for (const Bytes& u : units) {
    AdtsInfo info;
    ASSERT_TRUE(ReadAdts(u.data(), static_cast<int>(u.size()), info));
    EXPECT_EQ(info.Rate, kAudioRate);
    EXPECT_EQ(info.Channels, 1);
    EXPECT_TRUE(dec.Decode(u.data(), static_cast<int>(u.size()), pcm));
  }
  ASSERT_GT(pcm.size(), 30000u);
  // Skips four frames of 1024 samples, where the codec is still starting up. The window ends at
  // sample 20480, which the size check above guarantees to exist.
  EXPECT_GT(ToneMarginDb(pcm.data() + 4096, 16384, synth::ToneHz(3), kAudioRate), 20.0);
  // ADTS checks: wrong length, a CRC, another profile, every prefix.
  Bytes u = units[5];
  AdtsInfo info;
  for (std::size_t n = 0; n < u.size(); ++n) EXPECT_FALSE(ReadAdts(u.data(), static_cast<int>(n), info)) << n;
  Bytes crc = u;
  // The lowest bit of byte 1 says that no CRC is present; cleared, the header announces one.
  crc[1] &= 0xFE;
  EXPECT_FALSE(ReadAdts(crc.data(), static_cast<int>(crc.size()), info));
  Bytes main = u;
  // The top two bits of byte 2 are the profile: 01 is LC, and clearing them makes it 00, Main.
  main[2] &= 0x3F;
  EXPECT_FALSE(ReadAdts(main.data(), static_cast<int>(main.size()), info));
  EXPECT_FALSE(dec.Decode(crc.data(), static_cast<int>(crc.size()), pcm));
}

TEST(MedlRecorder, FilesAreReadAsH264AndAacAndJoinIntoAnMp4) {
  if (!Have("ffprobe") || !Have("ffmpeg")) GTEST_SKIP() << "ffmpeg tools missing";
  // Made only after the skip above, so a skipped run leaves no folder behind.
  const auto dir = TempDir();
  const Coded c = EncodeFrames(50, 10, 30);
  AudioEncoder aenc;
  ASSERT_TRUE(aenc.Open(48000));
  std::vector<std::int16_t> tone(kAudioRate * 2);
  synth::Tone(tone.data(), static_cast<int>(tone.size()), 0, 1);
  std::vector<Bytes> audio;
  ASSERT_TRUE(aenc.Encode(tone.data(), static_cast<int>(tone.size()), audio));

  TIntf<TmedlRecorder> video(new TmedlRecorder), sound(new TmedlRecorder);
  Tv4Strings name{};
  std::snprintf(name, sizeof name, "%s", (dir / "26-12-12 090507(123).264").c_str());
  video->SetFileName(name);
  std::snprintf(name, sizeof name, "%s", (dir / "26-12-12 090507(123).aac").c_str());
  sound->SetFileName(name);
  video->Start();
  sound->Start();
  // A file starts at a key frame: a delta first is left out.
  video->Write(c.units[1].data(), static_cast<Integer>(c.units[1].size()));
  EXPECT_FALSE(video->HasData());
  // Unit 0 is a key frame and opens the recording; unit 1 then comes again in its place, so the
  // count is 50 and not 51.
  for (const Bytes& u : c.units) video->Write(u.data(), static_cast<Integer>(u.size()));
  for (const Bytes& u : audio) sound->Write(u.data(), static_cast<Integer>(u.size()));
  // Units of the other medium or of nothing known are not written.
  video->Write(audio[0].data(), static_cast<Integer>(audio[0].size()));
  sound->Write("junk", 4);
  video->Stop();
  sound->Stop();
  EXPECT_EQ(video->GetFrameCount(), 50);
  EXPECT_EQ(sound->GetFrameCount(), static_cast<Integer>(audio.size()));
  // An AAC frame lasts 1024 * 1000 / 44100, about 23.2 ms, so 86 units would give 1997 ms. The
  // duration follows from the number of units and not from the clock, as the writes above take
  // hardly any time.
  EXPECT_NEAR(sound->GetDuration(), static_cast<double>(audio.size()) * 1024 * 1000 / kAudioRate, 1);
  // A write after Stop is ignored.
  video->Write(c.units[0].data(), static_cast<Integer>(c.units[0].size()));
  EXPECT_EQ(video->GetFrameCount(), 50);

  // The names hold spaces and parentheses, so they stand in single quotes in each shell command
  // below.
  const std::string v = video->NativeFileName(), a = sound->NativeFileName();
  const std::string vp = Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                             "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" + v + "'");
  EXPECT_EQ(vp, "h264,320,240,50\n");
  const std::string ap = Shell("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                             "stream=codec_name,profile,sample_rate,nb_read_packets -of csv=p=0 '" + a + "'");
  EXPECT_EQ(ap, "aac,LC,44100," + std::to_string(audio.size()) + "\n");
  const std::string mp4 = (dir / "joined.mp4").string();
  // A raw H.264 file has no timestamps, so -r 10 supplies the picture rate. With -c copy the units
  // go into the MP4 as they were recorded, without being coded again.
  const int rc = std::system(("ffmpeg -v error -y -r 10 -i '" + v + "' -i '" + a + "' -c copy '" + mp4 + "'").c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_GT(std::filesystem::file_size(mp4), 1000u);
  std::filesystem::remove_all(dir);
}

TEST(MedlRecorder, DurationGivesTheUnitRate) {
  // 250 pictures over ten seconds give 25.00 units a second.
  plat::UseVirtualClock(1000);
  const Coded c = EncodeFrames(2, 25, 30);
  const auto dir = TempDir();
  TIntf<TmedlRecorder> rec(new TmedlRecorder);
  Tv4Strings name{};
  std::snprintf(name, sizeof name, "%s", (dir / "rate.264").c_str());
  rec->SetFileName(name);
  EXPECT_EQ(rec->GetDuration(), 0);
  rec->Start();
  for (int i = 0; i < 250; ++i) {
    // The key frame has to come first; after it the same delta serves 249 times, because the
    // recorder counts units and does not need them to make sense as pictures.
    const Bytes& u = c.units[i == 0 ? 0 : 1];
    rec->Write(u.data(), static_cast<Integer>(u.size()));
    // The clock also moves on after the last write, so Stop comes 250 * 40 = 10000 ms after Start,
    // and 250 * 1000 / 10000 gives 25.00.
    plat::AdvanceVirtualClock(40);
  }
  rec->Stop();
  ASSERT_EQ(rec->GetFrameCount(), 250);
  // Fatal when it fails, because the next step divides by the duration.
  ASSERT_GT(rec->GetDuration(), 0);
  char fps[32];
  std::snprintf(fps, sizeof fps, "%.2f", rec->GetFrameCount() * 1000.0 / rec->GetDuration());
  EXPECT_STREQ(fps, "25.00");
  // Start again truncates.
  rec->Start();
  rec->Stop();
  EXPECT_EQ(std::filesystem::file_size(rec->NativeFileName()), 0u);
  EXPECT_FALSE(rec->HasData());
  std::filesystem::remove_all(dir);
  // The clock is shared by the whole process, so the tests that run after this one need the real
  // one back.
  plat::UseSystemClock();
}
