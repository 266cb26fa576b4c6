#include "uHtmlSanitizer.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace {

// ---- Parse memory

// The parser allocates many small pieces for a short line; they all live in
// blocks that are dropped together after the line, which is much cheaper than
// freeing the tree piece by piece (and never walks the tree recursively, so
// deep nesting cannot exhaust the stack on the way out).
class TParseArena {
 public:
  static constexpr std::size_t kFirstBlock = 64 * 1024;
  // A thread keeps at most this much between lines.
  static constexpr std::size_t kKeepAtMost = 1024 * 1024;

  void* Allocate(std::size_t n) noexcept {
    n = (n + kAlign - 1) & ~(kAlign - 1);
    if (n > FLeft) Grow(n);
    void* p = FPos;
    FPos += n;
    FLeft -= n;
    return p;
  }

  // Forgets every allocation; one block of the size the last line needed
  // (bounded) stays for the next.
  void Reset() noexcept {
    if (FBlocks.size() > 1) {
      std::size_t total = 0;
      for (const TBlock& b : FBlocks) total += b.Size;
      FBlocks.clear();
      if (total > kKeepAtMost) total = kKeepAtMost;
      FPos = nullptr;
      FLeft = 0;
      Grow(total);
    } else if (!FBlocks.empty()) {
      FPos = FBlocks.front().Data.get();
      FLeft = FBlocks.front().Size;
    }
  }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  struct TBlock {
    std::unique_ptr<char[]> Data;
    std::size_t Size;
  };

  void Grow(std::size_t n) noexcept {
    std::size_t size = FBlocks.empty() ? kFirstBlock : FBlocks.back().Size * 2;
    if (size < n) size = n;
    char* p = new (std::nothrow) char[size];
    if (p == nullptr) std::abort();  // the parser cannot take a failed allocation
    FBlocks.push_back(TBlock{std::unique_ptr<char[]>(p), size});
    FPos = p;
    FLeft = size;
  }

  std::vector<TBlock> FBlocks;
  char* FPos = nullptr;
  std::size_t FLeft = 0;
};

void* ArenaAllocate(void* owner, std::size_t n) { return static_cast<TParseArena*>(owner)->Allocate(n); }
void ArenaFree(void*, void*) {}

// ---- Kept elements

enum class TKind { None, Inline, Block, Paragraph, Void, Rule, Picture, Link };

TKind KindOf(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SPAN: case GUMBO_TAG_FONT: case GUMBO_TAG_B: case GUMBO_TAG_STRONG:
    case GUMBO_TAG_I: case GUMBO_TAG_EM: case GUMBO_TAG_U: case GUMBO_TAG_S:
      return TKind::Inline;
    case GUMBO_TAG_DIV: case GUMBO_TAG_CENTER: return TKind::Block;
    case GUMBO_TAG_P: return TKind::Paragraph;
    case GUMBO_TAG_BR: return TKind::Void;
    case GUMBO_TAG_HR: return TKind::Rule;
    case GUMBO_TAG_IMG: return TKind::Picture;
    case GUMBO_TAG_A: return TKind::Link;
    default: return TKind::None;
  }
}

// Elements whose content must not show either: code, embedded documents,
// foreign markup, form text and the document head.
bool DroppedWithContent(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH: case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_HEAD:
      return true;
    default:
      return false;
  }
}

// ---- Writing

// Characters a parser reading the result would not give back as they are:
// raw control characters and noncharacters become U+FFFD there (and a
// reference would show a character that has no business in a chat line).
bool Unwanted(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || (c >= 0x7F && c <= 0x9F) ||
         (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The length of the UTF-8 sequence at s[0] and its code point; an invalid
// sequence (the parser can make one from an overlong numeric reference)
// gives length 1 and code point 0.
std::size_t DecodeUtf8(std::string_view s, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[0]);
  c = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t n;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, min = 0x80, c = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, min = 0x800, c = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, min = 0x10000, c = b & 0x07u;
  } else {
    return 1;
  }
  if (n > s.size()) {
    c = 0;
    return 1;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const auto t = static_cast<unsigned char>(s[i]);
    if ((t & 0xC0u) != 0x80u) {
      c = 0;
      return 1;
    }
    c = (c << 6) | (t & 0x3Fu);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    c = 0;
    return 1;
  }
  return n;
}

// Text or a double-quoted attribute value. Markup characters become
// references; so do braces and square brackets, so that no template
// placeholder can be formed, and a carriage return, which a parser would
// turn into a line feed. Null characters, unwanted ones and broken UTF-8
// are left out.
void AppendEscaped(std::string& out, std::string_view s, bool attribute) {
  std::size_t run = 0;  // start of the pending run of plain bytes
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const char* ref = nullptr;
    std::size_t n = 1;
    bool drop = false;
    switch (b) {
      case '&': ref = "&amp;"; break;
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '{': ref = "&#123;"; break;
      case '}': ref = "&#125;"; break;
      case '[': ref = "&#91;"; break;
      case ']': ref = "&#93;"; break;
      case '\r': ref = "&#13;"; break;
      case '"': if (attribute) ref = "&quot;"; break;
      default:
        if (b < 0x20 || b >= 0x7F) {
          char32_t c = 0;
          n = DecodeUtf8(s.substr(i), c);
          drop = c == 0 || Unwanted(c);
        }
    }
    if (ref != nullptr || drop) {
      out.append(s.data() + run, i - run);
      if (ref != nullptr) out += ref;
      run = i + n;
    }
    i += n;
  }
  out.append(s.data() + run, s.size() - run);
}

void AppendAttrValue(std::string& out, std::string_view s) { AppendEscaped(out, s, true); }

void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendAttrValue(out, value);
  out += '"';
}

// ---- Checking values

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != lower[i]) return false;
  return true;
}

bool OneOf(std::string_view v, std::initializer_list<std::string_view> words) {
  for (const std::string_view w : words)
    if (EqualsNoCase(v, w)) return true;
  return false;
}

std::string LowerCopy(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

// Words separated by single blanks.
std::string CollapseSpaces(std::string_view s) {
  std::string r;
  bool gap = false;
  for (const char c : Trim(s)) {
    if (IsSpace(c)) {
      gap = true;
      continue;
    }
    if (gap) r += ' ';
    gap = false;
    r += c;
  }
  return r;
}

// A colour: a name, "#" with 3 or 6 hexadecimal digits, or rgb() of three
// numbers up to 255. Empty when unusable; rgb() comes back in one spelling.
std::string CleanColor(std::string_view v) {
  v = Trim(v);
  if (v.empty() || v.size() > 32) return {};
  if (v.front() == '#') {
    if (v.size() != 4 && v.size() != 7) return {};
    for (const char c : v.substr(1))
      if (!IsHex(c)) return {};
    return std::string(v);
  }
  if (v.size() > 4 && EqualsNoCase(v.substr(0, 4), "rgb(") && v.back() == ')') {
    std::string_view in = v.substr(4, v.size() - 5);
    std::string r = "rgb(";
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = in.find(',');
      if ((comma == std::string_view::npos) != (i == 2)) return {};
      const std::string_view n = Trim(in.substr(0, comma));
      if (n.empty() || n.size() > 3) return {};
      int value = 0;
      for (const char c : n) {
        if (!IsDigit(c)) return {};
        value = value * 10 + (c - '0');
      }
      if (value > 255) return {};
      r += std::to_string(value);
      r += i == 2 ? ")" : ",";
      if (comma != std::string_view::npos) in.remove_prefix(comma + 1);
    }
    return r;
  }
  for (const char c : v)
    if (!IsAlpha(c)) return {};
  return std::string(v);
}

// The legacy color attribute also takes six hexadecimal digits without "#".
std::string CleanColorAttr(std::string_view v) {
  v = Trim(v);
  if (v.size() == 6) {
    bool hex = true;
    for (const char c : v) hex = hex && IsHex(c);
    if (hex) return std::string(v);
  }
  return CleanColor(v);
}

// A font name character: letters (any script), digits, blank, '-', '_'.
bool FontNameChar(char c) {
  return IsAlpha(c) || IsDigit(c) || c == ' ' || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A list of font names, bare or quoted, separated by commas. Empty when
// any name is unusable.
std::string CleanFontList(std::string_view v) {
  v = Trim(v);
  if (v.empty() || v.size() > 200) return {};
  std::string r;
  int names = 0;
  while (true) {
    const std::size_t comma = v.find(',');
    std::string_view name = Trim(v.substr(0, comma));
    if (++names > 10) return {};
    char quote = 0;
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
      quote = name.front();
      name = name.substr(1, name.size() - 2);
    }
    const std::string clean = CollapseSpaces(name);
    if (clean.empty()) return {};
    for (const char c : clean)
      if (!FontNameChar(c)) return {};
    if (!r.empty()) r += ',';
    if (quote != 0) r += quote;
    r += clean;
    if (quote != 0) r += quote;
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  return r;
}

// A font size in px or pt up to the largest allowed, or an absolute keyword.
std::string CleanFontSize(std::string_view v) {
  v = Trim(v);
  if (OneOf(v, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"})) return LowerCopy(v);
  if (v.size() < 3 || v.size() > 10) return {};
  const std::string unit = LowerCopy(v.substr(v.size() - 2));
  if (unit != "px" && unit != "pt") return {};
  const std::string_view num = v.substr(0, v.size() - 2);
  double value = 0, scale = 1;
  bool dot = false, digit = false;
  for (const char c : num) {
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (!IsDigit(c)) return {};
    digit = true;
    if (dot) scale /= 10;
    value = dot ? value + (c - '0') * scale : value * 10 + (c - '0');
  }
  if (!digit) return {};
  const double px = unit == "pt" ? value * 4 / 3 : value;
  if (px > THtmlSanitizer::kMaxFontPx) return {};
  return std::string(num) + unit;
}

std::string CleanFontWeight(std::string_view v) {
  v = Trim(v);
  if (OneOf(v, {"normal", "bold", "bolder", "lighter", "100", "200", "300", "400", "500", "600", "700", "800", "900"}))
    return LowerCopy(v);
  return {};
}

std::string CleanKeyword(std::string_view v, std::initializer_list<std::string_view> words) {
  v = Trim(v);
  return OneOf(v, words) ? LowerCopy(v) : std::string();
}

// none, or up to three of underline, overline and line-through.
std::string CleanDecoration(std::string_view v) {
  const std::string words = LowerCopy(CollapseSpaces(v));
  if (words == "none") return words;
  if (words.empty()) return {};
  std::string_view rest = words;
  int n = 0;
  while (!rest.empty()) {
    const std::size_t gap = rest.find(' ');
    const std::string_view w = rest.substr(0, gap);
    if (++n > 3 || !OneOf(w, {"underline", "overline", "line-through"})) return {};
    if (gap == std::string_view::npos) break;
    rest.remove_prefix(gap + 1);
  }
  return words;
}

// A style attribute rebuilt from the declarations that pass, each written as
// "name:value;". Values are checked by what they may hold, so url(),
// escapes, comments and expressions never pass.
std::string CleanStyle(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const std::size_t semi = s.find(';');
    const std::string_view decl = s.substr(0, semi);
    s.remove_prefix(semi == std::string_view::npos ? s.size() : semi + 1);
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = LowerCopy(Trim(decl.substr(0, colon)));
    const std::string_view value = decl.substr(colon + 1);
    std::string clean;
    if (name == "color" || name == "background-color") {
      clean = CleanColor(value);
    } else if (name == "font-family") {
      clean = CleanFontList(value);
    } else if (name == "font-size") {
      clean = CleanFontSize(value);
    } else if (name == "font-weight") {
      clean = CleanFontWeight(value);
    } else if (name == "font-style") {
      clean = CleanKeyword(value, {"normal", "italic", "oblique"});
    } else if (name == "text-decoration") {
      clean = CleanDecoration(value);
    } else if (name == "text-align") {
      clean = CleanKeyword(value, {"left", "right", "center", "justify"});
    }
    if (clean.empty()) continue;
    out += name;
    out += ':';
    out += clean;
    out += ';';
  }
  return out;
}

// The marker the chat views replace by the program folder's URL.
constexpr std::string_view kAppDir = "{APPDIR}";

// A picture inside the program folder: "{APPDIR}/" and a relative path of
// plain name characters, never climbing out and never naming a scheme,
// query or escaped character. The separator after the marker may also be a
// backslash or missing, as chat messages store pictures ("{APPDIR}" in place
// of the folder, which ends with its separator).
bool SafePictureSrc(std::string_view v) {
  if (!v.starts_with(kAppDir)) return false;
  std::string_view rel = v.substr(kAppDir.size());
  if (!rel.empty() && (rel.front() == '/' || rel.front() == '\\')) rel.remove_prefix(1);
  if (rel.empty() || rel.size() > 255 || rel.front() == '/' || rel.front() == '\\') return false;
  if (rel.find("..") != std::string_view::npos) return false;
  for (const char c : rel) {
    if (!(IsAlpha(c) || IsDigit(c) || c == '_' || c == '-' || c == '.' || c == '/' || c == '\\' ||
          static_cast<unsigned char>(c) >= 0x80))
      return false;
  }
  return true;
}

// A link to a user or a room: "userid:" or "roomid:" (any case) and a
// 32-bit decimal number.
bool SafeLinkHref(std::string_view v) {
  if (v.size() < 8) return false;
  const std::string_view scheme = v.substr(0, 7);
  if (!EqualsNoCase(scheme, "userid:") && !EqualsNoCase(scheme, "roomid:")) return false;
  const std::string_view num = v.substr(7);
  if (num.empty() || num.size() > 10) return false;
  unsigned long long n = 0;
  for (const char c : num) {
    if (!IsDigit(c)) return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n <= 0xFFFFFFFFull;
}

struct TAttr {
  std::string_view Name;
  std::string_view Value;
};

// The attributes of a kept element that pass, in their order. An img
// without a usable src or an a without a usable href gives false.
bool AppendAttributes(std::string& out, const std::vector<TAttr>& attrs, TKind kind) {
  const std::size_t mark = out.size();
  bool required = kind != TKind::Picture && kind != TKind::Link;
  for (const TAttr& a : attrs) {
    const std::string_view name = a.Name;
    const std::string_view value = a.Value;
    std::string clean;
    if (name == "style") {
      clean = CleanStyle(value);
    } else if (name == "color") {
      clean = CleanColorAttr(value);
    } else if (name == "face") {
      clean = CleanFontList(value);
    } else if (name == "size") {
      const std::string_view t = Trim(value);
      const bool sign = !t.empty() && (t.front() == '+' || t.front() == '-');
      if (t.size() == (sign ? 2u : 1u) && t.back() >= '1' && t.back() <= '7') clean = std::string(t);
    } else if (name == "align") {
      clean = CleanKeyword(value, {"left", "right", "center", "justify", "top", "middle", "bottom"});
    } else if (name == "src" && kind == TKind::Picture) {
      if (SafePictureSrc(value)) {
        // The prefix stays literal: the view turns it into the folder's URL.
        out += " src=\"";
        out += kAppDir;
        AppendAttrValue(out, value.substr(kAppDir.size()));
        out += '"';
        required = true;
      }
      continue;
    } else if (name == "href" && kind == TKind::Link) {
      if (SafeLinkHref(value)) {
        clean = std::string(value);
        required = true;
      }
    }
    if (!clean.empty()) AppendAttr(out, name, clean);
  }
  if (!required) out.resize(mark);
  return required;
}

// ---- Writing elements

// Writes what the readers find, in document order. A parser reading the
// result must build the same tree, so nothing is written that it would
// close or move: no paragraph, block or rule inside an open paragraph, no
// link inside a link, nothing deeper than the limit. Such elements, and
// those not kept, leave only their content.
class TOutput {
 public:
  explicit TOutput(std::string& out) : FOut(out) {}

  void Text(std::string_view s) { AppendEscaped(FOut, s, false); }

  // The start of an element; the end tag it owes (to be given to End), or
  // nullptr when nothing was written.
  const char* Start(GumboTag tag, const std::vector<TAttr>& attrs) {
    const TKind kind = KindOf(tag);
    if (kind == TKind::None || !Allowed(kind)) return nullptr;
    const char* name = gumbo_normalized_tagname(tag);
    const std::size_t mark = FOut.size();
    FOut += '<';
    FOut += name;
    if (!AppendAttributes(FOut, attrs, kind)) {
      FOut.resize(mark);
      return nullptr;
    }
    FOut += '>';
    if (kind == TKind::Void || kind == TKind::Rule || kind == TKind::Picture) return nullptr;
    ++FDepth;
    if (kind == TKind::Paragraph) ++FParagraphs;
    if (kind == TKind::Link) ++FLinks;
    return name;
  }

  void End(const char* name, GumboTag tag) {
    if (name == nullptr) return;
    FOut += "</";
    FOut += name;
    FOut += '>';
    --FDepth;
    if (tag == GUMBO_TAG_P) --FParagraphs;
    if (tag == GUMBO_TAG_A) --FLinks;
  }

 private:
  bool Allowed(TKind kind) const {
    if (FDepth >= THtmlSanitizer::kMaxDepth) return false;
    switch (kind) {
      case TKind::Paragraph: case TKind::Block: case TKind::Rule: return FParagraphs == 0;
      case TKind::Link: return FLinks == 0;
      default: return true;
    }
  }

  std::string& FOut;
  int FDepth = 0;
  int FParagraphs = 0;
  int FLinks = 0;
};

// ---- The HTML5 parse

// Writes the children of the parse's root, depth first without recursion.
void WriteTree(const GumboNode* root, TOutput& w) {
  struct TFrame {
    const GumboNode* Node;
    unsigned Next;
    const char* EndTag;
  };
  std::vector<TFrame> stack{TFrame{root, 0, nullptr}};
  std::vector<TAttr> attrs;
  while (!stack.empty()) {
    TFrame& f = stack.back();
    const GumboVector& children = f.Node->v.element.children;
    if (f.Next >= children.length) {
      w.End(f.EndTag, f.Node->v.element.tag);
      stack.pop_back();
      continue;
    }
    const auto* n = static_cast<const GumboNode*>(children.data[f.Next++]);
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        w.Text(n->v.text.text);
        continue;
      case GUMBO_NODE_ELEMENT:
        break;
      default:  // comments, foreign character data, templates
        continue;
    }
    const GumboElement& el = n->v.element;
    if (el.tag_namespace != GUMBO_NAMESPACE_HTML || DroppedWithContent(el.tag)) continue;
    attrs.clear();
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE) attrs.push_back(TAttr{a->name, a->value});
    }
    const char* end = w.Start(el.tag, attrs);
    stack.push_back(TFrame{n, 0, end});  // f is not used after this
  }
}

// ---- The quick reader

// Most lines come in the regular form our own senders write: kept elements
// only, attribute values in double quotes, every element closed in order,
// only the common character references, no comments or stray characters. For such a line the HTML5
// parse gives exactly the tree the tags spell, so it is read directly,
// several times faster. Anything outside that form gives false, and the
// line goes to the parser; the tests and the fuzz target hold the two
// readers to the same result.
class TQuickReader {
 public:
  TQuickReader(std::string_view in, TOutput& w) : FIn(in), FW(w) {}

  bool Read() {
    while (FPos < FIn.size()) {
      if (FIn[FPos] == '<') {
        if (!Tag()) return false;
      } else {
        std::string_view text;
        if (!ReadRun('<', FTextBuf, text)) return false;
        FW.Text(text);
      }
    }
    return FOpen.empty();
  }

 private:
  struct TOpen {
    GumboTag Tag;
    const char* EndTag;
  };

  // One character of text or of an attribute value that both readers take
  // as it is.
  bool PlainChar() {
    const auto b = static_cast<unsigned char>(FIn[FPos]);
    if (b == '&' || b == '\r' || b == '\0') return false;
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(FIn.substr(FPos), c);
    if (c == 0 || Unwanted(c) || c == 0xFEFF) return false;
    FPos += n;
    return true;
  }

  // Text up to the stop character (which stays): plain characters and the
  // common references written in full. run is the text with the references
  // decoded (in buf when there were any).
  bool ReadRun(char stop, std::string& buf, std::string_view& run) {
    const std::size_t start = FPos;
    bool decoded = false;
    while (FPos < FIn.size() && FIn[FPos] != stop) {
      if (FIn[FPos] == '&') {
        if (!decoded) buf.assign(FIn.substr(start, FPos - start));
        decoded = true;
        if (!Reference(buf)) return false;
        continue;
      }
      const std::size_t at = FPos;
      if (!PlainChar()) return false;
      if (decoded) buf.append(FIn.substr(at, FPos - at));
    }
    run = decoded ? std::string_view(buf) : FIn.substr(start, FPos - start);
    return true;
  }

  // A character reference with its semicolon: the markup names, the
  // no-break space, or a number naming a character the parser takes as it
  // is (not a control character, not one of the code page's remapped
  // numbers, no surrogate or noncharacter).
  bool Reference(std::string& buf) {
    static constexpr std::string_view kNamed[][2] = {{"&amp;", "&"},   {"&lt;", "<"},    {"&gt;", ">"},
                                                     {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\xC2\xA0"}};
    const std::string_view rest = FIn.substr(FPos);
    for (const auto& named : kNamed) {
      if (rest.starts_with(named[0])) {
        buf += named[1];
        FPos += named[0].size();
        return true;
      }
    }
    if (!rest.starts_with("&#")) return false;
    std::size_t i = 2;
    const bool hex = i < rest.size() && (rest[i] == 'x' || rest[i] == 'X');
    if (hex) ++i;
    char32_t c = 0;
    std::size_t digits = 0;
    for (; i < rest.size() && digits < 7; ++i, ++digits) {
      const char d = rest[i];
      if (IsDigit(d)) {
        c = c * (hex ? 16 : 10) + static_cast<char32_t>(d - '0');
      } else if (hex && IsHex(d)) {
        c = c * 16 + static_cast<char32_t>(Lower(d) - 'a' + 10);
      } else {
        break;
      }
    }
    if (digits == 0 || i >= rest.size() || rest[i] != ';') return false;
    if ((c < 0x20 && c != '\t' && c != '\n') || Unwanted(c) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ||
        c == 0xFEFF)
      return false;
    plat::AppendUtf8(buf, c);
    FPos += i + 1;
    return true;
  }

  bool SkipSpaces() {
    const std::size_t start = FPos;
    while (FPos < FIn.size() && (FIn[FPos] == ' ' || FIn[FPos] == '\t' || FIn[FPos] == '\n' || FIn[FPos] == '\f'))
      ++FPos;
    return FPos > start;
  }

  // A run of ASCII letters (and '-' for attribute names), lower-cased.
  std::string_view Name(bool dash) {
    std::size_t n = 0;
    while (FPos + n < FIn.size() && n < sizeof(FName) &&
           (IsAlpha(FIn[FPos + n]) || (dash && FIn[FPos + n] == '-'))) {
      FName[n] = Lower(FIn[FPos + n]);
      ++n;
    }
    if (FPos + n < FIn.size() && n == sizeof(FName)) return {};
    FPos += n;
    return std::string_view(FName, n);
  }

  static GumboTag KeptTag(std::string_view name) {
    static constexpr GumboTag kTags[] = {GUMBO_TAG_SPAN, GUMBO_TAG_FONT, GUMBO_TAG_B,   GUMBO_TAG_STRONG,
                                         GUMBO_TAG_I,    GUMBO_TAG_EM,   GUMBO_TAG_U,   GUMBO_TAG_S,
                                         GUMBO_TAG_BR,   GUMBO_TAG_P,    GUMBO_TAG_DIV, GUMBO_TAG_CENTER,
                                         GUMBO_TAG_HR,   GUMBO_TAG_IMG,  GUMBO_TAG_A};
    for (const GumboTag t : kTags)
      if (name == gumbo_normalized_tagname(t)) return t;
    return GUMBO_TAG_UNKNOWN;
  }

  bool Tag() {
    ++FPos;  // '<'
    if (FPos < FIn.size() && FIn[FPos] == '/') {
      ++FPos;
      const std::string_view name = Name(false);
      SkipSpaces();
      if (FOpen.empty() || FPos >= FIn.size() || FIn[FPos] != '>') return false;
      ++FPos;
      const TOpen top = FOpen.back();
      if (name != gumbo_normalized_tagname(top.Tag)) return false;
      FOpen.pop_back();
      if (top.Tag == GUMBO_TAG_P) --FParagraphs;
      if (top.Tag == GUMBO_TAG_A) --FLinks;
      FW.End(top.EndTag, top.Tag);
      return true;
    }
    const GumboTag tag = KeptTag(Name(false));
    if (tag == GUMBO_TAG_UNKNOWN) return false;
    const TKind kind = KindOf(tag);
    const bool isVoid = kind == TKind::Void || kind == TKind::Rule || kind == TKind::Picture;
    // Where the parser would close or move elements, or the writer flatten
    // them, the parse decides.
    if (FOpen.size() >= static_cast<std::size_t>(THtmlSanitizer::kMaxDepth)) return false;
    if ((kind == TKind::Paragraph || kind == TKind::Block || kind == TKind::Rule) && FParagraphs > 0) return false;
    if (kind == TKind::Link && FLinks > 0) return false;
    FAttrs.clear();
    while (true) {
      const bool spaced = SkipSpaces();
      if (FPos >= FIn.size()) return false;
      if (FIn[FPos] == '>') {
        ++FPos;
        break;
      }
      if (FIn[FPos] == '/') {
        if (!isVoid || FPos + 1 >= FIn.size() || FIn[FPos + 1] != '>') return false;
        FPos += 2;
        break;
      }
      if (!spaced || FAttrs.size() >= kMaxAttrs) return false;
      const std::string_view name = Name(true);
      if (name.empty()) return false;
      for (const TAttr& a : FAttrs)
        if (a.Name == name) return false;  // the parser keeps the first; rare enough to leave to it
      FNames[FAttrs.size()] = std::string(name);
      std::string_view value;
      const std::size_t afterName = FPos;
      SkipSpaces();
      if (FPos < FIn.size() && FIn[FPos] == '=') {
        ++FPos;
        SkipSpaces();
        if (FPos >= FIn.size() || FIn[FPos] != '"') return false;
        ++FPos;
        if (!ReadRun('"', FValueBufs[FAttrs.size()], value) || FPos >= FIn.size()) return false;
        ++FPos;
        if (FPos < FIn.size() && FIn[FPos] != '>' && FIn[FPos] != '/' && FIn[FPos] != ' ' && FIn[FPos] != '\t' &&
            FIn[FPos] != '\n' && FIn[FPos] != '\f')
          return false;
      } else {
        FPos = afterName;  // a name without a value
      }
      FAttrs.push_back(TAttr{FNames[FAttrs.size()], value});
    }
    const char* end = FW.Start(tag, FAttrs);
    if (isVoid) return true;
    FOpen.push_back(TOpen{tag, end});
    if (kind == TKind::Paragraph) ++FParagraphs;
    if (kind == TKind::Link) ++FLinks;
    return true;
  }

  static constexpr std::size_t kMaxAttrs = 8;
  std::string_view FIn;
  TOutput& FW;
  std::size_t FPos = 0;
  std::vector<TOpen> FOpen;
  int FParagraphs = 0;
  int FLinks = 0;
  char FName[16];
  std::string FNames[kMaxAttrs];
  std::string FValueBufs[kMaxAttrs];
  std::string FTextBuf;
  std::vector<TAttr> FAttrs;
};

}  // namespace

std::string THtmlSanitizer::CleanParsed(std::string_view Html) {
  std::string out;
  if (Html.empty()) return out;
  thread_local TParseArena arena;
  // The line is parsed as the content of a div, which is where the chat
  // view puts it.
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = ArenaAllocate;
  options.deallocator = ArenaFree;
  options.userdata = &arena;
  options.max_errors = 0;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  const GumboOutput* parsed = gumbo_parse_with_options(&options, Html.data(), Html.size());
  out.reserve(Html.size() + Html.size() / 4);
  TOutput w(out);
  WriteTree(parsed->root, w);
  arena.Reset();  // the tree goes with the arena
  return out;
}

bool THtmlSanitizer::CleanRegular(std::string_view Html, std::string& Out) {
  Out.clear();
  Out.reserve(Html.size() + Html.size() / 4);
  TOutput w(Out);
  return TQuickReader(Html, w).Read();
}

std::string THtmlSanitizer::Clean(std::string_view Html) {
  std::string out;
  if (CleanRegular(Html, out)) return out;
  return CleanParsed(Html);
}

UnicodeString THtmlSanitizer::Clean(const UnicodeString& Html) {
  return plat::FromUtf8(Clean(std::string_view(plat::ToUtf8(Html))));
}
