#include "uv4VideoCap.h"

#include <cstdio>
#include <cstring>

#include "capturesettings.h"
#include "clock.h"
#include "log.h"
#include "loop.h"
#include "uv4Factory.h"
#include "uv4VideoExports.h"

namespace {

void PutU32(std::uint8_t* p, Cardinal v) { std::memcpy(p, &v, 4); }
void PutU16(std::uint8_t* p, Word v) { std::memcpy(p, &v, 2); }

}  // namespace

TVideoCap::TVideoCap() = default;

TVideoCap::~TVideoCap() {
  // Freed from inside a callback, the capture thread ends by itself.
  if (FAlive) FAlive->store(false);
  DropSettings();
  FCapture->Close();
}

void TVideoCap::DropSettings() {
  if (!FSettings) return;
  plat::Loop& loop = plat::GuiLoop();
  if (loop.InLoopThread()) {
    FSettings.reset();
  } else {
    std::shared_ptr<plat::Form> f(FSettings.release());
    loop.Post([f] {});  // the task's end frees it on the GUI thread
  }
}

void TVideoCap::SetOnPreview(TOnVideoFrame Callback, void* Data) {
  std::lock_guard<std::mutex> g(FCallbackLock);
  FOnPreview = Callback;
  FOnPreviewData = Data;
}

void TVideoCap::SetOnFrame(TOnVideoFrame Callback, void* Data) {
  std::lock_guard<std::mutex> g(FCallbackLock);
  FOnFrame = Callback;
  FOnFrameData = Data;
}

void TVideoCap::SetSizeIndex(Byte Index) {
  if (Index >= kSizeCount) {
    char line[96];
    std::snprintf(line, sizeof line, "TVideoCap.SetSizeIndex refused %u, kept %u", unsigned{Index},
                  unsigned{FSizeIndex.load()});
    plat::LogLine(line);
    return;
  }
  FSizeIndex.store(Index);
}

Boolean TVideoCap::Open() {
  if (FOpen.load()) return false;
  try {
    const std::vector<plat::CameraInfo> cameras = plat::ListCameras();
    if (cameras.empty()) return false;
    Integer device = FDevice.load();
    if (device < 0 || device >= static_cast<Integer>(cameras.size())) {
      device = 0;
      FDevice.store(0);
    }
    const Byte index = FSizeIndex.load();
    FRunSizeIndex.store(index);
    // A fresh token: a callback of an earlier capture still returning sees
    // its own, already cleared one.
    FAlive = std::make_shared<std::atomic<bool>>(true);
    plat::VideoCapture::Format f;
    f.width = kSizes[index].Width;
    f.height = kSizes[index].Height;
    f.headroom = VideoFrameHeaderSize;
    if (!FCapture->Open(device, f, &TVideoCap::DoSample, this)) {
      FAlive->store(false);
      return false;
    }
    FOpen.store(true);
    return true;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TVideoCap.Open Error ") + e.what());
    return false;
  }
}

void TVideoCap::Close() {
  if (!FOpen.load()) return;
  if (FAlive) FAlive->store(false);
  DropSettings();
  FCapture->Close();
  FOpen.store(false);
}

void TVideoCap::ShowSettings() {
  if (!FOpen.load()) return;
  try {
    plat::GuiLoop();  // bound to this thread before anything posts to it
    if (!FSettings) FSettings = plat::MakeCaptureSettingsForm(FCapture, u"视频设置");
    FSettings->Show();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TVideoCap.ShowSettings Error ") + e.what());
  }
}

// On the capture thread: Block holds the 23 header bytes, then the picture.
void TVideoCap::DoSample(void* Self, std::uint8_t* Block, int Bytes) {
  auto* v = static_cast<TVideoCap*>(Self);
  try {
    const TAlive alive = v->FAlive;
    const TCaptureSize size = kSizes[v->FRunSizeIndex.load()];
    if (Bytes != size.Width * size.Height * 3) {
      v->FDropped.fetch_add(1);
      v->FSamples.fetch_add(1);
      return;
    }
    const Cardinal tick = plat::GetTickCount();
    Block[0] = VideoFrameKind;
    PutU32(Block + 1, 0);
    Block[5] = v->FRunSizeIndex.load();
    PutU32(Block + 6, tick);
    Block[10] = 1;
    PutU32(Block + 11, static_cast<Cardinal>(Bytes));
    PutU16(Block + 15, 0);
    PutU16(Block + 17, 1);
    PutU32(Block + 19, static_cast<Cardinal>(Bytes));

    // Both decisions and their callbacks are taken before any call: a
    // callback may close or free us.
    const bool preview = tick - v->FLastPreview.load() >= kPreviewIntervalMs;
    if (preview) v->FLastPreview.store(tick);
    // A frame rate of 0 or less delivers no frames; previews go on.
    const Integer fps = v->FFrameRate.load();
    bool frame = false;
    Cardinal counter = 0;
    if (fps > 0 && tick - v->FLastFrame.load() >= static_cast<Cardinal>(1000 / fps)) {
      v->FLastFrame.store(tick);
      counter = v->FCounter.fetch_add(1) + 1;
      frame = true;
    }
    // Counted once its time is taken and its calls decided.
    v->FSamples.fetch_add(1);
    TOnVideoFrame onPreview, onFrame;
    void *previewData, *frameData;
    {
      std::lock_guard<std::mutex> g(v->FCallbackLock);
      onPreview = v->FOnPreview;
      previewData = v->FOnPreviewData;
      onFrame = v->FOnFrame;
      frameData = v->FOnFrameData;
    }
    const auto* header = reinterpret_cast<const TVideoFrame*>(Block);
    const Integer total = Bytes + VideoFrameHeaderSize;
    if (preview && onPreview) onPreview(previewData, header, total);
    if (frame && onFrame && alive->load()) {
      PutU32(Block + 1, counter);
      onFrame(frameData, header, total);
    }
  } catch (...) {
    plat::LogLine("TVideoCap.DoSample Error");
  }
}

V4_EXPORT void __Get_VideoCap_Class(Iv4VideoCap** Intf) {
  v4Deliver<TVideoCap>(Intf, "__Get_VideoCap_Class");
}
