/*
 * Turns colour text into a number and that number into an opaque pixel. The text is lowercased and
 * trimmed, looked up in a fixed table, and only then read as a number, so a name wins. ColorToArgb
 * works apart from this and reorders the bytes.
 */
#include "colornames.h"

#include <climits>
#include <string>

#include "log.h"
#include "text.h"

namespace plat {
namespace {

struct Named {
  std::string_view name;
  std::int32_t color;
};

constexpr Named kNames[] = {
    {"clblack", 0x000000},     {"clmaroon", 0x000080},     {"clgreen", 0x008000},  {"clolive", 0x008080},
    {"clnavy", 0x800000},      {"clpurple", 0x800080},     {"clteal", 0x808000},   {"clgray", 0x808080},
    {"clsilver", 0xC0C0C0},    {"clred", 0x0000FF},        {"cllime", 0x00FF00},   {"clyellow", 0x00FFFF},
    {"clblue", 0xFF0000},      {"clfuchsia", 0xFF00FF},    {"claqua", 0xFFFF00},   {"clwhite", 0xFFFFFF},
    {"clltgray", 0xC0C0C0},    {"cldkgray", 0x808080},     {"clmoneygreen", 0xC0DCC0},
    {"clskyblue", 0xF0CAA6},   {"clcream", 0xF0FBFF},      {"clmedgray", 0xA4A0A0},
};

bool ParseInt32(std::string_view s, std::int32_t& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  bool negative = false;
  // The sign comes before the base prefix: "-$10" gives -16, while "$-10" is refused.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // Catches empty text, a lone sign and a lone "$"; a bare "0x" fails later, on its "x".
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checked after each digit, so v never exceeds 32 bits before the next multiplication and
    // cannot overflow.
    if (v > 0xFFFFFFFFLL) return false;
  }
  // hexadecimal spells the 32 bits; decimal must fit the signed range
  if (base == 10) {
    if (negative ? v > 0x80000000LL : v > INT_MAX) return false;
    out = static_cast<std::int32_t>(negative ? -v : v);
    return true;
  }
  const auto bits = static_cast<std::uint32_t>(v);
  // "$FFFFFFFF" and "-1" both give -1.
  out = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

}  // namespace

std::int32_t StringToColor(std::string_view text) {
  const std::string lower = AsciiLower(text);
  std::string_view t = lower;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // The table's names must be lowercase, since the text was lowered first.
  for (const Named& n : kNames)
    if (n.name == t) return n.color;
  std::int32_t v = 0;
  if (ParseInt32(t, v)) return v;
  // The log gets at most 64 bytes, with control characters replaced so that it stays one line.
  std::string shown(text.substr(0, 64));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  LogLine("StringToColor: \"" + shown + "\" is no colour; black taken");
  return 0;
}

std::uint32_t ColorToArgb(std::int32_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  // Swaps red and blue: 0xF0CAA6 becomes 0xFFA6CAF0.
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

}  // namespace plat
