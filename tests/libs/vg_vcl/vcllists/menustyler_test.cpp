// The menu styler on a popup menu: the measure table, the hooks on two
// levels only, and pictures of open menus probed pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "menus.h"
#include "text.h"
#include "vg_menustyler.h"

using namespace plat;

namespace {

Font32 Song9() {
  Font32 f;
  f.Name = u"新宋体";
  f.Size = 9;
  return f;
}

// Whether any pixel of the box differs from the colour.
bool InkIn(const TBitmap32& pic, const Rect& box, std::uint32_t background) {
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x)
      if (pic.Row(y)[x] != background) return true;
  return false;
}

// The darkest of the box's pixels, as a grey level (the lowest channel).
int DarkestGrey(const TBitmap32& pic, const Rect& box) {
  int darkest = 255;
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) {
      const std::uint32_t p = pic.Row(y)[x];
      darkest = std::min({darkest, int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
    }
  return darkest;
}

class StylerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    open = menu.Items().Add(u"打开文件");
    open->Name = u"N_Open";
    check = menu.Items().Add(u"静音");
    check->Checked = true;
    radio = menu.Items().Add(u"公聊");
    radio->Checked = true;
    radio->RadioItem = true;
    line = menu.Items().Add(u"-");
    off = menu.Items().Add(u"禁用的项目");
    off->Enabled = false;
    sub = menu.Items().Add(u"更多");  // unnamed parent of a submenu
    subA = sub->Add(u"甲");
    subB = sub->Add(u"乙");
    third = subA->Add(u"第三层");
    styler.SetPopMenu(menu, false);
  }
  PopupMenu menu;
  TV5Menu styler;
  MenuItem *open, *check, *radio, *line, *off, *sub, *subA, *subB, *third;
};

}  // namespace

TEST(MenuColours, VclOrderIsBlueGreenRed) {
  EXPECT_EQ(VclColorToArgb(0xF0CAA6), 0xFFA6CAF0u);
  EXPECT_EQ(VclColorToArgb(0xDCCEB7), 0xFFB7CEDCu);
}

TEST_F(StylerTest, MeasureTable) {
  EXPECT_FALSE(menu.AutoHotkeys);
  EXPECT_TRUE(menu.OwnerDraw);
  int widest = 0;
  for (int i = 0; i < menu.Items().Count(); ++i)
    widest = std::max(widest, MeasureText(Song9(), menu.Items().Items(i)->Caption).Width);
  ASSERT_GT(widest, 30);
  struct Case {
    MenuItem* item;
    int width, height;
  };
  for (const Case c : {Case{open, 30 + widest, 20}, Case{line, 30 + widest, 3}, Case{off, 30 + widest, 20},
                       Case{subA, 60, 20} /* narrow siblings: 30 + 30 */}) {
    int w = 0, h = 0;
    styler.MeasureItem(c.item, w, h);
    EXPECT_EQ(w, c.width) << ToUtf8(c.item->Caption);
    EXPECT_EQ(h, c.height);
  }
  // through the menu: every shown item of a level gets the same width
  menu.Popup(100, 100);
  const std::vector<Rect> rects = menu.LevelRects(0);
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[3].Height(), 3);
  EXPECT_EQ(rects[5].Right, 30 + widest);
}

TEST_F(StylerTest, HooksReachTwoLevelsAndLaterItemsDrawPlain) {
  EXPECT_TRUE(open->OnAdvancedDrawItem && subA->OnMeasureItem);
  EXPECT_FALSE(third->OnAdvancedDrawItem) << "a third level is not hooked";
  MenuItem* late = menu.Items().Add(u"后加");
  EXPECT_FALSE(late->OnAdvancedDrawItem);
  styler.SetPopMenu(menu, false);
  EXPECT_TRUE(late->OnAdvancedDrawItem);
}

TEST_F(StylerTest, PictureProbes) {
  menu.Popup(10, 10);
  menu.Hover(0, 0);  // the first item selected
  const TBitmap32 pic = menu.LevelPicture(0);
  const std::vector<Rect> r = menu.LevelRects(0);
  ASSERT_FALSE(pic.Empty());
  const std::uint32_t column = 0xFFA6CAF0u, white = 0xFFFFFFFFu;
  // an unselected row: the column, then white from x 24
  const Rect checkRow = r[1];
  EXPECT_EQ(pic.Row(checkRow.Top + 1)[0], column);
  EXPECT_EQ(pic.Row(checkRow.Top + 1)[23], column);
  EXPECT_EQ(pic.Row(checkRow.Top + 1)[24], white);
  // check marks from x 5, in the column; the caption from x 26
  EXPECT_TRUE(InkIn(pic, {5, checkRow.Top + 3, 17, checkRow.Bottom}, column)) << "√";
  EXPECT_FALSE(InkIn(pic, {0, checkRow.Top, 5, checkRow.Bottom}, column));
  EXPECT_TRUE(InkIn(pic, {5, r[2].Top + 3, 17, r[2].Bottom}, column)) << "●";
  EXPECT_FALSE(InkIn(pic, {0, r[4].Top, 24, r[4].Bottom}, column)) << "no mark unchecked";
  EXPECT_FALSE(InkIn(pic, {24, checkRow.Top, 26, checkRow.Bottom}, white));
  EXPECT_TRUE(InkIn(pic, {26, checkRow.Top + 4, checkRow.Right, checkRow.Bottom}, white));
  // the separator: grey from x 26, one pixel in from top and bottom
  EXPECT_EQ(pic.Row(r[3].Top + 1)[26], 0xFF7F7F7Fu);
  EXPECT_EQ(pic.Row(r[3].Top + 1)[25], white);
  EXPECT_EQ(pic.Row(r[3].Top)[30], white);
  // the selected row: a frame inset by 1 in the desktop colour, filled
  const Rect sel = r[0];
  EXPECT_EQ(pic.Row(sel.Top)[10], column) << "outside the inset";
  EXPECT_EQ(pic.Row(sel.Top + 1)[10], syscolor::Desktop);
  EXPECT_EQ(pic.Row(sel.Top + 5)[1], syscolor::Desktop);
  EXPECT_EQ(pic.Row(sel.Top + 5)[3], syscolor::GradientActiveCaption);
  // text is blended: its darkest pixel comes near the ink, never beyond it
  EXPECT_EQ(DarkestGrey(pic, {26, r[4].Top, r[4].Right, r[4].Bottom}) / 8, 0xB4 / 8) << "disabled: active border";
  EXPECT_LT(DarkestGrey(pic, {26, checkRow.Top, checkRow.Right, checkRow.Bottom}), 0x50) << "enabled: black";
}

TEST_F(StylerTest, ThirdLevelDrawsTheDefaultAndTheFlatFrame) {
  menu.Popup(10, 10);
  menu.Hover(0, 5);  // 更多
  menu.Hover(1, 0);  // 甲
  ASSERT_EQ(menu.OpenLevels(), 3);
  const TBitmap32 third = menu.LevelPicture(2);
  EXPECT_EQ(third.Row(10)[2], syscolor::Menu) << "no styler column on the third level";
  const TBitmap32 second = menu.LevelPicture(1);
  EXPECT_EQ(second.Row(30)[2], 0xFFA6CAF0u) << "second level styled";

  styler.SetPopMenu(menu, true);
  const TBitmap32 flat = menu.LevelPicture(0);
  const int w = flat.Width, h = flat.Height;
  EXPECT_EQ(flat.Row(1)[0], VclColorToArgb(0x3C3C3C)) << "outer frame, from y 1";
  EXPECT_EQ(flat.Row(2)[1], 0xFFFFFFFFu) << "white inner frame";
  EXPECT_EQ(flat.Row(h - 1)[5], VclColorToArgb(0xAAAAAA)) << "bottom line";
  EXPECT_EQ(flat.Row(5)[w - 1], VclColorToArgb(0xAAAAAA)) << "right line";
  EXPECT_EQ(flat.Row(0)[5], VclColorToArgb(0xAAAAAA)) << "top line";
}

TEST_F(StylerTest, ChoosingPostsTheClick) {
  int clicks = 0;
  open->OnClick = [&](MenuItem*) { ++clicks; };
  menu.Popup(10, 10);
  EXPECT_FALSE(menu.Choose(off)) << "disabled";
  EXPECT_FALSE(menu.Choose(line));
  EXPECT_FALSE(menu.Choose(sub)) << "it has children";
  EXPECT_TRUE(menu.Choose(open));
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(clicks, 0) << "later, from the loop";
  GuiLoop().ProcessPending();
  EXPECT_EQ(clicks, 1);
}
