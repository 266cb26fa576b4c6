// TVideoCap: captures bottom-up 24-bit frames from a camera at one of five
// sizes and hands them to two callbacks as video frames (a 23-byte header,
// then the pixels): a preview at most every 66 ms, and numbered frames at
// the chosen frame rate.
//
// Threads: both callbacks run on the camera's capture thread. Everything
// else comes from the owner's thread; Close (and the last release) may also
// come from inside a callback. After Close returns no callback is made;
// closed from inside a callback, the thread is left to end by itself.
// Frame rate and size changes are atomic; SizeIndex and device take effect
// at the next Open.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "forms.h"
#include "intf.h"
#include "uQuillet_Intf.h"
#include "videocapture.h"

class TVideoCap : public TIntfImpl<Iv4VideoCap> {
 public:
  struct TCaptureSize {
    Integer Width, Height;
  };
  static constexpr int kSizeCount = 5;
  static constexpr TCaptureSize kSizes[kSizeCount] = {
      {160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};
  // Previews come at most this often, whatever the frame rate.
  static constexpr Cardinal kPreviewIntervalMs = 66;
  static constexpr Integer kDefaultFrameRate = 12;
  static constexpr Byte kDefaultSizeIndex = 2;

  TVideoCap();
  ~TVideoCap() override;

  Integer GetFrameRate() override { return FFrameRate.load(); }
  Byte GetSizeIndex() override { return FSizeIndex.load(); }
  Integer GetDevice() override { return FDevice.load(); }
  void SetFrameRate(Integer Fps) override { FFrameRate.store(Fps); }
  void SetOnPreview(TOnVideoFrame Callback, void* Data) override;
  void SetOnFrame(TOnVideoFrame Callback, void* Data) override;
  // Indexes past the size table are refused; the old value stays.
  void SetSizeIndex(Byte Index) override;
  void SetDevice(Integer Index) override { FDevice.store(Index); }
  Boolean Open() override;
  void Close() override;
  // The camera's settings in a small window, while open.
  void ShowSettings() override;

  // Samples that were not a whole picture of the open size.
  std::uint64_t Dropped() const { return FDropped.load(); }
  // Samples that arrived, whether or not a callback took them.
  std::uint64_t Samples() const { return FSamples.load(); }
  plat::VideoCapture& Capture() { return *FCapture; }
  plat::Form* SettingsForm() { return FSettings.get(); }

  // The capture's frame callback: Block holds 23 free bytes, then Bytes of
  // picture. Public so that tests can hand in samples of their own.
  static void DoSample(void* Self, std::uint8_t* Block, int Bytes);

 private:
  // Shared with a running capture: false once it is closed, so that a
  // callback that closed or freed us is followed by nothing of ours.
  using TAlive = std::shared_ptr<std::atomic<bool>>;

  // The settings window goes on the GUI thread, also when we are closed or
  // freed on the capture thread.
  void DropSettings();

  std::atomic<bool> FOpen{false};
  std::atomic<Integer> FDevice{0};
  std::atomic<Byte> FSizeIndex{kDefaultSizeIndex};
  std::atomic<Cardinal> FLastPreview{0};
  std::atomic<Cardinal> FLastFrame{0};
  std::atomic<Integer> FFrameRate{kDefaultFrameRate};
  std::atomic<Cardinal> FCounter{0};
  std::atomic<Byte> FRunSizeIndex{kDefaultSizeIndex};  // of the open capture

  std::mutex FCallbackLock;  // each callback and its data change together
  TOnVideoFrame FOnFrame = nullptr;
  void* FOnFrameData = nullptr;
  TOnVideoFrame FOnPreview = nullptr;
  void* FOnPreviewData = nullptr;

  std::atomic<std::uint64_t> FDropped{0};
  std::atomic<std::uint64_t> FSamples{0};
  TAlive FAlive;
  // Shared with the settings window, which may outlive us by a moment.
  std::shared_ptr<plat::VideoCapture> FCapture = std::make_shared<plat::VideoCapture>();
  std::unique_ptr<plat::Form> FSettings;
};
