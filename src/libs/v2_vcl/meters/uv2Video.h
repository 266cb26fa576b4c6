// The display of live video frames: the codec's thread hands each decoded
// frame to DrawFrame, which scales it (outside any lock) and swaps it in
// under the object's lock; the GUI thread paints the frame's centre part of
// the object's size under the same lock. Until a frame arrives a
// placeholder picture is shown, stretched to the object.
//
// Threads: DrawFrame on any thread; everything else on the GUI thread. A
// failed resize drops the frame with a log line (at most one per few
// seconds), never a message box.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "bitmap32.h"
#include "uv2Base.h"

// A 24-bit picture as the codec and the colour converter write it: rows of
// blue, green, red bytes, top row first, Pitch bytes apart. Not owned.
struct Tv2Frame24 {
  const Byte* Bits = nullptr;
  Integer Width = 0, Height = 0;
  Integer Pitch = 0;  // bytes from one row to the next, at least Width * 3
};

class Tv2Video : public Tv2Base {
  VG_CLASS(Tv2Video)
 public:
  explicit Tv2Video(Tv2CustMng* AMng);
  ~Tv2Video() override;

  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  bool HasInited() const { return FHasInited; }

  // Shows one frame: a frame for a 320-wide object is taken as it is,
  // any other is scaled to AWidth x AHeight first (bilinear). Any thread. False when
  // the frame was dropped (bad sizes, a failed scale).
  bool DrawFrame(const Tv2Frame24& Adib, Integer AWidth, Integer AHeight);
  // The placeholder stretched over a frame of the object's size.
  void ShowBackImage();
  // A copy of the frame shown, taken under the lock.
  plat::TBitmap32 Bitmap() const;
  // DoPaint sets every pixel of the object's rectangle: the frame (or the
  // placeholder) is at least the object's size. GUI thread.
  bool PaintsOpaque() const;
  // Frames dropped so far.
  int DroppedFrames() const { return fDropped.load(std::memory_order_relaxed); }

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  void Dropped(const char* why, Integer w, Integer h);

  plat::TBitmap32 fBack;
  plat::TBitmap32 fbitmap;  // guarded by FCS
  // The frame shown before, kept for the next one to be drawn into;
  // guarded by FCS.
  plat::TBitmap32 fspare;
  // The scaler's work rows; guarded by FScaleCS (frames may come from two
  // threads).
  std::mutex FScaleCS;
  std::vector<std::uint16_t> FScaleRow;
  std::vector<std::uint32_t> FScaleTab;
  UnicodeString FSkinFileName;
  bool FHasInited = false;
  mutable std::mutex FCS;
  std::atomic<int> fDropped{0};
  std::atomic<Cardinal> fLastDropLog{0};
  std::atomic<bool> fLoggedOnce{false};
};
