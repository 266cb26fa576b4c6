// Helpers of the programs that run a real window system under xvfb-run
// (run_xvfb.sh): a check that prints its line and counts failures, a pump
// of a loop for a while (or until done), and a photograph of the whole
// screen taken with ImageMagick `import`.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gfx.h"
#include "loop.h"

namespace smoke {

inline int& Failures() {
  static int failures = 0;
  return failures;
}

inline void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++Failures();
}

// Runs the loop (events, paints, timers) for ms milliseconds or until done.
inline void Pump(plat::Loop& loop, int ms, const std::function<bool()>& done = [] { return false; }) {
  const plat::TimerId tick = loop.StartTimer(10, [] {});  // wakes the loop to look at the time
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  loop.RunUntil([&] { return done() || std::chrono::steady_clock::now() > until; });
  loop.StopTimer(tick);
}

// The root window as the screen shows it, written to file; empty when it
// could not be taken.
inline plat::Bitmap32 ScreenShot(const std::string& file) {
  plat::Bitmap32 pic;
  if (std::system(("import -window root '" + file + "'").c_str()) != 0) return pic;
  std::vector<Byte> bytes;
  if (plat::ReadFileBytes(file, bytes)) (void)plat::DecodePng(bytes, pic);
  return pic;
}

}  // namespace smoke
