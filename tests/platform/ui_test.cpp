/*
 * Drives windows through the headless backend, with a virtual clock and a loop that advances when
 * a test pumps it. The fixture makes one 40x30 window at screen (100,50), whose callbacks land in
 * a recorder. Window tests change or invalidate the window, or inject input, pump where painting
 * is expected, then compare painted rectangles, log strings, bounds or pixels. The last test
 * checks rectangle arithmetic and needs no window.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "clock.h"
#include "loop.h"
#include "window.h"

using namespace plat;

namespace {

// Paints are kept apart from the log, so exact log comparisons are not disturbed by repaints.
struct Recorder : WindowEvents {
  std::vector<Rect> paints;
  std::vector<std::string> log;
  std::uint32_t colour = 0xff336699;
  void OnPaint(Bitmap32& s, const Rect& d) override {
    paints.push_back(d);
    // Right and Bottom are exclusive: {1, 1, 3, 3} fills four pixels. Pixels outside the rectangle
    // keep their earlier colour.
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) s.Row(y)[x] = colour;
  }
  void OnMouseDown(MouseButton, int x, int y, unsigned, ClickKind k) override {
    log.push_back((k == ClickKind::Double ? "dbl " : "down ") + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseUp(MouseButton, int x, int y, unsigned) override {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseMove(int x, int y, unsigned) override {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMoved(int x, int y) override { log.push_back("moved " + std::to_string(x) + "," + std::to_string(y)); }
  void OnResized(int w, int h) override {
    log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
  }
  void OnCaptureLost() override { log.push_back("capture lost"); }
  void OnKeyDown(int vk, unsigned) override { log.push_back("key " + std::to_string(vk)); }
  void OnWheel(int d, int, int, unsigned) override { log.push_back("wheel " + std::to_string(d)); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    // A failed assertion here ends the setup before a window is made, and gtest then skips the
    // test body.
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    w = CreateWindow(ev);
    w->SetBounds({100, 50, 140, 80});
    // Drops whatever the setup itself logged, so each test starts from an empty log.
    ev.log.clear();
  }
  void Pump() { GuiLoop().ProcessPending(); }
  // Declared before the window so that it is destroyed after it; the window reports to this
  // object.
  Recorder ev;
  std::unique_ptr<Window> w;
};

}  // namespace

TEST_F(UiTest, MarkedPartsArePaintedOnceFromTheLoop) {
  w->Show(Activation::NoActivate);
  Pump();
  ASSERT_EQ(ev.paints.size(), 1u);
  EXPECT_EQ(ev.paints[0], (Rect{0, 0, 40, 30}));
  ev.paints.clear();

  w->Invalidate({1, 1, 3, 3});
  w->Invalidate({10, 5, 12, 8});
  w->Invalidate({-5, -5, 0, 0});    // outside: nothing
  w->Invalidate({35, 25, 99, 99});  // clipped to the window
  EXPECT_TRUE(ev.paints.empty()) << "painting waits for the loop";
  Pump();
  ASSERT_EQ(ev.paints.size(), 1u);
  // The marks merge into one bounding box: {35, 25, 99, 99} clips to {35, 25, 40, 30}, and its
  // union with the two small ones gives {1, 1, 40, 30}, unmarked pixels between them included.
  EXPECT_EQ(ev.paints[0], (Rect{1, 1, 40, 30}));
  Pump();
  EXPECT_EQ(ev.paints.size(), 1u) << "no paint without a mark";
  EXPECT_EQ(w->PaintCount(), 2u);
}

TEST_F(UiTest, DestroyedWindowIgnoresItsPendingPaint) {
  w->Invalidate({0, 0, 5, 5});
  w.reset();
  Pump();  // the sanitizer build watches for a use after free
  EXPECT_TRUE(ev.paints.empty());
}

TEST_F(UiTest, ResizeRepaintsAllAndKeepsOldPicture) {
  w->Show(Activation::NoActivate);
  Pump();
  ev.colour = 0xff00ff00;
  ev.paints.clear();
  w->SetBounds({100, 50, 160, 90});
  // Logged during SetBounds, before any pump. The top left corner stays put, so no "moved" entry
  // appears.
  EXPECT_EQ(ev.log, (std::vector<std::string>{"resized 60x40"}));
  EXPECT_EQ(w->Surface().Row(0)[0], 0xff336699u) << "old picture kept until the repaint";
  Pump();
  ASSERT_EQ(ev.paints.size(), 1u);
  EXPECT_EQ(ev.paints[0], (Rect{0, 0, 60, 40}));
  // Column 59, row 39 lies outside the old 40x30 area, so this proves the added part was painted.
  EXPECT_EQ(w->Surface().Row(39)[59], 0xff00ff00u);
}

TEST_F(UiTest, InjectedInputReachesTheEvents) {
  headless::Click(*w, 3, 4);
  headless::DoubleClick(*w, 5, 6);
  headless::Key(*w, kVkTab);
  headless::Key(*w, kVkEscape);
  headless::Wheel(*w, -120, 1, 1);
  w->SetCapture();
  EXPECT_TRUE(w->HasCapture());
  w->ReleaseCapture();
  w->ReleaseCapture();  // once only
  // The second press of a double click arrives as "dbl" in place of "down", with its own "up".
  EXPECT_EQ(ev.log, (std::vector<std::string>{"move 3,4", "down 3,4", "up 3,4", "move 5,6", "down 5,6", "up 5,6",
                                              "dbl 5,6", "up 5,6", "key 9", "key 27", "wheel -120",
                                              "capture lost"}));
  w->SetCursor(Cursor::Hand);
  EXPECT_EQ(headless::CurrentCursor(*w), Cursor::Hand);
}

TEST_F(UiTest, SystemMoveAndResizeFollowThePointer) {
  // press at window (10,10) = screen (110,60), hand over to the system move
  headless::MouseDown(*w, MouseButton::Left, 10, 10);
  w->BeginSystemMove(110, 60);
  headless::MouseMove(*w, 15, 13);  // pointer at screen (115,63)
  EXPECT_EQ(w->Bounds(), (Rect{105, 53, 145, 83}));
  headless::MouseMove(*w, 5, 5);  // window coordinates of the moved window: screen (110,58)
  // The shift is measured from the starting pointer: (110,58) against (110,60) is (0,-2), applied
  // to the original top left (100,50).
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 140, 78}));
  headless::MouseUp(*w, MouseButton::Left, 5, 5);
  headless::MouseMove(*w, 20, 20);
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 140, 78})) << "drag ended with the button";

  ev.log.clear();
  w->BeginSystemResize(ResizeEdge::BottomRight, 140, 78);
  headless::MouseMove(*w, 50, 40);  // screen (150,88)
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 150, 88}));
  w->BeginSystemResize(ResizeEdge::TopLeft, 100, 48);
  headless::MouseMove(*w, 200, 200);  // past the other edge: one pixel left
  // The pointer is at screen (300,248), so left and top stop one short of the fixed right and
  // bottom: 150 - 1 and 88 - 1.
  EXPECT_EQ(w->Bounds(), (Rect{149, 87, 150, 88}));
  headless::MouseUp(*w, MouseButton::Left, 0, 0);
  EXPECT_EQ(ev.log.front(), "resized 50x40");
}

TEST_F(UiTest, DumpPngShowsShapeAndAlpha) {
  ev.colour = 0x80ff0000;  // half-transparent red
  w->SetShape({{0, 0, 20, 30}});
  w->Show(Activation::NoActivate);
  Pump();
  std::string path = ::testing::TempDir() + "ui_dump_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(headless::DumpPng(*w, path));
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<Byte> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Bitmap32 pic;
  ASSERT_TRUE(DecodePng(bytes, pic));
  ASSERT_EQ(pic.Width, 40);
  EXPECT_EQ(pic.Row(5)[5], 0xffff0000u) << "an opaque window shows no alpha";
  EXPECT_EQ(pic.Row(5)[30] >> 24, 0u) << "outside the shape";

  // The loop is not pumped between the dumps, so the changed alpha comes from this mode and not
  // from a new colour.
  ASSERT_TRUE(w->SetPerPixelAlpha(true));
  ASSERT_TRUE(headless::DumpPng(*w, path));
  std::ifstream g(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(g), std::istreambuf_iterator<char>());
  ASSERT_TRUE(DecodePng(bytes, pic));
  EXPECT_EQ(pic.Row(5)[5], 0x80ff0000u);
  std::remove(path.c_str());
}

TEST(UiRect, UnionAndIntersection) {
  // An empty rectangle adds nothing; counting its origin would give {0, 0, 3, 4}.
  EXPECT_EQ(UnionRect({}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(UnionRect({0, 0, 1, 1}, {5, 5, 6, 7}), (Rect{0, 0, 6, 7}));
  EXPECT_TRUE(IntersectRect({0, 0, 2, 2}, {2, 2, 4, 4}).IsEmpty());
  EXPECT_EQ(IntersectRect({0, 0, 3, 3}, {1, 2, 4, 4}), (Rect{1, 2, 3, 3}));
}
