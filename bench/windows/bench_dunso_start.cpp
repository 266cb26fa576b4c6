// Start-up of the chat-room client: from exec to the login window's first
// painted frame on the X server, against a bare GTK window of the same size
// painted once; both are started and watched from outside the same way (a
// top-level window of 360 x 272 whose middle pixel is no longer black).
// Then the proportional set size of each after one second idle.
//
// Needs an X server: without DISPLAY it starts its own Xvfb. Prints
// "ratio dunso_start_login <x>" and "ratio dunso_start_memory <x>".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

using xbench::PssKb;
using xbench::Stop;

constexpr int kWidth = 360, kHeight = 272;
std::string g_app;  // a copy of the application folder
double g_pss[2] = {0, 0};

// A shown top-level window of the login window's size whose middle pixel
// has been painted.
bool Painted(Display* d) { return xbench::WindowPainted(d, kWidth, kHeight, kWidth / 2, 40); }

pid_t Start(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DUNSO_APPDIR", g_app.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("DUNSO_HEADLESS");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Measure(benchmark::State& state, const std::string& program, int slot) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = Start(program);
    bool ok = false;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
      if (Painted(d)) {
        ok = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      Stop(pid);
      state.SkipWithError("no window appeared");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g_pss[slot] = PssKb(pid);
    Stop(pid);
    // Wait until the window is gone before the next start.
    while (Painted(d)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(d);
}

void BM_DunsoStartLogin(benchmark::State& state) { Measure(state, DUNSO_PROGRAM, 0); }
void BM_BareWindowStart(benchmark::State& state) { Measure(state, BARE_PROGRAM, 1); }
BENCHMARK(BM_DunsoStartLogin)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1;
  const char* disp = std::getenv("DISPLAY");
  if (!disp || !*disp) xvfb = xbench::StartXvfb("800x600x24");
  const auto tmp = std::filesystem::temp_directory_path() / ("dunso_start_bench_" + std::to_string(getpid()));
  std::filesystem::copy(DUNSO_APP_DIR, tmp, std::filesystem::copy_options::recursive);
  g_app = tmp.string() + "/";
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{"dunso_start_login", {"BM_DunsoStartLogin/iterations:5/manual_time",
                                               "BM_BareWindowStart/iterations:5/manual_time"}}});
  std::fprintf(stderr, "proportional set size after 1 s: dunso %.0f kB, bare window %.0f kB\n", g_pss[0],
               g_pss[1]);
  if (g_pss[1] > 0) std::printf("ratio dunso_start_memory %.3f\n", g_pss[0] / g_pss[1]);
  std::filesystem::remove_all(tmp);
  if (xvfb > 0) Stop(xvfb);
  return 0;
}
