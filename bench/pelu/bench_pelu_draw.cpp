// The table's draw and chat on a real window:
//
// - a lamp step of the run (the lamp layer moved to the next track point,
//   the window repainting the old and the new rectangle), against cairo
//   repainting the same two rectangles from the same pictures (the table
//   picture, the lamp at opacity 180 over it) into a bare GTK window;
//   then the lamp run on the real GLib loop: how late each 36 ms step comes
//   (p50 and p99);
// - a frame of the winners line (an 877 x 54 text at an opacity, moved
//   6 pixels down), against pango drawing the same text with that alpha
//   over the same table picture;
// - 1,000 received chat lines added to the chat box, against inserting
//   the same lines at the end of a bare GtkTextView and scrolling to them.
//
// Both sides hand each frame to GTK the same way (queue the changed
// rectangle, run what is pending, then paint what is invalid at once). Needs an X server: without DISPLAY
// it runs itself under xvfb-run. Prints "ratio pelu_lamp <x>",
// "ratio pelu_marquee <x>" and "ratio pelu_chat <x>".
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx.h"
#include "gtkBenchStart.h"
#include "peluTableBench.h"
#include "loop.h"
#include "text.h"
#include "uForm2.h"
#include "v4RatioReporter.h"

namespace {

using pelubench::kHeight;
using pelubench::kWidth;
using pelubench::Load;
using pelubench::Surface;
constexpr int kBackX = 2, kBackY = 26;
constexpr int kChatLines = 1000;
const char* kMarqueeText = "user10001 赚了 50000";

std::unique_ptr<TForm2> g_form;

// Runs what is pending, then paints every window's invalid region at once
// (GTK would wait for its next frame): each side's time holds its painting.
void Paint() {
  plat::GuiLoop().ProcessPending();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_all_updates();
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// ----- The anchor's pictures and window -------------------------------------------

struct Anchor {
  GtkWidget* window = nullptr;
  cairo_surface_t* table = nullptr;  // what the window shows
  cairo_surface_t* back = nullptr;   // the table picture
  cairo_surface_t* lamp = nullptr;
  GtkWidget* chat_window = nullptr;
  GtkWidget* chat_view = nullptr;
};
Anchor g_anchor;

bool MakeAnchor(const std::string& skin) {
  plat::Bitmap32 back, lamp;
  if (!Load(skin + "back.jpg", back) || !Load(skin + "a2.bmp", lamp)) return false;
  g_anchor.back = Surface(back);
  g_anchor.lamp = Surface(lamp);
  g_anchor.table = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(g_anchor.table);
  cairo_set_source_surface(cr, g_anchor.back, kBackX, kBackY);
  cairo_paint(cr);
  cairo_destroy(cr);
  g_anchor.window = pelubench::ShowTableWindow(&g_anchor.table);
  // The chat anchor: a read-only text view of the chat box's size.
  g_anchor.chat_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(g_anchor.chat_window), FALSE);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  g_anchor.chat_view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(g_anchor.chat_view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(g_anchor.chat_view), GTK_WRAP_WORD_CHAR);
  gtk_container_add(GTK_CONTAINER(scroll), g_anchor.chat_view);
  gtk_container_add(GTK_CONTAINER(g_anchor.chat_window), scroll);
  gtk_window_set_default_size(GTK_WINDOW(g_anchor.chat_window), 360, 44);
  gtk_widget_show_all(g_anchor.chat_window);
  return true;
}

// Repaints the rectangle from the table picture, then the lamp over it
// when it stands there, and hands the rectangle to GTK.
void AnchorRepaint(int x, int y, int w, int h, int lamp_x, int lamp_y) {
  cairo_t* cr = cairo_create(g_anchor.table);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, g_anchor.back, kBackX, kBackY);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, g_anchor.lamp, lamp_x, lamp_y);
  cairo_paint_with_alpha(cr, 180.0 / 255.0);
  cairo_destroy(cr);
  gtk_widget_queue_draw_area(g_anchor.window, x, y, w, h);
}

// ----- The lamp step ----------------------------------------------------------------

constexpr int kStepsPerRound = 32;

void BM_TableLampStep(benchmark::State& state) {
  int cell = 0;
  for (auto _ : state) {
    for (int i = 0; i < kStepsPerRound; ++i) {
      cell = (cell + 1) % kesh::kTrackCells;
      g_form->PlaceLamp(cell);
      Paint();
    }
  }
}

void BM_CairoLampStep(benchmark::State& state) {
  const TKeshCommon& c = g_form->Common();
  const int w = cairo_image_surface_get_width(g_anchor.lamp), h = cairo_image_surface_get_height(g_anchor.lamp);
  int cell = 0;
  for (auto _ : state) {
    for (int i = 0; i < kStepsPerRound; ++i) {
      const TLampPoint& from = c.LampPath[static_cast<std::size_t>(cell)];
      cell = (cell + 1) % kesh::kTrackCells;
      const TLampPoint& to = c.LampPath[static_cast<std::size_t>(cell)];
      const int ox = from.X - w / 2, oy = from.Y - h / 2, nx = to.X - w / 2, ny = to.Y - h / 2;
      AnchorRepaint(ox, oy, w, h, -1000, -1000);  // the old place: the table alone
      AnchorRepaint(nx, ny, w, h, nx, ny);
      Paint();
    }
  }
}

// The lamp's run on the GLib loop for a few seconds: each step's lateness
// against the interval the previous step set.
void PrintLampLateness() {
  plat::Loop& loop = plat::GuiLoop();
  std::vector<double> late;
  auto last = std::chrono::steady_clock::now();
  Cardinal interval = 0;
  const TsTimerProc step = g_form->Tmo->GetOnTimer();
  g_form->Tmo->SetOnTimer([&](TsTimer* t) {
    const auto now = std::chrono::steady_clock::now();
    if (interval == 36)
      late.push_back(std::chrono::duration<double, std::milli>(now - last).count() - interval);
    last = now;
    step(t);
    interval = t->GetInterval();
  });
  g_form->Desk.State = 1;
  g_form->Desk.WinCell = (g_form->LampPos + 31) % kesh::kTrackCells;  // a whole lap before it may stop
  last = std::chrono::steady_clock::now();
  g_form->StartDraw();
  const auto end = last + std::chrono::milliseconds(2900);
  loop.RunUntil([&] { return std::chrono::steady_clock::now() >= end; });
  g_form->Tmo->SetEnabled(false);
  g_form->Tmo->SetOnTimer(step);
  std::sort(late.begin(), late.end());
  if (late.empty()) {
    std::printf("pelu lamp steps: none at 36 ms\n");
    return;
  }
  const auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<std::size_t>(q * late.size()))]; };
  std::printf("pelu lamp steps of 36 ms on the loop: %zu, late by p50 %.2f ms, p99 %.2f ms\n", late.size(), at(0.5),
              at(0.99));
}

// ----- The winners line ---------------------------------------------------------------

void BM_TableMarqueeFrame(benchmark::State& state) {
  auto& w = g_form->Common().Winners;
  w[0] = {plat::Utf8ToAnsi("user10001"), 50000};
  for (std::size_t i = 1; i < w.size(); ++i) w[i] = {};
  g_form->MarqueeIndex = 0;
  g_form->MarqueeStep = 0;
  g_form->MarqueeTop = 50;
  for (auto _ : state) {
    g_form->MarqueeTick(nullptr);
    Paint();
    if (g_form->MarqueeStep == 0) g_form->MarqueeTop = 50;  // the next name
  }
  g_form->MarqueeTimer->SetEnabled(false);
}

void BM_PangoMarqueeFrame(benchmark::State& state) {
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei Bold 25");
  // Where the text's ink lies in its 877-wide line: only there is repainted,
  // where it was and where it goes.
  PangoRectangle ink{};
  {
    cairo_t* cr = cairo_create(g_anchor.table);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, kMarqueeText, -1);
    pango_layout_set_width(layout, 877 * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    cairo_destroy(cr);
  }
  int step = 0, top = 50;
  for (auto _ : state) {
    step += 2;
    const int opacity = step < 25 ? step * 10 : step > 40 ? std::max(0, 650 - step * 10) : 240;
    const int y0 = top, y1 = top + 6;  // the old place and the new
    const int rx = std::max(0, ink.x - 2), rw = std::min(kWidth - rx, ink.width + 4);
    const int ry = y0 + ink.y - 2, rh = ink.height + 6 + 4;
    cairo_t* cr = cairo_create(g_anchor.table);
    cairo_rectangle(cr, rx, ry, rw, rh);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, g_anchor.back, kBackX, kBackY);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, kMarqueeText, -1);
    pango_layout_set_width(layout, 877 * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_set_source_rgba(cr, 0, 0, 1, opacity / 255.0);
    cairo_move_to(cr, 0, y1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    gtk_widget_queue_draw_area(g_anchor.window, rx, ry, rw, rh);
    Paint();
    top = y1;
    if (step >= 66) step = 0, top = 50;
  }
  pango_font_description_free(font);
}

// ----- Chat -----------------------------------------------------------------------------

std::string ChatText(int i) { return "第" + std::to_string(i) + "句：今天的灯转得真快，下一把押大的 lamp " + std::to_string(i); }

void BM_TableChat(benchmark::State& state) {
  plat::Loop& loop = plat::GuiLoop();
  for (auto _ : state) {
    state.PauseTiming();
    g_form->ChatBox.Clear();
    loop.ProcessPending();
    std::vector<kesh::TKeshChat> lines(kChatLines);
    for (int i = 0; i < kChatLines; ++i) {
      lines[static_cast<std::size_t>(i)].SenderID = 20001;
      lines[static_cast<std::size_t>(i)].SenderName = plat::Utf8ToAnsi("玩家20001");
      lines[static_cast<std::size_t>(i)].Text = plat::Utf8ToAnsi(ChatText(i));
    }
    state.ResumeTiming();
    for (const auto& l : lines) {
      g_form->DoChat(l);
      Paint();
    }
  }
}

void BM_GtkTextViewChat(benchmark::State& state) {
  plat::Loop& loop = plat::GuiLoop();
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_anchor.chat_view));
  for (auto _ : state) {
    state.PauseTiming();
    gtk_text_buffer_set_text(buf, "", 0);
    loop.ProcessPending();
    std::vector<std::string> lines;
    for (int i = 0; i < kChatLines; ++i) lines.push_back("玩家20001说:" + ChatText(i));
    state.ResumeTiming();
    for (const auto& l : lines) {
      GtkTextIter end;
      gtk_text_buffer_get_end_iter(buf, &end);
      const std::string add = (gtk_text_buffer_get_char_count(buf) ? "\n" : "") + l;
      gtk_text_buffer_insert(buf, &end, add.c_str(), static_cast<int>(add.size()));
      gtk_text_buffer_get_end_iter(buf, &end);
      gtk_text_buffer_place_cursor(buf, &end);
      gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(g_anchor.chat_view), gtk_text_buffer_get_insert(buf), 0, FALSE, 0, 0);
      Paint();
    }
  }
}

BENCHMARK(BM_TableLampStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_CairoLampStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TableMarqueeFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PangoMarqueeFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TableChat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GtkTextViewChat)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!pelubench::StartBench(argc, argv, "PELU_DRAW_BENCH_AGAIN", MakeAnchor)) return 0;
  g_form = pelubench::StartTable();
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintLampLateness();
  std::fflush(stdout);
  reporter.PrintRatios({{"pelu_lamp", {"BM_TableLampStep/min_time:2.000", "BM_CairoLampStep/min_time:2.000"}},
                        {"pelu_marquee", {"BM_TableMarqueeFrame/min_time:2.000", "BM_PangoMarqueeFrame/min_time:2.000"}},
                        {"pelu_chat", {"BM_TableChat/iterations:3", "BM_GtkTextViewChat/iterations:3"}}});
  g_form.reset();
  return 0;
}
