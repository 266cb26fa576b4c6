#include "uHtmlSanitizer.h"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// Text content. Braces and square brackets become references so that no
// template placeholder can be formed; a carriage return too, since a parser
// reading the result would turn a literal one into a line feed.
void AppendText(std::string& out, const char* s) {
  for (; *s != '\0'; ++s) {
    switch (*s) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '{': out += "&#123;"; break;
      case '}': out += "&#125;"; break;
      case '[': out += "&#91;"; break;
      case ']': out += "&#93;"; break;
      case '\r': out += "&#13;"; break;
      default: out += *s;
    }
  }
}

// An attribute value inside double quotes.
void AppendAttrValue(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '{': out += "&#123;"; break;
      case '}': out += "&#125;"; break;
      case '[': out += "&#91;"; break;
      case ']': out += "&#93;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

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

// A picture inside the program folder: "{APPDIR}/" and a relative path of
// plain name characters, never climbing out and never naming a scheme,
// query or escaped character.
bool SafePictureSrc(std::string_view v) {
  constexpr std::string_view kPrefix = "{APPDIR}/";
  if (!v.starts_with(kPrefix)) return false;
  const std::string_view rel = v.substr(kPrefix.size());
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

// The attributes of a kept element that pass, in their order. An img
// without a usable src or an a without a usable href gives false.
bool AppendAttributes(std::string& out, const GumboElement& el, TKind kind) {
  const std::size_t mark = out.size();
  bool required = kind != TKind::Picture && kind != TKind::Link;
  for (unsigned i = 0; i < el.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
    if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) continue;
    const std::string_view name = a->name;
    const std::string_view value = a->value;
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
        out += " src=\"{APPDIR}/";
        AppendAttrValue(out, value.substr(9));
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

// ---- The walk over the tree

class TWriter {
 public:
  explicit TWriter(std::string& out) : FOut(out) {}

  // Writes the children of root, depth first without recursion.
  void WriteChildren(const GumboNode* root) {
    FStack.push_back(TFrame{root, 0, nullptr});
    while (!FStack.empty()) {
      TFrame& f = FStack.back();
      const GumboVector& children = f.Node->v.element.children;
      if (f.Next >= children.length) {
        Close(f);
        FStack.pop_back();
        continue;
      }
      const auto* child = static_cast<const GumboNode*>(children.data[f.Next++]);
      Visit(child);  // may push, so f is not used after this
    }
  }

 private:
  struct TFrame {
    const GumboNode* Node;
    unsigned Next;
    const char* CloseTag;  // the end tag written when the frame ends, if any
  };

  void Visit(const GumboNode* n) {
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        AppendText(FOut, n->v.text.text);
        return;
      case GUMBO_NODE_ELEMENT:
        break;
      default:  // comments, foreign character data, templates
        return;
    }
    const GumboElement& el = n->v.element;
    if (el.tag_namespace != GUMBO_NAMESPACE_HTML || DroppedWithContent(el.tag)) return;
    const TKind kind = KindOf(el.tag);
    const char* tag = kind == TKind::None ? nullptr : gumbo_normalized_tagname(el.tag);
    if (tag != nullptr && Allowed(kind)) {
      const std::size_t mark = FOut.size();
      FOut += '<';
      FOut += tag;
      if (AppendAttributes(FOut, el, kind)) {
        FOut += '>';
        if (kind == TKind::Void || kind == TKind::Rule || kind == TKind::Picture) return;
        Open(kind);
        FStack.push_back(TFrame{n, 0, tag});
        return;
      }
      FOut.resize(mark);
      if (kind == TKind::Picture) return;
    }
    // Not kept here: the content stays in the parent.
    FStack.push_back(TFrame{n, 0, nullptr});
  }

  // Whether a kept element may be written at this point. A parser reading
  // the result must build the same tree, so nothing is written that it
  // would close or move: no paragraph, block or rule inside an open
  // paragraph, no link inside a link, nothing deeper than the limit.
  bool Allowed(TKind kind) const {
    if (FDepth >= THtmlSanitizer::kMaxDepth) return false;
    switch (kind) {
      case TKind::Paragraph: case TKind::Block: case TKind::Rule: return FParagraphs == 0;
      case TKind::Link: return FLinks == 0;
      default: return true;
    }
  }

  void Open(TKind kind) {
    ++FDepth;
    if (kind == TKind::Paragraph) ++FParagraphs;
    if (kind == TKind::Link) ++FLinks;
  }

  void Close(const TFrame& f) {
    if (f.CloseTag == nullptr) return;
    FOut += "</";
    FOut += f.CloseTag;
    FOut += '>';
    --FDepth;
    const GumboTag t = f.Node->v.element.tag;
    if (t == GUMBO_TAG_P) --FParagraphs;
    if (t == GUMBO_TAG_A) --FLinks;
  }

  std::string& FOut;
  std::vector<TFrame> FStack;
  int FDepth = 0;
  int FParagraphs = 0;
  int FLinks = 0;
};

}  // namespace

std::string THtmlSanitizer::Clean(std::string_view Html) {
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
  TWriter(out).WriteChildren(parsed->root);
  arena.Reset();  // the tree goes with the arena
  return out;
}

UnicodeString THtmlSanitizer::Clean(const UnicodeString& Html) {
  return plat::FromUtf8(Clean(std::string_view(plat::ToUtf8(Html))));
}
