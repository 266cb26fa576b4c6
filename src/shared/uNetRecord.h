// Wire records of the network clients. TNetRecord builds a request: a
// zeroed byte record of a fixed size, written little-endian at given
// offsets; every write is bounds-checked against the record, and a write
// past the end is a programming error and throws. TNetReader reads a
// received message: every read is checked against the bytes actually
// received, and a field outside them reads as zero (or empty text), so a
// reader never touches memory beyond the message.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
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

class TNetReader {
 public:
  TNetReader(const void* Buf, std::size_t Size)
      : FBytes(static_cast<const Byte*>(Buf)), FSize(Buf ? Size : 0) {}

  std::size_t Size() const { return FSize; }
  // True when Len bytes from At lie inside the message (no overflow).
  bool Has(std::size_t At, std::size_t Len) const { return At <= FSize && Len <= FSize - At; }

  std::uint8_t U8(std::size_t At) const { return Has(At, 1) ? FBytes[At] : 0; }
  std::uint16_t U16(std::size_t At) const { return static_cast<std::uint16_t>(Le(At, 2)); }
  std::uint32_t U32(std::size_t At) const { return static_cast<std::uint32_t>(Le(At, 4)); }
  std::int32_t I32(std::size_t At) const { return static_cast<std::int32_t>(U32(At)); }
  double F64(std::size_t At) const {
    const std::uint64_t bits = Le(At, 8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  float F32(std::size_t At) const {
    const auto bits = static_cast<std::uint32_t>(Le(At, 4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  // string[Cap]: the length byte clamped to Cap and to the message end.
  std::string ShortStr(std::size_t At, std::size_t Cap) const {
    if (!Has(At, 1)) return {};
    std::size_t n = std::min<std::size_t>(FBytes[At], Cap);
    n = std::min(n, FSize - At - 1);
    return std::string(reinterpret_cast<const char*>(FBytes + At + 1), n);
  }
  // Len raw bytes, cut at the message end.
  std::string Bytes(std::size_t At, std::size_t Len) const {
    if (At >= FSize) return {};
    Len = std::min(Len, FSize - At);
    return std::string(reinterpret_cast<const char*>(FBytes + At), Len);
  }

 private:
  std::uint64_t Le(std::size_t At, std::size_t Len) const {
    if (!Has(At, Len)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < Len; ++i) v |= static_cast<std::uint64_t>(FBytes[At + i]) << (8 * i);
    return v;
  }
  const Byte* FBytes;
  std::size_t FSize;
};
