// Receive rate of the raw UDP endpoint (receive thread, read routine and the
// caller's callback) against a bare blocking recvfrom loop, for the same
// datagrams already queued in the socket.
//
// Each round queues kQueued datagrams while the receiving thread is held,
// lets it go and times how long it takes to take all of them. Both
// receivers run on a thread of their own and are timed from the moment
// they are let go, so only the receive path itself is compared. Every
// iteration runs one round of each, so load changes on the machine hit both
// alike.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "udpBenchGate.h"
#include "qnUdpServer.h"

namespace {

constexpr int kQueued = 200;  // fits the socket's receive buffer at 1,400 bytes
using udpbench::Fill;
using udpbench::Gate;

// The endpoint under test; its first datagram of a round holds the thread.
struct EndpointReceiver {
  Gate gate;
  int count = 0;
  std::uint64_t bytes = 0;
  TIntf<Iv4BaseudpServer> udp;

  EndpointReceiver() {
    Iv4BaseudpServer* p = nullptr;
    __Get_qn_udp_Server(&p);
    udp = TIntf<Iv4BaseudpServer>::Adopt(p);
    udp->SetOnRead(&OnRead, this);
    udp->SetActive(true);
  }
  ~EndpointReceiver() { udp->SetActive(false); }

  static void OnRead(void* data, Cardinal, Word, const void*, Integer size) {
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

// The anchor: a thread with a plain blocking socket and a recvfrom loop.
struct BareReceiver {
  Gate gate;
  int fd = -1;
  Word port = 0;
  bool quit = false;
  std::uint64_t bytes = 0;
  std::thread thread;

  BareReceiver() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    int size = 524288;  // as the endpoint's
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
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
      for (int i = 0; i < kQueued; ++i) {
        sockaddr_in from;
        socklen_t flen = sizeof from;
        const ssize_t n =
            recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
        bytes += static_cast<std::uint64_t>(n);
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
    gate.Reset();  // lets the thread come round to the gate again
    return t;
  }
};

struct Totals {
  double ours = 0, anchor = 0;
};
Totals g_totals[2];  // 100 and 1,400 bytes

void BM_Receive(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string payload(size, 'd');
  plat::UdpSocket out;
  if (out.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  EndpointReceiver ours;
  BareReceiver anchor;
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
  Totals& t = g_totals[size >= 1000 ? 1 : 0];
  t.ours += t_ours;
  t.anchor += t_anchor;
}

}  // namespace

BENCHMARK(BM_Receive)->Arg(100)->Arg(1400)->UseManualTime()->MinTime(1.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* names[2] = {"udp_receive_100", "udp_receive_1400"};
  for (int i = 0; i < 2; ++i)
    if (g_totals[i].anchor > 0)
      std::printf("ratio %s %.3f\n", names[i], g_totals[i].ours / g_totals[i].anchor);
  benchmark::Shutdown();
  return 0;
}
