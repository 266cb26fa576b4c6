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

// Writes its lines, marked "sub", into the same log as the event handlers, so that one list shows
// the order of both. The log pointer must be set before the first mouse event arrives.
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

// The image covers x 10 to 39 and y 5 to 24 of the form, and the expected points and rectangles in
// the tests follow from that. The fixture owns the image through a raw pointer and deletes it
// while the form still exists.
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
  // A test that has already freed the image sets the pointer to null, which makes this delete do
  // nothing.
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
  // The window's corner is at 200,100, so its point 10,20 is 210,120 on the screen. Presses and
  // releases below move the pointer in the same way.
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
  // Form points become the image's own by taking off its corner: 15,10 less 10,5 is 5,5, and the
  // release at 16,11 gives 6,6.
  headless::MouseMove(w, 15, 10);
  headless::MouseDown(w, MouseButton::Right, 15, 10, kModShift);
  headless::MouseUp(w, MouseButton::Right, 16, 11);
  EXPECT_EQ(log, (std::vector<std::string>{"event move 5,5", "sub move 5,5", "event down right 5,5 1",
                                           "sub down 5,5 1", "event up 6,6", "sub up 6,6"}));
}

TEST_F(ImageControlTest, HandlerThatFreesTheControlEndsTheDispatch) {
  // After this handler the object is gone, so the dispatch must not go on to ImageMouseDown; a
  // "sub down" line in the log would show that it did.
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
  // The bitmap is much smaller than the 30 x 20 control, so stretching would show: only x 10 to 13
  // and y 5 to 7 may change, and the rest keeps the form's colour.
  ASSERT_TRUE(image->Bitmap().SetSize(4, 3));
  image->Bitmap().Clear(0xff112233);
  // Half-transparent on purpose: blending with the black form would give another value.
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
  // The pixels were changed directly, so the control is told before the loop repaints.
  image->Changed();
  Pump();
  EXPECT_EQ(form.GetWindow().Surface().Row(6)[12], 0xff00ff00u);
}

namespace {

// A control that fills what it is asked to paint and keeps those parts.
class Filler : public Control {
 public:
  std::uint32_t colour = 0;
  std::vector<Rect> painted;
  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override {
    // The rectangle is in the control's own coordinates; ox and oy shift it to the surface.
    painted.push_back(dirty);
    for (int y = dirty.Top; y < dirty.Bottom; ++y)
      for (int x = dirty.Left; x < dirty.Right; ++x) surface.Row(y + oy)[x + ox] = colour;
  }
};

}  // namespace

// An image that says it is opaque hides what is under it: the control
// below paints only the parts of the dirty rectangle outside the image,
// and the picture is the same as with everything painted.
TEST_F(ImageControlTest, AnOpaqueImageSparesThePaintUnderIt) {
  form.SetColor(0xff000000);
  Filler below;
  below.colour = 0xff0000ffu;
  below.SetBounds(0, 0, 60, 40);
  below.SetParent(&form);
  // The image above the filler: made again so that it is the last child.
  image->SetParent(nullptr);
  image->SetParent(&form);
  ASSERT_TRUE(image->Bitmap().SetSize(30, 20));
  image->Bitmap().Clear(0xff00ff00u);
  form.Show(Activation::NoActivate);
  Pump();
  // Copies the pixels out, since the surface itself is painted again before the comparison.
  const auto picture = [&] {
    std::vector<std::uint32_t> px;
    const Bitmap32& s = form.GetWindow().Surface();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) px.push_back(s.Row(y)[x]);
    return px;
  };
  struct Case {
    const char* what;
    bool opaque;
    int bitmapW;  // the image's bitmap width (30 covers the control)
    std::vector<Rect> belowParts;
  };
  // The dirty rectangle is 40 x 30. Taking out the image at 10,5 to 40,25 leaves strips above,
  // below, left and right, in that order: 200 + 200 + 100 + 100 pixels, the 1200 less the image's
  // 600. A bitmap 20 wide leaves x 30 to 39 of the control uncovered, so the filler must paint
  // everything despite the opaque setting.
  const Case cases[] = {
      {"not said to be opaque", false, 30, {{5, 0, 45, 30}}},
      {"opaque", true, 30, {{5, 0, 45, 5}, {5, 25, 45, 30}, {5, 5, 10, 25}, {40, 5, 45, 25}}},
      {"opaque but its bitmap too narrow", true, 20, {{5, 0, 45, 30}}},
  };
  for (const Case& c : cases) {
    image->SetPaintsOpaque(c.opaque);
    ASSERT_TRUE(image->Bitmap().SetSize(c.bitmapW, 20));
    image->Bitmap().Clear(0xff00ff00u);
    // A full repaint gives the reference picture. The record is cleared only after it, so that it
    // holds just the parts from the partial repaint.
    form.InvalidateAll();
    Pump();
    const auto whole = picture();
    below.painted.clear();
    form.Invalidate({5, 0, 45, 30});
    Pump();
    EXPECT_EQ(below.painted, c.belowParts) << c.what;
    EXPECT_EQ(picture(), whole) << c.what << ": the same picture";
    EXPECT_EQ(form.GetWindow().Surface().Row(10)[20], 0xff00ff00u) << c.what;
  }
  // Only the image's part: nothing under it is painted.
  image->SetPaintsOpaque(true);
  // The last case left the bitmap 20 wide, which would not cover the control.
  ASSERT_TRUE(image->Bitmap().SetSize(30, 20));
  below.painted.clear();
  // In the image's coordinates; on the form this is 12,7 to 18,13, wholly under the image.
  image->Invalidate({2, 2, 8, 8});
  Pump();
  EXPECT_TRUE(below.painted.empty());
  // The filler is a local and is destroyed before the fixture's form, so it is taken out of the
  // form first.
  below.SetParent(nullptr);
}
