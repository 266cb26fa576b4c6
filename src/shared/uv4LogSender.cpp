/*
 * Turns a log text into one stamped line and sends it as a datagram to the loopback address. Text
 * arrives by a direct call of Log or through the process's log sink: Install registers the static
 * Sink with this object's address, and Sink casts that pointer back and calls Log. The object must
 * therefore stay alive while installed, which is why the destructor uninstalls first.
 */
#include "uv4LogSender.h"

#include <cstdio>
#include <exception>

#include "log.h"
#include "net.h"

AnsiString v4LogLine(std::string_view app_name, const plat::DateTimeParts& t, std::string_view text) {
  // " yy-mm-dd hh:mm:ss:zzz": the stamp starts with a blank, so two blanks
  // follow the bracketed name.
  char stamp[40];
  const int n = std::snprintf(stamp, sizeof stamp, " %02d-%02d-%02d %02d:%02d:%02d:%03d",
                              ((t.year % 100) + 100) % 100, t.month, t.day, t.hour, t.minute,
                              t.second, t.msec);
  AnsiString line;
  line.reserve(app_name.size() + 3 + static_cast<std::size_t>(n) + 1 + text.size());
  line += '[';
  line += app_name;
  line += "] ";
  line.append(stamp, static_cast<std::size_t>(n));
  line += ' ';
  line += text;
  return line;
}

Tv4LogSender::Tv4LogSender(AnsiString app_name, TIntf<Iv4BaseudpServer> udp)
    : app_name_(std::move(app_name)), udp_(std::move(udp)) {
  if (udp_ && !udp_->GetActive()) udp_->SetActive(true);
}

Tv4LogSender::~Tv4LogSender() { Uninstall(); }

void Tv4LogSender::Log(std::string_view text) {
  // A failing send may itself log; that line would come straight back here.
  thread_local bool sending = false;
  // The flag is per thread, so other threads' lines still go out during a send.
  if (!udp_ || sending) return;
  sending = true;
  try {
    const AnsiString line = v4LogLine(app_name_, plat::NowParts(), text);
    udp_->Send(plat::kIpv4Loopback, kMonitorPort, line.data(), static_cast<Integer>(line.size()));
  } catch (const std::exception&) {
    // logging never raises
  }
  sending = false;
}

void Tv4LogSender::Install() {
  plat::SetLogSink(&Sink, this);
  installed_ = true;
}

void Tv4LogSender::Uninstall() {
  // Without this test a sender that was never installed would clear a sink set by another one.
  if (!installed_) return;
  plat::SetLogSink(nullptr, nullptr);
  installed_ = false;
}

void Tv4LogSender::Sink(void* self, std::string_view text) { static_cast<Tv4LogSender*>(self)->Log(text); }
