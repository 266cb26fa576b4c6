// 512-bit kernels for processors with AVX-512 VBMI. The arithmetic is that
// of the 256-bit kernels; packed BGR is taken apart and put together with
// two-source byte permutes across the whole register, which replace most of
// the in-lane shuffling.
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
      _mm512_dpwssd_epi32(
          _mm512_add_epi32(_mm512_slli_epi32(uv, 17), _mm512_set1_epi32(coef::kCB0)), uv,
          Pair(kMulB)),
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
          _mm512_xor_si512(_mm512_mullo_epi16(y, ylow),
                           _mm512_set1_epi16(static_cast<int16_t>(0x8000)))};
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

// BGR -> I420 on 32 pixels (96 bytes) of a row, loaded as a = bytes 0-63
// and b = bytes 32-95. Each permute gathers the 16 even or the 16 odd pixels
// as 16-bit pairs (B, G) or (R, G); the zero bytes come from a zeroing mask.
constexpr int ChunkByte(int offset) { return offset < 64 ? offset : 64 + offset - 32; }
constexpr ZMask Gather(int odd, int first, int second) {
  ZMask m{};
  for (int i = 0; i < 16; ++i) {
    const int p = 2 * i + odd;
    m.bytes[4 * i + 0] = static_cast<uint8_t>(ChunkByte(3 * p + first));
    m.bytes[4 * i + 2] = static_cast<uint8_t>(ChunkByte(3 * p + second));
  }
  return m;
}
inline constexpr ZMask kEvenBG = Gather(0, 0, 1), kOddBG = Gather(1, 0, 1),
                       kEvenRG = Gather(0, 2, 1), kOddRG = Gather(1, 2, 1);
inline constexpr __mmask64 kPairBytes = 0x5555555555555555ull;

// Y of pixel 2i is byte 2 of dword i of the even sums (the sum is below
// 2^24), Y of pixel 2i + 1 the same byte of the odd sums.
constexpr ZMask MakePickY() {
  ZMask m{};
  for (int i = 0; i < 32; ++i) m.bytes[i] = static_cast<uint8_t>(4 * (i / 2) + 2 + 64 * (i % 2));
  return m;
}
inline constexpr ZMask kPickY = MakePickY();

// U of block i is byte 0 of dword i of the shifted U sums, then V likewise.
constexpr ZMask MakePickUV() {
  ZMask m{};
  for (int i = 0; i < 32; ++i)
    m.bytes[i] = static_cast<uint8_t>(i < 16 ? 4 * i : 64 + 4 * (i - 16));
  return m;
}
inline constexpr ZMask kPickUV = MakePickUV();

}  // namespace

void BgrRowsZmm(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                uint8_t* v, int pairs) {
  const __m512i k_y = _mm512_set1_epi32(coef::kYOffset);
  const __m512i off = _mm512_set1_epi32(coef::kUVOffsetPacked);
  int j = 0;
  for (; j + 16 <= pairs; j += 16) {
    __m512i sbg = _mm512_setzero_si512(), srg = _mm512_setzero_si512();
    for (int row = 0; row < 2; ++row) {
      const uint8_t* in = (row == 0 ? bgr0 : bgr1) + 6 * j;
      const __m512i a = _mm512_loadu_si512(in);
      const __m512i b = _mm512_loadu_si512(in + 32);
      const __m512i bg_even = _mm512_maskz_permutex2var_epi8(kPairBytes, a, Use(kEvenBG), b);
      const __m512i bg_odd = _mm512_maskz_permutex2var_epi8(kPairBytes, a, Use(kOddBG), b);
      const __m512i rg_even = _mm512_maskz_permutex2var_epi8(kPairBytes, a, Use(kEvenRG), b);
      const __m512i rg_odd = _mm512_maskz_permutex2var_epi8(kPairBytes, a, Use(kOddRG), b);
      const __m512i y_even = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(k_y, bg_even, Pair(kMulYBG)),
                                                 rg_even, Pair(kMulYRG));
      const __m512i y_odd = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(k_y, bg_odd, Pair(kMulYBG)),
                                                rg_odd, Pair(kMulYRG));
      const __m512i ys = _mm512_permutex2var_epi8(y_even, Use(kPickY), y_odd);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>((row == 0 ? y0 : y1) + 2 * j),
                          _mm512_castsi512_si256(ys));
      // 2x2 sums: the words of a pair add without carrying (at most 1020).
      sbg = _mm512_add_epi32(sbg, _mm512_add_epi32(bg_even, bg_odd));
      srg = _mm512_add_epi32(srg, _mm512_add_epi32(rg_even, rg_odd));
    }
    const __m512i us = _mm512_srai_epi32(
        _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(off, sbg, Pair(kMulUBG)), srg, Pair(kMulURG)), 18);
    const __m512i vs = _mm512_srai_epi32(
        _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(off, sbg, Pair(kMulVBG)), srg, Pair(kMulVRG)), 18);
    const __m512i uv = _mm512_permutex2var_epi8(us, Use(kPickUV), vs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + j), _mm512_castsi512_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + j), _mm512_extracti32x4_epi32(uv, 1));
  }
  if (j < pairs)
    BgrRowsGeneric(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j, pairs - j);
}

void I420RowsZmm(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                 uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  int j = 0;
  for (; j + 32 <= pairs; j += 32) {
    // Lane k holds blocks 8k .. 8k+7 as words.
    const __m512i cu =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + j)));
    const __m512i cv =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j)));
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
