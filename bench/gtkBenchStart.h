// Start of the benchmarks that draw with GTK: without a display the program
// runs itself again under xvfb-run; then the GTK backend and the GLib loop
// are chosen. Without any display to draw on the benchmark cannot measure:
// it says so and ends with status 1, so that scripts/bench lists it among
// the failures instead of passing it without a figure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "loop.h"
#include "window.h"

inline bool GtkBenchStart(int argc, char** argv, const char* again_var) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv(again_var)) {
    setenv(again_var, "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), argv[0]};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "no display and no xvfb-run\n");
    std::exit(1);
  }
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("DUNSO_HEADLESS");
  plat::UseUiBackend(plat::UiBackend::Gtk);
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::fprintf(stderr, "no display\n");
    std::exit(1);
  }
  plat::SelectLoop(plat::LoopBackend::GLib);
  return true;
}
