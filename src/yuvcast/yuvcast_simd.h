// Shuffle tables and fixed-point helpers shared by the SSSE3 and AVX2
// kernels. Only included by units compiled for those instruction sets.
#pragma once

#include <array>
#include <cstdint>

#include "yuvcast_kernels.h"

namespace yuvcast::simd {

constexpr int8_t kZero = static_cast<int8_t>(0x80);  // pshufb: write a zero byte

// Packed BGR of 16 pixels from three registers of clamped components:
//   X = [B0..B7  G0..G7], Y = [R0..R7  B8..B15], Z = [G8..G15  R8..R15]
// (each the saturating pack of two 8-pixel word vectors). SpreadMask gives,
// for output part `part` (bytes 16*part .. 16*part + 15), the bytes that
// come from register `reg` (0 = X, 1 = Y, 2 = Z).
constexpr std::array<int8_t, 16> SpreadMask(int reg, int part) {
  std::array<int8_t, 16> m{};
  for (int i = 0; i < 16; ++i) {
    const int k = 16 * part + i;
    const int p = k / 3, c = k % 3;  // pixel, channel (0 = B, 1 = G, 2 = R)
    int src = 0, at = 0;
    if (c == 0) {
      src = p < 8 ? 0 : 1;
      at = p;
    } else if (c == 1) {
      src = p < 8 ? 0 : 2;
      at = p < 8 ? 8 + p : p - 8;
    } else {
      src = p < 8 ? 1 : 2;
      at = p;
    }
    m[i] = src == reg ? static_cast<int8_t>(at) : kZero;
  }
  return m;
}

using Mask = std::array<int8_t, 16>;
// [part][reg]; part 0 needs only X and Y, part 2 only Y and Z.
alignas(16) inline constexpr std::array<std::array<Mask, 3>, 3> kSpreadMasks = [] {
  std::array<std::array<Mask, 3>, 3> t{};
  for (int part = 0; part < 3; ++part)
    for (int reg = 0; reg < 3; ++reg) t[part][reg] = SpreadMask(reg, part);
  return t;
}();

// Repeats the high (or low) word of each of four dwords twice: a block's
// chroma term for both of its columns.
constexpr Mask DupWordMask(int word) {
  Mask m{};
  for (int q = 0; q < 4; ++q)
    for (int r = 0; r < 2; ++r) {
      m[4 * q + 2 * r] = static_cast<int8_t>(4 * q + 2 * word);
      m[4 * q + 2 * r + 1] = static_cast<int8_t>(4 * q + 2 * word + 1);
    }
  return m;
}
alignas(16) inline constexpr Mask kDupLow = DupWordMask(0);
alignas(16) inline constexpr Mask kDupHigh = DupWordMask(1);

// Picks four pixels from 12 bytes of packed BGR starting at byte `base` of
// a 16-byte window: as 16-bit pairs (B, G) or (R, G).
constexpr std::array<int8_t, 16> PairMaskBG(int base) {
  std::array<int8_t, 16> m{};
  for (int q = 0; q < 4; ++q) {
    m[4 * q + 0] = static_cast<int8_t>(base + 3 * q);
    m[4 * q + 1] = kZero;
    m[4 * q + 2] = static_cast<int8_t>(base + 3 * q + 1);
    m[4 * q + 3] = kZero;
  }
  return m;
}
constexpr std::array<int8_t, 16> PairMaskRG(int base) {
  std::array<int8_t, 16> m{};
  for (int q = 0; q < 4; ++q) {
    m[4 * q + 0] = static_cast<int8_t>(base + 3 * q + 2);
    m[4 * q + 1] = kZero;
    m[4 * q + 2] = static_cast<int8_t>(base + 3 * q + 1);
    m[4 * q + 3] = kZero;
  }
  return m;
}

// Multiplier pairs for pmaddwd. A dword lane holding the 16-bit pair (a, b)
// is itself a + 65536*b, which carries the part of a coefficient that does
// not fit 16 bits:
//   104595*V        = 2*(U + 65536V) + (-2)*U + (-26477)*V
//   -25690U - 53281V = -(U + 65536V) + (-25689)*U + 12255*V
//   132186*U        = (U + 65536V) << 17 + 1114*U   (mod 2^32)
// BGR -> I420 splits the green coefficient between the (B, G) and (R, G)
// pairs so that every multiplier fits 16 bits.
inline constexpr int16_t kMulR[2] = {-2, -26477};
inline constexpr int16_t kMulG[2] = {-25689, 12255};
inline constexpr int16_t kMulB[2] = {1114, 0};
inline constexpr int16_t kMulYBG[2] = {static_cast<int16_t>(coef::kBY), coef::kGY / 2};
inline constexpr int16_t kMulYRG[2] = {static_cast<int16_t>(coef::kRY), coef::kGY - coef::kGY / 2};
inline constexpr int16_t kMulUBG[2] = {static_cast<int16_t>(coef::kBU), -coef::kGU / 2};
inline constexpr int16_t kMulURG[2] = {static_cast<int16_t>(-coef::kRU),
                                       -coef::kGU + coef::kGU / 2};
inline constexpr int16_t kMulVBG[2] = {static_cast<int16_t>(-coef::kBV), -coef::kGV / 2};
inline constexpr int16_t kMulVRG[2] = {static_cast<int16_t>(coef::kRV), -coef::kGV + coef::kGV / 2};
static_assert(kMulYBG[1] + kMulYRG[1] == coef::kGY && kMulUBG[1] + kMulURG[1] == -coef::kGU &&
              kMulVBG[1] + kMulVRG[1] == -coef::kGV);

// Luma term kY*Y = 65536*Y + 10748*Y: its high half is Y + mulhi(Y, 10748)
// and its low half mullo(Y, 10748).
inline constexpr int16_t kYLow = static_cast<int16_t>(coef::kY - 65536);

}  // namespace yuvcast::simd
