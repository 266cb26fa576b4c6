/*
 * Holds an SQL request and a result table and turns both into XML text, plain or deflated, and
 * back. The request keeps its data in an XML tree, with a numbered list of parameter nodes that
 * Bind rebuilds after each load. The table keeps column names and rows of numbered cells, writes
 * its text by hand and reads it through a small tag reader. It can also be filled from a database
 * statement. A failed load leaves either one empty rather than with its former content, and the
 * table's cursor decides which row Value reads.
 */
#include "uXmlTable.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <unordered_map>

#include "db.h"
#include "text.h"
#include "uv4Zlib.h"

namespace {

constexpr std::string_view kRoot = "xmlTable";
constexpr std::string_view kValue = "Value";

// One deflate state per thread, reset between documents: a fresh state
// costs a quarter megabyte of zeroed memory, far more than a small document.
class TDeflater {
 public:
  // When this fails, ok_ stays false: Compress then returns false each time, and the destructor
  // does not end a state that was never set up.
  TDeflater() { ok_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~TDeflater() {
    if (ok_) deflateEnd(&zs_);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  bool Compress(const std::string& text, std::string& out) {
    // zlib counts its buffers in uInt; stopping at half that range leaves room for the bound,
    // which is larger than the text.
    if (!ok_ || deflateReset(&zs_) != Z_OK || text.size() > UINT_MAX / 2) return false;
    out.resize(deflateBound(&zs_, static_cast<uLong>(text.size())));
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs_.avail_in = static_cast<uInt>(text.size());
    zs_.next_out = reinterpret_cast<Bytef*>(out.data());
    zs_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) return false;  // the bound always fits
    // The buffer had the size of the bound; total_out is what was written since the reset.
    out.resize(zs_.total_out);
    return true;
  }

 private:
  z_stream zs_{};
  bool ok_ = false;
};

std::string Compress(const std::string& text) {
  // Being per thread, the state needs no lock. If it cannot be used, the library's one-shot
  // compressor does the work.
  thread_local TDeflater deflater;
  std::string out;
  if (deflater.Compress(text, out)) return out;
  const auto z = quillet::ZlibCompress(reinterpret_cast<const std::uint8_t*>(text.data()),
                                       text.size());
  return std::string(z.begin(), z.end());
}

bool Inflate(std::string_view data, std::size_t max_text, std::string& out) {
  auto r = quillet::ZlibInflate(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                                max_text);
  if (!r.ok()) return false;
  out.assign(r.data.begin(), r.data.end());
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Element names must be XML names; a parameter name from the wire that is
// not one is kept out of the document rather than breaking it.
bool IsXmlName(std::string_view s) {
  if (s.empty()) return false;
  // Bytes from 0x80 up pass unchecked, so that UTF-8 names are accepted. "a-1" is a name here,
  // "1a" and "a b" are not.
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  if (!start(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!start(c) && !std::isdigit(c) && c != '-' && c != '.') return false;
  return true;
}

std::string Indexed(char prefix, std::size_t i) {
  std::string s(1, prefix);
  s += std::to_string(i);
  return s;
}

}  // namespace

// ----- TXmlRequst ------------------------------------------------------------------

TXmlRequst::TXmlRequst() : FXml(kRoot) { Bind(); }

// FSQL, FP and FParams refer to nodes of the current tree, so this has to run after each load or
// clear. Missing elements are created, which lets the other methods use FSQL and FP without a
// test.
void TXmlRequst::Bind() {
  plat::XmlNode root = FXml.Root();
  FSQL = root.Child("SQL");
  if (!FSQL) FSQL = root.AddChild("SQL");
  FP = root.Child("P");
  if (!FP) FP = root.AddChild("P");
  // Indexed once, so that walking the parameters by number stays linear.
  FParams.clear();
  for (plat::XmlNode n = FP.FirstChild(); n; n = n.NextSibling())
    if (n.IsElement()) FParams.push_back(n);
}

plat::XmlNode TXmlRequst::ParamAt(Integer index) const {
  // Out of range gives an empty node, which the callers test for.
  if (index < 0 || index >= ParamCount()) return {};
  return FParams[static_cast<std::size_t>(index)];
}

Utf8String TXmlRequst::ParamValue(std::string_view name) const {
  // A missing parameter reads the same as one with an empty value.
  plat::XmlNode n = FP.Child(name);
  return n ? n.Attr(kValue) : Utf8String();
}

Utf8String TXmlRequst::SQL() const { return FSQL.Attr(kValue); }

void TXmlRequst::SetParamValue(std::string_view name, std::string_view value) {
  if (!IsXmlName(name)) return;
  plat::XmlNode n = FP.Child(name);
  if (!n) {
    n = FP.AddChild(name);
    // The list must grow along with the children of FP, or lookups by number would miss the new
    // parameter.
    FParams.push_back(n);
  }
  n.SetAttr(kValue, value);
}

void TXmlRequst::SetSQL(std::string_view sql) {
  FSQL.SetAttr(kValue, sql);
  // Parameters found in the statement are added empty; those already present keep their values,
  // and none are removed. If P holds a = 5 and the scan finds a and b, a stays 5 and b is new.
  for (const std::string& name : plat::DbScanParams(sql, false).names) {
    if (!IsXmlName(name) || FP.Child(name)) continue;
    FParams.push_back(FP.AddChild(name));
    FParams.back().SetAttr(kValue, "");
  }
}

Utf8String TXmlRequst::SaveToText() const { return FXml.WriteToString(); }

bool TXmlRequst::LoadFromText(std::string_view text) {
  // Well-formed XML with another root name is refused too. Bind runs in both cases, because the
  // old nodes belong to the replaced tree.
  const bool ok = static_cast<bool>(FXml.LoadFromString(text)) && FXml.Root().Name() == kRoot;
  if (!ok) FXml.Clear(kRoot);
  Bind();
  return ok;
}

std::string TXmlRequst::SaveCompressed() const { return Compress(SaveToText()); }

bool TXmlRequst::LoadCompressed(std::string_view data, std::size_t max_text) {
  std::string text;
  if (!Inflate(data, max_text, text)) {
    // Clearing here keeps the previous request from being mistaken for the one that failed to
    // load.
    FXml.Clear(kRoot);
    Bind();
    return false;
  }
  return LoadFromText(text);
}

Utf8String TXmlRequst::ParamValueByIndex(Integer index) const {
  plat::XmlNode n = ParamAt(index);
  return n ? n.Attr(kValue) : Utf8String();
}

void TXmlRequst::SetParamValueByIndex(Integer index, std::string_view value) {
  plat::XmlNode n = ParamAt(index);
  // An index without a parameter appends just one, however far out it lies: with 2 parameters,
  // index 9 creates number 2. Parameters made this way share the name "P", so the number is what
  // tells them apart.
  if (!n) {
    n = FP.AddChild("P");
    FParams.push_back(n);
  }
  n.SetAttr(kValue, value);
}

Utf8String TXmlRequst::ParamNameByIndex(Integer index) const {
  plat::XmlNode n = ParamAt(index);
  return n ? n.Name() : Utf8String();
}

// ----- TXmlTable ---------------------------------------------------------------------

namespace {

constexpr int kMaxTableDepth = plat::XmlLimits::kDefaultMaxDepth;

// Attribute text the way the readable layout writes it: markup characters
// and control characters (NUL included) as references, everything else as
// it stands, invalid UTF-8 replaced.
void AppendEscaped(std::string& out, std::string_view raw) {
  // Repair comes first; after it the text can be escaped byte by byte, as the bytes of multi-byte
  // characters are all 0x80 or above and match no case.
  const Utf8String text = plat::RepairUtf8(raw);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The reader turns raw tabs and line ends into blanks, so they survive a round trip only
        // as references. Two digits are always written: a tab gives 09, a line feed 10.
        if (c < 32) {
          out += "&#";
          out += static_cast<char>('0' + c / 10);
          out += static_cast<char>('0' + c % 10);
          out += ';';
        } else {
          out += ch;
        }
    }
  }
}

void AppendAttr(std::string& out, char prefix, std::size_t index, std::string_view value) {
  out += ' ';
  out += prefix;
  out += std::to_string(index);
  out += "=\"";
  AppendEscaped(out, value);
  out += '"';
}

// A start tag, an end tag or the end of the text.
struct TTag {
  enum Kind { Start, End, Eof } kind = Eof;
  // Names are views into the reader's text, which must outlive the tag. Values are owned strings,
  // since resolving references changes them.
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string>> attrs;
  bool empty = false;  // <name ... />
};

// A strict little reader of elements and attributes: declarations,
// comments, CDATA and text between tags are passed over; a document type
// declaration (and with it every entity but the five predefined ones and
// character references) is refused.
class TTagReader {
 public:
  explicit TTagReader(std::string_view s) : s_(s) {}

  // Moves on to the next tag and fills t. The end of the text is a success with kind Eof; false
  // means malformed markup, after which the reader should not be used further.
  bool Next(TTag& t) {
    t.attrs.clear();
    t.empty = false;
    for (;;) {
      const std::size_t lt = s_.find('<', p_);
      if (lt == std::string_view::npos) {
        t.kind = TTag::Eof;
        return true;
      }
      p_ = lt + 1;
      // These must be tried before the test for '!', which would otherwise refuse comments and
      // CDATA as a document type. Skip moves p_ only when its opening matches.
      if (Skip("?", "?>") || Skip("!--", "-->") || Skip("![CDATA[", "]]>")) {
        if (p_ == std::string_view::npos) return false;
        continue;
      }
      if (At('!')) return false;  // a document type declaration
      t.kind = TTag::Start;
      if (At('/')) {
        t.kind = TTag::End;
        ++p_;
      }
      t.name = Name();
      if (t.name.empty()) return false;
      for (;;) {
        Blanks();
        if (p_ >= s_.size()) return false;
        if (s_[p_] == '>') {
          ++p_;
          return true;
        }
        // A '/' without '>' falls through to Name, which stops on it at once and returns an empty
        // name, so the tag is refused.
        if (t.kind == TTag::Start && s_.compare(p_, 2, "/>") == 0) {
          p_ += 2;
          t.empty = true;
          return true;
        }
        // An end tag can hold nothing but its name and blanks.
        if (t.kind == TTag::End) return false;
        const std::string_view name = Name();
        if (name.empty()) return false;
        Blanks();
        if (!At('=')) return false;
        ++p_;
        Blanks();
        std::string value;
        if (!Value(value)) return false;
        t.attrs.emplace_back(name, std::move(value));
      }
    }
  }

 private:
  bool At(char c) const { return p_ < s_.size() && s_[p_] == c; }
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void Blanks() {
    while (p_ < s_.size() && IsBlank(s_[p_])) ++p_;
  }
  // Passes over open ... close when the markup at p_ starts with open;
  // p_ is npos when close is missing.
  bool Skip(std::string_view open, std::string_view close) {
    // compare throws when its position is past the end; p_ is one past a found '<' here, so it is
    // at most the text's size.
    if (s_.compare(p_, open.size(), open) != 0) return false;
    const std::size_t end = s_.find(close, p_ + open.size());
    p_ = end == std::string_view::npos ? end : end + close.size();
    return true;
  }
  std::string_view Name() {
    const std::size_t from = p_;
    while (p_ < s_.size() && !IsBlank(s_[p_]) && s_[p_] != '>' && s_[p_] != '/' && s_[p_] != '=' &&
           s_[p_] != '<' && s_[p_] != '"' && s_[p_] != '\'')
      ++p_;
    return s_.substr(from, p_ - from);
  }
  // A quoted value with its references resolved; line ends and tabs become
  // blanks, as a conforming reader makes them.
  bool Value(std::string& out) {
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
    const char quote = s_[p_++];
    while (p_ < s_.size() && s_[p_] != quote) {
      const char c = s_[p_++];
      if (c == '<') return false;
      if (c == '&') {
        if (!Reference(out)) return false;
      } else if (c == '\r') {
        // A CR LF pair counts as one line end and gives a single blank.
        if (At('\n')) ++p_;
        out += ' ';
      } else if (c == '\n' || c == '\t') {
        out += ' ';
      } else {
        out += c;
      }
    }
    if (p_ >= s_.size()) return false;
    ++p_;
    return true;
  }
  bool Reference(std::string& out) {
    const std::size_t semi = s_.find(';', p_);
    // Ten characters are enough for the named references and for the highest code point, written
    // #x10FFFF.
    if (semi == std::string_view::npos || semi - p_ > 10) return false;
    const std::string_view ref = s_.substr(p_, semi - p_);
    p_ = semi + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, ch] : kNamed)
      if (ref == n) {
        out += ch;
        return true;
      }
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The digits must be used up entirely, so "#12a" and a bare "#x" fail, as do surrogates and
    // codes beyond Unicode. Code 0 passes, because AppendEscaped writes NUL as a reference.
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    std::u16string one;
    if (code >= 0x10000) {
      // Codes above 0xFFFF need a UTF-16 pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
      // and 0xDE00.
      one += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      one += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      one += static_cast<char16_t>(code);
    }
    out += plat::ToUtf8(one);
    return true;
  }

  std::string_view s_;
  std::size_t p_ = 0;
};

// "f12" -> 12 for the given prefix; false unless the rest is a number
// written the way the writer writes it.
bool IndexOf(std::string_view name, char prefix, std::uint32_t& index) {
  // Ten characters leave at most nine digits, so the number fits 32 bits. "f0" passes, "f" and
  // "f01" do not. Use index only after true, as a partly numeric name may have changed it.
  if (name.size() < 2 || name.size() > 10 || name[0] != prefix || (name[1] == '0' && name.size() > 2))
    return false;
  const auto r = std::from_chars(name.data() + 1, name.data() + name.size(), index);
  return r.ec == std::errc() && r.ptr == name.data() + name.size();
}

}  // namespace

void TXmlTable::Clear() {
  FNames.clear();
  FRows.clear();
  FRecNo = -1;
  FEof = true;
}

Utf8String TXmlTable::SaveToText() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xmlTable>\r\n\t<Field";
  for (std::size_t i = 0; i < FNames.size(); ++i) AppendAttr(out, 'f', i, FNames[i]);
  out += " />\r\n";
  if (FRows.empty()) {
    out += "\t<Data />\r\n";
  } else {
    out += "\t<Data>\r\n";
    for (std::size_t r = 0; r < FRows.size(); ++r) {
      out += "\t\t<d";
      out += std::to_string(r);
      // Cells carry their column number, so a row may lack some: a first row with values for
      // columns 0 and 2 becomes element d0 with attributes v0 and v2.
      for (const auto& [column, value] : FRows[r]) AppendAttr(out, 'v', column, value);
      out += " />\r\n";
    }
    out += "\t</Data>\r\n";
  }
  out += "</xmlTable>\r\n";
  return out;
}

// Walks the tags once, with the stack of open names giving the depth, and collects the children of
// "Data" under their element names. Rows are put in order only after the whole text has been read,
// so the elements may come in any order. Unknown elements are passed over but must still nest
// properly.
bool TXmlTable::LoadFromText(std::string_view text) {
  Clear();
  TTagReader reader(text);
  TTag tag;
  std::vector<std::string> open;  // names of the open elements
  bool seen_root = false, in_data = false, field_done = false, data_done = false;
  // The children of "Data": rows are taken from them by number below.
  std::vector<std::pair<std::string, TRow>> children;
  auto fail = [this] {
    Clear();
    return false;
  };
  for (;;) {
    if (!reader.Next(tag)) return fail();
    if (tag.kind == TTag::Eof) break;
    if (tag.kind == TTag::End) {
      if (open.empty() || open.back() != tag.name) return fail();
      open.pop_back();
      // One name left on the stack means that a child of the root has just closed; with in_data
      // set, that was "Data".
      if (open.size() == 1 && in_data) {
        in_data = false;
        data_done = true;
      }
      continue;
    }
    // Counts the tag at hand: the root is 1, "Field" and "Data" are 2, rows are 3.
    const std::size_t depth = open.size() + 1;
    if (depth > static_cast<std::size_t>(kMaxTableDepth)) return fail();
    if (depth == 1) {
      if (seen_root || tag.name != "xmlTable") return fail();
      seen_root = true;
    } else if (depth == 2 && tag.name == "Field" && !field_done) {
      field_done = true;
      // Column names "f0", "f1", ... up to the first one missing.
      std::vector<const std::string*> by_index(tag.attrs.size(), nullptr);
      // One slot per attribute is enough for an unbroken run from f0, and a huge number cannot
      // make the list grow. With f0, f1 and f3 there are three slots, f3 is ignored and two names
      // result. The first of two equal names counts.
      for (const auto& [name, value] : tag.attrs) {
        std::uint32_t i;
        if (IndexOf(name, 'f', i) && i < by_index.size() && !by_index[i]) by_index[i] = &value;
      }
      for (const std::string* v : by_index) {
        if (!v) break;
        FNames.push_back(*v);
      }
    } else if (depth == 2 && tag.name == "Data" && !data_done) {
      // A self-closing "Data" gets no end tag, so in_data must stay false; data_done is set at the
      // bottom of the loop instead.
      in_data = !tag.empty;
    } else if (depth == 3 && in_data) {
      TRow row;
      for (auto& [name, value] : tag.attrs) {
        std::uint32_t i;
        if (IndexOf(name, 'v', i)) row.emplace_back(i, std::move(value));
      }
      // Value searches the row by halves and needs it sorted without duplicates. The stable sort
      // keeps equal columns in document order, so the first one survives.
      std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      row.erase(std::unique(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                row.end());
      children.emplace_back(std::string(tag.name), std::move(row));
    }
    if (!tag.empty) open.emplace_back(tag.name);
    if (tag.empty && depth == 2 && tag.name == "Data") data_done = true;
  }
  // Elements still open at the end mean that the text was cut short.
  if (!seen_root || !open.empty()) return fail();
  // Rows are the "d" elements in number order; a document with gaps ends at
  // the first number missing.
  std::unordered_map<std::string_view, std::size_t> first_of;
  // emplace keeps the first child of each name. The keys view strings inside children, which must
  // not change while the map is in use.
  for (std::size_t i = 0; i < children.size(); ++i) first_of.emplace(children[i].first, i);
  for (std::size_t r = 0;; ++r) {
    const std::string key = Indexed('d', r);
    std::size_t at;
    // Documents in number order match here without a map lookup. Children d1, d0, d3 go through
    // the map and give rows 0 and 1, then the loop ends at the missing d2.
    if (r < children.size() && children[r].first == key) {
      at = r;
    } else {
      const auto it = first_of.find(key);
      if (it == first_of.end()) break;
      at = it->second;
    }
    FRows.push_back(children[at].second);
  }
  First();
  return true;
}

std::string TXmlTable::SaveCompressed() const { return Compress(SaveToText()); }

bool TXmlTable::LoadCompressed(std::string_view data, std::size_t max_text) {
  std::string text;
  if (!Inflate(data, max_text, text)) {
    Clear();
    return false;
  }
  return LoadFromText(text);
}

Utf8String TXmlTable::Value(Integer column) const {
  // Without a current row or with a negative column the result is empty, just as for a cell the
  // row does not have.
  if (FRecNo < 0 || FRecNo >= RowCount() || column < 0) return {};
  const TRow& row = FRows[static_cast<std::size_t>(FRecNo)];
  const auto c = static_cast<std::uint32_t>(column);
  const auto it = std::lower_bound(row.begin(), row.end(), c, [](const auto& a, std::uint32_t v) { return a.first < v; });
  return it != row.end() && it->first == c ? it->second : Utf8String();
}

Utf8String TXmlTable::ValueByName(std::string_view name) const { return Value(ColumnIndex(name)); }

Integer TXmlTable::IntByName(std::string_view name) const {
  const Utf8String s = ValueByName(name);
  Integer v = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  // from_chars does not accept a leading plus sign.
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  // The whole text must be a number in range: "12" and "+12" give 12, while "12a", an empty cell
  // and an unknown column give 0. Callers cannot tell these from a stored 0.
  return (r.ec == std::errc() && r.ptr == e && b != e) ? v : 0;
}

Integer TXmlTable::ColumnIndex(std::string_view name) const {
  // When names differ only in case, the leftmost column wins.
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (EqualNoCase(FNames[i], name)) return static_cast<Integer>(i);
  return -1;
}

void TXmlTable::First() {
  FRecNo = FRows.empty() ? -1 : 0;
  FEof = FRows.empty();
}

void TXmlTable::Next() {
  if (FRows.empty()) {
    FEof = true;
    return;
  }
  // Past the last row only FEof changes; FRecNo stays, so Value goes on reading that row. With 2
  // rows the first Next moves to row 1 and the second sets FEof, so a loop has to test the end
  // after each step.
  if (FRecNo + 1 >= RowCount()) {
    FEof = true;
    return;
  }
  ++FRecNo;
}

void TXmlTable::Last() {
  // For an empty table this gives -1, the same as First. With rows, FEof is cleared and only a
  // further Next sets it.
  FRecNo = RowCount() - 1;
  FEof = FRows.empty();
}

bool TXmlTable::LoadFromDataSet(plat::DbStatement& st, std::size_t max_bytes, std::string& error) {
  Clear();
  std::size_t bytes = 0;
  bool columns = false;
  for (;;) {
    const plat::DbStep step = st.Step();
    if (step == plat::DbStep::Error) {
      error = st.Error();
      Clear();
      return false;
    }
    // Names are taken after the first step, even when that step is already Done, so a result
    // without rows still has its columns.
    if (!columns) {
      const int n = st.ColumnCount();
      for (int i = 0; i < n; ++i) FNames.push_back(st.ColumnName(i));
      columns = true;
    }
    if (step == plat::DbStep::Done) break;
    TRow& row = FRows.emplace_back();
    row.reserve(FNames.size());
    for (std::size_t i = 0; i < FNames.size(); ++i) {
      // Each column is stored, in rising order, which keeps the row sorted as Value requires.
      row.emplace_back(static_cast<std::uint32_t>(i), st.ColumnText(static_cast<int>(i)));
      // Each cell counts 8 bytes on top of its text: three cells of 10 bytes add 54. The limit is
      // tested after the row is stored, so memory can exceed it by one row.
      bytes += row.back().second.size() + 8;
    }
    if (bytes > max_bytes) {
      error = "result too large";
      Clear();
      return false;
    }
  }
  First();
  return true;
}
