// The table's chips: 1,500 bet notifications of another player, each
// dropping a chip picture onto its area, the table repainting its window
// after each, against cairo painting the same chip pictures one by one at
// the same places onto a picture of the table and showing each painted
// rectangle in a window of the same size. Both run on the same X server
// and hand each frame to GTK the same way (queue the changed rectangle,
// then run what is pending). The table draws no chip once it holds more
// than 1,500 layers, so the anchor paints as many chips as the table drew.
//
// Then, with the chips on the table, the idle CPU of the table's 5 ms
// layer tick, printed as a share of one core.
//
// Needs an X server: without DISPLAY it runs itself under xvfb-run. Prints
// "ratio pelu_chips <x>".
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx.h"
#include "gtkBenchStart.h"
#include "peluTableBench.h"
#include "loop.h"
#include "uForm2.h"
#include "v4RatioReporter.h"

namespace {

constexpr int kNotices = 1500;
using pelubench::kHeight;
using pelubench::kWidth;
using pelubench::Load;
using pelubench::Surface;
// The bet buttons' places (left, top, width) as the table lays them out.
constexpr int kAreas[8][3] = {{90, 182, 140}, {234, 182, 140}, {377, 181, 140}, {520, 181, 140},
                              {91, 324, 140}, {234, 324, 140}, {377, 323, 140}, {520, 323, 140}};
constexpr double kAmounts[3] = {1000, 10000, 100000};

std::unique_ptr<TForm2> g_form;
int g_drawn = 0;  // chips the table drew of the 1,500

kesh::TKeshBetNotify Notice(int i) {
  kesh::TKeshBetNotify n;
  n.UserID = 20001;
  n.Error = 0;
  n.Area = i % 8;
  n.Amount = kAmounts[i % 3];
  return n;
}

void BM_TableChips(benchmark::State& state) {
  plat::Loop& loop = plat::GuiLoop();
  for (auto _ : state) {
    state.PauseTiming();
    g_form->RemoveChips();
    loop.ProcessPending();
    state.ResumeTiming();
    for (int i = 0; i < kNotices; ++i) {
      g_form->DoBetNotify(Notice(i));
      loop.ProcessPending();
    }
    g_drawn = g_form->ChipCount;
  }
}

// ----- The anchor: cairo and a bare GTK window ----------------------------------

struct Anchor {
  GtkWidget* window = nullptr;
  cairo_surface_t* table = nullptr;  // what the window shows
  cairo_surface_t* back = nullptr;   // the table picture alone
  std::vector<cairo_surface_t*> chips;
};
Anchor g_anchor;

bool MakeAnchor(const std::string& skin) {
  plat::Bitmap32 back, strip;
  if (!Load(skin + "back.jpg", back)) return false;
  g_anchor.back = Surface(back);
  for (const char* name : {"B_OnebetMoneyQian.bmp", "B_OnebetMoneyWan.bmp", "B_OnebetMoneyShiwan.bmp"}) {
    if (!Load(skin + name, strip)) return false;
    plat::Bitmap32 frame;  // the normal frame: the first quarter of the strip
    if (!frame.Resize(strip.Width / 4, strip.Height)) return false;
    for (int y = 0; y < frame.Height; ++y)
      for (int x = 0; x < frame.Width; ++x) frame.Row(y)[x] = strip.Row(y)[x];
    g_anchor.chips.push_back(Surface(frame));
  }
  g_anchor.table = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  g_anchor.window = pelubench::ShowTableWindow(&g_anchor.table);
  return true;
}

void BM_CairoChips(benchmark::State& state) {
  plat::Loop& loop = plat::GuiLoop();
  std::mt19937 rng(7);
  for (auto _ : state) {
    state.PauseTiming();
    cairo_t* cr = cairo_create(g_anchor.table);
    cairo_set_source_surface(cr, g_anchor.back, 2, 26);
    cairo_paint(cr);
    cairo_destroy(cr);
    gtk_widget_queue_draw(g_anchor.window);
    loop.ProcessPending();
    state.ResumeTiming();
    for (int i = 0; i < g_drawn; ++i) {
      const int a = i % 8;
      cairo_surface_t* chip = g_anchor.chips[static_cast<std::size_t>(i % 3)];
      const int w = cairo_image_surface_get_width(chip), h = cairo_image_surface_get_height(chip);
      const int x = kAreas[a][0] + static_cast<int>(rng() % static_cast<unsigned>(kAreas[a][2] - 50));
      const int y = kAreas[a][1] + 20 + static_cast<int>(rng() % 60u);
      cr = cairo_create(g_anchor.table);
      cairo_set_source_surface(cr, chip, x, y);
      cairo_paint(cr);
      cairo_destroy(cr);
      gtk_widget_queue_draw_area(g_anchor.window, x, y, w, h);
      loop.ProcessPending();
    }
  }
}

BENCHMARK(BM_TableChips)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CairoChips)->Unit(benchmark::kMillisecond)->Iterations(3);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The table idle for a few seconds with its layers: the share of one core
// its loop (the 5 ms layer tick, the clock, the pump) takes.
void PrintIdleCpu() {
  plat::Loop& loop = plat::GuiLoop();
  g_form->RemoveChips();
  for (int i = 0; i < kNotices; ++i) g_form->DoBetNotify(Notice(i));
  loop.ProcessPending();
  const int layers = g_form->D2().LayerCount();
  const double c0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const auto end = t0 + std::chrono::seconds(5);
  loop.RunUntil([&] { return std::chrono::steady_clock::now() >= end; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("pelu idle: %d layers on the 5 ms tick take %.2f %% of one core\n", layers,
              100.0 * (CpuSeconds() - c0) / wall);
}

}  // namespace

int main(int argc, char** argv) {
  if (!pelubench::StartBench(argc, argv, "PELU_CHIPS_BENCH_AGAIN", MakeAnchor)) return 0;
  g_form = pelubench::StartTable();
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("chips drawn of %d notifications: %d\n", kNotices, g_drawn);
  PrintIdleCpu();
  std::fflush(stdout);
  reporter.PrintRatios({{"pelu_chips", {"BM_TableChips/iterations:3", "BM_CairoChips/iterations:3"}}});
  g_form.reset();
  return 0;
}
