// The runway and city banners running for ten seconds on an X server, in
// process, against bare GLib timers repainting the same rectangles.
//
// Ours: a window of the room window's middle size (1240 x 760) holding the
// runway and city panels where the room window lays them out (the runway
// strip under the notice, the city strip beside the chest panel), both made
// from their scene files with the room's tables and data module. The runway
// has shown one gift broadcast and circles it (2 pixels every 40 ms), the
// city banner shows the city's latest large gift and scrolls it (1 pixel
// every 25 ms); the panels' timers move their banners and the window
// repaints what they invalidate.
//
// The anchor: a bare borderless GTK window of the same size with a 40 ms and
// a 25 ms GLib timer, each moving its banner by the same step and queueing a
// redraw of the same rectangle; the draw handler paints each rectangle's
// background, the banner's box, a 24 x 24 picture and the banner's line of
// text with cairo.
//
// Each side runs ten seconds of wall time after its banners are in their
// steady state (the runway's queue empty); the CPU seconds of the process
// (user and system, getrusage) over those ten seconds are the measure, the
// voluntary context switches of the process per second its wake-ups (and,
// untimed, ours for three seconds after the layout, before anything
// arrived). The X server's own drawing is not counted on either side.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "formOpenBench.h"
#include "gtkBenchStart.h"
#include "room_packet.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "ufrmCityForm.h"
#include "ufrmRunwayForm.h"
#include "v4RatioReporter.h"
#include "window.h"

namespace {

using formopen::Settle;
using Clock = std::chrono::steady_clock;

constexpr int kSeconds = 10;
// The panels laid out before anything arrived, untimed.
constexpr int kIdleSeconds = 3;
// The room window at its middle size and its two strips in it (the room
// skin's layout at 1240 x 760): the runway 764 x 28 under the notice, the
// city strip 463 x 46 right of the 306-pixel chest panel.
constexpr int kRoomW = 1240, kRoomH = 760;
constexpr plat::Rect kRunway{216, 349, 980, 377};
constexpr plat::Rect kCity{522, 40, 985, 86};
// A gift of the table with its runway picture pic/105-2.gif.
constexpr Cardinal kGift = 5;

struct Usage {
  double cpu = 0;
  long switches = 0;
};

Usage Now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {secs(u.ru_utime) + secs(u.ru_stime), u.ru_nvcsw};
}

// Runs the GLib loop for Seconds of wall time; returns what the process
// used meanwhile.
Usage RunFor(int Seconds) {
  static bool done;
  done = false;
  const guint stop = g_timeout_add_seconds(
      static_cast<guint>(Seconds), +[](gpointer) -> gboolean {
        done = true;
        return G_SOURCE_REMOVE;
      },
      nullptr);
  (void)stop;
  const Usage a = Now();
  while (!done) g_main_context_iteration(nullptr, TRUE);
  const Usage b = Now();
  return {b.cpu - a.cpu, b.switches - a.switches};
}

// The room's tables with the broadcast's gift, and the data module (the
// city strip takes the skin's major colour from it).
struct TBenchRoom : formopen::TBenchTables {
  std::unique_ptr<Tdm> Data;

  TBenchRoom() {
    const std::span<Byte> img(Session->DbConfig);
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 1);
    TGiftInfo g;
    g.Id = static_cast<Word>(kGift);
    g.Name.Set("玫瑰");
    g.UnitName.Set("朵");
    g.Price = 10;
    g.Write(img.subspan(dbconfig::kGifts.Offset + 4, TGiftInfo::Size));
    Gifts.LoadFromImage(Session->DbConfig);
    Data = std::make_unique<Tdm>(*Session);
    dm = Data.get();
  }
};

TBenchRoom& Room() {
  static TBenchRoom r;
  return r;
}

void PutUtf8(std::vector<Byte>& b, std::size_t at, const std::string& s) {
  b.at(at) = static_cast<Byte>(s.size());
  std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

// One runway broadcast of a gift of 99 from one user to another.
std::vector<Byte> RunwayPacket() {
  std::vector<Byte> p = roompacket::Pk(TfrmRunwayForm::kCmdRunway, TfrmRunwayForm::kRunwaySize)
                            .U32(12, 777)
                            .U32(77, 30001)
                            .U32(82, 30002)
                            .U32(86, kGift)
                            .U8(90, 1)
                            .U8(91, 2)
                            .U32(157, 99)
                            .F64(161, plat::Now());
  PutUtf8(p, 16, "欢乐大厅");
  PutUtf8(p, 95, "张三");
  PutUtf8(p, 126, "李四");
  return p;
}

// The city's latest large gift, a minute ago.
std::vector<Byte> CityPacket() {
  std::vector<Byte> p = roompacket::Pk(TfrmCityForm::kCmdCity, TfrmCityForm::kCitySize)
                            .U32(12, kGift)
                            .U32(16, 40001)
                            .U32(20, 40002)
                            .U32(88, 520)
                            .F64(92, plat::Now() - 60.0 / 86400);
  PutUtf8(p, 24, "王五");
  PutUtf8(p, 55, "赵六");
  return p;
}

std::vector<double> g_ourWakeups, g_bareWakeups, g_idleWakeups;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_Ours_RunwayCity(benchmark::State& state) {
  TBenchRoom& room = Room();
  for (auto _ : state) {
    plat::Form host;
    host.SetColor(0xFFE3EDF8u);
    host.SetBounds(0, 0, kRoomW, kRoomH);
    auto runway = std::make_unique<TfrmRunwayForm>(host, *room.Tables);
    runway->SetSoundPlayer([](const Utf8String&) {});
    auto city = std::make_unique<TfrmCityForm>(host, *room.Tables);
    host.Show();
    while (host.GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
    // As the room window lays them out and hands them its packets.
    runway->SetVisible(true);
    runway->SetBounds(kRunway.Left, kRunway.Top, kRunway.Width(), kRunway.Height());
    runway->Place(kRunway);
    city->SetVisible(true);
    city->SetBounds(kCity.Left, kCity.Top, kCity.Width(), kCity.Height());
    // Laid out, nothing arrived yet: what the panels wake for with nothing
    // to show.
    const Usage idle = RunFor(kIdleSeconds);
    g_idleWakeups.push_back(static_cast<double>(idle.switches) / kIdleSeconds);
    const std::vector<Byte> r = RunwayPacket(), c = CityPacket();
    runway->DoPack(TfrmRunwayForm::kCmdRunway, r.data(), static_cast<Integer>(r.size()));
    city->DoPack(TfrmCityForm::kCmdCity, c.data(), static_cast<Integer>(c.size()));
    // The broadcast shown and the banner circling.
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while ((runway->Waiting() > 0 || runway->Timer().GetInterval() != TfrmRunwayForm::kIdleMs) &&
           Clock::now() < limit)
      g_main_context_iteration(nullptr, TRUE);
    if (runway->Waiting() > 0) {
      state.SkipWithError("the runway never showed its broadcast");
      break;
    }
    const Usage u = RunFor(kSeconds);
    state.SetIterationTime(u.cpu);
    g_ourWakeups.push_back(static_cast<double>(u.switches) / kSeconds);
    state.counters["wakeups_per_s"] = static_cast<double>(u.switches) / kSeconds;
    runway.reset();
    city.reset();
    host.Hide();
    Settle();
  }
}

// The anchor's two banners.
struct TBareBanner {
  plat::Rect r;
  int step;
  int x;
  int width;
  const char* text;
};

TBareBanner g_runway{kRunway, 2, 0, 620, "张三(30001) 送给 李四(30002) 99朵 玫瑰 [欢乐大厅(777) 12:00]"};
TBareBanner g_city{kCity, 1, 0, 440, "王五(40001) 送出(520) 给 赵六(40002) 00:01:00 前"};
cairo_surface_t* g_picture = nullptr;

void PaintBanner(cairo_t* cr, const TBareBanner& b) {
  cairo_save(cr);
  cairo_rectangle(cr, b.r.Left, b.r.Top, b.r.Width(), b.r.Height());
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.89, 0.93, 0.97);
  cairo_paint(cr);
  const double left = b.r.Left + b.x;
  cairo_set_source_rgb(cr, 1.0, 0.96, 0.85);
  cairo_rectangle(cr, left, b.r.Top + 2, b.width, b.r.Height() - 4);
  cairo_fill(cr);
  cairo_set_source_surface(cr, g_picture, left, b.r.Top + (b.r.Height() - 24) / 2);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.11, 0.24, 0.36);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_move_to(cr, left + 28, b.r.Top + b.r.Height() / 2 + 5);
  cairo_show_text(cr, b.text);
  cairo_restore(cr);
}

gboolean Step(gpointer data) {
  auto* w = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(data), "window"));
  TBareBanner& b = *static_cast<TBareBanner*>(g_object_get_data(G_OBJECT(data), "banner"));
  b.x -= b.step;
  if (b.x + b.width < 1) b.x = b.r.Width() + 1;
  gtk_widget_queue_draw_area(w, b.r.Left, b.r.Top, b.r.Width(), b.r.Height());
  return G_SOURCE_CONTINUE;
}

// Paints the window's background where asked and each banner whose
// rectangle is in the part to paint.
gboolean DrawBare(GtkWidget*, cairo_t* cr, gpointer painted) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_set_source_rgb(cr, 0.89, 0.93, 0.97);
  cairo_paint(cr);
  for (const TBareBanner* b : {&g_runway, &g_city})
    if (x1 < b->r.Right && x2 > b->r.Left && y1 < b->r.Bottom && y2 > b->r.Top) PaintBanner(cr, *b);
  *static_cast<bool*>(painted) = true;
  return TRUE;
}

void BM_Gtk_RunwayCity(benchmark::State& state) {
  Room();
  if (!g_picture) {
    g_picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* cr = cairo_create(g_picture);
    cairo_set_source_rgba(cr, 0.85, 0.1, 0.2, 1);
    cairo_arc(cr, 12, 12, 10, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  for (auto _ : state) {
    static bool painted;
    painted = false;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w), kRoomW, kRoomH);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    g_signal_connect(w, "draw", G_CALLBACK(DrawBare), &painted);
    gtk_widget_show_all(w);
    while (!painted) g_main_context_iteration(nullptr, TRUE);
    g_runway.x = 0;
    g_city.x = 0;
    GObject* runway = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    GObject* city = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    for (GObject* o : {runway, city}) g_object_set_data(o, "window", w);
    g_object_set_data(runway, "banner", &g_runway);
    g_object_set_data(city, "banner", &g_city);
    const guint t1 = g_timeout_add(TfrmRunwayForm::kIdleMs, Step, runway);
    const guint t2 = g_timeout_add(TfrmCityForm::kStepMs, Step, city);
    const Usage u = RunFor(kSeconds);
    state.SetIterationTime(u.cpu);
    g_bareWakeups.push_back(static_cast<double>(u.switches) / kSeconds);
    state.counters["wakeups_per_s"] = static_cast<double>(u.switches) / kSeconds;
    g_source_remove(t1);
    g_source_remove(t2);
    g_object_unref(runway);
    g_object_unref(city);
    gtk_widget_destroy(w);
    Settle();
  }
}

BENCHMARK(BM_Ours_RunwayCity)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gtk_RunwayCity)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_RUNWAY_CITY_XVFB")) return 0;
  const int status = RunWithRatios(
      argc, argv,
      {{"runway_city_cpu",
        {"BM_Ours_RunwayCity/iterations:1/manual_time", "BM_Gtk_RunwayCity/iterations:1/manual_time"}}});
  std::printf("wakeups runway_city ours %.1f/s bare %.1f/s; before anything arrived ours %.1f/s\n",
              Median(g_ourWakeups), Median(g_bareWakeups), Median(g_idleWakeups));
  return status;
}
