// medl-send: a user's camera and microphone stream to an audio/video relay
// by hand or for tests, through the codec library's sender with its
// synthetic picture (moving square, frame number and user id in the top
// rows) and tone.
//
//   medl-send --user ID --server IP --port P [--fps N]
//
// Prints "PORT <port>" once it sends; runs until its standard input ends
// or it is told to stop (SIGTERM, SIGINT). Exit status: 0 done, 2 bad
// arguments, 1 no sender.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <poll.h>
#include <unistd.h>

#include "intf.h"
#include "net.h"
#include "tool_args.h"
#include "umedl_Intf.h"

namespace {

using tools::gStop;
using tools::ToNumber;

int Usage() {
  std::fprintf(stderr, "usage: medl-send --user ID --server IP --port P [--fps N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long user = 0, port = 0, fps = 25;
  plat::Ipv4 server = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view v = argv[++i];
    if (a == "--user") {
      if (!ToNumber(v, 0xFFFFFFFFul, user)) return Usage();
    } else if (a == "--port") {
      if (!ToNumber(v, 65535, port) || port == 0) return Usage();
    } else if (a == "--fps") {
      if (!ToNumber(v, 60, fps) || fps == 0) return Usage();
    } else if (a == "--server") {
      if (!plat::ParseIpv4(v, server)) return Usage();
    } else {
      return Usage();
    }
  }
  if (!user || !port || !server) return Usage();
  // The codec library's made-up camera and microphone.
  ::setenv("DUNSO_SYNTHETIC_AV", "1", 1);
  TIntf<Imedl_Sender> s;
  __Get_medl_Sender(s.put());
  if (!s) return 1;
  s->Init(2, static_cast<Integer>(fps), 28, 0, 0, 0, 0, 0, 0);
  s->SetUserID(static_cast<Cardinal>(user));
  s->SetServerIP(server);
  s->SetServerPort(static_cast<Word>(port));
  s->Start();
  tools::CatchStopSignals();
  std::printf("PORT %lu\n", port);
  std::fflush(stdout);
  char buf[256];
  while (!gStop) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&pfd, 1, 200);
    if (r > 0 && ::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
  }
  s->Stop();
  return 0;
}
