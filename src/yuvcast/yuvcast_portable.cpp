// Portable kernels: plain C++ over fixed-size chunks, shaped so that the
// compiler's vectoriser can turn the inner loops into SIMD code on any
// target. Tails go to the reference kernels.
#include <algorithm>

#include "yuvcast_kernels.h"

namespace yuvcast {

namespace {
constexpr int kPairs = 16;  // column pairs per chunk
constexpr int kPixels = 2 * kPairs;
}  // namespace

void I420RowsPortable(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                      uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  int j = 0;
  for (; j + kPairs <= pairs; j += kPairs) {
    // Chroma terms per pixel of the chunk (each block's value twice).
    int32_t cr[kPixels], cg[kPixels], cb[kPixels];
    for (int p = 0; p < kPixels; ++p) {
      const int32_t cu = u[j + p / 2];
      const int32_t cv = v[j + p / 2];
      cr[p] = coef::kVR * cv + coef::kCR0;
      cg[p] = -coef::kUG * cu - coef::kVG * cv + coef::kCG0;
      cb[p] = coef::kUB * cu + coef::kCB0;
    }
    for (int row = 0; row < 2; ++row) {
      const uint8_t* ys = (row == 0 ? y0 : y1) + 2 * j;
      uint8_t* out = (row == 0 ? bgr0 : bgr1) + 6 * j;
      uint8_t px[kPixels][3];
      for (int p = 0; p < kPixels; ++p) {
        const int32_t l = coef::kY * ys[p];
        px[p][0] = static_cast<uint8_t>(std::clamp((l + cb[p]) >> 16, 0, 255));
        px[p][1] = static_cast<uint8_t>(std::clamp((l + cg[p]) >> 16, 0, 255));
        px[p][2] = static_cast<uint8_t>(std::clamp((l + cr[p]) >> 16, 0, 255));
      }
      std::copy_n(&px[0][0], 3 * kPixels, out);
    }
  }
  if (j < pairs)
    I420RowsGeneric(y0 + 2 * j, y1 + 2 * j, u + j, v + j, bgr0 + 6 * j, bgr1 + 6 * j, pairs - j);
}

void BgrRowsPortable(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v, int pairs) {
  int j = 0;
  for (; j + kPairs <= pairs; j += kPairs) {
    int32_t sr[kPairs] = {}, sg[kPairs] = {}, sb[kPairs] = {};
    for (int row = 0; row < 2; ++row) {
      const uint8_t* in = (row == 0 ? bgr0 : bgr1) + 6 * j;
      uint8_t* ys = (row == 0 ? y0 : y1) + 2 * j;
      int32_t b[kPixels], g[kPixels], r[kPixels];
      for (int p = 0; p < kPixels; ++p) {
        b[p] = in[3 * p];
        g[p] = in[3 * p + 1];
        r[p] = in[3 * p + 2];
      }
      for (int p = 0; p < kPixels; ++p)
        ys[p] = static_cast<uint8_t>(
            (coef::kRY * r[p] + coef::kGY * g[p] + coef::kBY * b[p] + coef::kYOffset) >> 16);
      for (int k = 0; k < kPairs; ++k) {
        sr[k] += r[2 * k] + r[2 * k + 1];
        sg[k] += g[2 * k] + g[2 * k + 1];
        sb[k] += b[2 * k] + b[2 * k + 1];
      }
    }
    for (int k = 0; k < kPairs; ++k) {
      u[j + k] = static_cast<uint8_t>(
          (coef::kBU * sb[k] - coef::kGU * sg[k] - coef::kRU * sr[k] + coef::kUVOffsetPacked) >> 18);
      v[j + k] = static_cast<uint8_t>(
          (coef::kRV * sr[k] - coef::kGV * sg[k] - coef::kBV * sb[k] + coef::kUVOffsetPacked) >> 18);
    }
  }
  if (j < pairs)
    BgrRowsGeneric(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j, pairs - j);
}

void SwapRowsPortable(uint8_t* __restrict a, uint8_t* __restrict b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace yuvcast
