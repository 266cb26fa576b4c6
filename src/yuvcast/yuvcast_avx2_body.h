// 256-bit kernels: 32 pixels of two rows per step, the same arithmetic as
// the SSSE3 kernels. Shuffles act within 128-bit lanes, so the lanes are
// arranged to hold 16 consecutive pixels each where it matters.
//
// Included by two units: the AVX2 one, and one built with the AVX-512 VNNI
// extensions, where a multiply-add and the following add are one
// instruction. The including unit defines YUVCAST_KERNEL(name), which gives
// each function its instruction-set suffix.
#include <immintrin.h>

#include "yuvcast_simd.h"

namespace yuvcast {

namespace {

using namespace simd;

// acc + pmaddwd(a, b)
inline __m256i MaddAdd(__m256i acc, __m256i a, __m256i b) {
#if defined(YUVCAST_VNNI)
  return _mm256_dpwssd_epi32(acc, a, b);
#else
  return _mm256_add_epi32(acc, _mm256_madd_epi16(a, b));
#endif
}

inline __m256i Pair(const int16_t (&c)[2]) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(c[0])) |
                           (static_cast<int32_t>(c[1]) << 16));
}

// A 16-byte shuffle mask repeated for both lanes, kept in memory so that
// the shuffles can take it as an operand instead of holding a register.
struct alignas(32) LaneMask {
  int8_t bytes[32];
};
constexpr LaneMask Twice(const Mask& m) {
  LaneMask t{};
  for (int i = 0; i < 16; ++i) t.bytes[i] = t.bytes[16 + i] = m[i];
  return t;
}
inline __m256i Use(const LaneMask& m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m.bytes));
}
inline constexpr LaneMask kDupHigh2 = Twice(kDupHigh), kDupLow2 = Twice(kDupLow);
inline constexpr LaneMask kSpread00 = Twice(kSpreadMasks[0][0]),
                          kSpread01 = Twice(kSpreadMasks[0][1]),
                          kSpread10 = Twice(kSpreadMasks[1][0]),
                          kSpread11 = Twice(kSpreadMasks[1][1]),
                          kSpread12 = Twice(kSpreadMasks[1][2]),
                          kSpread21 = Twice(kSpreadMasks[2][1]),
                          kSpread22 = Twice(kSpreadMasks[2][2]);

// Pair masks of BGR -> I420, for four pixels at byte 0 or 4 of each lane.
constexpr LaneMask TwoLanes(const Mask& lo, const Mask& hi) {
  LaneMask t{};
  for (int i = 0; i < 16; ++i) {
    t.bytes[i] = lo[i];
    t.bytes[16 + i] = hi[i];
  }
  return t;
}
inline constexpr LaneMask kPairBG = Twice(PairMaskBG(0)), kPairRG = Twice(PairMaskRG(0)),
                          kPairBG4 = TwoLanes(PairMaskBG(0), PairMaskBG(4)),
                          kPairRG4 = TwoLanes(PairMaskRG(0), PairMaskRG(4)),
                          kPairBG40 = TwoLanes(PairMaskBG(4), PairMaskBG(0)),
                          kPairRG40 = TwoLanes(PairMaskRG(4), PairMaskRG(0));

// The chroma terms of one half of the pixels (h = 0: pixels 0-7 | 16-23,
// h = 1: pixels 8-15 | 24-31) for B, G and R: high word and the comparison
// key of the low word (low ^ 0x7FFF), each block's value for both columns.
struct HalfTerms {
  __m256i hi[3];
  __m256i key[3];
};

// uv: four blocks per lane, each dword holding the pair (U, V), i.e.
// U + 65536 * V.
inline HalfTerms TermsOf(__m256i uv) {
  const __m256i c[3] = {
      MaddAdd(_mm256_add_epi32(_mm256_slli_epi32(uv, 17), _mm256_set1_epi32(coef::kCB0)), uv,
              Pair(kMulB)),
      MaddAdd(_mm256_sub_epi32(_mm256_set1_epi32(coef::kCG0), uv), uv, Pair(kMulG)),
      MaddAdd(_mm256_add_epi32(_mm256_slli_epi32(uv, 1), _mm256_set1_epi32(coef::kCR0)), uv,
              Pair(kMulR)),
  };
  const __m256i flip = _mm256_set1_epi32(0x7FFF);  // low word only
  HalfTerms t;
  for (int ch = 0; ch < 3; ++ch) {
    t.hi[ch] = _mm256_shuffle_epi8(c[ch], Use(kDupHigh2));
    t.key[ch] = _mm256_shuffle_epi8(_mm256_xor_si256(c[ch], flip), Use(kDupLow2));
  }
  return t;
}

inline HalfTerms Terms(__m256i cu, __m256i cv, int h) {
  // h = 0: blocks 0-3 | 8-11, h = 1: blocks 4-7 | 12-15.
  return TermsOf(h == 0 ? _mm256_unpacklo_epi16(cu, cv) : _mm256_unpackhi_epi16(cu, cv));
}

// The luma term kY*Y of one half of a row's 32 pixels as high word and
// low word ^ 0x8000.
struct LumaTerm {
  __m256i hi, key;
};

// y: sixteen luma values as words.
inline LumaTerm LumaOf(__m256i y) {
  const __m256i ylow = _mm256_set1_epi16(kYLow);
  return {_mm256_add_epi16(y, _mm256_mulhi_epu16(y, ylow)),
          _mm256_xor_si256(_mm256_mullo_epi16(y, ylow),
                           _mm256_set1_epi16(static_cast<int16_t>(0x8000)))};
}

inline LumaTerm Luma(const uint8_t* ys, int h) {
  const __m256i yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys));
  const __m256i zero = _mm256_setzero_si256();
  return LumaOf(h == 0 ? _mm256_unpacklo_epi8(yb, zero) : _mm256_unpackhi_epi8(yb, zero));
}

// One component of 16 pixels as words, before clamping.
inline __m256i Component(const LumaTerm& l, const HalfTerms& t, int ch) {
  // carry of the low halves <=> (ylo ^ 0x8000) > (clo ^ 0x7FFF), signed
  return _mm256_sub_epi16(_mm256_add_epi16(l.hi, t.hi[ch]), _mm256_cmpgt_epi16(l.key, t.key[ch]));
}

// Interleaves x = [B0-7 G0-7], y = [R0-7 B8-15], z = [G8-15 R8-15] (per lane;
// lane 0 holds pixels 0-15, lane 1 pixels 16-31) into 96 bytes of BGR.
inline void StoreBgr(__m256i x, __m256i y, __m256i z, uint8_t* out) {
  const __m256i x0 = _mm256_or_si256(_mm256_shuffle_epi8(x, Use(kSpread00)),
                                     _mm256_shuffle_epi8(y, Use(kSpread01)));  // bytes 0-15 | 48-63
  const __m256i x1 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(x, Use(kSpread10)),
                                                     _mm256_shuffle_epi8(y, Use(kSpread11))),
                                     _mm256_shuffle_epi8(z, Use(kSpread12)));  // 16-31 | 64-79
  const __m256i x2 = _mm256_or_si256(_mm256_shuffle_epi8(y, Use(kSpread21)),
                                     _mm256_shuffle_epi8(z, Use(kSpread22)));  // 32-47 | 80-95
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(x0, x1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      _mm256_permute2x128_si256(x2, x0, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                      _mm256_permute2x128_si256(x1, x2, 0x31));
}

#if defined(YUVCAST_VNNI)
// Y of eight pixels as dwords, the offset riding in the accumulator.
inline __m256i Luma8(__m256i bg, __m256i rg) {
  const __m256i s =
      MaddAdd(MaddAdd(_mm256_set1_epi32(coef::kYOffset), bg, Pair(kMulYBG)), rg, Pair(kMulYRG));
  return _mm256_srai_epi32(s, 16);
}
// Two of those as words.
inline __m256i LumaWords(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }
#else
// Without a fused multiply-add the offset would cost an add per vector.
// Y = 16 + ((S + 32768) >> 16) = (w + 33) >> 1 with w = S >> 15, so the
// rounding and the 16 come with one average per word vector instead.
inline __m256i Luma8(__m256i bg, __m256i rg) {
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(bg, Pair(kMulYBG)), _mm256_madd_epi16(rg, Pair(kMulYRG))),
      15);
}
inline __m256i LumaWords(__m256i a, __m256i b) {
  static_assert(coef::kYOffset == 16 * 65536 + 32768);
  return _mm256_avg_epu16(_mm256_packs_epi32(a, b), _mm256_set1_epi16(32));
}
#endif

inline __m256i LoadWindows(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(hi),
                             reinterpret_cast<const __m128i*>(lo));
}

}  // namespace

void YUVCAST_KERNEL(I420Rows)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                              const uint8_t* v, uint8_t* bgr0, uint8_t* bgr1, int pairs) {
  int j = 0;
  for (; j + 16 <= pairs; j += 16) {
    // Blocks 0-7 | 8-15 as words.
    const __m256i cu =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j)));
    const __m256i cv =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j)));
    const uint8_t* ys[2] = {y0 + 2 * j, y1 + 2 * j};
    // One half of the pixels at a time keeps the live terms within the
    // sixteen registers.
    const HalfTerms t0 = Terms(cu, cv, 0);
    __m256i x[2], r0[2];
    for (int row = 0; row < 2; ++row) {
      const LumaTerm l = Luma(ys[row], 0);
      x[row] = _mm256_packus_epi16(Component(l, t0, 0), Component(l, t0, 1));
      r0[row] = Component(l, t0, 2);
    }
    const HalfTerms t1 = Terms(cu, cv, 1);
    for (int row = 0; row < 2; ++row) {
      const LumaTerm l = Luma(ys[row], 1);
      const __m256i y = _mm256_packus_epi16(r0[row], Component(l, t1, 0));
      const __m256i z = _mm256_packus_epi16(Component(l, t1, 1), Component(l, t1, 2));
      StoreBgr(x[row], y, z, (row == 0 ? bgr0 : bgr1) + 6 * j);
    }
  }
  if (j < pairs)
    I420RowsGeneric(y0 + 2 * j, y1 + 2 * j, u + j, v + j, bgr0 + 6 * j, bgr1 + 6 * j, pairs - j);
}

namespace {

// Window q (0..3) of a 32-pixel chunk of BGR: pixels [8q .. 8q+3 | 8q+4 ..
// 8q+7] as (B, G) and (R, G) pairs. One 32-byte load at 4 bytes before the
// pixels serves both lanes. It would reach outside the row only in window 0
// of a row's first chunk and in window 3 of a chunk that ends the row; there
// each lane is loaded on its own.
enum Edge : int { kInside = 0, kRowStart = 1, kRowEnd = 2 };

template <int kEdge>
inline void Window(const uint8_t* chunk, int q, __m256i& bg, __m256i& rg) {
  const uint8_t* p = chunk + 24 * q;
  if ((q == 0 && (kEdge & kRowStart)) || (q == 3 && (kEdge & kRowEnd))) {
    // The upper lane starts 4 bytes early in window 3 so that no load
    // reaches past the chunk.
    const int odd = q & 1;
    const __m256i w = LoadWindows(p, p + 12 - 4 * odd);
    bg = _mm256_shuffle_epi8(w, Use(odd ? kPairBG4 : kPairBG));
    rg = _mm256_shuffle_epi8(w, Use(odd ? kPairRG4 : kPairRG));
  } else {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 4));
    bg = _mm256_shuffle_epi8(w, Use(kPairBG40));
    rg = _mm256_shuffle_epi8(w, Use(kPairRG40));
  }
}

// _mm256_hadd_epi32(a, b): sums of neighbouring dwords, a's and b's
// interleaved per lane. Two dword shuffles and an add are cheaper than the
// horizontal add.
inline __m256i PairSums(__m256i a, __m256i b) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// 32 column pairs of two rows, inlined into the row loop.
template <int kEdge>
__attribute__((always_inline)) inline void BgrChunk(const uint8_t* in0, const uint8_t* in1,
                                                    uint8_t* y0, uint8_t* y1, uint8_t* u,
                                                    uint8_t* v) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i off = _mm256_set1_epi32(coef::kUVOffsetPacked);
  const uint8_t* in[2] = {in0, in1};
  // Both rows go through one half (two windows) at a time, so that luma,
  // the 2x2 sums and chroma finish there and few values stay live.
  __m256i ypk[2][2], uq[2], vq[2];
  for (int half = 0; half < 2; ++half) {
    __m256i sbg[2], srg[2], yq[2][2];
    for (int qq = 0; qq < 2; ++qq) {
      for (int row = 0; row < 2; ++row) {
        __m256i bg, rg;
        Window<kEdge>(in[row], 2 * half + qq, bg, rg);
        yq[row][qq] = Luma8(bg, rg);
        sbg[qq] = row == 0 ? bg : _mm256_add_epi16(sbg[qq], bg);
        srg[qq] = row == 0 ? rg : _mm256_add_epi16(srg[qq], rg);
      }
    }
    for (int row = 0; row < 2; ++row) ypk[row][half] = LumaWords(yq[row][0], yq[row][1]);
    // Blocks [0,1,4,5 | 2,3,6,7] for half 0, [8,9,12,13 | 10,11,14,15] for half 1.
    const __m256i bg = PairSums(sbg[0], sbg[1]);
    const __m256i rg = PairSums(srg[0], srg[1]);
    uq[half] = _mm256_srai_epi32(MaddAdd(MaddAdd(off, bg, Pair(kMulUBG)), rg, Pair(kMulURG)), 18);
    vq[half] = _mm256_srai_epi32(MaddAdd(MaddAdd(off, bg, Pair(kMulVBG)), rg, Pair(kMulVRG)), 18);
  }
  for (int row = 0; row < 2; ++row) {
    // Dwords of four pixels come out as 0,8,16,24,4,12,20,28 (first pixel).
    const __m256i ys = _mm256_packus_epi16(ypk[row][0], ypk[row][1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row == 0 ? y0 : y1),
                        _mm256_permutevar8x32_epi32(ys, order));
  }
  // Lane 0: U 0,1,4,5,8,9,12,13 then V the same; lane 1: blocks 2,3,6,7,...
  const __m256i uv =
      _mm256_packus_epi16(_mm256_packs_epi32(uq[0], uq[1]), _mm256_packs_epi32(vq[0], vq[1]));
  const __m128i lo = _mm256_castsi256_si128(uv);
  const __m128i hi = _mm256_extracti128_si256(uv, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm_unpacklo_epi16(lo, hi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_unpackhi_epi16(lo, hi));
}

}  // namespace

void YUVCAST_KERNEL(BgrRows)(const uint8_t* bgr0, const uint8_t* bgr1, uint8_t* y0, uint8_t* y1,
                             uint8_t* u, uint8_t* v, int pairs) {
  const int chunks = pairs / 16;
  const bool ends_row = pairs % 16 == 0;
  if (chunks == 1 && ends_row) {
    BgrChunk<kRowStart | kRowEnd>(bgr0, bgr1, y0, y1, u, v);
  } else if (chunks > 0) {
    BgrChunk<kRowStart>(bgr0, bgr1, y0, y1, u, v);
    // Without pixels after it, the last chunk is loaded with care.
    const int inside_end = 16 * (ends_row ? chunks - 1 : chunks);
    int j = 16;
    for (; j < inside_end; j += 16)
      BgrChunk<kInside>(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j);
    if (j < 16 * chunks)
      BgrChunk<kRowEnd>(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j);
  }
  const int j = 16 * chunks;
  if (j < pairs)
    BgrRowsGeneric(bgr0 + 6 * j, bgr1 + 6 * j, y0 + 2 * j, y1 + 2 * j, u + j, v + j, pairs - j);
}

void YUVCAST_KERNEL(YuyvRow)(const uint8_t* yuyv, uint8_t* bgr, int pairs) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  int j = 0;
  for (; j + 16 <= pairs; j += 16) {
    // Lanes as the other kernels have them: pixels 0-7 | 16-23 and
    // 8-15 | 24-31. Luma is the low byte of each word; the high bytes of
    // each dword are the block's (U, V) pair as TermsOf wants it.
    const uint8_t* in = yuyv + 4 * j;
    const __m256i a = LoadWindows(in, in + 32);
    const __m256i b = LoadWindows(in + 16, in + 48);
    const HalfTerms t0 = TermsOf(_mm256_srli_epi16(a, 8));
    const LumaTerm l0 = LumaOf(_mm256_and_si256(a, lowBytes));
    const __m256i x = _mm256_packus_epi16(Component(l0, t0, 0), Component(l0, t0, 1));
    const __m256i r0 = Component(l0, t0, 2);
    const HalfTerms t1 = TermsOf(_mm256_srli_epi16(b, 8));
    const LumaTerm l1 = LumaOf(_mm256_and_si256(b, lowBytes));
    const __m256i y = _mm256_packus_epi16(r0, Component(l1, t1, 0));
    const __m256i z = _mm256_packus_epi16(Component(l1, t1, 1), Component(l1, t1, 2));
    StoreBgr(x, y, z, bgr + 6 * j);
  }
  if (j < pairs) YuyvRowGeneric(yuyv + 4 * j, bgr + 6 * j, pairs - j);
}

void YUVCAST_KERNEL(SwapRows)(uint8_t* a, uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), b0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i + 32), b1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i + 32), a1);
  }
  if (i < n) SwapRowsPortable(a + i, b + i, n - i);
}

}  // namespace yuvcast
