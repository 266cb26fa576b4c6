/*
 * Drives windows, forms and pictures in-process and compares what reaches their event handlers, or
 * ends up in their pixels, with literal values. Tests on the fixture run against the headless
 * backend with a virtual clock and a manual loop: input is injected through the headless
 * functions, marks wait in the loop, and a paint happens when the test pumps it or calls Update. A
 * recording event sink turns calls into strings, so that order can be checked as well as content.
 * The drag and drop tests create their own window, and the picture tests call the shape and memory
 * functions directly.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "text.h"
#include "window.h"
#include "window_impl.h"

using namespace plat;

namespace {

// Events of different kinds go into one log as text, so a test can compare their order across
// kinds. Paints and characters are kept apart and do not show up in the log.
struct Recorder : WindowEvents {
  std::vector<Rect> paints;
  std::vector<std::string> log;
  // Tests change this between paints to tell newly painted pixels from ones left by an earlier
  // paint.
  std::uint32_t colour = 0xff336699;
  // Fills no more than the part asked for, right and bottom edges excluded, so pixels outside it
  // keep their earlier contents. Nothing is clipped here: the rectangle has to lie inside the
  // surface.
  void OnPaint(Bitmap32& s, const Rect& d) override {
    paints.push_back(d);
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) s.Row(y)[x] = colour;
  }
  // The second press of a double click is logged as "dbl" in place of "down". The button and the
  // modifier state are dropped, so the log cannot tell them apart.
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
  // Held as whole code points, so a character made of two UTF-16 units is one element here.
  std::u32string chars;
  void OnChar(char32_t c) override { chars.push_back(c); }
};

// A drop target that takes files anywhere and text only in its left half.
struct DropTarget : Recorder {
  // The answer given to an entering drag; false refuses it.
  bool accept = true;
  // Gets a copy at enter and at drop but not on moves: a completed drag adds two entries, one that
  // leaves or is refused adds one.
  std::vector<DropData> seen;
  bool OnDropEnter(const DropData& d, int x, int y) override {
    seen.push_back(d);
    log.push_back("enter " + std::to_string(x) + "," + std::to_string(y));
    return accept;
  }
  // 20 is half of the 40 pixel wide window the drop tests use: text at x = 10 gives Link, at x =
  // 25 None, while files give Link at both.
  DropEffect OnDropMove(const DropData& d, int x, int y) override {
    log.push_back("over " + std::to_string(x) + "," + std::to_string(y));
    return d.HasFiles() || x < 20 ? DropEffect::Link : DropEffect::None;
  }
  void OnDropLeave() override { log.push_back("leave"); }
  void OnDrop(const DropData& d, int x, int y) override {
    seen.push_back(d);
    log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  }
};

// The recorder is declared before the window, so the window is destroyed first and its events
// object is still alive at that time.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    // Nothing runs between calls: queued work is done when Pump asks for it, which lets a test
    // look at the state before and after a paint.
    SelectLoop(LoopBackend::Manual);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a real
    // display or a null window.
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    w = CreateWindow(ev);
    // Rectangles are left, top, right, bottom: this is a 40 x 30 window at screen position (100,
    // 50).
    w->SetBounds({100, 50, 140, 80});
    // Sizing the window reports events of its own; without this they would stand at the head of
    // the exact lists the tests compare.
    ev.log.clear();
  }
  void Pump() { GuiLoop().ProcessPending(); }
  Recorder ev;
  std::unique_ptr<Window> w;
};

}  // namespace

TEST_F(UiTest, MarkedPartsArePaintedOnceFromTheLoop) {
  w->Show(Activation::NoActivate);
  Pump();
  ASSERT_EQ(ev.paints.size(), 1u);
  // Paint rectangles are in window coordinates, so the screen position (100, 50) does not appear.
  EXPECT_EQ(ev.paints[0], (Rect{0, 0, 40, 30}));
  ev.paints.clear();

  w->Invalidate({1, 1, 3, 3});
  w->Invalidate({10, 5, 12, 8});
  w->Invalidate({-5, -5, 0, 0});    // outside: nothing
  w->Invalidate({35, 25, 99, 99});  // clipped to the window
  EXPECT_TRUE(ev.paints.empty()) << "painting waits for the loop";
  Pump();
  // Parts apart are painted on their own, in one paint.
  EXPECT_EQ(ev.paints, (std::vector<Rect>{{1, 1, 3, 3}, {10, 5, 12, 8}, {35, 25, 40, 30}}));
  Pump();
  EXPECT_EQ(ev.paints.size(), 3u) << "no paint without a mark";
  // Counts rounds of painting, not calls of OnPaint: one for the first show and one for the three
  // parts together.
  EXPECT_EQ(w->PaintCount(), 2u);

  // Parts that overlap or touch are joined; too many apart are painted as
  // their bounds.
  struct Case {
    std::vector<Rect> marks;
    std::vector<Rect> painted;
  };
  // First row: the marks sharing (4,4)-(5,5) join and the far one stays apart. Second: edges that
  // meet at x = 5 count as touching. Third: the last mark overlaps two that were apart, so the
  // three become one. Fourth: nine marks with gaps of two pixels fall back to their common bounds,
  // though three separate marks above were painted one by one.
  const Case cases[] = {
      {{{1, 1, 5, 5}, {4, 4, 8, 8}, {20, 1, 22, 3}}, {{1, 1, 8, 8}, {20, 1, 22, 3}}},
      {{{1, 1, 5, 5}, {5, 1, 9, 5}}, {{1, 1, 9, 5}}},
      {{{20, 1, 22, 3}, {1, 1, 5, 5}, {4, 1, 21, 2}}, {{1, 1, 22, 5}}},
      {{{0, 0, 1, 1}, {3, 0, 4, 1}, {6, 0, 7, 1}, {9, 0, 10, 1}, {12, 0, 13, 1}, {15, 0, 16, 1}, {18, 0, 19, 1},
        {21, 0, 22, 1}, {24, 0, 25, 1}},
       {{0, 0, 25, 1}}},
  };
  for (const Case& c : cases) {
    ev.paints.clear();
    for (const Rect& r : c.marks) w->Invalidate(r);
    Pump();
    EXPECT_EQ(ev.paints, c.painted);
  }
}

TEST_F(UiTest, DestroyedWindowIgnoresItsPendingPaint) {
  w->Invalidate({0, 0, 5, 5});
  // The mark is still waiting when the window goes. Work queued for it must go too, or the pump
  // below would call into freed memory.
  w.reset();
  Pump();  // the sanitizer build watches for a use after free
  EXPECT_TRUE(ev.paints.empty());
}

TEST_F(UiTest, ResizeRepaintsAllAndKeepsOldPicture) {
  w->Show(Activation::NoActivate);
  Pump();
  ev.colour = 0xff00ff00;
  ev.paints.clear();
  // Left and top stay the same, so the log below holds a resize and no move. The resize is
  // reported at once, while the repaint waits for the loop.
  w->SetBounds({100, 50, 160, 90});
  EXPECT_EQ(ev.log, (std::vector<std::string>{"resized 60x40"}));
  EXPECT_EQ(w->Surface().Row(0)[0], 0xff336699u) << "old picture kept until the repaint";
  Pump();
  ASSERT_EQ(ev.paints.size(), 1u);
  EXPECT_EQ(ev.paints[0], (Rect{0, 0, 60, 40}));
  // The last pixel of the new size lies outside the old 40 x 30 picture, so it shows that the
  // surface grew and that the added part was painted.
  EXPECT_EQ(w->Surface().Row(39)[59], 0xff00ff00u);
}

TEST_F(UiTest, AWindowSizedBeforeItsFirstPaintShowsItsLastSizeWhole) {
  // The fixture's window is sized once and has not painted yet.
  struct Case {
    const char* what;
    std::vector<Rect> bounds;  // set in turn before the first paint
    int pictureW, pictureH;    // a picture shown then; 0: none, the loop paints
  };
  // In the second row the last bounds are 50 x 25, and one paint of (0,0)-(50,25) is expected with
  // nothing left over from the larger size in between.
  const Case cases[] = {
      {"sized once", {}, 0, 0},
      {"grown, then shrunk", {{0, 0, 90, 70}, {10, 20, 60, 45}}, 0, 0},
      {"grown, a picture of its size shown", {{0, 0, 90, 70}}, 90, 70},
      {"a smaller picture shown", {}, 25, 10},
  };
  // A layered form's way: a shown picture is left as it is by the paint.
  struct Keeper : Recorder {
    bool keep = false;
    // With keep set the rectangle is recorded and the pixels are left alone; otherwise the base
    // class both records and fills, so the rectangle is not pushed twice.
    void OnPaint(Bitmap32& s, const Rect& d) override {
      if (keep) paints.push_back(d);
      else Recorder::OnPaint(s, d);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keeper rec;
    rec.keep = c.pictureW > 0;
    auto win = CreateWindow(rec);
    win->SetBounds({100, 50, 140, 80});
    for (const Rect& b : c.bounds) win->SetBounds(b);
    const Rect last = win->Bounds();
    const int w = last.Width(), h = last.Height();
    // The picture branch neither shows the window nor pumps the loop: ShowPicture alone has to
    // bring the surface to the window's size and fill it.
    if (c.pictureW > 0) {
      Bitmap32 pic;
      ASSERT_TRUE(pic.Resize(c.pictureW, c.pictureH));
      std::fill(pic.Pixels.begin(), pic.Pixels.end(), 0xff00ff00u);
      win->ShowPicture(std::move(pic));
    } else {
      win->Show(Activation::NoActivate);
      Pump();
      EXPECT_EQ(rec.paints, (std::vector<Rect>{{0, 0, w, h}}));
    }
    const Bitmap32& s = win->Surface();
    ASSERT_EQ(s.Width, w);
    ASSERT_EQ(s.Height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // With the 25 x 10 picture in the 40 x 30 window, pixel (24, 9) must be green and (25, 9)
        // zero. Without a picture the whole surface has the recorder's colour.
        const bool fromPicture = x < c.pictureW && y < c.pictureH;
        const std::uint32_t want = c.pictureW == 0 ? rec.colour : fromPicture ? 0xff00ff00u : 0u;
        ASSERT_EQ(s.Row(y)[x], want) << x << "," << y;
      }
  }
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
  // A click arrives as move, down, up. A double click arrives as a complete click followed by
  // "dbl" and another up, which makes five entries. Two releases of the capture leave one "capture
  // lost".
  EXPECT_EQ(ev.log, (std::vector<std::string>{"move 3,4", "down 3,4", "up 3,4", "move 5,6", "down 5,6", "up 5,6",
                                              "dbl 5,6", "up 5,6", "key 9", "key 27", "wheel -120",
                                              "capture lost"}));
  w->SetCursor(Cursor::Hand);
  EXPECT_EQ(headless::CurrentCursor(*w), Cursor::Hand);
}

TEST_F(UiTest, SystemMoveAndResizeFollowThePointer) {
  // press at window (10,10) = screen (110,60), hand over to the system move
  headless::MouseDown(*w, MouseButton::Left, 10, 10);
  // The start point is in screen coordinates, whereas the injected mouse positions are relative to
  // the window, which itself moves during the drag.
  w->BeginSystemMove(110, 60);
  headless::MouseMove(*w, 15, 13);  // pointer at screen (115,63)
  EXPECT_EQ(w->Bounds(), (Rect{105, 53, 145, 83}));
  // The distance is counted from the press at (110, 60), not from the previous step: (0, -2)
  // applied to the original corner (100, 50) gives (100, 48).
  headless::MouseMove(*w, 5, 5);  // window coordinates of the moved window: screen (110,58)
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 140, 78}));
  headless::MouseUp(*w, MouseButton::Left, 5, 5);
  headless::MouseMove(*w, 20, 20);
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 140, 78})) << "drag ended with the button";

  ev.log.clear();
  // The pointer goes from screen (140, 78) to (150, 88), so right and bottom grow by 10 while left
  // and top stay put.
  w->BeginSystemResize(ResizeEdge::BottomRight, 140, 78);
  headless::MouseMove(*w, 50, 40);  // screen (150,88)
  EXPECT_EQ(w->Bounds(), (Rect{100, 48, 150, 88}));
  // Started without releasing the button: the new resize takes over from the one still running.
  w->BeginSystemResize(ResizeEdge::TopLeft, 100, 48);
  // The pointer is at screen (300, 248), beyond the fixed right and bottom edges 150 and 88, so
  // left stops at 149 and top at 87.
  headless::MouseMove(*w, 200, 200);  // past the other edge: one pixel left
  EXPECT_EQ(w->Bounds(), (Rect{149, 87, 150, 88}));
  headless::MouseUp(*w, MouseButton::Left, 0, 0);
  // The resize comes first in the log: the pointer move that caused it was not reported ahead of
  // it.
  EXPECT_EQ(ev.log.front(), "resized 50x40");
}

TEST_F(UiTest, DumpPngShowsShapeAndAlpha) {
  ev.colour = 0x80ff0000;  // half-transparent red
  // Covers the left half of the 40 pixel wide window, so (5, 5) is inside and (30, 5) outside.
  w->SetShape({{0, 0, 20, 30}});
  w->Show(Activation::NoActivate);
  Pump();
  // The process id keeps test processes running side by side from overwriting one another's
  // picture.
  std::string path = ::testing::TempDir() + "ui_dump_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(headless::DumpPng(*w, path));
  std::ifstream f(path, std::ios::binary);
  std::vector<Byte> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Bitmap32 pic;
  ASSERT_TRUE(DecodePng(bytes, pic));
  ASSERT_EQ(pic.Width, 40);
  EXPECT_EQ(pic.Row(5)[5], 0xffff0000u) << "an opaque window shows no alpha";
  EXPECT_EQ(pic.Row(5)[30] >> 24, 0u) << "outside the shape";

  // The window is not painted again: the same surface is dumped, and what changes is that its
  // alpha 0x80 now reaches the picture.
  ASSERT_TRUE(w->SetPerPixelAlpha(true));
  ASSERT_TRUE(headless::DumpPng(*w, path));
  std::ifstream g(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(g), std::istreambuf_iterator<char>());
  ASSERT_TRUE(DecodePng(bytes, pic));
  EXPECT_EQ(pic.Row(5)[5], 0x80ff0000u);
  std::remove(path.c_str());
}

TEST(UiAlphaShape, RowRunsJoinedWithEqualRunsBelow) {
  // 6 x 4: '#' has alpha, '.' has none
  const char* rows[] = {"##..##",
                        "##..##",
                        "#####.",
                        "......"};
  Bitmap32 pic;
  ASSERT_TRUE(pic.Resize(6, 4));
  // Alpha alone decides: a black pixel with alpha 1 counts as drawn, a white one with alpha 0 does
  // not.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) pic.Row(y)[x] = rows[y][x] == '#' ? 0x01000000u : 0x00ffffffu;
  // Rows 0 and 1 have the same runs, 0 to 2 and 4 to 6, and join into two rectangles of height 2.
  // Row 2 has one run from 0 to 5, which matches neither, so it starts its own. The order is by
  // top, then by left.
  EXPECT_EQ(AlphaShape(pic), (std::vector<Rect>{{0, 0, 2, 2}, {4, 0, 6, 2}, {0, 2, 5, 3}}));

  // a column whose runs differ row by row stays one rectangle a row
  Bitmap32 stairs;
  ASSERT_TRUE(stairs.Resize(3, 3));
  // Sets one pixel a row and relies on Resize having zeroed the others.
  for (int y = 0; y < 3; ++y) stairs.Row(y)[y] = 0xff000000u;
  EXPECT_EQ(AlphaShape(stairs), (std::vector<Rect>{{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}}));

  // nothing drawn: one empty rectangle, so the window shows nothing (an
  // empty list would show all of it)
  Bitmap32 clear;
  ASSERT_TRUE(clear.Resize(4, 4));
  EXPECT_EQ(AlphaShape(clear), (std::vector<Rect>{Rect{}}));
}

// Window-like pictures: bands of equal rows (as a window's straight sides
// give) between rows that differ, with alpha 0 and alpha 1..255 mixed.
TEST(UiAlphaShape, CoversExactlyTheDrawnPixelsWithEqualRunsJoined) {
  // A fixed seed gives the same pictures on each run, so the round number in a failure message is
  // enough to find the picture again.
  std::uint32_t seed = 7;
  // A linear congruential generator modulo 2^32. Its lowest bits repeat after short periods, so
  // eight are shifted out; the 24 left still cover the largest range asked for, 0x1000000.
  const auto rnd = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + static_cast<int>(rnd(150)), h = 1 + static_cast<int>(rnd(40));
    Bitmap32 pic;
    ASSERT_TRUE(pic.Resize(w, h));
    for (int y = 0; y < h; ++y) {
      // About three rows in four repeat the alpha of the row above, which gives the joining
      // something to do.
      if (y > 0 && rnd(4) != 0) {
        // the row above again; its colours may change, not which pixels show
        for (int x = 0; x < w; ++x) pic.Row(y)[x] = (pic.Row(y - 1)[x] & 0xff000000u) | rnd(0x1000000);
        continue;
      }
      // About a third of the pixels get alpha 0 with a random colour, the others alpha 1 to 255
      // with no colour, so a test of the whole value instead of its alpha would fail.
      for (int x = 0; x < w; ++x) pic.Row(y)[x] = rnd(3) == 0 ? rnd(0x1000000) : (1 + rnd(255)) << 24;
    }
    const std::vector<Rect> shape = AlphaShape(pic);
    // Counts instead of flags: a pixel under two overlapping rectangles gets 2 and fails just as
    // an uncovered one with 0 does.
    std::vector<int> covered(static_cast<std::size_t>(w) * h, 0);
    bool any = false;
    for (const Rect& r : shape) {
      if (r.IsEmpty()) continue;
      any = true;
      ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h);
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) ++covered[static_cast<std::size_t>(y) * w + x];
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(covered[static_cast<std::size_t>(y) * w + x], (pic.Row(y)[x] >> 24) != 0 ? 1 : 0)
            << "round " << round << " at " << x << "," << y;
      }
    }
    if (!any) {
      EXPECT_EQ(shape, (std::vector<Rect>{Rect{}}));
    }
    // a run equal to the one below it is never a rectangle of its own, and
    // each rectangle is a whole run of every row it spans
    for (const Rect& a : shape) {
      if (a.IsEmpty()) continue;
      for (const Rect& b : shape) EXPECT_FALSE(b.Top == a.Bottom && b.Left == a.Left && b.Right == a.Right);
      for (int y = a.Top; y < a.Bottom; ++y) {
        // The pixel just left of the rectangle must have no alpha, or the run was cut short. At
        // column 0 the first condition stops the lookup of index -1; the next line does the same
        // at the right border.
        EXPECT_TRUE(a.Left == 0 || (pic.Row(y)[a.Left - 1] >> 24) == 0);
        EXPECT_TRUE(a.Right == w || (pic.Row(y)[a.Right] >> 24) == 0);
      }
    }
  }
}

TEST_F(UiTest, ClickThroughWindowGetsNoPointerInput) {
  w->SetClickThrough(true);
  EXPECT_TRUE(w->ClickThrough());
  headless::Click(*w, 3, 4);
  headless::DoubleClick(*w, 3, 4);
  headless::Wheel(*w, 120, 1, 1);
  headless::Leave(*w);
  headless::Key(*w, kVkTab);
  // The click, double click, wheel and leave add nothing to the log; the key is its single entry.
  EXPECT_EQ(ev.log, (std::vector<std::string>{"key 9"})) << "keys still reach a focused window";
  w->SetClickThrough(false);
  headless::Click(*w, 3, 4);
  // The key from before plus move, down and up of one click.
  EXPECT_EQ(ev.log.size(), 4u);
}

namespace {

// A picture with a drawn square of colour c at (2, 2)-(6, 6) on a 10 x 8
// transparent field.
Bitmap32 Square(std::uint32_t c) {
  Bitmap32 pic;
  // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a function
  // that returns one.
  EXPECT_TRUE(pic.Resize(10, 8));
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) pic.Row(y)[x] = c;
  return pic;
}

// Goes through a PNG file to see the window as it would be shown, not its raw surface. When
// dumping or reading fails the picture comes back empty, which is why callers assert the width
// before they index a row.
Bitmap32 Dumped(const Window& w) {
  const std::string path = ::testing::TempDir() + "ui_layered_" + std::to_string(::getpid()) + ".png";
  Bitmap32 pic;
  std::vector<Byte> bytes;
  if (headless::DumpPng(w, path) && ReadFileBytes(path, bytes)) (void)DecodePng(bytes, pic);
  std::remove(path.c_str());
  return pic;
}

}  // namespace

TEST_F(UiTest, LayeredFormWithoutCompositorShowsOnlyDrawnPixels) {
  // This setting belongs to the backend, not to one window, so the inner block destroys its form
  // before compositing is switched on again for the second one.
  headless::SetCompositing(false);
  {
    Form f;
    f.SetLayered(true);
    f.UpdateLayered(Square(0x80ff0000u), {20, 30, 30, 38});
    f.Show(Activation::NoActivate);
    Window& fw = f.GetWindow();
    // Without a compositor the shape is taken from the picture's alpha, in window coordinates: the
    // drawn square and nothing of the field around it.
    EXPECT_EQ(static_cast<WindowBase&>(fw).Shape(), (std::vector<Rect>{{2, 2, 6, 6}}));
    Bitmap32 seen = Dumped(fw);
    ASSERT_EQ(seen.Width, 10);
    EXPECT_EQ(seen.Row(3)[3], 0xffff0000u) << "drawn pixels show, without their alpha";
    EXPECT_EQ(seen.Row(0)[0], 0u) << "the rest of the window is not there";

    // the next frame shapes the window anew; an empty one hides it all
    f.UpdateLayered(Bitmap32(Square(0)), {20, 30, 30, 38});
    EXPECT_EQ(static_cast<WindowBase&>(fw).Shape(), (std::vector<Rect>{Rect{}}));
    f.SetLayered(false);
    EXPECT_TRUE(static_cast<WindowBase&>(fw).Shape().empty()) << "an unlayered form is whole again";
  }
  headless::SetCompositing(true);
  Form g;
  g.SetLayered(true);
  g.UpdateLayered(Square(0x80ff0000u), {20, 30, 30, 38});
  g.Show(Activation::NoActivate);
  EXPECT_TRUE(static_cast<WindowBase&>(g.GetWindow()).Shape().empty()) << "per-pixel alpha needs no shape";
  Bitmap32 seen = Dumped(g.GetWindow());
  ASSERT_EQ(seen.Width, 10);
  EXPECT_EQ(seen.Row(3)[3], 0x80ff0000u);
  EXPECT_EQ(seen.Row(0)[0], 0u);
}

TEST_F(UiTest, LayeredPictureIsTheWindowUntilTheFormIsPlainAgain) {
  headless::SetCompositing(true);
  Form f;
  // Green occurs in none of the pictures below, so a green pixel means the form painted itself.
  f.SetColor(0xff00ff00u);
  f.SetLayered(true);
  f.UpdateLayered(Square(0x80ff0000u), {20, 30, 30, 38});
  f.Show(Activation::NoActivate);
  Window& w = f.GetWindow();

  // A repaint of the whole window (an exposure, a control's invalidation)
  // shows the picture again, not the form's own colour.
  const std::uint64_t paints = w.PaintCount();
  w.InvalidateAll();
  w.Update();
  // Proves that a paint took place. Without one the picture would still be there and the checks
  // after it would show nothing.
  EXPECT_GT(w.PaintCount(), paints);
  Bitmap32 seen = Dumped(w);
  ASSERT_EQ(seen.Width, 10);
  EXPECT_EQ(seen.Row(3)[3], 0x80ff0000u);
  EXPECT_EQ(seen.Row(0)[0], 0u);

  // A picture of another size than the window gives the part that fits.
  Bitmap32 wide;
  ASSERT_TRUE(wide.Resize(14, 3));
  std::fill(wide.Pixels.begin(), wide.Pixels.end(), 0xff0000ffu);
  // A 14 x 3 picture on a 10 x 8 window: columns 0 to 9 of rows 0 to 2 turn blue, so (9, 2) is new
  // and (3, 3) still belongs to the first picture.
  f.UpdateLayered(std::move(wide), {20, 30, 30, 38});
  seen = Dumped(w);
  ASSERT_EQ(seen.Width, 10);
  EXPECT_EQ(seen.Row(2)[9], 0xff0000ffu);
  EXPECT_EQ(seen.Row(3)[3], 0x80ff0000u) << "below the new picture the old one stays";

  // Plain again, the form paints itself.
  f.SetLayered(false);
  // No InvalidateAll is needed before it: leaving the layered state has to mark the window for
  // painting by itself.
  w.Update();
  seen = Dumped(w);
  ASSERT_EQ(seen.Width, 10);
  EXPECT_EQ(seen.Row(3)[3], 0xff00ff00u);
}

namespace {
// Counts faults served without disk access, for the calling thread alone, so other threads do not
// disturb the measurement.
long MinorFaultsOfThisThread() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// A window's pictures, as a see-through window's drawing makes them: each
// written whole, then freed when the window closes.
void OpenAndCloseWindowPictures(int n) {
  // The pictures live together until the function returns, so memory for n of them is needed at
  // the same time and none can reuse another's.
  std::vector<Bitmap32> pics(static_cast<std::size_t>(n));
  for (auto& p : pics) {
    ASSERT_TRUE(p.Resize(1280, 800));
    // Writing is what makes the system supply pages; reserving the memory alone need not fault.
    std::fill(p.Pixels.begin(), p.Pixels.end(), 0xff102030u);
  }
}
}  // namespace

TEST(UiPictureMemory, AWindowOpenedAgainFindsItsPicturesMemoryWithoutPageFaults) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
  ActiveUiBackend();
  OpenAndCloseWindowPictures(3);  // the first opening maps the memory
  const long before = MinorFaultsOfThisThread();
  OpenAndCloseWindowPictures(3);
  const long faults = MinorFaultsOfThisThread() - before;
  // Three pictures of 4 MB are about 3,000 pages; fresh memory faults each.
  EXPECT_LT(faults, 100);
}

TEST(UiPictureMemory, PicturesInTheReservedHeapFaultInLargePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  // The kernel puts brackets round the mode in force, as in "always [madvise] never", so the
  // brackets must be part of the search. A file that cannot be read leaves the string empty and
  // skips the test too.
  if (modes.find("[madvise]") == std::string::npos && modes.find("[always]") == std::string::npos)
    GTEST_SKIP() << "the system gives no large pages on request (" << modes << ")";
  // 30 MiB, so that the picture of 2560 x 2048 x 4 bytes, exactly 20 MiB, fits with room to spare.
  // It is done before counting starts, which keeps its own faults out of the result.
  ReserveHeapInLargePages(30u << 20);
  const long before = MinorFaultsOfThisThread();
  Bitmap32 pic;  // 20 MB of fresh memory: 5,000 pages of 4 KB
  ASSERT_TRUE(pic.Resize(2560, 2048));
  std::fill(pic.Pixels.begin(), pic.Pixels.end(), 0xff102030u);
  // Less than half of the 5,120 faults that small pages would take, so the test passes even when
  // part of the picture lands in small pages.
  EXPECT_LT(MinorFaultsOfThisThread() - before, 2500);
}

TEST(UiRect, UnionAndIntersection) {
  // An empty rectangle adds nothing: the result is not stretched to the origin, which would give
  // (0,0)-(3,4).
  EXPECT_EQ(UnionRect({}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(UnionRect({0, 0, 1, 1}, {5, 5, 6, 7}), (Rect{0, 0, 6, 7}));
  // The two share just the corner point (2, 2). As right and bottom are excluded, that is no
  // common pixel.
  EXPECT_TRUE(IntersectRect({0, 0, 2, 2}, {2, 2, 4, 4}).IsEmpty());
  EXPECT_EQ(IntersectRect({0, 0, 3, 3}, {1, 2, 4, 4}), (Rect{1, 2, 3, 3}));
}

TEST(UiDrop, FilesReachTheEventsFromEnterToDrop) {
  SelectLoop(LoopBackend::Manual);
  DropTarget ev;
  auto w = CreateWindow(ev);
  w->SetBounds({0, 0, 40, 30});
  ev.log.clear();

  // One name exactly at the limit and one a single unit over it, to pin down which side of the
  // limit is accepted.
  UnicodeString longest(kMaxDropFileName, u'a'), tooLong(kMaxDropFileName + 1, u'b');
  longest[0] = u'/';
  tooLong[0] = u'/';
  DropData d;
  d.Files = {U("/home/u/图片/猫.png"), tooLong, longest};
  EXPECT_TRUE(headless::DragEnter(*w, d, 5, 6));
  EXPECT_EQ(headless::DragMove(*w, 7, 8), DropEffect::Link);
  // In the right half, where text would be refused, files are still taken.
  EXPECT_EQ(headless::DragMove(*w, 30, 8), DropEffect::Link);
  headless::Drop(*w, 31, 9);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"enter 5,6", "over 7,8", "over 30,8", "drop 31,9"}));
  // One copy from the enter and one from the drop; both must have had the name over the limit
  // removed.
  ASSERT_EQ(ev.seen.size(), 2u);
  for (const DropData& got : ev.seen) {
    // a cut name would point at another file: too long ones are left out
    EXPECT_EQ(got.Files, (std::vector<UnicodeString>{U("/home/u/图片/猫.png"), longest}));
    EXPECT_TRUE(got.HasFiles());
    EXPECT_FALSE(got.HasText());
  }

  // the drag is over: nothing more of it arrives
  ev.log.clear();
  EXPECT_EQ(headless::DragMove(*w, 1, 1), DropEffect::None);
  headless::DragLeave(*w);
  headless::Drop(*w, 1, 1);
  EXPECT_TRUE(ev.log.empty());
}

TEST(UiDrop, TextLeaveAndRefusal) {
  SelectLoop(LoopBackend::Manual);
  DropTarget ev;
  auto w = CreateWindow(ev);
  w->SetBounds({0, 0, 40, 30});
  ev.log.clear();

  DropData text;
  text.Text = U("你好 \U0001F600");
  ASSERT_TRUE(headless::DragEnter(*w, text, 1, 1));
  EXPECT_EQ(headless::DragMove(*w, 10, 1), DropEffect::Link);
  EXPECT_EQ(headless::DragMove(*w, 25, 1), DropEffect::None);
  headless::DragLeave(*w);
  headless::DragLeave(*w);  // once only
  ASSERT_EQ(ev.seen.size(), 1u);
  EXPECT_EQ(ev.seen[0].Text, text.Text);
  EXPECT_FALSE(ev.seen[0].HasFiles());

  // a second drag while one is open ends the first with a leave
  ev.log.clear();
  ASSERT_TRUE(headless::DragEnter(*w, text, 2, 2));
  DropData only;
  // Its one name is too long and gets left out, yet the drag itself still enters, with an empty
  // list for the target to judge.
  only.Files = {UnicodeString(kMaxDropFileName + 5, u'x')};
  ASSERT_TRUE(headless::DragEnter(*w, only, 3, 3));
  EXPECT_FALSE(ev.seen.back().HasFiles()) << "nothing usable is left";
  headless::DragLeave(*w);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"enter 2,2", "leave", "enter 3,3", "leave"}));

  // a refused drag reaches nobody after its enter
  ev.accept = false;
  ev.log.clear();
  EXPECT_FALSE(headless::DragEnter(*w, text, 4, 4));
  EXPECT_EQ(headless::DragMove(*w, 5, 5), DropEffect::None);
  headless::Drop(*w, 5, 5);
  headless::DragLeave(*w);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"enter 4,4"}));
  // Four enters and no drop: the first text drag, the two of the interrupted pair and the refused
  // one.
  EXPECT_EQ(ev.seen.size(), 4u);
}

TEST(UiDrop, RefusedByDefault) {
  SelectLoop(LoopBackend::Manual);
  // Overrides nothing about dropping, so the answers below come from the defaults of WindowEvents.
  struct Plain : WindowEvents {
    void OnPaint(Bitmap32&, const Rect&) override {}
  } ev;
  auto w = CreateWindow(ev);
  DropData d;
  d.Text = u"x";
  EXPECT_FALSE(headless::DragEnter(*w, d, 0, 0));
  EXPECT_EQ(headless::DragMove(*w, 0, 0), DropEffect::None);
}

TEST(UiDrop, LocalFilesFromUriList) {
  // The .invalid domain is reserved and does not resolve, so this cannot be the local machine. A
  // path on another host is left out, while "localhost" is accepted.
  std::string host = "nosuchhost-for-this-test.invalid";
  std::string list =
      "# a comment\r\n"
      "file:///tmp/a%20b/%E4%B8%AD.txt\r\n"
      "http://example.org/page\r\n"
      "file://localhost/etc/hosts\n"  // bare newline, as some sources send
      "file://" + host + "/srv/x\r\n"
      "file:///tmp/%FF%FE\r\n"  // not UTF-8: no name for it
      "  file:///last  \r\n";
  // Appended on its own because a NUL inside the literal would end the string there. It ends the
  // list, so the well-formed entry after it is not returned.
  list.push_back('\0');
  list += "file:///after-nul\r\n";
  EXPECT_EQ(FilesFromUriList(list),
            (std::vector<UnicodeString>{U("/tmp/a b/中.txt"), U("/etc/hosts"), U("/last")}));
  EXPECT_TRUE(FilesFromUriList("").empty());
  // A file URI without an absolute path gives no name, just like a line that is no URI.
  EXPECT_TRUE(FilesFromUriList("not a uri\r\nfile:relative\r\n").empty());
}

TEST_F(UiTest, HintAndCaretAreKept) {
  EXPECT_TRUE(headless::HintText(*w).empty());
  w->SetHintText(U("在线用户"));
  EXPECT_EQ(headless::HintText(*w), U("在线用户"));
  w->SetHintText({});
  EXPECT_TRUE(headless::HintText(*w).empty());
  w->SetImeCursor({12, 4, 13, 20});
  EXPECT_EQ(headless::ImeCursor(*w), (Rect{12, 4, 13, 20}));
  EXPECT_EQ(ScreenDpi(), 96);
}

TEST_F(UiTest, ImeResultGoesToOnCharByDefault) {
  // U+20000 takes two UTF-16 units in the result but must arrive as one character.
  headless::ImeResult(*w, U("中文a\U00020000z"));
  EXPECT_EQ(ev.chars, (std::u32string{U'中', U'文', U'a', U'\U00020000', U'z'}));
  ev.chars.clear();
  headless::ImeResult(*w, {});
  // A high half followed by "b" and a low half at the end. Both turn into U+FFFD, and the "b"
  // after the first must not be swallowed with it.
  UnicodeString broken{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  headless::ImeResult(*w, broken);
  EXPECT_EQ(ev.chars, (std::u32string{U'a', U'\uFFFD', U'b', U'\uFFFD'})) << "half pairs are no characters";
}

TEST_F(UiTest, UrgencyIsKeptUntilSwitchedOff) {
  enum class Step { Urgent, Calm, Show, Hide, Minimize };
  struct Case {
    Step step;
    bool urgent, visible;
  };
  // One sequence on one window, not separate cases: a row's expectation depends on the rows before
  // it, so their order matters. Urgency set in the first row lasts through showing, hiding and
  // minimizing until the first Calm, and a minimized window still counts as visible.
  const Case steps[] = {
      {Step::Urgent, true, false},  // asked for while hidden: the window stays hidden
      {Step::Show, true, true},      {Step::Hide, true, false},      {Step::Show, true, true},
      {Step::Minimize, true, true},  {Step::Show, true, true},       {Step::Calm, false, true},
      {Step::Calm, false, true},     {Step::Hide, false, false},     {Step::Show, false, true},
      {Step::Urgent, true, true},    {Step::Urgent, true, true},     {Step::Calm, false, true},
  };
  EXPECT_FALSE(w->Urgent());
  int i = 0;
  for (const Case& c : steps) {
    switch (c.step) {
      case Step::Urgent: w->SetUrgent(true); break;
      case Step::Calm: w->SetUrgent(false); break;
      case Step::Show: w->Show(Activation::NoActivate); break;
      case Step::Hide: w->Hide(); break;
      case Step::Minimize: w->Minimize(); break;
    }
    Pump();
    EXPECT_EQ(w->Urgent(), c.urgent) << "step " << i;
    EXPECT_EQ(w->Visible(), c.visible) << "step " << i;
    ++i;
  }
  // Each window has its own.
  Recorder other;
  auto second = CreateWindow(other);
  EXPECT_FALSE(second->Urgent());
  w->SetUrgent(true);
  EXPECT_FALSE(second->Urgent());
}

namespace {

// A form that counts the moves it is told of.
class MoveCounter : public Form {
 public:
  int moves = 0;

 protected:
  void FormMoved() override { ++moves; }
};

}  // namespace

TEST_F(UiTest, AFormIsToldOfEveryMoveButNotOfAResize) {
  MoveCounter f;
  f.SetBounds(10, 20, 100, 80);
  EXPECT_EQ(f.moves, 1) << "the program's own move";
  f.SetBounds(10, 20, 120, 90);
  EXPECT_EQ(f.moves, 1) << "a resize in place";
  // The window system moves it (the user's drag).
  f.GetWindow().SetBounds({30, 40, 150, 130});
  EXPECT_EQ(f.moves, 2);
  EXPECT_EQ(std::make_pair(f.Left(), f.Top()), std::make_pair(30, 40));
  f.GetWindow().BeginSystemMove(40, 50);
  // From the start at screen (40, 50) the pointer has gone (5, 2), which takes the form from (30,
  // 40) to (35, 42).
  headless::MouseMove(f.GetWindow(), 15, 12);  // screen (45,52)
  EXPECT_EQ(f.moves, 3);
  EXPECT_EQ(std::make_pair(f.Left(), f.Top()), std::make_pair(35, 42));
}
