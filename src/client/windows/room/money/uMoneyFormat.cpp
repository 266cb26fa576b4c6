/*
 * Turns doubles and OLE dates into text and typed text back into a double. Numbers go through
 * std::to_chars and std::from_chars, which ignore the locale; dates must pass OnCalendar before
 * they are decoded. Input that cannot be converted gives an empty string or nullopt.
 */
#include "uMoneyFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "clock.h"
#include "text.h"

namespace moneyfmt {

namespace {

// OLE day numbers of 0100-01-01 and of the day after 9999-12-31.
constexpr double kFirstDay = -657434.0;
// An exclusive bound: 2958465.75, 18:00 on 9999-12-31, still passes.
constexpr double kPastLastDay = 2958466.0;

UnicodeString Ascii(const char* b, const char* e) { return UnicodeString(b, e); }

}  // namespace

UnicodeString Fixed(double v, int Digits) {
  if (!std::isfinite(v)) return {};
  // The largest double has 309 digits before the point. If Digits asks for more than the buffer
  // holds, to_chars reports an error and the text is empty.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, Digits);
  if (r.ec != std::errc()) return {};
  return Ascii(buf, r.ptr);
}

UnicodeString General(double v) {
  if (!std::isfinite(v)) return {};
  char buf[64];
  // For 100000 this writes 1e+05, which the second conversion replaces with 100000; 0.5 stays as
  // written here.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // Whole numbers up to 15 digits in plain notation (the shortest form
  // would write 1e+15 style exponents for some).
  if (std::fabs(v) < 1e15 && v == std::trunc(v))
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
  return Ascii(buf, r.ptr);
}

std::optional<double> ParseAmount(const UnicodeString& Text) {
  std::string s;
  for (char16_t c : Text) {
    // Tested before the narrowing cast, which could turn a wide character into an unrelated ASCII
    // one.
    if (c > 0x7F) return std::nullopt;
    s += static_cast<char>(c);
  }
  // Surrounding blanks are forgiven, nothing else.
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  // std::from_chars accepts a leading minus but no plus, so a plus is stepped over.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto r = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
  // The end test refuses leftovers: "1.2.3" stops after 1.2 and gives nothing.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool OnCalendar(double Date) { return std::isfinite(Date) && Date >= kFirstDay && Date < kPastLastDay; }

UnicodeString ShortDate(double Date) {
  if (!OnCalendar(Date)) return {};
  const plat::DateTimeParts p = plat::DecodeOleDate(Date);
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%d-%d-%d", p.year, p.month, p.day);
  return Ascii(buf, buf + n);
}

UnicodeString DayBefore(double Today) {
  // The first day of the calendar passes the first test but has no day before it, hence the
  // second.
  if (!OnCalendar(Today) || !OnCalendar(Today - 1)) return {};
  // The time of day is dropped first: 45000.75 becomes 44999, written as (2023-03-14).
  const plat::DateTimeParts p = plat::DecodeOleDate(std::floor(Today) - 1);
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "(%04d-%02d-%02d)", p.year, p.month, p.day);
  return Ascii(buf, buf + n);
}

UnicodeString HourMinute(double Date) {
  if (!OnCalendar(Date)) return {};
  const plat::DateTimeParts p = plat::DecodeOleDate(Date);
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
  return Ascii(buf, buf + n);
}

}  // namespace moneyfmt
