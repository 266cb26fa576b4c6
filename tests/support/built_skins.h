// Tests that load skins from the built application folder, headless: the
// folder named by DUNSO_APPDIR, the window system, fonts and scene classes,
// and a test's own manual loop on the virtual clock.
#pragma once

#include <stdlib.h>

#include <string>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

namespace builtskins {

// DUNSO_APPDIR names the built application folder.
inline void UseBuiltAppFolder() {
  ::setenv("DUNSO_APPDIR", (std::string(DUNSO_BINARY_DIR) + "/app").c_str(), 1);
  plat::ClearPathCache();
}

// The headless window system, fonts and the scene classes skins name.
inline void SetUpHeadlessScenes() {
  plat::UseUiBackend(plat::UiBackend::Headless);
  plat::SetupFonts();
  vgRegisterSceneClasses();
  vgRegisterV4Classes();
}

// The manual loop on the virtual clock, no dialog answers left over, and
// the helper object's program folder the one in use.
inline void StartSceneLoop() {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  plat::SetDialogBackend(nullptr);
  plat::HeadlessDialogBackend().Reset();
  v4Func.AppPath = plat::FromUtf8(plat::AppPath());
}
inline void EndSceneLoop() {
  plat::SelectLoop(plat::LoopBackend::GLib);
  plat::UseSystemClock();
}

}  // namespace builtskins
