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
#include "formOpenBench.h"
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

using formopen::BareFirstFrame;
using formopen::Settle;

// The room's tables and its network client, as the room window hands them
// to the chat bar.
struct Room : formopen::TBenchTables {
  std::unique_ptr<TRoom3NetMng> Net;

  Room() {
    Session->UserID = 10001;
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
// first frame went out.
void UntilFirstFrame(TfrmHornForm& f) {
  formopen::ShowUntilFirstFrame(f.GetWindow(), [&f] { f.ShowEditor(); });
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
