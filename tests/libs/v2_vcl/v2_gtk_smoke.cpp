// The demo form of the skinned controls on a real GTK window under
// xvfb-run (run_xvfb.sh), photographed from outside with ImageMagick
// `import`: the root window shows at the cut corners, the skin's corners are
// exact, the button's and check box's frames follow pointer moves and
// presses made with XTEST, and the shared hint appears 25 pixels below the
// resting pointer and is gone a second later. The photographs are kept in
// v2_artifacts/ of the build folder. Exit 0 on success, 77 when no display,
// 1 on failure.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "loop.h"
#include "smoke_run.h"
#include "text.h"
#include "uv2HintWindow.h"
#include "v2_demo_form.h"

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

constexpr unsigned long kRootColour = 0x5a7d3c;  // TrueColor: the pixel is the colour

}  // namespace

int main() {
  Display* dpy = v2xtest::Open();
  if (!dpy) return 77;

  // the skin pictures, made by the fixture script
  char dirTemplate[] = "/tmp/v2_gtk_smoke_XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string skins = dirTemplate;
  const std::string make = "python3 '" + std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2skins.py' '" + skins + "'";
  if (std::system(make.c_str()) != 0) return 1;
  v4Func.AppPath = FromUtf8(skins + "/");

  // a root colour of its own, so that what shows through is told apart
  // from black outlines and dark frames
  XSetWindowBackground(dpy, DefaultRootWindow(dpy), kRootColour);
  XClearWindow(dpy, DefaultRootWindow(dpy));
  MovePointer(dpy, 600, 450);
  const Bitmap32 before = Shot("gtk_root");
  Check(At(before, 5, 5) == kRootColour, "the root shows its colour: " + Hex(At(before, 5, 5)));
  Check(!before.Empty(), "screenshot of the bare root window");

  {
    V2DemoForm demo(60, 50);
    Check(demo.ok, "skin, mask and strips loaded");
    demo.form.Show(Activation::NoActivate);
    Pump(800);
    const Rect b = demo.form.GetWindow().Bounds();
    Check(b == (Rect{60, 50, 60 + V2DemoForm::kW, 50 + V2DemoForm::kH}), "the form sits where it was put");

    const Bitmap32 shown = Shot("gtk_form");
    Check(!shown.Empty(), "screenshot of the form");
    // the four corner blocks: the skin inside the shape, the root outside
    const int m = V2DemoForm::kMargin, w = V2DemoForm::kW, h = V2DemoForm::kH;
    const struct {
      int x0, y0;
      std::uint32_t colour;
      const char* name;
    } corners[] = {{0, 0, 0xFF0000, "top-left"},
                   {w - m, 0, 0x0000FF, "top-right"},
                   {0, h - m, 0x800000, "bottom-left"},
                   {w - m, h - m, 0x000080, "bottom-right"}};
    for (const auto& c : corners) {
      int skin = 0, root = 0, wrong = 0;
      for (int y = c.y0; y < c.y0 + m; ++y)
        for (int x = c.x0; x < c.x0 + m; ++x) {
          const std::uint32_t p = At(shown, b.Left + x, b.Top + y);
          if (demo.InShape(x, y)) {
            skin += p == c.colour;
            wrong += p != c.colour;
          } else {
            root += p == At(before, b.Left + x, b.Top + y);
            wrong += p != At(before, b.Left + x, b.Top + y);
          }
        }
      Check(wrong == 0 && root > 0 && skin > 0, std::string(c.name) + " corner: " + std::to_string(skin) +
                                                    " skin pixels exact, " + std::to_string(root) +
                                                    " root pixels show through, " + std::to_string(wrong) + " wrong");
    }
    Check(At(shown, b.Left + w / 2, b.Top + 40) == 0x00FFFF, "the centre piece stretched");
    const auto buttonAt = [&](const Bitmap32& pic) {
      return At(pic, b.Left + V2DemoForm::kButton.Left + 3, b.Top + V2DemoForm::kButton.Top + 3);
    };
    const auto checkAt = [&](const Bitmap32& pic) {
      return At(pic, b.Left + V2DemoForm::kCheck.Left + 3, b.Top + V2DemoForm::kCheck.Top + 3);
    };
    Check(buttonAt(shown) == 0x102030, "button shows its up frame: " + Hex(buttonAt(shown)));
    Check(checkAt(shown) == 0x200000, "check box shows its up frame: " + Hex(checkAt(shown)));

    // the pointer over the button, then a press and release on it
    MovePointer(dpy, b.Left + 55, b.Top + 72);
    Bitmap32 pic = Shot("gtk_button_hot");
    Check(buttonAt(pic) == 0x405060, "hot frame under the pointer: " + Hex(buttonAt(pic)));
    PressLeft(dpy, true);
    PressLeft(dpy, false);
    Check(demo.clicks == 1, "a press and release click the button once");
    // the check box: hot, down, then checked and up
    MovePointer(dpy, b.Left + 160, b.Top + 72);
    pic = Shot("gtk_check_hot");
    Check(buttonAt(pic) == 0x102030, "the button is up again: " + Hex(buttonAt(pic)));
    Check(checkAt(pic) == 0x002000, "check box hot: " + Hex(checkAt(pic)));
    PressLeft(dpy, true);
    pic = Shot("gtk_check_down");
    Check(checkAt(pic) == 0x000020, "check box down: " + Hex(checkAt(pic)));
    PressLeft(dpy, false);
    pic = Shot("gtk_check_checked");
    Check(demo.check.Checked(), "the click checked it");
    Check(checkAt(pic) == 0x600000, "checked and up: " + Hex(checkAt(pic)));
    MovePointer(dpy, 500, 300);
    pic = Shot("gtk_check_left");
    Check(checkAt(pic) == 0x600000, "checked, the pointer gone: " + Hex(checkAt(pic)));

    // the shared hint below the resting pointer, gone a second later
    Tv2HintWindow& hint = v2HintWindow();
    hint.Setd2Hint(u"Skinned hint");
    hint.ShowHint(500, 300);
    const auto asked = std::chrono::steady_clock::now();
    Pump(300);
    // shown after the rest; photographed once the window system has drawn it
    for (int i = 0; i < 60 && !(hint.Visible() && hint.Window().PaintCount() > 0); ++i) Pump(10);
    Pump(100);
    const auto shownAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    Check(hint.Visible(), "the hint shows after the rest (" + std::to_string(shownAfter) + " ms)");
    const Rect hb = hint.Window().Bounds();
    Check(hb.Left == 500 && hb.Top == 325, "25 pixels below the pointer: " + std::to_string(hb.Left) + "," +
                                               std::to_string(hb.Top));
    pic = Shot("gtk_hint");
    int fill = 0;
    for (int y = hb.Top + 1; y < hb.Bottom - 1; ++y)
      for (int x = hb.Left + 1; x < hb.Right - 1; ++x) fill += At(pic, x, y) == 0xFFFFE1;
    Check(At(pic, hb.Left, hb.Top) == 0 && At(pic, hb.Right - 1, hb.Bottom - 1) == 0, "black outline on screen");
    Check(fill > (hb.Width() - 2) * (hb.Height() - 2) / 2, "pale yellow inside: " + std::to_string(fill));
    Pump(1200);
    Check(!hint.Visible(), "the hint is gone a second later");
    pic = Shot("gtk_hint_gone");
    int same = 0;
    for (int y = hb.Top; y < hb.Bottom; ++y)
      for (int x = hb.Left; x < hb.Right; ++x) same += At(pic, x, y) == At(before, x, y);
    Check(same == hb.Width() * hb.Height(), "the root shows where the hint was");
    v2FreeHintWindow();
  }
  std::filesystem::remove_all(skins);
  std::printf("%s\n", smoke::Failures() ? "FAILED" : "ok");
  return smoke::Failures() ? 1 : 0;
}
