// The profile windows, each drawn into an image surface:
//   profile_open: the own profile window made, filled from a profile
//     record and shown until its first frame is drawn, against a bare GTK
//     window of the same size shown and painted once;
//   face_picker: the face picker made (its 361 cells copied from the
//     template, the standard group of 256 faces laid out) and drawn,
//     against cairo loading the same 256 pictures and painting them in a
//     grid of eight columns.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "windows/formOpenBench.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uHallNetMng.h"
#include "uProfileRecord.h"
#include "ufrmFaceSelForm.h"
#include "ufrmUserSetForm.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window_impl.h"

namespace {

// Runs what is already pending on GLib's default main context without ever blocking. It stops at
// the first pass that dispatches nothing; the cap of 100000 passes ends it even if some source
// stays ready forever.
void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// Paints the form's native widget straight into Target, so the first frame does not have to wait
// for the main loop. The caller keeps ownership of Target.
void Draw(plat::Form& Form, cairo_surface_t* Target) {
  auto* w = static_cast<GtkWidget*>(static_cast<plat::WindowBase&>(Form.GetWindow()).NativeWidget());
  // Does the pending layout now. It would otherwise be left to the main loop, which this function
  // does not run before the draw.
  gtk_container_check_resize(GTK_CONTAINER(w));
  cairo_t* cr = cairo_create(Target);
  gtk_widget_draw(w, cr);
  cairo_destroy(cr);
}

profile::TRecord Record() {
  profile::TRecord r{};
  r[0] = 0x11;
  r[1] = 0x27;
  // Read low byte first, these two bytes make 0x03E9 = 1001, the number of the first picture
  // BM_Cairo_FacePicker loads.
  r[profile::kFaceAt] = 0xE9;
  r[profile::kFaceAt + 1] = 0x03;
  profile::PutStr(r, profile::kNickName, u"小明同学");
  profile::PutStr(r, profile::kMemo, u"今天天气不错");
  profile::PutStr(r, profile::kProvince, u"广东");
  profile::PutStr(r, profile::kCity, u"深圳");
  profile::PutStr(r, profile::kAddr, u"深南大道1号");
  profile::PutStr(r, profile::kTel, u"0755-1234");
  return r;
}

// Member order matters: members are destroyed in reverse, so net goes before the session whose raw
// pointer it was given.
struct Session {
  std::unique_ptr<TCommon> session;
  std::unique_ptr<THallNetMng> net;
  TUserGroupMng groups;
  int width = 0, height = 0;
  int pickerWidth = 0, pickerHeight = 0;
  Session() {
    const std::string app = formopen::UseBuiltAppFolder();
    session = std::make_unique<TCommon>(app);
    // The global is set before the network manager and the forms are built.
    Common = session.get();
    net = std::make_unique<THallNetMng>(session.get());
    // The sizes the skins give, for the anchors.
    TfrmUserSetForm f(nullptr, *net, &groups);
    width = f.Width();
    height = f.Height();
    TfrmFaceSelForm p(nullptr);
    pickerWidth = p.Width();
    pickerHeight = p.Height();
  }
};

// Built on the first call, not before main, so GtkBenchStart has already run when the constructor
// makes its forms. Each benchmark calls this ahead of its loop, which keeps the set-up out of the
// timing.
Session& TheSession() {
  static Session s;
  return s;
}

void BM_Ours_ProfileOpen(benchmark::State& state) {
  Session& s = TheSession();
  const profile::TRecord rec = Record();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width, s.height);
  for (auto _ : state) {
    auto f = std::make_unique<TfrmUserSetForm>(nullptr, *s.net, &s.groups);
    f->SetUserInfo(rec);
    f->Show(plat::Activation::NoActivate);
    Draw(*f, target);
    // Only making, filling, showing and drawing are timed. The teardown and the events it leaves
    // behind are worked off inside the pause, so they do not leak into the next iteration.
    state.PauseTiming();
    f.reset();
    Settle();
    state.ResumeTiming();
  }
  cairo_surface_destroy(target);
}

void BM_Gtk_ProfileOpen(benchmark::State& state) {
  Session& s = TheSession();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width, s.height);
  for (auto _ : state) {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w), s.width, s.height);
    gtk_widget_show(w);
    // The same layout and draw steps as Draw, on a window that has no form behind it.
    gtk_container_check_resize(GTK_CONTAINER(w));
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    state.PauseTiming();
    gtk_widget_destroy(w);
    Settle();
    state.ResumeTiming();
  }
  cairo_surface_destroy(target);
}

void BM_Ours_FacePicker(benchmark::State& state) {
  Session& s = TheSession();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.pickerWidth, s.pickerHeight);
  for (auto _ : state) {
    auto p = std::make_unique<TfrmFaceSelForm>(nullptr);
    p->Show(plat::Activation::NoActivate);
    Draw(*p, target);
    state.PauseTiming();
    p.reset();
    Settle();
    state.ResumeTiming();
  }
  cairo_surface_destroy(target);
}

void BM_Cairo_FacePicker(benchmark::State& state) {
  Session& s = TheSession();
  std::vector<std::string> files;
  // 1001 to 1256 is 256 pictures. Their paths are resolved before the loop, so only decoding and
  // painting are timed.
  for (int n = 1001; n <= 1256; ++n) files.push_back(plat::ResolvePath("Face\\" + std::to_string(n) + "_2.png"));
  constexpr int kCell = 52;
  // 256 pictures in eight columns need 32 rows, so the surface is 32 * 52 = 1664 pixels high.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.pickerWidth, kCell * 32);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(target);
    for (std::size_t i = 0; i < files.size(); ++i) {
      cairo_surface_t* pic = cairo_image_surface_create_from_png(files[i].c_str());
      // Picture 10 lands in column 2, row 1: x = 2 * 52 + 4 = 108, y = 52 + 4 = 56.
      const double x = double(kCell * int(i % 8)) + 4, y = double(kCell * int(i / 8)) + 4;
      cairo_save(cr);
      cairo_translate(cr, x, y);
      // Scales any picture size to 44 x 44, which leaves 4 pixels on each side of the 52-pixel
      // cell. The translate comes first so that the offset itself is not scaled.
      cairo_scale(cr, 44.0 / cairo_image_surface_get_width(pic), 44.0 / cairo_image_surface_get_height(pic));
      cairo_set_source_surface(cr, pic, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(pic);
    }
    cairo_destroy(cr);
  }
  cairo_surface_destroy(target);
}

// The iteration count and real time become part of the reported name, so changing either here
// means changing the matching strings in main too.
BENCHMARK(BM_Ours_ProfileOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_ProfileOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_FacePicker)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Cairo_FacePicker)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before the benchmarks, whose first use of TheSession creates windows. On false the
  // program ends with status 0 and runs none of them here.
  if (!GtkBenchStart(argc, argv, "BENCH_PROFILE_XVFB")) return 0;
  // Each ratio pairs the client's benchmark, named first, with its anchor.
  return RunWithRatios(
      argc, argv,
      {{"profile_open",
        {"BM_Ours_ProfileOpen/iterations:20/real_time", "BM_Gtk_ProfileOpen/iterations:20/real_time"}},
       {"face_picker",
        {"BM_Ours_FacePicker/iterations:10/real_time", "BM_Cairo_FacePicker/iterations:10/real_time"}}});
}
