// The library's own helper object, made when the library loads and freed
// when it unloads: the library file's folder and ".ini" name, the
// library's function object, and its log line, which every log line of the
// library's code takes from then on:
//   "yy-mm-dd hh:mm:ss  " (two blanks) and the text, one datagram of
//   code-page text without terminator to 127.0.0.1 port 18001, sent
//   through the library's own raw endpoint on a free local port.
// There is no program-name prefix.
#pragma once

#include <string>
#include <string_view>

#include "clock.h"
#include "intf.h"
#include "types.h"
#include "uV2Intf.h"

namespace brindle {

// One log line for the local time t.
AnsiString V2LogLine(const plat::DateTimeParts& t, std::string_view text);

class TV2Function2 {
 public:
  static constexpr Word kMonitorPort = 18001;

  // LibraryFile: the library's full path (UTF-8).
  explicit TV2Function2(const std::string& LibraryFile);
  ~TV2Function2();
  TV2Function2(const TV2Function2&) = delete;
  TV2Function2& operator=(const TV2Function2&) = delete;

  // Sends one line. Never raises; a lost line is not reported.
  void Log(std::string_view text);

  std::string AppPath;      // the library's folder, trailing '/'
  std::string IniFileName;  // the library's path with ".ini"
  TIntf<IV2Function> Func;
  TIntf<IBaseudpServer> Logudp;

 private:
  static void Sink(void* self, std::string_view text);
  bool installed_ = false;
};

// The instance the library made at load; nullptr before load and after
// unload.
TV2Function2* v2Function2();

}  // namespace brindle
