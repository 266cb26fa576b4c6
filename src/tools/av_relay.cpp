// av-relay: the audio/video relays of a room by hand or for tests, one per
// given port, through the class library's relay. Each carries one sender's
// stream to the receivers that log in at it; the room server names the
// sender with the 8-byte set-sender datagram (Kind 204), taken only from
// the control address.
//
//   av-relay --port P [--port P ...] [--sender ID] [--control IP:PORT]
//
// Prints "PORT <first port>" and then "RELAY <port>" for each relay once
// they listen; runs until its standard input ends or it is told to stop
// (SIGTERM, SIGINT). --sender sets the first relay's sender. Exit status:
// 0 done, 1 a relay did not start, 2 bad arguments.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "intf.h"
#include "net.h"
#include "tool_args.h"
#include "uQuillet_Intf.h"

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

namespace {

using tools::gStop;
using tools::ToNumber;

int Usage() {
  std::fprintf(stderr, "usage: av-relay --port P [--port P ...] [--sender ID] [--control IP:PORT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Word> ports;
  Cardinal sender = 0;
  Cardinal controlIp = 0;
  Word controlPort = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view v = argv[++i];
    unsigned long n = 0;
    if (a == "--port") {
      if (!ToNumber(v, 65535, n) || n == 0) return Usage();
      ports.push_back(static_cast<Word>(n));
    } else if (a == "--sender") {
      if (!ToNumber(v, 0xFFFFFFFFul, n)) return Usage();
      sender = static_cast<Cardinal>(n);
    } else if (a == "--control") {
      const auto colon = v.rfind(':');
      plat::Ipv4 ip = 0;
      if (colon == std::string_view::npos || !plat::ParseIpv4(v.substr(0, colon), ip) ||
          !ToNumber(v.substr(colon + 1), 65535, n))
        return Usage();
      controlIp = ip;
      controlPort = static_cast<Word>(n);
    } else {
      return Usage();
    }
  }
  if (ports.empty()) return Usage();

  std::vector<TIntf<ImedlTrans_Server>> relays;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    TIntf<ImedlTrans_Server> r;
    __Get_avTrans_Server_Class(r.put());
    if (!r) return 1;
    r->Start(ports[i], 0, 0, 0, 0, 0, {});
    if (!r->GetActive() || r->GetPort() != ports[i]) {
      std::fprintf(stderr, "av-relay: port %u does not open\n", unsigned(ports[i]));
      return 1;
    }
    if (controlIp) r->SetControlAddress(controlIp, controlPort);
    if (i == 0 && sender) r->SetSenderUserID(sender);
    relays.push_back(std::move(r));
  }
  tools::CatchStopSignals();
  std::printf("PORT %u\n", unsigned(ports[0]));
  for (Word p : ports) std::printf("RELAY %u\n", unsigned(p));
  std::fflush(stdout);
  // Until the standard input ends (the one who started it is gone) or a
  // signal comes.
  char buf[256];
  while (!gStop) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&pfd, 1, 200);
    if (r > 0 && ::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
  }
  for (auto& r : relays) r->SetActive(false);
  return 0;
}
