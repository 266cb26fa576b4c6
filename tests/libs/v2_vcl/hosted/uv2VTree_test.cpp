// The layouts' owner-drawn lists and icon grids: how each differs from the
// scene framework's list it hosts (columns and their limit, the hot row's
// top, no leave event, hints, a cell that fails to draw), and the id list's
// selection among many rows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lsan_fonts.h"  // the lists lay out their text with pango
#include "uv2VTree.h"
#include "v2_ctl_fixture.h"
#include "v2_log_monitor.h"

namespace {

using plat::MouseButton;

// Drives the owner-drawn list and grid controls through a real form with injected mouse input,
// then compares what they report and paint with expected text and pixels. Event handlers append
// one string per event to the shared log, so a single vector comparison checks arguments, order
// and the absence of extra events. Painting happens when the loop's pending work runs, so a test
// must call Draw before it reads a pixel or counts draw calls. The grid fixture builds on the list
// fixture and fills either grid class with the same 13 items.
class V2ListsTest : public v2ctl::Fixture {
 protected:
  void Draw() { plat::GuiLoop().ProcessPending(); }
  // Reads the window's surface as it stands, row first and then column, so x and y are window
  // coordinates and not those of a control.
  std::uint32_t Screen(int x, int y) { return Win().Surface().Row(y)[x]; }
  std::vector<std::string> log;
};

std::string S(const UnicodeString& s) { return plat::ToUtf8(s); }

// ---- list with columns -------------------------------------------------------------------------

TEST_F(V2ListsTest, ListViewColumnsClampToCaptionAndTwentySubItems) {
  auto* lv = Make<Tv2VTListView>({0, 0, 300, 200});
  EXPECT_EQ(lv->ColumnCount(), 6) << "six at creation";
  const struct {
    // The range is 0 to 21, the caption plus 20 sub-items. The last case asks for 3 after the
    // count fell to 0, so the columns must come back with their width of 80.
    int ask, got;
  } cases[] = {{21, 21}, {22, 21}, {1000, 21}, {0, 0}, {-3, 0}, {3, 3}};
  for (const auto& c : cases) {
    lv->SetColumnCount(c.ask);
    EXPECT_EQ(lv->ColumnCount(), c.got) << c.ask;
    EXPECT_EQ(lv->Obj().Tree().ColumnCount(), c.got) << c.ask;
    // With no columns there is no last column, and the index got - 1 would be -1.
    if (c.got) {
      EXPECT_EQ(lv->Obj().Tree().ColumnWidth(c.got - 1), 80);
    }
  }
}

TEST_F(V2ListsTest, ListViewDrawsCaptionAndSubItemsPerColumn) {
  auto* lv = Make<Tv2VTListView>({0, 0, 300, 200});
  lv->SetColumnCount(21);
  lv->Add(7, u"甲", 30, TvSameID::Refuse);
  lv->Add(8, u"乙", 30, TvSameID::Refuse);
  // ID 7 is already there and Refuse turns the second row away, so the count stays 2 and row 0
  // keeps its first caption.
  lv->Add(7, u"again", 30, TvSameID::Refuse);
  ASSERT_EQ(lv->RowCount(), 2);
  lv->Item(1)->SubItems[0] = u"s0";
  lv->Item(1)->SubItems[19] = u"s19";
  std::vector<std::string> drawn;
  lv->OnDrawItem3 = [&](Tv2VTListView*, const Tv2VTPaintInfo& info) {
    // Column 0 is the caption and column n shows SubItems[n - 1], so column 20 reads SubItems[19],
    // the last one.
    const std::string text = info.Column == 0 ? S(info.Data->Caption) : S(info.Data->SubItems[info.Column - 1]);
    drawn.push_back(std::to_string(info.Data->ID) + ":" + std::to_string(info.Column) + "=" + text +
                    (info.IsSel ? " sel" : ""));
    EXPECT_EQ(info.Buffer->Height, 30);
  };
  lv->SetSelected_ID(8);
  Draw();
  // 300 pixels show columns 0 to 3 of each row
  const std::vector<std::string> want{"7:0=甲", "7:1=",       "7:2=",       "7:3=",
                                      "8:0=乙 sel", "8:1=s0 sel", "8:2= sel", "8:3= sel"};
  EXPECT_EQ(drawn, want);
  // the last sub-item shows in column 20
  lv->Obj().Tree().SetColumns({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 80});
  drawn.clear();
  lv->Obj().Tree().InvalidateAll();
  Draw();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "8:20=s19 sel"), drawn.end());

  // without the event: the back or selection colour and the texts
  lv->OnDrawItem3 = nullptr;
  lv->SetColor_Back(u"#102030FF");
  lv->SetColor_Sel(u"#405060FF");
  lv->SetColumnCount(2);
  Draw();
  // Rows are 30 high and columns 80 wide: (70,25) is row 0, column 0, not selected, and (150,55)
  // is row 1, column 1, selected. The colour strings end with alpha while the surface value begins
  // with it, so #102030FF reads back as 0xFF102030.
  EXPECT_EQ(Screen(70, 25), 0xFF102030u);
  EXPECT_EQ(Screen(150, 55), 0xFF405060u);
}

TEST_F(V2ListsTest, ListViewEventsGiveTheRowTopAndNoLeave) {
  auto* lv = Make<Tv2VTListView>({20, 10, 220, 210});
  // Odd rows are 44 high and even ones 48, so the tops are 0, 44 and 92. Unequal heights make a
  // wrong row top show up in the numbers.
  for (int i = 1; i <= 3; ++i) lv->Add(100 + i, u"r", i % 2 ? 44 : 48, TvSameID::Refuse);
  lv->OnListMouseDown = [&](Tv2VTListView*, int index, int id, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("down " + std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(int(b)) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  };
  lv->OnListMouseMove = [&](Tv2VTListView*, int index, int id, TShiftState, int x, int y) {
    log.push_back("move " + std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  lv->OnListHotItemChanged = [&](Tv2VTListView*, int id, int top) {
    log.push_back("hot " + std::to_string(id) + " " + std::to_string(top));
  };
  // Moves report y within the row: list y 50 lies in row 1, and 50 - 44 = 6. The hot event gives
  // that row's top, 44. The press further down reports y in the list instead, so 60 stays 60.
  Move(20 + 30, 10 + 50);
  Move(20 + 5, 10 + 100);
  // Leaving adds nothing to the log, and neither does the later press on row 1 as a hot change.
  plat::headless::Leave(Win());
  Down(20 + 40, 10 + 60);
  Up(20 + 40, 10 + 60);
  const std::vector<std::string> want{"move 1 102 30,6", "hot 102 44", "move 2 103 5,8", "hot 103 92",
                                      "down 1 102 0 40,60"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(lv->GetSelected_ID(), 102);
}

TEST_F(V2ListsTest, ListViewRemoveAndClearForgetTheirRows) {
  auto* lv = Make<Tv2VTListView>({0, 0, 300, 200});
  for (int i = 1; i <= 4; ++i) lv->Add(i, u"r", 30, TvSameID::Refuse);
  lv->Item(2)->SubItems[0] = u"three";
  lv->SetSelected_ID(3);
  // The row to be removed is both hot and selected, so Remove has to drop the hot index and the
  // selected index together.
  Move(5, 75);  // row 2 hot
  lv->Remove(3);
  EXPECT_EQ(lv->GetSelected_Index(), -1);
  EXPECT_EQ(lv->GetSelected_ID(), 3) << "the id stays";
  EXPECT_EQ(lv->Obj().HotIndex(), -1);
  ASSERT_NE(lv->Item(2), nullptr);
  // The row with ID 4 moves up from index 3 to 2 and must bring its own empty sub-items, not
  // inherit the text "three" from that position.
  EXPECT_EQ(lv->Item(2)->ID, 4);
  EXPECT_EQ(lv->Item(2)->SubItems[0], u"") << "the removed row's sub-items went with it";
  Draw();
  lv->Insert(0, 9, u"front", 30);
  EXPECT_EQ(lv->Item(0)->Caption, u"front");
  lv->Clear();
  EXPECT_EQ(lv->RowCount(), 0);
  EXPECT_EQ(lv->Item(0), nullptr);
  // Painting an emptied list checks that no drawing step still relies on a row that is gone.
  Draw();
}

// ---- id list -----------------------------------------------------------------------------------

TEST_F(V2ListsTest, ListSelectsAmongTenThousandMixedRowsAndPopsUpItsMenu) {
  auto* l = Make<Tv2List>({10, 10, 210, 210});
  // Every third row is 48 high, so three rows take 44 + 44 + 48 = 136 pixels. ID 6000 has 5999
  // rows above it: 1999 * 136 + 2 * 44 = 271952 pixels, far below the first view.
  for (int i = 1; i <= 10000; ++i) l->Obj().Add(i, u"u", i % 3 ? 44 : 48, TvSameID::Refuse);
  l->Obj().SetSelected_ID(6000);
  const int index = l->Obj().GetSelected_Index();
  ASSERT_EQ(index, 5999);
  const plat::Rect r = l->Obj().Tree().RowRect(index);
  // RowRect answers in view coordinates after the selection has scrolled. One pixel of tolerance
  // covers the halving of heights.
  EXPECT_LE(std::abs((r.Top + r.Bottom) / 2 - 100), 1) << "centred in the 200-pixel view";
  std::vector<Tv2PaintInfo> painted;
  l->Obj().OnDrawItem3 = [&](TvgVclVirtualTree*, const Tv2PaintInfo& info) { painted.push_back(info); };
  Draw();
  // Rows are at least 44 high, so 200 pixels can touch six at most: four whole ones and a part at
  // each end.
  EXPECT_LE(painted.size(), 6u) << "only the rows in view are drawn";
  bool sel = false;
  for (const auto& p : painted) sel = sel || (p.ID == 6000 && p.IsSel);
  EXPECT_TRUE(sel);
  int popups = 0;
  l->Obj().PopupMenu = [&](int, int) { ++popups; };
  // Window y 110 is list y 100, the middle of the centred row. The press and release together must
  // open the menu once, not twice.
  Down(50, 110, MouseButton::Right);
  Up(50, 110, MouseButton::Right);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(l->Color_Back(), u"#FFFFFFFF");
  l->SetColor_Sel(u"#00FF00FF");
  EXPECT_EQ(l->Obj().GetColor_Sel(), u"#00FF00FF");
}

// ---- icon grids --------------------------------------------------------------------------------

class V2GridTest : public V2ListsTest {
 protected:
  // A template, because the two grid classes are hooked in the same way. Item 3 gets an empty hint
  // on purpose, since the classes differ in what they do with it.
  template <class T>
  void Hook(T* g) {
    g->OnV2Hot = [this](Tv2CustIconView*, int id, int tag, const UnicodeString& t) {
      log.push_back("hot " + std::to_string(id) + " " + std::to_string(tag) + " " + S(t));
    };
    g->OnV2Click = [this](Tv2CustIconView*, int id, int, const UnicodeString&) {
      log.push_back("click " + std::to_string(id));
    };
    g->OnV2MouseDown = [this](Tv2CustIconView*, TMouseButton, TShiftState, int x, int y, int id, int,
                              const UnicodeString&, const UnicodeString& hint) {
      log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(id) + " " + S(hint));
    };
    // 13 items: three rows of six, the last with one item
    for (int i = 1; i <= 13; ++i)
      g->Add(i, i * 10, u"t" + plat::FromUtf8(std::to_string(i)),
             TvItemHint(i == 3 ? UnicodeString() : u"h" + plat::FromUtf8(std::to_string(i))));
  }
};

TEST_F(V2GridTest, IconViewForgetsItsHotItemOnLeavingAndHints) {
  auto* g = Make<Tv2VTIconView>({0, 0, 480, 200});
  EXPECT_EQ(g->ColumnCount(), 6);
  EXPECT_EQ(g->ItemWidth(), 80);
  EXPECT_EQ(g->ItemHeight(), 55);
  Hook(g);
  // Cells are 80 by 55 in six columns, so a point maps to ID row * 6 + column + 1. For (90,10)
  // that is 0 * 6 + 1 + 1 = 2, and for (90,70) it is 1 * 6 + 1 + 1 = 8.
  Move(90, 10);  // row 0, column 1: item 2
  EXPECT_EQ(v2HintWindow().d2Hint(), u"h2") << "the hot item's hint";
  plat::headless::Leave(Win());
  Move(90, 10);  // back on the same cell: hot again
  Move(170, 10);  // item 3 has no hint: the hint window keeps the last
  EXPECT_EQ(v2HintWindow().d2Hint(), u"h2");
  Click(90, 70);  // row 1, column 1: item 8 (a press without a move: no hot change)
  // Slot 2 * 6 + 1 = 13 counts from zero and lies past the last item's slot 12, so the hot item
  // becomes ID 0 with tag 0 and no text.
  Move(100, 120);  // row 2, column 1: an empty slot
  const std::vector<std::string> want{"hot 2 20 t2", "hot 0 0 ",    "hot 2 20 t2", "hot 3 30 t3",
                                      "down 90,70 8 h8", "click 8", "hot 0 0 "};
  EXPECT_EQ(log, want);
}

TEST_F(V2GridTest, TreeViewHintsEveryChangeAndIgnoresLeaving) {
  auto* g = Make<Tv2VirtualTreeView>({0, 0, 480, 200});
  Hook(g);
  Move(90, 10);
  EXPECT_EQ(v2HintWindow().d2Hint(), u"h2");
  plat::headless::Leave(Win());
  Move(90, 10);  // the hot item stayed: nothing new
  Move(170, 10);
  EXPECT_EQ(v2HintWindow().d2Hint(), u"") << "an item without a hint empties the hint";
  EXPECT_EQ(log, (std::vector<std::string>{"hot 2 20 t2", "hot 3 30 t3"}));
}

TEST_F(V2GridTest, DrawEventsAndAFailingCell) {
  TLogMonitor monitor;
  ASSERT_TRUE(monitor.Opened());
  auto* g = Make<Tv2VTIconView>({0, 0, 480, 200});
  g->SetName("grid");
  Hook(g);
  std::vector<std::string> cells;
  g->OnV2DrawItem = [&](Tv2VTIconView*, int id, int tag, const UnicodeString& t, bool sel, bool hot,
                        plat::TBitmap32& buf, const plat::Rect& r) {
    cells.push_back(std::to_string(id) + " " + std::to_string(tag) + " " + S(t) + (sel ? " sel" : "") +
                    (hot ? " hot" : "") + " " + std::to_string(r.Left) + "," + std::to_string(r.Top));
    // Throws before the cell is filled, so no green from this handler can reach item 8.
    if (id == 8) throw std::runtime_error("broken face");
    buf.Clear(0xFF00FF00u);
  };
  Move(10, 10);  // item 1 hot
  Click(90, 70);  // item 8 selected
  // Drops whatever was drawn during the mouse input, so that the count below covers one paint.
  cells.clear();
  Draw();
  ASSERT_EQ(cells.size(), 15u) << "the sixth column lies beyond the form's right edge";
  EXPECT_EQ(cells[0], "1 10 t1 hot 0,0");
  // Five visible columns by three rows make 15 calls in row order. Item 8 is row 1, column 1,
  // hence call 1 * 5 + 1 = 6, and the empty slot below it is call 11.
  EXPECT_EQ(cells[6], "8 80 t8 sel 80,55");
  EXPECT_EQ(cells[11], "0 0  80,110") << "slots after the last item";
  EXPECT_EQ(Screen(10, 10), 0xFF00FF00u);
  // the failing cell: no message box, a log line and the plain selected cell
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Screen(150, 100), 0xFFCCCCCCu);
  // The line names the failing row by the zero-based index of its first item: row 1 of six columns
  // starts at 6, although the failing item's ID is 8.
  EXPECT_TRUE(monitor.WaitFor("icon grid: row from item 6: broken face"));

  // the tree view's event has no hot flag
  auto* t = Make<Tv2VirtualTreeView>({0, 200, 480, 300});
  t->Add(5, 1, u"x", TvItemHint(u""));
  int calls = 0;
  // Counts calls for ID 5 alone, so empty slots drawn in the same paint do not disturb the result.
  t->OnV2DrawItem = [&](Tv2VirtualTreeView*, int id, int, const UnicodeString&, bool, plat::TBitmap32&,
                        const plat::Rect&) { calls += id == 5; };
  Draw();
  EXPECT_EQ(calls, 1);
}

}  // namespace
