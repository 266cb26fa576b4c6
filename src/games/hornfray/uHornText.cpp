/*
 * Moves text and numbers between scene objects and the strings the windows work with. The object
 * helpers find the kind of object by dynamic_cast; a number object is read through GeneralText and
 * written through ParseAmount. Both parsers go through Trimmed, which leaves plain ASCII to scan,
 * and report bad input as nullopt instead of a default. Finite numbers are formatted as ASCII
 * first and converted to a UnicodeString at the end.
 */
#include "uHornText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "text.h"
#include "vg_control.h"
#include "vg_objects.h"
#include "vg_v4num.h"

namespace horntext {

UnicodeString GetObjText(const TvgVisualObject* Obj) {
  if (!Obj) return {};
  if (auto* t = dynamic_cast<const TvgText*>(Obj)) return t->Text();
  if (auto* c = dynamic_cast<const IvgTextControl*>(Obj)) return c->GetText();
  if (auto* n = dynamic_cast<const TvgNum*>(Obj)) return GeneralText(n->Value());
  return {};
}

void SetObjText(TvgVisualObject* Obj, const UnicodeString& Value) {
  if (!Obj) return;
  if (auto* t = dynamic_cast<TvgText*>(Obj)) {
    t->SetText(Value);
  } else if (auto* c = dynamic_cast<IvgTextControl*>(Obj)) {
    c->SetText(Value);
  } else if (auto* n = dynamic_cast<TvgNum*>(Obj)) {
    n->SetValue(ParseAmount(Value).value_or(0));
  }
}

void SetObjNumber(TvgVisualObject* Obj, double Value) {
  // A number object gets the double itself, so it does not lose digits by a detour through
  // 15-digit text.
  if (auto* n = dynamic_cast<TvgNum*>(Obj)) {
    n->SetValue(Value);
    return;
  }
  SetObjText(Obj, GeneralText(Value));
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// The text between the blanks around it, when it is all ASCII.
std::optional<std::string> Trimmed(std::u16string_view Text) {
  std::size_t b = 0, e = Text.size();
  while (b < e && IsBlank(Text[b])) ++b;
  while (e > b && IsBlank(Text[e - 1])) --e;
  std::string s;
  s.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) {
    // Full-width digits and other non-ASCII characters make the whole text no number, and the
    // narrowing cast below loses nothing.
    if (Text[i] > 0x7F) return std::nullopt;
    s += static_cast<char>(Text[i]);
  }
  return s;
}

}  // namespace

std::optional<double> ParseAmount(std::u16string_view Text) {
  const auto t = Trimmed(Text);
  if (!t) return std::nullopt;
  std::string s = *t;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0, fraction = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fraction;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "", "-" and "."
  // fail. The access to s[0] below relies on this check.
  if (i != s.size() || digits + fraction == 0) return std::nullopt;
  // from_chars takes no leading '+'.
  if (s[0] == '+') s.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Integer> ParseCount(std::u16string_view Text) {
  const auto t = Trimmed(Text);
  if (!t || t->empty() || t->size() > 10) return std::nullopt;
  const std::string& s = *t;
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // Nine digits keep v at 999999999 or less, so the loop cannot overflow a 32-bit integer.
  if (i == s.size() || s.size() - i > 9) return std::nullopt;
  Integer v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    v = v * 10 + (s[k] - '0');
  }
  return s[0] == '-' ? -v : v;
}

UnicodeString GeneralText(double Value) {
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value > 0 ? u"INF" : u"-INF";
  char buf[64];
  const double a = std::fabs(Value);
  std::string s;
  // Zero has no logarithm and stays in the fixed branch. Precision 14 gives 15 significant digits,
  // so 1.5e20 is cut from "1.50000000000000e+20" to "1.5e+20".
  if (a != 0 && (a < 1e-5 || a >= 1e15)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
    std::string m(buf, r.ptr);
    const std::size_t e = m.find('e');
    std::string x = m.substr(e);
    m.resize(e);
    while (m.back() == '0') m.pop_back();
    if (m.back() == '.') m.pop_back();
    s = m + x;
  } else {
    // Fixed notation with 15 significant digits, trailing zeros dropped.
    const int exp10 = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
    // For 1234.5 exp10 is 3, so 11 places are written and the zeros then dropped; for 0.25 it is
    // -1 and 15 places are written.
    const int places = exp10 >= 14 ? 0 : 14 - exp10;
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, places);
    s.assign(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  }
  // Negative zero loses its decimals above and would otherwise show its sign.
  if (s == "-0") s = "0";
  return plat::FromUtf8(s);
}

UnicodeString Fixed0(double Value) {
  // The largest double has 309 digits before the point, so 400 bytes hold any value.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", Value);
  return plat::FromUtf8(buf);
}

UnicodeString Fixed12(double Value) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%12.0f", Value);
  return plat::FromUtf8(buf);
}

UnicodeString IntText(long long Value) { return plat::FromUtf8(std::to_string(Value)); }

UnicodeString HtmlFromAnsi(const AnsiString& Text) { return HtmlText(plat::FromAnsi(Text)); }

}  // namespace horntext
