// Popup menus shown as windows (headless here, as on the GTK backend): one
// window per open level showing the level's picture, placed beside its
// parent item and kept on the work area; the pointer highlights and
// chooses, a press elsewhere or Escape closes, the keys work the highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "gfx.h"
#include "loop.h"
#include "menus.h"
#include "window.h"
#include "../../support/lsan_fonts.h"  // the captions are measured with pango

using namespace plat;

namespace {

class MenuWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    SetupFonts();
    headless::SetScreen({0, 0, 800, 600}, {0, 0, 800, 560});
    auto add = [this](MenuItem& parent, const char16_t* caption) {
      return parent.Add(caption, [this, caption](MenuItem*) { chosen.push_back(caption); });
    };
    add(menu.Items(), u"Alpha");
    add(menu.Items(), u"-");
    MenuItem* sub = add(menu.Items(), u"Sub");
    add(*sub, u"S1");
    add(*sub, u"S2");
    add(menu.Items(), u"Off")->Enabled = false;
    add(menu.Items(), u"Gamma");
    menu.SetShowsWindows(true);
  }
  void TearDown() override {
    menu.SetShowsWindows(false);
    SelectLoop(LoopBackend::GLib);
    UseSystemClock();
  }
  // The middle of item `index` of a level, in that level's window.
  void ItemPoint(int level, int index, int& x, int& y) {
    const Rect r = menu.LevelRects(level)[std::size_t(index)];
    x = (r.Left + r.Right) / 2;
    y = (r.Top + r.Bottom) / 2;
  }
  void MoveTo(int level, int index) {
    int x, y;
    ItemPoint(level, index, x, y);
    headless::MouseMove(*menu.LevelWindow(level), x, y);
  }
  void ClickOn(int level, int index) {
    int x, y;
    ItemPoint(level, index, x, y);
    Window& w = *menu.LevelWindow(level);
    headless::MouseMove(w, x, y);
    headless::MouseDown(w, MouseButton::Left, x, y);
    headless::MouseUp(w, MouseButton::Left, x, y);
  }
  PopupMenu menu;
  std::vector<std::u16string> chosen;
};

}  // namespace

TEST_F(MenuWinTest, LevelsShowTheirPicturesBesideTheirParents) {
  menu.Popup(100, 80);
  Window* first = menu.LevelWindow(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->HasCapture()) << "the open menu holds the pointer";
  const TBitmap32 pic = menu.LevelPicture(0);
  EXPECT_EQ(first->Bounds(), (Rect{100, 80, 100 + pic.Width, 80 + pic.Height}));
  first->Update();
  ASSERT_EQ(first->Surface().Width, pic.Width);
  EXPECT_EQ(first->Surface().Pixels, pic.Pixels);
  EXPECT_EQ(menu.LevelWindow(1), nullptr);
  // Over "Sub": its level opens at the right edge, level with the item.
  MoveTo(0, 2);
  ASSERT_EQ(menu.OpenLevels(), 2);
  Window* second = menu.LevelWindow(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Bounds().Left, first->Bounds().Right);
  EXPECT_EQ(second->Bounds().Top, 80 + menu.LevelRects(0)[2].Top);
  // The lit item shows in the first level's picture.
  first->Update();
  EXPECT_EQ(first->Surface().Pixels, menu.LevelPicture(0).Pixels);
  EXPECT_NE(first->Surface().Pixels, pic.Pixels);
  // Back over "Alpha": the sub-menu goes.
  MoveTo(0, 0);
  EXPECT_EQ(menu.OpenLevels(), 1);
  EXPECT_EQ(menu.LevelWindow(1), nullptr);
  EXPECT_FALSE(second->Visible());
}

TEST_F(MenuWinTest, NearTheScreenEdgeTheMenuOpensUpAndLeft) {
  menu.Popup(790, 550);  // as from an icon in the corner
  Window* first = menu.LevelWindow(0);
  ASSERT_NE(first, nullptr);
  const Rect b = first->Bounds();
  EXPECT_EQ(b.Right, 800);
  EXPECT_EQ(b.Bottom, 550) << "above the point, on the work area";
  MoveTo(0, 2);
  const Rect s = menu.LevelWindow(1)->Bounds();
  EXPECT_EQ(s.Right, b.Left) << "the sub-menu opens to the left";
  EXPECT_LE(s.Bottom, 560);
}

TEST_F(MenuWinTest, ThePointerChoosesAndClosing) {
  // The release of the press that opened the menu chooses nothing.
  menu.Popup(100, 80);
  int x, y;
  ItemPoint(0, 0, x, y);
  headless::MouseUp(*menu.LevelWindow(0), MouseButton::Right, x, y);
  EXPECT_TRUE(menu.IsOpen());
  // Separators, disabled items and items with children are not chosen.
  for (int i : {1, 2, 3}) ClickOn(0, i);
  EXPECT_TRUE(menu.IsOpen());
  MoveTo(0, 2);
  ClickOn(1, 1);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(menu.LevelWindow(0), nullptr);
  EXPECT_TRUE(chosen.empty()) << "the click comes from the loop";
  GuiManualLoop().RunFor(1);
  EXPECT_EQ(chosen, std::vector<std::u16string>{u"S2"});
  // A press outside closes without choosing, so do Escape and a lost grab.
  menu.Popup(100, 80);
  headless::MouseDown(*menu.LevelWindow(0), MouseButton::Left, -30, 5);
  EXPECT_FALSE(menu.IsOpen());
  menu.Popup(100, 80);
  headless::Key(*menu.LevelWindow(0), kVkEscape);
  EXPECT_FALSE(menu.IsOpen());
  menu.Popup(100, 80);
  menu.LevelWindow(0)->ReleaseCapture();
  EXPECT_FALSE(menu.IsOpen());
  GuiManualLoop().RunFor(1);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(MenuWinTest, KeysWorkTheHighlight) {
  menu.Popup(100, 80);
  Window& w = *menu.LevelWindow(0);
  // Down skips the separator; Right enters the sub-menu on its first item.
  for (int vk : {kVkDown, kVkDown}) headless::Key(w, vk);
  ASSERT_EQ(menu.OpenLevels(), 2);
  for (int vk : {kVkRight, kVkDown, kVkReturn}) headless::Key(w, vk);
  EXPECT_FALSE(menu.IsOpen());
  // Left leaves the sub-menu; Up goes back past the separator.
  menu.Popup(100, 80);
  Window& again = *menu.LevelWindow(0);
  for (int vk : {kVkDown, kVkDown, kVkRight, kVkLeft}) headless::Key(again, vk);
  EXPECT_EQ(menu.OpenLevels(), 1);
  headless::Key(again, kVkRight);  // the lit item's sub-menu opens again
  EXPECT_EQ(menu.OpenLevels(), 2);
  headless::Key(again, kVkLeft);
  for (int vk : {kVkUp, kVkReturn}) headless::Key(again, vk);
  EXPECT_FALSE(menu.IsOpen());
  GuiManualLoop().RunFor(1);
  EXPECT_EQ(chosen, (std::vector<std::u16string>{u"S2", u"Alpha"}));
}
