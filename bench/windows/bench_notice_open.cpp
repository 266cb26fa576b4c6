// Opening the room's announcement editor and the timed broadcasts list:
// each window made from its scene file, shown, and the loop run until its
// first frame is painted, then freed; against a bare borderless GTK window
// of the same size, shown, painted once in one colour and destroyed.
//
// Needs a display; without one the program runs itself under xvfb-run.
// BENCH_NOTICE_OPEN_PNG=<prefix> writes both windows' first frames instead.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "formOpenBench.h"
#include "forms.h"
#include "gfx.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uCommon.h"
#include "ufrmRoomMessageForm.h"
#include "ufrmRoomTimerMessageForm.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

namespace {

using formopen::BareFirstFrame;
using formopen::Settle;
using formopen::UntilFirstFrame;

TCommon& Session() {
  static std::unique_ptr<TCommon> s = [] {
    const std::string app = formopen::UseBuiltAppFolder();
    auto c = std::make_unique<TCommon>(app);
    Common = c.get();
    return c;
  }();
  return *s;
}

std::unique_ptr<plat::Form> MakeAnnouncement() {
  return std::make_unique<TfrmRoomMessageForm>(nullptr, Session(), nullptr, nullptr);
}
std::unique_ptr<plat::Form> MakeTimerList() { return std::make_unique<TfrmRoomTimerMessageForm>(nullptr); }

void Ours(benchmark::State& state, formopen::FormMaker Make) {
  Session();
  formopen::OursOpen(state, Make);
}

void Bare(benchmark::State& state, formopen::FormMaker Make) {
  Session();
  formopen::BareOpen(state, Make);
}

void BM_Ours_RoomMessageOpen(benchmark::State& state) { Ours(state, MakeAnnouncement); }
void BM_Gtk_RoomMessageOpen(benchmark::State& state) { Bare(state, MakeAnnouncement); }
void BM_Ours_TimerListOpen(benchmark::State& state) { Ours(state, MakeTimerList); }
void BM_Gtk_TimerListOpen(benchmark::State& state) { Bare(state, MakeTimerList); }

BENCHMARK(BM_Ours_RoomMessageOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Gtk_RoomMessageOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Ours_TimerListOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Gtk_TimerListOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

// Each window's first frame as a picture, to look at.
void WritePictures(const std::string& Prefix) {
  const std::pair<const char*, std::unique_ptr<plat::Form> (*)()> windows[] = {{"roommessage", MakeAnnouncement},
                                                                               {"timerlist", MakeTimerList}};
  for (const auto& [name, make] : windows) {
    auto f = make();
    UntilFirstFrame(*f);
    Settle();
    const std::vector<Byte> png = plat::EncodePng(f->GetWindow().Surface());
    if (FILE* out = std::fopen((Prefix + "_" + name + ".png").c_str(), "wb")) {
      std::fwrite(png.data(), 1, png.size(), out);
      std::fclose(out);
    }
  }
}

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_NOTICE_OPEN_XVFB")) return 0;
  // BENCH_NOTICE_OPEN_PNG=<prefix>: the windows' first frames, nothing timed.
  if (const char* prefix = std::getenv("BENCH_NOTICE_OPEN_PNG")) {
    WritePictures(prefix);
    return 0;
  }
  return RunWithRatios(
      argc, argv,
      {{"room_message_open",
        {"BM_Ours_RoomMessageOpen/iterations:30/real_time", "BM_Gtk_RoomMessageOpen/iterations:30/real_time"}},
       {"timer_list_open",
        {"BM_Ours_TimerListOpen/iterations:30/real_time", "BM_Gtk_TimerListOpen/iterations:30/real_time"}}});
}
