// Blowfish block cipher (64-bit blocks, keys of 1 to 72 bytes), with the
// ECB stream form the Blowfish wrapper uses: PKCS#7 padding, so the output
// is always a whole number of blocks and at least one block long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillet {

class TBlowfish {
 public:
  static constexpr std::size_t kBlock = 8;
  static constexpr std::size_t kMaxKey = 72;

  TBlowfish();  // set up with the one-byte zero key until SetKey
  // Keys longer than kMaxKey are cut; an empty key counts as one zero byte.
  void SetKey(const std::uint8_t* key, std::size_t len);

  // One block, big-endian halves as the cipher's test vectors give them.
  void EncryptBlock(std::uint32_t& l, std::uint32_t& r) const;
  void DecryptBlock(std::uint32_t& l, std::uint32_t& r) const;
  void EncryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;
  void DecryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;

  // Size of the padded output for len input bytes.
  static std::size_t PaddedSize(std::size_t len) { return (len / kBlock + 1) * kBlock; }
  // ECB with PKCS#7 padding; out must hold PaddedSize(len) bytes.
  std::size_t EncryptEcb(const std::uint8_t* in, std::size_t len, std::uint8_t* out) const;
  // Inverse; out must hold len bytes. Returns the unpadded size, or nothing
  // when len is not a positive multiple of 8 or the padding is wrong.
  std::optional<std::size_t> DecryptEcb(const std::uint8_t* in, std::size_t len,
                                        std::uint8_t* out) const;

  std::vector<std::uint8_t> Encrypt(const std::uint8_t* in, std::size_t len) const;
  std::optional<std::vector<std::uint8_t>> Decrypt(const std::uint8_t* in, std::size_t len) const;

 private:
  std::uint32_t F(std::uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  std::uint32_t p_[18];
  std::uint32_t s_[4][256];
};

}  // namespace quillet
