/*
 * Opens a camera by its index in ListCameras and runs it on its own thread, which turns pictures
 * into bottom-up BGR and hands them to the owner's callback. A Session carries the work:
 * DeviceSession streams from V4L2 buffers, PatternSession draws its frames, and both go through
 * Convert and then Deliver or Drop. VideoCapture keeps the session in live_ under lock_ and the
 * thread holds a second reference, so either side may let go first. Close sets stop, calls Wake,
 * then joins, or detaches when it runs on the capture thread itself.
 */
#include "videocapture.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "clock.h"
#include "log.h"
#include "mjpegdecode.h"
#include "testpattern.h"
#include "v4l2io.h"
#include "yuvcast_kernels.h"

namespace plat {

const char* const kPatternCameraName = "测试图案";

namespace {

// Unset: the environment decides.
std::atomic<int> g_pattern{-1};

// Capture threads that were left to end by themselves (closed from their
// own callback), so that a library can wait for them before it goes.
std::mutex g_ending_mutex;
std::condition_variable g_ending_cv;
// Raised in Open before a thread starts and lowered as that thread's last step, so captures still
// running count here too, not only the detached ones.
int g_ending = 0;

constexpr int kBufferCount = 4;
// Dropped buffers are logged at first, then only every so often: a camera
// that sends nothing usable must not flood the log.
constexpr std::uint64_t kDropLogFirst = 5;
constexpr std::uint64_t kDropLogEvery = 1000;

std::string FourccText(std::uint32_t f) {
  std::string s(4, ' ');
  // V4L2 packs the first character into the lowest byte, so shifting by 0, 8, 16 and 24 bits reads
  // "YUYV" in order.
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((f >> (8 * i)) & 0xFF);
  return s;
}

// Must name the same formats as the cases of Convert: DeviceSession::Open picks by this list, and
// a format missing there would have its every frame refused.
bool Convertible(std::uint32_t f) {
  return f == V4L2_PIX_FMT_BGR24 || f == V4L2_PIX_FMT_RGB24 || f == V4L2_PIX_FMT_YUYV ||
         f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

// The card name fills its field and may end inside a character, which is
// left out.
std::string CardName(const v4l2_capability& cap) {
  const char* card = reinterpret_cast<const char*>(cap.card);
  std::string name(card, ::strnlen(card, sizeof cap.card));
  std::size_t start = name.size();
  while (start > 0 && (static_cast<unsigned char>(name[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const auto lead = static_cast<unsigned char>(name[start - 1]);
    // The lead byte of a UTF-8 character tells its length. A name ending in E6 B5 has two bytes of
    // a three-byte character, 2 < 3, so both go; a complete last character stays.
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (name.size() - (start - 1) < need) name.resize(start - 1);
  }
  return name;
}

bool IsCamera(const v4l2_capability& cap) {
  // With this flag set, capabilities describes the whole physical device and device_caps just this
  // node. Without the distinction, a camera's metadata node would pass for a camera.
  const std::uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

}  // namespace

void SetTestPatternCamera(bool on) { g_pattern.store(on ? 1 : 0); }

bool TestPatternCamera() {
  const int v = g_pattern.load();
  if (v >= 0) return v == 1;
  const char* env = std::getenv("DUNSO_TEST_CAMERA");
  // Only the exact text "1" turns the pattern on; unset or anything else leaves it off.
  return env && std::strcmp(env, "1") == 0;
}

std::vector<CameraInfo> ListCameras() {
  std::vector<CameraInfo> out;
  v4l2::Io& io = v4l2::CurrentIo();
  for (const std::string& node : io.Nodes()) {
    const int fd = io.Open(node);
    // A node that cannot be opened is left out, so the indices of the cameras after it move down.
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (io.Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && IsCamera(cap))
      out.push_back({CardName(cap), node, false});
    io.Close(fd);
  }
  // Comes last, so that switching the pattern on does not shift the indices of the real cameras.
  if (TestPatternCamera()) out.push_back({kPatternCameraName, "", true});
  return out;
}

// ----- Sessions ---------------------------------------------------------------

struct VideoCapture::Session {
  struct Counters {
    std::atomic<std::uint64_t>* delivered;
    std::atomic<std::uint64_t>* dropped;
  };

  virtual ~Session() = default;
  // The thread's work until stop is set or the device fails.
  virtual void Run() = 0;
  // Ends a wait of Run at once.
  virtual void Wake() = 0;
  // Controls and SetControl run on the caller's thread while Run may be busy on its own, and
  // without lock_ held. State they share with Run has to allow for that.
  virtual std::vector<CaptureControl> Controls() = 0;
  virtual bool SetControl(std::uint32_t id, int value) = 0;

  // Converts one device buffer into the frame block; false when it is not
  // a usable picture.
  bool Convert(std::uint32_t fourcc, const std::uint8_t* data, std::size_t used,
               std::size_t bytesPerLine) {
    // The picture starts behind the headroom, whose bytes are not written here.
    std::uint8_t* out = block.data() + headroom;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    switch (fourcc) {
      case V4L2_PIX_FMT_YUYV: {
        // A driver may report a line length of 0 or one too small; the packed length is then the
        // least that makes sense.
        const std::size_t bpl = std::max(bytesPerLine, 2 * w);
        // The last row need not have its padding. At 640x480 with lines of 1300 bytes, 1300 * 479
        // + 1280 = 623980 bytes are enough.
        if (used < bpl * (h - 1) + 2 * w) return Refuse("short YUYV buffer");
        return yuvcast::YuyvToBgr(*yuvcast::KernelAt(yuvcast::SelectedKernel()), data, bpl, out,
                                  width, height) == 0;
      }
      case V4L2_PIX_FMT_BGR24:
      case V4L2_PIX_FMT_RGB24: {
        const std::size_t bpl = std::max(bytesPerLine, 3 * w);
        if (used < bpl * (h - 1) + 3 * w) return Refuse("short RGB buffer");
        const bool swap = fourcc == V4L2_PIX_FMT_RGB24;
        for (std::size_t r = 0; r < h; ++r) {
          const std::uint8_t* s = data + r * bpl;
          // Turns the picture upside down: of 480 rows, row 0 goes to row 479. Output rows are
          // packed, without the padding of the source.
          std::uint8_t* d = out + (h - 1 - r) * 3 * w;
          if (!swap) {
            std::memcpy(d, s, 3 * w);
            continue;
          }
          for (std::size_t x = 0; x < w; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
          }
        }
        return true;
      }
      case V4L2_PIX_FMT_MJPEG:
      case V4L2_PIX_FMT_JPEG:
        // The decoder checks the size against ours and writes straight into the block. After a
        // refusal the block may hold part of a picture, which is never delivered because the
        // caller then goes to Drop.
        if (!jpeg.Decode(data, used, width, height, out)) return Refuse("MJPEG frame: " + jpeg.Error());
        return true;
      default:
        return Refuse("unknown format");
    }
  }

  bool Refuse(const std::string& why) {
    lastRefusal = why;
    return false;
  }

  // Hands the frame block to the owner, unless the capture was closed.
  void Deliver() {
    // A Close on another thread may still come right after this test; it then joins, so the
    // callback has returned before Close does.
    if (stop.load(std::memory_order_acquire)) return;
    counters.delivered->fetch_add(1);
    // The pointer is to the start of the block, headroom included, while the length is that of the
    // picture alone: 921600 for 640x480. The callback may close or even destroy the VideoCapture,
    // so nothing after it may touch owner or counters before stop is read again.
    onFrame(owner, block.data(), static_cast<int>(block.size() - static_cast<std::size_t>(headroom)));
  }

  void Drop() {
    const std::uint64_t n = counters.dropped->fetch_add(1) + 1;
    // Logs drops 1 to 5, then 1000, 2000 and so on.
    if (n <= kDropLogFirst || n % kDropLogEvery == 0)
      LogLine("camera: dropped a frame (" + lastRefusal + "), " + std::to_string(n) + " so far");
  }

  int width = 0, height = 0, headroom = 0;
  OnFrame onFrame = nullptr;
  void* owner = nullptr;
  // Points into the VideoCapture, not the session, so the totals carry on when another capture is
  // opened on the same object.
  Counters counters{};
  // Written by the capture thread alone once it runs, and reused for each frame: a callback that
  // needs the picture later has to copy it.
  std::vector<std::uint8_t> block;
  std::string fourcc;
  std::string lastRefusal;
  MjpegDecoder jpeg;
  std::atomic<bool> stop{false};
  std::thread thread;
};

namespace {

using Session = VideoCapture::Session;

// A V4L2 camera streaming from mmap buffers.
class DeviceSession final : public Session {
 public:
  // Undoes whatever part of Open was reached, so a failed Open needs no cleaning up of its own.
  // The order matters: streaming stops before the buffers are unmapped, and they are unmapped
  // before the driver is asked to free them.
  ~DeviceSession() override {
    v4l2::Io& io = v4l2::CurrentIo();
    if (fd_ >= 0) {
      if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
      }
      for (const Mapped& m : buffers_) io.Munmap(m.start, m.length);
      if (!buffers_.empty()) {
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // A count of 0, left by the initialiser, asks the driver to free its buffers.
        io.Ioctl(fd_, VIDIOC_REQBUFS, &req);
      }
      io.Close(fd_);
    }
    if (wake_ >= 0) ::close(wake_);
  }

  bool Open(const std::string& node) {
    v4l2::Io& io = v4l2::CurrentIo();
    fd_ = io.Open(node);
    if (fd_ < 0) return Fail("cannot open " + node);
    v4l2_capability cap{};
    if (io.Ioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0 || !IsCamera(cap))
      return Fail(node + " is not a camera");

    std::vector<std::uint32_t> formats;
    for (std::uint32_t i = 0;; ++i) {
      v4l2_fmtdesc d{};
      d.index = i;
      d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      // The driver ends the list by failing past its last index; the bound stops one that would
      // answer for ever.
      if (io.Ioctl(fd_, VIDIOC_ENUM_FMT, &d) != 0 || i > 64) break;
      formats.push_back(d.pixelformat);
    }
    v4l2_format chosen{};
    bool found = false;
    // The driver's own order decides: the first convertible format it accepts at the exact size
    // wins.
    for (std::uint32_t f : formats) {
      if (!Convertible(f)) continue;
      v4l2_format fmt{};
      fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      fmt.fmt.pix.width = static_cast<std::uint32_t>(width);
      fmt.fmt.pix.height = static_cast<std::uint32_t>(height);
      fmt.fmt.pix.pixelformat = f;
      fmt.fmt.pix.field = V4L2_FIELD_ANY;
      if (io.Ioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) continue;
      // A driver that changed the size or the format did not take ours.
      if (fmt.fmt.pix.pixelformat != f || fmt.fmt.pix.width != static_cast<std::uint32_t>(width) ||
          fmt.fmt.pix.height != static_cast<std::uint32_t>(height))
        continue;
      chosen = fmt;
      found = true;
      break;
    }
    if (!found)
      return Fail(node + " offers no format at " + std::to_string(width) + "x" + std::to_string(height));
    pixelFormat_ = chosen.fmt.pix.pixelformat;
    bytesPerLine_ = chosen.fmt.pix.bytesperline;
    fourcc = FourccText(pixelFormat_);

    // Thirty frames a second where the driver lets us choose.
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io.Ioctl(fd_, VIDIOC_G_PARM, &parm) == 0 &&
        (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
      // A time per frame of 1/30 s. The result is not checked, as the capture works at whatever
      // rate the driver keeps.
      parm.parm.capture.timeperframe = {1, 30};
      io.Ioctl(fd_, VIDIOC_S_PARM, &parm);
    }

    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may change the count. With a single buffer it would have nothing to fill while we
    // convert, so at least two are needed.
    if (io.Ioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 2)
      return Fail(node + " gives no streaming buffers");
    for (std::uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (io.Ioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) return Fail(node + ": buffer query failed");
      void* p = io.Mmap(b.length, fd_, b.m.offset);
      if (p == MAP_FAILED) return Fail(node + ": buffer mapping failed");
      // Recorded before queueing, so that the destructor unmaps it if queueing fails. Pushing in
      // index order also makes the driver's buffer index the index into buffers_.
      buffers_.push_back({p, b.length});
      if (io.Ioctl(fd_, VIDIOC_QBUF, &b) != 0) return Fail(node + ": buffer queueing failed");
    }
    // Lets Wake end a poll that has no timeout.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return Fail("no wake-up event");
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io.Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) return Fail(node + " does not stream");
    streaming_ = true;
    return true;
  }

  void Run() override {
    v4l2::Io& io = v4l2::CurrentIo();
    while (!stop.load(std::memory_order_acquire)) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int r = io.Poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        LogLine("camera: waiting failed");
        break;
      }
      // The event is never read back, so it stays signalled: a Wake that comes before the poll
      // ends it just as well.
      if (fds[1].revents) break;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        LogLine("camera: the device went away");
        break;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      if (io.Ioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
        // Poll may report a buffer that is not there to take after all; that is no failure, so
        // wait again.
        if (errno == EAGAIN || errno == EINTR) continue;
        LogLine("camera: taking a buffer failed");
        break;
      }
      bool ok = false;
      if (b.index >= buffers_.size()) {
        lastRefusal = "buffer index out of range";
      } else if (b.flags & V4L2_BUF_FLAG_ERROR) {
        lastRefusal = "buffer flagged as broken";
      } else {
        const Mapped& m = buffers_[b.index];
        // The size the driver states is cut to the mapped length, so that Convert never reads past
        // the mapping.
        ok = Convert(pixelFormat_, static_cast<const std::uint8_t*>(m.start),
                     std::min<std::size_t>(b.bytesused, m.length), bytesPerLine_);
      }
      // Goes back after Convert, since the driver may refill it at once, and before Deliver, which
      // uses only our own block: a slow callback then keeps no buffer from the camera. An index
      // out of range has no buffer of ours to return.
      if (b.index < buffers_.size() && io.Ioctl(fd_, VIDIOC_QBUF, &b) != 0) {
        LogLine("camera: giving a buffer back failed");
        break;
      }
      if (ok)
        Deliver();
      else
        Drop();
    }
  }

  void Wake() override {
    // An eventfd takes its value as an eight-byte integer; a shorter write would fail.
    const std::uint64_t one = 1;
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
      // The counter is already set: the thread wakes anyway.
    }
  }

  std::vector<CaptureControl> Controls() override {
    std::vector<CaptureControl> out;
    v4l2::Io& io = v4l2::CurrentIo();
    v4l2_queryctrl q{};
    // With the next-control flag the driver answers with the first control whose id is above the
    // given one, so this starts at the first user control.
    q.id = V4L2_CTRL_CLASS_USER | V4L2_CTRL_FLAG_NEXT_CTRL;
    while (io.Ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0) {
      const std::uint32_t id = q.id;
      if (V4L2_CTRL_ID2CLASS(id) != V4L2_CTRL_CLASS_USER) break;
      const bool usable = !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
                          (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN);
      if (usable) {
        CaptureControl c;
        c.Id = id;
        const char* name = reinterpret_cast<const char*>(q.name);
        c.Name.assign(name, ::strnlen(name, sizeof q.name));
        c.Boolean = q.type == V4L2_CTRL_TYPE_BOOLEAN;
        c.Minimum = q.minimum;
        c.Maximum = q.maximum;
        // A step of 0 from the driver becomes 1, so that callers can divide by it.
        c.Step = std::max(1, q.step);
        c.Default = q.default_value;
        v4l2_control v{};
        v.id = id;
        c.Value = io.Ioctl(fd_, VIDIOC_G_CTRL, &v) == 0 ? v.value : q.default_value;
        out.push_back(std::move(c));
      }
      // The query filled the whole structure in, so it is cleared before asking for the control
      // after this id.
      q = v4l2_queryctrl{};
      q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return out;
  }

  bool SetControl(std::uint32_t id, int value) override {
    v4l2_control v{};
    v.id = id;
    v.value = value;
    return v4l2::CurrentIo().Ioctl(fd_, VIDIOC_S_CTRL, &v) == 0;
  }

 private:
  struct Mapped {
    void* start;
    std::size_t length;
  };
  // Logs and returns false in one go; what was opened so far is left to the destructor.
  bool Fail(const std::string& why) {
    LogLine("camera: " + why);
    return false;
  }

  int fd_ = -1;
  int wake_ = -1;
  bool streaming_ = false;
  std::uint32_t pixelFormat_ = 0;
  std::size_t bytesPerLine_ = 0;
  std::vector<Mapped> buffers_;
};

// The built-in test pattern: YUYV frames at 30 a second on the process's
// clock, through the same conversion as a camera's.
class PatternSession final : public Session {
 public:
  bool Open() {
    // YUYV pairs need an even width, and the 32 number cells of 4 pixels need 128, so 126 is
    // refused and 128 accepted.
    if (width % 2 != 0 || width < testpattern::kNumberCells * testpattern::kNumberCellWidth ||
        height < 2) {
      LogLine("camera: the test pattern has no " + std::to_string(width) + "x" +
              std::to_string(height));
      return false;
    }
    fourcc = "YUYV";
    yuyv_.resize(2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    start_ = GetTickCount64();
    return true;
  }

  void Run() override {
    for (std::uint32_t k = 0; !stop.load(std::memory_order_acquire); ++k) {
      // Due times count from start_, not from the frame before, so one slow callback does not
      // delay the whole series after it.
      if (!waiter_.WaitUntil(start_ + PatternFrameDue(k))) break;
      // Saves drawing and converting a frame that Deliver would throw away.
      if (stop.load(std::memory_order_acquire)) break;
      testpattern::Draw(yuyv_.data(), width, height, k, brightness_.load(), contrast_.load());
      if (Convert(V4L2_PIX_FMT_YUYV, yuyv_.data(), yuyv_.size(), 2 * static_cast<std::size_t>(width)))
        Deliver();
      else
        Drop();
    }
  }

  void Wake() override { waiter_.Wake(); }

  std::vector<CaptureControl> Controls() override {
    auto control = [](std::uint32_t id, const char* name, int min, int max, int def, int value) {
      CaptureControl c;
      c.Id = id;
      c.Name = name;
      c.Minimum = min;
      c.Maximum = max;
      c.Default = def;
      c.Value = value;
      return c;
    };
    // Uses the V4L2 ids, so that callers can treat the pattern like a real camera.
    return {control(V4L2_CID_BRIGHTNESS, "Brightness", testpattern::kBrightnessMin,
                    testpattern::kBrightnessMax, testpattern::kBrightnessDefault, brightness_.load()),
            control(V4L2_CID_CONTRAST, "Contrast", testpattern::kContrastMin, testpattern::kContrastMax,
                    testpattern::kContrastDefault, contrast_.load())};
  }

  // Refuses a value out of range instead of clamping it: a brightness of 128 returns false and
  // leaves the old one.
  bool SetControl(std::uint32_t id, int value) override {
    if (id == V4L2_CID_BRIGHTNESS && value >= testpattern::kBrightnessMin &&
        value <= testpattern::kBrightnessMax) {
      brightness_.store(value);
      return true;
    }
    if (id == V4L2_CID_CONTRAST && value >= testpattern::kContrastMin &&
        value <= testpattern::kContrastMax) {
      contrast_.store(value);
      return true;
    }
    return false;
  }

 private:
  std::vector<std::uint8_t> yuyv_;
  std::uint64_t start_ = 0;
  ClockWaiter waiter_;
  // Atomic because SetControl writes on the caller's thread while Run reads for the next frame.
  std::atomic<int> brightness_{testpattern::kBrightnessDefault};
  std::atomic<int> contrast_{testpattern::kContrastDefault};
};

}  // namespace

// ----- VideoCapture -------------------------------------------------------------

VideoCapture::VideoCapture() = default;

VideoCapture::~VideoCapture() { Close(); }

bool VideoCapture::Open(int index, const Format& f, OnFrame onFrame, void* owner) {
  // Comes before the checks, so a refused Open also ends the capture that was running.
  Close();
  // At the limit, 3 * 4096 * 4096 = 50331648 bytes still fit the int length that Deliver passes.
  if (!onFrame || f.width <= 0 || f.height <= 0 || f.headroom < 0 || f.width > 4096 ||
      f.height > 4096) {
    LogLine("camera: capture format refused");
    return false;
  }
  // Listed afresh, so the index counts into the cameras present now; plugging one in or out since
  // the caller's own ListCameras can shift it.
  const std::vector<CameraInfo> cameras = ListCameras();
  if (index < 0 || index >= static_cast<int>(cameras.size())) {
    LogLine("camera: no camera " + std::to_string(index));
    return false;
  }
  const CameraInfo& cam = cameras[static_cast<std::size_t>(index)];
  std::shared_ptr<Session> s;
  // Has to run before the session's Open, which reads width and height.
  auto setup = [&](Session& x) {
    x.width = f.width;
    x.height = f.height;
    x.headroom = f.headroom;
    x.onFrame = onFrame;
    x.owner = owner;
    x.counters = {&delivered_, &dropped_};
    x.block.assign(static_cast<std::size_t>(f.headroom) +
                       3 * static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height),
                   0);
  };
  if (cam.Pattern) {
    auto p = std::make_shared<PatternSession>();
    setup(*p);
    if (!p->Open()) return false;
    s = std::move(p);
  } else {
    auto d = std::make_shared<DeviceSession>();
    setup(*d);
    if (!d->Open(cam.Node)) return false;
    s = std::move(d);
  }
  {
    std::lock_guard<std::mutex> g(g_ending_mutex);
    // Counted before the thread exists, so that its own decrement cannot come first.
    ++g_ending;
  }
  // The session is published under the lock the thread is started under: a
  // first callback that closes (or destroys) us waits in Close until the
  // thread object and live_ are set, so it finds its own session to stop.
  std::lock_guard<std::mutex> g(lock_);
  // The thread holds the session: closed from its own callback, it ends and
  // frees the device by itself.
  s->thread = std::thread([s]() mutable {
    s->Run();
    // The thread lets go of the session before lowering the count, so a self-closed thread does
    // not release its device after being counted out.
    s.reset();
    std::lock_guard<std::mutex> g(g_ending_mutex);
    --g_ending;
    g_ending_cv.notify_all();
  });
  live_ = std::move(s);
  return true;
}

// Taking live_ out under the lock gives the session to one caller; a second Close finds nothing
// and returns without waiting. The lock is dropped before the join, or a callback calling IsOpen
// or Controls would deadlock with it. For the same reason callers must not hold a lock that their
// callback needs.
void VideoCapture::Close() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    s = std::move(live_);
  }
  if (!s) return;
  s->stop.store(true, std::memory_order_release);
  s->Wake();
  if (s->thread.get_id() == std::this_thread::get_id()) {
    // Inside our own callback: the thread ends once the callback returns.
    s->thread.detach();
  } else {
    s->thread.join();
  }
}

bool VideoCapture::IsOpen() const {
  std::lock_guard<std::mutex> g(lock_);
  // Stays true when Run has ended because the device went away; only Close clears live_.
  return live_ != nullptr;
}

std::vector<CaptureControl> VideoCapture::Controls() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The copy keeps the session and its device alive through the call even if Close runs
    // meanwhile.
    s = live_;
  }
  return s ? s->Controls() : std::vector<CaptureControl>{};
}

bool VideoCapture::SetControl(std::uint32_t id, int value) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    s = live_;
  }
  return s && s->SetControl(id, value);
}

std::string VideoCapture::PixelFormat() const {
  std::lock_guard<std::mutex> g(lock_);
  // The text is set before the session is published and not changed after, so the lock is needed
  // for live_ alone.
  return live_ ? live_->fourcc : std::string();
}

bool VideoCapture::WaitForEndedThreads(int timeoutMs) {
  std::unique_lock<std::mutex> lock(g_ending_mutex);
  // True at once when the count is already 0; false when the time runs out, as it does while a
  // capture stays open.
  return g_ending_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_ending == 0; });
}

}  // namespace plat
