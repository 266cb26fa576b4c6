// The effect's window: a borderless form of a fixed size centred on the
// screen, layered (per-pixel alpha), kept above other windows, without a
// taskbar entry and click-through, so the effect never takes the focus or a
// click from the user. It stays hidden until the first frame and is shown
// without activation.
//
// Ownership: the engine owns its form. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "forms.h"
#include "gfx.h"

class TvgBitmap;

class TG2Engin {
 public:
  TG2Engin(int Width, int Height);
  virtual ~TG2Engin();
  TG2Engin(const TG2Engin&) = delete;
  TG2Engin& operator=(const TG2Engin&) = delete;

  // Hands a frame (premultiplied, the window's size) to the window whole
  // and shows the window when it is hidden. A frame that cannot be shown is
  // dropped.
  void Present(const TvgBitmap& Frame);

  plat::Form& Form() { return *FForm; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Frames handed to the window so far.
  std::uint64_t FramesShown() const { return FFramesShown; }

 private:
  int FWidth, FHeight;
  plat::Rect FScreenRect;  // where the window stands
  std::unique_ptr<plat::Form> FForm;
  plat::Bitmap32 FPicture;  // the frame in straight alpha, reused
  std::uint64_t FFramesShown = 0;
};
