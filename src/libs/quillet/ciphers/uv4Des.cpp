/*
 * Implements single DES on 64-bit integers, with a text form that yields hexadecimal. Building a
 * key expands it into 16 round subkeys; Crypt then runs 16 rounds with them, and decryption
 * differs only in taking them backwards. The S-boxes and the P permutation are merged into lookup
 * tables at compile time, while the other permutations go bit by bit through Permute. The text
 * functions work on 8-byte blocks, each handled on its own, with zero bytes filling the last one.
 */
#include "uv4Des.h"

#include <array>

namespace quillet {
namespace {

// Bit positions are numbered from 1 at the most significant bit, as the
// standard's tables do.
constexpr std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Widens 32 bits to 48: the two edge bits on each side of a group boundary are used twice, so
// neighbouring S-boxes share input.
constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Positions 8, 16 and so on up to 64 do not occur, so the lowest bit of each key byte has no
// effect. The first 28 entries fill c, the last 28 fill d.
constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                   23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                   41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                   44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, one full turn of each half.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9, 14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9, 7,  5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1, 4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1, 15, 13, 8,  10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2, 0,  6,  10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5, 6,  11}};

// Takes bit table[i] of an in_bits-wide input as output bit i+1.
template <std::size_t N>
constexpr std::uint64_t Permute(std::uint64_t in, int in_bits, const std::uint8_t (&table)[N]) {
  std::uint64_t out = 0;
  // The output is built from its top bit down. With in_bits = 64 a table value of 58 means a right
  // shift by 6, so in_bits must be the width the table was written for.
  for (std::size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1);
  return out;
}

// The S-boxes merged with the P permutation: kSP[box][six input bits] is the
// 32-bit contribution of that box to the round function's output.
struct SPTables {
  std::uint32_t t[8][64];
  constexpr SPTables() : t{} {
    for (int box = 0; box < 8; ++box) {
      for (int in = 0; in < 64; ++in) {
        // The outer two of the six bits choose the row, the inner four the column. Input 27
        // (binary 011011) gives row 1 and column 13, which holds 5 in the first box.
        const int row = ((in & 0x20) >> 4) | (in & 1);
        const int col = (in >> 1) & 0xF;
        const std::uint64_t s = std::uint64_t{kS[box][row * 16 + col]} << (28 - 4 * box);
        t[box][in] = static_cast<std::uint32_t>(Permute(s, 32, kP));
      }
    }
  }
};
constexpr SPTables kSP{};

constexpr std::array<std::uint8_t, 64> InverseIP() {
  std::array<std::uint8_t, 64> fp{};
  // The forward table moves bit kIP[i] to place i + 1, so the inverse must fetch bit i + 1 for
  // place kIP[i]: kIP[0] = 58 gives fp[57] = 1.
  for (int i = 0; i < 64; ++i) fp[kIP[i] - 1] = static_cast<std::uint8_t>(i + 1);
  return fp;
}
constexpr auto kFPArr = InverseIP();
// Permute deduces its size from a built-in array, so the std::array has to be copied into one.
constexpr std::uint8_t kFP[64] = {
    kFPArr[0],  kFPArr[1],  kFPArr[2],  kFPArr[3],  kFPArr[4],  kFPArr[5],  kFPArr[6],  kFPArr[7],
    kFPArr[8],  kFPArr[9],  kFPArr[10], kFPArr[11], kFPArr[12], kFPArr[13], kFPArr[14], kFPArr[15],
    kFPArr[16], kFPArr[17], kFPArr[18], kFPArr[19], kFPArr[20], kFPArr[21], kFPArr[22], kFPArr[23],
    kFPArr[24], kFPArr[25], kFPArr[26], kFPArr[27], kFPArr[28], kFPArr[29], kFPArr[30], kFPArr[31],
    kFPArr[32], kFPArr[33], kFPArr[34], kFPArr[35], kFPArr[36], kFPArr[37], kFPArr[38], kFPArr[39],
    kFPArr[40], kFPArr[41], kFPArr[42], kFPArr[43], kFPArr[44], kFPArr[45], kFPArr[46], kFPArr[47],
    kFPArr[48], kFPArr[49], kFPArr[50], kFPArr[51], kFPArr[52], kFPArr[53], kFPArr[54], kFPArr[55],
    kFPArr[56], kFPArr[57], kFPArr[58], kFPArr[59], kFPArr[60], kFPArr[61], kFPArr[62], kFPArr[63]};

std::uint32_t RoundF(std::uint32_t r, std::uint64_t k) {
  const std::uint64_t x = Permute(r, 32, kE) ^ k;
  std::uint32_t out = 0;
  // Box 0 reads the top six of the 48 bits (shift 42), box 7 the lowest six (shift 0). Each box
  // has four output bits of its own, so OR joins them without overlap.
  for (int box = 0; box < 8; ++box) out |= kSP.t[box][(x >> (42 - 6 * box)) & 0x3F];
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TDesKey::TDesKey(std::uint64_t key) {
  const std::uint64_t cd = Permute(key, 64, kPC1);
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0FFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(cd) & 0x0FFFFFFF;
  // c and d carry over from round to round, so each subkey reflects the sum of the shifts so far.
  for (int i = 0; i < 16; ++i) {
    for (int s = 0; s < kShifts[i]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    sub_[i] = Permute((std::uint64_t{c} << 28) | d, 56, kPC2);
  }
}

TDesKey TDesKey::FromBytes(const std::uint8_t key[8]) {
  std::uint64_t k = 0;
  // The first byte ends up most significant, which matches the bit numbering of the tables.
  for (int i = 0; i < 8; ++i) k = (k << 8) | key[i];
  return TDesKey(k);
}

TDesKey TDesKey::FromText(std::string_view text) {
  std::uint8_t bytes[8] = {};
  // Character i is added modulo 256 to byte (i + 1) % 8, so the first goes to byte 1 and the
  // eighth to byte 0. Longer text wraps round: for ABCDEFGHI byte 1 is 65 + 73 = 138. Any change
  // here gives another key for the same text.
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes[(i + 1) % 8] = static_cast<std::uint8_t>(bytes[(i + 1) % 8] + static_cast<std::uint8_t>(text[i]));
  return FromBytes(bytes);
}

std::uint64_t TDesKey::Crypt(std::uint64_t block, bool decrypt) const {
  const std::uint64_t ip = Permute(block, 64, kIP);
  std::uint32_t l = static_cast<std::uint32_t>(ip >> 32);
  std::uint32_t r = static_cast<std::uint32_t>(ip);
  for (int i = 0; i < 16; ++i) {
    // Needs both old halves, so it is computed before l and r are replaced.
    const std::uint32_t next = l ^ RoundF(r, sub_[decrypt ? 15 - i : i]);
    l = r;
    r = next;
  }
  // r goes into the high half, which undoes the swap of the last round and lets the same loop
  // decrypt.
  return Permute((std::uint64_t{r} << 32) | l, 64, kFP);
}

std::string DesEncryptText(const TDesKey& key, std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Empty text still gives one block, hence 16 digits; 9 characters give two blocks and 32 digits.
  const std::size_t blocks = text.empty() ? 1 : (text.size() + 7) / 8;
  std::string out;
  out.reserve(blocks * 16);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = b * 8 + i;
      // The fill is not recorded in the output; decryption finds the end of the text by its first
      // zero byte.
      v = (v << 8) | (at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0u);
    }
    v = key.Encrypt(v);
    for (int i = 15; i >= 0; --i) out.push_back(kDigits[(v >> (4 * i)) & 0xF]);
  }
  return out;
}

std::string DesDecryptText(const TDesKey& key, std::string_view hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // A last digit without a partner is ignored, while a pair with a character that is not a hex
  // digit makes the whole result empty.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  std::string out;
  // An incomplete last block is zero-filled and decrypted as a whole one, so the output can be up
  // to 7 bytes longer than the input bytes.
  out.reserve(bytes.size() + 8);
  for (std::size_t b = 0; b < bytes.size(); b += 8) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
      v = (v << 8) | (b + i < bytes.size() ? static_cast<std::uint8_t>(bytes[b + i]) : 0u);
    v = key.Decrypt(v);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  // Removes the zero fill. Text that itself contained a zero byte comes back only up to that byte.
  const auto zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}

}  // namespace quillet
