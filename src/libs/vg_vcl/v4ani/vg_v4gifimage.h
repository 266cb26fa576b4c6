// An animated GIF picture of the control set. v4ResName names a GIF file
// below the program folder (read from disk, not from the skin resources).
// The frames are composed once at the load, with their transparency; the
// object's timer samples every 100 ms which frame shows at that moment
// (frames follow their own delays from the load and loop) and makes it the
// object's picture.
//
// Ownership: the object owns its timer and frames. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx.h"
#include "uQuillet_Intf.h"
#include "vg_v4.h"

class TvgImageGif4 : public TvgImage4Base {
  VG_CLASS(TvgImageGif4)
 public:
  explicit TvgImageGif4(TComponent* AOwner);
  ~TvgImageGif4() override;

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  // Loads the file when it exists; a file that is no GIF (or over the
  // picture caps) shows the message "载入Gif失败," and the name, and leaves
  // the old picture.
  void Setv4ResName(const UnicodeString& Value);
  void Paint() override;
  void Assign2(TvgObject* Source) override;

  bool HasInited = false;
  // Frames taken from the GIF so far (one a sample).
  Integer idx() const { return Fidx; }
  int FrameCount() const { return int(Frames.size()); }
  // The frame the picture shows now, -1 before the first.
  int ShownFrame() const { return Shown; }

  // How often the shown frame is sampled.
  static constexpr Cardinal kSampleMs = 100;

 private:
  void Tick(TsTimer* Sender);
  void TakeFrame();

  UnicodeString Fv4ResName;
  std::vector<plat::GifFrame> Frames;  // composed, straight alpha
  std::vector<int> Delays;             // each frame's delay in ms
  std::uint64_t LoadTick = 0;          // clock at the load
  int Shown = -1;
  Integer Fidx = 0;
  TsTimer Timer;
};
