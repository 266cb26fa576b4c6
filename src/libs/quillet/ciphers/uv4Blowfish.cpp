/*
 * Implements the Blowfish cipher. SetKey derives 18 subkeys and four substitution tables from the
 * key, and the block methods afterwards only read them. The word form of a block call does the
 * rounds, the byte form wraps it in big-endian loads and stores, and the ECB calls apply that to a
 * padded buffer. Encrypt and Decrypt add an output vector of the right size.
 */
#include "uv4Blowfish.h"

#include <cstring>

namespace quillet {
namespace {

constexpr std::uint32_t kInit[18 + 4 * 256] = {
#include "uv4Blowfish_init.inc"
};

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

TBlowfish::TBlowfish() {
  const std::uint8_t zero = 0;
  // Without this p_ and s_ would be uninitialised until the first SetKey.
  SetKey(&zero, 1);
}

void TBlowfish::SetKey(const std::uint8_t* key, std::size_t len) {
  const std::uint8_t zero = 0;
  if (len == 0 || key == nullptr) {
    key = &zero;
    len = 1;
  }
  // The 18 subkeys take in four bytes each, 72 in all, so further key bytes would not be read.
  if (len > kMaxKey) len = kMaxKey;
  std::memcpy(p_, kInit, sizeof(p_));
  std::memcpy(s_, kInit + 18, sizeof(s_));
  std::size_t j = 0;
  for (auto& sub : p_) {
    std::uint32_t d = 0;
    // A short key repeats: with three bytes k0 k1 k2 the first subkey takes k0 k1 k2 k0 and the
    // second k1 k2 k0 k1.
    for (int k = 0; k < 4; ++k) {
      d = (d << 8) | key[j];
      j = (j + 1 == len) ? 0 : j + 1;
    }
    sub ^= d;
  }
  // The block runs on from one encryption to the next, and each result replaces entries that the
  // following calls already use, so the order of both loops decides the outcome.
  std::uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

void TBlowfish::EncryptBlock(std::uint32_t& l, std::uint32_t& r) const {
  std::uint32_t a = l, b = r;
  // Two rounds a pass: the halves trade roles instead of being swapped, and are exchanged once
  // when l and r are written.
  for (int i = 0; i < 16; i += 2) {
    a ^= p_[i];
    b ^= F(a);
    b ^= p_[i + 1];
    a ^= F(b);
  }
  a ^= p_[16];
  b ^= p_[17];
  l = b;
  r = a;
}

void TBlowfish::DecryptBlock(std::uint32_t& l, std::uint32_t& r) const {
  std::uint32_t a = l, b = r;
  // The same rounds with the subkeys taken from 17 down to 0, which undoes the encryption.
  for (int i = 17; i > 1; i -= 2) {
    a ^= p_[i];
    b ^= F(a);
    b ^= p_[i - 1];
    a ^= F(b);
  }
  a ^= p_[1];
  b ^= p_[0];
  l = b;
  r = a;
}

void TBlowfish::EncryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const {
  std::uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  EncryptBlock(l, r);
  StoreBe32(out, l);
  StoreBe32(out + 4, r);
}

void TBlowfish::DecryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const {
  std::uint32_t l = LoadBe32(in), r = LoadBe32(in + 4);
  DecryptBlock(l, r);
  StoreBe32(out, l);
  StoreBe32(out + 4, r);
}

std::size_t TBlowfish::EncryptEcb(const std::uint8_t* in, std::size_t len, std::uint8_t* out) const {
  const std::size_t whole = len / kBlock * kBlock;
  for (std::size_t i = 0; i < whole; i += kBlock) EncryptBlock(in + i, out + i);
  std::uint8_t last[kBlock];
  const std::size_t rest = len - whole;
  if (rest) std::memcpy(last, in + whole, rest);
  // Five leftover bytes get three bytes of value 3. With none left over, a whole block of eight 8s
  // is added, so there is always padding to remove.
  std::memset(last + rest, static_cast<int>(kBlock - rest), kBlock - rest);
  EncryptBlock(last, out + whole);
  return whole + kBlock;
}

std::optional<std::size_t> TBlowfish::DecryptEcb(const std::uint8_t* in, std::size_t len,
                                                 std::uint8_t* out) const {
  if (len == 0 || len % kBlock) return std::nullopt;
  // Output is written before the padding is checked, so out has been changed even when nothing is
  // returned.
  for (std::size_t i = 0; i < len; i += kBlock) DecryptBlock(in + i, out + i);
  const std::uint8_t pad = out[len - 1];
  if (pad == 0 || pad > kBlock) return std::nullopt;
  for (std::size_t i = len - pad; i < len; ++i)
    if (out[i] != pad) return std::nullopt;
  return len - pad;
}

std::vector<std::uint8_t> TBlowfish::Encrypt(const std::uint8_t* in, std::size_t len) const {
  std::vector<std::uint8_t> out(PaddedSize(len));
  EncryptEcb(in, len, out.data());
  return out;
}

std::optional<std::vector<std::uint8_t>> TBlowfish::Decrypt(const std::uint8_t* in,
                                                            std::size_t len) const {
  std::vector<std::uint8_t> out(len);
  const auto n = DecryptEcb(in, len, out.data());
  if (!n) return std::nullopt;
  out.resize(*n);
  return out;
}

}  // namespace quillet
