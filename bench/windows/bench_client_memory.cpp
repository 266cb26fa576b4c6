// The whole client's memory (the program and every process under it: its
// web processes, the network process, the sandbox), as the proportional set
// size a few seconds after the hall has shown its room list and after room
// 501's window has shown its frame, with the HTML views of one kind sharing
// one web process (as the client runs) against the same views each in its
// own (DUNSO_WEB_PROCESS_PER_VIEW=1, the way views were made before).
//
// The client runs on the local platform (scripts/local-platform), which
// binds fixed loopback addresses: run this under an own network namespace.
// Needs an X server: without DISPLAY it starts its own Xvfb as wide as the
// middle room skin. Prints "ratio client_memory_hall <x>" and
// "ratio client_memory_room <x>".
#include <benchmark/benchmark.h>

#include "roomBench.h"
#include "xProcessBench.h"

namespace {

using namespace roombench;

const fs::path kApp = fs::path(DUNSO_BUILD_DIR) / "app";

struct Sample {
  double hall = 0, room = 0;
  std::string hallCounted, roomCounted;
};
Sample g_samples[2];  // shared, a process each

// The client among the platform's processes.
pid_t ClientOf(pid_t platform) {
  for (pid_t p : xbench::Tree(platform))
    if (xbench::Comm(p) == "dunso") return p;
  return 0;
}

// The memory once the web processes have settled: the largest of three
// readings a second apart (a process still starting counts in full).
double SettledPss(pid_t top, std::string& counted) {
  double most = 0;
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string c;
    const double v = xbench::TreePssKb(top, c);
    if (v >= most) {
      most = v;
      counted = c;
    }
  }
  return most;
}

void BM_ClientMemory(benchmark::State& state) {
  const bool perView = state.range(0) != 0;
  RoomGeo g;
  Display* d = OpenRoomScreen(state, DUNSO_SOURCE_DIR, kApp, g);
  if (!d) return;
  Sample& s = g_samples[perView ? 1 : 0];
  for (auto _ : state) {
    if (perView)
      setenv("DUNSO_WEB_PROCESS_PER_VIEW", "1", 1);
    else
      unsetenv("DUNSO_WEB_PROCESS_PER_VIEW");
    Platform p;
    std::string why;
    if (!p.Start(DUNSO_SOURCE_DIR, DUNSO_BUILD_DIR)) why = "the local platform did not start";
    unsetenv("DUNSO_WEB_PROCESS_PER_VIEW");
    const auto t0 = Clock::now();
    if (why.empty())
      EnterRoom501(d, p, DUNSO_SOURCE_DIR, kApp, why, [&] {
        if (const pid_t client = ClientOf(p.pid)) s.hall = SettledPss(client, s.hallCounted);
      });
    if (why.empty() && s.hall <= 0) why = "no client in the hall";
    if (why.empty() && !WaitFor([&] { return FrameUp(d, g); }, 60)) why = "the room did not show its frame";
    if (why.empty()) {
      if (const pid_t client = ClientOf(p.pid)) s.room = SettledPss(client, s.roomCounted);
      if (s.room <= 0) why = "no client in the room";
    }
    const auto t1 = Clock::now();
    p.Stop();
    if (!EndRun(state, d, g, why, t0, t1)) break;
  }
  XCloseDisplay(d);
}

BENCHMARK(BM_ClientMemory)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int WebProcesses(const std::string& counted) {
  int n = 0;
  for (std::size_t at = counted.find("WebKitWebProces"); at != std::string::npos;
       at = counted.find("WebKitWebProces", at + 1))
    ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t xvfb = StartRoomXvfb(kApp);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Sample& shared = g_samples[0];
  const Sample& each = g_samples[1];
  struct Row {
    const char* name;
    double ours, anchor;
    const std::string &oursCounted, &anchorCounted;
  } rows[] = {{"client_memory_hall", shared.hall, each.hall, shared.hallCounted, each.hallCounted},
              {"client_memory_room", shared.room, each.room, shared.roomCounted, each.roomCounted}};
  int missing = 0;
  for (const Row& r : rows) {
    if (r.ours <= 0 || r.anchor <= 0) {
      std::printf("%s: not measured\n", r.name);
      ++missing;
      continue;
    }
    std::printf("pss kB %s: shared %.0f (%d web processes: %s), a process each %.0f (%d: %s)\n", r.name, r.ours,
                WebProcesses(r.oursCounted), r.oursCounted.c_str(), r.anchor, WebProcesses(r.anchorCounted),
                r.anchorCounted.c_str());
    std::printf("ratio %s %.3f\n", r.name, r.ours / r.anchor);
  }
  if (xvfb > 0) xbench::Stop(xvfb);
  return missing ? 1 : 0;
}
