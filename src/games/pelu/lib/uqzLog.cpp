/*
 * Sends each log line as one datagram to the loopback address, with the local time in front. QzLog
 * uses the sender published in qzLog and writes to the platform's log while there is none.
 */
#include "uqzLog.h"

#include <cstdio>

#include "clock.h"
#include "log.h"
#include "net.h"
#include "uPollex3.h"

std::atomic<TqzLog*> qzLog{nullptr};

AnsiString QzDateText() {
  const plat::DateTimeParts p = plat::NowParts();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", p.year % 100, p.month, p.day,
                p.hour, p.minute, p.second);
  return text;
}

TqzLog::TqzLog(Word Port) : port_(Port) {
  __Get_qn_udp_Server(udp_.put());
  if (udp_) udp_->SetActive(true);
}

TqzLog::~TqzLog() {
  if (udp_) udp_->SetActive(false);
}

void TqzLog::Log(std::string_view Text) {
  // Without a socket the line is dropped; QzLog's fallback covers only a missing sender.
  if (!udp_) return;
  AnsiString line = QzDateText();
  line.append(Text);
  udp_->Send(plat::kIpv4Loopback, port_, line.data(), static_cast<Integer>(line.size()));
}

void QzLog(std::string_view Text) {
  if (TqzLog* log = qzLog.load(std::memory_order_acquire)) {
    log->Log(Text);
    return;
  }
  AnsiString line = QzDateText();
  line.append(Text);
  plat::LogLine(line);
}
