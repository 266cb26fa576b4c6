/*
 * Computes MD5 digests piece by piece. A context holds four state words, a byte total and a
 * 64-byte buffer: Update first completes a buffered partial block, then hashes whole blocks
 * straight from the caller's memory and keeps the tail. Final adds the padding and the bit length,
 * writes the state out as bytes and resets the context for reuse. The one-shot helpers run the
 * same sequence, and ToLowerHex turns digest bytes into text.
 */
#include "uv4Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillet {
namespace {

// s must be 1 to 31, because s = 0 would shift right by 32, which is undefined. The steps below
// use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  // Message words are little-endian, so only big-endian hosts swap; the memcpy above allows
  // unaligned input.
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The round functions F, H and I; G is folded into its step below.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements that end in their own semicolons, so a step cannot be the body of an
// unbraced if or loop.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);           \
  a = Rotl(a, s) + b;
// G as two independent terms added, which shortens the dependency chain.
#define MD5_STEP_G(a, b, c, d, x, t, s)                  \
  a += (x) + (t) + ((~(d)) & (c));                      \
  a += (d) & (b);                                       \
  a = Rotl(a, s) + b;

}  // namespace

// buf_ keeps its old contents; a byte total of 0 marks all of it as unused.
void TMd5Context::Init() {
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  bytes_ = 0;
}

// p must hold count * 64 bytes. The state lives in locals during the loop and is written back once
// after the last block.
void TMd5Context::Transform(const std::uint8_t* p, std::size_t count) {
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count; --count, p += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(p + 4 * i);
    // Added back after the 64 steps, which chains this block to the ones before it.
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // Rather than moving the four words, each step rotates the argument order, so after four steps
    // the names line up again. In the second group the two terms of G share no set bit, so adding
    // them equals OR-ing them.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22)

    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562u, 5)
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340u, 9)
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51u, 14)
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aau, 20)
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105du, 5)
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453u, 9)
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681u, 14)
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20)
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6u, 5)
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6u, 9)
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87u, 14)
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14edu, 20)
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905u, 5)
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8u, 9)
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9u, 14)
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8au, 20)

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23)

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21)

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state_[0] = a;
  state_[1] = b;
  state_[2] = c;
  state_[3] = d;
}

void TMd5Context::Update(const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // The fill level is not stored but is the low six bits of the byte total, so it must be read
  // before the total grows.
  std::size_t have = static_cast<std::size_t>(bytes_ & 63);
  bytes_ += len;
  if (have) {
    const std::size_t take = std::min<std::size_t>(64 - have, len);
    std::memcpy(buf_ + have, p, take);
    p += take;
    len -= take;
    // Still short of a block, so the bytes wait for the next call. With have = 60, len = 3 leaves
    // 63 bytes waiting, while len = 10 fills the block with 4 bytes and sends 6 on to the code
    // below.
    if (have + take < 64) return;
    Transform(buf_, 1);
  }
  if (len >= 64) {
    Transform(p, len / 64);
    p += len & ~static_cast<std::size_t>(63);
    len &= 63;
  }
  if (len) std::memcpy(buf_, p, len);
}

std::array<std::uint8_t, 16> TMd5Context::Final() {
  // The length field counts message bits without the padding, modulo 2^64.
  const std::uint64_t bits = bytes_ * 8;
  std::size_t have = static_cast<std::size_t>(bytes_ & 63);
  buf_[have++] = 0x80;
  // The length needs the last 8 bytes of a block. A 55-byte message stands at 56 after the marker
  // and fits; a 56-byte one stands at 57, so this block is zero-filled and hashed, and a second
  // one carries the length.
  if (have > 56) {
    std::memset(buf_ + have, 0, 64 - have);
    Transform(buf_, 1);
    have = 0;
  }
  std::memset(buf_ + have, 0, 56 - have);
  StoreLe32(buf_ + 56, static_cast<std::uint32_t>(bits));
  StoreLe32(buf_ + 60, static_cast<std::uint32_t>(bits >> 32));
  Transform(buf_, 1);
  std::array<std::uint8_t, 16> out;
  for (int i = 0; i < 4; ++i) StoreLe32(out.data() + 4 * i, state_[i]);
  // Has to follow the copy to out, since it overwrites the state words.
  Init();
  return out;
}

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t len) {
  TMd5Context ctx;
  ctx.Update(data, len);
  return ctx.Final();
}

std::string ToLowerHex(const std::uint8_t* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(n * 2, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    // The high half comes first, so 0xA7 becomes a7.
    s[2 * i] = kDigits[p[i] >> 4];
    s[2 * i + 1] = kDigits[p[i] & 15];
  }
  return s;
}

std::string Md5Hex(const void* data, std::size_t len) {
  const auto d = Md5(data, len);
  return ToLowerHex(d.data(), d.size());
}

}  // namespace quillet
