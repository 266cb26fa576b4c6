// Hand-over of a burst of server notifications to the table's handlers,
// on the real GUI loop with the 1 ms pump:
//   burst: a server endpoint in this process sends 5,000 bet notifications
//     (150028) at once over loopback as reliable messages; the client's
//     connection queues them on its receive thread and the pump hands them
//     to the handler. The time runs from the first send to the last
//     handler call, so it includes the reliable layer's delivery.
//   drain: the 5,000 messages are already queued (handed to the receive
//     callback as the receive thread would); the time runs from the first
//     tick to the last handler call.
//
// The anchor is the pump's own bound: at most 51 messages per 1 ms tick,
// so 5,000 messages need at least 5,000 / 51 ticks, about 98 ms. It is
// reported as a benchmark of its own (manual time, nothing run) so the
// ratio line compares like with like.
//
// The burst is bounded by the reliable layer itself (at most 64 fragments
// in flight, the rest let out as acknowledgements come back), not by the
// pump: "pelu_pump_burst_window_share" is the burst against the same 5,000
// messages sent the same way with nobody draining the client's queue, the
// time until the queue holds them all (1.0: the pump adds nothing to what
// the send window allows).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "net.h"
#include "uNetRecord.h"
#include "ukesh_NetMng.h"
#include "ukesh_PackPump.h"
#include "ukesh_Proto.h"
#include "uqzStartup.h"
#include "uqzudp_Server.h"
#include "v4RatioReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 5000;

std::vector<Byte> BetNotify(Cardinal User, Integer Area, double Amount) {
  TNetRecord r(32);
  r.U32(0, kesh::cmdBetNotify);
  r.U32(4, User);
  r.U32(20, static_cast<std::uint32_t>(Area));
  r.F64(24, Amount);
  return {r.Data(), r.Data() + r.Size()};
}

void BM_PumpBurst(benchmark::State& state) {
  auto& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  for (auto _ : state) {
    TqzudpServer server;
    server.Init(200);
    server.SetActive(true);
    Tkesh_NetMng net;
    net.ServerIP = plat::kIpv4Loopback;
    net.ServerPort = server.GetPort();
    Tkesh_PackPump pump(net);
    int handled = 0;
    double sum = 0;
    pump.Handlers.DoBetNotify = [&](const kesh::TKeshBetNotify& m) {
      ++handled;
      sum += m.Amount;
    };
    std::vector<std::vector<Byte>> msgs;
    for (int i = 0; i < kBurst; ++i) msgs.push_back(BetNotify(static_cast<Cardinal>(i), i % 8, 10.0 * (i % 5)));
    const Cardinal client = plat::kIpv4Loopback;
    const Word port = net.LocalPort();
    const auto t0 = Clock::now();
    for (const auto& m : msgs) server.SendPack(client, port, m.data(), static_cast<Integer>(m.size()), 100);
    const auto deadline = t0 + std::chrono::seconds(30);
    loop.RunUntil([&] { return handled == kBurst || Clock::now() > deadline; });
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(secs);
    benchmark::DoNotOptimize(sum);
    if (handled != kBurst) state.SkipWithError("not every notification arrived");
  }
}

void BM_LayerBurst(benchmark::State& state) {
  for (auto _ : state) {
    TqzudpServer server;
    server.Init(200);
    server.SetActive(true);
    Tkesh_NetMng net;
    net.ServerIP = plat::kIpv4Loopback;
    net.ServerPort = server.GetPort();
    std::vector<std::vector<Byte>> msgs;
    for (int i = 0; i < kBurst; ++i) msgs.push_back(BetNotify(static_cast<Cardinal>(i), i % 8, 10.0 * (i % 5)));
    const Cardinal client = plat::kIpv4Loopback;
    const Word port = net.LocalPort();
    const auto t0 = Clock::now();
    for (const auto& m : msgs) server.SendPack(client, port, m.data(), static_cast<Integer>(m.size()), 100);
    const auto deadline = t0 + std::chrono::seconds(30);
    while (net.QueuedCount() < kBurst && Clock::now() < deadline) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (net.QueuedCount() != kBurst) state.SkipWithError("not every notification arrived");
  }
}

void BM_PumpDrain(benchmark::State& state) {
  auto& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  for (auto _ : state) {
    Tkesh_NetMng net;
    net.ServerIP = plat::kIpv4Loopback;
    Tkesh_PackPump pump(net);
    pump.SetEnabled(false);
    int handled = 0;
    double sum = 0;
    pump.Handlers.DoBetNotify = [&](const kesh::TKeshBetNotify& m) {
      ++handled;
      sum += m.Amount;
    };
    for (int i = 0; i < kBurst; ++i) {
      const auto m = BetNotify(static_cast<Cardinal>(i), i % 8, 10.0 * (i % 5));
      Tkesh_NetMng::DoRecvPack(&net, plat::kIpv4Loopback, Tkesh_NetMng::kServerPort, m.data(),
                               static_cast<Integer>(m.size()));
    }
    const auto t0 = Clock::now();
    pump.SetEnabled(true);
    loop.RunUntil([&] { return handled == kBurst; });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(sum);
  }
}

// The bound the pump is built to: kBurst / 51 ticks of 1 ms.
void BM_PumpBound(benchmark::State& state) {
  const double ticks = static_cast<double>(kBurst) / Tkesh_PackPump::kPerTick;
  for (auto _ : state) state.SetIterationTime(ticks * Tkesh_PackPump::kTickMs / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  TqzStartup startup;
  benchmark::RegisterBenchmark("BM_PumpBurst", BM_PumpBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_PumpDrain", BM_PumpDrain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_LayerBurst", BM_LayerBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_PumpBound", BM_PumpBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  return RunWithRatios(argc, argv,
                       {{"pelu_pump_burst_5000", {"BM_PumpBurst/iterations:1/manual_time",
                                                  "BM_PumpBound/iterations:1/manual_time"}},
                        {"pelu_pump_burst_window_share", {"BM_PumpBurst/iterations:1/manual_time",
                                                          "BM_LayerBurst/iterations:1/manual_time"}},
                        {"pelu_pump_drain_5000", {"BM_PumpDrain/iterations:1/manual_time",
                                                  "BM_PumpBound/iterations:1/manual_time"}}});
}
