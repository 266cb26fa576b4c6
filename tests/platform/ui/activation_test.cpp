// Activation on headless windows: who hears what when another window takes
// it, clicks on popups that leave it alone, hiding and freeing the active
// window; the work area at a point; the screen picture of every shown window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "window.h"

namespace {

// A form that writes down its activation changes.
class TRecForm : public plat::Form {
 public:
  explicit TRecForm(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void ActivationChanged(bool active, plat::Form* other) override {
    const auto* o = dynamic_cast<TRecForm*>(other);
    log_.push_back(name_ + (active ? "+" : "-") + (o ? o->name_ : std::string("?")));
  }
  std::string name_;
  std::vector<std::string>& log_;
};

class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 200, 100}, {0, 0, 200, 90});
  }
  void Pump() { plat::GuiLoop().ProcessPending(); }
  std::unique_ptr<TRecForm> Make(const char* name, int x, int y, std::uint32_t color) {
    auto f = std::make_unique<TRecForm>(name, log);
    f->SetBounds(x, y, 40, 30);
    f->SetColor(color);
    return f;
  }
  std::vector<std::string> log;
};

TEST_F(Activation, EachSideHearsTheOthersName) {
  auto a = Make("A", 0, 0, 0xFFFF0000u);
  auto b = Make("B", 50, 0, 0xFF00FF00u);
  a->Show(plat::Activation::Activate);
  EXPECT_EQ(plat::ActiveWindow(), &a->GetWindow());
  EXPECT_EQ(plat::Form::ActiveForm(), a.get());
  b->Show(plat::Activation::Activate);
  EXPECT_EQ(log, (std::vector<std::string>{"A+?", "A-B", "B+A"}));
  log.clear();
  // A click activates a plain window...
  plat::headless::Click(a->GetWindow(), 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"B-A", "A+B"}));
  log.clear();
  // ... but not a popup, which leaves activation where it is.
  b->GetWindow().SetNoActivate(true);
  plat::headless::Click(b->GetWindow(), 5, 5);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(plat::ActiveWindow(), &a->GetWindow());
  // Hidden, the active window loses activation to nobody of ours, from the
  // loop.
  a->Hide();
  EXPECT_TRUE(log.empty());
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"A-?"}));
  EXPECT_EQ(plat::ActiveWindow(), nullptr);
  // A freed active window is forgotten.
  b->Show(plat::Activation::Activate);
  b.reset();
  EXPECT_EQ(plat::ActiveWindow(), nullptr);
  Pump();
}

TEST_F(Activation, WorkAreaAtAPointAndTheScreenPicture) {
  EXPECT_EQ(plat::WorkAreaAt(10, 10), (plat::Rect{0, 0, 200, 90}));
  auto a = Make("A", 10, 10, 0xFFFF0000u);
  auto b = Make("B", 30, 20, 0xFF0000FFu);
  auto hidden = Make("H", 100, 10, 0xFF00FF00u);
  b->Show(plat::Activation::NoActivate);
  a->Show(plat::Activation::NoActivate);  // shown later: on top
  b->GetWindow().SetTopMost(true);         // but B is kept above
  Pump();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("screen_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(plat::headless::DumpScreenPng(path));
  plat::Bitmap32 pic;
  std::vector<Byte> bytes;
  ASSERT_TRUE(plat::ReadFileBytes(path, bytes));
  ASSERT_TRUE(plat::DecodePng(bytes, pic));
  std::filesystem::remove(path);
  ASSERT_EQ(pic.Width, 200);
  ASSERT_EQ(pic.Height, 100);
  auto at = [&](int x, int y) { return pic.Row(y)[x] | 0xFF000000u; };
  EXPECT_EQ(at(15, 15), 0xFFFF0000u) << "A alone";
  EXPECT_EQ(at(35, 25), 0xFF0000FFu) << "B over A";
  EXPECT_EQ(at(110, 15), 0xFF000000u) << "a hidden window is not on the screen";
  EXPECT_EQ(at(5, 5), 0xFF000000u);
}

}  // namespace

// A button whose click (on the release) opens a modal window, as a dialog's
// opener does: the press gave its form the capture, which must end before
// the modal window shows, or that window would never get the pointer.
TEST_F(Activation, AModalWindowEndsTheCaptureOfTheWindowItCameFrom) {
  auto a = Make("A", 0, 0, 0xFFFF0000u);
  auto b = Make("B", 50, 0, 0xFF00FF00u);
  struct Opener : plat::Control {
    std::function<void()> OnRelease;
    void MouseUp(plat::MouseButton, int, int, unsigned) override { OnRelease(); }
  } opener;
  opener.SetBounds(0, 0, 20, 20);
  opener.SetParent(a.get());
  a->Show(plat::Activation::Activate);
  bool heldDuringModal = true;
  opener.OnRelease = [&] {
    plat::GuiLoop().Post([&] {
      heldDuringModal = a->GetWindow().HasCapture() || a->CaptureControl() != nullptr;
      b->SetModalResult(1);
    });
    EXPECT_EQ(b->ShowModal(), 1);
  };
  plat::headless::MouseDown(a->GetWindow(), plat::MouseButton::Left, 5, 5);
  ASSERT_TRUE(a->GetWindow().HasCapture());
  ASSERT_EQ(a->CaptureControl(), &opener);
  plat::headless::MouseUp(a->GetWindow(), plat::MouseButton::Left, 5, 5);
  EXPECT_FALSE(heldDuringModal);
  EXPECT_FALSE(a->GetWindow().HasCapture());
  EXPECT_EQ(a->CaptureControl(), nullptr);
  // The next press captures again as usual.
  plat::headless::MouseDown(a->GetWindow(), plat::MouseButton::Left, 5, 5);
  EXPECT_EQ(a->CaptureControl(), &opener);
  opener.OnRelease = [] {};
  plat::headless::MouseUp(a->GetWindow(), plat::MouseButton::Left, 5, 5);
  EXPECT_EQ(a->CaptureControl(), nullptr);
}

TEST_F(Activation, MinimizeAllTakesEveryShownFormToTheTaskBarAndLeavesHiddenOnesHidden) {
  auto a = Make("A", 0, 0, 0xFFFF0000u);
  auto b = Make("B", 50, 0, 0xFF00FF00u);
  auto c = Make("C", 100, 0, 0xFF0000FFu);  // made, never shown
  auto d = Make("D", 150, 0, 0xFF00FFFFu);  // shown, then hidden
  a->Show(plat::Activation::Activate);
  d->Show(plat::Activation::NoActivate);
  d->Hide();
  b->Show(plat::Activation::Activate);
  ASSERT_EQ(plat::Form::ActiveForm(), b.get());
  plat::Form::MinimizeAll();
  EXPECT_TRUE(a->Minimized());
  EXPECT_TRUE(b->Minimized());
  EXPECT_FALSE(c->Minimized());
  EXPECT_FALSE(c->GetWindow().Visible());
  EXPECT_FALSE(d->Minimized());
  EXPECT_FALSE(d->GetWindow().Visible());
  EXPECT_EQ(plat::Form::ActiveForm(), nullptr) << "the active form gave up activation";
  // Shown again, a form comes back from the task bar; a second call
  // minimises it again and leaves the others as they are.
  a->Show(plat::Activation::Activate);
  EXPECT_FALSE(a->Minimized());
  plat::Form::MinimizeAll();
  EXPECT_TRUE(a->Minimized());
  EXPECT_TRUE(b->Minimized());
}
