// The client's second helper object (text helpers, message boxes,
// durations, MD5, process ending), its CRC-32 table and a second window
// timer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "types.h"
#include "uChatXml.h"
#include "uQuillet_Intf.h"

// The 256 entries of the reflected CRC-32 polynomial 0xEDB88320. In a
// namespace of its own: the class library's checksum object of the same
// name is linked into the same programs, and two classes of one name would
// share one constructor.
namespace pollex3 {
class TCrc32 {
 public:
  TCrc32();
  std::array<std::uint32_t, 256> Table{};
};
}  // namespace pollex3

// Flags of AnsiStringReplace.
enum : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };

class TsFunc {
 public:
  TsFunc();
  TsFunc(const TsFunc&) = delete;
  TsFunc& operator=(const TsFunc&) = delete;

  // MD5 of the bytes, as 32 lower-case hexadecimal characters.
  AnsiString Md5(std::string_view s) const;
  // Standard Base64; the empty text when s is not Base64.
  AnsiString Base64Decode(std::string_view s) const;
  UnicodeString Utf8ToWide(std::string_view s) const;
  Utf8String WideToUtf8(std::u16string_view s) const;
  UnicodeString Color2Str(TColor c) const;
  // Every occurrence of Old replaced by New, ignoring the case of ASCII
  // letters.
  UnicodeString ReplaceAllNoCase(std::u16string_view Text, std::u16string_view Old,
                                 std::u16string_view New) const;
  AnsiString AnsiStringReplace(std::string_view Text, std::string_view Old, std::string_view New,
                               unsigned Flags) const;
  // The text before the first Sep (empty when there is none) / after it
  // (the whole text when there is none).
  UnicodeString CopyStrLeft(std::u16string_view s, std::u16string_view Sep) const;
  UnicodeString DelStrLeft(std::u16string_view s, std::u16string_view Sep) const;
  UnicodeString Path2Html(std::u16string_view Path) const;
  void ShowInfoBox(const UnicodeString& Text) const;
  void ShowErrorBox(const UnicodeString& Text) const;
  void ClearMemory() const;
  UnicodeString FormatHHMMSS(Cardinal Seconds) const;
  UnicodeString FormatDuration(Integer Seconds) const;
  // Ends every process of ours whose executable name or path is ExeName
  // (ignoring case); non-zero when one was ended, 0 when none matched.
  Integer KillTask(std::u16string_view ExeName) const;

  pollex3::TCrc32 Crc32;
  Utf8String AppPath;      // program folder with a trailing separator
  Utf8String IniFileName;  // program path with ".ini"
  Utf8String AppName;      // file name of the program
};

// The process-wide instance.
extern TsFunc sFunc;

namespace uPollex3_Intf {

// The window timer of this unit: the shared TsTimer, except that a refused
// system timer raises "Not enough timers available".
class TsTimer {
 public:
  TsTimer() = default;
  bool GetEnabled() const { return FTimer.GetEnabled(); }
  void SetEnabled(bool Value);
  Cardinal GetInterval() const { return FTimer.GetInterval(); }
  void SetInterval(Cardinal Value);
  TsTimerProc GetOnTimer() const { return FTimer.GetOnTimer(); }
  void SetOnTimer(TsTimerProc Value);
  Integer& Tag() { return FTimer.Tag; }

 private:
  ::TsTimer FTimer;
};

}  // namespace uPollex3_Intf
