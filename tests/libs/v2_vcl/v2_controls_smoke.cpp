// The sample layout of the application folder (every skinned control
// class) on a real GTK window under xvfb-run (run_xvfb.sh). Photographs
// taken from outside with ImageMagick `import` (kept in v2_artifacts/ of
// the build folder) check a button's up frame, its hot frame after an
// XTEST move onto it, and a check box after an XTEST click. Exit 0 on
// success, 77 when there is no display or no application folder, 1 on
// failure.
#include <cstdio>
#include <filesystem>
#include <string>

#include "loop.h"
#include "smoke_run.h"
#include "text.h"
#include "uv2Button.h"
#include "uv2CustMng.h"
#include "uv2HintWindow.h"
#include "uv2Register.h"
#include "vg_resmanager.h"

#include "v2_xtest.h"  // last: X11 defines None and Window

using namespace plat;

namespace {

using smoke::Check;
using v2xtest::At;
using v2xtest::Hex;
using v2xtest::MovePointer;
using v2xtest::PressLeft;
using v2xtest::Pump;
using v2xtest::Shot;

// The fills of the default button strip's up and hot frames.
constexpr std::uint32_t kButtonUp = 0xE8EEF6, kButtonHot = 0xF4F8FF, kBoxWhite = 0xFFFFFF;

}  // namespace

int main() {
  const std::filesystem::path app = std::filesystem::path(DUNSO_BINARY_DIR) / "app";
  if (!std::filesystem::exists(app / "skin/ui/ui.zip")) return 77;
  Display* dpy = v2xtest::Open();
  if (!dpy) return 77;
  v4Func.AppPath = FromUtf8(app.string() + "/");
  v4Func.IsReleaseMode = true;
  vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  v2RegisterControls();
  MovePointer(dpy, 700, 700);
  {
    Form form;
    form.SetBounds(40, 30, 800, 600);
    Tv2CustMng mng;
    mng.SetAlign(Control::Align::Client);
    mng.SetParent(&form);
    mng.LoadFromZipFile(u"v2sample.xml");
    Check(mng.ObjList().size() >= 40, "the sample's objects: " + std::to_string(mng.ObjList().size()));
    form.Show(Activation::NoActivate);
    Pump(800);
    const Rect b = form.GetWindow().Bounds();
    Bitmap32 pic = Shot("controls_sample");
    Check(At(pic, b.Left + 40, b.Top + 56) == kButtonUp, "button up frame: " + Hex(At(pic, b.Left + 40, b.Top + 56)));

    MovePointer(dpy, b.Left + 40, b.Top + 56, 150);
    Pump(300);
    pic = Shot("controls_hot");
    Check(At(pic, b.Left + 40, b.Top + 56) == kButtonHot,
          "button hot frame after the move: " + Hex(At(pic, b.Left + 40, b.Top + 56)));

    auto* check = dynamic_cast<Tv2CheckBox*>(mng.FindObjByName("check"));
    Check(check && !check->Checked(), "the check box starts unchecked");
    Check(At(pic, b.Left + 28, b.Top + 127) == kBoxWhite, "an empty box");
    MovePointer(dpy, b.Left + 30, b.Top + 126, 100);
    PressLeft(dpy, true);
    Pump(100);
    PressLeft(dpy, false);
    Pump(300);
    pic = Shot("controls_checked");
    Check(check && check->Checked(), "clicked, it is checked");
    Check(At(pic, b.Left + 28, b.Top + 127) != kBoxWhite, "the tick shows: " + Hex(At(pic, b.Left + 28, b.Top + 127)));
    v2FreeHintWindow();
  }
  std::printf("%s\n", smoke::Failures() ? "FAILED" : "ok");
  return smoke::Failures() ? 1 : 0;
}
