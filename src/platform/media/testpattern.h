// The picture of the built-in test-pattern camera, as packed 4:2:2 (YUYV)
// rows in video range:
// - eight vertical colour bars of equal width, left to right: white,
//   yellow, cyan, green, magenta, red, blue, black;
// - a grey square, an eighth of the height on a side, moving two pixels
//   (one column pair) to the right each frame and wrapping round;
// - the frame number in the top row: 32 cells of four pixels, most
//   significant bit first, white for 1 and black for 0, the rest black.
// Brightness is added to the luma of bars and square; contrast scales its
// distance from black (100 = unchanged). The top row is never adjusted, so
// that the number stays readable.
#pragma once

#include <cstdint>

namespace plat::testpattern {

struct Yuv {
  std::uint8_t Y, U, V;
};
// The bars' colours: 100% bars of BT.601 in video range.
inline constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16},
                                 {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                 {41, 240, 110},  {16, 128, 128}};
inline constexpr Yuv kSquare = {126, 128, 128};
inline constexpr int kNumberCells = 32;
inline constexpr int kNumberCellWidth = 4;

// Controls of the pattern camera.
inline constexpr int kBrightnessMin = -128, kBrightnessMax = 127, kBrightnessDefault = 0;
inline constexpr int kContrastMin = 0, kContrastMax = 200, kContrastDefault = 100;

struct SquareRect {
  int Left, Top, Side;
};
// Where the square is in frame `frame` of a width x height picture.
SquareRect SquareAt(std::uint32_t frame, int width, int height);

// Draws frame `frame` into yuyv (rows of 2 * width bytes, top row first).
// width must be even and at least kNumberCells * kNumberCellWidth.
void Draw(std::uint8_t* yuyv, int width, int height, std::uint32_t frame, int brightness,
          int contrast);

// The luma after brightness and contrast, as Draw applies them.
std::uint8_t Adjust(std::uint8_t y, int brightness, int contrast);

}  // namespace plat::testpattern
