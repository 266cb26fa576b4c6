// Message boxes and input dialogs that the user sees: installed at start-up
// by programs with windows. On GTK they are toolkit dialogs run in the
// program's own modal loop (so a quit request ends them like any other
// modal loop); with headless windows the scripted backend stays.
#pragma once

namespace plat {

// Installs the dialogs of the windows' backend (dialogs.h); returns true
// when the GTK ones were installed.
bool UseWindowDialogs();

}  // namespace plat
