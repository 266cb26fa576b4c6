// What the benchmarks of a room window's opening share: the session and
// the room's tables as the room window hands them to its parts, the loop
// left to finish its idle work outside the timed part, the wait for a
// window's first frame with its drawing, and the anchor: a bare borderless
// GTK window of the measured window's size, shown, painted
// once in one colour and destroyed.
#pragma once

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "forms.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uMessageMng2.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"

namespace formopen {

// Lets the toolkit finish what it does from idle.
inline void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// Points the process and the libraries at the built program folder and
// registers the scene classes; returns the folder, with its slash.
inline std::string UseBuiltAppFolder() {
  const std::string app = std::string(DUNSO_BUILD_DIR) + "/app/";
  ::setenv("DUNSO_APPDIR", app.c_str(), 1);
  plat::ClearPathCache();
  // The libraries took the program folder when the process started, before
  // it was pointed at the built one: their pictures are read from there.
  v4Func.AppPath = plat::FromUtf8(app);
  vgRegisterSceneClasses();
  vgRegisterV4Classes();
  return app;
}

// The session on the built program folder and the room's tables, empty;
// a benchmark fills the tables it needs.
struct TBenchTables {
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

  TBenchTables() {
    const std::string app = UseBuiltAppFolder();
    Session = std::make_unique<TCommon>(app);
    Common = Session.get();
    Users = std::make_unique<TUserMng>(Groups, Gifts);
    MngCmds = std::make_unique<TMngCmdMng>(*Users);
    RoomCmds = std::make_unique<TRoomCmdMng>(*Users);
    Messages = std::make_unique<TMessageMng2>(app, Groups, Gifts, Cars, Vips);
    Tables = std::make_unique<TRoomTables>(
        TRoomTables{*Session, *Users, Groups, Gifts, Seals, *MngCmds, *RoomCmds, Cars, Vips, Config, *Messages});
  }
  TBenchTables(const TBenchTables&) = delete;
  TBenchTables& operator=(const TBenchTables&) = delete;
};

// The anchor: a bare window of the size, shown and painted once.
inline void BareFirstFrame(int Width, int Height) {
  static bool painted;
  painted = false;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), Width, Height);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                     cairo_set_source_rgb(cr, 0.2, 0.5, 0.85);
                     cairo_paint(cr);
                     painted = true;
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_show_all(w);
  while (!painted) g_main_context_iteration(nullptr, TRUE);
  gtk_widget_destroy(w);
}

// A window of the measured kind, made as its opener makes it.
using FormMaker = std::unique_ptr<plat::Form> (*)();

// Runs Show and then the loop until a frame of the window with its drawing
// has gone out to the window system. A see-through skin hands its window a
// clear picture as soon as it is put on the form, before anything is drawn
// and before the window is shown: that paint is not the first frame. So a
// window whose picture is still all clear at Show waits for a paint after
// it; then for the frame to go out (the first frame of any window is this
// one's: the benchmark shows no other).
template <class ShowFn>
void ShowUntilFirstFrame(plat::Window& w, ShowFn Show) {
  const std::uint64_t atShow = w.PaintCount();
  const auto& pixels = w.Surface().Pixels;
  const bool drawn = atShow > 0 && std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
  Show();
  if (!drawn)
    while (w.PaintCount() == atShow) g_main_context_iteration(nullptr, TRUE);
  bool out = false;
  plat::AfterNextFrame([&out] { out = true; }, 1000);
  while (!out) g_main_context_iteration(nullptr, TRUE);
}

// Shows the form and runs the loop until its first frame went out.
inline void UntilFirstFrame(plat::Form& f) {
  ShowUntilFirstFrame(f.GetWindow(), [&f] { f.Show(); });
}

// The window's size, as its scene file makes it.
inline std::pair<int, int> SizeOf(FormMaker Make) {
  auto f = Make();
  const std::pair<int, int> r{f->Width(), f->Height()};
  f.reset();
  Settle();
  return r;
}

// Ours: the window made and shown until its first frame, freed untimed.
inline void OursOpen(benchmark::State& state, FormMaker Make) {
  for (auto _ : state) {
    auto f = Make();
    UntilFirstFrame(*f);
    state.PauseTiming();
    f.reset();
    Settle();
    state.ResumeTiming();
  }
}

// The anchor: a bare window of the same size to its first frame.
inline void BareOpen(benchmark::State& state, FormMaker Make) {
  const auto [w, h] = SizeOf(Make);
  for (auto _ : state) {
    BareFirstFrame(w, h);
    state.PauseTiming();
    Settle();
    state.ResumeTiming();
  }
}

}  // namespace formopen
