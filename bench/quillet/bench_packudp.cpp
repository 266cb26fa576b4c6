// Packet-UDP throughput on loopback against ENet's reliable channel, the
// share of the pass budget's ceiling reached (16 chunks of 900 bytes per
// 1 ms pass) on a quiet machine and beside a CPU burner on every core, the
// delay from SendPack to the message's arrival when the sender is not
// saturated, and the cost of one resend pass with 4,000 chunks waiting.
//
// Both sides run the same work: one sender pushes every message at once,
// one receiver counts complete messages; the time is from the first send to
// the last delivery. Loss is applied the same way to both: a seeded share of
// the datagrams each endpoint receives is thrown away before the protocol
// sees it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "qnUdpServerC.h"
#include "uPackUdpWire.h"
#include "uQuillet_Intf.h"
#include "uv4PackUdpServer.h"

extern "C" void __Get_qn_udp_ServerC(Iv4BaseudpServer** out);

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per run of each case, for the ratio lines.
std::map<std::string, double> g_seconds;

// ----- our side -------------------------------------------------------------

// Drops a seeded share of the datagrams the inner transport receives.
class TLossyUdp : public TIntfImpl<Iv4BaseudpServer> {
 public:
  TLossyUdp(double loss, unsigned seed) : loss_(loss), rng_(seed) {
    __Get_qn_udp_ServerC(inner_.put());
    // As the server's own Open sizes its transport's receive buffer.
    static_cast<Tv4QnUdpServerC*>(inner_.get())->Socket().SetRecvBufDatagram(packudp::kDataRoom);
    inner_->SetOnRead(&TLossyUdp::OnRead, this);
  }
  ~TLossyUdp() override { inner_->SetActive(false); }
  Word GetPort() override { return inner_->GetPort(); }
  void SetPort(Word p) override { inner_->SetPort(p); }
  void SetActive(Boolean v) override { inner_->SetActive(v); }
  Boolean GetActive() override { return inner_->GetActive(); }
  void SetOnRead(TOnUdpRead c, void* d) override {
    cb_ = c;
    data_ = d;
  }
  void GetOnRead(TOnUdpRead& c, void*& d) override {
    c = cb_;
    d = data_;
  }
  void Send(Cardinal ip, Word port, const void* buf, Integer size) override {
    inner_->Send(ip, port, buf, size);
  }

 private:
  static void OnRead(void* self, Cardinal ip, Word port, const void* buf, Integer size) {
    auto* me = static_cast<TLossyUdp*>(self);
    if (me->loss_ > 0 && me->dist_(me->rng_) < me->loss_) return;
    if (me->cb_) me->cb_(me->data_, ip, port, buf, size);
  }
  TIntf<Iv4BaseudpServer> inner_;
  double loss_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> dist_{0.0, 1.0};
  TOnUdpRead cb_ = nullptr;
  void* data_ = nullptr;
};

struct TCounter {
  std::mutex mu;
  std::condition_variable cv;
  std::size_t count = 0;
  std::size_t bytes = 0;
  static void OnPack(void* self, Cardinal, Word, const void*, Integer size) {
    auto* c = static_cast<TCounter*>(self);
    {
      std::lock_guard lock(c->mu);
      ++c->count;
      c->bytes += static_cast<std::size_t>(size);
    }
    c->cv.notify_all();
  }
};

double RunPackUdp(std::size_t msg_size, std::size_t count, double loss) {
  TCounter counter;
  auto a = MakeIntf<Tv4PackUdpServer>();
  auto b = MakeIntf<Tv4PackUdpServer>();
  a->OpenOn(MakeIntf<TLossyUdp>(loss, 1), 100, 15);
  b->OpenOn(MakeIntf<TLossyUdp>(loss, 2), 100, 15);
  // Every message is queued at once, as with ENet: lift the caps on chunks
  // waiting for acknowledgement, which would refuse most of them.
  a->SetSendLimits(1 << 20, 1 << 20);
  b->SetOnPack(&TCounter::OnPack, &counter);
  a->SetActive(true);
  b->SetActive(true);
  std::vector<char> msg(msg_size, 'm');
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < count; ++i)
    a->SendPack(plat::kIpv4Loopback, b->GetPort(), msg.data(), static_cast<Integer>(msg_size), 30);
  {
    std::unique_lock lock(counter.mu);
    counter.cv.wait_for(lock, std::chrono::seconds(60), [&] { return counter.count >= count; });
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (counter.count < count) std::fprintf(stderr, "packudp: only %zu of %zu\n", counter.count, count);
  return s;
}

// ----- ENet -----------------------------------------------------------------

std::atomic<double> g_enet_loss{0.0};

// Each host is serviced by one thread, which holds the host's generator.
thread_local std::mt19937 t_rng{5};

int ENET_CALLBACK Intercept(ENetHost*, ENetEvent*) {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(t_rng) < g_enet_loss.load() ? 1 : 0;  // 1: swallowed
}

double RunEnet(std::size_t msg_size, std::size_t count, double loss) {
  g_enet_loss = loss;
  ENetAddress addr{};
  enet_address_set_host(&addr, "127.0.0.1");
  addr.port = 0;
  ENetHost* server = enet_host_create(&addr, 1, 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  ENetAddress to{};
  enet_address_set_host(&to, "127.0.0.1");
  to.port = server->address.port;
  ENetPeer* peer = enet_host_connect(client, &to, 1, 0);
  ENetEvent ev;
  bool up_c = false, up_s = false;
  while (!up_c || !up_s) {
    if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) up_c = true;
    if (enet_host_service(server, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) up_s = true;
  }
  server->intercept = &Intercept;
  client->intercept = &Intercept;

  std::atomic<bool> done{false};
  std::size_t got = 0;
  std::vector<char> msg(msg_size, 'm');
  const auto t0 = Clock::now();
  std::thread srv([&] {
    ENetEvent e;
    while (got < count) {
      if (enet_host_service(server, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
        ++got;
        enet_packet_destroy(e.packet);
      }
    }
    enet_host_flush(server);  // the last acknowledgements
    done = true;
  });
  for (std::size_t i = 0; i < count; ++i)
    enet_peer_send(peer, 0, enet_packet_create(msg.data(), msg_size, ENET_PACKET_FLAG_RELIABLE));
  while (!done.load()) {
    if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
      enet_packet_destroy(ev.packet);
  }
  srv.join();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  enet_peer_reset(peer);
  enet_host_destroy(client);
  enet_host_destroy(server);
  return s;
}

// ----- load ---------------------------------------------------------------

// Busy threads on every core, for the loaded runs: the work thread then has
// to win its processor back for every pass, as on a user's busy machine.
class TBurner {
 public:
  explicit TBurner(bool on) {
    if (!on) return;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        std::uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
        sink_.fetch_add(x, std::memory_order_relaxed);
      });
  }
  ~TBurner() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

// ----- ceiling ------------------------------------------------------------

// The ceiling the pass budget allows: Open's budget of 15 lets a pass send
// 16 chunks, one pass per millisecond.
constexpr double kCeilingChunksPerSecond = 16 * 1000.0;

std::size_t ChunksOf(std::size_t size) { return (size + 899) / 900; }

// One run: messages of one size, all queued at once, the share of the
// datagrams each endpoint throws away, and whether a burner runs beside it.
struct TCase {
  const char* name;
  std::size_t size;
  std::size_t count;
  double loss;
  bool loaded;
};
constexpr TCase kCeilingCases[] = {
    {"64k_quiet", 65536, 150, 0.0, false},
    {"64k_loaded", 65536, 150, 0.0, true},
    {"1k_quiet", 1024, 8000, 0.0, false},
    {"1k_loaded", 1024, 8000, 0.0, true},
};

// Seconds the ceiling needs for a case's chunks.
double CeilingSeconds(const TCase& c) {
  return static_cast<double>(c.count * ChunksOf(c.size)) / kCeilingChunksPerSecond;
}

// The system's count of UDP datagrams dropped for a full receive buffer
// (RcvbufErrors of /proc/net/snmp; -1 when it cannot be read). It counts
// every socket of the network namespace, so other programs' drops show too.
long long UdpReceiveBufferDrops() {
  std::FILE* f = std::fopen("/proc/net/snmp", "r");
  if (!f) return -1;
  char names[1024], values[1024];
  long long drops = -1;
  while (drops < 0 && std::fgets(names, sizeof names, f) && std::fgets(values, sizeof values, f)) {
    if (std::strncmp(names, "Udp:", 4) != 0) continue;
    // The field's place in the name line gives its place in the value line.
    int at = -1, i = 0;
    for (char* t = std::strtok(names, " \n"); t; t = std::strtok(nullptr, " \n"), ++i)
      if (std::strcmp(t, "RcvbufErrors") == 0) at = i;
    i = 0;
    for (char* t = std::strtok(values, " \n"); t && at >= 0; t = std::strtok(nullptr, " \n"), ++i)
      if (i == at) drops = std::atoll(t);
  }
  std::fclose(f);
  return drops;
}

std::map<std::string, long long> g_drops;

void BM_Ceiling(benchmark::State& state, const TCase& c) {
  double total = 0;
  TBurner burn(c.loaded);
  const long long drops_before = UdpReceiveBufferDrops();
  for (auto _ : state) {
    const double s = RunPackUdp(c.size, c.count, c.loss);
    state.SetIterationTime(s);
    total += s;
  }
  const long long drops_after = UdpReceiveBufferDrops();
  if (drops_before >= 0 && drops_after >= 0) g_drops[c.name] = drops_after - drops_before;
  const double per = total / static_cast<double>(state.iterations());
  g_seconds[std::string("ceiling_") + c.name] = per;
  state.counters["share_of_ceiling"] = CeilingSeconds(c) / per;
  state.counters["MB_per_s"] = static_cast<double>(c.count * c.size) / per / 1e6;
}

// ----- first transmission -------------------------------------------------

// One-chunk messages at a pace the budget easily carries (one every 2 ms,
// about 6% of the ceiling); each carries its number, and the receiver notes
// the delay from its SendPack to its arrival (the first transmission plus
// the loopback hop).
struct TArrivals {
  std::mutex mu;
  std::vector<Clock::time_point> sent, got;
  std::size_t count = 0;
  static void OnPack(void* self, Cardinal, Word, const void* buf, Integer size) {
    auto* a = static_cast<TArrivals*>(self);
    const auto now = Clock::now();
    if (size < 4) return;
    std::uint32_t k;
    std::memcpy(&k, buf, 4);
    std::lock_guard lock(a->mu);
    if (k < a->got.size() && a->got[k] == Clock::time_point{}) {
      a->got[k] = now;
      ++a->count;
    }
  }
};

std::map<std::string, double> g_p99_ms;

void BM_FirstSend(benchmark::State& state, bool loaded) {
  constexpr std::size_t kMsgs = 1500;
  TBurner burn(loaded);
  std::vector<double> delays;
  for (auto _ : state) {
    TArrivals arr;
    arr.sent.assign(kMsgs, {});
    arr.got.assign(kMsgs, {});
    auto a = MakeIntf<Tv4PackUdpServer>();
    auto b = MakeIntf<Tv4PackUdpServer>();
    a->OpenOn(MakeIntf<TLossyUdp>(0.0, 1), 100, 15);
    b->OpenOn(MakeIntf<TLossyUdp>(0.0, 2), 100, 15);
    b->SetOnPack(&TArrivals::OnPack, &arr);
    a->SetActive(true);
    b->SetActive(true);
    std::vector<char> msg(500, 'f');
    const auto t0 = Clock::now();
    for (std::uint32_t k = 0; k < kMsgs; ++k) {
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(2 * k));
      std::memcpy(msg.data(), &k, 4);
      {
        std::lock_guard lock(arr.mu);
        arr.sent[k] = Clock::now();
      }
      a->SendPack(plat::kIpv4Loopback, b->GetPort(), msg.data(), 500, 30);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard lock(arr.mu);
    for (std::size_t k = 0; k < kMsgs; ++k)
      delays.push_back(arr.got[k] == Clock::time_point{}
                           ? 1e9
                           : std::chrono::duration<double, std::milli>(arr.got[k] - arr.sent[k]).count());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::sort(delays.begin(), delays.end());
  const double p50 = delays[delays.size() / 2];
  const double p99 = delays[delays.size() * 99 / 100];
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  g_p99_ms[loaded ? "loaded" : "quiet"] = p99;
}

// ----- cases ----------------------------------------------------------------

constexpr TCase kCases[] = {
    {"1k_msgs_loss0", 1024, 8000, 0.0, false},
    {"64k_mbps_loss0", 65536, 150, 0.0, false},
    {"64k_mbps_loss5", 65536, 150, 0.05, false},
};

void BM_Throughput(benchmark::State& state, const TCase& c, bool ours) {
  double total = 0;
  for (auto _ : state) {
    const double s = ours ? RunPackUdp(c.size, c.count, c.loss) : RunEnet(c.size, c.count, c.loss);
    state.SetIterationTime(s);
    total += s;
  }
  const double per = total / static_cast<double>(state.iterations());
  g_seconds[std::string(ours ? "ours_" : "enet_") + c.name] = per;
  state.counters["msgs_per_s"] = static_cast<double>(c.count) / per;
  state.counters["MB_per_s"] = static_cast<double>(c.count * c.size) / per / 1e6;
}

// One resend pass while 4,000 chunks wait for acknowledgement.
class TNullUdp : public TIntfImpl<Iv4BaseudpServer> {
 public:
  Word GetPort() override { return 1; }
  void SetPort(Word) override {}
  void SetActive(Boolean v) override { active_ = v; }
  Boolean GetActive() override { return active_; }
  void SetOnRead(TOnUdpRead, void*) override {}
  void GetOnRead(TOnUdpRead& c, void*& d) override {
    c = nullptr;
    d = nullptr;
  }
  void Send(Cardinal, Word, const void*, Integer) override {}

 private:
  bool active_ = false;
};

void BM_ResendPass4000(benchmark::State& state) {
  const bool due = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = MakeIntf<Tv4PackUdpServer>(Tv4PackUdpServer::TWorkMode::Manual);
    s->OpenOn(MakeIntf<TNullUdp>(), 100, 15);
    s->SetActive(true);
    std::vector<char> m(900 * 100, 'r');
    for (int i = 0; i < 40; ++i) s->SendPack(plat::kIpv4Loopback, 5, m.data(), 90000, 30);
    if (!due)
      for (int i = 0; i < 250; ++i) s->ResendPass();  // all sent once: none due now
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) s->ResendPass();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

int main(int argc, char** argv) {
  enet_initialize();
  for (const TCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_PackUdp/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_Throughput(s, c, true); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark((std::string("BM_Enet/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_Throughput(s, c, false); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  for (const TCase& c : kCeilingCases)
    benchmark::RegisterBenchmark((std::string("BM_Ceiling/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_Ceiling(s, c); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  benchmark::RegisterBenchmark("BM_FirstSend/quiet", [](benchmark::State& s) { BM_FirstSend(s, false); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_FirstSend/loaded", [](benchmark::State& s) { BM_FirstSend(s, true); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_ResendPass4000/none_due", BM_ResendPass4000)->Arg(0);
  benchmark::RegisterBenchmark("BM_ResendPass4000/16_due", BM_ResendPass4000)->Arg(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  enet_deinitialize();
  for (const TCase& c : kCases) {
    auto o = g_seconds.find(std::string("ours_") + c.name);
    auto e = g_seconds.find(std::string("enet_") + c.name);
    if (o != g_seconds.end() && e != g_seconds.end() && e->second > 0)
      std::printf("ratio packudp_%s %.3f\n", c.name, o->second / e->second);
  }
  // Our time over the time the ceiling needs (1 / share of the ceiling).
  for (const TCase& c : kCeilingCases) {
    auto o = g_seconds.find(std::string("ceiling_") + c.name);
    if (o == g_seconds.end() || o->second <= 0) continue;
    std::printf("share of ceiling %s: %.1f%%\n", c.name, 100.0 * CeilingSeconds(c) / o->second);
    if (auto d = g_drops.find(c.name); d != g_drops.end())
      std::printf("receive-buffer drops %s: %lld\n", c.name, d->second);
    std::printf("ratio packudp_vs_ceiling_%s %.3f\n", c.name, o->second / CeilingSeconds(c));
  }
  // The 99th-percentile delay from SendPack to arrival over the 2 ms goal.
  for (const auto& [name, p99] : g_p99_ms) {
    std::printf("first send p99 %s: %.3f ms\n", name.c_str(), p99);
    std::printf("ratio packudp_first_send_p99_vs_2ms_%s %.3f\n", name.c_str(), p99 / 2.0);
  }
  return 0;
}
