/*
 * Turns log calls into stamped lines and sends them by UDP to a port on the loopback address. Both
 * public classes reduce their texts to string views and pass them to TsLogCore, where Log wraps
 * Send and catches its exceptions. Send rereads the on/off switch when it is due, then formats and
 * sends. The destructor stores the switch in the config file.
 */
#include "usLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "clock.h"
#include "inifile.h"
#include "log.h"
#include "net.h"
#include "path.h"
#include "usidudpServer.h"

namespace pollex {
namespace {

constexpr char kSection[] = "config";

// A nil text or a length of 0 or less gives an empty view.
std::string_view Counted(const char* Text, Integer Len) {
  if (!Text || Len <= 0) return {};
  return std::string_view(Text, static_cast<std::size_t>(Len));
}

// Building a string_view from a null pointer is undefined, hence the test.
std::string_view Terminated(const char* Text) { return Text ? std::string_view(Text) : std::string_view(); }

}  // namespace

std::string TsLogCore::DefaultConfigFile() {
  // The address of a function in this library tells ModuleFolder which module to look for.
  return plat::ModuleFolder(reinterpret_cast<const void*>(&TsLogCore::DefaultConfigFile)) +
         "LogConfig.ini";
}

TsLogCore::TsLogCore(std::string ConfigFile) : FConfigFile(std::move(ConfigFile)) {
  FSender = TIntf<IBaseudpServer>(new TsidudpServer());
  FSender->SetActive(true);
}

TsLogCore::~TsLogCore() {
  // The sender is released before the file work starts.
  FSender = nullptr;
  WriteBack();
}

void TsLogCore::SetName(std::string_view Name) {
  std::lock_guard lock(FLock);
  FName.assign(Name);
}

// Send calls this with FLock held, so it must not take the lock itself.
void TsLogCore::Reread(const std::string& Name) {
  if (Name.empty()) return;
  const plat::IniFile ini(FConfigFile);
  FEnabled.store(ini.ReadInteger(kSection, Name, 1) != 0);
}

void TsLogCore::Log(std::string_view Text, bool Force) {
  try {
    Send(Text, Force);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TsLog Log Error ") + e.what());
  } catch (...) {
    plat::LogLine("TsLog Log Error");
  }
}

void TsLogCore::Send(std::string_view Text, bool Force) {
  std::string name;
  {
    std::lock_guard lock(FLock);
    const Cardinal now = plat::GetTickCount();
    // Unsigned subtraction survives the wrap: from 4294960000 to 15000 it gives 22296, which is
    // above 20000, so the switch is read.
    if (now - FLastRead > kRereadMs) {
      FLastRead = now;
      Reread(FName);
    }
    // Working on a copy lets formatting and sending run without the lock.
    name = FName;
  }
  // The lock is already released here, which is why FEnabled is atomic.
  if (!Force && !FEnabled.load()) return;
  const plat::DateTimeParts t = plat::NowParts();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%02d-%02d %02d:%02d:%02d] ", t.month, t.day, t.hour,
                t.minute, t.second);
  std::string line;
  // The 3 covers the characters "[" and "]:" around the name.
  line.reserve(std::strlen(stamp) + name.size() + 3 + Text.size());
  line.append(stamp).append("[").append(name).append("]:").append(Text);
  if (FSender)
    FSender->Send(plat::kIpv4Loopback, kMonitorPort, line.data(), static_cast<Integer>(line.size()));
}

// It runs from the destructor, where an escaping exception would end the program, so everything is
// caught.
void TsLogCore::WriteBack() noexcept {
  try {
    std::string name;
    {
      std::lock_guard lock(FLock);
      name = FName;
    }
    if (name.empty()) return;
    const char* value = FEnabled.load() ? "1" : "0";
    plat::IniFile ini(FConfigFile);
    if (ini.ReadString(kSection, name) == std::optional<std::string>(value)) return;  // as it stands
    // This error is reported when WriteString refuses the entry and Save is never called.
    int err = EINVAL;
    if (ini.WriteString(kSection, name, value)) err = ini.Save();
    if (err)
      plat::LogLine("TsLog WriteBack Error File:" + FConfigFile + " Name:" + name +
                    " Error:" + std::error_code(err, std::generic_category()).message());
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TsLog WriteBack Error ") + e.what());
  } catch (...) {
    plat::LogLine("TsLog WriteBack Error");
  }
}

// ----- TsLog, TsLog2 ----------------------------------------------------------------------

void TsLog::SetName(const char* Name, Integer Len) { FCore.SetName(Counted(Name, Len)); }

void TsLog::Log(const char* Text, Integer Len, Boolean Force) { FCore.Log(Counted(Text, Len), Force); }

void TsLog2::SetName(const char* Name) { FCore.SetName(Terminated(Name)); }

void TsLog2::Log(const char* Text, Boolean Force) { FCore.Log(Terminated(Text), Force); }

}  // namespace pollex
