// TFunction: the library's function object behind Iv4Function: addresses,
// processes, machine facts, zlib streams, the string scrambler, the DES
// buffer cipher, Base64 and UTF-8.
//
// Text results go into the caller's buffer only when they fit it with their
// terminator; a result that does not fit leaves an empty text and a log
// line, never a cut one. The std::string forms below have no such limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uQuillet_Intf.h"
#include "uv4Zlib.h"

class TFunction : public TIntfImpl<Iv4Function> {
 public:
  void Ip2Str(Cardinal IP, char* Dest) override;
  Cardinal Str2IP(const char* Host) override;
  void HostToIP(const char* Host, char* Dest) override;
  Integer LocalIPs_Count() override;
  void LocalIPs(Integer Index, char* Dest) override;
  Boolean FindProcess(const char* ExeName) override;
  void EndProcess(const char* ExeName) override;
  void GetMac(char* Dest) override;
  double GetCPUSpeed() override;
  Cardinal fGetVolumeID(const char* RootPath) override;
  void GetHardWareMd5Str(char* Dest) override;
  Int64 GetAvailPhys_Memory() override;
  Integer GetTrayHeight() override;
  void Swap_Int(Integer& A, Integer& B) override;
  Integer MinMax(Integer Min, Integer Max, Integer Value) override;
  Integer IIF(Boolean B, Integer A1, Integer A2) override;
  Integer IIF2(Integer I1, Integer I2, Integer AEqual, Integer AGreater, Integer ALess) override;
  void ZlibCompressStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) override;
  Boolean ZlibDeCompressStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) override;
  void StringDecrypt(const char* Text, Word Key, char* Dest, Integer DestSize) override;
  void StringEncrypt(const char* Text, Word Key, char* Dest, Integer DestSize) override;
  void BufEncrypt(const void* Buf, Integer Size, char* Dest, Integer DestSize) override;
  Integer BufDecrypt(const char* Text, void* Dest, Integer DestSize) override;
  void Base64Encode(const char* Src, char* Dest, Integer DestSize) override;
  void Base64Decode(const char* Src, char* Dest, Integer DestSize) override;
  void WideToUtf8(const char16_t* Src, char* Dest, Integer DestSize) override;
  void utf8ToWide(const char* Src, char16_t* Dest, Integer DestSize) override;

  // ---- Forms sized from their input.
  static std::string HardwareFingerprint();
  static std::string BufEncryptText(const void* Buf, std::size_t Size);
  static std::string BufDecryptBytes(std::string_view Text);
  // Nothing when the text is not Base64 (after dropping blanks and breaks).
  static std::optional<std::string> Base64DecodeText(std::string_view Src);
  // Inflates with the caller's output cap.
  static quillet::ZInflateResult ZlibInflate(const std::vector<std::uint8_t>& Src, std::size_t MaxOut);

  // ---- Process-wide settings.
  // Key text of the buffer cipher (BufEncrypt/BufDecrypt); both sides of an
  // exchange must use the same one. Default "739164502".
  static void SetBufCipherKey(std::string KeyText);
  static std::string BufCipherKey();
  // Output cap of ZlibDeCompressStream; default 64 MiB.
  static void SetInflateLimit(std::size_t Bytes);
  static std::size_t InflateLimit();
};
