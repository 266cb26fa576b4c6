// The skin manager on a real GTK window under xvfb-run (run_xvfb.sh): the
// sample layout of tests/fixtures/v2 read from its skin archive in release
// mode fills a masked, resizable borderless form. Photographs taken from
// outside with ImageMagick `import` check the background, the objects at
// their formula places (one at W-100) and the cut corners; pointer moves
// and presses made with XTEST drag the window by an empty top row, widen it
// from its right edge (the anchored box follows), rest on a hinted box
// (the hint shows) and an animation steps once per tick. The photographs
// are kept in v2_artifacts/ of the build folder. Exit 0 on success, 77 when
// no display, 1 on failure.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "clock.h"
#include "loop.h"
#include "py_fixture.h"
#include "smoke_run.h"
#include "text.h"
#include "uv2CustMng.h"
#include "uv2HintWindow.h"
#include "v2_layout_objects.h"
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

constexpr unsigned long kRootColour = 0x5a7d3c;
constexpr std::uint32_t kBack = 0x203040, kRed = 0xC00000, kGreen = 0x00C000, kBlue = 0x0000C0, kCentre = 0x00FFFF;

// A press at (x, y), a move in steps to (x + dx, y + dy), and the release.
void Drag(Display* dpy, int x, int y, int dx, int dy) {
  MovePointer(dpy, x, y);
  PressLeft(dpy, true);
  for (int i = 1; i <= 4; ++i) MovePointer(dpy, x + dx * i / 4, y + dy * i / 4, 120);
  PressLeft(dpy, false);
  Pump(300);
}

// A manager that notes where the mover stood at each repaint of the tick.
class TWatchedMng : public Tv2CustMng {
 public:
  std::vector<std::pair<Cardinal, Integer>> Steps;  // tick, mover's left

 protected:
  void DoAniPainted() override {
    if (Tv2Base* mover = FindObjByName("mover")) Steps.emplace_back(GetTickCount(), mover->Left());
  }
};

// The leftmost column of colour in row y between x0 and x1; -1 when none.
int FindColumn(const Bitmap32& pic, int y, int x0, int x1, std::uint32_t colour) {
  for (int x = x0; x < x1; ++x)
    if (At(pic, x, y) == colour) return x;
  return -1;
}

}  // namespace

int main() {
  Display* dpy = v2xtest::Open();
  if (!dpy) return 77;

  fixture::TempDir skins;
  const std::string make = fixture::Python() + " " +
                           fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2/layouts.py") + " " +
                           fixture::Quote(skins.path().string());
  if (std::system(make.c_str()) != 0) return 1;
  v4Func.AppPath = FromUtf8(skins.app());
  v4Func.IsReleaseMode = true;
  RegisterLayoutObjects();
  vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");

  XSetWindowBackground(dpy, DefaultRootWindow(dpy), kRootColour);
  XClearWindow(dpy, DefaultRootWindow(dpy));
  MovePointer(dpy, 620, 460);
  const Bitmap32 bare = Shot("layout_root");
  Check(At(bare, 5, 5) == kRootColour, "the root shows its colour");

  {
    Form form;
    form.SetBounds(60, 50, 10, 10);
    TWatchedMng mng;
    mng.SetAlign(Control::Align::Client);
    mng.SetParent(&form);
    mng.LoadFromZipFile(u"skin\\ui\\sample\\sample.xml");
    Check(mng.ObjList().size() == 5, "the sample's five objects from the archive's bare name");
    form.Show(Activation::NoActivate);
    Pump(800);
    Rect b = form.GetWindow().Bounds();
    Check(b == (Rect{60, 50, 460, 350}), "the layout sized its form to 400 x 300");

    Bitmap32 pic = Shot("layout_form");
    Check(At(pic, b.Left + 5, b.Top + 40) == kBack, "background: " + Hex(At(pic, b.Left + 5, b.Top + 40)));
    Check(At(pic, b.Left + 50, b.Top + 90) == kRed, "left box at (40, 80)");
    Check(At(pic, b.Left + 300, b.Top + 80) == kGreen && At(pic, b.Left + 299, b.Top + 80) == kCentre,
          "right box from W-100 = 300: " + Hex(At(pic, b.Left + 299, b.Top + 80)) + " then " +
              Hex(At(pic, b.Left + 300, b.Top + 80)));
    Check(At(pic, b.Left + 20, b.Top + 60) == 0xFF0000, "the panel's corner unscaled at (20, 60)");
    // the mask's quarter circles: the root shows in the corners
    const struct {
      int x, y;
    } cut[] = {{0, 0}, {399, 0}, {0, 299}, {399, 299}, {1, 1}}, kept[] = {{10, 0}, {0, 10}, {389, 299}, {4, 4}};
    int wrong = 0;
    for (const auto& c : cut) wrong += At(pic, b.Left + c.x, b.Top + c.y) != kRootColour;
    for (const auto& c : kept) wrong += At(pic, b.Left + c.x, b.Top + c.y) == kRootColour;
    Check(wrong == 0, "the corners are cut, the edges beside them kept (" + std::to_string(wrong) + " wrong)");

    // a drag on an empty point of the top rows moves the window
    Drag(dpy, b.Left + 200, b.Top + 12, 40, 30);
    b = form.GetWindow().Bounds();
    Check(b == (Rect{100, 80, 500, 380}), "dragged by the top row to " + std::to_string(b.Left) + "," +
                                              std::to_string(b.Top));
    pic = Shot("layout_moved");
    Check(At(pic, b.Left + 50, b.Top + 90) == kRed && At(pic, 65, 90) == kRootColour,
          "the window shows at its new place");

    // the right edge widens it, and the box anchored to it follows
    Drag(dpy, b.Left + 398, b.Top + 150, 60, 0);
    b = form.GetWindow().Bounds();
    Check(b.Width() == 460 && b.Left == 100, "widened from the right edge to " + std::to_string(b.Width()));
    Tv2Base* right = mng.FindObjByName("right_box");
    Check(right && right->Left() == b.Width() - 100, "the box follows: W-100 = " +
                                                         std::to_string(right ? right->Left() : -1));
    pic = Shot("layout_widened");
    Check(At(pic, b.Left + b.Width() - 100, b.Top + 80) == kGreen &&
              At(pic, b.Left + b.Width() - 101, b.Top + 80) == kCentre,
          "on screen too: " + Hex(At(pic, b.Left + b.Width() - 100, b.Top + 80)));
    Check(At(pic, b.Right - 1, b.Bottom - 1) == kRootColour && At(pic, b.Right - 11, b.Bottom - 1) != kRootColour,
          "the mask follows the new size");

    // resting on a hinted box brings the hint
    MovePointer(dpy, b.Left + 60, b.Top + 100, 100);
    Tv2HintWindow& hint = v2HintWindow();
    for (int i = 0; i < 80 && !(hint.Visible() && hint.Window().PaintCount() > 0); ++i) Pump(10);
    Pump(100);
    Check(hint.Visible() && hint.d2Hint() == u"The left box", "the hint shows after the rest");
    const Rect hb = hint.Window().Bounds();
    pic = Shot("layout_hint");
    int pale = 0;
    for (int y = hb.Top + 1; y < hb.Bottom - 1; ++y)
      for (int x = hb.Left + 1; x < hb.Right - 1; ++x) pale += At(pic, x, y) == 0xFFFFE1;
    Check(hb.Top == b.Top + 100 + Tv2HintWindow::kBelow && pale > 0,
          "below the pointer, on screen: " + std::to_string(pale) + " pale pixels");
    MovePointer(dpy, b.Left + 200, b.Top + 45);
    Check(!hint.Visible(), "leaving the box hides it");

    // an animation steps once per tick
    auto* ani = new Tv2FloatAni(&mng);
    ani->SetParent(mng.FindObjByName("mover"));
    ani->SetPropertyName("Left");
    ani->SetStartValue(60);
    ani->SetEndValue(400);
    ani->SetStep(5);
    ani->SetInterver(50);
    ani->SetActive(true);
    Pump(1000);
    const auto steps = mng.Steps;
    pic = Shot("layout_animation");
    bool even = steps.size() >= 10;
    for (std::size_t i = 1; i < steps.size(); ++i) even = even && steps[i].second == steps[i - 1].second + 5;
    Check(even, std::to_string(steps.size()) + " painted ticks, 5 pixels each");
    int tooClose = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) tooClose += steps[i].first - steps[i - 1].first < 40;
    Check(tooClose == 0, "one step per 50 ms tick");
    ani->SetActive(false);
    Pump(200);
    pic = Shot("layout_animation_still");
    const int shown = FindColumn(pic, b.Top + 210, b.Left, b.Right, kBlue);
    const Integer left = mng.FindObjByName("mover")->Left();
    Check(shown == b.Left + left, "the mover stands where its last tick put it: " + std::to_string(shown - b.Left) +
                                      " = " + std::to_string(left));
    v2FreeHintWindow();
  }
  std::printf("%s\n", smoke::Failures() ? "FAILED" : "ok");
  return smoke::Failures() ? 1 : 0;
}
