// Building packets by hand for the tests that push them through a scripted
// peer: a little-endian 32-bit field written into a packet, and the packet
// as the lowercase hex the peers' control lines take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wirebytes {

inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::string Hex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (std::uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

}  // namespace wirebytes
