// A headless form with a scene (root: a white background) on the virtual
// clock, and a program folder whose skin/ holds the solid-colour strips,
// grids, digit strips and panel pictures of tests/fixtures/vg/v4pictures.py.
// Pictures are probed on the window's surface after the scene has drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "clock.h"
#include "dialogs.h"
#include "forms.h"
#include "loop.h"
#include "py_fixture.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_animation.h"
#include "vg_control.h"
#include "vg_resmanager.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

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

class V4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AppDir().empty());
    v4Func.AppPath = plat::FromUtf8(AppDir());
    vgResManager().Init(v4Func.AppPath + u"skin\\");
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    form = std::make_unique<plat::Form>();
    form->SetBounds(100, 100, 320, 240);
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, 320, 240);
    root = new TvgBackground(nullptr);
    root->Fill()->SetStyle(vgBrushSolid);
    root->Fill()->SetSolidColor(0xFFFFFFFFu);
    scene->AddObject(root);
    root->SetBounds(0, 0, 320, 240);
    scene->SetParent(form.get());
    form->Show(plat::Activation::Activate);
    Pump();
  }
  void TearDown() override {
    scene.reset();
    form.reset();
    Pump();
    vgAniThreadFree();
  }
  void Pump() { plat::GuiLoop().ProcessPending(); }
  // Lets the coalesced drawing run and paints the window.
  void Settle(std::uint32_t ms = 50) {
    plat::GuiManualLoop().RunFor(ms);
    form->GetWindow().Update();
  }
  template <class T>
  T* Add(Single x, Single y, Single w, Single h, TvgObject* parent = nullptr) {
    auto* o = new T(nullptr);
    (parent ? parent : root)->AddObject(o);
    o->SetBounds(x, y, w, h);
    return o;
  }
  plat::Window& Win() { return form->GetWindow(); }
  // The colour on the window (straight ARGB) after the scene has drawn.
  std::uint32_t Pixel(int x, int y) { return Win().Surface().Row(y)[x]; }
  std::size_t Messages() const { return plat::HeadlessDialogBackend().Messages().size(); }

  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TvgScene> scene;
  TvgBackground* root = nullptr;
};

}  // namespace v4test
