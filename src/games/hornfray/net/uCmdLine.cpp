/*
 * Turns the single launch argument into a server address, a user id and a password, and offers a
 * separate check of its shape. Both functions peel three fields off the front at '|' and leave the
 * remainder as the password. The parser never reports an error, so a caller that must tell a bad
 * field from a real 0 has to ask the check as well.
 */
#include "uCmdLine.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "text.h"

namespace {

// A whole decimal number of the given type, 0 when the field is anything
// else (empty, other characters, out of range).
template <class T>
T Number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
  return v;
}

}  // namespace

TGameCmdLine ParseGameCmdLine(std::string_view Arg) {
  std::string_view field[3];
  for (std::string_view& f : field) {
    const auto bar = Arg.find('|');
    f = Arg.substr(0, bar);
    Arg = bar == std::string_view::npos ? std::string_view() : Arg.substr(bar + 1);
  }
  TGameCmdLine c;
  // Parsed as 64 bits and then narrowed, so an unsigned value above 2147483647 still fits:
  // 4294967295 gives 0xFFFFFFFF.
  c.ServerIP = static_cast<Cardinal>(Number<std::int64_t>(field[0]));
  c.UserID = static_cast<Cardinal>(Number<std::int32_t>(field[2]));
  c.Password = plat::FromUtf8(Arg);
  return c;
}

bool IsGameCmdLine(std::string_view Arg) {
  const auto digits = [](std::string_view f) {
    // At most 10 digits, so the stoull calls below can neither overflow nor throw.
    if (f.empty() || f.size() > 10) return false;
    for (const char c : f)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::string_view field[3];
  for (std::string_view& f : field) {
    const auto bar = Arg.find('|');
    if (bar == std::string_view::npos) return false;
    f = Arg.substr(0, bar);
    Arg = Arg.substr(bar + 1);
  }
  return digits(field[0]) && std::stoull(std::string(field[0])) <= 0xFFFFFFFFull && digits(field[2]) &&
         std::stoull(std::string(field[2])) <= 0x7FFFFFFFull;
}
