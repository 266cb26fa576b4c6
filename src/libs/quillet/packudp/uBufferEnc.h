// Datagram scrambler: XOR with a 128-byte key table from a seed-derived start,
// followed by four swap passes whose steps come from the seed's bytes. Both
// ends of a packet-UDP conversation must hold the same key table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The key table, kept twice in a row so that the 128 key bytes starting at
// any index are contiguous (the XOR pass then runs over whole words).
class TBufferEncKey {
 public:
  static constexpr int kSize = 128;

  // Parses a key text: 256 hexadecimal digits, one pair per table byte.
  // Returns false (and leaves the key untouched) on any other text.
  [[nodiscard]] bool SetKeyText(std::string_view text);
  // The key text, 256 upper-case hexadecimal digits.
  std::string KeyText() const;

  std::uint8_t At(int i) const { return twice_[i]; }
  const std::uint8_t* From(int j0) const { return twice_ + j0; }

  // The key every endpoint uses unless the setting says otherwise: the
  // environment variable DUNSO_SCRAMBLER_KEY (256 hex digits) or the
  // built-in default. Read once per process.
  static const TBufferEncKey& Default();
  static std::string_view BuiltInKeyText();

 private:
  std::uint8_t twice_[2 * kSize] = {};
};

// Scrambles or unscrambles Len bytes in place. Nothing happens for Len <= 0.
void BufferEncode(const TBufferEncKey& key, std::uint32_t seed, std::uint8_t* buf, std::int32_t len);
void BufferDecode(const TBufferEncKey& key, std::uint32_t seed, std::uint8_t* buf, std::int32_t len);

#include "uQuillet_Intf.h"

// The scrambler object handed out by the library.
class TBufferEnc : public TIntfImpl<Iv4BufferEnc> {
 public:
  TBufferEnc() : key_(TBufferEncKey::Default()) {}
  // Both texts are the key text of the table (257 bytes with the zero).
  void GetKeyTextA(char* Dest) override;
  void GetKeyTextB(char* Dest) override;
  void Encode(Cardinal Seed, void* Buf, Integer Len) override;
  void Decode(Cardinal Seed, void* Buf, Integer Len) override;

 private:
  const TBufferEncKey& key_;
};
