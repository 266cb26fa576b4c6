#include "uv4StrCipher.h"

namespace quillet {
namespace {

// In unsigned arithmetic: the product passes the range of int (which would
// be undefined), and only its low 16 bits count.
inline std::uint16_t NextKey(std::uint16_t key, std::uint8_t v) {
  return static_cast<std::uint16_t>((std::uint32_t{v} + key) * kScrambleMul + kScrambleAdd);
}

inline std::uint8_t HexValue(char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  return static_cast<std::uint8_t>(c <= '9' && c >= '0' ? c - 48 : c - 55);
}

}  // namespace

std::string HexEncodeUpper(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

std::string HexDecodeLoose(std::string_view text) {
  std::string out(text.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
  return out;
}

std::string StringEncrypt(std::string_view text, std::uint16_t key) {
  std::string scrambled(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    const auto h = static_cast<std::uint8_t>(key >> 8);
    const auto x = static_cast<std::uint8_t>(c ^ h);
    // A character equal to the key byte would scramble to zero and cut the
    // text short: it goes through unchanged instead.
    if (x == 0) {
      scrambled[i] = static_cast<char>(c);
      key = NextKey(key, 0);
    } else {
      scrambled[i] = static_cast<char>(x);
      key = NextKey(key, x);
    }
  }
  return HexEncodeUpper(scrambled);
}

std::string StringDecrypt(std::string_view hex, std::uint16_t key) {
  std::string bytes = HexDecodeLoose(hex);
  for (auto& ch : bytes) {
    const auto c = static_cast<std::uint8_t>(ch);
    const auto h = static_cast<std::uint8_t>(key >> 8);
    if (c == h) {
      key = NextKey(key, 0);
    } else {
      ch = static_cast<char>(c ^ h);
      key = NextKey(key, c);
    }
  }
  const auto zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

}  // namespace quillet
