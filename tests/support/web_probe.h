// Probes of an HTML view for the programs that run WebKit under xvfb-run:
// a script run in our own world, its text answer waited for while the loop
// runs.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "smoke_run.h"
#include "webview.h"

namespace webprobe {

// The probe's answer, or "" when none came within 5 s (a late answer is
// dropped: the state outlives this call).
inline std::string Probe(plat::Loop& loop, plat::WebView& v, const std::string& script) {
  struct State {
    std::string out;
    bool done = false;
  };
  auto st = std::make_shared<State>();
  v.ProbeForTest(script, [st](Utf8String s) {
    st->out = s;
    st->done = true;
  });
  smoke::Pump(loop, 5000, [&] { return st->done; });
  return st->out;
}

// Asks again until the answer is want (or 5 s have passed); the last answer.
inline std::string ProbeUntil(plat::Loop& loop, plat::WebView& v, const std::string& script, const std::string& want) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((got = Probe(loop, v, script)) != want && std::chrono::steady_clock::now() < until) smoke::Pump(loop, 50);
  return got;
}

}  // namespace webprobe
