// TWaveIn and TWaveOut through SDL's disk audio driver: wave-in records a
// raw file the test writes, wave-out plays into a raw file the test reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "log.h"
#include "uv4WaveExports.h"
#include "uv4WaveIn.h"
#include "uv4WaveOut.h"
#include "wave_util.h"

using namespace testwave;
namespace fs = std::filesystem;

namespace {

template <class I>
TIntf<I> Make(void (*factory)(I**)) {
  // The factory stores its object through put(), and the returned TIntf holds that reference. If
  // the factory gives nothing the result is empty, which callers check with ASSERT_TRUE.
  TIntf<I> p;
  factory(p.put());
  return p;
}

// A copy of what one callback received, kept so that the checks can run after the callback has
// returned. In the raw bytes the kind is at 0, the index at 1, the tick at 5, the size at 9 and
// the PCM from 11 on.
struct Packet {
  Byte kind;
  Integer index;
  Cardinal tick;
  Word size;
  Integer len;  // the callback's Size argument
  Pcm pcm;
  Integer level;  // GetLevel inside the callback
};

// Collects the packets of a TWaveIn.
struct Recorder {
  // A plain pointer that holds no reference. It must be set before Start, because the callback
  // asks it for the level.
  Iv4WaveIn* in = nullptr;
  // Guards packets, which the callback fills while the test may be reading. The counters are
  // atomic instead, so waiting on them needs no lock.
  std::mutex lock;
  std::vector<Packet> packets;
  std::atomic<int> count{0};
  std::atomic<int> stopAt{0};     // Stop from inside the callback at this packet
  std::atomic<int> releaseAt{0};  // Release the last reference at this packet
  std::atomic<int> returned{0};   // the packet whose call has done its last step

  static void OnData(void* data, const TWaveInPacket* p, Integer size) {
    auto* r = static_cast<Recorder*>(data);
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    Packet k{};
    k.kind = b[0];
    // The fields lie at odd offsets, so they are copied out bytewise rather than read through a
    // typed pointer.
    std::memcpy(&k.index, b + 1, 4);
    std::memcpy(&k.tick, b + 5, 4);
    std::memcpy(&k.size, b + 9, 2);
    k.len = size;
    k.pcm.resize(k.size / 2);
    std::memcpy(k.pcm.data(), b + 11, k.pcm.size() * 2);
    // When a release is planned the level is skipped and stored as 0, so a packet arriving after
    // the release would not call into a destroyed object here.
    k.level = r->releaseAt ? 0 : r->in->GetLevel();
    {
      std::lock_guard<std::mutex> g(r->lock);
      r->packets.push_back(std::move(k));
    }
    // Raised after the packet is stored, so whoever sees a count of 2 finds two packets. The count
    // starts at 1 here, so a stopAt or releaseAt of 0 never matches. Stop and Release run outside
    // the lock.
    const int n = ++r->count;
    if (n == r->stopAt) r->in->Stop();
    if (n == r->releaseAt) r->in->Release();
    // Must stay the last step: a test that has seen this value knows Release has come back and
    // that this call no longer touches the recorder.
    r->returned = n;
  }
  Pcm All() {
    // The recording may still be adding packets while a waiting test calls this again and again.
    std::lock_guard<std::mutex> g(lock);
    Pcm out;
    for (const auto& k : packets) out.insert(out.end(), k.pcm.begin(), k.pcm.end());
    return out;
  }
};

class WaveDevTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return disk_.Path(name); }
  // A new fixture object is made for each test, so the running test's own name goes into this one.
  DiskAudio disk_{std::string("wavedev_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// The volume rule, written out for the test's own expectations.
std::int16_t Scaled(std::int16_t s, int volume) {
  if (volume == 100) return s;
  // The factor counts in 1/16384ths and is cut to an integer: volume 50 gives 8192, and 1000 ×
  // 8192 >> 14 = 500.
  const std::int64_t f = std::int64_t(volume) * 16384 / 100;
  // The shift rounds toward minus infinity, so -3 at volume 50 becomes -2, not -1. A division
  // would round toward zero and disagree.
  const std::int64_t v = (std::int64_t(s) * f) >> 14;
  return std::int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

// ----- wave-in --------------------------------------------------------------

TEST_F(WaveDevTest, WaveInPacketsCarryTheFileScaledByVolume) {
  const Pcm input = Pattern(6000);
  WriteRaw(Path("in.raw"), input);
  // 1002 bytes: each packet ends in a two-byte tail that the scaling leaves
  // alone, except at volume 0, where all is silence.
  for (int volume : {100, 50, 0}) {
    SCOPED_TRACE(volume);
    Recorder r;  // outlives the recording
    auto in = Make(__Get_WaveIn_Class);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->GetVolume(), 100);
    r.in = in.get();
    in->SetOnData(&Recorder::OnData, &r);
    in->Setup(0, 8000, 1, 1002);
    in->SetVolume(Word(volume));
    // Taken before Start and again after Stop, so that every packet's tick must lie between the
    // two.
    const Cardinal before = plat::GetTickCount();
    in->Start();
    ASSERT_TRUE(in->GetActive());
    // A packet holds 501 samples, so the 6000 are complete with the twelfth, at 6012. The surplus
    // is not compared.
    ASSERT_TRUE(WaitFor([&] { return r.All().size() >= input.size(); }));
    in->Stop();
    EXPECT_FALSE(in->GetActive());
    const Cardinal after = plat::GetTickCount();

    std::lock_guard<std::mutex> g(r.lock);
    Pcm got;
    for (std::size_t i = 0; i < r.packets.size(); ++i) {
      const Packet& k = r.packets[i];
      ASSERT_EQ(k.kind, 1);
      ASSERT_EQ(k.index, Integer(i + 1));
      ASSERT_EQ(k.size, 1002);
      // The callback's size covers the header too: 11 + 1002.
      ASSERT_EQ(k.len, 1013);
      // Unsigned differences keep this comparison right even if the tick count wraps to 0 during
      // the recording.
      ASSERT_LE(Cardinal(k.tick - before), Cardinal(after - before));
      got.insert(got.end(), k.pcm.begin(), k.pcm.end());
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
      // 1002 bytes make 250 steps of four bytes, which cover samples 0 to 499 of a packet. Sample
      // 500 is the tail.
      const bool tail = i % 501 == 500;
      // Volume 0 has to be tested first, since it silences the tail as well.
      const std::int16_t want = volume == 0 ? 0 : tail ? input[i] : Scaled(input[i], volume);
      ASSERT_EQ(got[i], want) << i;
    }
  }
}

TEST_F(WaveDevTest, WaveInIndexRunsOnAcrossSetupAndRestarts) {
  WriteRaw(Path("in.raw"), Pattern(4000));
  Recorder r;
  auto in = Make(__Get_WaveIn_Class);
  r.in = in.get();
  in->SetOnData(&Recorder::OnData, &r);
  in->Setup(-1, 8000, 1, 400);
  in->Start();
  ASSERT_TRUE(WaitFor([&] { return r.count >= 3; }));
  in->Setup(-1, 16000, 2, 800);  // stops first
  EXPECT_FALSE(in->GetActive());
  // Read after Setup has stopped the recording, so the wait below counts only packets in the new
  // format.
  const int seen = r.count;
  in->Start();
  ASSERT_TRUE(WaitFor([&] { return r.count >= seen + 3; }));
  in->Stop();
  in->Stop();  // a second Stop does nothing
  std::lock_guard<std::mutex> g(r.lock);
  // One unbroken run from 1: if the first recording ended at packet 3, the second starts at 4.
  for (std::size_t i = 0; i < r.packets.size(); ++i) EXPECT_EQ(r.packets[i].index, Integer(i + 1));
  EXPECT_EQ(r.packets.back().size, 800);
}

TEST_F(WaveDevTest, WaveInStereoLevelIsTheSecondChannel) {
  struct Case {
    std::int16_t left, right;
    Integer level;
  };
  // {20000, 0} must give 0, which shows that the left channel adds nothing. A right channel of
  // -32768 has an RMS of 32768, one more than the level can report, so 32767 is expected.
  const Case cases[] = {{1000, 3000, 3000}, {3000, 1000, 1000}, {20000, 0, 0},
                        {0, -32768, 32767}, {-5, 32767, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right);
    Pcm input;
    for (int i = 0; i < 2000; ++i) {
      // Alternating signs: the RMS is the amplitude.
      const int sign = i % 2 ? -1 : 1;
      input.push_back(std::int16_t(sign * c.left));
      // -32768 is not alternated, because +32768 does not fit in 16 bits. A constant value has the
      // same RMS.
      input.push_back(c.right == -32768 ? c.right : std::int16_t(sign * c.right));
    }
    WriteRaw(Path("in.raw"), input);
    Recorder r;
    auto in = Make(__Get_WaveIn_Class);
    r.in = in.get();
    in->SetOnData(&Recorder::OnData, &r);
    in->Setup(0, 8000, 2, 800);
    in->Start();
    // The input is 8000 bytes, ten packets of 800, so the first two lie wholly within the file.
    ASSERT_TRUE(WaitFor([&] { return r.count >= 2; }));
    in->Stop();
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.packets[0].level, c.level);
    EXPECT_EQ(r.packets[1].level, c.level);
  }
}

namespace {
// Null while no test is collecting; CatchLine then drops the text.
std::vector<std::string>* g_lines = nullptr;
std::mutex g_linesLock;
void CatchLine(void*, std::string_view text) {
  std::lock_guard<std::mutex> g(g_linesLock);
  if (g_lines) g_lines->emplace_back(text);
}
}  // namespace

TEST_F(WaveDevTest, WaveInSetupRefusesBuffersAPacketCannotHold) {
  std::vector<std::string> lines;
  g_lines = &lines;
  plat::SetLogSink(&CatchLine, nullptr);
  TIntf<TWaveIn> in(new TWaveIn);
  // 10230 bytes is the largest buffer accepted. It is set first so that each refusal below has a
  // known value to keep.
  in->Setup(0, 8000, 1, 10230);
  EXPECT_EQ(in->BufferSize(), 10230);
  struct Case {
    Integer channels, size;
  };
  // Refused are sizes above 10230, sizes of zero or less, and sizes that are not whole frames. A
  // mono frame is 2 bytes, so 1001 fails; a stereo frame is 4, so 1002 fails there although mono
  // would take it.
  const Case bad[] = {{1, 10231}, {1, 10232}, {1, 0}, {1, -4}, {1, 1001}, {2, 1002}, {2, 10232}};
  for (const Case& c : bad) {
    in->Setup(0, 8000, c.channels, c.size);
    EXPECT_EQ(in->BufferSize(), 10230) << c.size;
  }
  // A valid size is still accepted after the refusals.
  in->Setup(0, 8000, 2, 1000);
  EXPECT_EQ(in->BufferSize(), 1000);
  // The sink is removed before g_lines is cleared and before the local vector it points to goes
  // away.
  plat::SetLogSink(nullptr, nullptr);
  g_lines = nullptr;
  // One line for each refusal and none for the two accepted sizes.
  ASSERT_EQ(lines.size(), std::size(bad));
  EXPECT_EQ(lines[0], "TWaveIn.Setup refused buffer size 10231, kept 10230");
}

TEST_F(WaveDevTest, WaveInStopAndLastReleaseFromInsideTheCallback) {
  WriteRaw(Path("in.raw"), Pattern(8000));
  {
    Recorder r;
    auto in = Make(__Get_WaveIn_Class);
    r.in = in.get();
    // Matches the second packet only, so the restarted recording runs on past it to 4.
    r.stopAt = 2;
    in->SetOnData(&Recorder::OnData, &r);
    in->Setup(0, 8000, 1, 200);
    in->Start();
    ASSERT_TRUE(WaitFor([&] { return r.count >= 2; }));
    // Gives a further packet time to arrive, which would raise the count above 2.
    SleepMs(50);
    EXPECT_EQ(r.count.load(), 2);
    EXPECT_FALSE(in->GetActive());
    in->Start();  // closes the device stopped inside its callback, opens anew
    ASSERT_TRUE(WaitFor([&] { return r.count >= 4; }));
    in->Stop();
  }
  {
    Recorder r;
    // Held without a TIntf on purpose: the callback gives up the only reference, and a smart
    // pointer would release it a second time.
    Iv4WaveIn* raw = nullptr;
    __Get_WaveIn_Class(&raw);
    ASSERT_NE(raw, nullptr);
    r.in = raw;
    r.releaseAt = 2;  // the only reference goes inside the callback
    raw->SetOnData(&Recorder::OnData, &r);
    raw->Setup(0, 8000, 1, 200);
    raw->Start();
    // The recorder outlives the call that released the object.
    ASSERT_TRUE(WaitFor([&] { return r.returned >= 2; }));
    SleepMs(200);
    EXPECT_EQ(r.count.load(), 2);
  }
}

// ----- wave-out -------------------------------------------------------------

namespace {
// A ramp, then a sine that reaches past what 1.5 times can hold.
Pcm RampAndSine() {
  Pcm s;
  // The ramp runs from -12799 to 12785 in odd values, so no sample is 0 and the start of the
  // signal cannot be taken for leading silence. Even at 1.5 times it stays in range.
  for (int i = 0; i < 1600; ++i) s.push_back(std::int16_t(-12800 + 16 * i + 1));
  // 2400 samples, three packets of 800. At volume 150 the peaks would reach 45000 and must
  // saturate.
  for (int i = 0; i < 2400; ++i)
    s.push_back(std::int16_t(std::lrint(30000.0 * std::sin(2 * M_PI * 440.0 * i / 8000.0))));
  return s;
}
}  // namespace

TEST_F(WaveDevTest, WaveOutPlaysRampAndSineScaledByVolume) {
  ::setenv("SDL_DISKAUDIODELAY", "5", 1);
  const Pcm signal = RampAndSine();
  for (int volume : {100, 50, 150, 0}) {
    SCOPED_TRACE(volume);
    // Otherwise a round could read the file left by the previous volume.
    fs::remove(Path("out.raw"));
    {
      auto out = Make(__Get_WaveOut_Class);
      ASSERT_TRUE(out);
      out->SetFormat(8000, 1);
      out->SetVolume(Word(volume));
      EXPECT_FALSE(out->GetActive());
      out->Open();
      ASSERT_TRUE(out->GetActive());
      // The ramp as raw PCM, the sine as packets of 800 samples.
      out->Write(signal.data(), 1600 * 2);
      for (int at = 1600; at < 4000; at += 800) {
        // An 11-byte header and 1600 bytes of PCM. Only the kind and the size are filled in; the
        // index and tick stay 0.
        std::vector<std::uint8_t> p(11 + 1600);
        p[0] = 1;
        const Word size = 1600;
        std::memcpy(&p[9], &size, 2);
        std::memcpy(&p[11], &signal[std::size_t(at)], 1600);
        const auto copy = p;
        out->WritePacket(reinterpret_cast<const TWaveInPacket*>(p.data()), Integer(p.size()));
        ASSERT_EQ(p, copy);  // the caller's packet is never scaled
      }
      // Queued is called on the class itself, hence the cast from the interface.
      auto* impl = static_cast<TWaveOut*>(out.get());
      ASSERT_TRUE(WaitFor([&] { return impl->Queued() == 0; }));
      // The queue is empty, but the device may still be writing out what it last took from it.
      SleepMs(30);
      out->Close();
      EXPECT_FALSE(out->GetActive());
      out->Close();  // closed: nothing
    }
    const Pcm file = ReadRaw(Path("out.raw"));
    ASSERT_FALSE(file.empty());
    const Pcm played = AfterSilence(file);
    // The file has content, but all of it is silence, so nothing is left to compare.
    if (volume == 0) {
      EXPECT_TRUE(played.empty());
      continue;
    }
    ASSERT_GE(played.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) ASSERT_EQ(played[i], Scaled(signal[i], volume)) << i;
    // Behind the signal only silence may follow; a repeated or stray block would show up here.
    for (std::size_t i = signal.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0);
  }
}

TEST_F(WaveDevTest, WaveOutPlaysOnlyWholeKindOnePackets) {
  ::setenv("SDL_DISKAUDIODELAY", "5", 1);
  auto packet = [](Byte kind, Word size, std::int16_t value) {
    std::vector<std::uint8_t> p(11 + std::size_t(size));
    p[0] = kind;
    std::memcpy(&p[9], &size, 2);
    // Each packet carries one constant value, so a wrongly played one can be recognised in the
    // output.
    for (std::size_t i = 11; i + 1 < p.size(); i += 2) std::memcpy(&p[i], &value, 2);
    return p;
  };
  {
    auto out = Make(__Get_WaveOut_Class);
    out->SetFormat(8000, 1);
    out->Open();
    // The length is passed apart from the bytes, so a packet can be announced as shorter than it
    // is.
    auto send = [&](const std::vector<std::uint8_t>& p, Integer len) {
      out->WritePacket(reinterpret_cast<const TWaveInPacket*>(p.data()), len);
    };
    auto kind2 = packet(2, 400, 111);
    auto big = packet(1, 10232, 222);
    auto cut = packet(1, 400, 333);
    auto good = packet(1, 400, 444);
    // None of these may be heard: a wrong kind, a size over 10230, a packet one byte short, a
    // length below the 11-byte header, a null pointer and a negative length.
    send(kind2, Integer(kind2.size()));
    send(big, Integer(big.size()));
    send(cut, Integer(cut.size()) - 1);
    send(good, 5);
    out->Write(nullptr, 100);
    out->Write(good.data(), -3);
    // The one valid packet comes last, which also shows that the refused ones did not disturb the
    // output.
    send(good, Integer(good.size()));
    auto* impl = static_cast<TWaveOut*>(out.get());
    ASSERT_TRUE(WaitFor([&] { return impl->Queued() == 0; }));
    SleepMs(30);
  }
  const Pcm played = AfterSilence(ReadRaw(Path("out.raw")));
  ASSERT_GE(played.size(), 200u);
  // 400 bytes are 200 samples of 444, and they come first because nothing sent before them was
  // played.
  for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(played[i], 444) << i;
  for (std::size_t i = 200; i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}

TEST_F(WaveDevTest, WaveInThroughWritePacketToWaveOutReproducesTheInput) {
  const Pcm input = Pattern(6000);  // under a second at 8 kHz: nothing dropped
  WriteRaw(Path("in.raw"), input);
  auto out = Make(__Get_WaveOut_Class);
  out->SetFormat(8000, 1);
  ::setenv("SDL_DISKAUDIODELAY", "20", 1);  // the output plays slower than recording
  // The driver reads the delay when a device opens, so the output keeps 20 while the recording,
  // opened later by Start, gets 1.
  out->Open();
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);

  struct Link {
    Iv4WaveOut* out;
    std::atomic<int> forwarded{0};
    // Here 6000 × 2 / 1000 = 12 packets. The buffer size divides the input evenly, so no packet
    // mixes input with the silence after it.
    int limit;
    static void OnData(void* data, const TWaveInPacket* p, Integer size) {
      auto* l = static_cast<Link*>(data);
      // Past the file's end the recording is silence: keep it out.
      if (l->forwarded >= l->limit) return;
      l->out->WritePacket(p, size);
      // Counted after the write, so once the limit is seen the last packet has already been handed
      // over.
      ++l->forwarded;
    }
  } link{out.get(), {}, int(input.size() * 2 / 1000)};

  auto in = Make(__Get_WaveIn_Class);
  in->SetOnData(&Link::OnData, &link);
  in->Setup(0, 8000, 1, 1000);
  in->Start();
  ASSERT_TRUE(WaitFor([&] { return link.forwarded >= link.limit; }));
  // The recording stops before the output closes, so no callback writes to a closed device.
  in->Stop();
  auto* impl = static_cast<TWaveOut*>(out.get());
  // A longer limit than the default, since the slowed output has to work off what the recording
  // delivered faster.
  ASSERT_TRUE(WaitFor([&] { return impl->Queued() == 0; }, 10000));
  SleepMs(60);
  out->Close();

  const Pcm played = AfterSilence(ReadRaw(Path("out.raw")));
  ASSERT_GE(played.size(), input.size());
  // Neither volume was set, so the samples must come through unchanged.
  for (std::size_t i = 0; i < input.size(); ++i) ASSERT_EQ(played[i], input[i]) << i;
}
