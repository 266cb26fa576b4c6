// The room's user list: 10,000 users in owner-drawn rows of 44 and 48
// pixels (face, nickname, two icons), against the toolkit's own list, a
// GtkTreeView with pixbuf and text renderers on a list store of the same
// rows. Three jobs: add all rows; remove 1,000 by id (the anchor keeps
// each row's iterator by id); scroll from top to bottom a page a step with
// a full redraw of the list into an image surface (gtk_widget_draw for
// both). Prints the milliseconds per redraw against a 16 ms frame.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "forms.h"
#include "gtkBenchStart.h"
#include "loop.h"
#include "text.h"
#include "v4RatioReporter.h"
#include "vg_vcltree.h"
#include "window_impl.h"

namespace {

constexpr int kUsers = 10000, kRemoved = 1000;
constexpr int kWidth = 220, kHeight = 600;
constexpr int RowHeight(int id) { return id % 2 ? 44 : 48; }
// Every tenth user leaves.
constexpr int RemovedId(int i) { return 1 + i * (kUsers / kRemoved); }

UnicodeString Nick(int id) { return u"用户" + plat::FromUtf8(std::to_string(id)); }

// The pictures of a row, made once.
struct Pictures {
  plat::TBitmap32 face, icon1, icon2;
  GdkPixbuf* pFace = nullptr;
  GdkPixbuf* pIcon1 = nullptr;
  GdkPixbuf* pIcon2 = nullptr;
  Pictures() {
    if (face.SetSize(32, 32)) face.Clear(0xFF3070C0u);
    if (icon1.SetSize(16, 16)) icon1.Clear(0xFFE0A000u);
    if (icon2.SetSize(16, 16)) icon2.Clear(0xFF00A0E0u);
    pFace = Solid(32, 0x3070C0FFu);
    pIcon1 = Solid(16, 0xE0A000FFu);
    pIcon2 = Solid(16, 0x00A0E0FFu);
  }
  static GdkPixbuf* Solid(int size, guint32 rgba) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    gdk_pixbuf_fill(p, rgba);
    return p;
  }
};
Pictures& Pics() {
  static Pictures p;
  return p;
}

// ---- ours: the owner-drawn list on a form ---------------------------------------------------

struct Ours {
  plat::Form form;
  TvgVclVirtualTree list;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  std::uint64_t redraws = 0;
  Ours() {
    form.SetBounds(10, 10, kWidth, kHeight);
    list.SetBounds(0, 0, kWidth, kHeight);
    list.SetParent(&form);
    list.OnDrawItem3 = [](TvgVclVirtualTree*, const Tv2PaintInfo& p) {
      plat::TBitmap32& b = *p.Buffer;
      b.Draw(6, 6, Pics().face);
      b.Textout(46, 8, p.Str);
      b.Draw(b.Width - 40, 8, Pics().icon1);
      b.Draw(b.Width - 20, 8, Pics().icon2);
    };
    form.Show(plat::Activation::NoActivate);
  }
  ~Ours() { cairo_surface_destroy(target); }
  void Fill() {
    list.Clear();
    for (int id = 1; id <= kUsers; ++id) list.Add(id, Nick(id), RowHeight(id), TvSameID::Refuse);
  }
  // The whole list drawn again into the image surface.
  void Redraw() {
    list.Tree().InvalidateAll();
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(static_cast<GtkWidget*>(static_cast<plat::WindowBase&>(form.GetWindow()).NativeWidget()), cr);
    cairo_destroy(cr);
    ++redraws;
  }
};
Ours& TheOurs() {
  static Ours o;
  return o;
}

// ---- the anchor: GtkTreeView on a list store -------------------------------------------------

enum { kColFace, kColNick, kColIcon1, kColIcon2, kColHeight, kColumns };

struct Anchor {
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  GtkListStore* store =
      gtk_list_store_new(kColumns, GDK_TYPE_PIXBUF, G_TYPE_STRING, GDK_TYPE_PIXBUF, GDK_TYPE_PIXBUF, G_TYPE_INT);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  std::unordered_map<int, GtkTreeIter> rows;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  std::uint64_t redraws = 0;
  Anchor() {
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    GtkTreeViewColumn* col = gtk_tree_view_column_new();
    auto pix = [&](int column) {
      GtkCellRenderer* r = gtk_cell_renderer_pixbuf_new();
      gtk_tree_view_column_pack_start(col, r, FALSE);
      gtk_tree_view_column_add_attribute(col, r, "pixbuf", column);
      gtk_tree_view_column_add_attribute(col, r, "height", kColHeight);
    };
    pix(kColFace);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(col, text, TRUE);
    gtk_tree_view_column_add_attribute(col, text, "text", kColNick);
    pix(kColIcon1);
    pix(kColIcon2);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    gtk_widget_set_size_request(scroller, kWidth, kHeight);
    gtk_widget_show_all(window);
  }
  void Fill() {
    gtk_list_store_clear(store);
    rows.clear();
    for (int id = 1; id <= kUsers; ++id) {
      GtkTreeIter it;
      gtk_list_store_insert_with_values(store, &it, -1, kColFace, Pics().pFace, kColNick,
                                        plat::ToUtf8(Nick(id)).c_str(), kColIcon1, Pics().pIcon1, kColIcon2,
                                        Pics().pIcon2, kColHeight, RowHeight(id), -1);
      rows[id] = it;
    }
  }
  void Redraw() {
    gtk_widget_queue_draw(view);
    // the scrolled rows are laid out before they are drawn
    gtk_container_check_resize(GTK_CONTAINER(window));
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(scroller, cr);
    cairo_destroy(cr);
    ++redraws;
  }
  GtkAdjustment* VAdj() const { return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)); }
};
Anchor& TheAnchor() {
  static Anchor a;
  return a;
}

// Wall time spent in full redraws while scrolling.
struct RedrawClock {
  double ns = 0;
  std::uint64_t count = 0;
  double PerRedrawMs() const { return count ? ns / double(count) / 1e6 : 0; }
};
RedrawClock g_ours, g_anchor;

// Lets the toolkit finish what it does from idle (the tree view measures
// its rows there), outside the timed part.
void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void BM_Ours_AddAll(benchmark::State& state) {
  Ours& o = TheOurs();
  for (auto _ : state) {
    state.PauseTiming();
    o.list.Clear();
    state.ResumeTiming();
    for (int id = 1; id <= kUsers; ++id) o.list.Add(id, Nick(id), RowHeight(id), TvSameID::Refuse);
  }
}

void BM_Gtk_AddAll(benchmark::State& state) {
  Anchor& a = TheAnchor();
  for (auto _ : state) {
    state.PauseTiming();
    gtk_list_store_clear(a.store);
    a.rows.clear();
    Settle();
    state.ResumeTiming();
    a.Fill();
  }
  Settle();
}

void BM_Ours_Remove1000(benchmark::State& state) {
  Ours& o = TheOurs();
  for (auto _ : state) {
    state.PauseTiming();
    o.Fill();
    state.ResumeTiming();
    for (int i = 0; i < kRemoved; ++i) o.list.Remove(RemovedId(i));
    // The rows close up at the next look at them: that pass counts too.
    benchmark::DoNotOptimize(o.list.Tree().Row(0));
  }
}

void BM_Gtk_Remove1000(benchmark::State& state) {
  Anchor& a = TheAnchor();
  for (auto _ : state) {
    state.PauseTiming();
    a.Fill();
    Settle();
    state.ResumeTiming();
    for (int i = 0; i < kRemoved; ++i) {
      auto it = a.rows.find(RemovedId(i));
      gtk_list_store_remove(a.store, &it->second);
      a.rows.erase(it);
    }
  }
  Settle();
}

void BM_Ours_ScrollRedraw(benchmark::State& state) {
  Ours& o = TheOurs();
  o.Fill();
  for (int i = 0; i < kRemoved; ++i) o.list.Remove(RemovedId(i));
  std::uint64_t before = o.redraws;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::int64_t y = 0;; y += kHeight) {
      o.list.Tree().SetTopY(y);
      o.Redraw();
      if (o.list.Tree().TopY() < y) break;  // the last page
    }
  }
  g_ours.ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  g_ours.count += o.redraws - before;
  state.counters["redraws"] = double(o.redraws - before) / double(state.iterations());
}

void BM_Gtk_ScrollRedraw(benchmark::State& state) {
  Anchor& a = TheAnchor();
  a.Fill();
  for (int i = 0; i < kRemoved; ++i) {
    auto it = a.rows.find(RemovedId(i));
    gtk_list_store_remove(a.store, &it->second);
    a.rows.erase(it);
  }
  Settle();
  GtkAdjustment* adj = a.VAdj();
  std::uint64_t before = a.redraws;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (double y = 0;; y += kHeight) {
      gtk_adjustment_set_value(adj, y);
      a.Redraw();
      if (gtk_adjustment_get_value(adj) < y) break;
    }
  }
  g_anchor.ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  g_anchor.count += a.redraws - before;
  state.counters["redraws"] = double(a.redraws - before) / double(state.iterations());
}

BENCHMARK(BM_Ours_AddAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Gtk_AddAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Ours_Remove1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Gtk_Remove1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Ours_ScrollRedraw)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Gtk_ScrollRedraw)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_USERLIST_XVFB")) return 0;
  const int rc = RunWithRatios(
      argc, argv,
      {{"userlist_add_10000_vs_gtk_treeview",
        {"BM_Ours_AddAll/iterations:3/real_time", "BM_Gtk_AddAll/iterations:3/real_time"}},
       {"userlist_remove_1000_vs_gtk_treeview",
        {"BM_Ours_Remove1000/iterations:3/real_time", "BM_Gtk_Remove1000/iterations:3/real_time"}},
       {"userlist_scroll_redraw_vs_gtk_treeview",
        {"BM_Ours_ScrollRedraw/iterations:2/real_time", "BM_Gtk_ScrollRedraw/iterations:2/real_time"}}});
  // one redraw against a 60 Hz frame
  std::printf("redraw ms ours %.3f gtk_treeview %.3f frame 16\n", g_ours.PerRedrawMs(), g_anchor.PerRedrawMs());
  return rc;
}
