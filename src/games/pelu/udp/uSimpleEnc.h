// Scrambler of the lamp-wheel datagrams: the datagram scrambler's routine
// with the lamp-wheel key table, which both ends of a conversation share.
// The table is read once at creation and only read afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "types.h"
#include "uBufferEnc.h"

class TSimpleEnc {
 public:
  // The built-in key table, or the setting PELU_LAMP_KEY (256 hexadecimal
  // digits) when it is set and valid.
  TSimpleEnc();
  // A table of the caller's (tests).
  explicit TSimpleEnc(const TBufferEncKey& Key) : key_(Key) {}

  static std::string_view BuiltInKeyText();
  // Replaces the table from a key text; false (table kept) for anything but
  // 256 hexadecimal digits.
  [[nodiscard]] bool SetKeyHex(std::string_view Text) { return key_.SetKeyText(Text); }
  std::string KeyHex() const { return key_.KeyText(); }

  // In place; nothing for Len <= 0.
  void Encode(std::uint32_t Seed, void* Buf, Integer Len) const;
  void Decode(std::uint32_t Seed, void* Buf, Integer Len) const;

 private:
  TBufferEncKey key_;
};
