// Start-up of the bull-game client: from exec of Hornfray, with the command
// line the games launcher writes, to the table's first painted frame on the
// X server, against a bare GTK window of the table's size (960 x 600)
// painted once. Both are started and watched from outside the same way: a
// shown top-level window of 960 x 600 whose pixel at (480, 20), a spot of
// the table's top bar that no object covers, is no longer black.
//
// The table logs in to an address where no server answers; its first frame
// does not wait for one. Each copy gets a runtime folder of its own, so a
// Hornfray of another run on the machine does not hold its one-copy lock.
//
// Needs an X server: without DISPLAY it starts its own Xvfb. Prints
// "ratio hornfray_open <x>".
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "v4RatioReporter.h"
#include "xProcessBench.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 960, kHeight = 600;
constexpr int kProbeX = 480, kProbeY = 20;
fs::path g_runtime;  // the children's runtime folder

// Windows come and go while the probe looks: a request about one already
// gone fails quietly instead of ending the program.
int PassOverXError(Display*, XErrorEvent*) { return 0; }

bool Painted(Display* d) { return xbench::WindowPainted(d, kWidth, kHeight, kProbeX, kProbeY); }

pid_t Start(const char* program, bool table) {
  // A loopback address no bull-game server of the tests binds.
  const std::string line = std::to_string(inet_addr("127.0.0.249")) + "|0|10001|pw";
  const pid_t pid = fork();
  if (pid == 0) {
    xbench::ChildEnv();
    setenv("DUNSO_APPDIR", DUNSO_APP_DIR, 1);
    setenv("XDG_RUNTIME_DIR", g_runtime.c_str(), 1);
    if (table) execl(program, program, line.c_str(), static_cast<char*>(nullptr));
    else execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Measure(benchmark::State& state, const char* program, bool table) {
  XSetErrorHandler(PassOverXError);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  if (Painted(d)) {
    XCloseDisplay(d);
    state.SkipWithError("a window of the table's size is already on the screen");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = Start(program, table);
    bool ok = false;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
      if (Painted(d)) {
        ok = true;
        break;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // ended without a window
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto t1 = std::chrono::steady_clock::now();
    xbench::Stop(pid);
    if (!ok) {
      std::fprintf(stderr, "%s: no window appeared\n", program);
      state.SkipWithError("no window appeared");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // The window gone, and the machine quiet a moment, before the next start.
    while (Painted(d)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  XCloseDisplay(d);
}

void BM_HornfrayOpen(benchmark::State& state) { Measure(state, HORNFRAY_PROGRAM, true); }
void BM_BareTableOpen(benchmark::State& state) { Measure(state, BARE_PROGRAM, false); }
BENCHMARK(BM_HornfrayOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTableOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1;
  const char* disp = std::getenv("DISPLAY");
  if (!disp || !*disp) xvfb = xbench::StartXvfb("1280x800x24");
  g_runtime = fs::temp_directory_path() / ("hornfray_open_bench_" + std::to_string(getpid()));
  fs::create_directories(g_runtime);
  fs::permissions(g_runtime, fs::perms::owner_all, fs::perm_options::replace);
  const int rc = RunWithRatios(argc, argv,
                               {{"hornfray_open", {"BM_HornfrayOpen/iterations:5/manual_time",
                                                   "BM_BareTableOpen/iterations:5/manual_time"}}});
  std::error_code ec;
  fs::remove_all(g_runtime, ec);
  if (xvfb > 0) xbench::Stop(xvfb);
  return rc;
}
