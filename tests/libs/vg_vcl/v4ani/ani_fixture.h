// The picture set's headless window (v4_fixture.h) with the pictures of
// tests/fixtures/vg/anipictures.py added to its program folder: a 3-frame
// GIF with transparent columns, broken GIFs and two web pictures.
#pragma once

#include <cstdlib>
#include <string>

#include "v4_fixture.h"

namespace anitest {

// Colours and timing of the fixture pictures (kept in step with
// anipictures.py).
inline constexpr std::uint32_t kGifFrame[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
inline constexpr int kGifClearColumns = 4;
inline constexpr std::uint32_t kFace[] = {0xFF3070B0u, 0xFFB07030u};

// The program folder of v4_fixture.h with the pictures added, once per
// test program; empty when the script failed.
inline const std::string& AniAppDir() {
  static const std::string app = [] {
    const std::string& dir = v4test::AppDir();
    if (dir.empty()) return std::string();
    const std::string cmd = fixture::Python() + " " +
                            fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/vg/anipictures.py") + " " +
                            fixture::Quote(dir);
    return std::system(cmd.c_str()) == 0 ? dir : std::string();
  }();
  return app;
}

class AniTest : public v4test::V4Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AniAppDir().empty());
    V4Test::SetUp();
  }
  // ms of the virtual clock, then the window redrawn.
  void Run(std::uint32_t ms) {
    plat::GuiManualLoop().RunFor(ms);
    Win().Update();
  }
};

}  // namespace anitest
