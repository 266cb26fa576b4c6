// Picture bytes from outside: every decoder, the animated GIF reader and the
// scene bitmap's loader must refuse bad input without crashing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx.h"
#include "vg_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const Byte> bytes(data, size);
  plat::Bitmap32 pic;
  (void)plat::DecodePng(bytes, pic);
  (void)plat::DecodeJpeg(bytes, pic);
  (void)plat::DecodeBmp(bytes, pic);
  std::vector<plat::GifFrame> frames;
  (void)plat::DecodeGif(bytes, frames);
  TvgBitmap bmp;
  if (TvgFilterPlatform::LoadFromBytes(bytes, bmp) && !bmp.IsEmpty()) (void)bmp.PixelAt(bmp.Width() - 1, bmp.Height() - 1);
  return 0;
}
