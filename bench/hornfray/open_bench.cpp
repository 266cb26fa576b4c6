// Start-up of the bull-game client: from exec of Hornfray, with the command
// line the games launcher writes, to the table's first painted frame on the
// X server, against a bare GTK window of the table's size (960 x 600)
// painted once. Both are started and watched from outside the same way: a
// shown top-level window of 960 x 600 whose pixel at (480, 20), a spot of
// the table's top bar that no object covers, is no longer black.
//
// The table logs in to an address where no server answers; its first frame
// does not wait for one. A start that shows no window is reported on
// standard error and left out of the times (see Measure). Each copy gets a runtime folder of its own, so a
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
#include <optional>
#include <map>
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

// One start of the program: the time from its exec to its first frame, or
// nothing when no window came within the limit (why, on standard error).
std::optional<double> OneStart(Display* d, const char* program, bool table) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Start(program, table);
  bool painted = false, ended = false;
  int status = 0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
    if (Painted(d)) {
      painted = true;
      break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {  // ended without a window
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const auto t1 = std::chrono::steady_clock::now();
  if (!ended) xbench::Stop(pid);
  if (!painted) {
    if (!ended) std::fprintf(stderr, "%s: no window within 20 s\n", program);
    else if (WIFSIGNALED(status)) std::fprintf(stderr, "%s: ended by signal %d without a window\n", program, WTERMSIG(status));
    else std::fprintf(stderr, "%s: ended with status %d without a window\n", program, WEXITSTATUS(status));
    return std::nullopt;
  }
  // The window gone, and the machine quiet a moment, before the next start.
  while (Painted(d)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return std::chrono::duration<double>(t1 - t0).count();
}

// A start that shows no window is left out of the times and counted
// ("no_window"); the iteration starts the program again. After more than
// kMaxMissed of them the program is not measured: that repetition and every
// later one of the same benchmark end in an error. The library's statistics
// of the repetitions take an error only from inside the iteration loop, and
// a first repetition in error only when all are: a benchmark refused once is
// refused in every later repetition.
constexpr int kMaxMissed = 3;

void Measure(benchmark::State& state, const char* program, bool table) {
  static std::map<std::string, std::string> refused;  // program -> why
  XSetErrorHandler(PassOverXError);
  Display* d = nullptr;
  if (!refused.count(program)) {
    d = XOpenDisplay(nullptr);
    if (!d) refused[program] = "no X display";
    else if (Painted(d)) refused[program] = "a window of the table's size is already on the screen";
  }
  int missed = 0;
  for (auto _ : state) {
    std::optional<double> t;
    if (!refused.count(program))
      while (!(t = OneStart(d, program, table)) && ++missed <= kMaxMissed) {
      }
    if (!t) {
      if (!refused.count(program)) refused[program] = "no window appeared";
      state.SkipWithError(refused[program].c_str());
      break;
    }
    state.SetIterationTime(*t);
  }
  state.counters["no_window"] = missed;
  if (d) XCloseDisplay(d);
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
