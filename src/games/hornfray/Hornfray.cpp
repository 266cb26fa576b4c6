// The bull-game client: one running copy per user, the title "百人牛牛",
// the main window and the message loop. The chat-room client starts it
// with the command line "<server>|0|<user id>|<password>".
#include <exception>
#include <string>
#include <vector>

#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "proc.h"
#include "stopsignals.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"

int main(int argc, char** argv) {
  v4Func.IsReleaseMode = true;
  // Another copy is running: end at once, showing nothing.
  const plat::InstanceGuard guard("Hornfra");
  if (guard.HeldElsewhere()) return 0;
  try {
    plat::SetApplicationTitle(u"百人牛牛");
    plat::Loop& loop = plat::GuiLoop();
    bool terminated = false;
    const auto terminate = [&] {
      terminated = true;
      loop.Post([] {});  // wakes the loop
    };
    // SIGTERM and Ctrl-C close the window the ordinary way (the task runs
    // in the loop, once the window is there).
    TfrmMainForm* main_form = nullptr;
    plat::StopSignals stop(loop, [&] {
      if (main_form) main_form->Close();
      else terminate();
    });
    {
      TfrmMainForm form(std::vector<Utf8String>(argv + 1, argv + argc), terminate);
      main_form = &form;
      form.ShowMain();
      loop.RunUntil([&] { return terminated; });
      main_form = nullptr;
    }
    return 0;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Hornfray: ") + e.what());
    return 1;
  }
}
