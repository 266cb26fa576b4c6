// Tv4Func, the helper object of the shared unit (the program's global one
// lives in uQuillet_Intf_v4FuncGlobal.cpp).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "clock.h"
#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "memtrim.h"
#include "net.h"
#include "path.h"
#include "qnUdpServer.h"
#include "shell.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv4LogSender.h"
#include "uv4PrimExports.h"
#include "uv4Zlib.h"

namespace {

// The pointer starts out null, so a factory that sets nothing yields an empty TIntf. Callers rely
// on this and test the result before use.
template <class I>
TIntf<I> Fresh(void (*factory)(I**)) {
  I* p = nullptr;
  factory(&p);
  return TIntf<I>::Adopt(p);
}

// The view points into s and is valid only while that string lives. In calls such as
// Log(AsView(plat::ToAnsi(str))) the temporary lasts to the end of the full expression, which is
// long enough.
std::string_view AsView(const std::string& s) { return s; }

// A zero-terminated result of at most `size` bytes.
AnsiString FromBuffer(const char* buf, std::size_t size) {
  // strnlen stops at size when there is no zero, so a completely filled buffer is not read past
  // its end.
  return AnsiString(buf, ::strnlen(buf, size));
}

// Buffers of this size go to calls that are not told a length, so it must cover the longest text
// plus its terminator: 16 bytes for a dotted IPv4 address, 33 for 32 hex digits.
constexpr std::size_t kAddrBuf = 36;  // address texts and digests
constexpr Integer kMaxBuffer = 0x7FFFFFF0;

// Size of a result buffer: the input's worst case plus the terminator, as
// an Integer the interface can carry (0 when it cannot).
Integer BufferFor(std::size_t worst) {
  // Callers take 0 as a refusal. Empty input is different: a worst case of 0 gives size 1, so the
  // library call still takes place.
  return worst >= static_cast<std::size_t>(kMaxBuffer) ? 0 : static_cast<Integer>(worst + 1);
}

constexpr std::size_t kStreamChunk = 2049;

// Each char is widened to one UTF-16 unit, which is right for ASCII only. Text with other
// characters has to go through plat::FromUtf8, as Printf does.
UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

UnicodeString Printf(const char* format, double value) {
  char buf[400];  // "%.0f" of any double fits
  // snprintf returns the length the full text needs, not what it stored. Using n as the view's
  // length is therefore valid only while the buffer is large enough for every format passed in.
  const int n = std::snprintf(buf, sizeof buf, format, value);
  return n > 0 ? plat::FromUtf8(std::string_view(buf, static_cast<std::size_t>(n))) : UnicodeString();
}

}  // namespace

// The names are set before the try block because the log sender takes FAppName. If a factory
// throws, the members after it stay empty and the object lives on; that is why the other methods
// test FFunc and FLogSender before using them.
Tv4Func::Tv4Func() {
  std::srand(std::random_device{}());
  const Utf8String exe = plat::ExecutableName();
  AppPath = plat::FromUtf8(plat::AppPath());
  FAppName = plat::FromUtf8(exe);
  const auto dot = exe.rfind('.');
  // Only the last extension is replaced: "app.v4.exe" gives "app.v4.ini", and a name without a dot
  // just gets ".ini" added. No separator is inserted, so AppPath has to end with one.
  _IniFileName = AppPath + plat::FromUtf8(dot == Utf8String::npos ? exe : exe.substr(0, dot)) + u".ini";
  try {
    FFunc = Fresh(&__Get_Function_Class);
    FLogudp = Fresh(&__Get_qn_udp_Server);
    // The sender activates the socket on a free port; the libraries' and
    // the platform's lines take the same way from now on.
    FLogSender = std::make_unique<Tv4LogSender>(plat::ToAnsi(FAppName), FLogudp);
    FLogSender->Install();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Tv4Func.Create Error ") + e.what());
  }
}

// Teardown order matters: the sender was built on FLogudp, so it has to go before that reference
// is dropped.
Tv4Func::~Tv4Func() {
  FLogSender.reset();  // uninstalls itself first
  FLogudp = nullptr;
  FFunc = nullptr;
}

// The sender received its name at construction, so a later change must be handed on to it. Without
// a sender only FAppName changes.
void Tv4Func::SetAppName(const UnicodeString& Value) {
  FAppName = Value;
  if (FLogSender) FLogSender->SetAppName(plat::ToAnsi(Value));
}

// ===== Log line ==============================================================

void Tv4Func::Log(std::string_view str) {
  // Without a sender, because the constructor failed early, lines are dropped silently.
  if (FLogSender) FLogSender->Log(str);
}

void Tv4Func::Log(std::u16string_view str) {
  try {
    Log(AsView(plat::ToAnsi(str)));
  } catch (...) {
    // logging never raises
  }
}

void Tv4Func::Log(Integer i) { Log(AsView(std::to_string(i))); }

// Text that cannot be converted is lost without a trace, because the catch swallows the error like
// the UTF-16 overload does.
void Tv4Func::LogUtf8(std::string_view text) {
  try {
    Log(AsView(plat::Utf8ToAnsi(text)));
  } catch (...) {
  }
}

// The casts make the arguments match %lld whatever type Int64 stands for. A rectangle whose Right
// is less than its Left is logged with a negative width.
void Tv4Func::LogRect(Int64 Left, Int64 Top, Int64 Right, Int64 Bottom) {
  // Width and height in 64 bits: no overflow for extreme rectangles.
  Log("Rect:Left:%lld Top:%lld Right:%lld Bottom:%lld Width:%lld Height:%lld",
      static_cast<long long>(Left), static_cast<long long>(Top), static_cast<long long>(Right),
      static_cast<long long>(Bottom), static_cast<long long>(Right - Left),
      static_cast<long long>(Bottom - Top));
}

// ===== Through the function object =============================================

UnicodeString Tv4Func::Ip2Str(Cardinal Ip) {
  if (!FFunc) return {};
  // Zeroed first, so the result is an empty text if the call writes nothing.
  char buf[kAddrBuf] = {};
  FFunc->Ip2Str(Ip, buf);
  return plat::FromAnsi(FromBuffer(buf, sizeof buf));
}

Cardinal Tv4Func::Str2IP(const UnicodeString& AStr) {
  return FFunc ? FFunc->Str2IP(plat::ToAnsi(AStr).c_str()) : 0;
}

UnicodeString Tv4Func::HostToIP(const UnicodeString& AHost) {
  if (!FFunc) return {};
  char buf[kAddrBuf] = {};
  FFunc->HostToIP(plat::ToAnsi(AHost).c_str(), buf);
  return plat::FromAnsi(FromBuffer(buf, sizeof buf));
}

Integer Tv4Func::MinMax(Integer iMin, Integer iMax, Integer AValue) {
  // The fallback applies the upper bound first and the lower one last, so iMin wins when the
  // bounds are crossed: iMin 10, iMax 5 and value 7 give min(5, 7) = 5, then max(10, 5) = 10.
  return FFunc ? FFunc->MinMax(iMin, iMax, AValue) : std::max(iMin, std::min(iMax, AValue));
}

UnicodeString Tv4Func::GetHardWareMd5Str() {
  if (!FFunc) return {};
  char buf[kAddrBuf] = {};
  FFunc->GetHardWareMd5Str(buf);
  return plat::FromAnsi(FromBuffer(buf, sizeof buf));
}

AnsiString Tv4Func::Base64Encode(const AnsiString& s) {
  const AnsiString src(s.c_str());  // the interface takes text to its first zero
  // Every started group of three bytes becomes four characters: 10 bytes make (12 / 3) * 4 = 16
  // characters, and BufferFor adds the terminator for 17.
  const Integer size = BufferFor((src.size() + 2) / 3 * 4);
  if (!FFunc || size == 0) return {};
  std::string buf(static_cast<std::size_t>(size), '\0');
  FFunc->Base64Encode(src.c_str(), buf.data(), size);
  return FromBuffer(buf.data(), buf.size());
}

AnsiString Tv4Func::Base64Decode(const AnsiString& s) {
  const AnsiString src(s.c_str());
  // Four characters carry three bytes, and the extra 3 covers an incomplete last group. 16
  // characters give 12 + 3 = 15, so the buffer has 16 bytes.
  const Integer size = BufferFor(src.size() / 4 * 3 + 3);
  if (!FFunc || size == 0) return {};
  std::string buf(static_cast<std::size_t>(size), '\0');
  FFunc->Base64Decode(src.c_str(), buf.data(), size);
  // The result ends at the first zero byte of the decoded data, so this method suits text, not
  // binary content.
  return FromBuffer(buf.data(), buf.size());
}

AnsiString Tv4Func::WideToUtf8(const UnicodeString& s) {
  // Like the Base64 methods, this cuts the input at its first zero, so the buffer is sized for
  // exactly what the call will see.
  const UnicodeString src(s.c_str());
  // At most three bytes per UTF-16 unit (a pair of two takes four).
  const Integer size = BufferFor(src.size() * 3);
  if (!FFunc || size == 0) return {};
  std::string buf(static_cast<std::size_t>(size), '\0');
  FFunc->WideToUtf8(src.c_str(), buf.data(), size);
  return FromBuffer(buf.data(), buf.size());
}

UnicodeString Tv4Func::utf8ToWide(const AnsiString& s) {
  const AnsiString src(s.c_str());
  // Never more UTF-16 units than bytes.
  const Integer size = BufferFor(src.size());
  if (!FFunc || size == 0) return {};
  std::u16string buf(static_cast<std::size_t>(size), u'\0');
  FFunc->utf8ToWide(src.c_str(), buf.data(), size);
  // The string keeps a terminator behind its last element, so the search for zero ends even when
  // the call fills the whole buffer.
  buf.resize(std::char_traits<char16_t>::length(buf.c_str()));
  return buf;
}

// The data goes through memory objects: inStream is copied into one from its beginning, the
// library unpacks it into a second, and that is read back and appended to OutStream. On every
// false return OutStream has not been written to.
bool Tv4Func::ZlibDeCompressStream(std::istream& inStream, std::ostream& OutStream) {
  if (!FFunc) return false;
  TIntf<Iv4MemoryStream> in, out;
  Stream2Intf(inStream, in);
  out = Fresh(&__Get_MemoryStream_Class);
  if (!in || !out) return false;
  if (!FFunc->ZlibDeCompressStream(in.get(), out.get())) return false;
  std::unique_ptr<std::iostream> tmp;
  // tmp is still empty here, so Intf2Stream creates the stream. That is why tmp can be
  // dereferenced on the next line without a test.
  Intf2Stream(out.get(), tmp);
  OutStream << tmp->rdbuf();
  return true;
}

Integer Tv4Func::IIF(bool b, Integer A1, Integer A2) {
  // Unlike with the built-in ?: operator, both values are evaluated before the call, whichever one
  // is chosen.
  return FFunc ? FFunc->IIF(b, A1, A2) : (b ? A1 : A2);
}

// ===== Fresh objects of the class library =======================================

UnicodeString Tv4Func::Md5(const UnicodeString& sStr) {
  // A new object per call means no digest state carries over. The digest covers the ANSI bytes of
  // the text, not its UTF-16 units, so it depends on the code page for non-ASCII characters.
  TIntf<Iv4Md532> md5 = Fresh(&__Get_Md5_Class);
  if (!md5) return {};
  char buf[Md5TextSize] = {};
  md5->Md5String(plat::ToAnsi(sStr).c_str(), buf);
  return plat::FromAnsi(FromBuffer(buf, sizeof buf));
}

Cardinal Tv4Func::CRCFile32(const UnicodeString& s) {
  TIntf<Iv4Crc32> crc = Fresh(&__Get_Crc32_Class);
  return crc ? crc->FileCrc(plat::ToAnsi(s).c_str()) : 0;
}

// An object passed in is reused and written to as it stands; an empty reference gets a new object,
// and stays empty if the factory supplies none.
void Tv4Func::Stream2Intf(std::istream& AStream, TIntf<Iv4MemoryStream>& AIntf) {
  if (!AIntf) AIntf = Fresh(&__Get_MemoryStream_Class);
  if (!AIntf) return;
  // A stream already read to its end still has its state flags set, and seekg does nothing on a
  // failed stream, so they are cleared first. The copy starts at the beginning, wherever the
  // caller's position was.
  AStream.clear();
  AStream.seekg(0);
  char buf[kStreamChunk];
  while (AStream) {
    AStream.read(buf, sizeof buf);
    // A short read puts the stream in a failed state but still reports its count, so the last part
    // is written before the loop ends. 5000 bytes go over as 2049, 2049 and 902.
    const std::streamsize n = AStream.gcount();
    if (n <= 0) break;
    AIntf->Write(buf, static_cast<Integer>(n));
  }
}

// A null AIntf still leaves the caller with a usable, empty stream. A stream passed in is kept and
// written to at its current position.
void Tv4Func::Intf2Stream(Iv4MemoryStream* AIntf, std::unique_ptr<std::iostream>& AStream) {
  if (!AStream) AStream = std::make_unique<std::stringstream>();
  if (!AIntf) return;
  char buf[kStreamChunk];
  for (;;) {
    const Integer n = AIntf->Read(buf, sizeof buf, true);
    // Zero and negative results end the copy alike, so a read error looks like the end of the
    // data.
    if (n < 1) break;
    AStream->write(buf, n);
  }
}

// ===== Local helpers =============================================================

UnicodeString Tv4Func::Color2Str(TColor Ac) {
  char buf[8];
  const auto c = static_cast<std::uint32_t>(Ac);
  // Red sits in the low byte of a TColor and comes first in the text: 0x112233 becomes "#332211".
  // The top byte is ignored, and '#', six digits and the terminator fill the buffer exactly.
  std::snprintf(buf, sizeof buf, "#%.2x%.2x%.2x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return Ascii(buf);
}

// Inverse of Color2Str: "#332211" gives 51 + 34 * 256 + 17 * 65536 = 0x112233. Malformed text
// returns 0, which is also the value of black.
TColor Tv4Func::Str2Clolor(const UnicodeString& s) {
  if (s.size() != 7 || s[0] != u'#') return 0;
  auto hex = [](char16_t ch) -> int {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
  };
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = hex(s[static_cast<std::size_t>(i) + 1]);
    if (v[i] < 0) return 0;
  }
  const int r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
  return r + g * 256 + b * 65536;
}

// Units are tried from the largest down, and the number is rounded to a whole count: 12345678
// gives 1235万. The second test is strict, so exactly 1e8 comes out as 10000万. Negative values pass
// every test and are printed plain.
UnicodeString Tv4Func::Float2Str2(double i) {
  if (i >= 1e12) return Printf("%.0f万亿", i / 1e12);
  if (i / 1e8 > 1) return Printf("%.0f亿", i / 1e8);
  if (i >= 10000) return Printf("%.0f万", i / 10000);
  return Printf("%.0f", i);
}

UnicodeString Tv4Func::TimeTohhmmssStr(TDateTime ATime) {
  if (!std::isfinite(ATime)) return u"0秒";
  // Whole milliseconds of the duration, as the date library rounds them.
  const double ms = std::round(std::fabs(ATime) * 86400000.0);
  // This bound lies just below 2^63, so the conversion to long long is defined for everything that
  // passes.
  if (ms > 9.2e18) return u"0秒";
  const auto total = static_cast<long long>(ms);
  const long long days = total / 86400000;
  const long long rest = total % 86400000;
  const long long h = rest / 3600000, m = rest / 60000 % 60, sec = rest / 1000 % 60;
  std::string out;
  if (days != 0) out += std::to_string(days) + "天";
  // Once a larger unit is shown, the smaller ones follow even when zero; leading zero units are
  // left out, so 90 seconds read 1分30秒.
  if (days != 0 || h != 0) out += std::to_string(h) + "小时";
  if (days != 0 || h != 0 || m != 0) out += std::to_string(m) + "分";
  out += std::to_string(sec) + "秒";
  return plat::FromUtf8(out);
}

// An empty field between delimiters counts, but one after the last delimiter does not: "a,,b,"
// gives "a", "" and "b". Empty input gives 0 fields.
Integer Tv4Func::Splite(const UnicodeString& aValue, char16_t ADelimiter, std::vector<UnicodeString>& L) {
  L.clear();
  UnicodeString field;
  for (const char16_t ch : aValue) {
    if (ch == ADelimiter) {
      L.push_back(std::move(field));
      // A moved-from string has an unspecified value, so it is cleared before it collects the next
      // field.
      field.clear();
    } else {
      field += ch;
    }
  }
  if (!field.empty()) L.push_back(std::move(field));
  return static_cast<Integer>(L.size());
}

// Returns the number of fields stored, not found. Elements from that count on keep their previous
// contents, so callers must not read beyond it.
Integer Tv4Func::Splite(const UnicodeString& aValue, char16_t ADelimiter, Tv4StringA50& A) {
  std::vector<UnicodeString> fields;
  Splite(aValue, ADelimiter, fields);
  // The array holds 50 fields; later ones are dropped, never written past it.
  const std::size_t n = std::min(fields.size(), A.size());
  for (std::size_t i = 0; i < n; ++i) A[i] = std::move(fields[i]);
  return static_cast<Integer>(n);
}

// Splits at the first occurrence: "a=b=c" with "=" gives "a". A missing or empty separator gives
// an empty text, whereas DelStrLeft returns the whole text in that case.
UnicodeString Tv4Func::CopyStrLeft(const UnicodeString& Astr, const UnicodeString& Asep) {
  const auto p = Asep.empty() ? UnicodeString::npos : Astr.find(Asep);
  return p == UnicodeString::npos ? UnicodeString() : Astr.substr(0, p);
}

UnicodeString Tv4Func::DelStrLeft(const UnicodeString& Astr, const UnicodeString& Asep) {
  const auto p = Asep.empty() ? UnicodeString::npos : Astr.find(Asep);
  return p == UnicodeString::npos ? Astr : Astr.substr(p + Asep.size());
}

UnicodeString Tv4Func::CopyStrbetween(const UnicodeString& Astr, const UnicodeString& Asep1,
                                      const UnicodeString& Asep2) {
  if (Asep1.empty() || Asep2.empty()) return {};
  if (Astr.find(Asep1) == UnicodeString::npos) return {};
  // This search covers the whole text, and a text that begins with Asep2 gives an empty result.
  // The end actually used is searched again behind Asep1: "[x]" is cut to "x]" and then to "x".
  const auto p2 = Astr.find(Asep2);
  if (p2 == UnicodeString::npos || p2 == 0) return {};
  return CopyStrLeft(DelStrLeft(Astr, Asep1), Asep2);
}

namespace {

// from must not be empty: find would then match at pos each time and the loop would never advance.
// Inserted text is not scanned again.
void ReplaceAll(UnicodeString& s, std::u16string_view from, std::u16string_view to) {
  UnicodeString out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const auto hit = s.find(from, pos);
    if (hit == UnicodeString::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(s, pos, UnicodeString::npos);
  s = std::move(out);
}

}  // namespace

// Only these two entities are turned back; others, such as &amp;, stay as they are.
UnicodeString Tv4Func::WideUnFilterHtmlStr(const UnicodeString& s) {
  UnicodeString r = s;
  ReplaceAll(r, u"&lt;", u"<");
  ReplaceAll(r, u"&gt;", u">");
  return r;
}

// A byte order mark selects the decoding, and text without one is taken as ANSI. A file that
// cannot be opened returns the same empty text as an empty file.
UnicodeString Tv4Func::FileToString(const UnicodeString& AFileName) {
  try {
    std::ifstream f(plat::ResolvePath(AFileName), std::ios::binary);
    if (!f) return {};
    const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return {};
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
      return plat::FromUtf8(std::string_view(data).substr(3));
    if (data.size() >= 2 && data.compare(0, 2, "\xFF\xFE") == 0) {
      // An odd byte at the end is dropped: 7 bytes give (7 - 2) / 2 = 2 units. The units are built
      // low byte first, so the result does not depend on the machine's byte order.
      UnicodeString r((data.size() - 2) / 2, u'\0');
      for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 + 2 * i]) |
                                     static_cast<unsigned char>(data[3 + 2 * i]) << 8);
      return r;
    }
    return plat::FromAnsi(data);
  } catch (...) {
    return {};
  }
}

// Returns 0 for a missing file, for anything but a regular file and on errors, so 0 does not prove
// that the file exists and is empty.
Integer Tv4Func::FileSize(const AnsiString& sFileName) {
  try {
    struct stat st {};
    if (::stat(plat::ResolvePath(plat::FromAnsi(sFileName)).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return 0;
    // Files past 2 GiB report the largest size an Integer holds.
    return static_cast<Integer>(std::min<long long>(st.st_size, 0x7FFFFFFF));
  } catch (...) {
    return 0;
  }
}

UnicodeString Tv4Func::GetGuidFileName(const UnicodeString& AExt) {
  // One generator per thread, seeded on its first use there, so concurrent calls share no state
  // and need no lock.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  Byte b[16];
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t v = gen();
    std::memcpy(b + i, &v, 8);
  }
  // The masks overwrite only the marker bits: 0xAB in b[6] becomes 0x4B, and 0xFF in b[8] becomes
  // 0xBF. The remaining 122 bits stay random.
  b[6] = static_cast<Byte>((b[6] & 0x0F) | 0x40);  // version 4 (random)
  b[8] = static_cast<Byte>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  // AExt is added unchanged, so the caller supplies its dot. Only a name is made; no file is
  // created or looked for.
  return Ascii(buf) + AExt;
}

bool Tv4Func::StrPCopyv4Strings(Tv4Strings& A, const UnicodeString& s) {
  // The limit is in code-page bytes: 254 and the terminator fit the field.
  const AnsiString a = plat::ToAnsi(s);
  // Text that is too long is refused, not cut, and A keeps its former contents.
  if (a.size() > static_cast<std::size_t>(v4StringsSize) - 2) return false;
  std::memcpy(A, a.c_str(), a.size() + 1);
  return true;
}

Tv4StringsValue Tv4Func::String2v4Strings(const UnicodeString& s) {
  Tv4StringsValue r{};
  Tv4Strings tmp = {};
  // tmp starts zeroed and is copied whole, so the bytes behind the text are zero too. Text that
  // does not fit leaves the result all zero, the same as for an empty text.
  if (StrPCopyv4Strings(tmp, s)) std::memcpy(r.data(), tmp, sizeof tmp);
  return r;
}

void Tv4Func::ShowMessageBox(const UnicodeString& sw) {
  plat::MessageBoxRequest box;
  box.Caption = u"提示";
  box.Text = sw;
  box.Icon = plat::MessageIcon::Information;
  plat::Dialogs().ShowMessage(box);
}

// Callers get false for both a refused and a failed target; only the log line tells them apart.
bool Tv4Func::ShellExecute(const UnicodeString& s) {
  // A web address's path and query can carry the user id and a password
  // digest: the log names its scheme and host only.
  const UnicodeString shown = plat::FromUtf8(plat::TargetForLog(plat::ToUtf8(s)));
  switch (plat::OpenDocument(s)) {
    case plat::OpenResult::Opened:
      return true;
    case plat::OpenResult::Refused:
      Log(u"ShellExecute refused: " + shown);
      return false;
    case plat::OpenResult::Failed:
      Log(u"ShellExecute failed: " + shown);
      return false;
  }
  return false;
}

void Tv4Func::ClearMemory() {
  plat::TrimMemory();
  plat::GuiLoop().ProcessPending();
}

// Bilinear scaling of pixels of three bytes in 15-bit fixed point, where 32768 stands for 1. Rows
// must follow each other without padding in both pictures, and DstImage needs DstWidth * DstHeight
// * 3 bytes.
bool Tv4Func::SmoothResizeDBI(const Byte* SrcImage, Integer SrcWidth, Integer SrcHeight, Byte* DstImage,
                              Integer DstWidth, Integer DstHeight) {
  if (!SrcImage || !DstImage || SrcWidth <= 0 || SrcHeight <= 0 || DstWidth <= 0 || DstHeight <= 0)
    return false;
  // From 5 to 8 columns the step is 4 * 32768 / 8 = 16384, so column 3 lies at 49152: source
  // column 1 and a fraction of one half. The 64-bit type is needed because the shift would
  // overflow 32 bits from a width of 65537.
  const std::int64_t xstep = (static_cast<std::int64_t>(SrcWidth - 1) << 15) / DstWidth;
  const std::int64_t ystep = (static_cast<std::int64_t>(SrcHeight - 1) << 15) / DstHeight;
  const std::size_t srcPitch = static_cast<std::size_t>(SrcWidth) * 3;
  Byte* dst = DstImage;
  for (Integer r = 0; r < DstHeight; ++r) {
    const std::int64_t fy = r * ystep;
    const auto y0 = static_cast<std::size_t>(fy >> 15);
    // The last row (and a one-row source) has no row below: it stands in
    // for it, so nothing is read past the picture.
    const std::size_t y1 = std::min(y0 + 1, static_cast<std::size_t>(SrcHeight - 1));
    const Byte* row0 = SrcImage + y0 * srcPitch;
    const Byte* row1 = SrcImage + y1 * srcPitch;
    const auto wy1 = static_cast<std::uint32_t>(fy & 32767);
    const std::uint32_t wy0 = 32768 - wy1;
    for (Integer c = 0; c < DstWidth; ++c) {
      const std::int64_t fx = c * xstep;
      const auto x0 = static_cast<std::size_t>(fx >> 15);
      const std::size_t x1 = std::min(x0 + 1, static_cast<std::size_t>(SrcWidth - 1));
      const auto f = static_cast<std::uint32_t>(fx & 32767);
      // Taking tl and bl as remainders makes the four weights add up to exactly 32768. The
      // weighted sum therefore stays within 255 * 32768, and the shifted result fits a byte. With
      // wy1 = 0 and f = 16384, neighbours 100 and 200 give 150.
      const std::uint32_t tr = (f * wy0) >> 15, tl = wy0 - tr;
      const std::uint32_t br = (f * wy1) >> 15, bl = wy1 - br;
      const Byte* p00 = row0 + x0 * 3;
      const Byte* p01 = row0 + x1 * 3;
      const Byte* p10 = row1 + x0 * 3;
      const Byte* p11 = row1 + x1 * 3;
      for (int k = 0; k < 3; ++k)
        dst[k] = static_cast<Byte>((tl * p00[k] + tr * p01[k] + bl * p10[k] + br * p11[k]) >> 15);
      dst += 3;
    }
  }
  return true;
}

// ===== Byte-string helpers ==========================================================

AnsiString Tv4Func::BufferToString(const void* Abuf, Integer ASize) {
  if (!Abuf || ASize <= 0) return {};
  // Exactly ASize bytes are taken, zeros included, unlike FromBuffer, which stops at the first
  // zero.
  return AnsiString(static_cast<const char*>(Abuf), static_cast<std::size_t>(ASize));
}

// The size is passed along with the data, so zero bytes inside s are compressed too. This path
// does not need FFunc.
AnsiString Tv4Func::CompressStr(const AnsiString& s) {
  const auto z = quillet::ZlibCompress(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return AnsiString(z.begin(), z.end());
}

AnsiString Tv4Func::DeCompressStr(const AnsiString& s) {
  // Upper limit handed to the inflater for the unpacked data: 64 * 1048576 = 67108864 bytes.
  const std::size_t limit = 64u << 20;
  const auto r = quillet::ZlibInflate(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), limit);
  if (!r.ok()) {
    Log(std::string_view(std::string("DeCompressStr Error:") + quillet::ZInflateStatusText(r.status)));
    // A failure returns the same empty string as compressed empty data; only the log line shows
    // the difference.
    return {};
  }
  return AnsiString(r.data.begin(), r.data.end());
}

// Collects the names that follow a colon, in order and with duplicates kept. "values(:a,:b)"
// becomes the pieces "values(:a" and ":b)", which give "a" and "b".
void Tv4Func::SpliteSQLParams(const AnsiString& sql, std::vector<AnsiString>& L) {
  L.clear();
  AnsiString text = sql;
  std::replace(text.begin(), text.end(), ',', ' ');
  // Pieces between blanks (and other control characters); a piece that
  // starts with a double quote runs to the closing quote, a doubled quote
  // standing for one.
  std::vector<AnsiString> pieces;
  // Zero is not a blank, because it ends the scan in the loop below.
  const auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && blank(text[i])) ++i;
  while (i < n && text[i] != '\0') {
    AnsiString piece;
    if (text[i] == '"') {
      ++i;
      // Without a closing quote the piece runs to the end of the text.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            piece += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece += text[i++];
      }
    } else {
      // The first character here is neither blank nor zero, so the piece has at least one
      // character and the outer loop always moves on.
      const std::size_t start = i;
      while (i < n && static_cast<unsigned char>(text[i]) > ' ') ++i;
      piece.assign(text, start, i - start);
    }
    pieces.push_back(std::move(piece));
    while (i < n && blank(text[i])) ++i;
  }
  for (const AnsiString& piece : pieces) {
    const auto colon = piece.find(':');
    if (colon == AnsiString::npos) continue;
    AnsiString name = piece.substr(colon + 1);
    // Removes the bracket that closes a parameter list, and any other ')' in the piece.
    name.erase(std::remove(name.begin(), name.end(), ')'), name.end());
    L.push_back(std::move(name));
  }
}
