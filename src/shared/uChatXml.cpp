/*
 * Turns a chat message into XML text and reads such text back with a small hand-written parser.
 * Writing collects the numbered pieces first and then wraps them in a Chat element that carries
 * the font. Reading goes through Reader, which moves one cursor forward over UTF-8 text, recurses
 * into nested elements and keeps only the root and its direct children. ChatXmlNumberedPieces then
 * picks the children with numeric names and puts them in order. It returns pointers into the
 * parsed document, which must therefore outlive them.
 */
#include "uChatXml.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "text.h"

namespace {

const char16_t kAppDir[] = u"{APPDIR}";
// Counted in UTF-16 units, not in bytes of the UTF-8 output.
constexpr std::size_t kMaxSrcUnits = 255;

// Folds A to Z only; accented letters that differ in case stay different.
char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// Also true for an empty string.
bool IsBlank(std::u16string_view s) {
  // Blank after trimming: only spaces and control characters.
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
}

// Escapes text for an attribute value in double quotes.
void AppendAttrValue(std::string& out, std::string_view utf8) {
  for (const char ch : utf8) {
    // Bytes of multi-byte UTF-8 characters are 0x80 and above. As a signed char they would be
    // negative and fall under the 0x20 test below; unsigned, they are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters become numeric references, so a line feed is written as "&#10;". Left
        // raw, it would come back from Decode as a blank. The longest reference, "&#31;", fits the
        // buffer with its terminator.
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "&#%u;", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
}

void AppendAttr(std::string& out, std::string_view name, std::string_view utf8) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendAttrValue(out, utf8);
  out += '"';
}

}  // namespace

// Red is the lowest byte, so 0x336699 gives "#996633". The top byte is ignored, and the seven
// characters plus the terminator fill buf exactly.
UnicodeString ChatColorText(TColor c) {
  const auto v = static_cast<std::uint32_t>(c);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%.2x%.2x%.2x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return plat::FromUtf8(buf);
}

// With the program folder "c:\app\", the path "C:\App\img\a.png" becomes "{APPDIR}img\a.png". An
// empty folder matches nothing and leaves the path as it is. The cut comes last, so the marker
// counts towards the limit.
UnicodeString ChatPicSrc(std::u16string_view path, std::u16string_view app_path) {
  UnicodeString out;
  bool prefix = !app_path.empty() && path.size() >= app_path.size();
  for (std::size_t i = 0; prefix && i < app_path.size(); ++i) {
    if (LowerAscii(path[i]) != LowerAscii(app_path[i])) prefix = false;
  }
  if (prefix) {
    out = kAppDir;
    out += path.substr(app_path.size());
  } else {
    out = path;
  }
  return UnicodeString(plat::CutUtf16(out, kMaxSrcUnits));
}

bool ChatPathClimbsOut(std::string_view rel) {
  std::size_t b = 0;
  // The test is <= so that the last piece is looked at too; its end is the end of the text, and b
  // then steps past it. In "a/../b" the second piece is refused, while "a..b" passes because it
  // holds other characters.
  while (b <= rel.size()) {
    std::size_t e = rel.find_first_of("/\\", b);
    if (e == std::string_view::npos) e = rel.size();
    const std::string_view seg = rel.substr(b, e - b);
    // A piece of dots and blanks alone ("..", ". .", "...") climbs out on
    // some systems: refuse them all.
    if ((seg.find("..") != std::string_view::npos || seg.find(". .") != std::string_view::npos) &&
        seg.find_first_not_of(". ") == std::string_view::npos)
      return true;
    b = e + 1;
  }
  return false;
}

UnicodeString ChatXmlWrite(const TChatFont& font, const std::vector<TChatPiece>& pieces) {
  std::string body;
  // Counts only the pieces written, so a picture without a path leaves no gap: "a", an empty
  // picture and "b" are numbered 0 and 1.
  int n = 0;
  for (const TChatPiece& p : pieces) {
    if (p.Kind == TChatPieceKind::Text) {
      UnicodeString t;
      t.reserve(p.Value.size());
      for (const char16_t c : p.Value) {
        if (c != u'<' && c != u'>' && c != u'{' && c != u'}') t += c;
      }
      if (IsBlank(p.Value)) continue;
      body += "\t<" + std::to_string(n++) + " Class=\"TEXT\"";
      AppendAttr(body, "Text", plat::ToUtf8(t));
      body += "/>\r\n";
    } else {
      if (p.Value.empty()) continue;
      body += "\t<" + std::to_string(n++) + " Class=\"PIC\"";
      AppendAttr(body, "Src", plat::ToUtf8(plat::CutUtf16(p.Value, kMaxSrcUnits)));
      body += "/>\r\n";
    }
  }
  // The body is built before the header because only now is it known whether there is a message at
  // all.
  if (n == 0) return {};
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Chat";
  AppendAttr(out, "FontName", plat::ToUtf8(font.Name));
  // Widened before the addition so that a large 32-bit size cannot overflow; a size of 9 is
  // written as "12".
  AppendAttr(out, "FontSize", std::to_string(static_cast<long long>(font.Size) + 3));
  AppendAttr(out, "FontColor", plat::ToUtf8(ChatColorText(font.Color)));
  AppendAttr(out, "BackColor", plat::ToUtf8(ChatColorText(font.BackColor)));
  AppendAttr(out, "FontIsBold", font.Bold ? "1" : "0");
  out += ">\r\n";
  out += body;
  out += "</Chat>\r\n";
  return plat::FromUtf8(out);
}

// ---- Reader ----------------------------------------------------------------

bool TChatXmlElement::Has(std::string_view name) const {
  return std::any_of(Attrs.begin(), Attrs.end(), [&](const TChatXmlAttr& a) { return a.Name == name; });
}

// A missing attribute and one with an empty value look the same here; Has tells them apart.
Utf8String TChatXmlElement::Attr(std::string_view name) const {
  for (const TChatXmlAttr& a : Attrs) {
    if (a.Name == name) return a.Value;
  }
  return {};
}

namespace {

// Good for one Run only, as the result is moved out of doc_. s_ is a view, so the text must stay
// alive during the run. A reading method that fails records the status and offset through SetFail,
// and its callers stop at once.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  TChatXmlDoc Run() {
    if (s_.size() > kChatXmlMaxBytes) return Fail(TChatXmlStatus::TooLong, 0);
    // Skips a UTF-8 byte order mark. Error offsets still count from the first byte, mark included.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    // Prolog: declaration, processing instructions, comments, doctype.
    for (;;) {
      SkipSpace();
      if (AtEnd()) {
        // Nothing but white space, comments and the like is Empty, not Malformed.
        doc_.Status = TChatXmlStatus::Empty;
        return std::move(doc_);
      }
      if (s_[p_] != '<') return Fail(TChatXmlStatus::Malformed, p_);
      if (!SkipMarkup()) break;
      // SkipMarkup also returns true when the markup is not closed, so the failure has to be
      // checked separately.
      if (failed_) return std::move(doc_);
    }
    TChatXmlElement root;
    bool empty = false;
    if (!ReadStartTag(root, empty)) return std::move(doc_);
    // Set before the content is read, so a fault further on still leaves the root and the children
    // read so far in the result.
    doc_.HasRoot = true;
    doc_.Root = std::move(root);
    if (!empty && !ReadContent(doc_.Root.Name, 1)) return std::move(doc_);
    // Trailing comments and white space are fine; anything else is not.
    for (;;) {
      SkipSpace();
      if (AtEnd()) break;
      // A second element after the root, as in "<a/><b/>", is a fault. If SkipMarkup has already
      // recorded one, its offset is kept.
      if (s_[p_] != '<' || !SkipMarkup() || failed_) {
        if (!failed_) SetFail(TChatXmlStatus::Malformed, p_);
        return std::move(doc_);
      }
    }
    doc_.Status = TChatXmlStatus::Ok;
    return std::move(doc_);
  }

 private:
  bool AtEnd() const { return p_ >= s_.size(); }

  void SetFail(TChatXmlStatus st, std::size_t at) {
    failed_ = true;
    doc_.Status = st;
    doc_.ErrorOffset = at;
  }
  TChatXmlDoc Fail(TChatXmlStatus st, std::size_t at) {
    SetFail(st, at);
    return std::move(doc_);
  }
  bool FailB(std::size_t at) {
    SetFail(TChatXmlStatus::Malformed, at);
    return false;
  }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(s_[p_])) ++p_;
  }

  // Skips "<?...?>", "<!--...-->", "<![CDATA[...]]>" or "<!...>" at p_.
  // Returns false (without moving) when p_ starts an element or end tag.
  bool SkipMarkup() {
    const std::string_view rest = s_.substr(p_);
    std::string_view close;
    // The order matters: a comment or CDATA section also begins with "<!" and would otherwise end
    // at the first '>' inside it.
    if (rest.starts_with("<?")) close = "?>";
    else if (rest.starts_with("<!--")) close = "-->";
    else if (rest.starts_with("<![CDATA[")) close = "]]>";
    else if (rest.starts_with("<!")) close = ">";
    else return false;
    const std::size_t e = s_.find(close, p_ + 2);
    if (e == std::string_view::npos) {
      FailB(p_);
      return true;
    }
    p_ = e + close.size();
    return true;
  }

  // Wider than XML's own rule: a name may start with a digit, which the elements "0", "1" and so
  // on need.
  static bool IsNameChar(char c) {
    return !(IsSpace(c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' ||
             c == '\'' || c == '&');
  }

  bool ReadName(Utf8String& name) {
    const std::size_t b = p_;
    while (!AtEnd() && IsNameChar(s_[p_])) ++p_;
    if (p_ == b) return FailB(p_);
    name.assign(s_.substr(b, p_ - b));
    return true;
  }

  static void AppendCode(std::string& out, std::uint32_t c) {
    // Zero, lone surrogates and values beyond Unicode become U+FFFD, the replacement character.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char16_t u[2];
    std::u16string_view v;
    if (c < 0x10000) {
      u[0] = static_cast<char16_t>(c);
      v = std::u16string_view(u, 1);
    } else {
      // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and
      // 0xDE00.
      c -= 0x10000;
      u[0] = static_cast<char16_t>(0xD800 + (c >> 10));
      u[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      v = std::u16string_view(u, 2);
    }
    out += plat::ToUtf8(v);
  }

  // Decodes an attribute value's entities; unknown ones stay as written.
  static std::string Decode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == '\t' || c == '\r' || c == '\n') {
        // Attribute values normalise literal white space to blanks; CR LF
        // counts once.
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        out += ' ';
        continue;
      }
      if (c != '&') {
        out += c;
        continue;
      }
      const std::size_t semi = raw.find(';', i + 1);
      // An '&' with no ';' within the next 12 characters is taken as plain text, so "AT&T"
      // survives.
      if (semi == std::string_view::npos || semi - i > 12) {
        out += c;
        continue;
      }
      const std::string_view ent = raw.substr(i + 1, semi - i - 1);
      if (ent == "amp") out += '&';
      else if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (ent.size() >= 2 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        std::uint32_t v = 0;
        // Eight digits at most keep v within 32 bits: FFFFFFFF just fits in hex. "&#x41;" gives 4
        // * 16 + 1 = 65, the letter A.
        bool ok = !digits.empty() && digits.size() <= 8;
        for (const char d : digits) {
          if (!ok) break;
          int dv;
          if (d >= '0' && d <= '9') dv = d - '0';
          else if (hex && d >= 'a' && d <= 'f') dv = d - 'a' + 10;
          else if (hex && d >= 'A' && d <= 'F') dv = d - 'A' + 10;
          else { ok = false; break; }
          v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(dv);
        }
        if (!ok) {
          out += c;
          continue;
        }
        AppendCode(out, v);
      } else {
        // Only the '&' is copied and i stays put, so the rest of the unknown entity follows as
        // ordinary characters.
        out += c;
        continue;
      }
      // Jumps to the ';', which the loop then passes. Decoded text is not looked at again, so
      // "&amp;lt;" becomes "&lt;" and not '<'.
      i = semi;
    }
    return out;
  }

  // Reads "<name attr="v" ...>" or ".../>" at p_.
  bool ReadStartTag(TChatXmlElement& el, bool& empty) {
    if (AtEnd() || s_[p_] != '<') return FailB(p_);
    ++p_;
    if (!ReadName(el.Name)) return false;
    for (;;) {
      const std::size_t before = p_;
      SkipSpace();
      if (AtEnd()) return FailB(p_);
      if (s_[p_] == '>') {
        ++p_;
        empty = false;
        return true;
      }
      if (s_[p_] == '/') {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == '>') {
          p_ += 2;
          empty = true;
          return true;
        }
        return FailB(p_);
      }
      if (p_ == before) return FailB(p_);  // attributes need white space between them
      TChatXmlAttr a;
      if (!ReadName(a.Name)) return false;
      SkipSpace();
      if (AtEnd() || s_[p_] != '=') return FailB(p_);
      ++p_;
      SkipSpace();
      if (AtEnd() || (s_[p_] != '"' && s_[p_] != '\'')) return FailB(p_);
      const char q = s_[p_++];
      const std::size_t e = s_.find(q, p_);
      if (e == std::string_view::npos) return FailB(p_);
      const std::string_view raw = s_.substr(p_, e - p_);
      // Tested on the raw text, so a literal '<' is refused while "&lt;" is accepted.
      if (raw.find('<') != std::string_view::npos) return FailB(p_);
      p_ = e + 1;
      a.Value = Decode(raw);
      if (el.Has(a.Name)) return FailB(p_);  // duplicate attribute
      if (el.Attrs.size() >= kChatXmlMaxAttrs) return FailB(p_);
      el.Attrs.push_back(std::move(a));
    }
  }

  // Reads an element's content up to and including its end tag.
  bool ReadContent(const Utf8String& name, std::size_t depth) {
    for (;;) {
      const std::size_t lt = s_.find('<', p_);
      if (lt == std::string_view::npos) return FailB(s_.size());
      p_ = lt;  // character data between elements carries nothing we show
      if (SkipMarkup()) {
        // True from SkipMarkup may mean an unclosed comment or section.
        if (failed_) return false;
        continue;
      }
      if (p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
        p_ += 2;
        Utf8String end;
        if (!ReadName(end)) return false;
        SkipSpace();
        if (AtEnd() || s_[p_] != '>' || end != name) return FailB(p_);
        ++p_;
        return true;
      }
      TChatXmlElement child;
      bool empty = false;
      if (!ReadStartTag(child, empty)) return false;
      // The root has depth 1 and a child one more than its parent, so 32 levels are accepted. This
      // also bounds the recursion below.
      if (depth + 1 > kChatXmlMaxDepth) return FailB(p_);
      // Copied because child may be moved away below, while its name is still needed to match the
      // end tag.
      const Utf8String child_name = child.Name;
      // Deeper elements are checked for correct form and then dropped.
      if (depth == 1) {
        if (doc_.Children.size() >= kChatXmlMaxChildren) return FailB(p_);
        // Stored before its content is read, so it stays in the result even if that content is
        // broken.
        doc_.Children.push_back(std::move(child));
      }
      if (!empty && !ReadContent(child_name, depth + 1)) return false;
    }
  }

  std::string_view s_;
  std::size_t p_ = 0;
  bool failed_ = false;
  TChatXmlDoc doc_;
};

// Nine digits at most stay below 2^32, so v cannot overflow. Leading zeros are accepted: "007" and
// "7" are the same number. out is left alone on failure.
bool ParseIndex(std::string_view name, std::uint32_t& out) {
  if (name.empty() || name.size() > 9) return false;
  std::uint32_t v = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  out = v;
  return true;
}

}  // namespace

TChatXmlDoc ChatXmlParse(std::string_view utf8) { return Reader(utf8).Run(); }

TChatXmlDoc ChatXmlParse(std::u16string_view text) {
  // Each UTF-16 unit takes at least one byte in UTF-8, so a text over the limit here is over it
  // after conversion too and need not be converted. Run checks the byte count of the others.
  if (text.size() > kChatXmlMaxBytes) {
    TChatXmlDoc d;
    d.Status = TChatXmlStatus::TooLong;
    return d;
  }
  const std::string utf8 = plat::ToUtf8(text);
  return Reader(utf8).Run();
}

std::vector<const TChatXmlElement*> ChatXmlNumberedPieces(const TChatXmlDoc& doc) {
  // The key is the number and not the name, so 10 comes after 9.
  std::map<std::uint32_t, const TChatXmlElement*> by_index;
  for (const TChatXmlElement& c : doc.Children) {
    std::uint32_t i;
    if (ParseIndex(c.Name, i)) by_index.emplace(i, &c);  // first of equal numbers wins
  }
  std::vector<const TChatXmlElement*> out;
  for (const auto& [i, el] : by_index) {
    // The limit applies after sorting, so the lowest numbers are kept wherever they stand in the
    // document.
    if (out.size() >= kChatXmlMaxPieces) break;
    out.push_back(el);
  }
  return out;
}
