// A picture and a sound travel: the sender with the synthetic camera and
// microphone, the class library's A/V relay, and receivers, on loopback;
// then with the lossy proxy between relay and receiver, a receiver that
// starts late, and a receiver switched to another sender.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "medl_test_util.h"
#include "net.h"
#include "avtransTestUtil.h"
#include "umedlRecv.h"
#include "umedlSender.h"
#include "uQuillet_Intf.h"
#include "videocapture.h"

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

using namespace medltest;
using namespace std::chrono_literals;

namespace {

constexpr plat::Ipv4 kLo = plat::kIpv4Loopback;
// The sender's pictures go out at 10 a second with a key frame at least
// every two seconds: a key interval of 20 frame numbers.
constexpr std::uint32_t kKeyInterval = 20;

// Waits (polling) until done, at most `most`; false when it ran out.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds most) {
  const auto end = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// An Annex B unit that holds an IDR picture (NAL unit type 5).
bool HoldsIdr(const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i + 3 < n; ++i)
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (b[i + 3] & 0x1F) == 5) return true;
  return false;
}

TIntf<ImedlTrans_Server> StartRelay(Cardinal sender) {
  ImedlTrans_Server* p = nullptr;
  __Get_avTrans_Server_Class(&p);
  auto relay = TIntf<ImedlTrans_Server>::Adopt(p);
  relay->Start(0, 0, 0, 0, 0, 0, {});
  relay->SetSenderUserID(sender);
  return relay;
}

using Pic = std::vector<std::uint8_t>;

// The sender's pictures by frame number, from its preview callback, and
// the coded unit of each picture that went out (the data callback follows
// the preview of the same picture on the camera's thread).
struct Camera {
  TIntf<TmedlSender> sender{new TmedlSender};
  std::mutex m;
  std::map<std::uint32_t, Pic> sent;
  std::uint32_t previewed = 0;
  std::map<std::uint32_t, Pic> units;
  std::atomic<int> videoUnits{0}, audioUnits{0};

  Camera(Cardinal user, Word port) {
    sender->Init(2, 10, 28, 0, 0, 0, 0, 0, 0);
    sender->SetUserID(user);
    sender->SetServerIP(kLo);
    sender->SetServerPort(port);
    sender->SetOnPreviewFrame(&Preview, this);
    sender->SetOnVideoData(&VideoData, this);
    sender->SetOnAudioData(&AudioData, this);
  }
  ~Camera() { sender->Stop(); }
  static void Preview(void* self, const TVideoFrame* f, Integer size) {
    auto* c = static_cast<Camera*>(self);
    ASSERT_EQ(size, 23 + kW * kH * 3);
    const auto* b = reinterpret_cast<const std::uint8_t*>(f);
    std::uint32_t counter = 0;  // the header is packed: read it byte-wise
    std::memcpy(&counter, b + 1, 4);
    std::lock_guard l(c->m);
    c->sent[counter] = Pic(b + 23, b + size);
    c->previewed = counter;
  }
  static void VideoData(void* self, const void* buf, Integer size) {
    auto* c = static_cast<Camera*>(self);
    ++c->videoUnits;
    const auto* b = static_cast<const std::uint8_t*>(buf);
    std::lock_guard l(c->m);
    c->units[c->previewed] = Pic(b, b + size);
  }
  static void AudioData(void* self, const void*, Integer) { ++static_cast<Camera*>(self)->audioUnits; }
  Pic Sent(std::uint32_t n) {
    std::lock_guard l(m);
    auto it = sent.find(n);
    return it == sent.end() ? Pic() : it->second;
  }
  std::uint32_t Last() {
    std::lock_guard l(m);
    return sent.empty() ? 0 : sent.rbegin()->first;
  }
  bool IsKey(std::uint32_t frame) {
    std::lock_guard l(m);
    auto it = units.find(frame);
    return it != units.end() && HoldsIdr(it->second.data(), it->second.size());
  }
  // The frame whose coded unit is `unit`, or -1.
  std::int64_t FrameOfUnit(const Pic& unit) {
    std::lock_guard l(m);
    for (const auto& [frame, u] : units)
      if (u == unit) return frame;
    return -1;
  }
};

struct Got {
  std::uint32_t user = 0;
  Pic pic;
};

// What a receiver hands to its frame callback, checked as it comes.
struct Screen {
  TIntf<TmedlRecv> recv{new TmedlRecv};
  std::mutex m;
  std::map<std::uint32_t, Got> frames;  // by the frame number the picture shows
  std::int64_t firstFrame = -1;          // the number of the first picture handed on
  Pic firstUnit;                         // the first video unit received
  std::atomic<int> unreadable{0}, badHeader{0};

  Screen(Cardinal me, Cardinal remote, Word port) {
    recv->Init(nullptr, nullptr, 0, 0, 0, 0);
    recv->SetUserID(me);
    recv->SetServerIP(kLo);
    recv->SetServerPort(port);
    recv->SetRemoteUserID(remote);
    recv->SetVolume(100);
    recv->SetOnVideoFrame(&Frame, this);
    recv->SetOnVideoData(&Unit, this);
  }
  ~Screen() { recv->Stop(); }
  static void Frame(void* self, const TVideoFrame* f, Integer size) {
    auto* s = static_cast<Screen*>(self);
    const auto* b = reinterpret_cast<const std::uint8_t*>(f);
    std::uint32_t count = 0;
    std::memcpy(&count, b + 11, 4);
    if (size != 23 + kW * kH * 3 || count != static_cast<std::uint32_t>(kW * kH * 3)) {
      ++s->badHeader;
      return;
    }
    std::uint32_t frame = 0, user = 0;
    if (!ReadMark(b + 23, 0, frame) || !ReadMark(b + 23, 1, user)) {
      ++s->unreadable;
      return;
    }
    std::lock_guard l(s->m);
    s->frames[frame] = Got{user, Pic(b + 23, b + size)};
    if (s->firstFrame < 0) s->firstFrame = frame;
  }
  static void Unit(void* self, const void* buf, Integer size) {
    auto* s = static_cast<Screen*>(self);
    const auto* b = static_cast<const std::uint8_t*>(buf);
    std::lock_guard l(s->m);
    if (s->firstUnit.empty()) s->firstUnit = Pic(b, b + size);
  }
  std::size_t Count() {
    std::lock_guard l(m);
    return frames.size();
  }
  bool Has(std::uint32_t frame) {
    std::lock_guard l(m);
    return frames.count(frame) > 0;
  }
  bool WaitFrame(std::uint32_t frame, std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (!Has(frame) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return Has(frame);
  }
  bool WaitFor(std::size_t n, std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
      if (Count() >= n) return true;
      std::this_thread::sleep_for(20ms);
    }
    return Count() >= n;
  }
};

// Every received picture shows the right user and matches the sent picture
// of its number; returns how many of the numbers first..last arrived.
std::size_t Check(Screen& screen, Camera& cam, Cardinal user, std::uint32_t first,
                  std::uint32_t last, double* worst = nullptr) {
  std::lock_guard l(screen.m);
  std::size_t n = 0;
  double low = 99;
  for (const auto& [frame, got] : screen.frames) {
    EXPECT_EQ(got.user, user) << frame;
    const Pic sent = cam.Sent(frame);
    if (sent.empty()) {
      ADD_FAILURE() << "frame " << frame << " was never sent";
      continue;
    }
    const double p = Psnr(sent.data(), got.pic.data(), sent.size());
    low = std::min(low, p);
    EXPECT_GE(p, 30.0) << "frame " << frame;
    if (frame >= first && frame <= last) ++n;
  }
  for (std::uint32_t f = first; f <= last; ++f)
    if (!screen.frames.count(f)) std::printf("frame %u missing\n", f);
  if (worst) *worst = low;
  return n;
}

class MedlE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("DUNSO_SYNTHETIC_AV", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

}  // namespace

TEST_F(MedlE2E, PicturesTravelThroughTheRelay) {
  auto relay = StartRelay(500);
  Screen screen(1, 500, relay->GetPort());
  screen.recv->Start();
  EXPECT_TRUE(screen.recv->GetActive());
  Camera cam(500, relay->GetPort());
  cam.sender->Start();
  // Forty pictures: four seconds of the camera.
  ASSERT_TRUE(Until([&] { return cam.Last() >= 40; }, 60s)) << "the camera previewed " << cam.Last();
  EXPECT_TRUE(cam.sender->GetVideoActive());
  const std::uint32_t last = cam.Last();
  EXPECT_TRUE(screen.WaitFrame(last - 2, 20s));
  const auto counts = screen.recv->GetCounts();
  // Stopped: no more pictures, while the camera sends five more.
  screen.recv->Stop();
  EXPECT_FALSE(screen.recv->GetActive());
  const std::size_t after = screen.Count();
  const std::uint32_t sentAtStop = cam.Last();
  EXPECT_TRUE(Until([&] { return cam.Last() >= sentAtStop + 5; }, 30s));
  EXPECT_EQ(screen.Count(), after);
  cam.sender->Stop();
  double worst = 0;
  const std::size_t arrived = Check(screen, cam, 500, 0, last - 2, &worst);
  EXPECT_GE(arrived * 100, 95u * (last - 1)) << arrived << " of " << last - 1;
  EXPECT_EQ(screen.unreadable, 0);
  EXPECT_EQ(screen.badHeader, 0);
  EXPECT_GT(cam.audioUnits, 100);
  EXPECT_GT(counts.AudioUnits, 100u);
  EXPECT_EQ(counts.BadPieces, 0u);
  std::printf("pictures: %zu of %u arrived, worst PSNR %.1f dB; units %llu, given up %llu, decode errors %llu\n",
              arrived, last - 1, worst, static_cast<unsigned long long>(counts.VideoUnits),
              static_cast<unsigned long long>(counts.DroppedUnits),
              static_cast<unsigned long long>(counts.DecodeErrors));
  // A sent picture and its received copy side by side for the eye, as PNG
  // (bottom-up BGR turned upright by ffmpeg), when ffmpeg is there.
  {
    std::lock_guard l(screen.m);
    const auto it = screen.frames.rbegin();
    const Pic sent = cam.Sent(it->first);
    const std::string base = std::string(DUNSO_BINARY_DIR) + "/medlure_frame_";
    for (const auto& [name, pic] : {std::pair{"sent", &sent}, std::pair{"received", static_cast<const Pic*>(&it->second.pic)}}) {
      const std::string raw = base + name + ".bgr";
      if (FILE* f = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(pic->data(), 1, pic->size(), f);
        std::fclose(f);
        const std::string cmd = "ffmpeg -v quiet -y -f rawvideo -pixel_format bgr24 -video_size 320x240 -i '" +
                                raw + "' -vf vflip '" + base + name + ".png' >/dev/null 2>&1";
        (void)!std::system(cmd.c_str());
        std::remove(raw.c_str());
      }
    }
  }
}

TEST_F(MedlE2E, PicturesKeepComingThroughALossyLink) {
  if (!avtest::HaveProxy()) GTEST_SKIP() << "lossy proxy not present";
  auto relay = StartRelay(500);
  avtest::LossyProxy proxy;
  ASSERT_TRUE(proxy.Start(relay->GetPort(), "5", "0.05"));
  Screen screen(1, 500, proxy.Port());
  screen.recv->Start();
  Camera cam(500, relay->GetPort());
  cam.sender->Start();
  // Sixty pictures: six seconds of the camera.
  ASSERT_TRUE(Until([&] { return cam.Last() >= 60; }, 90s)) << "the camera previewed " << cam.Last();
  const std::uint32_t last = cam.Last();
  screen.WaitFrame(last - 2, 1s);
  cam.sender->Stop();
  // Every picture that came is whole: right marks, close to what was sent
  // (a picture decoded from a broken reference would not be).
  double worst = 0;
  const std::size_t arrived = Check(screen, cam, 500, 0, last, &worst);
  EXPECT_EQ(screen.unreadable, 0);
  // They keep coming: no second without a picture after the first one.
  std::lock_guard l(screen.m);
  ASSERT_FALSE(screen.frames.empty());
  std::uint32_t prev = screen.frames.begin()->first;
  for (const auto& [frame, got] : screen.frames) {
    EXPECT_LE(frame - prev, 20u) << "a gap of two seconds before frame " << frame;
    prev = frame;
  }
  EXPECT_GE(arrived * 2, last) << arrived << " of " << last;
  std::printf("lossy: %zu of %u arrived, worst PSNR %.1f dB\n", arrived, last, worst);
}

TEST_F(MedlE2E, LateReceiverShowsAPictureWithinAKeyInterval) {
  auto relay = StartRelay(500);
  Camera cam(500, relay->GetPort());
  cam.sender->Start();
  // The receiver joins in the middle of a key interval.
  ASSERT_TRUE(Until([&] { return cam.Last() >= kKeyInterval + kKeyInterval * 3 / 4; }, 60s))
      << "the camera previewed " << cam.Last();
  Screen late(2, 500, relay->GetPort());
  late.recv->Start();
  ASSERT_TRUE(late.WaitFor(1, 30s));
  std::lock_guard l(late.m);
  // The join is the picture of the first unit that reached the receiver
  // (the relay may start it at the last key frame). The first picture
  // shown is a key frame, and the next one from there: less than a key
  // interval later.
  const std::int64_t joined = cam.FrameOfUnit(late.firstUnit), first = late.firstFrame;
  ASSERT_GE(joined, 0) << "the first unit received was never sent";
  EXPECT_TRUE(cam.IsKey(static_cast<std::uint32_t>(first))) << "frame " << first;
  EXPECT_GE(first, joined);
  EXPECT_LT(first - joined, std::int64_t{kKeyInterval}) << "joined at frame " << joined << ", first picture " << first;
  std::printf("late receiver: joined at frame %lld, first picture %lld\n", static_cast<long long>(joined),
              static_cast<long long>(first));
}

TEST_F(MedlE2E, SwitchingTheRemoteUserShowsTheOtherSender) {
  auto relay = StartRelay(500);
  Camera a(500, relay->GetPort()), b(600, relay->GetPort());
  a.sender->Start();
  b.sender->Start();
  Screen screen(1, 500, relay->GetPort());
  screen.recv->Start();
  ASSERT_TRUE(screen.WaitFor(5, 3s));
  {
    std::lock_guard l(screen.m);
    for (const auto& [frame, got] : screen.frames) EXPECT_EQ(got.user, 500u);
    screen.frames.clear();
  }
  relay->SetSenderUserID(600);  // the room's server hands the slot over
  screen.recv->SetRemoteUserID(600);
  // A picture of the old sender already decoded or on its way may still
  // land; from the new sender's first picture on, only the new one shows.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  for (;;) {
    {
      std::lock_guard l(screen.m);
      bool switched = false;
      for (const auto& [frame, got] : screen.frames) switched = switched || got.user == 600u;
      if (switched) {
        screen.frames.clear();
        break;
      }
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no picture of the new sender";
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(screen.WaitFor(5, 3s));
  std::lock_guard l(screen.m);
  for (const auto& [frame, got] : screen.frames) {
    EXPECT_EQ(got.user, 600u);
    const Pic sent = b.Sent(frame);
    if (!sent.empty()) {
      EXPECT_GE(Psnr(sent.data(), got.pic.data(), sent.size()), 30.0);
    }
  }
}

TEST_F(MedlE2E, ClearingCallbacksAndReleasingWhileFramesFlow) {
  auto relay = StartRelay(500);
  Camera cam(500, relay->GetPort());
  cam.sender->Start();
  for (int round = 0; round < 4; ++round) {
    auto screen = std::make_unique<Screen>(1, 500, relay->GetPort());
    screen->recv->Start();
    ASSERT_TRUE(screen->WaitFor(2, 30s)) << "round " << round << ": no pictures flowed";
    // Null returns only after a running call: the screen may go at once.
    screen->recv->SetOnVideoFrame(nullptr, nullptr);
    const std::size_t n = screen->Count();
    // Two more pictures decoded, none of them handed on.
    const std::uint64_t decoded = screen->recv->GetCounts().Frames;
    EXPECT_TRUE(Until([&] { return screen->recv->GetCounts().Frames >= decoded + 2; }, 30s));
    EXPECT_EQ(screen->Count(), n);
    if (round % 2) screen->recv->Stop();
    screen.reset();  // last release while units flow
  }
  cam.sender->SetOnPreviewFrame(nullptr, nullptr);
  cam.sender->SetOnVideoData(nullptr, nullptr);
  std::this_thread::sleep_for(100ms);
}

TEST(MedlCamera, ThePlatformsCameraIsSentAtTheChosenRate) {
  // The test-pattern camera of the platform's list delivers 30 pictures a
  // second; the sender previews each and sends 10 a second.
  ::unsetenv("DUNSO_SYNTHETIC_AV");
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::SetTestPatternCamera(true);
  int index = -1;
  const auto cams = plat::ListCameras();
  for (std::size_t i = 0; i < cams.size(); ++i)
    if (cams[i].Pattern) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  auto relay = StartRelay(500);
  Camera cam(500, relay->GetPort());
  cam.sender->SetVideoDevice(index);
  EXPECT_FALSE(cam.sender->GetVideoActive());
  cam.sender->Start();
  // Sixty pictures of the camera (two seconds).
  ASSERT_TRUE(Until([&] { return cam.Last() >= 59; }, 60s)) << "the camera previewed " << cam.Last();
  EXPECT_TRUE(cam.sender->GetVideoActive());
  cam.sender->Stop();
  const int previews = static_cast<int>(cam.Last()) + 1, units = cam.videoUnits;
  std::printf("camera: %d previews, %d units sent\n", previews, units);
  // One picture in three goes out, however fast the machine ran: never
  // more (the first picture goes at once, then one every 100 ms), and no
  // fewer than one in four.
  EXPECT_LE(units * 3, previews + 3) << units << " units of " << previews << " pictures";
  EXPECT_GE(units * 4, previews) << units << " units of " << previews << " pictures";
  EXPECT_TRUE(Until([&] { return !cam.sender->GetVideoActive(); }, 20s)) << "still active long after the last picture";
}
