// Grammar of object text (blanks, tabs and line breaks separate tokens):
//
//   object     = ("object" | "inherited" | "inline") [name ":"] class ["[" int "]"]
//                { property } { object } "end"
//   property   = path "=" value
//   path       = ident { "." ident }
//   value      = number | string | ident { "." ident } | set | list | binary
//              | collection
//   number     = ["-" | "+"] digits ["." digits] [("e" | "E") ["-" | "+"] digits]
//              | ["-"] "$" hexdigits
//   string     = piece { piece | "+" piece }
//   piece      = "'" { char | "''" } "'"     a doubled quote stands for one
//              | "#" digits | "#$" hexdigits  one UTF-16 code unit
//   set        = "[" [ident { "," ident }] "]"
//   list       = "(" { value } ")"
//   binary     = "{" { hexdigit pair, blanks between pairs allowed } "}"
//   collection = "<" { "item" ["[" int "]"] { property } "end" } ">"
//
// Keywords and identifiers are ASCII and compared without regard to case.
// Characters inside quotes are code page 936 bytes, or UTF-8 when the text
// starts with a UTF-8 byte-order mark. A number with a point or an exponent
// is a float, any other an integer. The writer puts every string piece of
// more than 64 characters on a new line joined by "+", and binary data in
// lines of 32 bytes.
#include "vg_objtext.h"

#include <charconv>
#include <cmath>

#include "text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The -1 doubles as the test for "not a hex digit", so callers check the sign before they use the
// value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Thrown by Reader::Fail to leave any depth of recursion at once, and caught in vgReadObjectText.
// Offset counts in the text the Reader was given, which is after a removed byte-order mark.
struct Fault {
  TvgTextStatus Status;
  std::size_t Offset;
  std::string Message;
};

// Recursive descent over one cursor, pos_. Each method starts reading at the cursor and leaves it
// just past what it consumed; where a word must be seen before its role is known, the method saves
// pos_ and puts it back. The object views the text and refers to the limits without owning either,
// so both must outlive it.
class Reader {
 public:
  Reader(std::string_view text, bool utf8, const TvgTextLimits& limits)
      : s_(text), utf8_(utf8), lim_(limits) {}

  void ReadRoot(TvgTextObject& out) {
    SkipBlanks();
    const std::size_t at = pos_;
    const std::string kw = Ident();
    if (!IsObjectKeyword(kw)) Fail(TvgTextStatus::Syntax, at, "'object' expected");
    ReadObject(out, at, 1);
    SkipBlanks();
    if (pos_ != s_.size()) Fail(TvgTextStatus::Syntax, pos_, "text after the final 'end'");
  }

 private:
  // Being noreturn, it lets Value end on a failing branch without a return statement.
  [[noreturn]] void Fail(TvgTextStatus st, std::size_t at, std::string msg) {
    throw Fault{st, at, std::move(msg)};
  }

  bool AtEnd() const { return pos_ >= s_.size(); }
  // The '\0' at the end of the text matches no grammar character, so callers can compare without
  // an end check first. A NUL byte in the text looks the same, so code that must tell the two
  // apart asks AtEnd.
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(s_[pos_])) ++pos_;
  }

  void Expect(char c, const char* what) {
    SkipBlanks();
    if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, std::string(what) + " expected");
    if (s_[pos_] != c) Fail(TvgTextStatus::Syntax, pos_, std::string(what) + " expected");
    ++pos_;
  }

  std::string Ident() {
    SkipBlanks();
    if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "identifier expected");
    if (!IsIdentStart(s_[pos_])) Fail(TvgTextStatus::Syntax, pos_, "identifier expected");
    const std::size_t b = pos_;
    while (!AtEnd() && IsIdentChar(s_[pos_])) ++pos_;
    if (pos_ - b > 255) Fail(TvgTextStatus::TooLarge, b, "identifier too long");
    return std::string(s_.substr(b, pos_ - b));
  }

  std::string DottedIdent() {
    std::string r = Ident();
    // The point must follow the identifier directly, but Ident skips blanks after it: "Font. Name"
    // is read as Font.Name, while "Font .Name" stops at Font.
    while (Peek() == '.') {
      ++pos_;
      r += '.';
      r += Ident();
      if (r.size() > 1024) Fail(TvgTextStatus::TooLarge, pos_, "name too long");
    }
    return r;
  }

  static bool IsObjectKeyword(const std::string& kw) {
    return plat::EqualsNoCaseAscii(kw, "object") || plat::EqualsNoCaseAscii(kw, "inherited") ||
           plat::EqualsNoCaseAscii(kw, "inline");
  }

  // Nested objects and collection items share this counter, so MaxObjects bounds their sum over
  // the whole text, not the count in one parent.
  void CountObject(std::size_t at) {
    if (++objects_ > lim_.MaxObjects) Fail(TvgTextStatus::TooLarge, at, "too many objects");
  }

  // After the keyword.
  void ReadObject(TvgTextObject& out, std::size_t at, int depth) {
    // The root is at depth 1. With MaxDepth 64 an object at depth 64 still passes here, but its
    // property values would be at depth 65 and fail in Value.
    if (depth > lim_.MaxDepth) Fail(TvgTextStatus::TooDeep, at, "objects nested too deeply");
    CountObject(at);
    out.Offset = at;
    // The first identifier is a name or a class, and only the next token tells: "object A: TB" has
    // both, while "object TB" has a class and an empty name.
    std::string first = Ident();
    SkipBlanks();
    if (Peek() == ':') {
      ++pos_;
      out.Name = std::move(first);
      out.ClassName = Ident();
    } else {
      out.ClassName = std::move(first);
    }
    SkipBlanks();
    if (Peek() == '[') {  // creation order index of inherited forms; not used
      ++pos_;
      (void)Number();
      Expect(']', "']'");
    }
    for (;;) {
      SkipBlanks();
      const std::size_t lineAt = pos_;
      if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "'end' expected");
      const std::size_t save = pos_;
      const std::string word = Ident();
      // This test comes before the property case, so the word "end" closes the object whatever
      // follows it, and no property path can begin with it.
      if (plat::EqualsNoCaseAscii(word, "end")) return;
      // The keyword opens a nested object only when a blank follows it. "object.X = 1" and
      // "object=1" therefore go straight on to the property branch.
      if (IsObjectKeyword(word) && !AtEnd() && IsBlank(Peek())) {
        // "object = 1" sets a property of that name.
        const std::size_t afterWord = pos_;
        SkipBlanks();
        const bool isProperty = Peek() == '=';
        pos_ = afterWord;
        if (!isProperty) {
          out.Children.emplace_back();
          // The reference to the new child stays valid during the recursion, because the nested
          // call adds only to that child's own vectors and not to this one.
          ReadObject(out.Children.back(), lineAt, depth + 1);
          continue;
        }
      }
      // Properties come before children, the order WriteObject keeps too.
      if (!out.Children.empty()) Fail(TvgTextStatus::Syntax, lineAt, "property after a nested object");
      // Only the first identifier has been consumed, and Property must read the whole dotted path,
      // so the cursor goes back to its start.
      pos_ = save;
      if (out.Props.size() >= lim_.MaxProps) Fail(TvgTextStatus::TooLarge, lineAt, "too many properties");
      out.Props.push_back(Property(depth));
    }
  }

  TvgTextProp Property(int depth) {
    SkipBlanks();
    TvgTextProp p;
    p.Offset = pos_;
    p.Path = DottedIdent();
    Expect('=', "'='");
    // A value counts as one level below its object or collection. Lists and collections pass the
    // depth on, so mixed nesting is bounded by the one limit that also guards the call stack.
    p.Value = Value(depth + 1);
    return p;
  }

  // The first character alone decides the kind of value, so no branch needs to back up and try
  // another.
  TvgValue Value(int depth) {
    if (depth > lim_.MaxDepth) Fail(TvgTextStatus::TooDeep, pos_, "values nested too deeply");
    SkipBlanks();
    if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "value expected");
    const char c = s_[pos_];
    if (c == '\'' || c == '#') return TvgValue::OfString(String());
    if (IsDigit(c) || c == '-' || c == '+' || c == '$') return Number();
    if (IsIdentStart(c)) return TvgValue::OfIdent(DottedIdent());
    if (c == '[') return Set();
    if (c == '(') return List(depth);
    if (c == '{') return Binary();
    if (c == '<') return Collection(depth);
    Fail(TvgTextStatus::Syntax, pos_, "value expected");
  }

  TvgValue Number() {
    SkipBlanks();
    const std::size_t b = pos_;
    bool neg = false;
    if (Peek() == '-' || Peek() == '+') {
      neg = Peek() == '-';
      ++pos_;
    }
    if (Peek() == '$') {
      ++pos_;
      const std::size_t h = pos_;
      while (!AtEnd() && HexValue(s_[pos_]) >= 0) ++pos_;
      std::uint64_t v = 0;
      // At most 16 digits, leading zeros included, so the value always fits 64 bits and the
      // conversion below needs no check of its result.
      if (pos_ == h || pos_ - h > 16) Fail(TvgTextStatus::BadNumber, b, "bad hexadecimal number");
      std::from_chars(s_.data() + h, s_.data() + pos_, v, 16);
      // The 64 bits are taken as they stand: $FFFFFFFFFFFFFFFF becomes -1. A minus sign is applied
      // in unsigned arithmetic, where wrapping is defined.
      const Int64 iv = static_cast<Int64>(v);
      return TvgValue::OfInt(neg ? static_cast<Int64>(0ull - v) : iv);
    }
    const std::size_t d = pos_;
    bool isFloat = false;
    while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ == d) Fail(TvgTextStatus::BadNumber, b, "digits expected");
    // The point belongs to the number only when a digit follows. For "5." the integer 5 is
    // returned and the point stays for the next token.
    if (Peek() == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      std::size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      // The cursor moves past the "e" only once an exponent digit is found, so "12e" yields the
      // integer 12 and leaves the "e" unread.
      if (e < s_.size() && IsDigit(s_[e])) {
        isFloat = true;
        pos_ = e;
        while (!AtEnd() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    if (pos_ - b > 400) Fail(TvgTextStatus::BadNumber, b, "number too long");
    // Conversion starts after the sign: std::from_chars does not accept a leading "+", and the
    // minus is applied to the magnitude afterwards.
    const char* first = s_.data() + d;
    const char* last = s_.data() + pos_;
    if (isFloat) {
      double v = 0;
      auto [p, ec] = std::from_chars(first, last, v, std::chars_format::general);
      // A value beyond the range of double, such as 1e999, is reported as a bad number and not
      // turned into infinity.
      if (ec != std::errc() || p != last || !std::isfinite(v)) Fail(TvgTextStatus::BadNumber, b, "bad float");
      return TvgValue::OfFloat(neg ? -v : v);
    }
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || p != last) Fail(TvgTextStatus::BadNumber, b, "integer out of range");
    if (neg) {
      // A negative number may have a magnitude one above INT64_MAX: -9223372036854775808 passes,
      // and 0 - v in unsigned arithmetic gives its exact bit pattern. The same digits without the
      // minus fail the check below.
      if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) Fail(TvgTextStatus::BadNumber, b, "integer out of range");
      return TvgValue::OfInt(static_cast<Int64>(0ull - v));
    }
    if (v > static_cast<std::uint64_t>(INT64_MAX)) Fail(TvgTextStatus::BadNumber, b, "integer out of range");
    return TvgValue::OfInt(static_cast<Int64>(v));
  }

  UnicodeString String() {
    UnicodeString r;
    for (;;) {
      // Taken anew for each piece, so a fault points at the piece that caused it and not at the
      // start of a long joined string.
      const std::size_t at = pos_;
      if (Peek() == '\'') {
        ++pos_;
        std::string raw;
        for (;;) {
          if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, at, "unterminated string");
          // Scanning byte by byte cannot split a character: the second byte of a code page 936
          // pair is 0x40 or above and the later bytes of a UTF-8 sequence are 0x80 or above, so
          // neither looks like a quote or a line break.
          const char c = s_[pos_++];
          if (c == '\r' || c == '\n') Fail(TvgTextStatus::BadString, at, "line break inside a string");
          if (c == '\'') {
            // Two quotes in a row give one quote and the piece goes on: 'it''s' is read as it's.
            if (Peek() == '\'') {
              ++pos_;
              raw += '\'';
              continue;
            }
            break;
          }
          raw += c;
          // Bounds the raw bytes while they are gathered, before conversion. The limit in UTF-16
          // units is checked on the joined string after each piece.
          if (raw.size() > 2 * lim_.MaxString) Fail(TvgTextStatus::TooLarge, at, "string too long");
        }
        r += utf8_ ? plat::FromUtf8(raw) : plat::FromAnsi(raw);
      } else if (Peek() == '#') {
        ++pos_;
        std::uint32_t code = 0;
        const bool hex = Peek() == '$';
        if (hex) ++pos_;
        const std::size_t b = pos_;
        while (!AtEnd() && (hex ? HexValue(s_[pos_]) >= 0 : IsDigit(s_[pos_]))) ++pos_;
        auto [p, ec] = std::from_chars(s_.data() + b, s_.data() + pos_, code, hex ? 16 : 10);
        // A code is a single UTF-16 unit, so a character above U+FFFF takes two of them:
        // #55357#56832 gives the surrogate pair of U+1F600.
        if (pos_ == b || ec != std::errc() || code > 0xFFFF)
          Fail(TvgTextStatus::BadString, at, "bad character code");
        r += static_cast<char16_t>(code);
      } else {
        break;
      }
      if (r.size() > lim_.MaxString) Fail(TvgTextStatus::TooLarge, at, "string too long");
      // A "+" joins the next piece, which may stand on the next line.
      const std::size_t save = pos_;
      SkipBlanks();
      if (Peek() == '+') {
        ++pos_;
        SkipBlanks();
        if (Peek() != '\'' && Peek() != '#') Fail(TvgTextStatus::BadString, pos_, "string expected after '+'");
      } else if (Peek() != '\'' && Peek() != '#') {
        // The blanks looked past while searching for "+" are given back, leaving the cursor at the
        // end of the last piece.
        pos_ = save;
        break;
      } else if (save != pos_) {
        // Pieces are joined without blanks; a blank ends the string.
        pos_ = save;
        break;
      }
    }
    return r;
  }

  TvgValue Set() {
    const std::size_t at = pos_;
    ++pos_;
    TvgValue v;
    v.Kind = TvgValue::vSet;
    SkipBlanks();
    // The empty set needs its own exit because the loop below begins with a required identifier.
    // For the same reason a comma before the closing bracket is a syntax error.
    if (Peek() == ']') {
      ++pos_;
      return v;
    }
    for (;;) {
      if (v.Set.size() >= lim_.MaxItems) Fail(TvgTextStatus::TooLarge, at, "set too large");
      v.Set.push_back(Ident());
      SkipBlanks();
      if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "']' expected");
      if (Peek() == ']') {
        ++pos_;
        return v;
      }
      Expect(',', "','");
    }
  }

  TvgValue List(int depth) {
    const std::size_t at = pos_;
    ++pos_;
    TvgValue v;
    v.Kind = TvgValue::vList;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "')' expected");
      if (Peek() == ')') {
        ++pos_;
        return v;
      }
      if (v.List.size() >= lim_.MaxItems) Fail(TvgTextStatus::TooLarge, at, "list too long");
      // Elements have no separator but blanks, so ('a' 'b') holds two strings while ('a' + 'b')
      // and ('a'#10'b') hold one each.
      v.List.push_back(Value(depth + 1));
    }
  }

  TvgValue Binary() {
    const std::size_t at = pos_;
    ++pos_;
    std::vector<Byte> bytes;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, at, "'}' expected");
      if (Peek() == '}') {
        ++pos_;
        return TvgValue::OfBinary(std::move(bytes));
      }
      const int hi = HexValue(s_[pos_]);
      // Both digits of a pair must be adjacent: "4F 0A" is two bytes, "4 F" is a fault. Past the
      // end of the text the low digit counts as invalid.
      const int lo = pos_ + 1 < s_.size() ? HexValue(s_[pos_ + 1]) : -1;
      if (hi < 0 || lo < 0) Fail(TvgTextStatus::BadBinary, pos_, "hexadecimal pair expected");
      if (bytes.size() >= lim_.MaxBinary) Fail(TvgTextStatus::TooLarge, at, "binary block too large");
      // The high digit comes first: "4F" gives 4 * 16 + 15 = 79.
      bytes.push_back(static_cast<Byte>(hi * 16 + lo));
      pos_ += 2;
    }
  }

  TvgValue Collection(int depth) {
    const std::size_t at = pos_;
    ++pos_;
    TvgValue v;
    v.Kind = TvgValue::vCollection;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "'>' expected");
      if (Peek() == '>') {
        ++pos_;
        return v;
      }
      const std::size_t itemAt = pos_;
      if (!plat::EqualsNoCaseAscii(Ident(), "item")) Fail(TvgTextStatus::Syntax, itemAt, "'item' expected");
      if (v.Items.size() >= lim_.MaxItems) Fail(TvgTextStatus::TooLarge, at, "collection too large");
      CountObject(itemAt);
      SkipBlanks();
      if (Peek() == '[') {
        ++pos_;
        (void)Number();
        Expect(']', "']'");
      }
      TvgTextItem item;
      for (;;) {
        SkipBlanks();
        const std::size_t save = pos_;
        if (AtEnd()) Fail(TvgTextStatus::UnexpectedEnd, pos_, "'end' expected");
        // As in ReadObject, the word is read to look for "end" and then read again as the start of
        // a property path.
        if (plat::EqualsNoCaseAscii(Ident(), "end")) break;
        pos_ = save;
        if (item.Props.size() >= lim_.MaxProps) Fail(TvgTextStatus::TooLarge, save, "too many properties");
        // The item itself adds no level; its values stand one level below the collection.
        item.Props.push_back(Property(depth));
      }
      v.Items.push_back(std::move(item));
    }
  }

  // A view with no terminating zero to rely on, so reads are checked against its size.
  std::string_view s_;
  bool utf8_;
  const TvgTextLimits& lim_;
  // Next unread byte. It may equal the size of the text, which is what AtEnd tests.
  std::size_t pos_ = 0;
  std::size_t objects_ = 0;
};

// UTF-16 little-endian bytes to UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string u;
  u.reserve(bytes.size() / 2);
  // An odd last byte is dropped. The bytes pass through unsigned char so that values of 0x80 and
  // above are not sign-extended: 0x2D 0x4E gives U+4E2D.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return plat::ToUtf8(u);
}

}  // namespace

// The caller gets either the complete tree or an empty one: out is cleared before reading and
// again on a fault, so nothing half read is left in it.
TvgTextResult vgReadObjectText(std::string_view text, TvgTextObject& out, const TvgTextLimits& limits) {
  out = TvgTextObject{};
  // Measured on the text as passed in, byte-order mark included and before any conversion.
  if (text.size() > limits.MaxInput) return {TvgTextStatus::TooLarge, 0, "text too large"};
  bool utf8 = false;
  std::string converted;
  std::size_t base = 0;
  if (text.starts_with("\xEF\xBB\xBF")) {
    utf8 = true;
    // Added back to a fault's offset, so that it counts from the start of the caller's text: a
    // fault at 10 after the mark is reported as 13.
    base = 3;
    text.remove_prefix(3);
  } else if (text.starts_with("\xFF\xFE")) {
    converted = Utf16LeToUtf8(text.substr(2));
    utf8 = true;
    // The view now points into converted, which is declared outside this branch so that it lives
    // as long as the Reader.
    text = converted;  // offsets then count in the converted text
  }
  try {
    Reader r(text, utf8, limits);
    r.ReadRoot(out);
  } catch (const Fault& f) {
    out = TvgTextObject{};
    return {f.Status, f.Offset + base, f.Message};
  } catch (const std::bad_alloc&) {
    out = TvgTextObject{};
    return {TvgTextStatus::TooLarge, 0, "out of memory"};
  }
  return {};
}

// ---- Writer ---------------------------------------------------------------------

namespace {

void Indent(std::string& out, int n) { out.append(static_cast<std::size_t>(n) * 2, ' '); }

// Walks the string one UTF-16 unit at a time, with inQuote telling whether a quote is open in the
// output. Printable units go inside quotes and others become codes outside them, so A, CR, LF, B
// is written as 'A'#13#10'B', which String joins again.
void WriteString(std::string& out, const UnicodeString& s, int indent) {
  if (s.empty()) {
    out += "''";
    return;
  }
  std::size_t lineChars = 0;
  bool inQuote = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Counts source units, not output columns. The break is made only when another unit follows,
    // so a string of exactly 64 units stays on one line and no "+" is left without a piece after
    // it; 100 units give pieces of 64 and 36.
    if (lineChars >= 64) {
      // The quote must be closed before the line ends, since the reader rejects a line break
      // inside quotes.
      if (inQuote) out += '\'';
      inQuote = false;
      out += " +\n";
      Indent(out, indent + 1);
      lineChars = 0;
    }
    const char16_t c = s[i];
    if (c >= 0x20 && c < 0x7F) {
      if (!inQuote) out += '\'';
      inQuote = true;
      out += static_cast<char>(c);
      if (c == '\'') out += '\'';
    } else {
      if (inQuote) out += '\'';
      inQuote = false;
      out += '#';
      out += std::to_string(static_cast<unsigned>(c));
    }
    ++lineChars;
  }
  if (inQuote) out += '\'';
}

void WriteFloat(std::string& out, double v) {
  char buf[64];
  // The grammar has no form for infinity or NaN, so they are written as 0.0.
  if (!std::isfinite(v)) v = 0;
  const float f = static_cast<float>(v);
  // A value that a float holds exactly is printed with the shortest digits that identify that
  // float. The float nearest 0.1, widened to double, is thus written as 0.1 and not as
  // 0.10000000149011612. It reads back as the double nearest 0.1, which narrows to the same float.
  std::to_chars_result r = (static_cast<double>(f) == v) ? std::to_chars(buf, buf + sizeof buf, f)
                                                          : std::to_chars(buf, buf + sizeof buf, v);
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  out += t;
  // Without a point or an exponent the reader would return an integer, so 3 is written as 3.0.
  if (t.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Declared ahead because the two functions call each other: WriteProps writes values, and a
// collection value writes the properties of its items.
void WriteValue(std::string& out, const TvgValue& v, int indent);

void WriteProps(std::string& out, const std::vector<TvgTextProp>& props, int indent) {
  for (const auto& p : props) {
    Indent(out, indent);
    out += p.Path;
    out += " = ";
    WriteValue(out, p.Value, indent);
    out += '\n';
  }
}

void WriteValue(std::string& out, const TvgValue& v, int indent) {
  switch (v.Kind) {
    // An unset value has no form of its own and reads back as an empty string.
    case TvgValue::vNone: out += "''"; break;
    case TvgValue::vInt: out += std::to_string(v.Int); break;
    case TvgValue::vFloat: WriteFloat(out, v.Float); break;
    // Written as it stands, without quotes or checks, so it must already be an identifier, dotted
    // or not, to be read back.
    case TvgValue::vIdent: out += v.Ident; break;
    case TvgValue::vString: WriteString(out, v.Str, indent); break;
    case TvgValue::vSet:
      out += '[';
      for (std::size_t i = 0; i < v.Set.size(); ++i) {
        if (i) out += ", ";
        out += v.Set[i];
      }
      out += ']';
      break;
    case TvgValue::vList:
      out += '(';
      for (const auto& e : v.List) {
        // The line break also separates the elements. Written side by side, the strings 'a' and
        // 'b' would give 'a''b', which reads as the single string a'b.
        out += '\n';
        Indent(out, indent + 1);
        WriteValue(out, e, indent + 1);
      }
      out += ')';
      break;
    case TvgValue::vBinary: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '{';
      for (std::size_t i = 0; i < v.Binary.size(); ++i) {
        // True for the first byte as well, so the data starts on a line of its own, while an empty
        // block stays {}.
        if (i % 32 == 0) {
          out += '\n';
          Indent(out, indent + 1);
        }
        out += kHex[v.Binary[i] >> 4];
        out += kHex[v.Binary[i] & 15];
      }
      out += '}';
      break;
    }
    case TvgValue::vCollection:
      out += '<';
      for (const auto& item : v.Items) {
        out += '\n';
        Indent(out, indent + 1);
        out += "item\n";
        WriteProps(out, item.Props, indent + 2);
        Indent(out, indent + 1);
        out += "end";
      }
      out += '>';
      break;
  }
}

void WriteObject(std::string& out, const TvgTextObject& o, int indent) {
  Indent(out, indent);
  // The tree does not record which keyword was read, so objects that came in as "inherited" or
  // "inline" are written as "object".
  out += "object ";
  // Without a name the colon is left out too, which is how ReadObject knows that the single
  // identifier is the class.
  if (!o.Name.empty()) {
    out += o.Name;
    out += ": ";
  }
  out += o.ClassName;
  out += '\n';
  // Properties must be written before the children, because the reader fails on a property that
  // follows a nested object.
  WriteProps(out, o.Props, indent + 1);
  for (const auto& c : o.Children) WriteObject(out, c, indent + 1);
  Indent(out, indent);
  out += "end\n";
}

}  // namespace

AnsiString vgWriteObjectText(const TvgTextObject& obj) {
  std::string out;
  WriteObject(out, obj, 0);
  return out;
}

// Uses indent 0, so the further lines of a long string, list, binary block or collection are
// indented as for a property at the left margin. The result can therefore span several lines.
AnsiString vgValueText(const TvgValue& v) {
  std::string out;
  WriteValue(out, v, 0);
  return out;
}
