// Receive rate of the raw UDP endpoint (receive thread, read routine and the
// caller's callback) against a bare blocking recvfrom loop, for the same
// datagrams already queued in the socket.
//
// Each round queues kQueued datagrams while the receiver is held, then
// times how long the receiver takes to take all of them.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net.h"
#include "qnUdpServer.h"

namespace {

constexpr int kQueued = 200;  // fits the socket's receive buffer at 1,400 bytes
using Clock = std::chrono::steady_clock;

void Fill(plat::UdpSocket& out, Word port, const std::string& payload, int count) {
  for (int i = 0; i < count; ++i)
    if (out.SendTo(plat::kIpv4Loopback, port, payload.data(), payload.size()) != 0) std::abort();
}

struct Gate {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  bool held = false;
  bool open = false;
  bool done = false;
  Clock::time_point t0, t1;
  std::uint64_t bytes = 0;

  // The first datagram of a round holds the receive thread until the rest
  // are queued; the clock starts when it is let go.
  static void OnRead(void* data, Cardinal, Word, const void*, Integer size) {
    auto* g = static_cast<Gate*>(data);
    g->bytes += static_cast<std::uint64_t>(size);
    if (++g->count == 1) {
      std::unique_lock lock(g->m);
      g->held = true;
      g->cv.notify_all();
      g->cv.wait(lock, [g] { return g->open; });
      g->t0 = Clock::now();
    } else if (g->count == kQueued + 1) {
      g->t1 = Clock::now();
      std::lock_guard lock(g->m);
      g->done = true;
      g->cv.notify_all();
    }
  }
};

void BM_Endpoint(benchmark::State& state) {
  const std::string payload(static_cast<std::size_t>(state.range(0)), 'd');
  Iv4BaseudpServer* p = nullptr;
  __Get_qn_udp_Server(&p);
  TIntf<Iv4BaseudpServer> udp = TIntf<Iv4BaseudpServer>::Adopt(p);
  Gate gate;
  udp->SetOnRead(&Gate::OnRead, &gate);
  udp->SetActive(true);
  plat::UdpSocket out;
  if (out.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  for (auto _ : state) {
    {
      std::lock_guard lock(gate.m);
      gate.count = 0;
      gate.held = gate.open = gate.done = false;
    }
    Fill(out, udp->GetPort(), payload, 1);
    {
      std::unique_lock lock(gate.m);
      gate.cv.wait(lock, [&] { return gate.held; });
    }
    Fill(out, udp->GetPort(), payload, kQueued);
    std::unique_lock lock(gate.m);
    gate.open = true;
    gate.cv.notify_all();
    gate.cv.wait(lock, [&] { return gate.done; });
    state.SetIterationTime(std::chrono::duration<double>(gate.t1 - gate.t0).count());
  }
  state.SetItemsProcessed(state.iterations() * kQueued);
  udp->SetActive(false);
}

void BM_BareRecvfrom(benchmark::State& state) {
  const std::string payload(static_cast<std::size_t>(state.range(0)), 'd');
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int size = 524288;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  plat::UdpSocket out;
  if (out.Open({.bind_ip = plat::kIpv4Loopback}) != 0) std::abort();
  char buf[8192];
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    Fill(out, ntohs(a.sin_port), payload, kQueued);
    const auto t0 = Clock::now();
    for (int i = 0; i < kQueued; ++i) {
      sockaddr_in from;
      socklen_t flen = sizeof from;
      const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      bytes += static_cast<std::uint64_t>(n);
    }
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kQueued);
  close(fd);
}

// Remembers each run's time per iteration for the ratio lines.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_Endpoint)->Arg(100)->Arg(1400)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_BareRecvfrom)->Arg(100)->Arg(1400)->UseManualTime()->MinTime(0.5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  auto find = [&](const std::string& prefix) {
    for (const auto& [name, t] : rec.times)
      if (name.rfind(prefix, 0) == 0) return t;
    return 0.0;
  };
  for (const char* size : {"100", "1400"}) {
    const double ours = find(std::string("BM_Endpoint/") + size + "/");
    const double anchor = find(std::string("BM_BareRecvfrom/") + size + "/");
    if (ours > 0 && anchor > 0) std::printf("ratio udp_receive_%s %.3f\n", size, ours / anchor);
  }
  benchmark::Shutdown();
  return 0;
}
