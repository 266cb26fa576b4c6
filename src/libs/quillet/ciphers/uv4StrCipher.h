// The string scrambler of the function object and its byte-hex text.
//
// The scrambler carries short texts such as the gift-effect player's command
// line: every program and library that scrambles or unscrambles uses these
// routines, so the key schedule below must never change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// Key step after each character: K := (v + K) * kScrambleMul + kScrambleAdd
// (mod 65,536).
constexpr std::uint16_t kScrambleMul = 0xA3C5;
constexpr std::uint16_t kScrambleAdd = 0x3B17;

// Each byte as two upper-case hexadecimal digits, high nibble first.
std::string HexEncodeUpper(std::string_view bytes);
// Two characters per byte; a character c counts as c - 48 for '0'...'9' and
// c - 55 otherwise, so only '0'-'9' and 'A'-'F' decode correctly. An odd
// trailing character is ignored: floor(L / 2) bytes.
std::string HexDecodeLoose(std::string_view text);

// Scrambler then byte-hex: 2 * text.size() upper-case digits.
std::string StringEncrypt(std::string_view text, std::uint16_t key);
// Byte-hex decode then the inverse scrambler; cut at the first zero byte.
std::string StringDecrypt(std::string_view hex, std::uint16_t key);

}  // namespace quillet
