// Request records of the hall and room clients: a zeroed byte record of a
// fixed size, written little-endian at given offsets. Every write is
// bounds-checked against the record; a write past the end is a programming
// error and throws.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "types.h"

class TNetRecord {
 public:
  explicit TNetRecord(std::size_t Size) : FBytes(Size, 0) {}

  void U8(std::size_t At, std::uint8_t V) { Room(At, 1)[0] = V; }
  void U16(std::size_t At, std::uint16_t V) {
    Byte* p = Room(At, 2);
    p[0] = static_cast<Byte>(V);
    p[1] = static_cast<Byte>(V >> 8);
  }
  void U32(std::size_t At, std::uint32_t V) {
    Byte* p = Room(At, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(V >> (8 * i));
  }
  void F64(std::size_t At, double V) {
    std::uint64_t bits;
    std::memcpy(&bits, &V, 8);
    Byte* p = Room(At, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<Byte>(bits >> (8 * i));
  }
  void Bytes(std::size_t At, const void* Src, std::size_t Len) {
    if (Len) std::memcpy(Room(At, Len), Src, Len);
  }
  // string[Cap]: a length byte, then Cap bytes. The caller cuts the text on
  // a character boundary first; anything longer is cut here to Cap bytes.
  void ShortStr(std::size_t At, std::size_t Cap, std::string_view S) {
    if (S.size() > Cap) S = S.substr(0, Cap);
    Byte* p = Room(At, Cap + 1);
    p[0] = static_cast<Byte>(S.size());
    if (!S.empty()) std::memcpy(p + 1, S.data(), S.size());
  }
  // UTF-16 code units, little-endian, no length and no terminator.
  void Utf16(std::size_t At, std::u16string_view S) {
    Byte* p = Room(At, S.size() * 2);
    for (std::size_t i = 0; i < S.size(); ++i) {
      p[2 * i] = static_cast<Byte>(S[i]);
      p[2 * i + 1] = static_cast<Byte>(S[i] >> 8);
    }
  }

  const Byte* Data() const { return FBytes.data(); }
  Integer Size() const { return static_cast<Integer>(FBytes.size()); }

 private:
  Byte* Room(std::size_t At, std::size_t Len) {
    if (At > FBytes.size() || Len > FBytes.size() - At)
      throw std::out_of_range("request field outside its record");
    return FBytes.data() + At;
  }
  std::vector<Byte> FBytes;
};
