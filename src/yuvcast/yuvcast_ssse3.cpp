// SSSE3 kernels: 16 pixels of two rows per step. Exact to the reference:
// each component is (kY*Y + C) >> 16 computed as the sum of the 16-bit high
// halves plus the carry out of the low halves.
#include <tmmintrin.h>

#include "yuvcast_simd.h"

namespace yuvcast {

namespace {

using namespace simd;

// Masks are 16-byte aligned so that shuffles can take them from memory.
inline __m128i Load(const std::array<int8_t, 16>& m) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m.data()));
}
inline __m128i Pair(const int16_t (&c)[2]) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(c[0])) |
                        (static_cast<int32_t>(c[1]) << 16));
}

// One component's per-block term as 16-bit high half and comparison key of
// the low half (low ^ 0x7FFF), each block's value repeated for its two
// columns: [0] columns 0..7, [1] columns 8..15.
// The chroma terms of one half of 16 pixels (h = 0: pixels 0-7, h = 1:
// pixels 8-15) for B, G and R: high word and the comparison key of the low
// word (low ^ 0x7FFF), each block's value for both columns.
struct HalfTerms {
  __m128i hi[3];
  __m128i key[3];
};

// uv: four blocks, each dword holding the pair (U, V), i.e. U + 65536 * V.
inline HalfTerms TermsOf(__m128i uv) {
  const __m128i c[3] = {
      _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(uv, 17), _mm_madd_epi16(uv, Pair(kMulB))),
                    _mm_set1_epi32(coef::kCB0)),
      _mm_add_epi32(_mm_sub_epi32(_mm_madd_epi16(uv, Pair(kMulG)), uv), _mm_set1_epi32(coef::kCG0)),
      _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(uv, 1), _mm_madd_epi16(uv, Pair(kMulR))),
                    _mm_set1_epi32(coef::kCR0)),
  };
  const __m128i flip = _mm_set1_epi32(0x7FFF);  // low word only
  HalfTerms t;
  for (int ch = 0; ch < 3; ++ch) {
    t.hi[ch] = _mm_shuffle_epi8(c[ch], Load(kDupHigh));
    t.key[ch] = _mm_shuffle_epi8(_mm_xor_si128(c[ch], flip), Load(kDupLow));
  }
  return t;
}

inline HalfTerms Terms(__m128i cu, __m128i cv, int h) {
  return TermsOf(h == 0 ? _mm_unpacklo_epi16(cu, cv) : _mm_unpackhi_epi16(cu, cv));
}

// The luma term kY*Y of one half of a row's 16 pixels as high word and
// low word ^ 0x8000.
struct LumaTerm {
  __m128i hi, key;
};

// y: eight luma values as words.
inline LumaTerm LumaOf(__m128i y) {
  const __m128i ylow = _mm_set1_epi16(kYLow);
  return {_mm_add_epi16(y, _mm_mulhi_epu16(y, ylow)),
          _mm_xor_si128(_mm_mullo_epi16(y, ylow), _mm_set1_epi16(static_cast<int16_t>(0x8000)))};
}

inline LumaTerm Luma(const uint8_t* ys, int h) {
  const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys));
  const __m128i zero = _mm_setzero_si128();
  return LumaOf(h == 0 ? _mm_unpacklo_epi8(yb, zero) : _mm_unpackhi_epi8(yb, zero));
}

// One component of 8 pixels as words, before clamping.
inline __m128i Component(const LumaTerm& l, const HalfTerms& t, int ch) {
  // carry of the low halves <=> (ylo ^ 0x8000) > (clo ^ 0x7FFF), signed
  return _mm_sub_epi16(_mm_add_epi16(l.hi, t.hi[ch]), _mm_cmpgt_epi16(l.key, t.key[ch]));
}

// Interleaves x = [B0-7 G0-7], y = [R0-7 B8-15], z = [G8-15 R8-15] into 48
// bytes of BGR.
inline void StoreBgr(__m128i x, __m128i y, __m128i z, uint8_t* out) {
  const auto& m = kSpreadMasks;
  const __m128i o0 =
      _mm_or_si128(_mm_shuffle_epi8(x, Load(m[0][0])), _mm_shuffle_epi8(y, Load(m[0][1])));
  const __m128i o1 = _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(x, Load(m[1][0])), _mm_shuffle_epi8(y, Load(m[1][1]))),
      _mm_shuffle_epi8(z, Load(m[1][2])));
  const __m128i o2 =
      _mm_or_si128(_mm_shuffle_epi8(y, Load(m[2][1])), _mm_shuffle_epi8(z, Load(m[2][2])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
}

// Y of four pixels from their (B, G) and (R, G) pairs, as w = S >> 15 of
// the weighted sum S: Y = 16 + ((S + 32768) >> 16) = (w + 33) >> 1, which
// LumaWords takes with one average per word vector.
inline __m128i Luma4(__m128i bg, __m128i rg) {
  return _mm_srai_epi32(
      _mm_add_epi32(_mm_madd_epi16(bg, Pair(kMulYBG)), _mm_madd_epi16(rg, Pair(kMulYRG))), 15);
}
inline __m128i LumaWords(__m128i a, __m128i b) {
  static_assert(coef::kYOffset == 16 * 65536 + 32768);
  return _mm_avg_epu16(_mm_packs_epi32(a, b), _mm_set1_epi16(32));
}

}  // namespace

void I420RowsSsse3(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  const __m128i zero = _mm_setzero_si128();
  int j = 0;
  for (; j + 8 <= pairs; j += 8) {
    const __m128i cu =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + j)), zero);
    const __m128i cv =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + j)), zero);
    const uint8_t* ys[2] = {y0 + 2 * j, y1 + 2 * j};
    // One half of the pixels at a time keeps the live terms within the
    // sixteen registers.
    const HalfTerms t0 = Terms(cu, cv, 0);
    __m128i x[2], r0[2];
    for (int row = 0; row < 2; ++row) {
      const LumaTerm l = Luma(ys[row], 0);
      x[row] = _mm_packus_epi16(Component(l, t0, 0), Component(l, t0, 1));
      r0[row] = Component(l, t0, 2);
    }
    const HalfTerms t1 = Terms(cu, cv, 1);
    for (int row = 0; row < 2; ++row) {
      const LumaTerm l = Luma(ys[row], 1);
      const __m128i y = _mm_packus_epi16(r0[row], Component(l, t1, 0));
      const __m128i z = _mm_packus_epi16(Component(l, t1, 1), Component(l, t1, 2));
      StoreBgr(x[row], y, z, (row == 0 ? bgr0 : bgr1) + 6 * j);
    }
  }
  if (j < pairs)
    I420RowsGeneric(y0 + 2 * j, y1 + 2 * j, u + j, v + j, bgr0 + 6 * j, bgr1 + 6 * j, pairs - j);
}

void BgrRowsSsse3(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                  uint8_t* v, int pairs) {
  alignas(16) static constexpr std::array<int8_t, 16> kBG = PairMaskBG(0);
  alignas(16) static constexpr std::array<int8_t, 16> kRG = PairMaskRG(0);
  int j = 0;
  for (; j + 8 <= pairs; j += 8) {
    __m128i sbg[4], srg[4];
    for (int row = 0; row < 2; ++row) {
      const uint8_t* in = (row == 0 ? bgr0 : bgr1) + 6 * j;
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
      const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
      // Windows whose first 12 bytes are pixels 0-3, 4-7, 8-11, 12-15.
      const __m128i w[4] = {a0, _mm_alignr_epi8(a1, a0, 12), _mm_alignr_epi8(a2, a1, 8),
                            _mm_srli_si128(a2, 4)};
      __m128i yq[4];
      for (int q = 0; q < 4; ++q) {
        const __m128i bg = _mm_shuffle_epi8(w[q], Load(kBG));
        const __m128i rg = _mm_shuffle_epi8(w[q], Load(kRG));
        yq[q] = Luma4(bg, rg);
        sbg[q] = row == 0 ? bg : _mm_add_epi16(sbg[q], bg);
        srg[q] = row == 0 ? rg : _mm_add_epi16(srg[q], rg);
      }
      const __m128i ys = _mm_packus_epi16(LumaWords(yq[0], yq[1]), LumaWords(yq[2], yq[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>((row == 0 ? y0 : y1) + 2 * j), ys);
    }
    // Column pairs: (B, G) and (R, G) sums of the 2x2 blocks 0-3 and 4-7.
    __m128i uq[2], vq[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i bg = _mm_hadd_epi32(sbg[2 * h], sbg[2 * h + 1]);
      const __m128i rg = _mm_hadd_epi32(srg[2 * h], srg[2 * h + 1]);
      const __m128i off = _mm_set1_epi32(coef::kUVOffsetPacked);
      uq[h] = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(bg, Pair(kMulUBG)),
                                                         _mm_madd_epi16(rg, Pair(kMulURG))),
                                           off),
                             18);
      vq[h] = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(bg, Pair(kMulVBG)),
                                                         _mm_madd_epi16(rg, Pair(kMulVRG))),
                                           off),
                             18);
    }
    const __m128i uv =
        _mm_packus_epi16(_mm_packs_epi32(uq[0], uq[1]), _mm_packs_epi32(vq[0], vq[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + j), uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + j), _mm_srli_si128(uv, 8));
  }
  if (j < pairs)
    BgrRowsGeneric(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j, pairs - j);
}

void YuyvRowSsse3(const uint8_t* yuyv, uint8_t* bgr, int pairs) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  int j = 0;
  for (; j + 8 <= pairs; j += 8) {
    // Pixels 0-7 and 8-15: luma in the low byte of each word, and (U, V)
    // in the high bytes of each dword, which is the chroma pair as Terms
    // wants it.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuyv + 4 * j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuyv + 4 * j + 16));
    const HalfTerms t0 = TermsOf(_mm_srli_epi16(a, 8));
    const LumaTerm l0 = LumaOf(_mm_and_si128(a, lowBytes));
    const __m128i x = _mm_packus_epi16(Component(l0, t0, 0), Component(l0, t0, 1));
    const __m128i r0 = Component(l0, t0, 2);
    const HalfTerms t1 = TermsOf(_mm_srli_epi16(b, 8));
    const LumaTerm l1 = LumaOf(_mm_and_si128(b, lowBytes));
    const __m128i y = _mm_packus_epi16(r0, Component(l1, t1, 0));
    const __m128i z = _mm_packus_epi16(Component(l1, t1, 1), Component(l1, t1, 2));
    StoreBgr(x, y, z, bgr + 6 * j);
  }
  if (j < pairs) YuyvRowGeneric(yuyv + 4 * j, bgr + 6 * j, pairs - j);
}

}  // namespace yuvcast
