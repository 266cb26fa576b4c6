#include "text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>
#include <type_traits>

namespace plat {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD on error.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int n;
  char32_t c;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < n; ++k, ++j) {
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
      i = j;
      return kReplacement;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  i = j;
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

// One iconv descriptor per thread and direction: descriptors carry state
// and must not be shared between threads.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts one unit at a time on failure so that unmappable characters
  // can be replaced without losing the rest of the text.
  template <class OutT, class InT>
  void Run(const InT* in, std::size_t in_units, std::basic_string<OutT>& out, OutT unmappable,
           std::size_t fallback_units) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
    std::size_t src_left = in_units * sizeof(InT);
    char buf[4096];
    while (src_left > 0) {
      char* dst = buf;
      std::size_t dst_left = sizeof(buf);
      const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      Append(out, buf, dst);
      if (r == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace the offending unit(s) and go on.
        out += unmappable;
        const std::size_t skip = std::min(src_left, fallback_units * sizeof(InT));
        src += skip;
        src_left -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    char* dst = buf;
    std::size_t dst_left = sizeof(buf);
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    Append(out, buf, dst);
  }

 private:
  template <class OutT>
  static void Append(std::basic_string<OutT>& out, const char* b, const char* e) {
    const auto* p = reinterpret_cast<const OutT*>(b);
    out.append(p, static_cast<std::size_t>(e - b) / sizeof(OutT));
  }
  iconv_t cd_;
};

// Converters cost an open each, so a few are kept for reuse. They are not
// kept per thread: thread-local objects with destructors would keep a
// library that converts text on its host's threads from being unloaded.
class IconvPool {
 public:
  IconvPool(const char* to, const char* from) : to_(to), from_(from) {}

  template <class OutT, class InT>
  void Run(const InT* in, std::size_t in_units, std::basic_string<OutT>& out, OutT unmappable,
           std::size_t fallback_units) {
    std::unique_ptr<Iconv> cd;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!free_.empty()) {
        cd = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (!cd) cd = std::make_unique<Iconv>(to_, from_);
    cd->Run(in, in_units, out, unmappable, fallback_units);
    std::lock_guard<std::mutex> g(lock_);
    if (free_.size() < kKept) free_.push_back(std::move(cd));
  }

 private:
  static constexpr std::size_t kKept = 8;  // as many as threads convert at once
  const char* to_;
  const char* from_;
  std::mutex lock_;
  std::vector<std::unique_ptr<Iconv>> free_;
};

IconvPool& ToCp936() {
  static IconvPool pool("CP936", "UTF-16LE");
  return pool;
}
IconvPool& FromCp936() {
  static IconvPool pool("UTF-16LE", "CP936");
  return pool;
}

// Text of ASCII alone reads the same in UTF-8, UTF-16 and the code page;
// most names and numbers are such text.
template <class C>
bool IsAscii(std::basic_string_view<C> s) {
  for (C c : s)
    if (static_cast<std::make_unsigned_t<C>>(c) >= 0x80) return false;
  return true;
}

}  // namespace

namespace {

// The bytes of one code point.
std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes the code point at p; returns the end.
char* PutUtf8(char* p, char32_t c) {
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

// The code point at s[i], i moved past it: a pair is one code point, a
// lone surrogate U+FFFD.
char32_t NextCodePoint(std::u16string_view s, std::size_t& i) {
  const char32_t c = s[i++];
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return kReplacement;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  char buf[4];
  out.append(buf, PutUtf8(buf, c));
}

Utf8String ToUtf8(std::u16string_view s) {
  if (IsAscii(s)) return Utf8String(s.begin(), s.end());
  // The exact length first: long lines (a gift line names its picture once
  // per unit) get one buffer of their size, written without checks.
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) n += Utf8Length(NextCodePoint(s, i));
  std::string out(n, '\0');
  char* p = out.data();
  for (std::size_t i = 0; i < s.size();) p = PutUtf8(p, NextCodePoint(s, i));
  return out;
}

UnicodeString FromUtf8(std::string_view s) {
  if (IsAscii(s)) return UnicodeString(s.begin(), s.end());
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) AppendUtf16(out, NextUtf8(s, i));
  return out;
}

Utf8String RepairUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    if (NextUtf8(s, i) == kReplacement && s.substr(at, i - at) != "\xEF\xBF\xBD")
      AppendUtf8(out, kReplacement);
    else
      out.append(s.substr(at, i - at));
  }
  return out;
}

AnsiString ToAnsi(std::u16string_view s) {
  if (IsAscii(s)) return AnsiString(s.begin(), s.end());
  std::string out;
  out.reserve(s.size() * 2);
  std::size_t start = 0;
  // Surrogate pairs are outside the code page; iconv would consume them as
  // a unit, so walk them ourselves to keep one '?' per character.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    const bool end = i == s.size();
    const bool hi = !end && s[i] >= 0xD800 && s[i] <= 0xDFFF;
    if (end || hi) {
      if (i > start) ToCp936().Run<char>(s.data() + start, i - start, out, '?', 1);
      if (hi) {
        out += '?';
        if (s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
      }
      start = i + 1;
    }
  }
  return out;
}

UnicodeString FromAnsi(std::string_view s) {
  if (IsAscii(s)) return UnicodeString(s.begin(), s.end());
  std::u16string out;
  out.reserve(s.size());
  FromCp936().Run<char16_t>(s.data(), s.size(), out, kReplacement, 1);
  return out;
}

Utf8String AnsiToUtf8(std::string_view s) { return ToUtf8(FromAnsi(s)); }
AnsiString Utf8ToAnsi(std::string_view s) { return ToAnsi(FromUtf8(s)); }

std::string_view CutAnsi(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  // In code page 936 a byte of 0x81..0xFE starts a two-byte character.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) ? 2 : 1;
    if (i + len > max_bytes) break;
    i += len;
  }
  return s.substr(0, i);
}

std::string_view CutUtf8(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t i = max_bytes;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return s.substr(0, i);
}

std::u16string_view CutUtf16(std::u16string_view s, std::size_t max_units) {
  if (s.size() <= max_units) return s;
  std::size_t n = max_units;
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return s.substr(0, n);
}

std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace plat
