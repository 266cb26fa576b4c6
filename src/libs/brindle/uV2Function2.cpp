/*
 * Keeps one helper object for the loaded library and turns log text into datagrams for a local
 * monitor. V2Load builds the object from the library's own path. Its constructor gets the function
 * object and a UDP endpoint, then registers Sink, which passes each line it receives to Log for
 * stamping and sending. The destructor works in the opposite order: the sink goes first, then the
 * endpoint.
 */
#include "uV2Function2.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "log.h"
#include "net.h"
#include "path.h"
#include "uBrindleExports.h"

namespace brindle {

AnsiString V2LogLine(const plat::DateTimeParts& t, std::string_view text) {
  char stamp[32];
  // The double modulo keeps the year within 0 to 99 even if it is negative: 2024 gives 24, -1
  // gives 99.
  const int n = std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d %02d:%02d:%02d  ", ((t.year % 100) + 100) % 100,
                              t.month, t.day, t.hour, t.minute, t.second);
  AnsiString line(stamp, static_cast<std::size_t>(n));
  line += text;
  return line;
}

TV2Function2::TV2Function2(const std::string& LibraryFile) {
  const auto slash = LibraryFile.rfind('/');
  AppPath = slash == std::string::npos ? std::string("./") : LibraryFile.substr(0, slash + 1);
  const auto dot = LibraryFile.rfind('.');
  // A dot before the last slash belongs to a folder: "/opt/a.b/lib" becomes "/opt/a.b/lib.ini",
  // while "/opt/lib.so" becomes "/opt/lib.ini".
  IniFileName = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                    ? LibraryFile + ".ini"
                    : LibraryFile.substr(0, dot) + ".ini";
  try {
    __Get_Function_Class(Func.put());
    __Get_qn_udp_Server(Logudp.put());
    if (Logudp) {
      Logudp->SetPort(0);
      Logudp->SetActive(true);
    }
    // Registered last, so no line arrives before the endpoint is set up; if an earlier step
    // throws, installed_ stays false and the destructor leaves the sink alone.
    plat::SetLogSink(&Sink, this);
    installed_ = true;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TV2Function2.Create Error ") + e.what());
  }
}

TV2Function2::~TV2Function2() {
  if (installed_) plat::SetLogSink(nullptr, nullptr);
  if (Logudp) Logudp->SetActive(false);
}

void TV2Function2::Log(std::string_view text) {
  // A failing send may itself log; that line would come straight back here.
  thread_local bool sending = false;
  // The flag is per thread, so lines from other threads still go out during a send.
  if (!Logudp || sending) return;
  sending = true;
  try {
    const AnsiString line = V2LogLine(plat::NowParts(), text);
    Logudp->Send(plat::kIpv4Loopback, kMonitorPort, line.data(), static_cast<Integer>(line.size()));
  } catch (const std::exception&) {
    // logging never raises
  }
  sending = false;
}

void TV2Function2::Sink(void* self, std::string_view text) { static_cast<TV2Function2*>(self)->Log(text); }

namespace {

std::unique_ptr<TV2Function2>& Instance() {
  static std::unique_ptr<TV2Function2> instance;
  return instance;
}

}  // namespace

TV2Function2* v2Function2() { return Instance().get(); }

// Load and unload steps of the shared library (programs that link the
// classes statically make no helper).
void V2Load() {
  try {
    // The function's own address tells ModuleFile which loaded module to look up.
    Instance() = std::make_unique<TV2Function2>(plat::ModuleFile(reinterpret_cast<const void*>(&V2Load)));
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Brindle load Error ") + e.what());
  }
}

void V2Unload() { Instance().reset(); }

}  // namespace brindle
