/*
 * Builds the block handed to the frame callbacks and resizes pictures to fit it. FrameBlock keeps
 * 23 header bytes and the pixels in one buffer, so a picture is written in place and SetHeader
 * then renews only the header. ScaleBgr keeps no state and works on its arguments alone.
 */
#include "umedlFrame.h"

#include "umedl_Intf.h"

namespace medl {

namespace {
// Low byte first on every machine: 0x00038400 is stored as 00 84 03 00.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

FrameBlock::FrameBlock() : buf_(kHeader + medlFramePixelBytes, 0) { SetHeader(0, 0); }

void FrameBlock::SetHeader(std::uint32_t counter, std::uint32_t tick) {
  // Kind, Counter, SizeIndex, Tick, One, Size, Zero, OneW, Size2.
  std::uint8_t* h = buf_.data();
  h[0] = VideoFrameKind;
  Put32(h + 1, counter);
  h[5] = 2;  // 320x240
  Put32(h + 6, tick);
  h[10] = 1;
  Put32(h + 11, medlFramePixelBytes);
  h[15] = h[16] = 0;
  h[17] = 1;
  h[18] = 0;
  Put32(h + 19, medlFramePixelBytes);
}

void ScaleBgr(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh) {
  // 16.16 positions of pixel centres.
  const std::int64_t fx = (static_cast<std::int64_t>(sw) << 16) / dw;
  const std::int64_t fy = (static_cast<std::int64_t>(sh) << 16) / dh;
  for (int y = 0; y < dh; ++y) {
    // The target row's centre in source rows, less half a row. Halving 480 rows puts row 0 at 0.5,
    // an even mix of rows 0 and 1; doubling puts it at -0.25, which is held at 0.
    std::int64_t syf = (y * fy + fy / 2) - 32768;
    if (syf < 0) syf = 0;
    int y0 = static_cast<int>(syf >> 16);
    const int wy = static_cast<int>(syf & 0xFFFF) >> 8;
    if (y0 >= sh - 1) y0 = sh - 1;
    const int y1 = y0 + 1 < sh ? y0 + 1 : y0;
    const std::uint8_t* r0 = src + static_cast<std::size_t>(y0) * sw * 3;
    const std::uint8_t* r1 = src + static_cast<std::size_t>(y1) * sw * 3;
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * dw * 3;
    for (int x = 0; x < dw; ++x) {
      std::int64_t sxf = (x * fx + fx / 2) - 32768;
      if (sxf < 0) sxf = 0;
      int x0 = static_cast<int>(sxf >> 16);
      const int wx = static_cast<int>(sxf & 0xFFFF) >> 8;
      if (x0 >= sw - 1) x0 = sw - 1;
      const int x1 = x0 + 1 < sw ? x0 + 1 : x0;
      for (int c = 0; c < 3; ++c) {
        const int a = r0[x0 * 3 + c] * (256 - wx) + r0[x1 * 3 + c] * wx;
        const int b = r1[x0 * 3 + c] * (256 - wx) + r1[x1 * 3 + c] * wx;
        // Each weight pair sums to 256, so the total weight is 65536 and a flat 255 stays 255; the
        // largest sum still fits an int.
        out[x * 3 + c] = static_cast<std::uint8_t>((a * (256 - wy) + b * wy + 32768) >> 16);
      }
    }
  }
}

}  // namespace medl
