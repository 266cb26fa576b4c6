// Receive rate of the library's two second-generation endpoints (the
// listener endpoint TsidudpServer2, the lamp-wheel client's socket, and the
// raw-socket endpoint TQnudpServer2), each against a bare poll and
// recvfrom loop on a thread of its own, for the same datagrams already
// queued in the socket.
//
// A round queues kQueued datagrams while the receiving thread is held (the
// endpoint's in its callback for the round's first datagram, the anchor's
// at a gate before its poll), lets it go and times how long it takes to
// take all of them. Every iteration runs one round of ours and one of the
// anchor, so load changes on the machine hit both alike. The anchor's
// socket has the same receive buffer as the endpoint's.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net.h"
#include "udpBenchGate.h"
#include "usQnUdpServer.h"
#include "usidudpServer.h"

namespace {

// Fits the system's default receive buffer at 1,226 bytes (the lamp-wheel
// layer's largest datagram), which the listener endpoint keeps.
constexpr int kQueued = 64;

using udpbench::Fill;
using udpbench::Gate;

struct EndpointReceiver {
  Gate gate;
  int count = 0;
  std::uint64_t bytes = 0;
  TIntf<IBaseudpServer2> udp;

  explicit EndpointReceiver(IBaseudpServer2* endpoint) : udp(endpoint) {
    udp->SetOnRead(&OnRead, this);
    udp->SetActive(true);
    if (!udp->GetActive()) std::abort();
  }
  ~EndpointReceiver() { udp->SetActive(false); }

  static void OnRead(void* data, IBaseudpServer2*, Cardinal, Word, void*, Integer size) {
    auto* r = static_cast<EndpointReceiver*>(data);
    r->bytes += static_cast<std::uint64_t>(size);
    if (++r->count == 1) {
      r->gate.HoldHere();
    } else if (r->count == kQueued + 1) {
      r->gate.Finish();
    }
  }
  double Round(plat::UdpSocket& out, const std::string& payload) {
    count = 0;
    gate.Reset();
    Fill(out, udp->GetPort(), payload, 1);
    gate.WaitHeld();
    Fill(out, udp->GetPort(), payload, kQueued);
    return gate.Release();
  }
};

// The anchor: a non-blocking socket, poll, then recvfrom until the queue is
// empty, on a thread of its own.
struct BareReceiver {
  Gate gate;
  int fd = -1;
  Word port = 0;
  bool quit = false;
  std::uint64_t bytes = 0;
  std::thread thread;

  explicit BareReceiver(int receive_buffer) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (receive_buffer > 0 &&
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receive_buffer, sizeof receive_buffer) != 0)
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] { Run(); });
  }
  ~BareReceiver() {
    {
      std::lock_guard lock(gate.m);
      quit = true;
      gate.open = true;
      gate.cv.notify_all();
    }
    thread.join();
    close(fd);
  }
  void Run() {
    char buf[8192];
    for (;;) {
      gate.HoldHere();
      if (quit) return;
      int taken = 0;
      while (taken < kQueued) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0) continue;
        for (;;) {
          sockaddr_in from;
          socklen_t flen = sizeof from;
          const ssize_t n =
              recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
          if (n < 0) break;
          bytes += static_cast<std::uint64_t>(n);
          ++taken;
        }
      }
      gate.Finish();
      std::unique_lock lock(gate.m);  // wait for the next round to be set up
      gate.cv.wait(lock, [this] { return !gate.open || quit; });
    }
  }
  double Round(plat::UdpSocket& out, const std::string& payload) {
    gate.WaitHeld();
    Fill(out, port, payload, kQueued);
    const double t = gate.Release();
    gate.Reset();
    return t;
  }
};

struct Totals {
  double ours = 0, anchor = 0;
};
Totals g_totals[2][2];  // [endpoint][100 or 1,226 bytes]

template <int Which>
void BM_Receive(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string payload(size, 'd');
  plat::UdpSocket out;
  if (out.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  EndpointReceiver ours(Which == 0 ? static_cast<IBaseudpServer2*>(new pollex::TsidudpServer2())
                                   : static_cast<IBaseudpServer2*>(new pollex::TQnudpServer2()));
  BareReceiver anchor(Which == 0 ? 0 : pollex::TsQnUdpCore::kSocketBuffer);
  double t_ours = 0, t_anchor = 0;
  for (auto _ : state) {
    const double a = ours.Round(out, payload);
    const double b = anchor.Round(out, payload);
    t_ours += a;
    t_anchor += b;
    state.SetIterationTime(a + b);
  }
  const double n = static_cast<double>(state.iterations()) * kQueued;
  state.counters["ours_ns"] = t_ours / n * 1e9;
  state.counters["anchor_ns"] = t_anchor / n * 1e9;
  Totals& t = g_totals[Which][size >= 1000 ? 1 : 0];
  t.ours += t_ours;
  t.anchor += t_anchor;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Receive, 0)->Name("BM_ReceiveTsidudpServer2")->Arg(100)->Arg(1226)->UseManualTime()->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_Receive, 1)->Name("BM_ReceiveTQnudpServer2")->Arg(100)->Arg(1226)->UseManualTime()->MinTime(1.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* names[2][2] = {{"pollex_idudp2_receive_100", "pollex_idudp2_receive_1226"},
                             {"pollex_qnudp2_receive_100", "pollex_qnudp2_receive_1226"}};
  for (int e = 0; e < 2; ++e)
    for (int s = 0; s < 2; ++s)
      if (g_totals[e][s].anchor > 0)
        std::printf("ratio %s %.3f\n", names[e][s], g_totals[e][s].ours / g_totals[e][s].anchor);
  benchmark::Shutdown();
  return 0;
}
