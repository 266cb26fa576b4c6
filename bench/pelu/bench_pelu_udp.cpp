// The lamp-wheel reliable layer against ENet's reliable channel on
// loopback, and its block pool against malloc/free.
//
// Throughput: one sender queues every message at once and one receiver
// counts them; the time runs from the first send to the last delivery.
// Latency: one message at a time, send to delivery. Loss is applied alike
// to both: a seeded share of the datagrams each endpoint receives is thrown
// away before the protocol sees it. This layer hands each message over as
// soon as it is complete, while ENet's channel waits for order; at 5% loss
// both are bounded by their resend timers (here the 200 ms interval).
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "uPollex3.h"
#include "uqzStartup.h"
#include "uqzudp_Server.h"
#include "v4RatioReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

// One row is run four ways, as throughput and latency on each side. The loss is a probability from
// 0 to 1 drawn per received datagram at both ends, so acknowledgements coming back are dropped as
// readily as data.
struct TCase {
  const char* name;
  std::size_t size;
  std::size_t count;  // throughput run
  double loss;
};
// The benchmark lambdas in main keep references to these rows until they run, so the array needs
// static storage. The names end up in the benchmark names and in the g_latency keys.
constexpr TCase kCases[] = {
    {"200b_loss0", 200, 20000, 0.0},
    {"10k_loss0", 10240, 1500, 0.0},
    {"200b_loss5", 200, 5000, 0.05},
    {"10k_loss5", 10240, 600, 0.05},
};
// With 300 samples the p99 is element 296 of the sorted list (0.99 * 299 = 296.01, cut down), so
// only three samples lie beyond it.
constexpr int kLatencyRounds = 300;

// Latency samples of the last run of each side and case, in ms.
std::map<std::string, std::vector<double>> g_latency;

// Takes the vector by value because it sorts it. The index is cut down, not interpolated: for 300
// samples p50 reads element 149 (149.5 cut). An empty vector gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// ----- our side ---------------------------------------------------------------

// The outside library's socket, throwing away a seeded share of what it
// receives.
class TLossySocket : public TIntfImpl<IBaseudpServer2> {
 public:
  // The inner socket calls back with a raw pointer to this object, so the wrapper must stay at its
  // address while the socket is active. The fixed seed repeats the same series of draws in each
  // run, though which datagram meets which draw depends on arrival order.
  TLossySocket(double loss, unsigned seed) : loss_(loss), rng_(seed) {
    __Get_id_udp_Server2(inner_.put());
    inner_->SetOnRead(&TLossySocket::OnRead, this);
  }
  // Switched off first, while rng_ and cb_ still exist, because OnRead uses them through the raw
  // pointer.
  ~TLossySocket() override { inner_->SetActive(false); }
  Word GetPort() override { return inner_->GetPort(); }
  void SetPort(Word p) override { inner_->SetPort(p); }
  void SetActive(Boolean v) override { inner_->SetActive(v); }
  Boolean GetActive() override { return inner_->GetActive(); }
  // The callback is kept here and not passed to inner_, whose own callback stays OnRead; otherwise
  // datagrams would bypass the loss draw.
  void SetOnRead(TOnUdpRead2 c, void* d) override {
    cb_ = c;
    data_ = d;
  }
  // Does nothing: the loss share is fixed by the constructor.
  void SetLossRate(Integer) override {}
  void SetBindIP(const char*) override {}
  void Send(Cardinal ip, Word port, const void* buf, Integer size) override {
    inner_->Send(ip, port, buf, size);
  }

 private:
  // Drops the datagram by returning before the layer's callback. With loss 0.05 a draw of 0.03 is
  // dropped and one of 0.05 passes; with loss 0 nothing is drawn. The layer is handed this wrapper
  // as the sender of the event, not inner_. rng_ has no lock, so calls must come one at a time.
  static void OnRead(void* self, IBaseudpServer2*, Cardinal ip, Word port, void* buf, Integer size) {
    auto* me = static_cast<TLossySocket*>(self);
    if (me->loss_ > 0 && me->dist_(me->rng_) < me->loss_) return;
    if (me->cb_) me->cb_(me->data_, me, ip, port, buf, size);
  }
  TIntf<IBaseudpServer2> inner_;
  double loss_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> dist_{0.0, 1.0};
  TOnUdpRead2 cb_ = nullptr;
  void* data_ = nullptr;
};

// Used by both sides, so both pay the same lock and wake-up per message. The count only grows,
// which is why the latency loops wait for 1, 2, 3 and so on.
struct TCounter {
  std::mutex mu;
  std::condition_variable cv;
  std::size_t count = 0;
  static void OnPack(void* self, Cardinal, Word, const void*, Integer) {
    auto* c = static_cast<TCounter*>(self);
    std::lock_guard lock(c->mu);
    ++c->count;
    c->cv.notify_all();
  }
  // The condition is checked before sleeping, so messages that arrived before the call are not
  // missed. Gives false if fewer than n have arrived after 60 seconds.
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return count >= n; });
  }
};

// The counter is declared before the servers and so is destroyed after them; b holds a pointer to
// it. The callback is set before b goes active, so no message can come in uncounted. Seeds 1 and 2
// give the two ends different loss patterns.
struct TOurPair {
  TCounter counter;
  TqzudpServer a, b;
  explicit TOurPair(double loss) {
    a.InitOn(TIntf<IBaseudpServer2>(new TLossySocket(loss, 1)), 200);
    b.InitOn(TIntf<IBaseudpServer2>(new TLossySocket(loss, 2)), 200);
    b.SetOnPack(&TCounter::OnPack, &counter);
    a.SetActive(true);
    b.SetActive(true);
  }
};

// The pair is built before t0 and torn down after the result is computed, so neither is timed. On
// a timeout the shortfall goes to stderr and the elapsed time is still returned.
double OursThroughput(const TCase& c) {
  TOurPair p(c.loss);
  const std::string msg(c.size, 'm');
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < c.count; ++i)
    p.a.SendPack(plat::kIpv4Loopback, p.b.GetPort(), msg.data(), static_cast<Integer>(c.size), 100);
  if (!p.counter.WaitFor(c.count)) std::fprintf(stderr, "ours: only %zu of %zu\n", p.counter.count, c.count);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waiting for a total of i after sending message i keeps a single message under way. The returned
// seconds cover all 300 rounds; the percentiles come from the samples stored in g_latency.
double OursLatency(const TCase& c) {
  TOurPair p(c.loss);
  const std::string msg(c.size, 'l');
  std::vector<double> ms;
  const auto t0 = Clock::now();
  for (int i = 1; i <= kLatencyRounds; ++i) {
    const auto s = Clock::now();
    p.a.SendPack(plat::kIpv4Loopback, p.b.GetPort(), msg.data(), static_cast<Integer>(c.size), 100);
    p.counter.WaitFor(static_cast<std::size_t>(i));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
  }
  g_latency[std::string("ours_") + c.name] = ms;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ----- ENet -----------------------------------------------------------------------

std::atomic<double> g_enet_loss{0.0};
// One generator per thread, so the two service threads draw without a lock. Both start from seed
// 5, and afresh for each pair, since each pair starts new threads.
thread_local std::mt19937 t_rng{5};

// ENet calls this for each datagram received, before parsing it. The signature carries no user
// pointer, hence the global loss rate.
int ENET_CALLBACK Intercept(ENetHost*, ENetEvent*) {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(t_rng) < g_enet_loss.load() ? 1 : 0;  // 1: swallowed
}

// A connected client and server, each serviced by its own thread; the
// server counts the messages it receives.
class TEnetPair {
 public:
  explicit TEnetPair(double loss) {
    g_enet_loss = 0;
    ENetAddress addr{};
    enet_address_set_host(&addr, "127.0.0.1");
    // addr.port is still 0, so the system picks a free port; the client reads it back from
    // server_->address below.
    server_ = enet_host_create(&addr, 1, 1, 0, 0);
    client_ = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = server_->address.port;
    peer_ = enet_host_connect(client_, &to, 1, 0);
    ENetEvent ev;
    bool up_c = false, up_s = false;
    // Connecting needs answers from both ends, so this thread services the two hosts in turn. The
    // intercepts are installed only afterwards, so the handshake suffers no loss.
    while (!up_c || !up_s) {
      if (enet_host_service(client_, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) up_c = true;
      if (enet_host_service(server_, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) up_s = true;
    }
    server_->intercept = &Intercept;
    client_->intercept = &Intercept;
    g_enet_loss = loss;
    // An ENet host must not be used from two threads at once, so the service threads start only
    // when this thread is done with both hosts. The 1 ms service timeout bounds how long a thread
    // takes to notice stop_.
    srv_ = std::thread([this] {
      ENetEvent e;
      while (!stop_) {
        if (enet_host_service(server_, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(e.packet);
          std::lock_guard l(counter.mu);
          ++counter.count;
          counter.cv.notify_all();
        }
      }
    });
    // Only this thread touches client_ and peer_ while it runs; Send merely fills outbox_. The
    // lock is released before servicing so that Send need not wait for it. A message queued during
    // the service call goes out on the next pass, and that wait is part of the measured latency.
    cli_ = std::thread([this] {
      ENetEvent e;
      while (!stop_) {
        std::unique_lock l(send_mu_);
        // enet_packet_create copies the bytes, so the strings can be cleared straight after. A
        // packet that is queued belongs to ENet from then on.
        for (auto& m : outbox_)
          enet_peer_send(peer_, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
        outbox_.clear();
        l.unlock();
        if (enet_host_service(client_, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
          enet_packet_destroy(e.packet);
      }
    });
  }
  // The threads are joined first because the calls after that use their hosts. The peer lives
  // inside client_, so it is reset before that host is destroyed.
  ~TEnetPair() {
    stop_ = true;
    srv_.join();
    cli_.join();
    enet_peer_reset(peer_);
    enet_host_destroy(client_);
    enet_host_destroy(server_);
  }
  // All n copies go in under one lock, so the client thread picks up the burst whole.
  void Send(const std::string& m, std::size_t n = 1) {
    std::lock_guard l(send_mu_);
    for (std::size_t i = 0; i < n; ++i) outbox_.push_back(m);
  }
  TCounter counter;

 private:
  ENetHost* server_ = nullptr;
  ENetHost* client_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex send_mu_;
  std::vector<std::string> outbox_;
  std::thread srv_, cli_;
};

// The time starts at the hand-over to the outbox, so copying the messages into it is included.
double EnetThroughput(const TCase& c) {
  TEnetPair p(c.loss);
  const auto t0 = Clock::now();
  p.Send(std::string(c.size, 'm'), c.count);
  if (!p.counter.WaitFor(c.count)) std::fprintf(stderr, "enet: only %zu of %zu\n", p.counter.count, c.count);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double EnetLatency(const TCase& c) {
  TEnetPair p(c.loss);
  const std::string msg(c.size, 'l');
  std::vector<double> ms;
  const auto t0 = Clock::now();
  for (int i = 1; i <= kLatencyRounds; ++i) {
    const auto s = Clock::now();
    p.Send(msg);
    p.counter.WaitFor(static_cast<std::size_t>(i));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
  }
  g_latency[std::string("enet_") + c.name] = ms;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ----- benchmarks -------------------------------------------------------------------

void BM_Run(benchmark::State& state, const TCase& c, double (*run)(const TCase&)) {
  // Each run times itself, leaving set-up and teardown out, so its seconds are reported as manual
  // time.
  for (auto _ : state) state.SetIterationTime(run(c));
}

// Get/free pairs on the sizes the layer asks for: hash nodes, payload
// copies, send records, receive windows.
constexpr Integer kPoolSizes[] = {24, 1200, 1251, 8192, 21000, 24, 100, 1251};

// One iteration covers all eight sizes, and each block is freed before the next is asked for.
// DoNotOptimize keeps the pair from being removed as unused.
void BM_PoolPairs(benchmark::State& state) {
  for (auto _ : state)
    for (Integer s : kPoolSizes) {
      void* p = MemMng->GetMem2(s);
      benchmark::DoNotOptimize(p);
      MemMng->FreeMem(p);
    }
}

void BM_MallocPairs(benchmark::State& state) {
  for (auto _ : state)
    for (Integer s : kPoolSizes) {
      void* p = std::malloc(static_cast<std::size_t>(s));
      benchmark::DoNotOptimize(p);
      std::free(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
  TqzStartup startup;
  enet_initialize();
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> pairs;
  for (const TCase& c : kCases) {
    const std::string t = std::string("throughput_") + c.name, l = std::string("latency_") + c.name;
    benchmark::RegisterBenchmark(("BM_Ours/" + t).c_str(), [&c](benchmark::State& s) { BM_Run(s, c, OursThroughput); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("BM_Enet/" + t).c_str(), [&c](benchmark::State& s) { BM_Run(s, c, EnetThroughput); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("BM_Ours/" + l).c_str(), [&c](benchmark::State& s) { BM_Run(s, c, OursLatency); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("BM_Enet/" + l).c_str(), [&c](benchmark::State& s) { BM_Run(s, c, EnetLatency); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    // These strings must match the reported names exactly: "/iterations:1" and "/manual_time" come
    // from the registration options above, "_median" from the aggregate over repetitions. Changing
    // the options means changing them here.
    pairs.push_back({"pelu_" + t, {"BM_Ours/" + t + "/iterations:1/manual_time_median",
                                   "BM_Enet/" + t + "/iterations:1/manual_time_median"}});
  }
  benchmark::RegisterBenchmark("BM_PoolPairs", BM_PoolPairs);
  benchmark::RegisterBenchmark("BM_MallocPairs", BM_MallocPairs);
  pairs.push_back({"pelu_pool_get_free", {"BM_PoolPairs_median", "BM_MallocPairs_median"}});
  // The benchmarks run inside this call, so g_latency is filled only once it returns.
  const int rc = RunWithRatios(argc, argv, pairs);
  // Median latency ratios, and the loss cases' p50/p99 beside ENet's.
  for (const TCase& c : kCases) {
    const auto& o = g_latency[std::string("ours_") + c.name];
    const auto& e = g_latency[std::string("enet_") + c.name];
    // A case left out by a benchmark filter has no samples on one or both sides.
    if (o.empty() || e.empty()) continue;
    std::printf("latency %s ours p50 %.3f ms p99 %.3f ms, enet p50 %.3f ms p99 %.3f ms (resend interval 200 ms)\n",
                c.name, Percentile(o, 0.5), Percentile(o, 0.99), Percentile(e, 0.5), Percentile(e, 0.99));
    // Only the lossless cases get a ratio line; the check on ENet's median avoids dividing by
    // zero.
    if (c.loss == 0 && Percentile(e, 0.5) > 0)
      std::printf("ratio pelu_latency_p50_%s %.3f\n", c.name, Percentile(o, 0.5) / Percentile(e, 0.5));
  }
  enet_deinitialize();
  return rc;
}
