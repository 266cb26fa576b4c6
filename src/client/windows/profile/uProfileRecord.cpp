/*
 * Converts between the text fields of the fixed-size profile record and UTF-16 strings, and loads
 * place lists from XML. PutStr and PutTel each reduce their text to the field's size before the
 * shared PutBytes writes it.
 */
#include "uProfileRecord.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "log.h"
#include "path.h"
#include "text.h"
#include "xml.h"

namespace profile {

UnicodeString GetStr(std::span<const Byte, kRecordSize> Rec, TField F) {
  // A length byte of 200 in kNickName still reads only 30 bytes, so the view stops before kFaceAt.
  const std::size_t len = std::min<std::size_t>(Rec[F.At], F.Max);
  const std::string_view bytes(reinterpret_cast<const char*>(Rec.data() + F.At + 1), len);
  return plat::FromUtf8(plat::RepairUtf8(bytes));
}

namespace {

// Bytes must already fit F.Max, since the copy has no bound of its own.
void PutBytes(std::span<Byte, kRecordSize> Rec, TField F, std::string_view Bytes) {
  Rec[F.At] = static_cast<Byte>(Bytes.size());
  std::fill_n(Rec.data() + F.At + 1, F.Max, Byte{0});
  if (!Bytes.empty()) std::memcpy(Rec.data() + F.At + 1, Bytes.data(), Bytes.size());
}

}  // namespace

void PutStr(std::span<Byte, kRecordSize> Rec, TField F, const UnicodeString& Text) {
  const Utf8String utf8 = plat::ToUtf8(Text);
  PutBytes(Rec, F, plat::CutUtf8(utf8, F.Max));
}

UnicodeString AsciiOnly(const UnicodeString& Text) {
  UnicodeString out;
  for (char16_t c : Text)
    if (c >= 0x20 && c < 0x7F) out += c;
  return out;
}

void PutTel(std::span<Byte, kRecordSize> Rec, const UnicodeString& Text) {
  const UnicodeString ascii = AsciiOnly(Text);
  // Narrowing loses nothing here, as AsciiOnly leaves only values below 0x7F.
  const std::string bytes(ascii.begin(), ascii.end());
  PutBytes(Rec, kTel, std::string_view(bytes).substr(0, kTel.Max));
}

Integer AgeOf(const UnicodeString& Text) {
  const Utf8String s = plat::ToUtf8(Text);
  Integer v = 0;
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  // "12a" stops before the end and gives 0, while "-5" is accepted as -5.
  if (s.empty() || ec != std::errc() || p != end) return 0;
  return v;
}

std::vector<TPlace> LoadPlaces(const std::string& FileName) {
  std::vector<TPlace> out;
  const Utf8String path = plat::ResolvePath(FileName);
  plat::XmlDocument doc;
  if (const plat::XmlResult r = doc.LoadFromFile(path); !r) {
    // A missing file gives an empty list silently; other load failures are logged too.
    if (r.status != plat::XmlStatus::FileNotFound) plat::LogLine("profile: " + FileName + ": " + r.message);
    return out;
  }
  for (plat::XmlNode n = doc.Root().FirstChild(); n; n = n.NextSibling()) {
    if (!n.IsElement()) continue;
    const Utf8String id = n.Attr("ColID");
    // An entry whose ColID is absent or not a number stays in the list with 0.
    Integer col = 0;
    (void)std::from_chars(id.data(), id.data() + id.size(), col);
    out.push_back({plat::FromUtf8(plat::RepairUtf8(n.Attr("Name"))), col});
  }
  return out;
}

}  // namespace profile
