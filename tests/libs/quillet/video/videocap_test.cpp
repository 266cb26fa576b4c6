// TVideoCap and Tv4VideoDrvList through their factories, on the test
// pattern under the virtual clock and on a scripted V4L2 device: the
// throttled callbacks and every byte of their headers, the picture at the
// five sizes, refusals, closing and releasing from inside a callback, the
// camera names, and the settings window (headless).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capturesettings.h"
#include "clock.h"
#include "gfx.h"
#include "log.h"
#include "lsan_fonts.h"
#include "loop.h"
#include "testpattern.h"
#include "text.h"
#include "uv4VideoCap.h"
#include "uv4VideoExports.h"
#include "v4l2_script.h"
#include "videocapture.h"
#include "window.h"

namespace {

using namespace std::chrono_literals;

// One callback's view of a frame: its header fields, raw, and its picture.
struct Call {
  std::vector<std::uint8_t> bytes;  // header and pixels
  Integer size = 0;
  Cardinal Counter() const { return Get32(1); }
  Cardinal Tick() const { return Get32(6); }
  Cardinal Get32(std::size_t at) const {
    Cardinal v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
};

struct Recorder {
  std::mutex m;
  std::vector<Call> previews, frames;
  std::function<void()> inFrame, inPreview;

  static void Record(std::vector<Call>& into, std::mutex& m, const TVideoFrame* f, Integer size) {
    Call c;
    const auto* p = reinterpret_cast<const std::uint8_t*>(f);
    c.bytes.assign(p, p + size);
    c.size = size;
    std::lock_guard<std::mutex> g(m);
    into.push_back(std::move(c));
  }
  static void OnPreview(void* self, const TVideoFrame* f, Integer size) {
    auto* r = static_cast<Recorder*>(self);
    Record(r->previews, r->m, f, size);
    if (r->inPreview) r->inPreview();
  }
  static void OnFrame(void* self, const TVideoFrame* f, Integer size) {
    auto* r = static_cast<Recorder*>(self);
    Record(r->frames, r->m, f, size);
    if (r->inFrame) r->inFrame();
  }
  void Attach(Iv4VideoCap* v) {
    v->SetOnPreview(&Recorder::OnPreview, this);
    v->SetOnFrame(&Recorder::OnFrame, this);
  }
  std::size_t Frames() {
    std::lock_guard<std::mutex> g(m);
    return frames.size();
  }
  std::size_t Previews() {
    std::lock_guard<std::mutex> g(m);
    return previews.size();
  }
};

TIntf<Iv4VideoCap> NewCap() {
  TIntf<Iv4VideoCap> v;
  __Get_VideoCap_Class(v.put());
  return v;
}

TVideoCap& Impl(const TIntf<Iv4VideoCap>& v) { return *static_cast<TVideoCap*>(v.get()); }

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Moves the virtual clock to the pattern's frame k (counted from the
// opening) and waits until the capture has seen that sample.
void StepTo(TVideoCap& cap, std::uint64_t& at, std::uint64_t k) {
  plat::AdvanceVirtualClock(plat::PatternFrameDue(k) - plat::PatternFrameDue(at));
  at = k;
  ASSERT_TRUE(WaitFor([&] { return cap.Samples() >= k + 1; })) << "frame " << k;
}

// Pixel (x, y) of a frame's bottom-up picture, y counted from the top.
const std::uint8_t* Pixel(const Call& c, int w, int h, int x, int y) {
  return c.bytes.data() + VideoFrameHeaderSize + 3 * (static_cast<std::size_t>(h - 1 - y) * w + x);
}

class VideoCapTest : public ::testing::Test {
 protected:
  static constexpr Cardinal kStart = 0xFFFFF000u;  // the tick count wraps on the way
  void SetUp() override {
    plat::UseVirtualClock(kStart);
    plat::SetTestPatternCamera(true);
  }
  void TearDown() override {
    plat::SetTestPatternCamera(false);
    plat::UseSystemClock();
  }
  v4l2script::ScriptedIo io;  // no real cameras: only the pattern
};

TEST_F(VideoCapTest, ThrottledCallbacksAndEveryHeaderByte) {
  auto v = NewCap();
  Recorder rec;
  rec.Attach(v.get());
  EXPECT_EQ(v->GetFrameRate(), 12);
  EXPECT_EQ(v->GetSizeIndex(), 2);
  EXPECT_EQ(v->GetDevice(), 0);
  v->SetSizeIndex(0);
  ASSERT_TRUE(v->Open());
  std::uint64_t at = 0;
  ASSERT_TRUE(WaitFor([&] { return Impl(v).Samples() >= 1; }));
  for (std::uint64_t k = 1; k <= 60; ++k) StepTo(Impl(v), at, k);  // two seconds
  v->Close();

  // Frames: 1000 div 12 = 83 ms apart at least, numbered 1, 2, 3 ...
  ASSERT_GE(rec.frames.size(), 19u);
  ASSERT_LE(rec.frames.size(), 25u);
  for (std::size_t i = 0; i < rec.frames.size(); ++i) {
    const Call& c = rec.frames[i];
    EXPECT_EQ(c.Counter(), i + 1);
    if (i > 0) {
      EXPECT_GE(c.Tick() - rec.frames[i - 1].Tick(), 83u) << i;
    }
  }
  // Previews: 66 ms apart at least, Counter 0.
  ASSERT_GE(rec.previews.size(), 25u);
  for (std::size_t i = 0; i < rec.previews.size(); ++i) {
    EXPECT_EQ(rec.previews[i].Counter(), 0u);
    if (i > 0) {
      EXPECT_GE(rec.previews[i].Tick() - rec.previews[i - 1].Tick(), 66u) << i;
    }
  }
  // Every header byte of one frame.
  const Call& c = rec.frames[1];
  const Cardinal size = 160 * 120 * 3;
  ASSERT_EQ(c.size, static_cast<Integer>(size + 23));
  ASSERT_EQ(c.bytes.size(), size + 23);
  // The second frame is the pattern's fourth sample, 100 ms after the first.
  const Cardinal tick = kStart + static_cast<Cardinal>(plat::PatternFrameDue(3));
  std::uint8_t want[23] = {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::memcpy(want + 6, &tick, 4);
  std::memcpy(want + 11, &size, 4);
  std::memcpy(want + 19, &size, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + 23),
            std::vector<std::uint8_t>(want, want + 23));
}

TEST_F(VideoCapTest, PictureAtEverySize) {
  const int bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                          {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
  for (Byte index = 0; index < 5; ++index) {
    const auto [w, h] = TVideoCap::kSizes[index];
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    auto v = NewCap();
    Recorder rec;
    rec.Attach(v.get());
    v->SetSizeIndex(index);
    v->SetFrameRate(1000);  // every sample
    ASSERT_TRUE(v->Open());
    std::uint64_t at = 0;
    ASSERT_TRUE(WaitFor([&] { return Impl(v).Samples() >= 1; }));
    for (std::uint64_t k = 1; k <= 3; ++k) StepTo(Impl(v), at, k);
    // A close while a sample is being handed out skips its remaining
    // calls: wait for the last one first.
    ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 4; }));
    v->Close();
    ASSERT_EQ(rec.frames.size(), 4u);
    for (std::uint32_t k : {0u, 3u}) {
      const Call& c = rec.frames[k];
      EXPECT_EQ(c.bytes[5], index);
      ASSERT_EQ(c.bytes.size(), 23u + 3u * w * h);
      for (int b = 0; b < 8; ++b) {
        const std::uint8_t* p = Pixel(c, w, h, b * (w / 8) + w / 16, h - 3);
        EXPECT_NEAR(p[0], bars[b][0], 2) << "bar " << b;
        EXPECT_NEAR(p[1], bars[b][1], 2) << "bar " << b;
        EXPECT_NEAR(p[2], bars[b][2], 2) << "bar " << b;
      }
      // The square, one column pair further each frame.
      const auto sq = plat::testpattern::SquareAt(k, w, h);
      EXPECT_EQ(sq.Left, static_cast<int>(2 * k));
      const std::uint8_t* in = Pixel(c, w, h, sq.Left + 1, sq.Top + sq.Side / 2);
      EXPECT_NEAR(in[0], 128, 2);
      EXPECT_NEAR(in[1], 128, 2);
      // Left of a moved square the white bar shows again.
      if (k > 0) {
        EXPECT_EQ(Pixel(c, w, h, sq.Left - 1, sq.Top + sq.Side / 2)[1], 255);
      }
    }
  }
}

TEST_F(VideoCapTest, FrameRateZeroOrLessGivesPreviewsOnly) {
  for (Integer fps : {0, -5}) {
    auto v = NewCap();
    Recorder rec;
    rec.Attach(v.get());
    v->SetFrameRate(fps);
    v->SetSizeIndex(0);
    ASSERT_TRUE(v->Open());
    std::uint64_t at = 0;
    ASSERT_TRUE(WaitFor([&] { return Impl(v).Samples() >= 1; }));
    for (std::uint64_t k = 1; k <= 10; ++k) StepTo(Impl(v), at, k);
    v->Close();
    EXPECT_EQ(rec.frames.size(), 0u) << fps;
    EXPECT_GE(rec.previews.size(), 4u) << fps;
  }
}

TEST_F(VideoCapTest, RefusalsAndTheDeviceIndex) {
  auto v = NewCap();
  // Past the size table: refused, the old value stays.
  v->SetSizeIndex(1);
  v->SetSizeIndex(5);
  v->SetSizeIndex(255);
  EXPECT_EQ(v->GetSizeIndex(), 1);
  // A device index past the list opens device 0 and says so.
  v->SetDevice(7);
  ASSERT_TRUE(v->Open());
  EXPECT_EQ(v->GetDevice(), 0);
  // Open twice: False, the capture goes on.
  std::uint64_t at = 0;
  ASSERT_TRUE(WaitFor([&] { return Impl(v).Samples() >= 1; }));
  EXPECT_FALSE(v->Open());
  StepTo(Impl(v), at, 2);
  EXPECT_GE(Impl(v).Samples(), 3u);
  v->Close();
  v->Close();  // twice is harmless
  // Open again after a close.
  ASSERT_TRUE(v->Open());
  v->Close();
  // No camera at all.
  plat::SetTestPatternCamera(false);
  EXPECT_FALSE(v->Open());
}

TEST_F(VideoCapTest, SamplesOfAnotherSizeAreDroppedAndCounted) {
  auto v = NewCap();
  Recorder rec;
  rec.Attach(v.get());
  v->SetSizeIndex(0);
  ASSERT_TRUE(v->Open());
  ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 1; }));
  std::vector<std::uint8_t> block(23 + 160 * 120 * 3 + 3);
  TVideoCap::DoSample(&Impl(v), block.data(), 160 * 120 * 3 - 3);
  TVideoCap::DoSample(&Impl(v), block.data(), 160 * 120 * 3 + 3);
  TVideoCap::DoSample(&Impl(v), block.data(), 0);
  EXPECT_EQ(Impl(v).Dropped(), 3u);
  v->Close();
  EXPECT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.previews.size(), 1u);
}

TEST_F(VideoCapTest, ShortYuyvBuffersFromADeviceAreDropped) {
  plat::SetTestPatternCamera(false);
  v4l2script::Node n;
  n.path = "/dev/video0";
  n.card = "cam";
  n.formats = {{V4L2_PIX_FMT_YUYV, {{160, 120}}}};
  io.AddNode(n);
  auto v = NewCap();
  Recorder rec;
  rec.Attach(v.get());
  v->SetSizeIndex(0);
  ASSERT_TRUE(v->Open());
  auto good = v4l2script::SolidYuyv(160, 120, 126, 128, 128);
  io.Push("/dev/video0", {std::vector<std::uint8_t>(good.begin(), good.end() - 100), 0});
  io.Push("/dev/video0", {good, 0});
  ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 1; }));
  v->Close();
  EXPECT_EQ(Impl(v).Capture().Dropped(), 1u);
  EXPECT_EQ(rec.frames.size(), 1u);
}

TEST_F(VideoCapTest, NoCallbackAfterCloseAndReleasesInsideCallbacks) {
  {
    // Close from the owner's thread while frames keep coming.
    auto v = NewCap();
    Recorder rec;
    std::atomic<bool> closed{false}, late{false};
    rec.inFrame = rec.inPreview = [&] {
      if (closed) late = true;
    };
    rec.Attach(v.get());
    v->SetFrameRate(1000);
    ASSERT_TRUE(v->Open());
    std::atomic<bool> ticking{true};
    std::thread clock([&] {
      while (ticking) {
        plat::AdvanceVirtualClock(34);
        std::this_thread::sleep_for(1ms);
      }
    });
    ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 5; }));
    v->Close();
    closed = true;
    std::this_thread::sleep_for(30ms);
    ticking = false;
    clock.join();
    EXPECT_FALSE(late.load());
  }
  {
    // The last release inside the preview callback: the frame callback of
    // the same sample is not made, and nothing joins itself.
    auto holder = std::make_shared<TIntf<Iv4VideoCap>>(NewCap());
    Recorder rec;
    rec.inPreview = [&] { *holder = nullptr; };
    rec.Attach(holder->get());
    ASSERT_TRUE((*holder)->Open());
    ASSERT_TRUE(WaitFor([&] { return rec.Previews() >= 1; }));
    EXPECT_TRUE(plat::VideoCapture::WaitForEndedThreads(2000));
    EXPECT_EQ(rec.Frames(), 0u);
    EXPECT_FALSE(*holder);
  }
  {
    // Close inside the frame callback, then a release there too.
    auto holder = std::make_shared<TIntf<Iv4VideoCap>>(NewCap());
    Recorder rec;
    rec.inFrame = [&] {
      (*holder)->Close();
      *holder = nullptr;
    };
    rec.Attach(holder->get());
    (*holder)->SetFrameRate(1000);
    ASSERT_TRUE((*holder)->Open());
    ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 1; }));
    plat::AdvanceVirtualClock(200);
    EXPECT_TRUE(plat::VideoCapture::WaitForEndedThreads(2000));
    EXPECT_EQ(rec.Frames(), 1u);
  }
}

TEST_F(VideoCapTest, DriverListKeepsTheNamesOfItsCreationInCodePage936) {
  plat::SetTestPatternCamera(false);
  v4l2script::Node a;
  a.path = "/dev/video0";
  a.card = "USB2.0 Camera";
  io.AddNode(a);
  // 36 bytes of UTF-8 in a 32-byte field: the kernel cuts the eleventh
  // character in two, and the name ends before it.
  v4l2script::Node b;
  b.path = "/dev/video2";
  b.card = "摄像头摄像头摄像头摄像头";
  io.AddNode(b);
  TIntf<Iv4VideoDrvList> list;
  __Get_VideoDrvList_Class(list.put());
  ASSERT_EQ(list->GetCount(), 2);
  Tv4Strings name;
  list->GetName(0, name);
  EXPECT_STREQ(name, "USB2.0 Camera");
  list->GetName(1, name);
  EXPECT_EQ(std::string(name), plat::Utf8ToAnsi("摄像头摄像头摄像头摄"));
  EXPECT_EQ(std::strlen(name), 20u);  // ten characters of two bytes
  for (Integer bad : {-1, 2, 1000}) {
    std::memset(name, 'x', sizeof name);
    list->GetName(bad, name);
    EXPECT_STREQ(name, "") << bad;
  }
  // A camera plugged in later shows in a new list, not in this one.
  v4l2script::Node c;
  c.path = "/dev/video4";
  c.card = "Later";
  io.AddNode(c);
  plat::SetTestPatternCamera(true);
  EXPECT_EQ(list->GetCount(), 2);
  TIntf<Iv4VideoDrvList> now;
  __Get_VideoDrvList_Class(now.put());
  ASSERT_EQ(now->GetCount(), 4);
  now->GetName(3, name);
  EXPECT_EQ(std::string(name), plat::Utf8ToAnsi(plat::kPatternCameraName));
}

TEST_F(VideoCapTest, SettingsWindowChangesTheNextFrame) {
  plat::UseUiBackend(plat::UiBackend::Headless);
  plat::ManualLoop& loop = static_cast<plat::ManualLoop&>(plat::SelectLoop(plat::LoopBackend::Manual));
  auto v = NewCap();
  Recorder rec;
  rec.Attach(v.get());
  v->SetFrameRate(1000);
  v->ShowSettings();  // closed: nothing
  EXPECT_EQ(Impl(v).SettingsForm(), nullptr);
  ASSERT_TRUE(v->Open());
  ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 1; }));
  v->ShowSettings();
  auto* form = dynamic_cast<plat::CaptureSettingsForm*>(Impl(v).SettingsForm());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  ASSERT_EQ(form->Settings().size(), 2u);
  EXPECT_EQ(form->Settings()[0].Name, "Brightness");

  // Drag Brightness to its left end.
  const plat::Rect t = form->TrackRect(0);
  plat::Window& w = form->GetWindow();
  plat::headless::MouseDown(w, plat::MouseButton::Left, (t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2);
  plat::headless::MouseMove(w, t.Left + 10, (t.Top + t.Bottom) / 2);
  plat::headless::MouseUp(w, plat::MouseButton::Left, t.Left - 20, (t.Top + t.Bottom) / 2);
  EXPECT_EQ(form->Settings()[0].Value, plat::testpattern::kBrightnessMin);
  EXPECT_EQ(Impl(v).Capture().Controls()[0].Value, plat::testpattern::kBrightnessMin);

  std::uint64_t at = 0;
  StepTo(Impl(v), at, 1);
  ASSERT_TRUE(WaitFor([&] { return rec.Frames() >= 2; }));
  const Call before = rec.frames[0], after = rec.frames[1];
  // The white bar went dark; the number row kept its white cells.
  EXPECT_EQ(Pixel(before, 320, 240, 10, 200)[1], 255);
  EXPECT_LT(Pixel(after, 320, 240, 10, 200)[1], 130);

  loop.ProcessPending();
  w.Update();
  const std::string dir = DUNSO_BINARY_DIR;
  EXPECT_TRUE(plat::headless::DumpPng(w, dir + "/video_settings.png"));
  // The pattern as the callbacks see it, for the record.
  plat::Bitmap32 pic;
  ASSERT_TRUE(pic.Resize(320, 240));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = Pixel(before, 320, 240, x, y);
      pic.Row(y)[x] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
  const auto png = plat::EncodePng(pic);
  EXPECT_TRUE(plat::WriteFileBytes(dir + "/video_pattern.png", png));

  // Closing takes the window with it.
  v->Close();
  EXPECT_EQ(Impl(v).SettingsForm(), nullptr);
}

}  // namespace
