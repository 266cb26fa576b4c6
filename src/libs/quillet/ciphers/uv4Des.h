// DES block cipher (FIPS 46-3, single key, ECB) and the text cipher of the
// buffer encryption built on it: key bytes summed from a key text, text in
// zero-padded blocks of eight characters, output as upper-case hexadecimal.
//
// Round keys live in a TDesKey value owned by the caller, so calls with
// different keys may run at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

class TDesKey {
 public:
  explicit TDesKey(std::uint64_t key);  // key bytes big-endian, parity ignored
  static TDesKey FromBytes(const std::uint8_t key[8]);
  // Eight bytes, all 0 at first; the character at 1-based position p of the
  // text is added (modulo 256) to byte p mod 8.
  static TDesKey FromText(std::string_view text);

  std::uint64_t Encrypt(std::uint64_t block) const { return Crypt(block, false); }
  std::uint64_t Decrypt(std::uint64_t block) const { return Crypt(block, true); }

 private:
  std::uint64_t Crypt(std::uint64_t block, bool decrypt) const;
  std::uint64_t sub_[16];  // 48-bit round keys
};

// Text of length L in ceil(L / 8) blocks (at least one), the last padded with
// zero bytes; each encrypted block as 16 upper-case hexadecimal digits.
std::string DesEncryptText(const TDesKey& key, std::string_view text);
// Inverse: hexadecimal (either case) read two digits at a time; a trailing
// odd digit is ignored; blocks padded with zeros; the result is cut at its
// first zero byte. A pair that is not hexadecimal gives the empty text.
std::string DesDecryptText(const TDesKey& key, std::string_view hex);

}  // namespace quillet
