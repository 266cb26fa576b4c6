/*
 * Reads and writes XML attributes as typed values and renders chat XML as HTML. Typed getters
 * fetch the attribute as text and parse it, with 0 or false for unusable text; typed setters
 * format the value and hand it to a text setter. The path functions first resolve a path to a
 * node, and the node wrapper forwards to the shared XmlFunc object. For HTML, the parsed message's
 * attributes are checked or escaped before they join a UTF-8 buffer, which Finish strips of line
 * breaks and converts to UTF-16.
 */
#include "uv4XmlFunc.h"

#include <charconv>
#include <cstdio>

#include "text.h"

// Holds no data of its own; documents and nodes always come in as arguments.
TXmlFunc XmlFunc;

namespace {

// Callers work in UTF-16 while the XML nodes and the HTML buffer use UTF-8; A and W convert
// between the two.
std::string A(std::u16string_view s) { return plat::ToUtf8(s); }
UnicodeString W(std::string_view s) { return plat::FromUtf8(s); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

UnicodeString IntText(long long v) { return W(std::to_string(v)); }

// ---- HTML of chat XML ------------------------------------------------------

// Defaults for font attributes that fail validation.
const char kDefaultFontName[] = "宋体";
constexpr int kDefaultFontSize = 12;
constexpr int kMaxFontSize = 100;
const char kDefaultColor[] = "#000000";

// Both kinds of quote are escaped, so the result fits an attribute value as well as element text.
// Going byte by byte is enough, because the bytes of a multi-byte UTF-8 character never equal one
// of these ASCII marks.
void AppendHtmlEscaped(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

// A font family name is letters, digits, blanks, '-', '_' and '.' (any
// character beyond ASCII counts as a letter); nothing that could end the
// style or the attribute.
std::string SafeFontName(std::string_view utf8) {
  // The limit counts bytes, not characters: 96 bytes hold 32 Chinese characters of three bytes
  // each. One refused character replaces the whole name by the default instead of being dropped
  // from it.
  if (utf8.empty() || utf8.size() > 96) return kDefaultFontName;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ok = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                    (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '_' || c == '.';
    if (!ok) return kDefaultFontName;
  }
  return std::string(utf8);
}

int SafeFontSize(std::string_view utf8) {
  // Malformed text parses as 0 and so falls below the range. A size that is too large is not
  // clamped: "150" gives 12, not 100.
  const int v = XmlStrToIntDef0(W(utf8));
  return (v >= 1 && v <= kMaxFontSize) ? v : kDefaultFontSize;
}

// The fallback is returned unchecked, so callers must pass valid colour text. Accepted digits are
// lower-cased: "#FF00AB" gives "#ff00ab".
std::string SafeColor(std::string_view utf8, std::string_view fallback = kDefaultColor) {
  if (utf8.size() != 7 || utf8[0] != '#') return std::string(fallback);
  std::string out = "#";
  for (std::size_t i = 1; i < 7; ++i) {
    if (HexDigit(static_cast<char16_t>(static_cast<unsigned char>(utf8[i]))) < 0) return std::string(fallback);
    out += static_cast<char>(plat::AsciiLower(utf8.substr(i, 1))[0]);
  }
  return out;
}

// A picture source must name a file under the program folder: "{APPDIR}"
// followed by a relative path without ".." and without characters that a
// URL or the markup would read specially.
bool SafePicSrc(std::string_view src) {
  constexpr std::string_view kPrefix = "{APPDIR}";
  // The prefix must match exactly, including case, and the prefix alone names no file.
  if (!src.starts_with(kPrefix) || src.size() <= kPrefix.size()) return false;
  // This limit counts UTF-16 units and includes the prefix.
  if (plat::FromUtf8(src).size() > 255) return false;
  // Only the part after the prefix is scanned, since the braces of the prefix itself would be
  // refused below.
  const std::string_view rest = src.substr(kPrefix.size());
  for (const char ch : rest) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      // Refusing '%' keeps percent-encoded dots such as "%2e%2e" from slipping past the path check
      // below, and refusing ':' rules out URL schemes and drive letters.
      case '%': case '?': case '#': case ':': case '"': case '\'': case '<': case '>':
      case '&': case '{': case '}': case '`': case '=':
        return false;
      default: break;
    }
  }
  return !ChatPathClimbsOut(rest);
}

void AppendPic(std::string& out, const TChatXmlElement& el) {
  const std::string src = el.Attr("Src");
  // A refused picture leaves nothing in the output, and the rest of the message is still rendered.
  if (!SafePicSrc(src)) return;
  out += "<img src=\"";
  AppendHtmlEscaped(out, src);
  out += "\"/>";
}

// The span that opens a message or piece; with_back adds the message's
// background colour (checked like the font colour, white when unusable).
void AppendSpanStart(std::string& out, const TChatXmlElement& el, std::string_view unit, bool with_back = false) {
  out += "<span style=\"font-family:";
  AppendHtmlEscaped(out, SafeFontName(el.Attr("FontName")));
  out += "; font-size:";
  out += std::to_string(SafeFontSize(el.Attr("FontSize")));
  // The unit follows the number directly, so size 14 with "px" gives "font-size:14px;".
  out += unit;
  out += ";";
  // Bold needs a value that parses to exactly 1; "true" parses as 0 and leaves the weight out.
  if (XmlStrToIntDef0(W(el.Attr("FontIsBold"))) == 1) out += "font-weight:bold;";
  out += "color:";
  out += SafeColor(el.Attr("FontColor"));
  if (with_back) {
    // The colour above is written without a closing semicolon, so this declaration has to begin
    // with one.
    out += ";background-color:";
    out += SafeColor(el.Attr("BackColor"), "#ffffff");
  }
  out += "\">";
}

// Removes every CR and LF, including those inside message text, so a text of several lines ends up
// on one line without a break between them.
UnicodeString Finish(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  for (const char c : html) {
    if (c != '\r' && c != '\n') out += c;
  }
  return W(out);
}

}  // namespace

UnicodeString XmlColor2Str(TColor c) { return ChatColorText(c); }

TColor XmlStr2Color(std::u16string_view s) {
  // The length test makes the indexes 1 to 6 below valid.
  if (s.size() != 7 || s[0] != u'#') return 0;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = HexDigit(s[static_cast<std::size_t>(i) + 1]);
    if (v[i] < 0) return 0;
  }
  // Red goes into the low byte: "#010203" gives 1 + 2 * 256 + 3 * 65536 = 197121.
  const int r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
  return r + g * 256 + b * 65536;
}

Integer XmlStrToIntDef0(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  // Past this point there is at least one character, so reading *first below is valid.
  if (b == e) return 0;
  std::string a;
  for (std::size_t i = b; i < e; ++i) {
    // Must come before the narrowing cast: U+0131 would otherwise be cut to 0x31 and read as the
    // digit 1.
    if (s[i] > 0x7F) return 0;
    a += static_cast<char>(s[i]);
  }
  const char* first = a.data();
  // std::from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
  if (*first == '+') ++first;
  Integer v = 0;
  const auto [ptr, ec] = std::from_chars(first, a.data() + a.size(), v);
  // The pointer test demands that the whole text was used, so "12px" gives 0 rather than 12. A
  // number outside the Integer range sets ec and gives 0 too.
  if (ec != std::errc() || ptr != a.data() + a.size()) return 0;
  return v;
}

// ---- TXmlFunc: nodes ---------------------------------------------------------

UnicodeString TXmlFunc::NodeGetAttAsString(plat::XmlNode n, std::u16string_view att) const {
  return W(n.Attr(A(att)));
}
Integer TXmlFunc::NodeGetAttAsInt(plat::XmlNode n, std::u16string_view att) const {
  return XmlStrToIntDef0(NodeGetAttAsString(n, att));
}
bool TXmlFunc::NodeGetAttAsBool(plat::XmlNode n, std::u16string_view att) const {
  // Only 1 counts as true; 2, -1 and the word "true" all read as false.
  return NodeGetAttAsInt(n, att) == 1;
}
void TXmlFunc::NodeSetAttAsString(plat::XmlNode n, std::u16string_view att,
                                  std::u16string_view value) const {
  n.SetAttr(A(att), A(value));
}
void TXmlFunc::NodeSetAttAsInt(plat::XmlNode n, std::u16string_view att, Integer value) const {
  NodeSetAttAsString(n, att, IntText(value));
}
void TXmlFunc::NodeSetAttAsBool(plat::XmlNode n, std::u16string_view att, bool value) const {
  NodeSetAttAsString(n, att, value ? u"1" : u"0");
}
void TXmlFunc::NodeSetAttAsColor(plat::XmlNode n, std::u16string_view att, TColor value) const {
  NodeSetAttAsString(n, att, XmlColor2Str(value));
}

// ---- TXmlFunc: paths ---------------------------------------------------------

plat::XmlNode TXmlFunc::PathFind(const plat::XmlDocument& xml, std::u16string_view path) const {
  // An empty path or a lone backslash yields an empty node without a search.
  if (path.size() <= 1) return {};
  return xml.FindPath(A(path));
}

plat::XmlNode TXmlFunc::PathFindOrCreate(const plat::XmlDocument& xml, std::u16string_view path) const {
  if (path.size() <= 1) return {};
  return xml.MakePath(A(path));
}

UnicodeString TXmlFunc::PathGetAttAsString(const plat::XmlDocument& xml, std::u16string_view path,
                                           std::u16string_view att) const {
  return NodeGetAttAsString(PathFind(xml, path), att);
}
Integer TXmlFunc::PathGetAttAsInt(const plat::XmlDocument& xml, std::u16string_view path,
                                  std::u16string_view att) const {
  return XmlStrToIntDef0(PathGetAttAsString(xml, path, att));
}
bool TXmlFunc::PathGetAttAsBool(const plat::XmlDocument& xml, std::u16string_view path,
                                std::u16string_view att) const {
  return PathGetAttAsInt(xml, path, att) == 1;
}
TColor TXmlFunc::PathGetAttAsColor(const plat::XmlDocument& xml, std::u16string_view path,
                                   std::u16string_view att) const {
  return XmlStr2Color(PathGetAttAsString(xml, path, att));
}
void TXmlFunc::PathGetAttAsFont(const plat::XmlDocument& xml, std::u16string_view path,
                                TXmlFont& font) const {
  // The caller's font is replaced as a whole, so defaults put into it beforehand do not survive. A
  // malformed size or colour comes back as 0.
  font = TV2XmlNodeFunc(PathFind(xml, path)).GetAsFont();
}

void TXmlFunc::PathSetAttAsString(const plat::XmlDocument& xml, std::u16string_view path,
                                  std::u16string_view att, std::u16string_view value) const {
  // The path is resolved before the value is looked at, so an empty value can still leave newly
  // created elements behind.
  const plat::XmlNode n = PathFindOrCreate(xml, path);
  if (n && !value.empty()) n.SetAttr(A(att), A(value));
}
void TXmlFunc::PathSetAttAsInt(const plat::XmlDocument& xml, std::u16string_view path,
                               std::u16string_view att, Integer value) const {
  PathSetAttAsString(xml, path, att, IntText(value));
}
void TXmlFunc::PathSetAttAsBool(const plat::XmlDocument& xml, std::u16string_view path,
                                std::u16string_view att, bool value) const {
  // False is stored as "0", which is not empty and therefore does replace an earlier "1".
  PathSetAttAsString(xml, path, att, value ? u"1" : u"0");
}
void TXmlFunc::PathSetAttAsColor(const plat::XmlDocument& xml, std::u16string_view path,
                                 std::u16string_view att, TColor value) const {
  PathSetAttAsString(xml, path, att, XmlColor2Str(value));
}
void TXmlFunc::PathSetAttAsFont(const plat::XmlDocument& xml, std::u16string_view path,
                                const TXmlFont& font) const {
  const plat::XmlNode n = PathFindOrCreate(xml, path);
  if (n) TV2XmlNodeFunc(n).SetAsFont(font);
}
void TXmlFunc::PathDel(const plat::XmlDocument& xml, std::u16string_view path) const {
  const plat::XmlNode n = PathFind(xml, path);
  // The root is never removed, and a path that is not found changes nothing.
  if (n && n != xml.Root()) n.Parent().RemoveChild(n);
}

// ---- TXmlFunc: chat XML to HTML ---------------------------------------------

UnicodeString TXmlFunc::XmlToHtmlM(std::u16string_view s) const {
  if (s.empty()) return {};
  const TChatXmlDoc doc = ChatXmlParse(s);
  if (!doc.HasRoot) return {};
  std::string out;
  // Direct children are taken in document order. Each TEXT gets a span styled from its own
  // attributes, and elements of a class other than TEXT or PIC are skipped.
  for (const TChatXmlElement& el : doc.Children) {
    const std::string cls = el.Attr("Class");
    if (cls == "TEXT") {
      AppendSpanStart(out, el, "");
      AppendHtmlEscaped(out, el.Attr("Text"));
      out += "</span>";
    } else if (cls == "PIC") {
      AppendPic(out, el);
    }
  }
  return Finish(out);
}

UnicodeString TXmlFunc::XmlToHtmlS(std::u16string_view s) const { return XmlToHtmlS(s, TChatHtmlBack::None); }

UnicodeString TXmlFunc::XmlToHtmlS(std::u16string_view s, TChatHtmlBack back) const {
  if (s.empty()) return {};
  const TChatXmlDoc doc = ChatXmlParse(s);
  if (!doc.HasRoot) return {};
  std::string out;
  // The style comes from the root element alone; font attributes on the pieces are ignored here.
  // The span opens before any piece is seen, so a message without usable pieces gives an empty
  // span, where XmlToHtmlM gives empty text.
  AppendSpanStart(out, doc.Root, "px", back == TChatHtmlBack::FromMessage);
  for (const TChatXmlElement* el : ChatXmlNumberedPieces(doc)) {
    const std::string cls = el->Attr("Class");
    if (cls == "TEXT") AppendHtmlEscaped(out, el->Attr("Text"));
    else if (cls == "PIC") AppendPic(out, *el);
  }
  out += "</span>";
  return Finish(out);
}

// ---- TV2XmlNodeFunc ------------------------------------------------------------

UnicodeString TV2XmlNodeFunc::GetAttAsString(std::u16string_view att) const {
  return XmlFunc.NodeGetAttAsString(FNode, att);
}
Integer TV2XmlNodeFunc::GetAttAsInt(std::u16string_view att) const {
  return XmlFunc.NodeGetAttAsInt(FNode, att);
}
bool TV2XmlNodeFunc::GetAttAsBool(std::u16string_view att) const {
  return XmlFunc.NodeGetAttAsBool(FNode, att);
}
TColor TV2XmlNodeFunc::GetAttAsColor(std::u16string_view att) const {
  return XmlStr2Color(GetAttAsString(att));
}
void TV2XmlNodeFunc::SetAttAsString(std::u16string_view att, std::u16string_view value) const {
  // Differs from XmlFunc.NodeSetAttAsString, which also writes empty values: here an empty value
  // leaves the attribute as it was.
  if (!value.empty()) XmlFunc.NodeSetAttAsString(FNode, att, value);
}
void TV2XmlNodeFunc::SetAttAsInt(std::u16string_view att, Integer value) const {
  SetAttAsString(att, IntText(value));
}
void TV2XmlNodeFunc::SetAttAsBool(std::u16string_view att, bool value) const {
  SetAttAsString(att, value ? u"1" : u"0");
}
void TV2XmlNodeFunc::SetAttAsColor(std::u16string_view att, TColor value) const {
  SetAttAsString(att, XmlColor2Str(value));
}

TFontStyles TV2XmlNodeFunc::GetAsFontStyle() const {
  // Each attribute adds its own bit, so bold with underline gives 1 | 4 = 5.
  TFontStyles s = 0;
  if (GetAttAsBool(u"FontIsBold")) s |= fsBold;
  if (GetAttAsBool(u"FontIsItalic")) s |= fsItalic;
  if (GetAttAsBool(u"FontIsUnderline")) s |= fsUnderline;
  return s;
}
void TV2XmlNodeFunc::SetAsFontStyle(TFontStyles s) const {
  // All three attributes are written each time, so a style missing from the set overwrites an
  // earlier "1" with "0".
  SetAttAsBool(u"FontIsBold", (s & fsBold) != 0);
  SetAttAsBool(u"FontIsItalic", (s & fsItalic) != 0);
  SetAttAsBool(u"FontIsUnderline", (s & fsUnderline) != 0);
}

TXmlFont TV2XmlNodeFunc::GetAsFont() const {
  TXmlFont f;
  f.Name = GetAttAsString(u"FontName");
  // The size is taken as stored; the range of 1 to 100 is enforced only when HTML is built.
  f.Size = GetAttAsInt(u"FontSize");
  f.Color = GetAttAsColor(u"FontColor");
  f.Style = GetAsFontStyle();
  return f;
}
void TV2XmlNodeFunc::SetAsFont(const TXmlFont& f) const {
  // An empty name is not written, so an earlier FontName stays while size, colour and styles are
  // replaced.
  SetAttAsString(u"FontName", f.Name);
  SetAttAsInt(u"FontSize", f.Size);
  SetAttAsColor(u"FontColor", f.Color);
  SetAsFontStyle(f.Style);
}

TrvFontInfo2 TV2XmlNodeFunc::GetAsRvFontInfo2() const {
  TrvFontInfo2 f;
  f.FontName = GetAttAsString(u"FontName");
  f.FontSize = GetAttAsInt(u"FontSize");
  f.FontColor = GetAttAsColor(u"FontColor");
  // An unusable background reads as 0, which is black, whereas the HTML output falls back to
  // white.
  f.BackColor = GetAttAsColor(u"BackColor");
  f.Style = GetAsFontStyle();
  return f;
}
void TV2XmlNodeFunc::SetAsRvFontInfo2(const TrvFontInfo2& f) const {
  // As in SetAsFont, an empty name keeps the stored one; both colours are always written, because
  // their text is never empty.
  SetAttAsString(u"FontName", f.FontName);
  SetAttAsInt(u"FontSize", f.FontSize);
  SetAttAsColor(u"FontColor", f.FontColor);
  SetAttAsColor(u"BackColor", f.BackColor);
  SetAsFontStyle(f.Style);
}

UnicodeString TV2XmlNodeFunc::Xml() const { return W(FNode.WriteToString()); }
