/*
 * Adapts the platform layer and the codec routines to an interface of plain C types, where null
 * text counts as empty. Most text results go through PutText, which either writes the whole text
 * with its terminator or empties the buffer and logs. The buffer cipher key and the inflate cap
 * are process-wide and shared by all instances; a mutex guards the key and the cap is atomic, so
 * both can be changed while other threads work.
 */
#include "uv4Function.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "log.h"
#include "sys.h"
#include "text.h"
#include "uv4Base64.h"
#include "uv4Des.h"
#include "uv4Md5.h"
#include "uv4MemoryStream.h"
#include "uv4StrCipher.h"

namespace {

// Methods that take a Dest without a size assume it holds this many bytes.
constexpr Integer kAddrSize = v4AddrTextSize;

std::mutex g_key_lock;
std::string g_buf_key = "739164502";
std::atomic<std::size_t> g_inflate_limit{64u << 20};

std::string_view Cstr(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// An executable name as the process list shows it: UTF-8 with slashes,
// a bare name left bare.
std::string ExeNameText(const char* name) {
  // Convert before replacing slashes: in some ANSI code pages a backslash byte can be the second
  // half of a character, while in UTF-8 that byte stands only for itself.
  std::string utf8 = plat::AnsiToUtf8(Cstr(name));
  for (auto& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

// Copies text and its terminator when they fit size; otherwise an empty
// text and a log line.
void PutText(const char* who, std::string_view text, char* dest, Integer size) {
  if (!dest || size <= 0) return;
  // Strictly less, to leave room for the terminator: 5 characters need a size of at least 6.
  if (text.size() < static_cast<std::size_t>(size)) {
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = '\0';
  } else {
    dest[0] = '\0';
    plat::LogLine(std::string("TFunction.") + who + ": result of " + std::to_string(text.size()) +
                  " bytes does not fit a buffer of " + std::to_string(size));
  }
}

}  // namespace

void TFunction::Ip2Str(Cardinal IP, char* Dest) { PutText("Ip2Str", plat::IPv4ToText(IP), Dest, kAddrSize); }

// 0 means the name did not resolve.
Cardinal TFunction::Str2IP(const char* Host) { return plat::ResolveIPv4(std::string(Cstr(Host))).value_or(0); }

// Dest keeps its old content when the name does not resolve, so callers should set it beforehand.
void TFunction::HostToIP(const char* Host, char* Dest) {
  if (const auto ip = plat::ResolveIPv4(std::string(Cstr(Host)))) PutText("HostToIP", plat::IPv4ToText(*ip), Dest, kAddrSize);
}

Integer TFunction::LocalIPs_Count() { return static_cast<Integer>(plat::LocalIPv4Addresses().size()); }

void TFunction::LocalIPs(Integer Index, char* Dest) {
  const auto ips = plat::LocalIPv4Addresses();
  if (ips.empty() || Index < 0) return;
  // An index past the end gives the last address: with 2 addresses, index 5 reads entry 1. The
  // list is fetched anew on each call and may have shrunk since LocalIPs_Count.
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(Index), ips.size() - 1);
  PutText("LocalIPs", plat::IPv4ToText(ips[i]), Dest, kAddrSize);
}

Boolean TFunction::FindProcess(const char* ExeName) {
  return plat::FindProcessByExe(ExeNameText(ExeName));
}

void TFunction::EndProcess(const char* ExeName) {
  plat::EndProcessesByExe(ExeNameText(ExeName));
}

void TFunction::GetMac(char* Dest) {
  if (!Dest) return;
  // Clears the full fixed size, so Dest is an empty text when no adapter address is found.
  std::memset(Dest, 0, kAddrSize);
  const auto mac = plat::FirstMacAddress();
  if (!mac) return;
  // Six hex pairs and five dashes make 17 characters, plus the terminator.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", (*mac)[0], (*mac)[1], (*mac)[2], (*mac)[3],
                (*mac)[4], (*mac)[5]);
  PutText("GetMac", text, Dest, kAddrSize);
}

double TFunction::GetCPUSpeed() { return plat::CpuSpeedMHz(); }

Cardinal TFunction::fGetVolumeID(const char* RootPath) { return plat::VolumeSerial(Cstr(RootPath)); }

// Any change to the order, the number format or the drive test gives existing machines a different
// fingerprint. D: is looked at only when C: is fixed; otherwise the digest is that of an empty
// text.
std::string TFunction::HardwareFingerprint() {
  // The serial of C: when it is a fixed disk, then that of D: when it is
  // one too; no separator. Only the digest leaves this function.
  std::string text;
  if (plat::DriveType("c:\\") == plat::DriveKind::Fixed) {
    text += std::to_string(plat::VolumeSerial("C:\\"));
    if (plat::DriveType("d:\\") == plat::DriveKind::Fixed) text += std::to_string(plat::VolumeSerial("D:\\"));
  }
  return quillet::Md5Hex(text);
}

void TFunction::GetHardWareMd5Str(char* Dest) { PutText("GetHardWareMd5Str", HardwareFingerprint(), Dest, kAddrSize); }

Int64 TFunction::GetAvailPhys_Memory() { return static_cast<Int64>(plat::GetMemoryStatus().total); }

// No task bar window exists to measure here.
Integer TFunction::GetTrayHeight() { return 0; }

void TFunction::Swap_Int(Integer& A, Integer& B) { std::swap(A, B); }

// Max is tested first, so it wins when the bounds are reversed: Min 10, Max 1, Value 5 gives 1.
Integer TFunction::MinMax(Integer Min, Integer Max, Integer Value) {
  if (Value > Max) return Max;
  if (Value < Min) return Min;
  return Value;
}

Integer TFunction::IIF(Boolean B, Integer A1, Integer A2) { return B ? A1 : A2; }

Integer TFunction::IIF2(Integer I1, Integer I2, Integer AEqual, Integer AGreater, Integer ALess) {
  if (I1 == I2) return AEqual;
  return I1 > I2 ? AGreater : ALess;
}

void TFunction::ZlibCompressStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) {
  const auto plain = v4TakeAll(Src);
  const auto packed = quillet::ZlibCompress(plain.data(), plain.size());
  v4AppendAll(Dest, packed.data(), packed.size());
}

quillet::ZInflateResult TFunction::ZlibInflate(const std::vector<std::uint8_t>& Src, std::size_t MaxOut) {
  return quillet::ZlibInflate(Src.data(), Src.size(), MaxOut);
}

// Dest is appended to only after the whole input has inflated within the limit, so a failure adds
// no partial data to it.
Boolean TFunction::ZlibDeCompressStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) {
  const auto packed = v4TakeAll(Src);
  const auto r = quillet::ZlibInflate(packed.data(), packed.size(), InflateLimit());
  if (!r.ok()) {
    plat::LogLine(std::string("TFunction.ZlibDeCompressStream: ") + quillet::ZInflateStatusText(r.status) + " (" +
                  std::to_string(packed.size()) + " bytes in)");
    return false;
  }
  v4AppendAll(Dest, r.data.data(), r.data.size());
  return true;
}

void TFunction::StringDecrypt(const char* Text, Word Key, char* Dest, Integer DestSize) {
  PutText("StringDecrypt", quillet::StringDecrypt(Cstr(Text), Key), Dest, DestSize);
}

void TFunction::StringEncrypt(const char* Text, Word Key, char* Dest, Integer DestSize) {
  PutText("StringEncrypt", quillet::StringEncrypt(Cstr(Text), Key), Dest, DestSize);
}

// Bytes are turned into hex before the cipher, so zero bytes survive the text form: 3 bytes become
// 6 digits. BufDecryptBytes undoes the two steps in reverse order and needs the same key text.
std::string TFunction::BufEncryptText(const void* Buf, std::size_t Size) {
  const std::string hex =
      quillet::HexEncodeUpper(std::string_view(static_cast<const char*>(Buf), Buf ? Size : 0));
  return quillet::DesEncryptText(quillet::TDesKey::FromText(BufCipherKey()), hex);
}

std::string TFunction::BufDecryptBytes(std::string_view Text) {
  return quillet::HexDecodeLoose(quillet::DesDecryptText(quillet::TDesKey::FromText(BufCipherKey()), Text));
}

void TFunction::BufEncrypt(const void* Buf, Integer Size, char* Dest, Integer DestSize) {
  PutText("BufEncrypt", BufEncryptText(Buf, Size > 0 ? static_cast<std::size_t>(Size) : 0), Dest, DestSize);
}

// Returns the number of bytes written and adds no terminator. 0 stands for an empty result as well
// as a failure, and on failure Dest is left alone.
Integer TFunction::BufDecrypt(const char* Text, void* Dest, Integer DestSize) {
  const std::string bytes = BufDecryptBytes(Cstr(Text));
  if (!Dest || DestSize < 0 || bytes.size() > static_cast<std::size_t>(DestSize)) {
    plat::LogLine("TFunction.BufDecrypt: result of " + std::to_string(bytes.size()) +
                  " bytes does not fit a buffer of " + std::to_string(DestSize));
    return 0;
  }
  std::memcpy(Dest, bytes.data(), bytes.size());
  return static_cast<Integer>(bytes.size());
}

void TFunction::Base64Encode(const char* Src, char* Dest, Integer DestSize) {
  PutText("Base64Encode", quillet::Base64Encode(Cstr(Src)), Dest, DestSize);
}

std::optional<std::string> TFunction::Base64DecodeText(std::string_view Src) { return quillet::Base64Decode(Src); }

void TFunction::Base64Decode(const char* Src, char* Dest, Integer DestSize) {
  auto data = quillet::Base64Decode(Cstr(Src));
  if (!data) {
    plat::LogLine("TFunction.Base64Decode: input is not Base64");
    return;  // Dest not written
  }
  // Dest is read as a C string, so the text ends at the first zero byte: the bytes 'A', 'B', 0,
  // 'C' give "AB". Base64DecodeText keeps them all.
  const auto zero = data->find('\0');
  if (zero != std::string::npos) data->resize(zero);
  PutText("Base64Decode", *data, Dest, DestSize);
}

void TFunction::WideToUtf8(const char16_t* Src, char* Dest, Integer DestSize) {
  const std::u16string_view src = Src ? std::u16string_view(Src) : std::u16string_view();
  PutText("WideToUtf8", plat::ToUtf8(src), Dest, DestSize);
}

// DestSize counts char16_t units, not bytes, and includes the terminator. A character outside the
// basic plane takes two units, so one such character needs a DestSize of 3.
void TFunction::utf8ToWide(const char* Src, char16_t* Dest, Integer DestSize) {
  if (!Dest || DestSize <= 0) return;
  const std::u16string wide = plat::FromUtf8(Cstr(Src));
  if (wide.size() < static_cast<std::size_t>(DestSize)) {
    std::memcpy(Dest, wide.data(), wide.size() * sizeof(char16_t));
    Dest[wide.size()] = u'\0';
  } else {
    Dest[0] = u'\0';
    plat::LogLine("TFunction.utf8ToWide: result of " + std::to_string(wide.size()) +
                  " units does not fit a buffer of " + std::to_string(DestSize));
  }
}

void TFunction::SetBufCipherKey(std::string KeyText) {
  std::lock_guard<std::mutex> g(g_key_lock);
  g_buf_key = std::move(KeyText);
}

// Returns a copy made under the lock; a reference could be read while SetBufCipherKey replaces the
// text.
std::string TFunction::BufCipherKey() {
  std::lock_guard<std::mutex> g(g_key_lock);
  return g_buf_key;
}

void TFunction::SetInflateLimit(std::size_t Bytes) { g_inflate_limit.store(Bytes); }

std::size_t TFunction::InflateLimit() { return g_inflate_limit.load(); }
