// Hand-over of received room packets to the room window's dispatcher: the
// scripted room server pushes a burst of 500 arrivals (31013, one user
// each, its send time in the record) at the room client on loopback; the
// GUI loop (GLib) hands one packet per 1 ms timer tick to the dispatcher.
// The design bounds the sustained rate at 1,000 packets a second, so the
// last packet of a 500-packet burst waits about half a second.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "uRoom3NetMng.h"

namespace {

constexpr int kBurst = 500;

// The room server as a child process, controlled through its stdin.
class TRoomPeer {
 public:
  TRoomPeer() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::string script = DUNSO_SOURCE_DIR "/tests/peers/room_server.py";
      execl("/usr/bin/python3", "python3", script.c_str(), "--bind", "127.0.0.61:0", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = fdopen(out[0], "r");
    char line[128];
    if (out_ && std::fgets(line, sizeof line, out_)) std::sscanf(line, "PORT %d", &port_);
  }
  ~TRoomPeer() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  int Port() const { return port_; }
  void Control(const std::string& json) {
    const std::string l = json + "\n";
    if (::write(in_, l.data(), l.size()) < 0) std::perror("peer control");
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
};

double MonotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct TSink {
  std::vector<double> latency_ms;
  double first = 0, last = 0;
  void OnPack(Cardinal, Word, const void* Buf, Integer Size) {
    if (Size != 14 + 129) return;
    const double now = MonotonicSeconds();
    double sent;
    std::memcpy(&sent, static_cast<const Byte*>(Buf) + 14 + 98, 8);
    if (latency_ms.empty()) first = now;
    last = now;
    latency_ms.push_back((now - sent) * 1000.0);
  }
};

double g_rate = 0, g_p50 = 0, g_max = 0;

void BM_RoomArrivalBurst(benchmark::State& st) {
  plat::SetLogSink([](void*, std::string_view) {}, nullptr);
  plat::SelectLoop(plat::LoopBackend::GLib);
  TRoomPeer peer;
  TSink sink;
  {
    TRoom3NetMng room(nullptr);
    room.SetOnPack(MakeMethod<&TSink::OnPack>(&sink));
    room.UserID = 10001;
    room.RoomID = 501;
    room.ServerIP = inet_addr("127.0.0.61");
    room.ServerPort = static_cast<Word>(peer.Port());
    room.SetActive(false);
    room.SetActive(true);
    const std::string push = "{\"push\": \"arrive_burst\", \"count\": " + std::to_string(kBurst) +
                             ", \"to\": \"127.0.0.1:" + std::to_string(room.LocalPort()) + "\"}";
    std::vector<double> rates, all;
    for (auto _ : st) {
      sink = TSink();
      peer.Control(push);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      plat::GuiLoop().RunUntil([&] {
        return sink.latency_ms.size() >= static_cast<std::size_t>(kBurst) ||
               std::chrono::steady_clock::now() > deadline;
      });
      const double span = sink.last - sink.first;
      st.SetIterationTime(span);
      if (span > 0) rates.push_back((sink.latency_ms.size() - 1) / span);
      all.insert(all.end(), sink.latency_ms.begin(), sink.latency_ms.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::sort(all.begin(), all.end());
    std::sort(rates.begin(), rates.end());
    if (!rates.empty()) g_rate = rates[rates.size() / 2];
    if (!all.empty()) {
      g_p50 = all[all.size() / 2];
      g_max = all.back();
    }
    st.counters["packets_per_s"] = g_rate;
    st.counters["latency_p50_ms"] = g_p50;
    st.counters["latency_max_ms"] = g_max;
  }
  plat::SetLogSink(nullptr, nullptr);
}
BENCHMARK(BM_RoomArrivalBurst)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // One packet per 1 ms tick: at most 1,000 a second, and the last of a
  // burst of 500 waits at least 499 ticks.
  std::printf("handover_rate_per_s %.0f bound 1000\n", g_rate);
  std::printf("burst500_latency_p50_ms %.1f max_ms %.1f bound_max_ms_at_least %d\n", g_p50, g_max,
              kBurst - 1);
  return 0;
}
