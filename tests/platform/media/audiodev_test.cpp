// The recording device and the playback stream, through SDL's disk audio
// driver: the recording device reads a raw file the test writes, the output
// device writes a raw file the test reads back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "audiocapture.h"
#include "audiostream.h"
#include "wave_util.h"

using namespace plat;
using namespace testwave;

namespace {

class AudioDevTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return disk_.Path(name); }
  DiskAudio disk_{std::string("audiodev_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// What a capture delivered.
struct Sink {
  std::mutex lock;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  int headroom = 0;
  static void On(void* self, std::uint8_t* block, int bytes) {
    auto* s = static_cast<Sink*>(self);
    s->inside = true;
    {
      std::lock_guard<std::mutex> g(s->lock);
      s->blocks.emplace_back(block, block + s->headroom + bytes);
    }
    ++s->calls;
    s->inside = false;
  }
  std::vector<std::int16_t> Pcm() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::int16_t> out;
    for (const auto& b : blocks) {
      const std::size_t n = (b.size() - std::size_t(headroom)) / 2;
      const std::size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, b.data() + headroom, n * 2);
    }
    return out;
  }
};

}  // namespace

TEST_F(AudioDevTest, CaptureCutsExactBlocksOfTheAskedSize) {
  struct Case {
    int channels, bytes, headroom;
  };
  // One frame, odd frame counts, a size SDL never delivers, the largest packet.
  const Case cases[] = {{1, 2, 0}, {1, 1002, 11}, {2, 4092, 11}, {1, 10230, 11}, {2, 12, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto input = Pattern(12000, c.bytes);
    WriteRaw(Path("in.raw"), input);
    Sink sink;
    sink.headroom = c.headroom;
    AudioCapture cap;
    AudioCapture::Format f;
    f.rate = 8000;
    f.channels = c.channels;
    f.bufferBytes = c.bytes;
    f.headroom = c.headroom;
    ASSERT_TRUE(cap.Start(f, &Sink::On, &sink));
    EXPECT_TRUE(cap.Running());
    ASSERT_TRUE(WaitFor([&] { return sink.Pcm().size() >= input.size(); }));
    cap.Stop();
    EXPECT_FALSE(cap.Running());
    for (const auto& b : sink.blocks) ASSERT_EQ(b.size(), std::size_t(c.headroom + c.bytes));
    const auto got = sink.Pcm();
    ASSERT_GE(got.size(), input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), got.begin()));
    // After the file's end the driver records silence.
    for (std::size_t i = input.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
  }
}

TEST_F(AudioDevTest, CaptureStopReturnsWhenNoCallbackRuns) {
  WriteRaw(Path("in.raw"), Pattern(4000));
  Sink sink;
  AudioCapture cap;
  AudioCapture::Format f;
  f.rate = 8000;
  f.bufferBytes = 64;  // many calls, so Stop meets one in flight
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(cap.Start(f, &Sink::On, &sink));
    const int before = sink.calls;
    ASSERT_TRUE(WaitFor([&] { return sink.calls > before + 3; }));
    cap.Stop();
    EXPECT_FALSE(sink.inside.load());
    const int after = sink.calls;
    SleepMs(30);
    EXPECT_EQ(sink.calls.load(), after);
  }
}

namespace {
// Stops (or destroys) its capture from inside the third callback.
struct SelfStopper {
  AudioCapture* cap = nullptr;
  bool destroy = false;
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
  static void On(void* self, std::uint8_t*, int) {
    auto* s = static_cast<SelfStopper*>(self);
    if (++s->calls == 3) {
      if (s->destroy)
        delete s->cap;
      else
        s->cap->Stop();
      s->returned = true;
    }
  }
};
}  // namespace

TEST_F(AudioDevTest, CaptureStopFromItsOwnCallbackDoesNotWaitForItself) {
  WriteRaw(Path("in.raw"), Pattern(8000));
  SelfStopper s;
  AudioCapture cap;
  s.cap = &cap;
  AudioCapture::Format f;
  f.rate = 8000;
  f.bufferBytes = 256;
  ASSERT_TRUE(cap.Start(f, &SelfStopper::On, &s));
  ASSERT_TRUE(WaitFor([&] { return s.returned.load(); }));
  SleepMs(50);
  EXPECT_EQ(s.calls.load(), 3);
  EXPECT_FALSE(cap.Running());
  // Starting again from here closes the parked device and records anew.
  ASSERT_TRUE(cap.Start(f, &SelfStopper::On, &s));
  ASSERT_TRUE(WaitFor([&] { return s.calls > 5; }));
  cap.Stop();
}

TEST_F(AudioDevTest, CaptureDestroyedInsideItsOwnCallback) {
  WriteRaw(Path("in.raw"), Pattern(8000));
  SelfStopper s;
  s.destroy = true;
  s.cap = new AudioCapture;
  AudioCapture::Format f;
  f.rate = 8000;
  f.bufferBytes = 256;
  ASSERT_TRUE(s.cap->Start(f, &SelfStopper::On, &s));
  ASSERT_TRUE(WaitFor([&] { return s.returned.load(); }));
  SleepMs(200);  // the helper thread closes the device meanwhile
  EXPECT_EQ(s.calls.load(), 3);
}

TEST_F(AudioDevTest, CaptureRefusesUnusableFormats) {
  Sink sink;
  AudioCapture cap;
  struct Case {
    int channels, bytes, rate;
  };
  const Case bad[] = {{3, 600, 8000}, {2, 6, 8000}, {1, 0, 8000}, {1, 7, 8000}, {1, 100, 0}};
  for (const Case& c : bad) {
    AudioCapture::Format f;
    f.channels = c.channels;
    f.bufferBytes = c.bytes;
    f.rate = c.rate;
    EXPECT_FALSE(cap.Start(f, &Sink::On, &sink)) << c.channels << " " << c.bytes;
    EXPECT_FALSE(cap.Running());
  }
}

TEST_F(AudioDevTest, CaptureDeviceListAndIndexPastItOpenTheDefault) {
  const auto names = AudioCapture::DeviceNames();
  ASSERT_EQ(names.size(), 1u);  // the disk driver's one device
  WriteRaw(Path("in.raw"), Pattern(2000));
  for (int device : {-1, 0, 1, 99}) {
    Sink sink;
    AudioCapture cap;
    AudioCapture::Format f;
    f.device = device;
    f.rate = 8000;
    f.bufferBytes = 400;
    ASSERT_TRUE(cap.Start(f, &Sink::On, &sink)) << device;
    EXPECT_TRUE(WaitFor([&] { return sink.calls > 1; })) << device;
  }
}

// ----- playback stream ------------------------------------------------------

TEST_F(AudioDevTest, StreamPlaysWhatWasWrittenThenSilence) {
  const auto data = Pattern(6000);
  {
    AudioStreamOut out;
    ASSERT_TRUE(out.Open(8000, 1));
    EXPECT_TRUE(out.IsOpen());
    // Written in uneven pieces, torn samples included.
    const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t at = 0, step = 1;
    while (at < data.size() * 2) {
      const std::size_t n = std::min(step, data.size() * 2 - at);
      out.Write(b + at, n);
      at += n;
      step = step * 3 + 1;
    }
    ASSERT_TRUE(WaitFor([&] { return out.Queued() == 0; }));
    SleepMs(30);
  }
  const auto played = AfterSilence(ReadRaw(Path("out.raw")));
  ASSERT_GE(played.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin()));
  for (std::size_t i = data.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0);
}

TEST_F(AudioDevTest, StreamKeepsTheNewestSecondInWholeFrames) {
  ::setenv("SDL_DISKAUDIODELAY", "40", 1);  // slower than the writes
  const int rate = 8000;
  // Stereo frames: left counts up, right is its negation, so a frame torn
  // by a drop would show at once.
  std::vector<std::int16_t> data;
  for (int i = 1; i <= 3 * rate; ++i) {
    data.push_back(std::int16_t(i % 30000 + 1));
    data.push_back(std::int16_t(-(i % 30000 + 1)));
  }
  {
    AudioStreamOut out;
    ASSERT_TRUE(out.Open(rate, 2));
    const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t at = 0; at < data.size() * 2; at += 1001)
      out.Write(b + at, std::min<std::size_t>(1001, data.size() * 2 - at));
    EXPECT_LE(out.Queued(), std::size_t(rate) * 4);
    ASSERT_TRUE(WaitFor([&] { return out.Queued() == 0; }, 10000));
    SleepMs(100);
  }
  const auto played = AfterSilence(ReadRaw(Path("out.raw")));
  // Every frame played is whole.
  std::size_t frames = 0;
  while (2 * frames + 1 < played.size() && played[2 * frames] != 0) {
    ASSERT_EQ(played[2 * frames], -played[2 * frames + 1]) << frames;
    ++frames;
  }
  ASSERT_GT(frames, 0u);
  // The newest second survived: the last frame written was the last played,
  // after an unbroken run of almost a second (the device may have taken a
  // block or two of older frames while the writes went on).
  EXPECT_EQ(played[2 * (frames - 1)], data[data.size() - 2]);
  std::size_t run = 1;
  while (run < frames && played[2 * (frames - run - 1)] + 1 == played[2 * (frames - run)]) ++run;
  EXPECT_GE(run, std::size_t(rate) - 2 * 256);
  EXPECT_LE(run, std::size_t(rate));
}

TEST_F(AudioDevTest, StreamLevelIsChannelZeroAndCloseDropsTheQueue) {
  ::setenv("SDL_DISKAUDIODELAY", "10", 1);
  std::vector<std::int16_t> data;
  for (int i = 0; i < 8000; ++i) {
    data.push_back(i % 2 ? 1200 : -1200);  // channel 0: RMS 1200
    data.push_back(9000);
  }
  AudioStreamOut out;
  EXPECT_EQ(out.Level(), 0);
  out.Write(reinterpret_cast<const std::uint8_t*>(data.data()), 100);  // closed: ignored
  EXPECT_EQ(out.Queued(), 0u);
  ASSERT_TRUE(out.Open(8000, 2));
  out.Write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size() * 2);
  ASSERT_TRUE(WaitFor([&] { return out.Level() == 1200; }));
  EXPECT_GT(out.Queued(), 0u);
  out.Close();
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(out.Queued(), 0u);
  EXPECT_EQ(out.Level(), 0);
  // Far less than the second that was written reached the device.
  std::size_t played = 0;
  for (std::int16_t s : ReadRaw(Path("out.raw"))) played += s != 0;
  EXPECT_LT(played, data.size() / 2);
}
