/*
 * Keeps a settings file in memory as a list of lines, each holding its text beside the section,
 * key and value read from it. Loading passes the lines through Parse, the readers go through Find
 * and convert the string they get, and the writers replace or insert a line. Nothing reaches the
 * disk until Save joins the texts again. Text and parsed fields must agree, which is why changed
 * lines go through Parse too.
 */
#include "inifile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "path.h"
#include "text.h"

namespace plat {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) { return AsciiLower(a) == AsciiLower(b); }

std::optional<long long> ParseNumber(std::string_view s) {
  s = Trim(s);
  bool negative = false;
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
  if (s.empty()) return std::nullopt;
  unsigned long long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Checked before multiplying, so v stays within LLONG_MAX and the negation at the end cannot
    // overflow. With v at 922337203685477580 in base 10, a next digit of 7 still fits and an 8 is
    // refused.
    if (v > (static_cast<unsigned long long>(LLONG_MAX) - static_cast<unsigned>(d)) / base)
      return std::nullopt;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  const auto n = static_cast<long long>(v);
  return negative ? -n : n;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::ifstream f(path_, std::ios::binary);
  if (!f) return;
  std::string text;
  bool first = true;
  while (std::getline(f, text)) {
    // getline removes only the LF, so a CR is taken off here. The first line alone decides the
    // ending Save gives to the whole file.
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
      if (first) crlf_ = true;
    }
    first = false;
    lines_.push_back(Parse(std::move(text)));
  }
}

IniFile::Line IniFile::Parse(std::string text) {
  Line l;
  const std::string_view t = Trim(text);
  if (t.size() >= 2 && t.front() == '[') {
    const auto close = t.find(']');
    if (close != std::string_view::npos) l.section = std::string(Trim(t.substr(1, close - 1)));
  } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
    const auto eq = t.find('=');
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c"; a line that starts
    // with '=' gets no key and is kept as plain text.
    if (eq != std::string_view::npos && eq > 0) {
      l.key = std::string(Trim(t.substr(0, eq)));
      l.value = std::string(Trim(t.substr(eq + 1)));
    }
  }
  // Moved last, because t views this string while the fields are copied out of it.
  l.text = std::move(text);
  return l;
}

// A repeated header of the same name turns inside on again, so a key absent from the first block
// is still found in a later one. Lines before the first header cannot match.
std::size_t IniFile::Find(std::string_view section, std::string_view key) const {
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (!l.section.empty()) {
      inside = SameName(l.section, section);
    } else if (inside && !l.key.empty() && SameName(l.key, key)) {
      return i;
    }
  }
  return std::string::npos;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  const std::size_t i = Find(section, key);
  if (i == std::string::npos) return std::nullopt;
  return lines_[i].value;
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key,
                               long long fallback) const {
  const auto s = ReadString(section, key);
  if (!s) return fallback;
  return ParseNumber(*s).value_or(fallback);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
  const auto s = ReadString(section, key);
  if (!s) return fallback;
  std::string_view t = Trim(*s);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty() || t[0] == '+') return fallback;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return fallback;
  return v;
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return false;
  return WriteString(section, key, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The explicit lengths keep the zero byte in each set; a view built from the literal alone would
  // end before it.
  constexpr std::string_view kBreaks("\r\n\0", 3);
  constexpr std::string_view kKeyStops("=\r\n\0", 4);
  constexpr std::string_view kSectionStops("]\r\n\0", 4);
  const std::string_view k = Trim(key);
  if (k.empty() || k.front() == '[' || k.front() == ';' || k.front() == '#' || Trim(section).empty() ||
      key.find_first_of(kKeyStops) != std::string_view::npos ||
      section.find_first_of(kSectionStops) != std::string_view::npos ||
      value.find_first_of(kBreaks) != std::string_view::npos)
    return false;
  std::string entry = std::string(Trim(key)) + "=" + std::string(value);
  const std::size_t found = Find(section, key);
  if (found != std::string::npos) {
    lines_[found] = Parse(std::move(entry));
    return true;
  }
  // After the last entry of the first such section, or a new section.
  bool inside = false;
  std::size_t insert_at = std::string::npos;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (!l.section.empty()) {
      if (inside) break;
      inside = SameName(l.section, section);
      if (inside) insert_at = i + 1;
    } else if (inside && !Trim(l.text).empty()) {
      // Comments advance the position as entries do, blank lines do not. With a header at 0, "a=1"
      // at 1 and a blank line at 2, the new entry goes in at 2 and the blank moves below it.
      insert_at = i + 1;
    }
  }
  if (insert_at == std::string::npos) {
    lines_.push_back(Parse("[" + std::string(Trim(section)) + "]"));
    insert_at = lines_.size();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), Parse(std::move(entry)));
  return true;
}

int IniFile::Save() const {
  std::string body;
  const char* eol = crlf_ ? "\r\n" : "\n";
  // Each line gets an ending, so a last line that had none gains one.
  for (const Line& l : lines_) body += l.text + eol;

  // The old file's permissions stay; a new file gets the usual ones.
  return ReplaceFile(path_, body);
}

}  // namespace plat
