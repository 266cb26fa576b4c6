// The program's log line to the local monitor (127.0.0.1 port 18001):
// "[" AppName "] ", the local time " yy-mm-dd hh:mm:ss:zzz", one blank and
// the text, as one datagram of code-page text without terminator.
//
// Tv4LogSender sends through a raw UDP endpoint that its owner hands it
// (the helper object's log socket) and can stand in as the process's log
// sink, so the platform layer's and the libraries' lines take the same way.
#pragma once

#include <string_view>

#include "clock.h"
#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"

// Builds one log line for the local time t.
AnsiString v4LogLine(std::string_view app_name, const plat::DateTimeParts& t, std::string_view text);

class Tv4LogSender {
 public:
  static constexpr Word kMonitorPort = 18001;

  // app_name: the executable's file name (code-page text). udp: an endpoint
  // to send through (activated here when it is not yet).
  Tv4LogSender(AnsiString app_name, TIntf<Iv4BaseudpServer> udp);
  ~Tv4LogSender();
  Tv4LogSender(const Tv4LogSender&) = delete;
  Tv4LogSender& operator=(const Tv4LogSender&) = delete;

  // Sends one line. Never raises; a lost line is not reported.
  void Log(std::string_view text);

  // Makes this sender the process's log sink (plat::LogLine) until
  // Uninstall or destruction.
  void Install();
  void Uninstall();

  const AnsiString& AppName() const { return app_name_; }
  void SetAppName(AnsiString name) { app_name_ = std::move(name); }
  const TIntf<Iv4BaseudpServer>& Udp() const { return udp_; }

 private:
  static void Sink(void* self, std::string_view text);

  AnsiString app_name_;
  TIntf<Iv4BaseudpServer> udp_;
  bool installed_ = false;
};
