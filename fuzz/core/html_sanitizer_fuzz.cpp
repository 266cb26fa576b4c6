// HTML from other users, any bytes: the quick reader of the regular form and
// the parser must agree wherever the quick reader takes a line; the cleaned
// line must be stable (cleaning it again changes nothing), and parsed again
// it may hold only the kept elements and attributes, pictures from the
// program folder, links to a user or a room, and no brace outside a
// picture's "{APPDIR}" prefix.
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "uHtmlSanitizer.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& out) {
  std::fprintf(stderr, "html sanitizer: %s\n  output: %s\n", what, out.c_str());
  std::abort();
}

bool KeptTag(GumboTag t) {
  switch (t) {
    case GUMBO_TAG_SPAN: case GUMBO_TAG_FONT: case GUMBO_TAG_B: case GUMBO_TAG_STRONG: case GUMBO_TAG_I:
    case GUMBO_TAG_EM: case GUMBO_TAG_U: case GUMBO_TAG_S: case GUMBO_TAG_BR: case GUMBO_TAG_P:
    case GUMBO_TAG_DIV: case GUMBO_TAG_CENTER: case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_A:
      return true;
    default:
      return false;
  }
}

bool LinkHref(std::string_view v) {
  std::string s(v.substr(0, 7));
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (s != "userid:" && s != "roomid:") return false;
  const std::string_view n = v.substr(7);
  if (n.empty() || n.size() > 10) return false;
  for (const char c : n)
    if (c < '0' || c > '9') return false;
  return true;
}

void CheckAttributes(const GumboElement& el, const std::string& out) {
  bool src = false, href = false;
  for (unsigned i = 0; i < el.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
    const std::string_view name = a->name, value = a->value;
    if (name == "src" && el.tag == GUMBO_TAG_IMG) {
      // "{APPDIR}", at most one separator, then a relative path.
      std::string_view rel = value.substr(value.starts_with("{APPDIR}") ? 8 : 0);
      if (!rel.empty() && (rel.front() == '/' || rel.front() == '\\')) rel.remove_prefix(1);
      if (!value.starts_with("{APPDIR}") || rel.empty() || rel.front() == '/' || rel.front() == '\\' ||
          value.find("..") != std::string_view::npos || rel.find_first_of("%:") != std::string_view::npos)
        Fail("picture outside the program folder", out);
      src = true;
    } else if (name == "href" && el.tag == GUMBO_TAG_A) {
      if (!LinkHref(value)) Fail("link that is not a user or room", out);
      href = true;
    } else if (name == "style") {
      const std::string_view bad[] = {"url(", "\\", "/*", "expression(", "@", "<", "{"};
      for (const std::string_view b : bad)
        if (value.find(b) != std::string_view::npos) Fail("unsafe style", out);
    } else if (name != "color" && name != "face" && name != "size" && name != "align") {
      Fail("attribute not kept", out);
    }
  }
  if (el.tag == GUMBO_TAG_IMG && !src) Fail("picture without a source", out);
  if (el.tag == GUMBO_TAG_A && !href) Fail("link without a target", out);
}

// Walks the parse of the result without recursion.
void CheckTree(const std::string& out) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.max_errors = 0;
  GumboOutput* parsed = gumbo_parse_with_options(&options, out.data(), out.size());
  std::vector<std::pair<const GumboNode*, int>> stack{{parsed->root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* c = static_cast<const GumboNode*>(children.data[i]);
      if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE) continue;
      if (c->type != GUMBO_NODE_ELEMENT) Fail("node that is neither text nor element", out);
      const GumboElement& el = c->v.element;
      if (el.tag_namespace != GUMBO_NAMESPACE_HTML || !KeptTag(el.tag)) Fail("element not kept", out);
      if (depth + 1 > THtmlSanitizer::kMaxDepth) Fail("nesting deeper than the limit", out);
      CheckAttributes(el, out);
      stack.emplace_back(c, depth + 1);
    }
  }
  // The parser frees its tree recursively; the result nests at most the
  // limit deep (checked above), so this stays shallow.
  gumbo_destroy_output(&options, parsed);
}

// A brace in the text would let a template placeholder or the program
// folder's marker reach the view; only a picture's prefix may hold one.
void CheckBraces(const std::string& out) {
  for (std::size_t p = out.find_first_of("{}"); p != std::string::npos; p = out.find_first_of("{}", p + 1)) {
    const bool prefix = out.compare(p, 8, "{APPDIR}") == 0 && p >= 5 && out.compare(p - 5, 5, "src=\"") == 0;
    if (!prefix) Fail("brace outside a picture's prefix", out);
    p += 7;  // the closing brace of the prefix
  }
}

// Builds a line from the bytes: kept and other tags with attribute values
// from a table (usable and unusable), text, closing tags. With regular set,
// only what the quick reader can take is chosen (kept tags, values in
// double quotes, text without references), so that it takes the line or
// gives up late on the nesting; otherwise anything in the tables.
std::string BuildLine(const std::uint8_t* data, std::size_t size, bool regular) {
  // In each table the entries a regular line may use come first.
  static const char* const kTags[] = {"span", "font", "b", "strong", "i", "em", "u", "s", "p", "div",
                                      "center", "a", "A", "Font", "table", "button", "x"};
  constexpr std::size_t kRegularTags = 14;
  static const char* const kVoid[] = {"br", "hr", "img", "br/", "img/", "hr /"};
  static const char* const kNames[] = {"style", "color", "face", "size", "align", "src", "href", "onclick",
                                       "hideFocus", "id", "STYLE"};
  static const char* const kValues[] = {
      "color:red;font-size:12px", "font-family:宋体; font-size:12pt;color:#000000", "font-size:99px",
      "background:url(x)", "color:re\\64", "{APPDIR}/Emotion/1.gif", "{APPDIR}/../x.gif", "UserID:10001",
      "roomid:4294967296", "yesreqchat:1", "宋体", "Tahoma,'Arial'", "+1", "9", "center", "Middle", "",
      " x ", "#ff00ff", "rgb(1, 2, 300)", "text-decoration:underline overline", "{sNickNameIDA}", "a<b",
      "&quot;宋体&quot;", "userid&#58;7", "{APPDIR}/a&amp;b.gif", "{APPDIR}Emotion\\2.gif",
      "{APPDIR}\\\\x", "&#35;fff", "&#x80;", "&#13;", "a&b", "\r"};
  constexpr std::size_t kRegularValues = std::size(kValues) - 4;
  static const char* const kText[] = {"今天", "hello", " ", "\n", "\t", "{x}", "[y]", ">", "\"", "'", "=",
                                      "&amp;", "&lt;", "&nbsp;", "&quot;", "&#20320;", "&#x4F60;", "&#9;",
                                      "&#13;", "<", "\xC2\x85", "\xEF\xBB\xBF", "\x01", "&#128;", "&AMP;",
                                      "&amp", "&#0;", "&#x110000;"};
  constexpr std::size_t kRegularText = 18;
  const std::size_t tags = regular ? kRegularTags : std::size(kTags);
  const std::size_t values = regular ? kRegularValues : std::size(kValues);
  const std::size_t texts = regular ? kRegularText : std::size(kText);
  std::string out;
  std::vector<const char*> open;
  std::size_t i = 0;
  auto pick = [&](std::size_t n) { return i < size ? data[i++] % n : 0; };
  auto close = [&] {
    out += "</";
    out += open.back();
    out += '>';
    open.pop_back();
  };
  while (i < size) {
    switch (data[i++] % 6) {
      case 0:
      case 1: {
        const char* tag = kTags[pick(tags)];
        out += '<';
        out += tag;
        const std::size_t attrs = pick(4);
        for (std::size_t a = 0; a < attrs; ++a) {
          out += ' ';
          out += kNames[pick(std::size(kNames))];
          out += "=\"";
          out += kValues[pick(values)];
          out += '"';
        }
        out += '>';
        open.push_back(tag);
        break;
      }
      case 2:
        if (!open.empty()) close();
        break;
      case 3:
        if (regular) {
          if (!open.empty()) close();
        } else {
          out += "</";
          out += kTags[pick(tags)];
          out += '>';
        }
        break;
      case 4: {
        const std::size_t v = pick(std::size(kVoid));
        out += '<';
        out += kVoid[v];
        if (v == 2 || v == 4) {
          out += " src=\"";
          out += kValues[pick(values)];
          out += '"';
        }
        out += '>';
        break;
      }
      default:
        out += kText[pick(texts)];
    }
  }
  while (!open.empty()) close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A first byte of 0xFF or 0xFE asks for a built line (regular or mixed);
  // any other input is the line itself.
  const bool build = size > 0 && data[0] >= 0xFE;
  const std::string built = build ? BuildLine(data + 1, size - 1, data[0] == 0xFF) : std::string();
  const std::string_view in = build ? std::string_view(built) : std::string_view(reinterpret_cast<const char*>(data), size);
  const std::string out = THtmlSanitizer::Clean(in);
  // Where the quick reader takes a line, the parser must give the same.
  std::string quick;
  if (THtmlSanitizer::CleanRegular(in, quick) && quick != THtmlSanitizer::CleanParsed(in))
    Fail("quick reader differs from the parse", quick);
  if (THtmlSanitizer::Clean(out) != out) Fail("not stable when cleaned again", out);
  CheckBraces(out);
  CheckTree(out);
  return 0;
}
