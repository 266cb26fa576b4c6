// Frames of the gift effect: composing a 1,000 x 600 frame of 100 and of
// 1,000 moving 48 x 48 flowers, the flower picture read anew for every
// frame as the effect does, against a bare cairo loop drawing the same
// picture at the same places onto a fresh ARGB32 surface. Then the CPU
// time of a whole run of the program (headless, 12 s of real time): the
// loop waits for its timers and never spins.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchTurns.h"
#include "gfx.h"
#include "loop.h"
#include "py_fixture.h"
#include "text.h"
#include "uG2Flower.h"
#include "v4RatioReporter.h"

namespace {

// The fixture folder of the tests (tests/fixtures/zq/effects.py), made once.
const std::string& FixtureDir() {
  static fixture::TempDir dir;
  static const bool made = [] {
    const std::string cmd = fixture::Python() + " " + fixture::Quote(std::string(DUNSO_SOURCE_DIR) +
                                                                      "/tests/fixtures/zq/effects.py") +
                            " make " + fixture::Quote(dir.path().string());
    return std::system(cmd.c_str()) == 0;
  }();
  if (!made) std::fprintf(stderr, "the fixture folder could not be made\n");
  static const std::string app = dir.app();
  return app;
}

// Where flower i stands in frame `frame`: its home, moved along a short
// path so that every frame differs.
int Shift(int frame, int i) { return (frame * 7 + i * 13) % 41 - 20; }

void BM_ZqFrame(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  plat::SelectLoop(plat::LoopBackend::Manual);
  const UnicodeString app = plat::FromUtf8(FixtureDir());
  TG2Flower f(app, [](Integer) { return Integer{0}; });
  const std::string count = std::to_string(n);
  if (!f.Play(5, app + plat::FromUtf8("skin\\DynamicEffects\\" + count + "\\flower.xml"), u"a", u"b", u"c",
              u"d") ||
      f.FlowerCount() != n) {
    st.SkipWithError("the effect did not load");
    return;
  }
  for (int i = 0; i < n; ++i) f.Flower(i)->Visible = true;
  int frame = 0;
  for (auto _ : st) {
    for (int i = 0; i < n; ++i) {
      TF2Item* fl = f.Flower(i);
      fl->Left = fl->xLeft + Shift(frame, i);
      fl->Top = fl->xTop - Shift(frame, i);
    }
    if (!f.ComposeFrame()) {
      st.SkipWithError("no frame");
      break;
    }
    benchmark::DoNotOptimize(f.Frame().StartLine());
    ++frame;
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  plat::SelectLoop(plat::LoopBackend::GLib);
}
BENCHMARK(BM_ZqFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The anchor: the same picture drawn at the same places with cairo alone.
void BM_CairoFrame(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<Byte> png;
  plat::Bitmap32 straight;
  if (!plat::ReadFileBytes(FixtureDir() + "pic/105.png", png) || !plat::DecodePng(png, straight)) {
    st.SkipWithError("no picture");
    return;
  }
  cairo_surface_t* flower = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, straight.Width, straight.Height);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(flower));
  plat::PremultiplyRow(straight.Pixels.data(), px, straight.Pixels.size());
  cairo_surface_mark_dirty(flower);
  std::vector<std::pair<int, int>> homes;
  for (int i = 0; i < n; ++i) {
    // the grid of the fixture's effects
    const int cols = n == 100 ? 10 : 40, rows = (n + cols - 1) / cols;
    homes.push_back({20 + (i % cols) * (930 / (cols - 1)), 20 + (i / cols) * (340 / (rows - 1))});
  }
  int frame = 0;
  for (auto _ : st) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TG2Flower::kWidth, TG2Flower::kHeight);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < n; ++i) {
      cairo_set_source_surface(cr, flower, homes[i].first + Shift(frame, i), homes[i].second - Shift(frame, i));
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
    ++frame;
  }
  cairo_surface_destroy(flower);
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CairoFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole run of the program as the client starts it (headless): the CPU
// time it takes, against the wall time.
void PrintWholeRun() {
  // "zq|7|1314|Alice|Bob|x|y" scrambled with the shared key (the tests'
  // peer tests/peers/zq_launch.py makes the same).
  const std::string cmd = fixture::Python() + " -c " +
                          fixture::Quote("import sys; sys.path.insert(0, '" + std::string(DUNSO_SOURCE_DIR) +
                                         "/tests/peers'); import zq_launch; "
                                         "print(zq_launch.argument(7, 1314, 'Alice', 'Bob', 'x', 'y'))");
  std::string arg;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) arg += buf;
    ::pclose(p);
  }
  while (!arg.empty() && (arg.back() == '\n' || arg.back() == '\r')) arg.pop_back();
  if (arg.empty()) {
    std::printf("cpu zq_whole_run: the argument could not be made\n");
    return;
  }
  const std::string exe = std::string(DUNSO_APP_DIR) + "/zq";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DUNSO_HEADLESS", "1", 1);
    ::execl(exe.c_str(), exe.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid) {
    std::printf("cpu zq_whole_run: the program could not be run\n");
    return;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
  const double sys = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
  std::printf("cpu zq_whole_run %.3f s (user %.3f, system %.3f) over %.1f s of wall time, exit %d\n", user + sys,
              user, sys, wall, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
  // The whole run takes 12 s of real time: left out when only some
  // benchmarks are asked for.
  bool filtered = false;
  for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  if (!filtered) PrintWholeRun();
  // Ours and the anchor's repetitions take turns, so that a load that comes
  // and goes on a shared machine falls on both alike.
  std::vector<char*> args;
  benchturns::TakeTurns(argc, argv, args);
  return RunWithRatios(argc, argv,
                       {{"zq_frame_100", {"BM_ZqFrame/100", "BM_CairoFrame/100"}},
                        {"zq_frame_1000", {"BM_ZqFrame/1000", "BM_CairoFrame/1000"}}});
}
