// Camera capture against a scripted V4L2 device (tests/support/v4l2_script.h)
// and the built-in test pattern: the camera list, the choice of format,
// conversion, dropped buffers, closing (also from inside the callback),
// controls, and the pattern's frames on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "jpeg_test_util.h"
#include "log.h"
#include "mjpegdecode.h"
#include "testpattern.h"
#include "v4l2_script.h"
#include "videocapture.h"

namespace {

using namespace std::chrono_literals;
using plat::VideoCapture;

// Frames as the capture hands them over, and the log lines meanwhile.
struct Sink {
  // Guards frames and log, which the callbacks fill while the test thread reads them. headroom and
  // inside are not guarded and must be set before the capture is opened.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::string> log;
  std::function<void()> inside;  // extra work inside the callback
  int headroom = 0;               // as the capture was opened with

  static void OnFrame(void* self, std::uint8_t* block, int bytes) {
    auto* s = static_cast<Sink*>(self);
    {
      std::lock_guard<std::mutex> g(s->m);
      // bytes counts the picture alone; the headroom comes before it in the block. With a headroom
      // of 23 and 57600 bytes the copy covers block + 23 up to block + 57623. The copy lets a test
      // look at the picture after the callback has returned.
      s->frames.emplace_back(block + s->headroom, block + s->headroom + bytes);
    }
    s->cv.notify_all();
    // Runs after the lock is released. The extra work may close or delete the capture, and a line
    // logged from there would enter OnLog, which takes the same mutex.
    if (s->inside) s->inside();
  }
  static void OnLog(void* self, std::string_view text) {
    auto* s = static_cast<Sink*>(self);
    std::lock_guard<std::mutex> g(s->m);
    s->log.emplace_back(text);
  }
  bool WaitFrames(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> l(m);
    // Counts all frames since the sink was made, not new ones, so frames that came before the call
    // count too. False means the time ran out.
    return cv.wait_for(l, limit, [&] { return frames.size() >= n; });
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> g(m);
    return frames.size();
  }
  std::vector<std::uint8_t> Frame(std::size_t i) {
    std::lock_guard<std::mutex> g(m);
    // Returns a copy made under the lock, because a further frame may move the vector's contents.
    // A missing index throws.
    return frames.at(i);
  }
  bool Logged(const std::string& part) {
    std::lock_guard<std::mutex> g(m);
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// Pixel (x, y) of a bottom-up BGR picture, y counted from the top.
const std::uint8_t* Pixel(const std::vector<std::uint8_t>& bgr, int w, int h, int x, int y) {
  // Rows are stored last one first, without padding. In a 160x120 picture, (10, 10) lies in stored
  // row 109, at byte 3 * (109 * 160 + 10) = 52350.
  return bgr.data() + 3 * (static_cast<std::size_t>(h - 1 - y) * w + x);
}

void ExpectColour(const std::uint8_t* p, int b, int g, int r, int tol, const std::string& what) {
  EXPECT_NEAR(p[0], b, tol) << what;
  EXPECT_NEAR(p[1], g, tol) << what;
  EXPECT_NEAR(p[2], r, tol) << what;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the pattern the camera list holds the scripted nodes alone, so index 0 is the first
    // one added.
    plat::SetTestPatternCamera(false);
    plat::SetLogSink(&Sink::OnLog, &sink);
  }
  // The log keeps a bare pointer to the fixture's sink, so it must be taken back before the
  // fixture is destroyed.
  void TearDown() override { plat::SetLogSink(nullptr, nullptr); }

  v4l2script::Node Camera(const std::string& path, const std::string& card,
                          std::vector<v4l2script::Format> formats) {
    v4l2script::Node n;
    n.path = path;
    n.card = card;
    n.formats = std::move(formats);
    return n;
  }

  // Never passed to the capture or to ListCameras: it stands in for the devices just by being
  // alive.
  v4l2script::ScriptedIo io;
  Sink sink;
};

TEST_F(CaptureTest, ListsCaptureNodesInNodeOrderAndLeavesMetadataOut) {
  io.AddNode(Camera("/dev/video0", "USB Camera", {}));
  v4l2script::Node meta = Camera("/dev/video1", "USB Camera", {});
  // A node of the same name as the camera but without the video capture capability, so only the
  // capabilities can tell the two apart.
  meta.caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  io.AddNode(meta);
  v4l2script::Node out = Camera("/dev/video2", "Output", {});
  out.caps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
  io.AddNode(out);
  // A name outside ASCII must come through the list byte for byte.
  io.AddNode(Camera("/dev/video3", "第二个摄像头", {}));

  auto list = plat::ListCameras();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "USB Camera");
  EXPECT_EQ(list[0].Node, "/dev/video0");
  EXPECT_EQ(list[1].Name, "第二个摄像头");
  // Listing has to open nodes to question them; equal counts show that it leaves none open.
  EXPECT_EQ(io.opens, io.closes);

  // The test pattern only when the setting asks for it, always last.
  plat::SetTestPatternCamera(true);
  list = plat::ListCameras();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[2].Pattern);
  EXPECT_EQ(list[2].Name, plat::kPatternCameraName);
}

TEST_F(CaptureTest, TakesTheFirstFormatThatTakesExactlyTheSize) {
  using F = v4l2script::Format;
  struct Case {
    const char* what;
    std::vector<F> formats;
    bool opens;
    // Compared only where opens is true.
    std::uint32_t fourcc;
  };
  // Each case asks for 160x120, so a format offering only the big size cannot match exactly and
  // must be passed over, not accepted at another size.
  const std::vector<std::pair<int, int>> small = {{160, 120}};
  const std::vector<std::pair<int, int>> big = {{640, 480}};
  const Case cases[] = {
      {"YUYV only", {F{V4L2_PIX_FMT_YUYV, small}}, true, V4L2_PIX_FMT_YUYV},
      {"MJPEG only", {F{V4L2_PIX_FMT_MJPEG, small}}, true, V4L2_PIX_FMT_MJPEG},
      {"size not offered", {F{V4L2_PIX_FMT_YUYV, big}, F{V4L2_PIX_FMT_MJPEG, big}}, false, 0},
      {"size adjusted: next format", {F{V4L2_PIX_FMT_YUYV, big}, F{V4L2_PIX_FMT_MJPEG, small}}, true,
       V4L2_PIX_FMT_MJPEG},
      {"formats we cannot convert skipped",
       {F{V4L2_PIX_FMT_NV12, small}, F{V4L2_PIX_FMT_H264, small}, F{V4L2_PIX_FMT_BGR24, small}}, true,
       V4L2_PIX_FMT_BGR24},
      {"device order counts", {F{V4L2_PIX_FMT_MJPEG, small}, F{V4L2_PIX_FMT_YUYV, small}}, true,
       V4L2_PIX_FMT_MJPEG},
      {"nothing convertible", {F{V4L2_PIX_FMT_H264, small}}, false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/dev/video" + std::to_string(n++);
    // Built while the fixture's io is alive, and takes its place: the case's camera and the chosen
    // format are looked for here.
    v4l2script::ScriptedIo own;  // each case its own device
    own.AddNode(Camera(path, "cam", c.formats));
    VideoCapture cap;
    // Index 0 counts positions in the camera list, not node numbers: the third case opens
    // /dev/video2 as camera 0, being the only one listed.
    EXPECT_EQ(cap.Open(0, {160, 120, 0}, &Sink::OnFrame, &sink), c.opens);
    if (c.opens) {
      EXPECT_EQ(own.chosenFourcc, c.fourcc);
    }
    // Also runs after a refused Open, so closing a capture that never opened must do no harm.
    cap.Close();
    EXPECT_EQ(own.opens, own.closes);  // the list's probe and the capture
  }
}

TEST_F(CaptureTest, ConvertsEachFormatToBottomUpBgr) {
  const int w = 160, h = 120;
  // YUYV: grey 126 is (128, 128, 128); RGB24 comes with red first.
  for (std::uint32_t f : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_MJPEG}) {
    SCOPED_TRACE(f);
    v4l2script::ScriptedIo own;
    own.AddNode(Camera("/dev/video0", "cam", {{f, {{w, h}}}}));
    Sink s;
    // Must equal the third value given to Open below, or OnFrame would cut the picture out at the
    // wrong offset.
    s.headroom = 23;
    VideoCapture cap;
    ASSERT_TRUE(cap.Open(0, {w, h, 23}, &Sink::OnFrame, &s));
    // Top half one colour, bottom half another, so that a flip shows.
    std::vector<std::uint8_t> bgr(3 * w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Written top row first, as the device sends it; Pixel reads the result bottom row first,
        // so a missing flip would swap the two colours.
        std::uint8_t* p = bgr.data() + 3 * (y * w + x);
        p[0] = y < h / 2 ? 200 : 20;  // blue
        p[1] = 90;
        p[2] = y < h / 2 ? 30 : 220;  // red
      }
    v4l2script::Frame fr;
    int tol = 0;
    if (f == V4L2_PIX_FMT_YUYV) {
      // Video range luma runs from 16 to 235, so 126 becomes (126 - 16) * 255 / 219, which is 128,
      // and 235 becomes 255. Chroma of 128 adds no colour.
      fr.bytes = v4l2script::SolidYuyv(w, h, 126, 128, 128);
      // Luma sits in the even bytes of YUYV, so steps of 2 raise the brightness and leave the
      // chroma between them alone. A row is 2 * w = 320 bytes.
      for (int y = 0; y < h / 2; ++y)  // the top half white
        for (int x = 0; x < 2 * w; x += 2) fr.bytes[2 * static_cast<std::size_t>(w) * y + x] = 235;
    } else if (f == V4L2_PIX_FMT_BGR24) {
      fr.bytes = bgr;
    } else if (f == V4L2_PIX_FMT_RGB24) {
      fr.bytes = bgr;
      for (std::size_t i = 0; i < fr.bytes.size(); i += 3) std::swap(fr.bytes[i], fr.bytes[i + 2]);
    } else {
      // JPEG loses some precision, hence the tolerance. The points tested lie well away from the
      // middle row, where a coding block holds both colours.
      fr.bytes = jpegtest::Encode(bgr, w, h, 95);
      tol = 6;
    }
    own.Push("/dev/video0", fr);
    ASSERT_TRUE(s.WaitFrames(1));
    const auto pic = s.Frame(0);
    ASSERT_EQ(pic.size(), 3u * w * h);
    if (f == V4L2_PIX_FMT_YUYV) {
      ExpectColour(Pixel(pic, w, h, 10, 10), 255, 255, 255, 0, "top");
      ExpectColour(Pixel(pic, w, h, 10, h - 10), 128, 128, 128, 0, "bottom");
    } else {
      ExpectColour(Pixel(pic, w, h, 10, 10), 200, 90, 30, tol, "top");
      ExpectColour(Pixel(pic, w, h, 100, h - 10), 20, 90, 220, tol, "bottom");
    }
    // The counters cover this capture alone: one buffer pushed, one frame delivered.
    EXPECT_EQ(cap.Dropped(), 0u);
    EXPECT_EQ(cap.Delivered(), 1u);
  }
}

TEST_F(CaptureTest, ShortBrokenAndCorruptBuffersAreDroppedAndCounted) {
  const int w = 160, h = 120;
  io.AddNode(Camera("/dev/video0", "cam", {{V4L2_PIX_FMT_YUYV, {{w, h}}}}));
  VideoCapture cap;
  ASSERT_TRUE(cap.Open(0, {w, h, 0}, &Sink::OnFrame, &sink));
  auto good = v4l2script::SolidYuyv(w, h, 126, 128, 128);
  auto shortFrame = good;
  // One byte under the 160 * 120 * 2 = 38400 that the picture needs, the closest a buffer can come
  // and still be too short.
  shortFrame.pop_back();
  io.Push("/dev/video0", {shortFrame, 0});
  // The bytes are complete, so only the error flag can cause the drop.
  io.Push("/dev/video0", {good, V4L2_BUF_FLAG_ERROR});
  // The good buffer goes last: buffers are handled in order, so once its frame arrives the two
  // before it have been judged.
  io.Push("/dev/video0", {good, 0});
  ASSERT_TRUE(sink.WaitFrames(1));
  // Leaves time for a frame that should not come, which WaitFrames alone would miss.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink.Count(), 1u);
  EXPECT_EQ(cap.Delivered(), 1u);
  EXPECT_EQ(cap.Dropped(), 2u);
  EXPECT_TRUE(sink.Logged("short YUYV buffer"));
  EXPECT_TRUE(sink.Logged("flagged as broken"));
}

TEST_F(CaptureTest, MjpegWithoutTablesIsDecodedAndCorruptFramesDropped) {
  const int w = 176, h = 144;
  io.AddNode(Camera("/dev/video0", "cam", {{V4L2_PIX_FMT_MJPEG, {{w, h}}}}));
  VideoCapture cap;
  ASSERT_TRUE(cap.Open(0, {w, h, 0}, &Sink::OnFrame, &sink));
  const auto jpeg = jpegtest::Encode(jpegtest::Gradient(w, h), w, h);
  // Motion JPEG cameras often leave out the Huffman tables and expect the receiver to use the
  // standard ones.
  const auto bare = jpegtest::StripHuffmanTables(jpeg);
  // Makes sure that something was taken out; otherwise the first frame would prove nothing.
  ASSERT_LT(bare.size(), jpeg.size());
  std::vector<std::uint8_t> junk(3000, 0x5A);
  // A real start of 200 bytes followed by filler gets past a check of the header and fails only in
  // decoding.
  std::copy_n(jpeg.begin(), 200, junk.begin());
  const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  io.Push("/dev/video0", {bare, 0});
  io.Push("/dev/video0", {junk, 0});
  io.Push("/dev/video0", {cut, 0});
  // A sound JPEG of 320x240 where 176x144 was agreed: it would not fit the block, so it counts as
  // dropped as well.
  io.Push("/dev/video0", {jpegtest::Encode(jpegtest::Gradient(320, 240), 320, 240), 0});  // other size
  io.Push("/dev/video0", {jpeg, 0});
  // Of five buffers the first and last are good, so two frames arrive and three are dropped.
  ASSERT_TRUE(sink.WaitFrames(2));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(cap.Dropped(), 3u);
  EXPECT_TRUE(sink.Logged("MJPEG frame"));
  EXPECT_TRUE(sink.Logged("cut short"));
  // Without its tables the frame decodes as with them.
  EXPECT_EQ(sink.Frame(0), sink.Frame(1));
}

TEST_F(CaptureTest, CloseFromInsideTheCallbackEndsTheThreadItself) {
  const int w = 160, h = 120;
  io.AddNode(Camera("/dev/video0", "cam", {{V4L2_PIX_FMT_YUYV, {{w, h}}}}));
  auto cap = std::make_unique<VideoCapture>();
  // Close runs on the capture thread here, and a thread cannot join itself. It must return at once
  // and leave the thread to finish on its own.
  sink.inside = [&] { cap->Close(); };
  ASSERT_TRUE(cap->Open(0, {w, h, 0}, &Sink::OnFrame, &sink));
  // Several buffers wait in the queue, so that a thread running on after Close would deliver a
  // second frame.
  for (int i = 0; i < 5; ++i) io.Push("/dev/video0", {v4l2script::SolidYuyv(w, h, 100, 128, 128), 0});
  ASSERT_TRUE(sink.WaitFrames(1));
  // The thread may still be shutting the device down after Close has returned; the counts below
  // are settled only once it has ended.
  EXPECT_TRUE(VideoCapture::WaitForEndedThreads(2000));
  EXPECT_EQ(sink.Count(), 1u);
  EXPECT_FALSE(cap->IsOpen());
  EXPECT_EQ(io.opens, io.closes);
  EXPECT_EQ(io.streamOffs, 1);

  // Destroyed inside its own callback: the same, nothing joins itself.
  Sink second;
  // A plain pointer, since the callback deletes the object itself and an owner here would delete
  // it twice.
  auto* raw = new VideoCapture;
  second.inside = [&] { delete raw; };
  ASSERT_TRUE(raw->Open(0, {w, h, 0}, &Sink::OnFrame, &second));
  for (int i = 0; i < 5; ++i) io.Push("/dev/video0", {v4l2script::SolidYuyv(w, h, 100, 128, 128), 0});
  ASSERT_TRUE(second.WaitFrames(1));
  // Also needed for lifetime: the thread works with second, which goes away at the end of the
  // test.
  EXPECT_TRUE(VideoCapture::WaitForEndedThreads(2000));
  EXPECT_EQ(second.Count(), 1u);
  EXPECT_EQ(io.opens, io.closes);
}

TEST_F(CaptureTest, NoCallbackAfterCloseReturns) {
  const int w = 160, h = 120;
  io.AddNode(Camera("/dev/video0", "cam", {{V4L2_PIX_FMT_YUYV, {{w, h}}}}));
  VideoCapture cap;
  std::atomic<bool> closed{false}, late{false};
  sink.inside = [&] {
    // closed is set only after Close has returned, so a callback that sees it true has started too
    // late.
    if (closed.load()) late = true;
    // Stretches each callback, which makes it likely that Close meets one in progress and has to
    // wait for it.
    std::this_thread::sleep_for(1ms);
  };
  ASSERT_TRUE(cap.Open(0, {w, h, 0}, &Sink::OnFrame, &sink));
  std::atomic<bool> pushing{true};
  std::thread pusher([&] {
    // Keeps pushing after Close as well, so that a capture thread still alive would have something
    // to deliver.
    while (pushing) {
      io.Push("/dev/video0", {v4l2script::SolidYuyv(w, h, 100, 128, 128), 0});
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(sink.WaitFrames(10));
  cap.Close();
  closed = true;
  std::this_thread::sleep_for(30ms);
  pushing = false;
  pusher.join();
  EXPECT_FALSE(late.load());
  EXPECT_EQ(io.opens, io.closes);
}

TEST_F(CaptureTest, UserControlsOfTheOpenDevice) {
  v4l2script::Node n = Camera("/dev/video0", "cam", {{V4L2_PIX_FMT_YUYV, {{160, 120}}}});
  // Brightness runs from 0 to 255 with a default of 128 and a present value of 140. Only it and
  // the automatic gain are to be listed: the menu, the disabled and the read-only control are left
  // out.
  n.controls = {
      {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128, 140, 0},
      {V4L2_CID_AUTOGAIN, "Gain, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 1, 0},
      {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1, 1, 0},
      {V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 100, 1, 0, 0, V4L2_CTRL_FLAG_DISABLED},
      {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -180, 180, 5, 0, 0, V4L2_CTRL_FLAG_READ_ONLY},
  };
  io.AddNode(n);
  VideoCapture cap;
  EXPECT_TRUE(cap.Controls().empty());
  ASSERT_TRUE(cap.Open(0, {160, 120, 0}, &Sink::OnFrame, &sink));
  const auto controls = cap.Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].Name, "Brightness");
  EXPECT_FALSE(controls[0].Boolean);
  EXPECT_EQ(controls[0].Value, 140);
  EXPECT_EQ(controls[0].Default, 128);
  EXPECT_EQ(controls[1].Name, "Gain, Automatic");
  EXPECT_TRUE(controls[1].Boolean);
  EXPECT_TRUE(cap.SetControl(V4L2_CID_BRIGHTNESS, 200));
  // 300 lies above the maximum of 255. It is refused and not clamped, so the value read next is
  // still 200.
  EXPECT_FALSE(cap.SetControl(V4L2_CID_BRIGHTNESS, 300));
  EXPECT_EQ(cap.Controls()[0].Value, 200);
  cap.Close();
  EXPECT_FALSE(cap.SetControl(V4L2_CID_BRIGHTNESS, 10));
}

// ----- The test pattern ---------------------------------------------------------

class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start lies 0x100 = 256 ms before the 32-bit count returns to 0.
    plat::UseVirtualClock(0xFFFFFF00u);  // the tick count wraps during the test
    plat::SetTestPatternCamera(true);
  }
  // Clock and pattern setting are global to the process, so they are put back for the tests that
  // follow.
  void TearDown() override {
    plat::SetTestPatternCamera(false);
    plat::UseSystemClock();
  }
  // Finds the pattern by its flag, whatever its place in the list. The -1 for a missing pattern is
  // an index that Open refuses.
  int PatternIndex() {
    const auto list = plat::ListCameras();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].Pattern) return static_cast<int>(i);
    return -1;
  }
  v4l2script::ScriptedIo io;  // no real cameras
  Sink sink;
};

// Reads the number from the top row, highest bit first, one pixel inside each cell. Green above
// 128 is a 1, so frame 5 ends in the cells bright, dark, bright.
std::uint32_t FrameNumber(const std::vector<std::uint8_t>& pic, int w, int h) {
  std::uint32_t n = 0;
  for (int cell = 0; cell < plat::testpattern::kNumberCells; ++cell)
    n = (n << 1) | (Pixel(pic, w, h, cell * plat::testpattern::kNumberCellWidth + 1, 0)[1] > 128);
  return n;
}

TEST_F(PatternTest, OneFramePerPeriodTheClockMoves) {
  VideoCapture cap;
  ASSERT_TRUE(cap.Open(PatternIndex(), {160, 120, 0}, &Sink::OnFrame, &sink));
  ASSERT_TRUE(sink.WaitFrames(1));  // frame 0 at once
  for (std::uint64_t k = 1; k <= 12; ++k) {
    // One millisecond short of the frame: nothing.
    plat::AdvanceVirtualClock(plat::PatternFrameDue(k) - plat::PatternFrameDue(k - 1) - 1);
    // The clock is virtual but the capture thread is real, so it needs real time to deliver a
    // frame that came too early.
    std::this_thread::sleep_for(5ms);
    // Frames 0 to k - 1 are out by now, which makes k of them.
    EXPECT_EQ(sink.Count(), k) << k;
    plat::AdvanceVirtualClock(1);
    ASSERT_TRUE(sink.WaitFrames(k + 1)) << k;
  }
  // A jump of three periods gives three frames, numbered on.
  plat::AdvanceVirtualClock(plat::PatternFrameDue(16) - plat::PatternFrameDue(13));
  // The loop ended with frames 0 to 12; the jump brings 13, 14 and 15, sixteen in all.
  ASSERT_TRUE(sink.WaitFrames(16));
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(sink.Count(), 16u);
  // Index and number agree throughout, so no frame was skipped, repeated or out of order, also
  // across the wrap of the tick count.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(FrameNumber(sink.Frame(i), 160, 120), i);
  cap.Close();
}

TEST_F(PatternTest, BarsSquareAndNumberAtEverySize) {
  const std::pair<int, int> sizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};
  // The bars as 100% colours, BGR.
  const int bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                          {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Sink s;
    VideoCapture cap;
    ASSERT_TRUE(cap.Open(PatternIndex(), {w, h, 0}, &Sink::OnFrame, &s));
    // Five steps after the frame drawn at opening give frames 0 to 5, hence the wait for six.
    for (std::uint64_t k = 1; k <= 5; ++k) plat::AdvanceVirtualClock(plat::PatternFrameDue(k) - plat::PatternFrameDue(k - 1));
    ASSERT_TRUE(s.WaitFrames(6));
    cap.Close();
    for (std::uint32_t k : {0u, 5u}) {
      const auto pic = s.Frame(k);
      ASSERT_EQ(pic.size(), 3u * w * h);
      EXPECT_EQ(FrameNumber(pic, w, h), k);
      const auto sq = plat::testpattern::SquareAt(k, w, h);
      // The square moves two pixels a frame: its left edge is at 0 in frame 0 and at 10 in frame
      // 5.
      EXPECT_EQ(sq.Left, static_cast<int>(2 * k));
      // Bars in a row the square does not cross.
      const int y = h - 4;
      for (int b = 0; b < 8; ++b) {
        // The middle of bar b: at a width of 160 a bar is 20 wide, so bar 3 is read at 3 * 20 + 10
        // = 70.
        const int x = b * (w / 8) + w / 16;
        ExpectColour(Pixel(pic, w, h, x, y), bars[b][0], bars[b][1], bars[b][2], 2, "bar " + std::to_string(b));
      }
      // The square's corners and just outside it.
      ExpectColour(Pixel(pic, w, h, sq.Left, sq.Top), 128, 128, 128, 2, "square top left");
      ExpectColour(Pixel(pic, w, h, sq.Left + sq.Side - 1, sq.Top + sq.Side - 1), 128, 128, 128, 2,
                   "square bottom right");
      const int right = sq.Left + sq.Side;
      // Dividing by the bar width gives the bar behind that column; the limit of 7 keeps the index
      // inside the table.
      const int* bar = bars[std::min(7, right / (w / 8))];
      ExpectColour(Pixel(pic, w, h, right, sq.Top), bar[0], bar[1], bar[2], 2, "right of the square");
    }
  }
}

TEST_F(PatternTest, BrightnessAndContrastChangeTheNextFrame) {
  VideoCapture cap;
  ASSERT_TRUE(cap.Open(PatternIndex(), {160, 120, 0}, &Sink::OnFrame, &sink));
  ASSERT_TRUE(sink.WaitFrames(1));
  const auto controls = cap.Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].Name, "Brightness");
  EXPECT_EQ(controls[1].Name, "Contrast");
  // Set before the clock moves, so that frame 1 is the first one drawn with it. The refused 500
  // below must leave the -60 in force.
  EXPECT_TRUE(cap.SetControl(controls[0].Id, -60));
  EXPECT_FALSE(cap.SetControl(controls[0].Id, 500));
  plat::AdvanceVirtualClock(plat::PatternFrameDue(1));
  ASSERT_TRUE(sink.WaitFrames(2));
  // The white bar darker, the black bar clamped, the number row untouched.
  const auto before = sink.Frame(0), after = sink.Frame(1);
  const int y = 100;
  EXPECT_EQ(Pixel(before, 160, 120, 10, y)[1], 255);
  // Brightness shifts luma, whose 219 steps cover 255 levels of colour: 60 * 255 / 219 is 69 in
  // whole numbers, so white falls to about 186.
  EXPECT_NEAR(Pixel(after, 160, 120, 10, y)[1], 255 - 60 * 255 / 219, 2);
  // Column 150 lies in the last, black bar; it stays at 0 and does not wrap round to a bright
  // value.
  EXPECT_EQ(Pixel(after, 160, 120, 150, y)[1], 0);
  EXPECT_EQ(FrameNumber(after, 160, 120), 1u);
  EXPECT_TRUE(cap.SetControl(controls[1].Id, 0));
  // Brightness goes back to 0 so that the next frame shows the effect of contrast alone.
  EXPECT_TRUE(cap.SetControl(controls[0].Id, 0));
  plat::AdvanceVirtualClock(plat::PatternFrameDue(2) - plat::PatternFrameDue(1));
  ASSERT_TRUE(sink.WaitFrames(3));
  // Contrast 0: the white bar as black as the black one.
  ExpectColour(Pixel(sink.Frame(2), 160, 120, 10, y), 0, 0, 0, 0, "white bar");
  ExpectColour(Pixel(sink.Frame(2), 160, 120, 150, y), 0, 0, 0, 0, "black bar");
}

TEST_F(PatternTest, RefusesSizesItCannotDraw) {
  VideoCapture cap;
  // Only one column more than a size the pattern does draw, so the width must be checked exactly.
  EXPECT_FALSE(cap.Open(PatternIndex(), {161, 120, 0}, &Sink::OnFrame, &sink));
  EXPECT_FALSE(cap.Open(PatternIndex(), {64, 48, 0}, &Sink::OnFrame, &sink));
  // The pattern is last in the list, so the next index is past its end.
  EXPECT_FALSE(cap.Open(PatternIndex() + 1, {160, 120, 0}, &Sink::OnFrame, &sink));
  EXPECT_FALSE(cap.Open(-1, {160, 120, 0}, &Sink::OnFrame, &sink));
}

}  // namespace
