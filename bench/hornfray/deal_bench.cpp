// The table's frames while it deals, with a crowd's chips on it: the table
// window shown and logged in, 2,400 bets of other players answered in the
// betting phase (each drops a chip on its position), the cards sent and
// the showing phase begun, whose timeline deals the 25 cards over 7.5 s
// (the moving card, the dealer's frames, the cards turning up). From 0.5 s
// to 6.5 s of the dealing the whole window is marked for paint at every
// tick of the window's frame clock, and the time of each frame's paint
// phase (the scene painted into the window's picture and the picture put
// on the window) is summed. Ours is that sum over the frames the window
// really painted.
//
// Anchor: a bare GTK window of the table's size whose draw handler paints,
// with cairo into a picture of the window's size, the same pictures at the
// same places (every visible picture of the table's scene when the timed
// span began: background, panels, chips, cards, dealer), then puts the
// picture on the window; marked for paint at every frame-clock tick for
// the same span, its paint phases summed the same way. The table's texts
// and numbers are not part of the anchor's frame.
//
// Also shown: the process's CPU time per frame of each run, and how much of
// the table's picture the anchor's frame matches (pixels within 48 of
// each other in every channel), which says the anchor drew the same
// pictures at the same places.
//
// Needs a display; without one the program runs itself under xvfb-run.
// Prints "ratio hornfray_deal <x>".
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtkBenchStart.h"
#include "hornBench.h"
#include "v4RatioReporter.h"
#include "vg_v4.h"
#include "vg_v4button.h"
#include "vg_visual.h"
#include "window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCrowdBets = 2400;
constexpr std::array<double, 7> kChips = {10, 100, 1000, 10000, 100000, 1000000, 5000000};
// The timed span, in seconds of the showing phase (the dealing ends at 7.5).
constexpr double kSpanFrom = 0.5, kSpanTo = 6.5;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void RunLoopFor(double Seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(Seconds);
  while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE) || (g_usleep(200), true);
}

// ---- the pictures of the table's scene ---------------------------------------------------

// One picture drawn: a cell of a picture file to a rectangle of the window.
struct TItem {
  int Pic = 0;
  double Sx = 0, Sy = 0, Sw = 0, Sh = 0;
  double Dx = 0, Dy = 0, Dw = 0, Dh = 0;
};

struct TPictures {
  std::vector<cairo_surface_t*> Files;
  std::map<std::string, int> Index;
  std::vector<TItem> Items;
  int Chips = 0;  // items showing a chip
  TPictures() = default;
  TPictures(const TPictures&) = delete;
  TPictures& operator=(const TPictures&) = delete;
  ~TPictures() {
    for (cairo_surface_t* s : Files) cairo_surface_destroy(s);
  }

  int Load(const UnicodeString& Res) {
    const std::string path = plat::ResolvePath(std::u16string_view(Res));
    auto it = Index.find(path);
    if (it != Index.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return Index[path] = -1;
    }
    Files.push_back(s);
    return Index[path] = static_cast<int>(Files.size() - 1);
  }

  // The object's picture file and the grid its cell is taken from; false
  // for objects that show no picture of a file.
  static bool CellOf(TvgObject* o, UnicodeString& Res, int& Cols, int& Rows, int& Cell) {
    Cols = Rows = 1;
    Cell = 0;
    if (auto* i = dynamic_cast<TvgImage4*>(o)) {
      Res = i->v4ResName();
    } else if (auto* m = dynamic_cast<TvgMultipleImage4*>(o)) {
      Res = m->v4ResName();
      Cols = m->v4PicCount();
      Cell = m->v4Index();
    } else if (auto* g = dynamic_cast<TvgMultipleImageVH4*>(o)) {
      Res = g->v4ResName();
      Cols = g->v4xCount();
      Rows = g->v4yCount();
      Cell = g->v4Index();
    } else if (auto* b = dynamic_cast<TvgPngButton*>(o)) {
      Res = b->v4ResName();
      Cols = b->v4PicCount();
      // The state pictures: up first, disabled fourth.
      Cell = b->Enabled() ? 0 : std::min(3, Cols - 1);
    } else {
      return false;
    }
    return !Res.empty() && Cols > 0 && Rows > 0 && Cell >= 0 && Cell < Cols * Rows;
  }

  // Every visible picture under o, in painting order.
  void Collect(TvgObject* o) {
    auto* v = dynamic_cast<TvgVisualObject*>(o);
    if (v && (!v->Visible() || v->Opacity() <= 0)) return;
    UnicodeString res;
    int cols = 1, rows = 1, cell = 0;
    if (v && CellOf(o, res, cols, rows, cell)) {
      const int pic = Load(res);
      if (pic >= 0) {
        const double w = cairo_image_surface_get_width(Files[static_cast<std::size_t>(pic)]) / double(cols);
        const double h = cairo_image_surface_get_height(Files[static_cast<std::size_t>(pic)]) / double(rows);
        const TvgRect r = v->AbsoluteRect();
        Items.push_back({pic, (cell % cols) * w, (cell / cols) * h, w, h, r.Left, r.Top, r.Right - r.Left,
                         r.Bottom - r.Top});
        if (res.find(u"b_chip") != UnicodeString::npos) ++Chips;
      }
    }
    for (int i = 0; i < o->ChildrenCount(); ++i) Collect(o->Children(i));
  }

  // The frame: every item painted into the picture.
  void Paint(cairo_surface_t* Target) const {
    cairo_t* c = cairo_create(Target);
    for (const TItem& it : Items) {
      cairo_save(c);
      cairo_rectangle(c, it.Dx, it.Dy, it.Dw, it.Dh);
      cairo_clip(c);
      cairo_translate(c, it.Dx, it.Dy);
      if (it.Dw != it.Sw || it.Dh != it.Sh) cairo_scale(c, it.Dw / it.Sw, it.Dh / it.Sh);
      cairo_set_source_surface(c, Files[static_cast<std::size_t>(it.Pic)], -it.Sx, -it.Sy);
      cairo_paint(c);
      cairo_restore(c);
    }
    cairo_destroy(c);
  }
};

// ---- the frames --------------------------------------------------------------------------

// The paint phases of a window's frame clock, summed over the frames that
// really painted (Painted() moved during the phase).
struct TFrameMeter {
  std::function<std::uint64_t()> Painted;
  bool On = false;
  Clock::time_point Began;
  std::uint64_t Before = 0;
  double Seconds = 0;
  int Frames = 0;

  void Attach(GtkWidget* w) {
    GdkFrameClock* fc = gtk_widget_get_frame_clock(w);
    g_signal_connect(fc, "before-paint", G_CALLBACK(+[](GdkFrameClock*, TFrameMeter* m) {
                       m->Began = Clock::now();
                       m->Before = m->Painted();
                     }),
                     this);
    g_signal_connect(fc, "after-paint", G_CALLBACK(+[](GdkFrameClock*, TFrameMeter* m) {
                       if (!m->On || m->Painted() == m->Before) return;
                       m->Seconds += std::chrono::duration<double>(Clock::now() - m->Began).count();
                       ++m->Frames;
                     }),
                     this);
  }
  void Detach(GtkWidget* w) {
    g_signal_handlers_disconnect_matched(gtk_widget_get_frame_clock(w), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         this);
  }
};

// The match of the table's picture and the anchor's frame: the share of
// pixels within 48 in every channel.
double Match(const plat::Bitmap32& Ours, const TPictures& P) {
  if (Ours.Width != hornbench::kTableW || Ours.Height != hornbench::kTableH) return 0;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Ours.Width, Ours.Height);
  P.Paint(img);
  cairo_surface_flush(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  long same = 0;
  for (int y = 0; y < Ours.Height; ++y) {
    const auto* a = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    const std::uint32_t* b = Ours.Row(y);
    for (int x = 0; x < Ours.Width; ++x) {
      bool near = true;
      for (int s = 0; s < 24; s += 8) near = near && std::abs(int((a[x] >> s) & 255) - int((b[x] >> s) & 255)) <= 48;
      same += near;
    }
  }
  cairo_surface_destroy(img);
  return double(same) / (double(Ours.Width) * Ours.Height);
}

// The pictures of the last table run, for the anchor.
std::unique_ptr<TPictures> g_pictures;

// The table in its showing phase with the crowd's chips, run through the
// timed span; false with why when something was not there.
bool TableRun(benchmark::State& state, std::string& why) {
  const std::string line = std::to_string(inet_addr("127.0.0.249")) + "|0|10001|pw";
  auto form = std::make_unique<TfrmMainForm>(std::vector<Utf8String>{line}, [] {});
  form->OnPlay = [](const UnicodeString&, Single, bool) {};  // frames only, no sound
  form->ShowMain();
  TBullHandlers& h = form->Dispatcher().Handlers;
  h.OnLogin(hornbench::LoginAnswer(kChips));
  h.OnDeskState(TDeskStateAns{tsBetting, 20});
  for (int i = 0; i < kCrowdBets; ++i) {
    TBettingAns b;
    b.UserID = 20001 + static_cast<Cardinal>(i % 97);
    b.Pos = i % 4;
    b.Money = kChips[static_cast<std::size_t>(i % 7)];
    h.OnBetting(b);
  }
  // The bets' floating numbers fade out in 2 s.
  RunLoopFor(2.5);
  GtkWidget* w = hornbench::ShownToplevel(hornbench::kTableW, hornbench::kTableH);
  if (!w || form->ChipList().Count() < kCrowdBets) {
    why = w ? "the crowd's chips are not on the table" : "no table window";
    return false;
  }
  TPokerA cards;
  for (int hand = 0; hand < 5; ++hand) {
    for (int k = 0; k < 5; ++k) cards.Dealt[static_cast<std::size_t>(hand)].Card[static_cast<std::size_t>(k)] = hand * 5 + k;
    cards.Dealt[static_cast<std::size_t>(hand)].Niu = hand + 3;
    cards.Dealt[static_cast<std::size_t>(hand)].Win = hand % 2;
  }
  cards.Shown = cards.Dealt;
  h.OnPoker(cards);
  TFrameMeter meter;
  meter.Painted = [&form] { return form->GetWindow().PaintCount(); };
  meter.Attach(w);
  const guint tick = gtk_widget_add_tick_callback(
      w,
      +[](GtkWidget*, GdkFrameClock*, gpointer f) -> gboolean {
        static_cast<TfrmMainForm*>(f)->GetWindow().InvalidateAll();
        return G_SOURCE_CONTINUE;
      },
      form.get(), nullptr);
  const auto shown = Clock::now();
  h.OnDeskState(TDeskStateAns{tsOpen, 30});
  RunLoopFor(kSpanFrom - std::chrono::duration<double>(Clock::now() - shown).count());
  // The pictures at the start of the span, for the anchor.
  auto pics = std::make_unique<TPictures>();
  pics->Collect(form->SkinMng().bg);
  const double cpu0 = CpuSeconds();
  meter.On = true;
  RunLoopFor(kSpanTo - std::chrono::duration<double>(Clock::now() - shown).count());
  meter.On = false;
  const double cpu = CpuSeconds() - cpu0;
  gtk_widget_remove_tick_callback(w, tick);
  meter.Detach(w);
  const double match = Match(form->GetWindow().Surface(), *pics);
  std::fprintf(stderr, "table: %d frames, %d pictures (%d chips), %.2f ms CPU a frame, anchor matches %.1f%%\n",
               meter.Frames, static_cast<int>(pics->Items.size()), pics->Chips,
               meter.Frames ? 1000 * cpu / meter.Frames : 0.0, 100 * match);
  form.reset();
  hornbench::Settle();
  if (pics->Chips < kCrowdBets || meter.Frames < 30) {
    why = pics->Chips < kCrowdBets ? "the chips are not among the table's pictures" : "the table painted too few frames";
    return false;
  }
  state.SetIterationTime(meter.Seconds / meter.Frames);
  state.counters["frames"] = meter.Frames;
  state.counters["cpu_ms_per_frame"] = 1000 * cpu / meter.Frames;
  g_pictures = std::move(pics);
  return true;
}

void BM_Ours_Deal(benchmark::State& state) {
  hornbench::UseBuiltAppFolder();
  for (auto _ : state) {
    std::string why;
    if (!TableRun(state, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
}

// ---- the anchor --------------------------------------------------------------------------

struct TAnchor {
  const TPictures* Pics = nullptr;
  cairo_surface_t* Buffer = nullptr;
  std::uint64_t Frames = 0;
};

gboolean AnchorDraw(GtkWidget*, cairo_t* cr, TAnchor* a) {
  a->Pics->Paint(a->Buffer);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, a->Buffer, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  ++a->Frames;
  return TRUE;
}

void BM_Cairo_Deal(benchmark::State& state) {
  if (!g_pictures) {
    state.SkipWithError("no table run to take the pictures from");
    return;
  }
  for (auto _ : state) {
    TAnchor a;
    a.Pics = g_pictures.get();
    a.Buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, hornbench::kTableW, hornbench::kTableH);
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w), hornbench::kTableW, hornbench::kTableH);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
    gtk_widget_set_app_paintable(w, TRUE);
    g_signal_connect(w, "draw", G_CALLBACK(AnchorDraw), &a);
    gtk_widget_show_all(w);
    while (a.Frames == 0) g_main_context_iteration(nullptr, TRUE);
    TFrameMeter meter;
    meter.Painted = [&a] { return a.Frames; };
    meter.Attach(w);
    const guint tick = gtk_widget_add_tick_callback(
        w,
        +[](GtkWidget* self, GdkFrameClock*, gpointer) -> gboolean {
          gtk_widget_queue_draw(self);
          return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
    RunLoopFor(kSpanFrom);
    const double cpu0 = CpuSeconds();
    meter.On = true;
    RunLoopFor(kSpanTo - kSpanFrom);
    meter.On = false;
    const double cpu = CpuSeconds() - cpu0;
    gtk_widget_remove_tick_callback(w, tick);
    meter.Detach(w);
    gtk_widget_destroy(w);
    cairo_surface_destroy(a.Buffer);
    hornbench::Settle();
    if (meter.Frames < 30) {
      state.SkipWithError("the anchor painted too few frames");
      return;
    }
    state.SetIterationTime(meter.Seconds / meter.Frames);
    state.counters["frames"] = meter.Frames;
    state.counters["cpu_ms_per_frame"] = 1000 * cpu / meter.Frames;
  }
}

BENCHMARK(BM_Ours_Deal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Cairo_Deal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_HORNFRAY_DEAL_XVFB")) return 0;
  const int rc = RunWithRatios(argc, argv,
                               {{"hornfray_deal", {"BM_Ours_Deal/iterations:1/manual_time",
                                                   "BM_Cairo_Deal/iterations:1/manual_time"}}});
  g_pictures.reset();
  return rc;
}
