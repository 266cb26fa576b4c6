// Helpers of the gift-effect player's tests: the fixture application folder
// (tests/fixtures/zq/effects.py) and its layout, a scripted Random, and a
// test body on the manual loop and the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "py_fixture.h"
#include "text.h"
#include "types.h"
#include "uG2Flower.h"
#include "window.h"

namespace zqtest {

inline std::string Script() { return std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/zq/effects.py"; }

inline std::string RunScript(const std::vector<std::string>& args) {
  std::string cmd = fixture::Python() + " " + fixture::Quote(Script());
  for (const auto& a : args) cmd += " " + fixture::Quote(a);
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << cmd;
  return out;
}

// The fixture folder, made once per test program; with a trailing '/'.
inline const std::string& AppDir() {
  static fixture::TempDir dir;
  static const bool made = (RunScript({"make", dir.path().string()}), true);
  (void)made;
  static const std::string app = dir.app();
  return app;
}
inline UnicodeString AppPath() { return plat::FromUtf8(AppDir()); }
inline UnicodeString EffectPath(const std::string& count) {
  return AppPath() + plat::FromUtf8("skin\\DynamicEffects\\" + count + "\\flower.xml");
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
// Where an effect of the fixture puts its objects.
struct Layout {
  std::vector<Box> flowers;                  // 48 x 48 each
  std::map<std::string, Box> pictures;       // img_back, img_back2
  std::map<std::string, std::pair<int, int>> labels;
};
inline Layout LayoutOf(const std::string& count) {
  static const std::string text = RunScript({"layout"});
  Layout l;
  std::istringstream in(text);
  std::string c, kind;
  while (in >> c >> kind) {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    if (kind == "flower") {
      in >> x >> y;
      if (c == count) l.flowers.push_back({x, y, 48, 48});
    } else if (kind == "picture") {
      in >> name >> x >> y >> w >> h;
      if (c == count) l.pictures[name] = {x, y, w, h};
    } else {
      in >> name >> x >> y;
      if (c == count) l.labels[name] = {x, y};
    }
  }
  return l;
}

// Random(n) answering from a script; once the script is used up, 0.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::deque<Integer> values = {}) : values_(std::move(values)) {}
  TG2Flower::TRandom Fn() {
    return [this](Integer n) {
      asked.push_back(n);
      if (values_.empty()) return Integer{0};
      const Integer v = values_.front();
      values_.pop_front();
      return v;
    };
  }
  std::vector<Integer> asked;

 private:
  std::deque<Integer> values_;
};

// The log lines of a test, caught instead of going to the monitor or to
// standard error, for as long as the object lives.
struct LogCapture {
  LogCapture() {
    plat::SetLogSink([](void* d, std::string_view t) { static_cast<std::vector<std::string>*>(d)->emplace_back(t); },
                     &lines);
  }
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;
};

// A test on the manual loop and the virtual clock, with headless windows
// on a 1280 x 1024 screen.
class VirtualTime : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(kStart);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 984});
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
  static void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // Milliseconds since the test began.
  static std::uint64_t Now() { return plat::GetTickCount64() - kStart; }
  // Just below the 32-bit wrap of the tick count, which the effect's
  // twelve seconds then cross.
  static constexpr std::uint64_t kStart = 0xFFFFFFFFull - 5000;
};

}  // namespace zqtest
