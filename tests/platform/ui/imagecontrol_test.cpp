// The pointer's screen position on the headless backend and the image
// control: its bitmap on the form's picture, and its mouse events fired
// before the subclass hears of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "loop.h"

using namespace plat;

namespace {

class Recording : public ImageControl {
 public:
  std::vector<std::string>* log = nullptr;

 protected:
  void ImageMouseDown(MouseButton, unsigned shift, int x, int y, ClickKind) override {
    log->push_back("sub down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(shift));
  }
  void ImageMouseUp(MouseButton, unsigned, int x, int y) override {
    log->push_back("sub up " + std::to_string(x) + "," + std::to_string(y));
  }
  void ImageMouseMove(unsigned, int x, int y) override {
    log->push_back("sub move " + std::to_string(x) + "," + std::to_string(y));
  }
};

class ImageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    form.SetBounds(100, 50, 60, 40);
    image = new Recording;
    image->log = &log;
    image->SetBounds(10, 5, 30, 20);
    image->SetParent(&form);
  }
  void TearDown() override { delete image; }
  void Pump() { GuiLoop().ProcessPending(); }

  Form form;
  Recording* image = nullptr;
  std::vector<std::string> log;
};

}  // namespace

TEST(Pointer, HeadlessPositionIsTheLastInjectedOne) {
  UseVirtualClock(1000);
  SelectLoop(LoopBackend::Manual);
  struct Quiet : WindowEvents {
    void OnPaint(Bitmap32&, const Rect&) override {}
  } ev;
  auto w = CreateWindow(ev);
  w->SetBounds({200, 100, 300, 150});
  headless::SetPointerPos(7, 9);
  int x = 0, y = 0;
  PointerPos(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  headless::MouseMove(*w, 10, 20);
  PointerPos(x, y);
  EXPECT_EQ(x, 210) << "window point to screen point";
  EXPECT_EQ(y, 120);
  headless::MouseDown(*w, MouseButton::Left, 1, 2);
  PointerPos(x, y);
  EXPECT_EQ(x, 201);
  EXPECT_EQ(y, 102);
  headless::MouseUp(*w, MouseButton::Left, 3, 4);
  PointerPos(x, y);
  EXPECT_EQ(x, 203);
  EXPECT_EQ(y, 104);
}

TEST_F(ImageControlTest, EventsFireBeforeTheSubclass) {
  image->OnMouseDown = [this](ImageControl* s, MouseButton b, unsigned shift, int x, int y) {
    EXPECT_EQ(s, image);
    log.push_back("event down " + std::string(b == MouseButton::Right ? "right " : "left ") + std::to_string(x) +
                  "," + std::to_string(y) + " " + std::to_string(shift));
  };
  image->OnMouseMove = [this](ImageControl*, unsigned, int x, int y) {
    log.push_back("event move " + std::to_string(x) + "," + std::to_string(y));
  };
  image->OnMouseUp = [this](ImageControl*, MouseButton, unsigned, int x, int y) {
    log.push_back("event up " + std::to_string(x) + "," + std::to_string(y));
  };
  Window& w = form.GetWindow();
  headless::MouseMove(w, 15, 10);
  headless::MouseDown(w, MouseButton::Right, 15, 10, kModShift);
  headless::MouseUp(w, MouseButton::Right, 16, 11);
  EXPECT_EQ(log, (std::vector<std::string>{"event move 5,5", "sub move 5,5", "event down right 5,5 1",
                                           "sub down 5,5 1", "event up 6,6", "sub up 6,6"}));
}

TEST_F(ImageControlTest, HandlerThatFreesTheControlEndsTheDispatch) {
  image->OnMouseDown = [this](ImageControl*, MouseButton, unsigned, int, int) {
    log.push_back("event down");
    delete image;
    image = nullptr;
  };
  headless::MouseDown(form.GetWindow(), MouseButton::Left, 15, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"event down"}));
  EXPECT_TRUE(form.Controls().empty());
}

TEST_F(ImageControlTest, ShowsItsBitmapUnscaledAtItsCorner) {
  form.SetColor(0xff000000);
  ASSERT_TRUE(image->Bitmap().SetSize(4, 3));
  image->Bitmap().Clear(0xff112233);
  image->Bitmap().Row(0)[0] = 0x80445566;  // copied as it stands
  form.Show(Activation::NoActivate);
  Pump();
  const Bitmap32& s = form.GetWindow().Surface();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 10 && x < 14 && y >= 5 && y < 8;
      const std::uint32_t want = x == 10 && y == 5 ? 0x80445566u : inside ? 0xff112233u : 0xff000000u;
      ASSERT_EQ(s.Row(y)[x], want) << x << "," << y;
    }
  image->Bitmap().Clear(0xff00ff00);
  image->Changed();
  Pump();
  EXPECT_EQ(form.GetWindow().Surface().Row(6)[12], 0xff00ff00u);
}
