// The table's user list with 100 users whose user-type signs move: the
// table window shown, its list fed one user list of 100 (a fifth of them of
// each type with a moving sign), and the loop run for 10 s while the list's
// 200 ms timer repaints it. Ours is the process's CPU time over those 10 s
// less the CPU time of the same window over 10 s with an empty list (the
// table's own timers: the connection's 1 ms drain and the heartbeat), so
// the figure is the list's share.
//
// Anchor: a GtkTreeView of the list's size on a list store of the same 100
// rows (a 16 x 16 sign, nickname, id, coins), each row's sign changed to
// the next of six frames every 200 ms, the view redrawing on the window,
// for 10 s; its CPU time.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtkBenchStart.h"
#include "hornBench.h"
#include "path.h"
#include "text.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"
#include "vg_vcltree.h"
#include "window.h"

namespace {

constexpr int kUsers = 100;
constexpr auto kSpan = std::chrono::seconds(10);
constexpr Byte kTypes[] = {0, 1, 7, 9, 11};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the loop for the span; the CPU time it took.
double RunSpan() {
  const double cpu0 = CpuSeconds();
  const auto end = std::chrono::steady_clock::now() + kSpan;
  while (std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  return CpuSeconds() - cpu0;
}

// The table window logged in to nowhere (no server answers on this
// address), shown, with users users in its list; the loop's CPU over the
// span.
double TableSpan(int users) {
  const std::string line = std::to_string(inet_addr("127.0.0.1")) + "|0|10001|pw";
  auto form = std::make_unique<TfrmMainForm>(std::vector<Utf8String>{line}, [] {});
  form->ShowMain();
  if (users > 0) {
    TUserListAns a;
    for (int i = 0; i < users; ++i) {
      TcUserInfo u;
      u.Base.UserID = 20001 + static_cast<Cardinal>(i);
      u.Base.UserType = kTypes[i % 5];
      u.Base.NickName = plat::Utf8ToAnsi("玩家" + std::to_string(i));
      u.Online.UserMoney = 1000.0 * (i + 1);
      a.Users.push_back(u);
    }
    a.Count = users;
    form->Dispatcher().Handlers.OnUserList(a);
  }
  while (form->GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
  auto* host = dynamic_cast<TvgVirtualListbox*>(form->SkinMng().L_UserList);
  TvgVclVirtualTree* list = host ? host->Obj() : nullptr;
  const std::uint64_t cells0 = list ? list->Tree().CellsDrawn() : 0;
  const double cpu = RunSpan();
  // What was measured: the rows in view drawn again at each of the 50
  // ticks (a few may be lost to a busy machine).
  if (users > 0 && (!list || list->Tree().CellsDrawn() - cells0 < 40 * 5)) return -1;
  form.reset();
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  return cpu;
}

void BM_Ours_UserList(benchmark::State& state) {
  hornbench::UseBuiltAppFolder();
  for (auto _ : state) {
    const double with = TableSpan(kUsers);
    if (with < 0) {
      state.SkipWithError("the list's rows were not drawn at the timer's rate");
      return;
    }
    state.SetIterationTime(with - TableSpan(0));
  }
}

// ---- the anchor ----------------------------------------------------------------------------

struct Anchor {
  GtkWidget* window = nullptr;
  GtkListStore* store = nullptr;
  std::vector<GdkPixbuf*> frames;  // six 16 x 16 signs
  int tick = 0;
};

gboolean AnchorTick(gpointer p) {
  auto* a = static_cast<Anchor*>(p);
  ++a->tick;
  GtkTreeIter it;
  int i = 0;
  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(a->store), &it); ok;
       ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(a->store), &it), ++i)
    if (kTypes[i % 5] != 1) gtk_list_store_set(a->store, &it, 0, a->frames[std::size_t(a->tick % 6)], -1);
  return G_SOURCE_CONTINUE;
}

double AnchorSpan() {
  Anchor a;
  for (int f = 0; f < 6; ++f) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pb, 0xC0202000u + static_cast<guint32>(f * 0x00201000) + 0xFFu);
    a.frames.push_back(pb);
  }
  a.store = gtk_list_store_new(4, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  for (int i = 0; i < kUsers; ++i) {
    GtkTreeIter it;
    gtk_list_store_append(a.store, &it);
    gtk_list_store_set(a.store, &it, 0, a.frames[0], 1, ("玩家" + std::to_string(i)).c_str(), 2,
                       std::to_string(20001 + i).c_str(), 3, std::to_string(1000 * (i + 1)).c_str(), -1);
  }
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(a.store));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_pixbuf_new(), "pixbuf",
                                              0, nullptr);
  for (int c = 1; c <= 3; ++c)
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_text_new(), "text", c,
                                                nullptr);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scroll), view);
  a.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(a.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(a.window), 188, 150);
  gtk_container_add(GTK_CONTAINER(a.window), scroll);
  gtk_widget_show_all(a.window);
  const guint timer = g_timeout_add(200, AnchorTick, &a);
  const double cpu = RunSpan();
  g_source_remove(timer);
  gtk_widget_destroy(a.window);
  g_object_unref(a.store);
  for (GdkPixbuf* pb : a.frames) g_object_unref(pb);
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  return cpu;
}

void BM_Gtk_UserList(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(AnchorSpan());
}

BENCHMARK(BM_Ours_UserList)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_Gtk_UserList)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_HORNFRAY_USERLIST_XVFB")) return 0;
  return RunWithRatios(argc, argv,
                       {{"hornfray_userlist", {"BM_Ours_UserList/iterations:2/manual_time",
                                               "BM_Gtk_UserList/iterations:2/manual_time"}}});
}
