// A headless manager for the tests of the skinned controls, and skin
// pictures made for them: strips and grids whose frames are distinct solid
// colours, written as PNG into a scratch program folder (its skin\ holds
// the pictures the constructors name by default).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "py_fixture.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2CustMng.h"
#include "uv2HintWindow.h"
#include "uv2Register.h"
#include "window.h"

namespace v2ctl {

// The colour of frame i of every fixture strip.
constexpr std::uint32_t FrameColor(int i) {
  return 0xFF000000u | (std::uint32_t((i * 53 + 40) & 0xff) << 16) | (std::uint32_t((i * 97 + 20) & 0xff) << 8) |
         std::uint32_t((i * 29 + 90) & 0xff);
}

inline const std::filesystem::path& AppDir() {
  static fixture::TempDir dir;
  static const bool made = [] {
    std::filesystem::create_directories(dir.path() / "skin");
    return true;
  }();
  (void)made;
  return dir.path();
}

// Writes a picture made by pixel(x, y) to the program folder's skin\name;
// returns its full path.
inline std::string WritePicture(const std::string& name, int w, int h,
                                const std::function<std::uint32_t(int, int)>& pixel) {
  plat::Bitmap32 pic;
  EXPECT_TRUE(pic.Resize(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.Row(y)[x] = pixel(x, y);
  const std::string path = (AppDir() / "skin" / name).string();
  EXPECT_TRUE(plat::WriteFileBytes(path, plat::EncodePng(pic)));
  return path;
}

// cols x rows frames of fw x fh, frame i (row by row) in FrameColor(i).
inline std::string WriteStrip(const std::string& name, int cols, int rows, int fw, int fh) {
  return WritePicture(name, cols * fw, rows * fh, [=](int x, int y) { return FrameColor((y / fh) * cols + x / fw); });
}

inline std::string WriteJunk(const std::string& name) {
  const std::string path = (AppDir() / "skin" / name).string();
  const std::string junk = "not a picture at all";
  EXPECT_TRUE(plat::WriteFileBytes(path, std::span<const Byte>(reinterpret_cast<const Byte*>(junk.data()), junk.size())));
  return path;
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    v4Func.AppPath = plat::FromUtf8(AppDir().string() + "/");
    v2RegisterControls();
    form = std::make_unique<plat::Form>();
    form->SetBounds(0, 0, 400, 300);
    mng = std::make_unique<Tv2CustMng>();
    mng->SetMode(v2mControl);
    mng->SetParent(form.get());
    mng->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    mng.reset();
    form.reset();
    v2FreeHintWindow();
  }

  std::vector<UnicodeString> Messages() const {
    std::vector<UnicodeString> out;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) out.push_back(m.Text);
    return out;
  }
  void Paint() { mng->InvalidateWithObj(); }
  std::uint32_t Pixel(int x, int y) { return mng->Bitmap().Row(y)[x]; }
  plat::Window& Win() { return form->GetWindow(); }
  void Move(int x, int y) { plat::headless::MouseMove(Win(), x, y); }
  void Down(int x, int y, plat::MouseButton b = plat::MouseButton::Left) {
    plat::headless::MouseDown(Win(), b, x, y);
  }
  void Up(int x, int y, plat::MouseButton b = plat::MouseButton::Left) { plat::headless::MouseUp(Win(), b, x, y); }
  void Click(int x, int y) {
    Down(x, y);
    Up(x, y);
  }
  void Load(std::string_view xml) {
    mng->LoadFromStream(std::span<const Byte>(reinterpret_cast<const Byte*>(xml.data()), xml.size()));
  }
  template <class T>
  T* Obj(std::string_view name) {
    return dynamic_cast<T*>(mng->FindObjByName(name));
  }
  template <class T>
  T* Make(const plat::Rect& r) {
    T* o = new T(mng.get());
    o->SetDispRect(r);
    return o;
  }

  std::unique_ptr<plat::Form> form;
  std::unique_ptr<Tv2CustMng> mng;
};

}  // namespace v2ctl
