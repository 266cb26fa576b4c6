// Helpers of the codec stand-in's tests: the synthetic picture's marks read
// back independently of the library, PSNR, and a Goertzel tone detector.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// SDL keeps a per-thread error text for each thread that opened a device
// and never frees it for threads it did not start (the sound mixer's); the
// leak checker is told so. This header goes into one source per test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace medltest {

constexpr int kW = 320, kH = 240, kBlock = 16, kBits = 20;

// The value of mark row `row` (0: frame number, 1: user id) of a bottom-up
// BGR picture: each 16x16 block's inner 8x8 averaged and held against the
// middle grey.
inline bool ReadMark(const std::uint8_t* bgr, int row, std::uint32_t& value) {
  value = 0;
  for (int b = 0; b < kBits; ++b) {
    int sum = 0;
    for (int y = row * kBlock + 4; y < row * kBlock + 12; ++y)
      for (int x = b * kBlock + 4; x < b * kBlock + 12; ++x) {
        const std::uint8_t* p = bgr + (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 3;
        sum += p[0] + p[1] + p[2];
      }
    const int mean = sum / (64 * 3);
    if (mean > 80 && mean < 175) return false;  // neither black nor white
    value = value << 1 | (mean >= 128 ? 1u : 0u);
  }
  return true;
}

inline double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  double se = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    se += d * d;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

// Power of one frequency in a block of samples (Goertzel).
inline double Power(const std::int16_t* s, std::size_t n, double hz, double rate) {
  const double w = 2 * std::numbers::pi * hz / rate, c = 2 * std::cos(w);
  double q1 = 0, q2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double q0 = c * q1 - q2 + s[i];
    q2 = q1;
    q1 = q0;
  }
  return (q1 * q1 + q2 * q2 - c * q1 * q2) / (static_cast<double>(n) * n);
}

// The tone's power against the strongest other frequency of a 50 Hz grid,
// in dB.
inline double ToneMarginDb(const std::int16_t* s, std::size_t n, double hz, double rate) {
  const double tone = Power(s, n, hz, rate);
  double rest = 1e-9;
  for (double f = 100; f < 8000; f += 50)
    if (std::abs(f - hz) > 100) rest = std::max(rest, Power(s, n, f, rate));
  return 10 * std::log10(tone / rest);
}

}  // namespace medltest
