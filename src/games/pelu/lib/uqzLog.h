// Log sender of the lamp-wheel client: one datagram per line to the local
// monitor (127.0.0.1 port 18001) through a raw socket of the outside socket
// library, the local time "yy-mm-dd hh:mm:ss" directly followed by the text.
//
// One instance, qzLog, lives from the start-up object's creation to its end
// (see uqzStartup.h). Log may be called from any thread.
#pragma once

#include <atomic>
#include <string_view>

#include "intf.h"
#include "types.h"
#include "uPollex_Intf.h"

class TqzLog {
 public:
  static constexpr Word kLogPort = 18001;

  // Opens the socket at once; Port is where the lines go (tests move it).
  explicit TqzLog(Word Port = kLogPort);
  ~TqzLog();
  TqzLog(const TqzLog&) = delete;
  TqzLog& operator=(const TqzLog&) = delete;

  // Date text, then Text, with nothing between them. No result.
  void Log(std::string_view Text);

 private:
  TIntf<IBaseudpServer> udp_;
  Word port_;
};

// The process's log sender, or nullptr outside the start-up object's life.
extern std::atomic<TqzLog*> qzLog;

// Logs through qzLog; before it exists and after it is gone the line goes to
// the platform's log.
void QzLog(std::string_view Text);

// The current local time as "yy-mm-dd hh:mm:ss" (17 characters).
AnsiString QzDateText();
