// CRC-32 over the reflected polynomial 0xEDB88320.
//
// Crc32Update advances a raw CRC register; the standard CRC-32 starts the
// register at 0xFFFFFFFF and complements the result, while the buffer CRC of
// the checksum object starts at 8 and keeps the register as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

// Advances the register over len bytes (fastest variant for this CPU).
std::uint32_t Crc32Update(std::uint32_t reg, const void* buf, std::size_t len);
// Table-driven variant, kept as the reference for the fast paths.
std::uint32_t Crc32UpdatePortable(std::uint32_t reg, const void* buf, std::size_t len);
// True when Crc32Update uses the carry-less multiply path on this machine.
bool Crc32HasClmul();

// Standard CRC-32 (the value zlib, zip and Ethernet use).
inline std::uint32_t Crc32Standard(const void* buf, std::size_t len) {
  return ~Crc32Update(0xFFFFFFFFu, buf, len);
}

// The 256-entry byte table (entry i: i shifted right eight times, XOR-ed
// with the polynomial whenever a 1 bit falls out).
const std::uint32_t* Crc32Table();

}  // namespace quillet
