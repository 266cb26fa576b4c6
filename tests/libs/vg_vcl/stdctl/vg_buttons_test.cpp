// Buttons, check boxes and radio buttons on a headless window: clicks and
// keys, pressed and checked states, radio groups, OnChange, captions in
// the style's text part, and how the default style shows each state.
#include "vg_buttons.h"

#include <functional>
#include <vector>

#include "lsan_fonts.h"
#include "stdctl_fixture.h"

namespace {

class ButtonsTest : public StdCtlTest {};

TEST_F(ButtonsTest, ButtonClicksOnPointerAndOnSpaceOrEnterWhenFocused) {
  auto* b = Add<TvgButton>(10, 10, 80, 24);
  int clicks = 0;
  b->OnClick = [&](TvgObject*) { ++clicks; };
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 20, 20);
  EXPECT_TRUE(b->IsPressed());
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 20, 20);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_EQ(clicks, 1);
  // A release outside is no click.
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 20, 20);
  plat::headless::MouseMove(Win(), 200, 200);
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 200, 200);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b->IsFocused());
  Key(plat::kVkSpace);
  Key(plat::kVkReturn);
  EXPECT_EQ(clicks, 3);
  // A focused box elsewhere takes the keys instead.
  auto* other = Add<TvgButton>(100, 10, 80, 24);
  other->SetFocus();
  Key(plat::kVkSpace);
  EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonsTest, StaysPressedTogglesOnEachClick) {
  auto* b = Add<TvgButton>(10, 10, 80, 24);
  b->SetStaysPressed(true);
  Click(20, 20);
  EXPECT_TRUE(b->IsPressed());
  Click(20, 20);
  EXPECT_FALSE(b->IsPressed());
}

TEST_F(ButtonsTest, CaptionGoesToTheStyleTextPart) {
  auto* b = Add<TvgButton>(10, 10, 80, 24);
  b->SetText(u"领取工资");
  Settle();
  ASSERT_NE(b->ResourceLink(), nullptr);
  auto* text = dynamic_cast<TvgText*>(b->ResourceLink()->FindResource("text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), u"领取工资");
  // Disabled, the caption still shows (dimmed) and clicks do nothing.
  int clicks = 0;
  b->OnClick = [&](TvgObject*) { ++clicks; };
  b->SetText(u"工资已领取");
  b->SetEnabled(false);
  Click(20, 20);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(text->Text(), u"工资已领取");
}

TEST_F(ButtonsTest, CheckBoxTogglesAndReportsEveryChange) {
  auto* c = Add<TvgCheckBox>(10, 10, 120, 19);
  std::vector<bool> seen;
  c->OnChange = [&](TvgObject*) { seen.push_back(c->IsChecked()); };
  Click(15, 18);
  EXPECT_TRUE(c->IsChecked());
  Key(plat::kVkSpace);
  EXPECT_FALSE(c->IsChecked());
  Key(plat::kVkReturn);    // only Space toggles a box
  EXPECT_FALSE(c->IsChecked());
  c->SetIsChecked(true);   // code
  c->SetIsChecked(true);   // unchanged: no event
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ButtonsTest, RadioGroupsTable) {
  auto* a1 = Add<TvgRadioButton>(10, 10, 100, 19);
  auto* a2 = Add<TvgRadioButton>(10, 40, 100, 19);
  auto* b1 = Add<TvgRadioButton>(150, 10, 100, 19);
  auto* lower = Add<TvgRadioButton>(150, 40, 100, 19);
  a1->SetGroupName("G1");
  a2->SetGroupName("G1");
  b1->SetGroupName("G2");
  lower->SetGroupName("g1");  // another group: names are exact
  struct Row {
    const char* what;
    std::function<void()> act;
    bool a1, a2, b1, lower;
  };
  const std::vector<Row> rows = {
      {"click checks", [&] { Click(20, 18); }, true, false, false, false},
      {"click in the group moves the check", [&] { Click(20, 48); }, false, true, false, false},
      {"a click never unchecks", [&] { Click(20, 48); }, false, true, false, false},
      {"another group keeps its own", [&] { Click(160, 18); }, false, true, true, false},
      {"a name differing in case is another group", [&] { lower->SetIsChecked(true); }, false, true, true, true},
      {"code checks and unchecks the group's other", [&] { a1->SetIsChecked(true); }, true, false, true, true},
      {"code may leave none checked", [&] { a1->SetIsChecked(false); }, false, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.act();
    EXPECT_EQ(a1->IsChecked(), r.a1);
    EXPECT_EQ(a2->IsChecked(), r.a2);
    EXPECT_EQ(b1->IsChecked(), r.b1);
    EXPECT_EQ(lower->IsChecked(), r.lower);
  }
}

// The default style shows checked, pressed, hovered and disabled states.
TEST_F(ButtonsTest, DefaultStyleShowsTheStates) {
  auto* c = Add<TvgCheckBox>(10, 10, 120, 19);
  auto* r = Add<TvgRadioButton>(10, 40, 120, 19);
  Settle();
  // The middle of the box: white while unchecked.
  const std::uint32_t before = Pixel(17, 19), rbefore = Pixel(17, 49);
  c->SetIsChecked(true);
  r->SetIsChecked(true);
  Settle();
  EXPECT_NE(Pixel(17, 19), before);
  EXPECT_NE(Pixel(17, 49), rbefore);
  // The mark is the style's blue.
  EXPECT_GT(Pixel(17, 19) & 0xFF, (Pixel(17, 19) >> 16) & 0xFF);
  // Disabled: dimmed over the white background.
  const std::uint32_t on = Pixel(17, 19);
  c->SetEnabled(false);
  Settle();
  EXPECT_NE(Pixel(17, 19), on);
  // A hovered button lights up.
  auto* b = Add<TvgButton>(150, 10, 80, 24);
  Settle();
  const std::uint32_t plain = Pixel(190, 14);
  plat::headless::MouseMove(Win(), 190, 20);
  Settle();
  EXPECT_NE(Pixel(190, 14), plain);
  (void)b;
}

}  // namespace
