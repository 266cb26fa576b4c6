/*
 * Provides the stateless text, path, duration and message helpers of the global sFunc object, plus
 * a timer wrapper that rewords one exception. The program paths and the checksum table are filled
 * once, when sFunc is constructed, and the helper methods are const and work from their arguments.
 * Both replace methods share one template and differ only in character type and in how characters
 * are folded for comparison.
 */
#include "uPollex3_Intf.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "dialogs.h"
#include "loop.h"
#include "memtrim.h"
#include "path.h"
#include "proc.h"
#include "sys.h"
#include "text.h"
#include "uv4Base64.h"
#include "uv4Crc32.h"
#include "uv4Md5.h"

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }
char FoldAscii8(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Scans left to right and continues after each match, so matches do not overlap and inserted text
// is not searched again: replacing "aa" by "b" in "aaa" gives "ba". Folding affects only the
// comparison; copied characters keep their case. An empty old returns the text unchanged, as it
// would otherwise match everywhere without advancing.
template <class Ch, class Fold>
std::basic_string<Ch> ReplaceImpl(std::basic_string_view<Ch> text, std::basic_string_view<Ch> old,
                                  std::basic_string_view<Ch> repl, bool all, Fold fold) {
  if (old.empty()) return std::basic_string<Ch>(text);
  std::basic_string<Ch> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Checked before any character is compared, so text[i + k] stays inside the text near its end.
    bool hit = text.size() - i >= old.size();
    for (std::size_t k = 0; hit && k < old.size(); ++k) hit = fold(text[i + k]) == fold(old[k]);
    if (hit) {
      out += repl;
      i += old.size();
      if (!all) {
        out += text.substr(i);
        return out;
      }
    } else {
      out += text[i++];
    }
  }
  return out;
}

// fmt must hold exactly one conversion for a long long, and its text must be UTF-8.
UnicodeString Fmt(const char* fmt, long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return plat::FromUtf8(buf);
}

}  // namespace

// Constructed before main; the order relative to globals in other source files is not fixed, so
// their constructors must not use it.
TsFunc sFunc;

pollex3::TCrc32::TCrc32() {
  const std::uint32_t* t = quillet::Crc32Table();
  for (std::size_t i = 0; i < Table.size(); ++i) Table[i] = t[i];
}

TsFunc::TsFunc() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  AppPath = plat::AppPath();
  std::error_code ec;
  // With the error code overload a failed read does not throw, which during static initialisation
  // would end the program. AppName is then empty and IniFileName is just the folder plus ".ini".
  // For a program file "client.bin" the names are "client.bin" and "client.ini".
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  AppName = ec ? std::string() : exe.filename().string();
  IniFileName = AppPath + (ec ? std::string() : exe.stem().string()) + ".ini";
}

AnsiString TsFunc::Md5(std::string_view s) const { return quillet::Md5Hex(s); }

AnsiString TsFunc::Base64Decode(std::string_view s) const {
  // Invalid input and validly encoded empty input give the same empty result, so callers cannot
  // tell them apart.
  return quillet::Base64Decode(s).value_or(std::string());
}

UnicodeString TsFunc::Utf8ToWide(std::string_view s) const { return plat::FromUtf8(s); }

Utf8String TsFunc::WideToUtf8(std::u16string_view s) const { return plat::ToUtf8(s); }

UnicodeString TsFunc::Color2Str(TColor c) const { return ChatColorText(c); }

UnicodeString TsFunc::ReplaceAllNoCase(std::u16string_view Text, std::u16string_view Old,
                                       std::u16string_view New) const {
  return ReplaceImpl<char16_t>(Text, Old, New, true, FoldAscii);
}

AnsiString TsFunc::AnsiStringReplace(std::string_view Text, std::string_view Old, std::string_view New,
                                     unsigned Flags) const {
  // With Flags 0 only the first exact match is replaced; the two flags combine freely.
  const bool all = (Flags & rfReplaceAll) != 0;
  if (Flags & rfIgnoreCase) return ReplaceImpl<char>(Text, Old, New, all, FoldAscii8);
  return ReplaceImpl<char>(Text, Old, New, all, [](char c) { return c; });
}

UnicodeString TsFunc::CopyStrLeft(std::u16string_view s, std::u16string_view Sep) const {
  const std::size_t p = s.find(Sep);
  return p == std::u16string_view::npos ? UnicodeString() : UnicodeString(s.substr(0, p));
}

UnicodeString TsFunc::DelStrLeft(std::u16string_view s, std::u16string_view Sep) const {
  const std::size_t p = s.find(Sep);
  // Only the first separator counts: for "a=b=c" and "=", this gives "b=c" while CopyStrLeft gives
  // "a".
  return p == std::u16string_view::npos ? UnicodeString(s) : UnicodeString(s.substr(p + Sep.size()));
}

UnicodeString TsFunc::Path2Html(std::u16string_view Path) const {
  // "file:///" then the path; an absolute path of this system already
  // brings its own leading slash.
  UnicodeString out = u"file://";
  if (Path.empty() || (Path[0] != u'/' && Path[0] != u'\\')) out += u'/';
  for (const char16_t c : Path) {
    if (c == u'\\') out += u'/';
    else if (c == u' ') out += u"%20";
    else out += c;
  }
  return out;
}

void TsFunc::ShowInfoBox(const UnicodeString& Text) const {
  plat::Dialogs().ShowMessage({plat::ApplicationTitle(), Text, plat::MessageIcon::Information});
}

void TsFunc::ShowErrorBox(const UnicodeString& Text) const {
  plat::Dialogs().ShowMessage({plat::ApplicationTitle(), Text, plat::MessageIcon::Error});
}

void TsFunc::ClearMemory() const {
  plat::TrimMemory();
  // Pending events are handled before this returns, so other handlers may run in the middle of the
  // caller's work.
  plat::GuiLoop().ProcessPending();
}

UnicodeString TsFunc::FormatHHMMSS(Cardinal Seconds) const {
  char buf[48];
  // Hours are not wrapped into days: 3725 gives "01:02:05" and 360000 gives "100:00:00".
  std::snprintf(buf, sizeof buf, "%.2u:%.2u:%.2u", Seconds / 3600, (Seconds % 3600) / 60, Seconds % 60);
  return plat::FromUtf8(buf);
}

// A year counts as 365 days and leftover seconds are dropped. Once a larger unit is shown, the
// smaller ones follow even when zero: 31536060 gives 1 year, 0 days, 0 hours, 1 minute, while 59
// gives just 0 minutes.
UnicodeString TsFunc::FormatDuration(Integer Seconds) const {
  constexpr Integer kYear = 31536000, kDay = 86400, kHour = 3600;
  const Integer years = Seconds / kYear;
  Integer rest = Seconds % kYear;
  const Integer days = rest / kDay;
  rest %= kDay;
  const Integer hours = rest / kHour;
  rest %= kHour;
  const Integer minutes = rest / 60;
  UnicodeString out;
  if (years != 0) out += Fmt("%lld年", years);
  if (years != 0 || days != 0) out += Fmt("%lld天", days);
  if (years != 0 || days != 0 || hours != 0) out += Fmt("%lld小时", hours);
  out += Fmt("%lld分", minutes);
  return out;
}

Integer TsFunc::KillTask(std::u16string_view ExeName) const {
  if (ExeName.empty()) return 0;
  // Only programs this client started: a program of the same name that
  // someone else runs is none of its business. Each is ended at once and
  // collected, so none lingers as a zombie.
  Integer ended = 0;
  // The result is a flag and not a count: ending three processes still returns 1.
  for (const pid_t pid : plat::FindChildren(plat::ToUtf8(ExeName)))
    if (plat::EndChild(pid, 0)) ended = 1;
  return ended;
}

namespace uPollex3_Intf {

namespace {
// Only the out-of-resources error gets the new text; other exceptions pass through unchanged. The
// three setters below go through here.
template <class F>
void Translated(F&& f) {
  try {
    f();
  } catch (const plat::OutOfResourcesError&) {
    throw plat::OutOfResourcesError("Not enough timers available");
  }
}
}  // namespace

void TsTimer::SetEnabled(bool Value) {
  Translated([&] { FTimer.SetEnabled(Value); });
}
void TsTimer::SetInterval(Cardinal Value) {
  Translated([&] { FTimer.SetInterval(Value); });
}
void TsTimer::SetOnTimer(TsTimerProc Value) {
  Translated([&] { FTimer.SetOnTimer(std::move(Value)); });
}

}  // namespace uPollex3_Intf
