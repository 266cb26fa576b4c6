// Opening the horn editor as the first click on the chat bar's horn button
// does: the window made from its scene file (skin binder, rich-text editor,
// radio group), shown, and the loop run until its first frame is painted,
// then freed; against a bare borderless GTK window of the same size, shown,
// painted once in one colour and destroyed.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "forms.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uMessageMng2.h"
#include "uRoom3NetMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmHornForm.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

namespace {

bool Iterate() { return g_main_context_iteration(nullptr, FALSE); }

void Settle() {
  for (int i = 0; i < 100000 && Iterate(); ++i) {
  }
}

// The session and the room's tables, as the room window hands them to the
// chat bar.
struct Room {
  std::unique_ptr<TCommon> Session;
  TUserGroupMng Groups;
  TGiftInfoMng Gifts;
  TSealInfoMng Seals;
  TCarMng Cars;
  TVipMng Vips;
  TConfigMng Config;
  std::unique_ptr<TUserMng> Users;
  std::unique_ptr<TMngCmdMng> MngCmds;
  std::unique_ptr<TRoomCmdMng> RoomCmds;
  std::unique_ptr<TMessageMng2> Messages;
  std::unique_ptr<TRoomTables> Tables;
  std::unique_ptr<TRoom3NetMng> Net;

  Room() {
    const std::string app = std::string(DUNSO_BUILD_DIR) + "/app/";
    ::setenv("DUNSO_APPDIR", app.c_str(), 1);
    plat::ClearPathCache();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    Session = std::make_unique<TCommon>(app);
    Common = Session.get();
    Session->UserID = 10001;
    Users = std::make_unique<TUserMng>(Groups, Gifts);
    MngCmds = std::make_unique<TMngCmdMng>(*Users);
    RoomCmds = std::make_unique<TRoomCmdMng>(*Users);
    Messages = std::make_unique<TMessageMng2>(app, Groups, Gifts, Cars, Vips);
    Tables = std::make_unique<TRoomTables>(
        TRoomTables{*Session, *Users, Groups, Gifts, Seals, *MngCmds, *RoomCmds, Cars, Vips, Config, *Messages});
    Net = std::make_unique<TRoom3NetMng>(Session.get());
    Net->RoomID = 501;
  }
};

Room& TheRoom() {
  static Room r;
  return r;
}

std::unique_ptr<TfrmHornForm> MakeEditor() {
  Room& r = TheRoom();
  return std::make_unique<TfrmHornForm>(nullptr, *r.Tables, *r.Net, [] { return nullptr; });
}

// Shows the editor as the horn button does and runs the loop until its
// window painted once.
void UntilFirstFrame(TfrmHornForm& f) {
  f.ShowEditor();
  while (f.GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
}

bool GPainted = false;

// A bare window of the size, shown and painted once.
void BareFirstFrame(int Width, int Height) {
  GPainted = false;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), Width, Height);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                     cairo_set_source_rgb(cr, 0.2, 0.5, 0.85);
                     cairo_paint(cr);
                     GPainted = true;
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_show_all(w);
  while (!GPainted) g_main_context_iteration(nullptr, TRUE);
  gtk_widget_destroy(w);
}

void BM_Ours_HornOpen(benchmark::State& state) {
  TheRoom();
  for (auto _ : state) {
    auto f = MakeEditor();
    UntilFirstFrame(*f);
    state.PauseTiming();
    f.reset();
    Settle();
    state.ResumeTiming();
  }
}

void BM_Gtk_HornOpen(benchmark::State& state) {
  int w = 0, h = 0;
  {
    auto f = MakeEditor();
    w = f->Width();
    h = f->Height();
  }
  Settle();
  for (auto _ : state) {
    BareFirstFrame(w, h);
    state.PauseTiming();
    Settle();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_Ours_HornOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Gtk_HornOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_HORN_OPEN_XVFB")) return 0;
  return RunWithRatios(
      argc, argv,
      {{"horn_open", {"BM_Ours_HornOpen/iterations:30/real_time", "BM_Gtk_HornOpen/iterations:30/real_time"}}});
}
