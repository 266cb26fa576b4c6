// Start-up of the lamp-wheel table: from exec of Pelu with the games
// launcher's command line to the table's first painted frame on the X
// server (the table shows once the game server's login answer is in; the
// scripted server runs on loopback), against a bare GTK window of the same
// size painted once. Both are started and watched from outside the same
// way: a top-level window of 755 x 620 whose middle pixel is no longer
// black.
//
// Needs an X server: without DISPLAY it starts its own Xvfb. Prints
// "ratio pelu_open <x>".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

constexpr int kWidth = 755, kHeight = 620;
constexpr const char* kServer = "127.0.0.230";  // the scripted game server's own address
std::string g_app;                              // a copy of the application folder

bool Painted(Display* d) { return xbench::WindowPainted(d, kWidth, kHeight, kWidth / 2, kHeight / 2); }

pid_t Start(const std::string& program, const std::string& arg) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DUNSO_APPDIR", g_app.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    xbench::ChildEnv();
    if (arg.empty()) execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Measure(benchmark::State& state, const std::string& program, const std::string& arg) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = Start(program, arg);
    bool ok = false;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
      if (Painted(d)) {
        ok = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto t1 = std::chrono::steady_clock::now();
    xbench::Stop(pid);
    if (!ok) {
      state.SkipWithError("no window appeared");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    while (Painted(d)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(d);
}

std::string LaunchLine() {
  return std::to_string(inet_addr(kServer)) + "|0|10001|secret";
}

void BM_PeluOpen(benchmark::State& state) { Measure(state, g_app + "Pelu", LaunchLine()); }
void BM_BareTableOpen(benchmark::State& state) { Measure(state, BARE_PROGRAM, ""); }
BENCHMARK(BM_PeluOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTableOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The scripted game server in its answer mode; its stdin held open (it ends
// when that closes).
pid_t StartServer(int& stdin_fd) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    const std::string script = std::string(DUNSO_SOURCE_DIR) + "/tests/peers/lamp_server.py";
    execlp("python3", "python3", script.c_str(), "--bind", kServer, "--password", "secret",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  stdin_fd = in[1];
  char line[64] = {};
  std::size_t n = 0;
  while (n + 1 < sizeof line && read(out[0], line + n, 1) == 1 && line[n] != '\n') ++n;
  // Its record of every request is read and dropped until it ends.
  const int records = out[0];
  std::thread([records] {
    char buf[4096];
    while (read(records, buf, sizeof buf) > 0) {
    }
    close(records);
  }).detach();
  if (std::string(line).rfind("PORT ", 0) != 0) {
    close(stdin_fd);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1;
  const char* disp = std::getenv("DISPLAY");
  if (!disp || !*disp) xvfb = xbench::StartXvfb("1024x768x24");
  signal(SIGPIPE, SIG_IGN);
  int server_in = -1;
  const pid_t server = StartServer(server_in);
  if (server < 0) {
    std::fprintf(stderr, "the lamp-wheel server did not start on %s\n", kServer);
    if (xvfb > 0) xbench::Stop(xvfb);
    return 0;
  }
  const auto tmp = std::filesystem::temp_directory_path() / ("pelu_open_bench_" + std::to_string(getpid()));
  std::filesystem::copy(DUNSO_APP_DIR, tmp, std::filesystem::copy_options::recursive);
  g_app = tmp.string() + "/";
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{"pelu_open", {"BM_PeluOpen/iterations:5/manual_time",
                                       "BM_BareTableOpen/iterations:5/manual_time"}}});
  std::filesystem::remove_all(tmp);
  close(server_in);
  xbench::Stop(server);
  if (xvfb > 0) xbench::Stop(xvfb);
  return 0;
}
