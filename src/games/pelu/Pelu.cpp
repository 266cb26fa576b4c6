// The lamp-wheel client: one table window. The chat-room client's games
// launcher starts it with "<server>|0|<user id>|<password>"; started by
// hand it asks for the account. When the environment names a state file
// (PELU_STATE_FILE), SIGUSR1 writes the table's state there.
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "dialogs_ui.h"
#include "log.h"
#include "loop.h"
#include "stopsignals.h"
#include "uForm2.h"
#include "uFrmLoginForm.h"
#include "uStartPreload.h"
#include "uqzStartup.h"
#include "usersignal.h"
#include "window.h"

int main(int argc, char** argv) {
  try {
    // The fonts, pictures and audio are made ready on their threads while
    // the toolkit opens the display: a display that cannot be opened only
    // stops them.
    TStartPreload preload;
    if (plat::ReportDisplayUnavailable("Pelu")) return 1;
    // The table decodes and draws its pictures before its first frame.
    plat::ReserveHeapInLargePages(30u << 20);
    plat::UseWindowDialogs();
    plat::SetApplicationTitle(u"星轨车会");
    TqzStartup startup;
    plat::Loop& loop = plat::GuiLoop();
    bool terminated = false;
    TForm2::TOptions o;
    o.Params.assign(argv + 1, argv + argc);
    o.BeforeTexts = [&preload] { preload.AdoptFonts(); };
    o.Terminate = [&] {
      terminated = true;
      loop.Post([] {});  // wakes the loop
    };
    TForm2* table = nullptr;
    // SIGTERM and Ctrl-C close the table, or cancel the login dialog while
    // it is up (the table is still being built then).
    plat::StopSignals stop(loop, [&] {
      if (table) table->Close();
      else if (Form2() && Form2()->LoginForm()) Form2()->LoginForm()->Close();
      else terminated = true;
    });
    std::unique_ptr<plat::UserSignal> dump;
    const char* state_file = std::getenv("PELU_STATE_FILE");
    if (state_file && *state_file) {
      const std::string file = state_file;
      dump = std::make_unique<plat::UserSignal>(loop, [&table, file] {
        if (table && !table->DumpState(file)) plat::LogLine("Pelu: the state file could not be written");
      });
    }
    int code = 0;
    {
      TForm2 form(std::move(o));
      table = &form;
      if (!form.Quitting()) loop.RunUntil([&] { return terminated; });
      code = form.ExitCode();
      table = nullptr;
    }
    return code;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Pelu: ") + e.what());
    return 1;
  }
}
