// Cameras: one list of them, and frames from one of them as bottom-up
// 24-bit BGR pictures of an asked size.
//
// The list: the V4L2 video-capture nodes by card name, in node order, then
// the built-in test-pattern camera when the setting asks for it (off by
// default, so that no user sends test bars to a room without knowing).
// Every caller sees the same list, so an index names the same camera
// everywhere.
//
// A capture takes the first of the device's own formats it can convert
// (BGR24/RGB24, YUYV, MJPEG) that the device delivers at exactly the asked
// size, streams from mmap buffers on a thread of its own, converts each
// buffer and hands it to the owner's callback on that thread. Buffers that
// are short, fail to decode or come flagged as broken are dropped and
// counted.
//
// The test-pattern camera sends 30 frames a second (YUYV, through the same
// conversion): eight colour bars, a grey square moving one step a frame,
// and the frame number in the picture's top row. On the virtual clock it
// sends one frame for each frame period a test moves the clock on.
//
// Threads: Open and Close come from the owner's thread or from inside the
// callback. Close from another thread returns only when no callback runs
// and none will follow. Close from inside the callback (on the capture
// thread itself) cannot wait for that thread: no further call is made, and
// the thread ends by itself once the callback returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct CameraInfo {
  std::string Name;  // the card's name, UTF-8
  std::string Node;  // "/dev/video0"; empty for the test pattern
  bool Pattern = false;
};

// The test-pattern camera's setting: off unless set here or by the
// environment variable DUNSO_TEST_CAMERA=1.
void SetTestPatternCamera(bool on);
bool TestPatternCamera();
// The pattern camera's name in the list.
extern const char* const kPatternCameraName;

// The cameras present now, in the order capture indexes count them.
std::vector<CameraInfo> ListCameras();

// Frames of the test pattern: frame k is due k * 1000 / 30 ms after the
// camera opened.
constexpr int kPatternFps = 30;
constexpr std::uint64_t PatternFrameDue(std::uint64_t k) { return k * 1000 / kPatternFps; }

// A setting of the open camera (a V4L2 user control).
struct CaptureControl {
  std::uint32_t Id = 0;
  std::string Name;  // UTF-8
  bool Boolean = false;  // else an integer
  int Minimum = 0, Maximum = 0, Step = 1, Default = 0, Value = 0;
};

class VideoCapture {
 public:
  // `bytes` bytes of BGR, bottom row first, at block + headroom; the
  // `headroom` bytes before it are the owner's to fill (a frame header).
  // Valid only during the call.
  using OnFrame = void (*)(void* owner, std::uint8_t* block, int bytes);

  struct Format {
    int width = 320;
    int height = 240;
    int headroom = 0;
  };

  VideoCapture();
  ~VideoCapture();
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  // Opens camera `index` of ListCameras() at exactly the given size and
  // starts delivering. False (logged) when there is no such camera, none of
  // its formats takes the size, or the device fails. A running capture is
  // closed first.
  bool Open(int index, const Format& format, OnFrame onFrame, void* owner);
  void Close();
  bool IsOpen() const;

  // The open camera's integer and on/off settings; empty when closed.
  std::vector<CaptureControl> Controls();
  // Applied at once; false when closed or refused.
  bool SetControl(std::uint32_t id, int value);

  // The device format in use ("YUYV", "MJPG", "BGR3", "RGB3"); empty when
  // closed.
  std::string PixelFormat() const;
  // Buffers handed to the callback and buffers dropped, since creation.
  std::uint64_t Delivered() const { return delivered_.load(); }
  std::uint64_t Dropped() const { return dropped_.load(); }

  // Waits (up to timeoutMs) until every capture thread has ended, also
  // those left to end by themselves. For a library about to be unloaded.
  static bool WaitForEndedThreads(int timeoutMs);

  struct Session;  // one open camera: the device and its thread

 private:
  mutable std::mutex lock_;  // live_, never held while a thread is joined
  std::shared_ptr<Session> live_;
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace plat
