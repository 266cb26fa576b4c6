// A burst of 1,000 bet answers (cmd 230, one datagram each, acknowledged)
// pushed by the scripted bull-game server at the connection on loopback
// (50 a millisecond, faster than the client drains them), on the real GUI
// loop (GLib) and clock. Timed from the first answer the dispatcher reads
// to the last: the connection's own part, which its bound sets at ten
// messages per 1 ms tick, so 100 ms for 1,000 (the anchor). The time from
// the push to the last answer, peer included, is shown as a counter.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../tests/client/core/netpeer.h"
#include "log.h"
#include "loop.h"
#include "uBullProto.h"
#include "uNetMng.h"
#include "v4RatioReporter.h"

namespace {

constexpr int kBurst = 1000;
constexpr double kBoundSeconds = kBurst / TNetMng::kDrainPerTick * 0.001;

// The bet answer as the server sends it to every player.
std::string BetAnswerHex() {
  TNetRecord r(TBettingAns::kSize);
  r.U32(0, bull::cmdBettingAns);
  r.U32(4, 10001);
  r.U32(8, 2);
  r.F64(12, 100);
  static const char* d = "0123456789abcdef";
  std::string s;
  for (Integer i = 0; i < r.Size(); ++i) {
    s += d[r.Data()[i] >> 4];
    s += d[r.Data()[i] & 15];
  }
  return s;
}

void BM_BetBurst(benchmark::State& st) {
  plat::SetLogSink([](void*, std::string_view) {}, nullptr);
  plat::SelectLoop(plat::LoopBackend::GLib);
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.75"});
  {
    TNetMng net;
    net.SetServerIP(inet_addr("127.0.0.75"));
    net.SetServerPort(TNetMng::kServerPort);
    TBullDispatcher disp;
    int got = 0;
    std::chrono::steady_clock::time_point first, last;
    disp.Handlers.OnBetting = [&](const TBettingAns& a) {
      last = std::chrono::steady_clock::now();
      if (got == 0) first = last;
      got += a.Result == 0;
    };
    net.SetOnPack(disp.AsMethod());
    const std::string push = "{\"push\": \"raw\", \"hex\": \"" + BetAnswerHex() +
                             "\", \"repeat\": " + std::to_string(kBurst) + ", \"pace\": 50, \"to\": \"127.0.0.1:" +
                             std::to_string(net.LocalPort()) + "\"}";
    double push_to_last = 0;
    for (auto _ : st) {
      got = 0;
      const auto t0 = std::chrono::steady_clock::now();
      const auto deadline = t0 + std::chrono::seconds(20);
      peer.Control(push);
      plat::GuiLoop().RunUntil(
          [&] { return got >= kBurst || std::chrono::steady_clock::now() > deadline; });
      if (got < kBurst) st.SkipWithError("burst did not arrive");
      const std::chrono::duration<double> span = last - first, whole = last - t0;
      st.SetIterationTime(span.count());
      push_to_last += whole.count();
      // Let the last acknowledgements settle before the next burst.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    st.counters["push_to_last_ms"] = 1000 * push_to_last / static_cast<double>(st.iterations());
  }
  plat::SetLogSink(nullptr, nullptr);
}
BENCHMARK(BM_BetBurst)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bound: 1,000 messages at ten per 1 ms tick.
void BM_TickBound(benchmark::State& st) {
  for (auto _ : st) st.SetIterationTime(kBoundSeconds);
}
BENCHMARK(BM_TickBound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"hornfray_bet_burst_1000",
                         {"BM_BetBurst/iterations:5/manual_time", "BM_TickBound/iterations:1/manual_time"}}});
}
