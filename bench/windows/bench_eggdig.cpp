// The golden egg and treasure dig windows on the window system:
//
//   egg_open     the golden egg window made from its scene file, given a
//                balance, shown and the loop run until its window painted
//                its first frame, then freed; against a bare borderless GTK window of
//                963 x 600, shown, painted once in one colour and destroyed
//   dig_cursor   the treasure dig window over a 1920 x 1080 screen: the
//                pointer warped to a new place and the loop run until the
//                window painted the shovel there; against a bare GTK window
//                of the screen's size whose 1 ms GLib timeout follows the
//                pointer and repaints, with cairo, the floor colour and the
//                shovel's picture at each place
//
// Beside the ratios it prints the idle CPU of the dig window with the
// pointer at rest and of a bare GLib 1 ms timeout doing nothing, over two
// seconds each.
//
// Needs a display; without one the program runs itself under xvfb-run on a
// 1920 x 1080 screen.
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formOpenBench.h"
#include "gtkBenchStart.h"
#include "ufrmGoldEggForm.h"
#include "ufrmWbForm.h"
#include "uwbSkinMng.h"
#include "v4RatioReporter.h"
#include "vg_objects.h"

namespace {

constexpr Cardinal kMe = 10001;
constexpr int kScreenW = 1920, kScreenH = 1080;

struct TBenchRoom : formopen::TBenchTables {
  TBenchRoom() {
    Session->UserID = kMe;
    TRoomUserInfo me;
    me.UserID = kMe;
    me.NickName.Set("小明");
    me.Money = 500000;
    Users->Add(me);
  }
};

TBenchRoom& Room() {
  static TBenchRoom r;
  return r;
}

std::unique_ptr<plat::Form> MakeEgg() {
  auto f = std::make_unique<TfrmGoldEggForm>(nullptr, nullptr, *Room().Tables);
  f->Init(500000);
  return f;
}

void BM_Ours_EggOpen(benchmark::State& state) {
  Room();
  formopen::OursOpen(state, MakeEgg);
}

void BM_Gtk_EggOpen(benchmark::State& state) {
  Room();
  formopen::BareOpen(state, MakeEgg);
}

// The places the pointer visits, in turn.
void PlaceOf(int i, int& x, int& y) {
  x = 150 + (i * 373) % 1500;
  y = 120 + (i * 211) % 800;
}

void Warp(int x, int y) {
  GdkDisplay* d = gdk_display_get_default();
  GdkDevice* p = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
  gdk_device_warp(p, gdk_display_get_default_screen(d), x, y);
  gdk_display_flush(d);
}

// Runs the loop until the pointer is seen where it was warped to.
void UntilPointerAt(int x, int y) {
  for (;;) {
    int px = -1, py = -1;
    plat::PointerPos(px, py);
    if (px == x && py == y) return;
    g_main_context_iteration(nullptr, FALSE);
  }
}

std::unique_ptr<TfrmWbForm>& Dig() {
  static std::unique_ptr<TfrmWbForm> f;
  if (!f) {
    Room();
    f = std::make_unique<TfrmWbForm>(nullptr, nullptr, *Room().Tables);
    f->Show();
    while (f->GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
    formopen::Settle();
  }
  return f;
}

void BM_Ours_DigCursor(benchmark::State& state) {
  TfrmWbForm& f = *Dig();
  int i = 0;
  for (auto _ : state) {
    int x = 0, y = 0;
    PlaceOf(i++, x, y);
    const std::uint64_t before = f.GetWindow().PaintCount();
    Warp(x, y);
    UntilPointerAt(x, y);
    while (f.GetWindow().PaintCount() == before) g_main_context_iteration(nullptr, TRUE);
  }
}

// The anchor: the floor colour and the shovel's picture, repainted with
// cairo where a 1 ms timeout finds the pointer.
struct TBareFollow {
  GtkWidget* Window = nullptr;
  cairo_surface_t* Shovel = nullptr;
  int X = -1, Y = -1;
  std::uint64_t Draws = 0;
  guint Timer = 0;
};

TBareFollow& Bare() {
  static TBareFollow b;
  if (b.Window) return b;
  const std::string pic = std::string(DUNSO_BUILD_DIR) + "/app/wb/skin/cur.png";
  b.Shovel = cairo_image_surface_create_from_png(pic.c_str());
  b.Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(b.Window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(b.Window), kScreenW, kScreenH);
  gtk_window_move(GTK_WINDOW(b.Window), 0, 0);
  gtk_widget_set_app_paintable(b.Window, TRUE);
  g_signal_connect(b.Window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer d) -> gboolean {
                     auto* s = static_cast<TBareFollow*>(d);
                     cairo_set_source_rgb(cr, 0.27, 0.2, 0.14);
                     cairo_paint(cr);
                     cairo_set_source_surface(cr, s->Shovel, s->X - 100, s->Y);
                     cairo_paint(cr);
                     ++s->Draws;
                     return TRUE;
                   }),
                   &b);
  gtk_widget_show_all(b.Window);
  while (b.Draws == 0) g_main_context_iteration(nullptr, TRUE);
  b.Timer = g_timeout_add(1, +[](gpointer d) -> gboolean {
    auto* s = static_cast<TBareFollow*>(d);
    int x = 0, y = 0;
    plat::PointerPos(x, y);
    if (x == s->X && y == s->Y) return TRUE;
    const int w = cairo_image_surface_get_width(s->Shovel), h = cairo_image_surface_get_height(s->Shovel);
    gtk_widget_queue_draw_area(s->Window, s->X - 100, s->Y, w, h);
    s->X = x;
    s->Y = y;
    gtk_widget_queue_draw_area(s->Window, x - 100, y, w, h);
    return TRUE;
  }, &b);
  formopen::Settle();
  return b;
}

void BM_Gtk_DigCursor(benchmark::State& state) {
  TBareFollow& b = Bare();
  int i = 0;
  for (auto _ : state) {
    int x = 0, y = 0;
    PlaceOf(i++, x, y);
    const std::uint64_t before = b.Draws;
    Warp(x, y);
    UntilPointerAt(x, y);
    while (b.Draws == before) g_main_context_iteration(nullptr, TRUE);
  }
}

BENCHMARK(BM_Ours_EggOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_EggOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_DigCursor)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_Gtk_DigCursor)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The share of one CPU the loop used over two seconds of real time.
double IdleCpu() {
  const double cpu0 = CpuSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE) || (usleep(200), true);
  return (CpuSeconds() - cpu0) / 2.0 * 100.0;
}

void PrintIdle() {
  // The dig window with the pointer at rest over it.
  Dig();
  Warp(960, 540);
  UntilPointerAt(960, 540);
  formopen::Settle();
  const double ours = IdleCpu();
  Dig().reset();
  if (Bare().Timer) g_source_remove(Bare().Timer);
  Bare().Timer = 0;
  formopen::Settle();
  const guint bare = g_timeout_add(1, +[](gpointer) -> gboolean { return TRUE; }, nullptr);
  const double anchor = IdleCpu();
  g_source_remove(bare);
  std::printf("idle_cpu dig_window %.1f%% bare_glib_1ms_timeout %.1f%%\n", ours, anchor);
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("BENCH_EGGDIG_XVFB")) {
    setenv("BENCH_EGGDIG_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1920x1080x24"), argv[0]};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "no display and no xvfb-run\n");
    return 1;
  }
  if (!GtkBenchStart(argc, argv, "BENCH_EGGDIG_XVFB")) return 0;
  const plat::Rect scr = plat::ScreenRect();
  if (scr.Width() != kScreenW || scr.Height() != kScreenH)
    std::printf("note: the screen is %d x %d, not %d x %d\n", scr.Width(), scr.Height(), kScreenW, kScreenH);
  auto pair = [](const char* name, const char* what, const char* it) {
    return std::pair<std::string, std::pair<std::string, std::string>>{
        name, {std::string("BM_Ours_") + what + it, std::string("BM_Gtk_") + what + it}};
  };
  const int rc = RunWithRatios(argc, argv,
                               {pair("egg_open", "EggOpen", "/iterations:20/real_time"),
                                pair("dig_cursor", "DigCursor", "/iterations:200/real_time")});
  PrintIdle();
  return rc;
}
