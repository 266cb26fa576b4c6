/*
 * Draws a picture from the frame number and the two controls alone, keeping nothing between calls.
 * Draw paints one row of bars, copies it down, lays the square from SquareAt over the copies and
 * writes the number row on its own; Adjust shapes the luma of bars and square.
 */
#include "testpattern.h"

#include <algorithm>
#include <cstring>

namespace plat::testpattern {

SquareRect SquareAt(std::uint32_t frame, int width, int height) {
  // Kept even because one U and V pair covers two pixels. A height of 480 gives 60.
  const int side = std::max(2, (height / 8) & ~1);
  const int span = std::max(2, width - side);  // column positions it can take
  // At width 640 and side 60 the span is 580, so frame 300 lands on 600 % 580 = 20.
  const int left = static_cast<int>((std::uint64_t{frame} * 2) % static_cast<std::uint64_t>(span)) & ~1;
  return {left, (height - side) / 2 & ~1, side};
}

std::uint8_t Adjust(std::uint8_t y, int brightness, int contrast) {
  // The 50 rounds: luma 126 at contrast 50 gives 16 + 5550 / 100 = 71.
  const int v = 16 + ((static_cast<int>(y) - 16) * contrast + 50) / 100 + brightness;
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

void Draw(std::uint8_t* yuyv, int width, int height, std::uint32_t frame, int brightness,
          int contrast) {
  if (width < 2 || height < 2) return;
  const std::size_t stride = 2 * static_cast<std::size_t>(width);
  const int barWidth = width / 8;
  // One row of bars, then the rows below are copies with the square.
  std::uint8_t* bars = yuyv + stride;  // row 1 is drawn first, as the template
  for (int x = 0; x < width; x += 2) {
    const Yuv& c = kBars[std::min(7, x / std::max(1, barWidth))];
    const std::uint8_t y = Adjust(c.Y, brightness, contrast);
    std::uint8_t* p = bars + 2 * static_cast<std::size_t>(x);
    p[0] = y;
    p[1] = c.U;
    p[2] = y;
    p[3] = c.V;
  }
  const SquareRect sq = SquareAt(frame, width, height);
  const std::uint8_t sy = Adjust(kSquare.Y, brightness, contrast);
  for (int r = 2; r < height; ++r) std::memcpy(yuyv + r * stride, bars, stride);
  for (int r = std::max(1, sq.Top); r < std::min(height, sq.Top + sq.Side); ++r) {
    std::uint8_t* p = yuyv + r * stride + 2 * static_cast<std::size_t>(sq.Left);
    for (int x = 0; x < sq.Side && sq.Left + x < width; x += 2, p += 4) {
      p[0] = sy;
      p[1] = kSquare.U;
      p[2] = sy;
      p[3] = kSquare.V;
    }
  }
  // The top row: the frame number.
  for (int x = 0; x < width; x += 2) {
    const int cell = x / kNumberCellWidth;
    // Frame 5 lights cells 29 and 31. The cell test must come first: past cell 31 the shift would
    // be negative.
    const bool one = cell < kNumberCells && ((frame >> (kNumberCells - 1 - cell)) & 1u);
    std::uint8_t* p = yuyv + 2 * static_cast<std::size_t>(x);
    p[0] = p[2] = one ? 235 : 16;
    p[1] = p[3] = 128;
  }
}

}  // namespace plat::testpattern
