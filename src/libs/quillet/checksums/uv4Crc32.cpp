/*
 * Advances a raw CRC-32 register over bytes by one of two routes that give the same result. On an
 * x86 CPU with the needed instructions, input of 64 bytes or more is folded with carry-less
 * multiplication up to the largest multiple of 16; the remainder, like shorter input, goes through
 * tables built at compile time. The register passes unchanged from one route to the other, so
 * callers may split their data anywhere. The start value and any final complement are the caller's
 * business.
 */
#include "uv4Crc32.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLET_CRC_CLMUL 1
#endif

namespace quillet {
namespace {

constexpr std::uint32_t kPoly = 0xEDB88320u;

// Eight tables for slicing by eight: tables[0] is the classic byte table,
// tables[k][i] is the register after byte i followed by k zero bytes.
struct Tables {
  std::uint32_t t[8][256];
  constexpr Tables() : t{} {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // One shift per bit. For i = 128 the 1 bit falls out only on the eighth shift, so that entry
      // is kPoly itself.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPoly : c >> 1;
      t[0][i] = c;
    }
    // Each table extends the one before it by a zero byte and looks up t[0], which must therefore
    // be complete first.
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

constexpr Tables kTables{};

inline std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  // The slicing step expects the first byte in memory at the low end, so big-endian hosts swap.
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

#ifdef QUILLET_CRC_CLMUL
__attribute__((target("sse2"))) inline __m128i Load128(const unsigned char* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// a * (x^k3, x^k4) folded onto the next 128 bits.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold128(__m128i a, __m128i next,
                                                                  __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Folding with carry-less multiplication: four 128-bit lanes are folded
// 64 bytes at a time, then into one lane, then reduced to 32 bits with a
// Barrett step. The constants are powers of x modulo the polynomial, in the
// bit-reflected domain. len must be at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldClmul(std::uint32_t reg,
                                                                   const unsigned char* p,
                                                                   std::size_t len) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);

  __m128i x1 = Load128(p), x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
  // The register overlaps the first four message bytes, so it must be mixed into the low end of
  // the first lane before any folding.
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(reg)));
  p += 64;
  len -= 64;

  while (len >= 64) {
    __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
    __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
    __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
    __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
    x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
    x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
    x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), Load128(p));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), Load128(p + 16));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), Load128(p + 32));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), Load128(p + 48));
    p += 64;
    len -= 64;
  }

  // The lanes merge in message order, x1 being the earliest; each fold carries the remainder 16
  // bytes forward.
  x1 = Fold128(x1, x2, k3k4);
  x1 = Fold128(x1, x3, k3k4);
  x1 = Fold128(x1, x4, k3k4);
  while (len >= 16) {
    x1 = Fold128(x1, Load128(p), k3k4);
    p += 16;
    len -= 16;
  }

  // 128 -> 64 bits.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_clmulepi64_si128(x1, k5k0, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  // Barrett reduction to 32 bits.
  x2 = _mm_and_si128(x1, mask32);
  // The two multiplications find the multiple of the polynomial that clears the low 32 bits; after
  // the XOR the new register is left in element 1.
  x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool DetectClmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
// Until this initialiser has run the flag reads false, so an earlier call takes the table route
// and gets the same value.
const bool kHaveClmul = DetectClmul();
#endif

}  // namespace

const std::uint32_t* Crc32Table() { return kTables.t[0]; }

std::uint32_t Crc32UpdatePortable(std::uint32_t reg, const void* buf, std::size_t len) {
  const auto* p = static_cast<const unsigned char*>(buf);
  const auto& t = kTables.t;
  while (len >= 8) {
    const std::uint32_t a = Load32(p) ^ reg;
    const std::uint32_t b = Load32(p + 4);
    // The first byte has seven more behind it in the group and so uses t[7], the last uses t[0].
    // The old register reaches only the first four bytes, which is why b is not mixed with it.
    reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    len -= 8;
  }
  while (len--) reg = t[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

bool Crc32HasClmul() {
#ifdef QUILLET_CRC_CLMUL
  return kHaveClmul;
#else
  return false;
#endif
}

std::uint32_t Crc32Update(std::uint32_t reg, const void* buf, std::size_t len) {
#ifdef QUILLET_CRC_CLMUL
  if (kHaveClmul && len >= 64) {
    // For len = 100 bulk is 96: one 64-byte load, two 16-byte folds, and 4 bytes left for the
    // tables.
    const std::size_t bulk = len & ~static_cast<std::size_t>(15);
    reg = FoldClmul(reg, static_cast<const unsigned char*>(buf), bulk);
    return Crc32UpdatePortable(reg, static_cast<const unsigned char*>(buf) + bulk, len - bulk);
  }
#endif
  return Crc32UpdatePortable(reg, buf, len);
}

}  // namespace quillet
