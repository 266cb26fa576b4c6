// The chat-room client's main block: starts the updater when asked to, sets
// up the windows, makes the hidden main frame and runs the message loop
// until the program is asked to quit (the tray menu, a refused login,
// SIGTERM or Ctrl-C), then frees the frame.
//
// Exit status: 0 after a normal run or a cancelled login; 1 when a file the
// client cannot run without is unusable (after its error box), or when the
// display it was given cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "dialogs.h"
#include "dialogs_ui.h"
#include "gfx.h"
#include "log.h"
#include "loop.h"
#include "path.h"
#include "proc.h"
#include "stopsignals.h"
#include "text.h"
#include "uConfig.h"
#include "uFrame.h"
#include "uPollex3_Intf.h"
#include "uSkinMng.h"
#include "vg_canvas.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"
#include "workahead.h"

namespace {

// The updater beside the program: started, never waited for, when the
// program was started without parameters. Only a regular executable file.
void StartUpdater(int argc) {
  std::string updater = plat::AppPath() + "update.exe";
  const std::string folder = plat::AppPath();
  if (argc <= 1) {
    std::error_code ec;
    const auto st = std::filesystem::status(updater, ec);
    const bool runnable = !ec && std::filesystem::is_regular_file(st) &&
                          (st.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    if (runnable) {
      plat::SpawnOptions opt;
      opt.work_dir = folder;
      const plat::SpawnResult r = plat::Spawn(updater, {}, opt);
      if (!r) plat::LogLine("dunso: update.exe could not be started (error " + std::to_string(r.error) + ")");
    }
  }
  updater.clear();
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  StartUpdater(argc);

  plat::SelectLoop(plat::LoopBackend::GLib);
  // From here SIGTERM and Ctrl-C end the program the ordinary way.
  plat::StopSignals stop(plat::GuiLoop(), [] { plat::RequestQuit(); });
  // A helper thread sets the fonts up and loads the login window's while
  // the toolkit opens the display and reads its look; the GUI thread takes
  // them before its first text (without a helper, it does that work itself).
  plat::WorkAhead<bool> fonts(
      1,
      [](std::size_t) {
        if (plat::SetupFonts()) vgWarmFonts({{"Tahoma", 12}, {"Tahoma", 13}, {"Tahoma", 18}});
        return true;
      },
      1);
  if (plat::ReportDisplayUnavailable("dunso")) return 1;
  plat::PrepareWindowLook();
  plat::UseWindowDialogs();
  if (fonts.Take(0)) plat::AdoptWarmFonts();
  plat::SetupFonts();
  vgRegisterSceneClasses();
  vgRegisterV4Classes();

  int status = 0;
  {
    TfrmFrame frame;
    try {
      frame.FormCreate();
    } catch (const EConfigError& e) {
      sFunc.ShowErrorBox(plat::FromUtf8(e.what()));
      status = 1;
      plat::RequestQuit();
    } catch (const ESkinError& e) {
      sFunc.ShowErrorBox(plat::FromUtf8(e.what()));
      status = 1;
      plat::RequestQuit();
    }
    plat::GuiLoop().RunUntil([] { return false; });
  }
  return status;
}
