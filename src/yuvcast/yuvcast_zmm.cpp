// 512-bit I420 -> BGR kernel for processors with AVX-512 VBMI: 64 pixels of
// two rows per step. The arithmetic is that of the 256-bit kernels; the
// packed BGR is put together with two-source byte permutes across the
// whole register, which replace most of the in-lane shuffling.
#include <immintrin.h>

#include "yuvcast_simd.h"

namespace yuvcast {

namespace {

using namespace simd;

struct alignas(64) ZMask {
  uint8_t bytes[64];
};

inline __m512i Use(const ZMask& m) { return _mm512_load_si512(m.bytes); }

constexpr ZMask FourLanes(const Mask& m) {
  ZMask t{};
  for (int lane = 0; lane < 4; ++lane)
    for (int i = 0; i < 16; ++i) t.bytes[16 * lane + i] = static_cast<uint8_t>(m[i]);
  return t;
}
inline constexpr ZMask kDupHighZ = FourLanes(kDupHigh), kDupLowZ = FourLanes(kDupLow);

// Where byte n of the 192-byte BGR output of 64 pixels comes from. Lane k of
// the registers x = [B0-7 G0-7], y = [R0-7 B8-15], z = [G8-15 R8-15] holds
// pixels 16k .. 16k+15 (numbers relative to the lane).
struct Source {
  int reg;   // 0 = x, 1 = y, 2 = z
  int byte;  // 0..63 within that register
};
constexpr Source SourceOf(int n) {
  const int p = n / 3, c = n % 3;
  const int lane = p / 16, q = p % 16;
  int reg = 0, at = 0;
  if (c == 0) {
    reg = q < 8 ? 0 : 1;
    at = q;
  } else if (c == 1) {
    reg = q < 8 ? 0 : 2;
    at = q < 8 ? 8 + q : q - 8;
  } else {
    reg = q < 8 ? 1 : 2;
    at = q;
  }
  return {reg, 16 * lane + at};
}

// Output part t (bytes 64t .. 64t+63): the index for the two-source permute
// of x and y, the index into z, and which bytes take z.
struct Part {
  ZMask from_xy;
  ZMask from_z;
  uint64_t take_z;
};
constexpr Part MakePart(int t) {
  Part part{};
  for (int i = 0; i < 64; ++i) {
    const Source s = SourceOf(64 * t + i);
    if (s.reg == 2) {
      part.from_z.bytes[i] = static_cast<uint8_t>(s.byte);
      part.take_z |= uint64_t{1} << i;
    } else {
      part.from_xy.bytes[i] = static_cast<uint8_t>(s.byte + 64 * s.reg);
    }
  }
  return part;
}
inline constexpr Part kParts[3] = {MakePart(0), MakePart(1), MakePart(2)};

inline __m512i Pair(const int16_t (&c)[2]) {
  return _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(c[0])) |
                           (static_cast<int32_t>(c[1]) << 16));
}

struct HalfTerms {
  __m512i hi[3];
  __m512i key[3];
};

// h = 0: pixels 16k .. 16k+7 of each lane k, h = 1: 16k+8 .. 16k+15.
inline HalfTerms Terms(__m512i cu, __m512i cv, int h) {
  const __m512i uv = h == 0 ? _mm512_unpacklo_epi16(cu, cv) : _mm512_unpackhi_epi16(cu, cv);
  const __m512i c[3] = {
      _mm512_dpwssd_epi32(_mm512_add_epi32(_mm512_slli_epi32(uv, 17), _mm512_set1_epi32(coef::kCB0)),
                          uv, Pair(kMulB)),
      _mm512_dpwssd_epi32(_mm512_sub_epi32(_mm512_set1_epi32(coef::kCG0), uv), uv, Pair(kMulG)),
      _mm512_dpwssd_epi32(_mm512_add_epi32(_mm512_slli_epi32(uv, 1), _mm512_set1_epi32(coef::kCR0)),
                          uv, Pair(kMulR)),
  };
  const __m512i flip = _mm512_set1_epi32(0x7FFF);  // low word only
  HalfTerms t;
  for (int ch = 0; ch < 3; ++ch) {
    t.hi[ch] = _mm512_shuffle_epi8(c[ch], Use(kDupHighZ));
    t.key[ch] = _mm512_shuffle_epi8(_mm512_xor_si512(c[ch], flip), Use(kDupLowZ));
  }
  return t;
}

struct LumaTerm {
  __m512i hi, key;
};

inline LumaTerm Luma(const uint8_t* ys, int h) {
  const __m512i yb = _mm512_loadu_si512(ys);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ylow = _mm512_set1_epi16(kYLow);
  const __m512i y = h == 0 ? _mm512_unpacklo_epi8(yb, zero) : _mm512_unpackhi_epi8(yb, zero);
  return {_mm512_add_epi16(y, _mm512_mulhi_epu16(y, ylow)),
          _mm512_xor_si512(_mm512_mullo_epi16(y, ylow), _mm512_set1_epi16(static_cast<int16_t>(0x8000)))};
}

inline __m512i Component(const LumaTerm& l, const HalfTerms& t, int ch) {
  // Plus one where the low halves carry: (ylo ^ 0x8000) > (clo ^ 0x7FFF).
  const __m512i s = _mm512_add_epi16(l.hi, t.hi[ch]);
  return _mm512_mask_sub_epi16(s, _mm512_cmpgt_epi16_mask(l.key, t.key[ch]), s,
                               _mm512_set1_epi16(-1));
}

inline void StoreBgr(__m512i x, __m512i y, __m512i z, uint8_t* out) {
  for (int t = 0; t < 3; ++t) {
    const __m512i xy = _mm512_permutex2var_epi8(x, Use(kParts[t].from_xy), y);
    const __m512i o = _mm512_mask_permutexvar_epi8(xy, kParts[t].take_z, Use(kParts[t].from_z), z);
    _mm512_storeu_si512(out + 64 * t, o);
  }
}

}  // namespace

void I420RowsZmm(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                 uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  int j = 0;
  for (; j + 32 <= pairs; j += 32) {
    // Lane k holds blocks 8k .. 8k+7 as words.
    const __m512i cu = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j)));
    const __m512i cv = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j)));
    const uint8_t* ys[2] = {y0 + 2 * j, y1 + 2 * j};
    const HalfTerms t0 = Terms(cu, cv, 0);
    const HalfTerms t1 = Terms(cu, cv, 1);
    for (int row = 0; row < 2; ++row) {
      const LumaTerm l0 = Luma(ys[row], 0);
      const LumaTerm l1 = Luma(ys[row], 1);
      const __m512i x = _mm512_packus_epi16(Component(l0, t0, 0), Component(l0, t0, 1));
      const __m512i y = _mm512_packus_epi16(Component(l0, t0, 2), Component(l1, t1, 0));
      const __m512i z = _mm512_packus_epi16(Component(l1, t1, 1), Component(l1, t1, 2));
      StoreBgr(x, y, z, (row == 0 ? bgr0 : bgr1) + 6 * j);
    }
  }
  // The rest through the 256-bit kernel, which hands its own tail on.
  if (j < pairs)
    I420RowsAvx512(y0 + 2 * j, y1 + 2 * j, u + j, v + j, bgr0 + 6 * j, bgr1 + 6 * j, pairs - j);
}

}  // namespace yuvcast
