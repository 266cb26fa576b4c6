#include "uXmlTable.h"

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <climits>

#include "db.h"
#include "uv4Zlib.h"

namespace {

constexpr std::string_view kRoot = "xmlTable";
constexpr std::string_view kValue = "Value";

// One deflate state per thread, reset between documents: a fresh state
// costs a quarter megabyte of zeroed memory, far more than a small document.
class TDeflater {
 public:
  TDeflater() { ok_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~TDeflater() {
    if (ok_) deflateEnd(&zs_);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  bool Compress(const std::string& text, std::string& out) {
    if (!ok_ || deflateReset(&zs_) != Z_OK || text.size() > UINT_MAX / 2) return false;
    out.resize(deflateBound(&zs_, static_cast<uLong>(text.size())));
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs_.avail_in = static_cast<uInt>(text.size());
    zs_.next_out = reinterpret_cast<Bytef*>(out.data());
    zs_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) return false;  // the bound always fits
    out.resize(zs_.total_out);
    return true;
  }

 private:
  z_stream zs_{};
  bool ok_ = false;
};

std::string Compress(const std::string& text) {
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

void TXmlRequst::Bind() {
  plat::XmlNode root = FXml.Root();
  FSQL = root.Child("SQL");
  if (!FSQL) FSQL = root.AddChild("SQL");
  FP = root.Child("P");
  if (!FP) FP = root.AddChild("P");
}

plat::XmlNode TXmlRequst::ParamAt(Integer index) const {
  if (index < 0) return {};
  Integer i = 0;
  for (plat::XmlNode n = FP.FirstChild(); n; n = n.NextSibling()) {
    if (!n.IsElement()) continue;
    if (i++ == index) return n;
  }
  return {};
}

Integer TXmlRequst::ParamCount() const {
  Integer i = 0;
  for (plat::XmlNode n = FP.FirstChild(); n; n = n.NextSibling())
    if (n.IsElement()) ++i;
  return i;
}

Utf8String TXmlRequst::ParamValue(std::string_view name) const {
  plat::XmlNode n = FP.Child(name);
  return n ? n.Attr(kValue) : Utf8String();
}

Utf8String TXmlRequst::SQL() const { return FSQL.Attr(kValue); }

void TXmlRequst::SetParamValue(std::string_view name, std::string_view value) {
  if (!IsXmlName(name)) return;
  plat::XmlNode n = FP.Child(name);
  if (!n) n = FP.AddChild(name);
  n.SetAttr(kValue, value);
}

void TXmlRequst::SetSQL(std::string_view sql) {
  FSQL.SetAttr(kValue, sql);
  for (const std::string& name : plat::DbScanParams(sql, false).names) {
    if (!IsXmlName(name) || FP.Child(name)) continue;
    FP.AddChild(name).SetAttr(kValue, "");
  }
}

Utf8String TXmlRequst::SaveToText() const { return FXml.WriteToString(); }

bool TXmlRequst::LoadFromText(std::string_view text) {
  const bool ok = static_cast<bool>(FXml.LoadFromString(text)) && FXml.Root().Name() == kRoot;
  if (!ok) FXml.Clear(kRoot);
  Bind();
  return ok;
}

std::string TXmlRequst::SaveCompressed() const { return Compress(SaveToText()); }

bool TXmlRequst::LoadCompressed(std::string_view data, std::size_t max_text) {
  std::string text;
  if (!Inflate(data, max_text, text)) {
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
  if (!n) n = FP.AddChild("P");
  n.SetAttr(kValue, value);
}

Utf8String TXmlRequst::ParamNameByIndex(Integer index) const {
  plat::XmlNode n = ParamAt(index);
  return n ? n.Name() : Utf8String();
}

// ----- TXmlTable ---------------------------------------------------------------------

TXmlTable::TXmlTable() : FXml(kRoot) { Rebind(); }

void TXmlTable::Rebind() {
  plat::XmlNode root = FXml.Root();
  FField = root.Child("Field");
  if (!FField) FField = root.AddChild("Field");
  FData = root.Child("Data");
  if (!FData) FData = root.AddChild("Data");
  FNames.clear();
  for (std::size_t i = 0;; ++i) {
    const std::string key = Indexed('f', i);
    if (!FField.HasAttr(key)) break;
    FNames.push_back(FField.Attr(key));
  }
  // Rows are the "d" elements in number order; a document with gaps ends
  // at the first missing number, as a lookup by name would.
  FRows.clear();
  std::vector<plat::XmlNode> all;
  for (plat::XmlNode n = FData.FirstChild(); n; n = n.NextSibling())
    if (n.IsElement()) all.push_back(n);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string key = Indexed('d', i);
    plat::XmlNode n = all[i].Name() == key ? all[i] : FData.Child(key);
    if (!n) break;
    FRows.push_back(n);
  }
  First();
}

Utf8String TXmlTable::SaveToText() const { return FXml.WriteToString(); }

bool TXmlTable::LoadFromText(std::string_view text) {
  const bool ok = static_cast<bool>(FXml.LoadFromString(text)) && FXml.Root().Name() == kRoot;
  if (!ok) FXml.Clear(kRoot);
  Rebind();
  return ok;
}

std::string TXmlTable::SaveCompressed() const { return Compress(SaveToText()); }

bool TXmlTable::LoadCompressed(std::string_view data, std::size_t max_text) {
  std::string text;
  if (!Inflate(data, max_text, text)) {
    FXml.Clear(kRoot);
    Rebind();
    return false;
  }
  return LoadFromText(text);
}

Utf8String TXmlTable::Value(Integer column) const {
  if (FRecNo < 0 || FRecNo >= RowCount() || column < 0) return {};
  return FRows[static_cast<std::size_t>(FRecNo)].Attr(Indexed('v', static_cast<std::size_t>(column)));
}

Utf8String TXmlTable::ValueByName(std::string_view name) const { return Value(ColumnIndex(name)); }

Integer TXmlTable::IntByName(std::string_view name) const {
  const Utf8String s = ValueByName(name);
  Integer v = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return (r.ec == std::errc() && r.ptr == e && b != e) ? v : 0;
}

Integer TXmlTable::ColumnIndex(std::string_view name) const {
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
  if (FRecNo + 1 >= RowCount()) {
    FEof = true;
    return;
  }
  ++FRecNo;
}

void TXmlTable::Last() {
  FRecNo = RowCount() - 1;
  FEof = FRows.empty();
}

bool TXmlTable::LoadFromDataSet(plat::DbStatement& st, std::size_t max_bytes, std::string& error) {
  FXml.Clear(kRoot);
  FField = FXml.Root().AddChild("Field");
  FData = FXml.Root().AddChild("Data");
  FNames.clear();
  FRows.clear();
  std::size_t bytes = 0;
  bool columns = false;
  std::vector<std::string> vkeys;
  for (;;) {
    const plat::DbStep step = st.Step();
    if (step == plat::DbStep::Error) {
      error = st.Error();
      FRecNo = -1;
      FEof = true;
      return false;
    }
    if (!columns) {
      const int n = st.ColumnCount();
      for (int i = 0; i < n; ++i) {
        FNames.push_back(st.ColumnName(i));
        FField.SetAttr(Indexed('f', static_cast<std::size_t>(i)), FNames.back());
        vkeys.push_back(Indexed('v', static_cast<std::size_t>(i)));
      }
      columns = true;
    }
    if (step == plat::DbStep::Done) break;
    plat::XmlNode row = FData.AddChild(Indexed('d', FRows.size()));
    for (std::size_t i = 0; i < vkeys.size(); ++i) {
      const Utf8String v = st.ColumnText(static_cast<int>(i));
      bytes += v.size() + vkeys[i].size() + 4;
      row.SetAttr(vkeys[i], v);
    }
    FRows.push_back(row);
    if (bytes > max_bytes) {
      error = "result too large";
      FRecNo = -1;
      FEof = true;
      return false;
    }
  }
  First();
  return true;
}
