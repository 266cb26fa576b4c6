// Portable kernels: plain C++ over fixed-size chunks, shaped so that the
// compiler's vectoriser can turn the inner loops into SIMD code on any
// target. Tails go to the reference kernels.
#include <algorithm>

#include "yuvcast_kernels.h"

namespace yuvcast {

namespace {
constexpr int kPairs = 16;  // column pairs per chunk
constexpr int kPixels = 2 * kPairs;

// Each block's chroma terms C (component = (kY*Y + C) >> 16) for B, G and
// R, split into 16-bit halves and repeated for the block's two columns.
struct ChunkTerms {
  int16_t hi[3][kPixels];
  uint16_t lo[3][kPixels];
  void Set(int k, int32_t cu, int32_t cv) {
    const int32_t c[3] = {coef::kUB * cu + coef::kCB0, -coef::kUG * cu - coef::kVG * cv + coef::kCG0,
                          coef::kVR * cv + coef::kCR0};
    for (int ch = 0; ch < 3; ++ch) {
      hi[ch][2 * k] = hi[ch][2 * k + 1] = static_cast<int16_t>(c[ch] >> 16);
      lo[ch][2 * k] = lo[ch][2 * k + 1] = static_cast<uint16_t>(c[ch]);
    }
  }
};

// One row of kPixels pixels to BGR. The luma term kY*Y is split into 16-bit
// halves too, so that the per-pixel work is 16-bit arithmetic: high halves
// added, plus the carry out of the low halves.
inline void ChunkRow(const uint8_t* ys, const ChunkTerms& t, uint8_t* out) {
  constexpr uint16_t kYLow = coef::kY - 65536;
  uint8_t comp[3][kPixels];
  for (int ch = 0; ch < 3; ++ch) {
    for (int p = 0; p < kPixels; ++p) {
      const uint16_t y = ys[p];
      const uint16_t yhi = static_cast<uint16_t>(y + ((uint32_t{y} * kYLow) >> 16));
      const uint16_t ylo = static_cast<uint16_t>(y * kYLow);
      const uint16_t sum = static_cast<uint16_t>(ylo + t.lo[ch][p]);
      const int16_t x = static_cast<int16_t>(yhi + t.hi[ch][p] + (sum < ylo ? 1 : 0));
      comp[ch][p] = static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
    }
  }
  for (int p = 0; p < kPixels; ++p) {
    out[3 * p + 0] = comp[0][p];
    out[3 * p + 1] = comp[1][p];
    out[3 * p + 2] = comp[2][p];
  }
}
}  // namespace

void I420RowsPortable(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                      uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  int j = 0;
  for (; j + kPairs <= pairs; j += kPairs) {
    ChunkTerms t;
    for (int k = 0; k < kPairs; ++k) t.Set(k, u[j + k], v[j + k]);
    ChunkRow(y0 + 2 * j, t, bgr0 + 6 * j);
    ChunkRow(y1 + 2 * j, t, bgr1 + 6 * j);
  }
  if (j < pairs)
    I420RowsGeneric(y0 + 2 * j, y1 + 2 * j, u + j, v + j, bgr0 + 6 * j, bgr1 + 6 * j, pairs - j);
}

void BgrRowsPortable(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                     uint8_t* v, int pairs) {
  int j = 0;
  for (; j + kPairs <= pairs; j += kPairs) {
    // 16-bit lanes wherever the values allow: twice as many per vector.
    int16_t sr[kPairs] = {}, sg[kPairs] = {}, sb[kPairs] = {};
    for (int row = 0; row < 2; ++row) {
      const uint8_t* in = (row == 0 ? bgr0 : bgr1) + 6 * j;
      uint8_t* ys = (row == 0 ? y0 : y1) + 2 * j;
      int16_t b[kPixels], g[kPixels], r[kPixels];
      for (int p = 0; p < kPixels; ++p) {
        b[p] = in[3 * p];
        g[p] = in[3 * p + 1];
        r[p] = in[3 * p + 2];
      }
      for (int p = 0; p < kPixels; ++p)
        ys[p] = static_cast<uint8_t>((coef::kRY * int32_t{r[p]} + coef::kGY * int32_t{g[p]} +
                                      coef::kBY * int32_t{b[p]} + coef::kYOffset) >>
                                     16);
      for (int k = 0; k < kPairs; ++k) {
        sr[k] = static_cast<int16_t>(sr[k] + r[2 * k] + r[2 * k + 1]);
        sg[k] = static_cast<int16_t>(sg[k] + g[2 * k] + g[2 * k + 1]);
        sb[k] = static_cast<int16_t>(sb[k] + b[2 * k] + b[2 * k + 1]);
      }
    }
    for (int k = 0; k < kPairs; ++k) {
      const int32_t r = sr[k], g = sg[k], b = sb[k];
      u[j + k] = static_cast<uint8_t>(
          (coef::kBU * b - coef::kGU * g - coef::kRU * r + coef::kUVOffsetPacked) >> 18);
      v[j + k] = static_cast<uint8_t>(
          (coef::kRV * r - coef::kGV * g - coef::kBV * b + coef::kUVOffsetPacked) >> 18);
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

void YuyvRowPortable(const uint8_t* yuyv, uint8_t* bgr, int pairs) {
  int j = 0;
  for (; j + kPairs <= pairs; j += kPairs) {
    const uint8_t* in = yuyv + 4 * j;
    ChunkTerms t;
    uint8_t ys[kPixels];
    for (int k = 0; k < kPairs; ++k) {
      t.Set(k, in[4 * k + 1], in[4 * k + 3]);
      ys[2 * k] = in[4 * k];
      ys[2 * k + 1] = in[4 * k + 2];
    }
    ChunkRow(ys, t, bgr + 6 * j);
  }
  if (j < pairs) YuyvRowGeneric(yuyv + 4 * j, bgr + 6 * j, pairs - j);
}

}  // namespace yuvcast
