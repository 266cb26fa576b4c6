// The headless form and scene of the standard controls' tests (root: a
// white background, virtual clock), with a program folder whose skin/
// holds the solid-colour strips, grids, digit strips and panel pictures of
// tests/fixtures/vg/v4pictures.py.
// Pictures are probed on the window's surface after the scene has drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialogs.h"
#include "py_fixture.h"
#include "stdctl_fixture.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_resmanager.h"
#include "vg_v4.h"

namespace v4test {

// Colours of the fixture pictures (kept in step with v4pictures.py).
inline constexpr std::uint32_t kFrame[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                           0xFF8000, 0x8000FF, 0x808080, 0x008000, 0x000080, 0x800000};
inline constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }
inline constexpr std::uint32_t Frame(int i) { return Opaque(kFrame[i]); }
inline constexpr std::uint32_t kEmpty = 0xFF202020u, kFull = 0xFF20E020u;
inline constexpr std::uint32_t kEdge = 0xFF4060A0u, kCentre = 0xFFE0C040u;
inline constexpr std::uint32_t kLeft = 0xFFC00000u, kMiddle = 0xFF00C000u, kRight = 0xFF0000C0u;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
inline std::uint32_t Grid(int x, int y) { return Opaque(std::uint32_t(10 + x * 15) << 16 | std::uint32_t(10 + y * 40) << 8 | 77); }
inline std::uint32_t Corner(int id, int x, int y) {
  return Opaque(std::uint32_t(x * 4 + 10) << 16 | std::uint32_t(y * 4 + 10) << 8 | std::uint32_t(id * 50 + 20));
}

// The program folder with the pictures, made once per test program.
inline const std::string& AppDir() {
  static fixture::TempDir dir;
  static const std::string app = [] {
    const std::string cmd = fixture::Python() + " " +
                            fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/vg/v4pictures.py") + " " +
                            fixture::Quote(dir.path().string());
    return std::system(cmd.c_str()) == 0 ? dir.path().string() + "/" : std::string();
  }();
  return app;
}

class V4Test : public StdCtlTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AppDir().empty());
    v4Func.AppPath = plat::FromUtf8(AppDir());
    vgResManager().Init(v4Func.AppPath + u"skin\\");
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    vgRegisterV4Classes();
    StdCtlTest::SetUp();
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
  }
  void Settle() { StdCtlTest::Settle(50); }
  std::size_t Messages() const { return plat::HeadlessDialogBackend().Messages().size(); }
  // The four 50 x 50 corners of the panel picture, unscaled, in a w x h
  // stretch of it at the window's origin.
  void ExpectPanelCorners(int w, int h) {
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) {
        ASSERT_EQ(Pixel(x, y), Corner(0, x, y)) << x << "," << y;
        ASSERT_EQ(Pixel(w - 50 + x, y), Corner(1, x, y)) << x << "," << y;
        ASSERT_EQ(Pixel(x, h - 50 + y), Corner(2, x, y)) << x << "," << y;
        ASSERT_EQ(Pixel(w - 50 + x, h - 50 + y), Corner(3, x, y)) << x << "," << y;
      }
  }
};

}  // namespace v4test
