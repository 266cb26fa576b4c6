/*
 * Draws the simulated losses, turns a bind text into an address and cuts long log lines to a fixed
 * buffer.
 */
#include "usUdpShared.h"

#include <cstdarg>
#include <cstdio>

#include "log.h"

namespace pollex {

bool TsLossRate::DropNext() {
  const Integer rate = GetRate();
  if (rate <= 0) return false;
  std::lock_guard lock(FLock);
  return Draw(FGen) < rate;
}

std::uint32_t TsLossRate::RandomSeed() {
  std::random_device source;
  return source();
}

std::optional<plat::Ipv4> BindAddressOf(const char* Text) {
  if (!Text || !*Text) return plat::kIpv4Any;
  plat::Ipv4 ip = 0;
  if (!plat::ParseIpv4(Text, ip)) return std::nullopt;
  return ip;
}

void UdpLog(const char* Format, ...) {
  char line[512];
  va_list args;
  va_start(args, Format);
  const int n = std::vsnprintf(line, sizeof line, Format, args);
  va_end(args);
  // vsnprintf returns the full length even when it cut the text, so the length is capped at the
  // 511 characters held.
  if (n > 0) plat::LogLine(std::string_view(line, std::min<std::size_t>(n, sizeof line - 1)));
}

}  // namespace pollex
