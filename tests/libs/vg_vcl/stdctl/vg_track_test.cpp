// Track bars, scroll bars and scroll boxes on a headless window: thumb
// drags, track clicks, keys and the wheel; one OnChange per change, from
// code too; values that are not numbers or out of range; the scroll box's
// range following its children, its bars, and hits through the offset.
#include "vg_track.h"

#include <cmath>
#include <limits>
#include <vector>

#include "lsan_fonts.h"
#include "vg_buttons.h"
#include "stdctl_fixture.h"
#include "vg_layout.h"
#include "vg_scrollbox.h"

namespace {

class TrackTest : public StdCtlTest {
 protected:
  TvgTrackBar* MakeTrack() {
    t = Add<TvgTrackBar>(10, 10, 200, 20);
    t->OnChange = [this](TvgObject*) { values.push_back(t->Value()); };
    Settle();
    return t;
  }
  TvgTrackBar* t = nullptr;
  std::vector<Single> values;
};

TEST_F(TrackTest, ThumbDragSetsTheValueWithOneChangePerChange) {
  MakeTrack();
  // The thumb (10 wide from the style) starts at the left end.
  TvgRect th = t->ThumbRect();
  EXPECT_FLOAT_EQ(th.Left, 0);
  EXPECT_FLOAT_EQ(th.Right - th.Left, 10);
  // Drag it by 95 pixels: half of the 190 it can travel.
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 15, 20);
  plat::headless::MouseMove(Win(), 110, 20);
  plat::headless::MouseMove(Win(), 110, 25);  // no change along the track
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 110, 25);
  EXPECT_NEAR(t->Value(), 50, 0.01);
  EXPECT_EQ(values.size(), 1u);
  // The drawn thumb follows: the style's thumb colour at its new place.
  Settle();
  th = t->ThumbRect();
  const std::uint32_t px = Pixel(10 + static_cast<int>(th.Left + 5), 20);
  EXPECT_GT(px & 0xFF, (px >> 16) & 0xFF) << std::hex << px;  // the style's blue
  // Past the end it stops at Max.
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 10 + static_cast<int>(th.Left + 5), 20);
  plat::headless::MouseMove(Win(), 400, 20);
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 400, 20);
  EXPECT_FLOAT_EQ(t->Value(), 100);
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(TrackTest, TrackClickKeysAndWheel) {
  MakeTrack();
  Click(10 + 195, 20);  // the far end: the thumb's middle goes there
  EXPECT_FLOAT_EQ(t->Value(), 100);
  Key(plat::kVkLeft);
  EXPECT_FLOAT_EQ(t->Value(), 99);
  Key(plat::kVkHome);
  EXPECT_FLOAT_EQ(t->Value(), 0);
  Key(plat::kVkNext);
  EXPECT_FLOAT_EQ(t->Value(), 10);
  plat::headless::Wheel(Win(), -240, 50, 20);  // two notches down
  EXPECT_FLOAT_EQ(t->Value(), 12);
  EXPECT_EQ(values, (std::vector<Single>{100, 99, 0, 10, 12}));
}

TEST_F(TrackTest, UnsafeValuesAreClampedOrKept) {
  MakeTrack();
  t->SetValue(30);
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const Single inf = std::numeric_limits<Single>::infinity();
  struct Row {
    const char* what;
    Single min, max, value;
    Single expect;
  };
  const std::vector<Row> rows = {
      {"NaN keeps the old value", 0, 100, nan, 30},
      {"infinity is Max", 0, 100, inf, 100},
      {"minus infinity is Min", 0, 100, -inf, 0},
      {"beyond Max", 0, 100, 1000, 100},
      {"Max below Min holds Min", 50, 10, 70, 50},
      {"Max equal to Min", 5, 5, 7, 5},
      {"a NaN bound keeps the old bound", nan, 100, 20, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    t->SetMin(0);
    t->SetMax(100);
    t->SetMin(r.min);
    t->SetMax(r.max);
    t->SetValue(r.value);
    EXPECT_FLOAT_EQ(t->Value(), r.expect);
    const TvgRect th = t->ThumbRect();
    EXPECT_TRUE(std::isfinite(th.Left) && std::isfinite(th.Right));
  }
  // A track not longer than its thumb: no division, the thumb at the start.
  t->SetMin(0);
  t->SetMax(100);
  t->SetValue(60);
  t->SetWidth(6);
  Settle();
  EXPECT_FLOAT_EQ(t->ThumbRect().Left, 0);
  EXPECT_TRUE(std::isfinite(t->Value()));
}

TEST_F(TrackTest, OnChangeFromCodeOnlyOnAChange) {
  MakeTrack();
  t->SetValue(5);
  t->SetValue(5);
  t->SetMax(3);  // clamps the value: a change
  t->SetMax(50);  // the value stays
  EXPECT_EQ(values, (std::vector<Single>{5, 3}));
}

TEST_F(TrackTest, ScrollBarThumbShowsTheViewAndTrackClicksPage) {
  auto* bar = Add<TvgScrollBar>(10, 10, 16, 200);
  bar->SetOrientation(vgVertical);
  bar->SetMax(1000);
  bar->SetViewportSize(200);
  Settle();
  TvgRect th = bar->ThumbRect();
  EXPECT_NEAR(th.Bottom - th.Top, 40, 0.01);  // 200 of 1000 in view
  Click(18, 10 + 150);  // below the thumb: a page down
  EXPECT_FLOAT_EQ(bar->Value(), 200);
  EXPECT_FLOAT_EQ(bar->MaxValue(), 800);
  bar->SetValue(5000);
  EXPECT_FLOAT_EQ(bar->Value(), 800);
  th = bar->ThumbRect();
  EXPECT_NEAR(th.Bottom, 200, 0.01);
}

class ScrollBoxTest : public StdCtlTest {};

TEST_F(ScrollBoxTest, ContentGrowsBarsAppearWheelScrollsAndHitsFollow) {
  auto* box = Add<TvgScrollBox>(10, 10, 200, 150);
  auto* cells = new TvgLayout(nullptr);
  cells->SetName("GiftList_bg");
  box->AddObject(cells);
  EXPECT_EQ(cells->Parent(), box->Content());
  cells->SetBounds(0, 0, 200 - TvgScrollBox::kBarSize, 100);
  auto* cell = Add<TvgButton>(20, 300, 60, 24, cells);
  int clicks = 0;
  cell->OnClick = [&](TvgObject*) { ++clicks; };
  Settle();
  EXPECT_FALSE(box->VScrollBar()->Visible());  // the child fits
  // The child grows: the range follows, and only the vertical bar shows.
  cells->SetHeight(400);
  Settle();
  EXPECT_TRUE(box->VScrollBar()->Visible());
  EXPECT_FALSE(box->HScrollBar()->Visible());
  EXPECT_FLOAT_EQ(box->VScrollBar()->Width(), 16);
  EXPECT_FLOAT_EQ(box->VScrollBar()->Max(), 400);
  // The wheel scrolls; Left and Top of the children stay.
  plat::headless::MouseMove(Win(), 60, 60);
  plat::headless::Wheel(Win(), -120 * 5, 60, 60);
  EXPECT_FLOAT_EQ(box->ScrollOffset().Y, 240);
  EXPECT_EQ(cell->Top(), 300);
  EXPECT_EQ(cells->Top(), 0);
  // The cell now shows at 10 + 300 - 240 = 70 on the window: a click there hits it.
  Settle();
  Click(40, 82);
  EXPECT_EQ(clicks, 1);
  // Scrolling past the end stops at the range's end (400 - 150).
  plat::headless::Wheel(Win(), -120 * 5, 60, 60);
  EXPECT_FLOAT_EQ(box->ScrollOffset().Y, 250);
  // The child shrinks: the bar goes and the offset returns to 0.
  cells->SetHeight(50);
  Settle();
  EXPECT_FALSE(box->VScrollBar()->Visible());
  EXPECT_FLOAT_EQ(box->ScrollOffset().Y, 0);
}

TEST_F(ScrollBoxTest, ThumbDragScrolls) {
  auto* box = Add<TvgScrollBox>(0, 0, 200, 100);
  Add<TvgLayout>(0, 0, 184, 1000, box);
  Settle();
  ASSERT_TRUE(box->VScrollBar()->Visible());
  const TvgRect th = box->VScrollBar()->ThumbRect();  // 100 of 1000 in view: a 10-high thumb
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 192, static_cast<int>(th.Top + 5));
  plat::headless::MouseMove(Win(), 192, static_cast<int>(th.Top + 5 + 45));
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 192, static_cast<int>(th.Top + 50));
  EXPECT_NEAR(box->ScrollOffset().Y, 450, 1);  // 45 of the 90 the thumb travels
}

TEST_F(ScrollBoxTest, LayoutTakesNoClicks) {
  auto* under = Add<TvgButton>(0, 0, 100, 100);
  int clicks = 0;
  under->OnClick = [&](TvgObject*) { ++clicks; };
  Add<TvgLayout>(0, 0, 100, 100);
  Click(50, 50);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
