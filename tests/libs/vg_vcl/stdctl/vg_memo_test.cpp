// The memo on a headless window: lines and text, Enter, word wrap to the
// content width, Up and Down by shown line, insertion at the caret while
// another control has the focus, scrolling, and what it draws.
#include "vg_memo.h"

#include <string>

#include "lsan_fonts.h"
#include "stdctl_fixture.h"
#include "vg_buttons.h"
#include "vg_track.h"

namespace {

class MemoTest : public StdCtlTest {
 protected:
  TvgMemo* MakeMemo(Single w = 200, Single h = 100) {
    memo = Add<TvgMemo>(10, 10, w, h);
    memo->OnChange = [this](TvgObject*) { ++changes; };
    memo->SetFocus();
    Settle();
    return memo;
  }
  TvgMemo* memo = nullptr;
  int changes = 0;
};

TEST_F(MemoTest, EnterBreaksLinesAndLinesFollowTheText) {
  MakeMemo();
  Type("ab");
  Key(plat::kVkReturn);
  Type("cd");
  EXPECT_EQ(memo->Text(), u"ab\ncd");
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), u"cd");
  EXPECT_EQ(changes, 5);
  // Lines changed by code change the text.
  memo->Lines()->Add(u"ef");
  EXPECT_EQ(memo->Text(), u"ab\ncd\nef");
  EXPECT_EQ(changes, 6);
  // A pasted text keeps its line breaks, whatever their kind.
  plat::SetClipboardText(u"1\r\n2\r3");
  Key(plat::kVkEnd, plat::kModCtrl);
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  plat::headless::Char(Win(), 22);
  EXPECT_EQ(memo->Text(), u"ab\ncd\nef1\n2\n3");
  EXPECT_EQ(memo->Lines()->Count(), 5);
}

TEST_F(MemoTest, WordWrapAndUpDownByShownLine) {
  MakeMemo(120, 200);
  memo->SetText(u"one two three four five six seven eight nine ten");
  const auto& lines = memo->ShownLines();
  ASSERT_GT(lines.size(), 2u);
  // Every shown line breaks after a space and fits.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(memo->Text()[lines[i].End - 1], u' ');
    EXPECT_EQ(lines[i].End, lines[i + 1].Start);
  }
  // Up and Down move by shown line and keep the column.
  memo->SetSelStart(1);  // after "o"
  Key(plat::kVkDown);
  EXPECT_EQ(memo->LineOf(static_cast<std::size_t>(memo->SelStart())), 1);
  EXPECT_LE(static_cast<std::size_t>(memo->SelStart()) - lines[1].Start, 2u);
  Key(plat::kVkDown);
  EXPECT_EQ(memo->LineOf(static_cast<std::size_t>(memo->SelStart())), 2);
  Key(plat::kVkUp);
  Key(plat::kVkUp);
  EXPECT_EQ(memo->SelStart(), 1);
  Key(plat::kVkUp);  // above the first line: the start
  EXPECT_EQ(memo->SelStart(), 0);
  // A word longer than the line breaks inside it.
  memo->SetText(u"中文中文中文中文中文中文中文中文中文中文中文中文");
  EXPECT_GT(memo->ShownLines().size(), 1u);
  // Without word wrap one line stays one line.
  memo->SetWordWrap(false);
  EXPECT_EQ(memo->ShownLines().size(), 1u);
}

TEST_F(MemoTest, InsertsAtTheCaretWhileAButtonHasTheFocus) {
  MakeMemo();
  Type("hello world");
  Key(plat::kVkLeft);
  Key(plat::kVkLeft);
  Key(plat::kVkLeft);
  Key(plat::kVkLeft);
  Key(plat::kVkLeft);  // before "world"
  auto* link = Add<TvgButton>(10, 150, 80, 24);
  link->OnClick = [this](TvgObject*) { memo->SetSelText(u"[RoomLink]"); };
  Click(40, 160);
  EXPECT_TRUE(link->IsFocused());
  Click(40, 160);
  EXPECT_EQ(memo->Text(), u"hello [RoomLink][RoomLink]world");
}

TEST_F(MemoTest, ScrollsToTheCaretAndByWheel) {
  MakeMemo(200, 60);
  for (int i = 0; i < 20; ++i) {
    Type("line");
    Key(plat::kVkReturn);
  }
  Settle();
  EXPECT_GT(memo->ScrollOffset(), 0);  // the caret's line is in view
  EXPECT_TRUE(memo->VScrollBar()->Visible());
  ASSERT_NE(memo->Caret(), nullptr);
  const TvgRect area = memo->ContentRect();
  EXPECT_GE(memo->Caret()->Position()->Y(), area.Top - 0.1);
  EXPECT_LE(memo->Caret()->Position()->Y() + memo->Caret()->Height(), area.Bottom + 0.1);
  plat::headless::MouseMove(Win(), 60, 30);
  plat::headless::Wheel(Win(), 120 * 50, 60, 30);
  EXPECT_FLOAT_EQ(memo->ScrollOffset(), 0);
  // A click on the first shown line puts the caret there.
  Click(14, 16);
  EXPECT_EQ(memo->LineOf(static_cast<std::size_t>(memo->SelStart())), 0);
}

TEST_F(MemoTest, DrawsItsLines) {
  MakeMemo();
  auto dark = [this](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 14; x < 190; ++x)
        if ((Pixel(x, y) & 0xFF) < 0x80) ++n;
    return n;
  };
  const int line2 = 10 + 2 + 20;  // below the first line
  const int before = dark(line2, line2 + 12);
  Type("first");
  Key(plat::kVkReturn);
  Type("second");
  Settle();
  EXPECT_GT(dark(line2, line2 + 12), before + 10);
}

}  // namespace
