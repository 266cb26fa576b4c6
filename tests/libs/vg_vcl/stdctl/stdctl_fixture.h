// A headless form with a scene whose root is a filled background, on the
// virtual clock, for the standard controls: input goes through the window
// as a user's would, pictures are read back from the window's surface.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clipboard.h"
#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "text.h"
#include "vg_animation.h"
#include "vg_control.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "window.h"

class StdCtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 740});
    vgRegisterSceneClasses();
    plat::SetClipboardText(u"");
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
  // Lets animations and the coalesced drawing run.
  void Settle(std::uint32_t ms = 400) {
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
  void Click(int x, int y) { plat::headless::Click(Win(), x, y); }
  void Key(int vk, unsigned mods = 0) { plat::headless::Key(Win(), vk, mods); }
  void Type(const char* utf8) {
    for (char16_t c : plat::FromUtf8(utf8)) plat::headless::Char(Win(), c);
  }
  std::uint32_t Pixel(int x, int y) { return Win().Surface().Row(y)[x]; }

  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TvgScene> scene;
  TvgBackground* root = nullptr;
};
