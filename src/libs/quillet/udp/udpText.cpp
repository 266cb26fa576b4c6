/*
 * Formats printf-style text for the UDP endpoints, as code-page text or as a log line.
 */
#include "udpText.h"

#include <cstdarg>
#include <cstdio>

#include "log.h"
#include "text.h"

namespace udptext {
namespace {

AnsiString VFormat(const char* format, va_list args) {
  char small[512];
  va_list copy;
  // vsnprintf uses up the list it walks, so the measuring pass gets a copy and args stays fresh
  // for the second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return AnsiString(small, static_cast<std::size_t>(n));
  // One byte extra for the terminator vsnprintf writes; the resize drops it.
  AnsiString out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

AnsiString Message(const char* utf8_format, ...) {
  va_list args;
  va_start(args, utf8_format);
  const Utf8String s = VFormat(utf8_format, args);
  va_end(args);
  return plat::Utf8ToAnsi(s);
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const AnsiString s = VFormat(format, args);
  va_end(args);
  plat::LogLine(s);
}

}  // namespace udptext
