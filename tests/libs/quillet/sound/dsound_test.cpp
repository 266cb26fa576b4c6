/*
 * Checks the sound player at two levels: with no device, by reading the mixer's state for each
 * buffer, and once through SDL's disk driver, by taking the written samples apart. Buffers are
 * found by the name given to Play, so the tests keep their path strings and use them again for
 * Stop, Pause and BufferOf. The fixture gives each test its own folder of generated wave files
 * holding one constant sample value, which lets output be told apart by value alone. With no
 * device, the test itself calls Mix to move playback on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "uv4DSound.h"
#include "wave_util.h"

namespace fs = std::filesystem;
using namespace testwave;

extern "C" void __Get_DSound_Class(Iv4DSound** Intf);

namespace {

class DSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders apart, so tests running side by side do not delete
    // each other's files in TearDown.
    dir_ = fs::temp_directory_path() / ("dsound_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Make(const char* name, int frames, int value) {
    std::string p = (dir_ / name).string();
    WriteFile(p, Constant16(plat::SoundOutput::kRate, frames, value));
    return p;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(DSoundTest, BuffersAreMadeOnceByExactNameWithFirstSettings) {
  TIntf<Tv4dSound> s(new Tv4dSound(plat::SoundOutput::Device::None));
  std::string a = Make("a.wav", 100, 1000);
  std::string b = Make("b.wav", 100, 1000);
  s->Play((dir_ / "missing.wav").c_str(), 0, false);
  EXPECT_EQ(s->BufferCount(), 0u);

  s->Play(a.c_str(), -500, true);
  s->Play(a.c_str(), -3000, false);  // later settings ignored
  ASSERT_EQ(s->BufferCount(), 1u);
  auto st = s->Mixer().State(s->BufferOf(a));
  EXPECT_EQ(st.volume, -500);
  EXPECT_TRUE(st.loop);
  EXPECT_TRUE(st.playing);

  // the same file by another spelling of its path is another buffer
  // relative paths start at the application folder
  ::setenv("DUNSO_APPDIR", (dir_.string() + "/").c_str(), 1);
  // With the application folder set to dir_, this names the same file as b, yet it gets its own
  // buffer because the name is compared as text and not as a resolved path.
  std::string rel = "b.wav";
  s->Play(b.c_str(), -100, false);
  s->Play(rel.c_str(), -100, false);
  EXPECT_EQ(s->BufferCount(), 3u);

  // SetVolume names one file and sets every buffer
  s->SetVolume(b.c_str(), -20000);
  // The request for -20000 is held at the lower limit of -10000, and a and rel change too although
  // only b was named.
  for (const std::string& n : {a, b, rel}) EXPECT_EQ(s->Mixer().State(s->BufferOf(n)).volume, -10000);
  s->SetMute(true);
  s->SetMute(false);
  // Unmuting does not bring back the -10000 set before: each buffer ends at 0.
  for (const std::string& n : {a, b, rel}) EXPECT_EQ(s->Mixer().State(s->BufferOf(n)).volume, 0);
  ::unsetenv("DUNSO_APPDIR");
}

TEST_F(DSoundTest, StopAndPauseFindTheBufferAfterTheFileIsGone) {
  TIntf<Tv4dSound> s(new Tv4dSound(plat::SoundOutput::Device::None));
  std::string a = Make("a.wav", 44100, 1000);
  std::string b = Make("b.wav", 44100, 1000);
  s->Play(a.c_str(), 0, true);
  s->Play(b.c_str(), 0, true);
  std::vector<std::int16_t> buf(2 * 200);
  // Moves both sounds 200 stereo frames on. Without this both positions would still be 0, and
  // Stop, which rewinds, could not be told from Pause, which keeps the place.
  s->Mixer().Mix(buf.data(), 200);
  fs::remove(a);
  fs::remove(b);
  s->Stop(a.c_str());
  s->Pause(b.c_str());
  auto sa = s->Mixer().State(s->BufferOf(a));
  auto sb = s->Mixer().State(s->BufferOf(b));
  EXPECT_FALSE(sa.playing);
  EXPECT_EQ(sa.seconds, 0);
  EXPECT_FALSE(sb.playing);
  EXPECT_TRUE(sb.paused);
  EXPECT_GT(sb.seconds, 0);
  // a loaded sound plays on from its buffer; a new name needs its file
  s->Play(b.c_str(), 0, false);
  // b still has its buffer, paused, but with the file gone Play does not start it again.
  EXPECT_FALSE(s->Mixer().State(s->BufferOf(b)).playing) << "Play of a missing file does nothing";
}

TEST_F(DSoundTest, BrokenFileMakesNoBuffer) {
  TIntf<Tv4dSound> s(new Tv4dSound(plat::SoundOutput::Device::None));
  std::string p = (dir_ / "bad.wav").string();
  auto bytes = Constant16(8000, 10, 1);
  // Byte 40 is the low byte of the data length. Setting it to 255 claims more than ten 16-bit
  // frames can hold, which is 40 bytes even in stereo.
  bytes[40] = 0xff;  // data length past the end
  WriteFile(p, bytes);
  s->Play(p.c_str(), 0, false);
  EXPECT_EQ(s->BufferCount(), 0u);
}

// Plays through SDL's disk audio driver and reads back what it wrote.
TEST_F(DSoundTest, PlaysLoopsPausesAndStopsThroughTheDiskDriver) {
  std::string out = (dir_ / "out.raw").string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  const int kShort = 2205;  // 50 ms
  std::string one = Make("one.wav", kShort, 4000);
  std::string loop = Make("loop.wav", kShort, 2000);
  {
    Iv4DSound* raw = nullptr;
    __Get_DSound_Class(&raw);
    ASSERT_NE(raw, nullptr);
    TIntf<Iv4DSound> s(raw);
    // The factory handed over one reference and s holds its own, so the factory's is dropped here;
    // keeping it would leave the player alive after the block ends.
    raw->Release();
    ASSERT_TRUE(static_cast<Tv4dSound*>(s.get())->Mixer().HasDevice()) << "disk driver did not open";
    auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    s->Play(one.c_str(), 0, false);
    sleep(200);
    s->Play(loop.c_str(), 0, true);
    // Long enough for about five passes of the 50 ms loop; the check further down asks for more
    // than two, which leaves room for timing.
    sleep(250);
    s->Pause(loop.c_str());
    sleep(150);
    s->Play(loop.c_str(), 0, true);  // resumes
    sleep(150);
    s->Stop(loop.c_str());
    sleep(150);
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream f(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Half a second of 4-byte frames, 88,200 bytes, against 900 ms of sleeps above. The player is
  // already released by the end of the block, before the file is read.
  ASSERT_GT(bytes.size(), 4u * 44100 / 2);
  // Run lengths of equal stereo frames.
  struct Run {
    int value;
    long frames;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    // Samples are low byte first. Going through uint8_t stops a byte of 0x80 or more from being
    // sign-extended over the other half.
    auto l = std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    auto r = std::int16_t(std::uint8_t(bytes[i + 2]) | (std::uint8_t(bytes[i + 3]) << 8));
    ASSERT_EQ(l, r);
    // Equal neighbours join one run, so a loop without gaps shows as a single long run, while any
    // silence between its passes would split it.
    if (runs.empty() || runs.back().value != l) runs.push_back({l, 0});
    runs.back().frames++;
  }
  std::vector<Run> sound;
  for (const Run& r : runs) {
    ASSERT_TRUE(r.value == 0 || r.value == 2000 || r.value == 4000) << r.value;
    if (r.value != 0) sound.push_back(r);
  }
  // The three are the single sound, the loop up to the pause, and the loop after it was resumed.
  ASSERT_EQ(sound.size(), 3u);
  EXPECT_EQ(sound[0].value, 4000);
  EXPECT_EQ(sound[0].frames, kShort);  // played once, whole
  EXPECT_EQ(sound[1].value, 2000);
  EXPECT_GT(sound[1].frames, 2 * kShort);  // looped
  EXPECT_EQ(sound[2].value, 2000);
  EXPECT_GT(sound[2].frames, kShort);
  EXPECT_EQ(runs.back().value, 0);  // stopped
}
