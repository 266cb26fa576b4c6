#include "uv4LogSender.h"

#include <time.h>

#include <cstdio>
#include <exception>

#include "log.h"
#include "net.h"

Tv4LogTime Tv4LogTime::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  Tv4LogTime t;
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
  t.MilliSecond = static_cast<Integer>(ts.tv_nsec / 1000000);
  return t;
}

AnsiString v4LogLine(std::string_view app_name, const Tv4LogTime& t, std::string_view text) {
  // " yy-mm-dd hh:mm:ss:zzz": the stamp starts with a blank, so two blanks
  // follow the bracketed name.
  char stamp[40];
  const int n = std::snprintf(stamp, sizeof stamp, " %02d-%02d-%02d %02d:%02d:%02d:%03d",
                              ((t.Year % 100) + 100) % 100, t.Month, t.Day, t.Hour, t.Minute,
                              t.Second, t.MilliSecond);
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
  if (!udp_ || sending) return;
  sending = true;
  try {
    const AnsiString line = v4LogLine(app_name_, Tv4LogTime::Now(), text);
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
  if (!installed_) return;
  plat::SetLogSink(nullptr, nullptr);
  installed_ = false;
}

void Tv4LogSender::Sink(void* self, std::string_view text) { static_cast<Tv4LogSender*>(self)->Log(text); }
