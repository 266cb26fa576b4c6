/*
 * Guards the program name with a mutex and builds the log lines of named objects from it.
 */
#include "uqzObject.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "uqzLog.h"

namespace {
std::mutex g_app_mu;
AnsiString g_app_name;
}  // namespace

AnsiString AppName() {
  std::lock_guard lock(g_app_mu);
  return g_app_name;
}

void SetAppName(AnsiString Name) {
  std::lock_guard lock(g_app_mu);
  g_app_name = std::move(Name);
}

void TqzLogObjct::LogFmt(const char* Fmt, ...) const {
  // Message text is cut at 511 characters; the prefix is added later and does not count.
  char text[512];
  va_list ap;
  va_start(ap, Fmt);
  std::vsnprintf(text, sizeof text, Fmt, ap);
  va_end(ap);
  AnsiString line = "app:" + AppName() + " Name:" + Name() + " message:";
  line += text;
  QzLog(line);
}
