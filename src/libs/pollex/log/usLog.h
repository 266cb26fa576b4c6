// Named logs: TsLog (IsLog, counted texts) and TsLog2 (IsLog2, zero-terminated
// texts) over one core.
//
// A line "[mm-dd hh:mm:ss] [Name]:Text" goes as one datagram to the local
// monitor through an endpoint of the library's own, opened on a free port
// with the log. Whether the name sends is the integer of key Name in section
// "config" of LogConfig.ini, which lies beside the library file (not the
// program): missing or not a number counts as on. The switch is read again
// on the first line more than 20,000 ms after the last reading (unsigned
// 32-bit tick arithmetic, so the tick's wrap changes nothing); the first
// line reads it at once. Force sends whatever the switch says.
//
// When the log goes, it writes its switch back (1 or 0) under its name,
// keeping every other line of the file; the file is replaced atomically,
// and a failure (a read-only folder) is logged, never raised. A log whose
// name was never set neither reads nor writes the file.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "uPollex_Intf.h"

namespace pollex {

class TsLogCore {
 public:
  static constexpr Cardinal kRereadMs = 20000;
  static constexpr Word kMonitorPort = 18001;

  // ConfigFile: full path of the switch file.
  explicit TsLogCore(std::string ConfigFile);
  ~TsLogCore();
  TsLogCore(const TsLogCore&) = delete;
  TsLogCore& operator=(const TsLogCore&) = delete;

  void SetName(std::string_view Name);
  void Log(std::string_view Text, bool Force);

  // LogConfig.ini in the folder of the file this code was loaded from.
  static std::string DefaultConfigFile();

 private:
  void Send(std::string_view Text, bool Force);
  void Reread(const std::string& Name);
  void WriteBack() noexcept;

  const std::string FConfigFile;
  TIntf<IBaseudpServer> FSender;
  std::atomic<bool> FEnabled{true};
  std::mutex FLock;  // guards the name and the time of the last reading
  std::string FName;
  Cardinal FLastRead = 0;
};

class TsLog final : public TIntfImpl<IsLog> {
 public:
  TsLog() : FCore(TsLogCore::DefaultConfigFile()) {}
  explicit TsLog(std::string ConfigFile) : FCore(std::move(ConfigFile)) {}

  void SetName(const char* Name, Integer Len) override;
  void Log(const char* Text, Integer Len, Boolean Force) override;

 private:
  TsLogCore FCore;
};

class TsLog2 final : public TIntfImpl<IsLog2> {
 public:
  TsLog2() : FCore(TsLogCore::DefaultConfigFile()) {}
  explicit TsLog2(std::string ConfigFile) : FCore(std::move(ConfigFile)) {}

  void SetName(const char* Name) override;
  void Log(const char* Text, Boolean Force) override;

 private:
  TsLogCore FCore;
};

}  // namespace pollex
