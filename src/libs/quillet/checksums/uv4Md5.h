// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

class TMd5Context {
 public:
  TMd5Context() { Init(); }
  void Init();
  void Update(const void* data, std::size_t len);
  // Pads, finishes and returns the 16-byte digest; Init starts over.
  std::array<std::uint8_t, 16> Final();

 private:
  void Transform(const std::uint8_t* blocks, std::size_t count);

  std::uint32_t state_[4];
  std::uint64_t bytes_ = 0;
  std::uint8_t buf_[64];
};

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t len);
// 32 lower-case hexadecimal characters.
std::string Md5Hex(const void* data, std::size_t len);
inline std::string Md5Hex(std::string_view s) { return Md5Hex(s.data(), s.size()); }
std::string ToLowerHex(const std::uint8_t* p, std::size_t n);

}  // namespace quillet
