// The owner-drawn id list and icon grid on a headless form, and the virtual
// tree beneath them: rows of mixed heights found by y and id, only the rows
// in view drawn, scrolling, and the lists' event sequences, flags and edge
// cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "text.h"
#include "vg_vcltree.h"
#include "vtree.h"

using namespace plat;

namespace {

std::string U8(const UnicodeString& s) { return ToUtf8(s); }

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    form.SetBounds(0, 0, 400, 300);
    form.Show(Activation::NoActivate);
  }
  void Paint() { GuiLoop().ProcessPending(); }
  Window& Win() { return form.GetWindow(); }
  Form form;
  std::vector<std::string> log;
};

// ---- the tree --------------------------------------------------------------------------------

TEST_F(ListsTest, TreeFindsRowsByYAcrossMixedHeights) {
  VirtualTree tree;
  tree.SetBounds(0, 0, 200, 100);
  tree.SetParent(&form);
  for (int i = 0; i < 10; ++i) {
    auto r = std::make_unique<TreeRow>();
    r->Height = i % 2 ? 48 : 44;
    tree.Add(std::move(r));
  }
  EXPECT_EQ(tree.TotalHeight(), 5 * 44 + 5 * 48);
  EXPECT_EQ(tree.RowTop(3), 44 + 48 + 44);
  struct Case {
    int y, row;
  };
  for (const Case c : {Case{0, 0}, Case{43, 0}, Case{44, 1}, Case{91, 1}, Case{92, 2}, Case{99, 2}}) {
    EXPECT_EQ(tree.HitTest(10, c.y).Row, c.row) << c.y;
  }
  EXPECT_EQ(tree.HitTest(tree.RowWidth(), 10).Row, -1) << "on the scroll bar";
  tree.SetTopY(100);
  EXPECT_EQ(tree.HitTest(10, 0).Row, 2);  // content y 100
  EXPECT_EQ(tree.RowRect(2).Top, 92 - 100);
  tree.SetTopY(1 << 20);  // clamped to the last page
  EXPECT_EQ(tree.TopY(), tree.TotalHeight() - 100);
  EXPECT_EQ(tree.HitTest(10, 99).Row, 9);

  // removing and inserting renumbers and moves what follows
  tree.Remove(tree.Row(0));
  EXPECT_EQ(tree.RowCount(), 9);
  EXPECT_EQ(tree.Row(0)->Index(), 0);
  EXPECT_EQ(tree.Row(0)->Height, 48);
  EXPECT_EQ(tree.RowTop(1), 48);
}

// Rows are numbered again only when asked after others came or went: every
// way of asking (a row's index, its place by index, its top, removal, a
// height change) still gives the place the row has now, checked against a
// plain list now and then along a long mixed run.
TEST_F(ListsTest, TreeIndexesAndHeightsFollowEveryChange) {
  VirtualTree tree;
  tree.SetBounds(0, 0, 200, 100);
  tree.SetParent(&form);
  std::vector<TreeRow*> model;
  std::uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  auto check = [&](int step) {
    ASSERT_EQ(tree.RowCount(), int(model.size())) << step;
    std::int64_t total = 0;
    // ask in a scattered order first, then check every place
    for (int k = 0; k < 5 && !model.empty(); ++k) {
      const int i = next(int(model.size()));
      ASSERT_EQ(model[std::size_t(i)]->Index(), i) << step;
    }
    for (int i = 0; i < int(model.size()); ++i) {
      ASSERT_EQ(tree.Row(i), model[std::size_t(i)]) << step;
      ASSERT_EQ(tree.IndexOf(model[std::size_t(i)]), i) << step;
      ASSERT_EQ(tree.RowTop(i), total) << step;
      total += model[std::size_t(i)]->Height;
    }
    ASSERT_EQ(tree.TotalHeight(), total) << step;
  };
  for (int step = 0; step < 600; ++step) {
    const int op = model.empty() ? 0 : next(10);
    if (op < 4) {  // insert anywhere, at the end most often
      auto r = std::make_unique<TreeRow>();
      r->Height = 10 + next(40);
      const int at = op == 0 ? int(model.size()) : next(int(model.size()) + 1);
      model.insert(model.begin() + at, tree.Insert(at, std::move(r)));
    } else if (op < 7) {  // remove one, from either end or the middle
      const int at = op == 4 ? 0 : op == 5 ? int(model.size()) - 1 : next(int(model.size()));
      tree.Remove(model[std::size_t(at)]);
      model.erase(model.begin() + at);
    } else if (op < 9) {
      TreeRow* r = model[std::size_t(next(int(model.size())))];
      tree.SetRowHeight(r, 5 + next(60));
    } else {
      // several removals in a row, last to first, as users leave
      for (int k = 0; k < 3 && !model.empty(); ++k) {
        const int at = int(model.size()) - 1 - next(std::min<int>(int(model.size()), 4));
        tree.Remove(model[std::size_t(at)]);
        model.erase(model.begin() + at);
      }
    }
    // several changes may come between two looks
    if (next(3) == 0) check(step);
  }
  check(600);
  TreeRow outside;
  EXPECT_EQ(outside.Index(), -1);
  EXPECT_EQ(tree.IndexOf(&outside), -1);
  tree.Remove(&outside);  // not the tree's: nothing happens
  EXPECT_EQ(tree.RowCount(), int(model.size()));
  tree.Clear();
  EXPECT_EQ(tree.TotalHeight(), 0);
}

TEST_F(ListsTest, TreeDrawsOnlyTheRowsInViewAndTheWheelScrolls) {
  VirtualTree tree;
  tree.SetBounds(10, 10, 200, 100);
  tree.SetParent(&form);
  std::vector<int> drawn;
  tree.OnDrawCell = [&](VirtualTree*, TreeRow* r, int column, const Rect&, TBitmap32& b) {
    drawn.push_back(r->Index());
    EXPECT_EQ(column, -1);
    b.Clear(0xFF000000u | std::uint32_t(r->Index()));
  };
  for (int i = 0; i < 1000; ++i) {
    auto r = std::make_unique<TreeRow>();
    r->Height = 20;
    tree.Add(std::move(r));
  }
  Paint();
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Win().Surface().Row(10 + 25)[50], 0xFF000001u) << "row 1 copied onto the form's picture";
  drawn.clear();
  headless::Wheel(Win(), -120, 50, 50);  // one notch down
  Paint();
  EXPECT_EQ(tree.TopY(), VirtualTree::kWheelStep);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), VirtualTree::kWheelStep / 20);
  EXPECT_LE(drawn.size(), 6u);
  // a click on the scroll bar's track pages down
  headless::Click(Win(), 10 + 200 - 5, 10 + 95);
  EXPECT_EQ(tree.TopY(), VirtualTree::kWheelStep + 100);
}

// ---- the id list -------------------------------------------------------------------------------

class IdListTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    list.SetBounds(20, 10, 200, 200);
    list.SetParent(&form);
    list.OnListMouseDown = [this](TvgVclVirtualTree*, int index, int id, TMouseButton b, TShiftState s, int x,
                                  int y) {
      log.push_back("down " + std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(int(b)) +
                    (s.Has(ssShift) ? " shift " : " ") + std::to_string(x) + "," + std::to_string(y));
    };
    list.OnListMouseMove = [this](TvgVclVirtualTree*, int index, int id, TShiftState, int x, int y) {
      log.push_back("move " + std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(x) + "," +
                    std::to_string(y));
    };
    list.OnListHotItemChanged = [this](TvgVclVirtualTree*, int id, const Rect& r) {
      log.push_back("hot " + std::to_string(id) + " " + std::to_string(r.Top) + "-" + std::to_string(r.Bottom));
    };
    list.OnV2MouseLeave = [this](TvgVclVirtualTree*) { log.push_back("leave"); };
  }
  void AddUsers(int n) {
    for (int i = 1; i <= n; ++i) list.Add(100 + i, u"u" + FromUtf8(std::to_string(i)), i % 2 ? 44 : 48, TvSameID::Refuse);
  }
  TvgVclVirtualTree list;
};

TEST_F(IdListTest, AddInsertFindAndDuplicates) {
  AddUsers(3);  // ids 101..103
  list.Add(102, u"again", 44, TvSameID::Refuse);
  EXPECT_EQ(list.RowCount(), 3) << "an existing id is refused";
  list.Add(102, u"second", 44, TvSameID::Allow);
  EXPECT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.Find(102), 1) << "the first in order";
  list.Insert(0, 103, u"x", 44);
  EXPECT_EQ(list.RowCount(), 4) << "Insert refuses an existing id";
  list.Insert(0, 99, u"front", 44);
  EXPECT_EQ(list.RowID(0), 99);
  EXPECT_EQ(list.Find(102), 2);
  list.Insert(1000, 500, u"end", 44);  // clamped to the end
  EXPECT_EQ(list.RowID(list.RowCount() - 1), 500);
  list.Remove(102);
  EXPECT_EQ(list.Find(102), 3) << "the second row with the id remains";
  EXPECT_EQ(U8(list.RowData(3)->Str), "second");
  EXPECT_EQ(list.Find(7777), -1);
  EXPECT_EQ(list.RowID(-1), 0);
}

TEST_F(IdListTest, MouseSequencesFlagsAndLeave) {
  AddUsers(3);  // rows 0..2 at y 0, 44, 92 (heights 44, 48, 44)
  std::vector<Tv2PaintInfo> painted;
  list.OnDrawItem3 = [&](TvgVclVirtualTree*, const Tv2PaintInfo& info) { painted.push_back(info); };
  const int ox = 20, oy = 10;
  headless::MouseMove(Win(), ox + 30, oy + 50, kModShift);
  headless::MouseMove(Win(), ox + 31, oy + 52);
  headless::MouseMove(Win(), ox + 31, oy + 150);  // below the rows
  headless::MouseMove(Win(), ox + 5, oy + 5);
  headless::Leave(Win());
  const std::vector<std::string> want{"move 1 102 30,6", "hot 102 44-92", "move 1 102 31,8",
                                      "move 0 101 5,5",  "hot 101 0-44",  "hot 0 0-0",
                                      "leave"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(list.HotIndex(), 0) << "the hot row stays after leaving";

  log.clear();
  headless::MouseDown(Win(), MouseButton::Left, ox + 40, oy + 60, kModShift);
  headless::MouseUp(Win(), MouseButton::Left, ox + 40, oy + 60);
  EXPECT_EQ(log.back(), "down 1 102 0 shift 40,60");
  EXPECT_EQ(list.GetSelected_Index(), 1);
  EXPECT_EQ(list.GetSelected_ID(), 102);
  Paint();
  bool sawExpanded = false;
  for (const auto& p : painted)
    if (p.ID == 102) sawExpanded = p.IsSel && p.IsExpanded && !p.IsHot;
  EXPECT_TRUE(sawExpanded) << "the clicked row draws selected and expanded";
  EXPECT_TRUE(list.Tree().Row(1)->Selected);
  headless::Click(Win(), ox + 40, oy + 60);  // a second left click folds it again
  EXPECT_FALSE(list.Tree().Row(1)->Expanded);
  EXPECT_FALSE(list.Tree().Row(1)->Selected);

  // a right click pops the menu up at the pointer, after the event
  std::vector<std::pair<int, int>> popups;
  list.PopupMenu = [&](int x, int y) {
    log.push_back("popup");
    popups.push_back({x, y});
  };
  log.clear();
  headless::MouseDown(Win(), MouseButton::Right, ox + 10, oy + 100);
  headless::MouseUp(Win(), MouseButton::Right, ox + 10, oy + 100);
  EXPECT_EQ(log, (std::vector<std::string>{"down 2 103 1 10,100", "popup"}));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], std::make_pair(form.Left() + ox + 10, form.Top() + oy + 100));
  // a press below the rows clears the selected row, keeps the data
  headless::Click(Win(), ox + 10, oy + 190);
  EXPECT_EQ(list.GetSelected_Index(), -1);
  EXPECT_EQ(list.GetSelected_ID(), 103);
}

TEST_F(IdListTest, RemoveAndClearForgetTheRowsTheyDelete) {
  AddUsers(4);
  list.SetSelected_ID(103);
  headless::MouseMove(Win(), 20 + 5, 10 + 100);  // row 2 (id 103) hot
  ASSERT_EQ(list.HotIndex(), 2);
  list.Remove(103);
  EXPECT_EQ(list.GetSelected_Index(), -1);
  EXPECT_EQ(list.GetSelected_ID(), 103) << "the id stays as it was";
  EXPECT_EQ(list.HotIndex(), -1);
  Paint();  // draws without touching the freed row
  list.SetSelected_ID(104);
  EXPECT_EQ(list.GetSelected_Index(), 2);
  list.Clear();
  EXPECT_EQ(list.GetSelected_Index(), -1);
  EXPECT_EQ(list.GetSelected_ID(), 104);
  EXPECT_EQ(list.RowCount(), 0);
  Paint();
}

TEST_F(IdListTest, SelectedIdCentresARowAmongTenThousand) {
  AddUsers(10000);
  list.SetSelected_ID(100 + 5000);
  const int index = list.GetSelected_Index();
  ASSERT_EQ(index, 4999);
  const Rect r = list.Tree().RowRect(index);
  EXPECT_LE(std::abs((r.Top + r.Bottom) / 2 - 100), 1) << "the row's middle is the view's";
  // an id no row has clears the row, keeps the id
  list.SetSelected_ID(1);
  EXPECT_EQ(list.GetSelected_Index(), -1);
  EXPECT_EQ(list.GetSelected_ID(), 100 + 5000);
  // writing the id already held does nothing, even without its row
  list.SetSelected_ID(100 + 5000);
  EXPECT_EQ(list.GetSelected_Index(), -1);
  // the last row cannot be centred: the view stops at the end
  list.SetSelected_ID(100 + 10000);
  EXPECT_EQ(list.Tree().TopY(), list.Tree().TotalHeight() - 200);
}

TEST_F(IdListTest, FallbackDrawingAndColours) {
  list.Add(1, u"", 44, TvSameID::Refuse);
  list.Add(2, u"", 44, TvSameID::Refuse);
  list.SetColor_Back(u"#102030FF");
  list.SetColor_Sel(u"#405060FF");
  list.SetSelected_ID(2);
  Paint();
  const Bitmap32& s = Win().Surface();
  EXPECT_EQ(s.Row(10 + 20)[20 + 100], 0xFF102030u);
  EXPECT_EQ(s.Row(10 + 60)[20 + 100], 0xFF405060u);
  EXPECT_EQ(s.Row(10 + 150)[20 + 100], 0xFF102030u) << "the tree's colour below the rows";
  EXPECT_EQ(U8(list.GetColor_Back()), "#102030FF");
}

// ---- the icon grid -----------------------------------------------------------------------------

class IconGridTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    grid.SetBounds(0, 0, 400, 300);
    grid.SetParent(&form);
    grid.OnV2Hot = [this](TvgVclIconView*, int id, int tag, const UnicodeString& t) {
      log.push_back("hot " + std::to_string(id) + " " + std::to_string(tag) + " " + U8(t));
    };
    grid.OnV2Click = [this](TvgVclIconView*, int id, int, const UnicodeString&) {
      log.push_back("click " + std::to_string(id));
    };
    grid.OnV2MouseDown = [this](TvgVclIconView*, TMouseButton, TShiftState, int x, int y, int id, int, const UnicodeString&,
                                const UnicodeString& hint) {
      log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(id) + " " + U8(hint));
    };
  }
  void AddItems(int n) {
    for (int i = 1; i <= n; ++i)
      grid.Add(i, i * 10, u"t" + FromUtf8(std::to_string(i)), TvItemHint(u"h" + FromUtf8(std::to_string(i))));
  }
  TvgVclIconView grid;
};

TEST_F(IconGridTest, LayoutOfRowsAndColumns) {
  AddItems(13);
  EXPECT_EQ(grid.GetColumnCount(), 6);
  EXPECT_EQ(grid.Tree().RowCount(), 3);
  EXPECT_EQ(grid.SlotItem(2, 0).ID, 13);
  for (int c = 1; c < 6; ++c) EXPECT_EQ(grid.SlotItem(2, c).ID, 0) << c;
  EXPECT_EQ(grid.Tree().Row(0)->Height, 55);

  struct Case {
    int columns, tree, rows;
  };
  for (const Case c : {Case{0, 0, 13}, Case{1, 1, 13}, Case{20, 20, 1}, Case{25, 20, 1}, Case{-3, 0, 13}}) {
    grid.SetColumnCount(c.columns);
    EXPECT_EQ(grid.GetColumnCount(), c.tree) << c.columns;
    EXPECT_EQ(grid.Tree().RowCount(), c.rows) << c.columns;
  }
  grid.SetColumnCount(0);
  EXPECT_EQ(grid.SlotItem(12, 0).ID, 13) << "one per row";
  grid.SetItemHeight(30);
  EXPECT_EQ(grid.Tree().Row(0)->Height, 55) << "applies to rows made later";
  grid.Clear();
  AddItems(1);
  EXPECT_EQ(grid.Tree().Row(0)->Height, 30);
}

TEST_F(IconGridTest, HotClickDownAndLeave) {
  AddItems(13);
  headless::MouseMove(Win(), 90, 10);  // row 0, column 1: item 2
  headless::MouseMove(Win(), 100, 20);
  headless::Click(Win(), 90, 70);  // row 1, column 1: item 8
  headless::Leave(Win());
  headless::MouseMove(Win(), 90, 70);  // back on the same cell: no new hot
  headless::MouseMove(Win(), 100, 120);  // row 2, column 1: an empty slot
  const std::vector<std::string> want{"hot 2 20 t2", "hot 8 80 t8", "down 90,70 8 h8", "click 8", "hot 0 0 ",
                                      "hot 0 0 "};
  EXPECT_EQ(log, want);
  EXPECT_EQ(grid.SelItem().ID, 8);
}

TEST_F(IconGridTest, CellDrawingAndAFailingCell) {
  AddItems(3);
  std::vector<TIconViewPaintInfo> infos;
  grid.OnV2DrawItem = [&](TvgVclIconView*, const TIconViewPaintInfo& info) {
    infos.push_back(info);
    if (info.ID == 2) throw std::runtime_error("broken picture");
    info.Buffer->Clear(0xFF00FF00u);
  };
  Paint();  // the failing cell is logged, the others drawn
  ASSERT_EQ(infos.size(), 5u) << "the sixth column lies beyond the right edge";
  EXPECT_EQ(infos[1].Column, 1);
  EXPECT_EQ(infos[1].Rect, (Rect{80, 0, 160, 55}));
  EXPECT_EQ(Win().Surface().Row(10)[10], 0xFF00FF00u);
  EXPECT_EQ(Win().Surface().Row(10)[170], 0xFF00FF00u);
}

}  // namespace
