// The managers window's lists: one 50002 answer of 201 managers and 201
// blacklisted users handed to the window, its two report lists refilled
// and the window drawn into an image surface, against a plain window with
// two GtkTreeViews of the same columns whose list stores are refilled with
// the same rows and drawn the same way.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uRoom3NetMng.h"
#include "uUserMng.h"
#include "ufrmSetMngForm.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window_impl.h"

namespace {

// Both the row count written into each answer and the cap the GTK side puts on the counts it
// reads, so the two must stay equal.
constexpr Cardinal kRows = 201;

// Stores v low byte first: 201 at offset 12 becomes C9 00 00 00. The caller must leave four bytes
// of room at that offset.
void Put(std::vector<Byte>& p, std::size_t at, Cardinal v) {
  for (int i = 0; i < 4; ++i) p[at + std::size_t(i)] = Byte(v >> (8 * i));
}

// The answer; each refill gets other ids, so no list keeps its rows.
std::vector<Byte> Answer(Cardinal base) {
  std::vector<Byte> p(TfrmSetMngForm::kMngListSize);
  Put(p, 0, TfrmSetMngForm::kCmdMngList);
  Put(p, 12, kRows);
  Put(p, 1624, kRows);
  // Each entry is 8 bytes, the operator's id before the listed user's. Row 200 of the first list
  // fills bytes 1616 to 1623, ending right where the second count begins at 1624.
  for (Cardinal i = 0; i < kRows; ++i) {
    Put(p, 16 + 8 * i, 10001);
    Put(p, 20 + 8 * i, base + i);
    Put(p, 1628 + 8 * i, 10002);
    Put(p, 1632 + 8 * i, base + 100000 + i);
  }
  return p;
}

// Runs what the main loop has ready without blocking. The cap ends the loop even if some source is
// always ready.
void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// The members are declared in the order they build on each other, so they are destroyed in reverse
// and none goes before what was made from it.
struct Ours {
  std::unique_ptr<TCommon> session;
  std::unique_ptr<TRoom3NetMng> net;
  TUserGroupMng groups;
  TGiftInfoMng gifts;
  std::unique_ptr<TUserMng> users;
  std::unique_ptr<TRoomCmdMng> rights;
  std::unique_ptr<TfrmSetMngForm> form;
  cairo_surface_t* target = nullptr;
  Ours() {
    const std::string app = std::string(DUNSO_BUILD_DIR) + "/app/";
    ::setenv("DUNSO_APPDIR", app.c_str(), 1);
    // Cleared after the environment variable changes, so that no folder looked up earlier stays in
    // use.
    plat::ClearPathCache();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    session = std::make_unique<TCommon>(app);
    Common = session.get();
    net = std::make_unique<TRoom3NetMng>(session.get());
    users = std::make_unique<TUserMng>(groups, gifts);
    rights = std::make_unique<TRoomCmdMng>(*users);
    form = std::make_unique<TfrmSetMngForm>(nullptr, *session, *net, *rights);
    form->Show(plat::Activation::NoActivate);
    target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, form->Width(), form->Height());
    Settle();
  }
  ~Ours() {
    cairo_surface_destroy(target);
    // The form goes while Common still points at the session; the member's own destruction would
    // come only after Common is null.
    form.reset();
    Common = nullptr;
  }
  void RefillAndDraw(const std::vector<Byte>& p) {
    form->DoPack(TfrmSetMngForm::kCmdMngList, p.data(), static_cast<Integer>(p.size()));
    auto* w = static_cast<GtkWidget*>(static_cast<plat::WindowBase&>(form->GetWindow()).NativeWidget());
    // Does the pending layout now. Left to the main loop, it would fall into the untimed Settle of
    // the next round.
    gtk_container_check_resize(GTK_CONTAINER(w));
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
  }
};

struct Anchor {
  GtkWidget* window = gtk_offscreen_window_new();
  GtkListStore* stores[2] = {gtk_list_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING),
                             gtk_list_store_new(3, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING)};
  cairo_surface_t* target = nullptr;
  Anchor(int width, int height) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    const char* titles[2][3] = {{"序号", "管理员ID", "操作ID"}, {"序号", "黑名单ID", "操作ID"}};
    const int widths[2][3] = {{32, 130, 130}, {33, 77, 77}};
    for (int l = 0; l < 2; ++l) {
      GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(stores[l]));
      for (int c = 0; c < 3; ++c) {
        GtkTreeViewColumn* col =
            gtk_tree_view_column_new_with_attributes(titles[l][c], gtk_cell_renderer_text_new(), "text", c, nullptr);
        // With fixed sizing the columns keep the given widths; otherwise they could grow with the
        // texts of each refill.
        gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(col, widths[l][c]);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
      }
      GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_container_add(GTK_CONTAINER(scroller), view);
      // Wide enough for the columns: 32 + 130 + 130 = 292 within 310, and 33 + 77 + 77 = 187
      // within 194.
      gtk_widget_set_size_request(scroller, l == 0 ? 310 : 194, 230);
      gtk_box_pack_start(GTK_BOX(box), scroller, FALSE, FALSE, 0);
    }
    // The lists as large as the window's, at the top of a window of its size.
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_set_size_request(window, width, height);
    gtk_widget_show_all(window);
    target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    Settle();
  }
  ~Anchor() { cairo_surface_destroy(target); }
  // The same work as the window: the answer's rows read and shown.
  void RefillAndDraw(const std::vector<Byte>& p) {
    // The reverse of Put: four bytes, lowest first.
    auto u32 = [&](std::size_t at) {
      return Cardinal(p[at]) | Cardinal(p[at + 1]) << 8 | Cardinal(p[at + 2]) << 16 | Cardinal(p[at + 3]) << 24;
    };
    const std::size_t counts[2] = {12, 1624};
    for (int l = 0; l < 2; ++l) {
      gtk_list_store_clear(stores[l]);
      // Caps the count so that a larger one in the packet cannot run the first list into the
      // second.
      const Cardinal n = std::min(u32(counts[l]), kRows);
      for (Cardinal i = 0; i < n; ++i) {
        const std::size_t e = counts[l] + 4 + 8 * i;
        // Position -1 appends, and the row arrives with its values in one step. The entry's second
        // number goes to column 1 and its first to column 2, so the first refill's top row reads
        // 0, 31000, 10001. The store copies the strings, so the temporaries may die here.
        gtk_list_store_insert_with_values(stores[l], nullptr, -1, 0, std::to_string(i).c_str(), 1,
                                          std::to_string(u32(e + 4)).c_str(), 2, std::to_string(u32(e)).c_str(), -1);
      }
    }
    gtk_container_check_resize(GTK_CONTAINER(window));
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
  }
};

Ours& TheOurs() {
  static Ours o;
  return o;
}
Anchor& TheAnchor() {
  // Asking for the form's size builds Ours first, so at exit the anchor is destroyed before it.
  static Anchor a(TheOurs().form->Width(), TheOurs().form->Height());
  return a;
}

void BM_Ours_MngLists(benchmark::State& state) {
  Ours& o = TheOurs();
  Cardinal base = 30000;
  for (auto _ : state) {
    state.PauseTiming();
    // The step of 1000 exceeds the 201 rows, so successive answers share no listed ids. Building
    // the packet and settling the last round's leftovers stay outside the timed part.
    const auto p = Answer(base += 1000);
    Settle();
    state.ResumeTiming();
    o.RefillAndDraw(p);
  }
  Settle();
}

void BM_Gtk_MngLists(benchmark::State& state) {
  Anchor& a = TheAnchor();
  Cardinal base = 30000;
  for (auto _ : state) {
    state.PauseTiming();
    const auto p = Answer(base += 1000);
    Settle();
    state.ResumeTiming();
    a.RefillAndDraw(p);
  }
  // Finishes the work queued by the last refill before anything else runs.
  Settle();
}

// The fixed iterations and real time become part of the benchmark's name, which main spells out to
// pair the two; change them in both places.
BENCHMARK(BM_Ours_MngLists)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Gtk_MngLists)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_MNG_LISTS_XVFB")) return 0;
  const int rc = RunWithRatios(
      argc, argv, {{"mng_lists", {"BM_Ours_MngLists/iterations:30/real_time", "BM_Gtk_MngLists/iterations:30/real_time"}}});
  // BENCH_MNG_LISTS_PNG=<prefix>: the last pictures of both, to look at.
  if (const char* prefix = std::getenv("BENCH_MNG_LISTS_PNG")) {
    // After a full run both surfaces hold the thirtieth refill, with ids from 60000. A side whose
    // benchmark did not run is built here and its picture is empty.
    cairo_surface_write_to_png(TheOurs().target, (std::string(prefix) + "_ours.png").c_str());
    cairo_surface_write_to_png(TheAnchor().target, (std::string(prefix) + "_gtk.png").c_str());
  }
  return rc;
}
