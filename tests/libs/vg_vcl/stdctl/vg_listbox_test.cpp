// List boxes on a headless window: items with their objects, access
// outside the list, selection by pointer, keys and code, the wheel and the
// bar, check marks and the check list's set-all, and the default style's
// selection colour.
#include "vg_listbox.h"

#include <string>
#include <vector>

#include "lsan_fonts.h"
#include "stdctl_fixture.h"
#include "vg_track.h"

namespace {

class ListBoxTest : public StdCtlTest {
 protected:
  TvgListBox* MakeList(int n) {
    list = Add<TvgListBox>(10, 10, 200, 150);
    list->BeginUpdate();
    for (int i = 0; i < n; ++i) list->Add(u"item " + plat::FromUtf8(std::to_string(i)), 1000 + i);
    list->EndUpdate();
    list->OnChange = [this](TvgObject*) { changes.push_back(list->ItemIndex()); };
    Settle();
    return list;
  }
  TvgListBox* list = nullptr;
  std::vector<int> changes;
};

TEST_F(ListBoxTest, ItemsTextObjectsAndAccessOutsideTheList) {
  MakeList(3);
  EXPECT_EQ(list->Count(), 3);
  UnicodeString text;
  Int64 obj = 0;
  ASSERT_TRUE(list->GetItemText(1, text));
  EXPECT_EQ(text, u"item 1");
  ASSERT_TRUE(list->GetItemObject(2, obj));
  EXPECT_EQ(obj, 1002);
  ASSERT_NE(list->Insert(0, u"first", 7), nullptr);
  ASSERT_TRUE(list->GetItemText(0, text));
  EXPECT_EQ(text, u"first");
  // Outside the list: nothing changes and the answer says so.
  text = u"untouched";
  EXPECT_FALSE(list->GetItemText(4, text));
  EXPECT_FALSE(list->GetItemText(-1, text));
  EXPECT_EQ(text, u"untouched");
  EXPECT_FALSE(list->SetItemText(9, u"x"));
  EXPECT_FALSE(list->Delete(4));
  EXPECT_EQ(list->Insert(6, u"x"), nullptr);
  EXPECT_EQ(list->ItemByIndex(4), nullptr);
  EXPECT_EQ(list->Count(), 4);
  // ItemIndex beyond the list selects nothing.
  list->SetItemIndex(2);
  list->SetItemIndex(99);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetItemIndex(-5);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(changes, (std::vector<int>{2, -1}));
  // Deleting the selected item leaves none selected; deleting one above it moves it.
  list->SetItemIndex(3);
  list->Delete(0);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->Delete(2);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(ListBoxTest, ClickAndKeysSelect) {
  MakeList(50);
  // The second row (19 high, inside a 1-pixel frame).
  Click(40, 10 + 1 + 19 + 5);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(list->IsFocused());
  Key(plat::kVkDown);
  EXPECT_EQ(list->ItemIndex(), 2);
  Key(plat::kVkUp);
  Key(plat::kVkUp);
  Key(plat::kVkUp);  // stays on the first
  EXPECT_EQ(list->ItemIndex(), 0);
  Key(plat::kVkEnd);
  EXPECT_EQ(list->ItemIndex(), 49);
  // The selected item was scrolled into view: its row is at the bottom.
  EXPECT_GT(list->ScrollOffset(), 0);
  EXPECT_TRUE(list->ItemByIndex(49)->Visible());
  EXPECT_FALSE(list->ItemByIndex(0)->Visible());
  Key(plat::kVkPrior);
  const int page = list->ItemIndex();
  EXPECT_LT(page, 49);
  EXPECT_GT(page, 49 - 9);
  Key(plat::kVkHome);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  Key(plat::kVkNext);
  EXPECT_EQ(list->ItemIndex(), page == 0 ? 0 : 49 - page);
}

TEST_F(ListBoxTest, WheelAndBarScrollAndClicksHitTheShownRows) {
  MakeList(100);
  ASSERT_TRUE(list->VScrollBar()->Visible());
  plat::headless::MouseMove(Win(), 60, 60);
  plat::headless::Wheel(Win(), -120, 60, 60);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 57);  // three rows
  EXPECT_FLOAT_EQ(list->VScrollBar()->Value(), 57);
  // The row under the pointer is now the one 57 pixels further down.
  Settle();
  Click(40, 10 + 1 + 5);
  EXPECT_EQ(list->ItemIndex(), 3);
  // The bar's end is the list's end.
  list->VScrollBar()->SetValue(1e9f);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 100 * 19 - 148);
  EXPECT_TRUE(list->ItemByIndex(99)->Visible());
  plat::headless::Wheel(Win(), 120 * 200, 60, 60);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
}

TEST_F(ListBoxTest, SelectionShowsInTheStyleColour) {
  MakeList(5);
  const std::uint32_t before = Pixel(150, 10 + 1 + 19 + 9);
  list->SetItemIndex(1);
  Settle();
  const std::uint32_t after = Pixel(150, 10 + 1 + 19 + 9);
  EXPECT_NE(after, before);
  EXPECT_GT(after & 0xFF, (after >> 16) & 0xFF) << std::hex << after;  // the default style's blue
}

TEST_F(ListBoxTest, CheckListSetAllClickAndGetChecked) {
  auto* cl = Add<TvgCheckListBox4>(10, 10, 200, 150);
  std::vector<TvgObject*> checks;
  cl->OnChangeCheck = [&](TvgObject* item) { checks.push_back(item); };
  cl->ItemStrings()->Add(u"管理员");
  cl->ItemStrings()->Add(u"会员");
  cl->ItemStrings()->Add(u"游客");
  Settle();
  ASSERT_EQ(cl->Count(), 3);
  // No style of its own: the list box style through its parent class.
  ASSERT_NE(cl->ResourceLink(), nullptr);
  EXPECT_NE(cl->ResourceLink()->FindResource("content"), nullptr);
  // Set all (the window's "all" box).
  for (int i = 0; i < cl->Count(); ++i) cl->SetIsChecked(i, true);
  EXPECT_TRUE(cl->GetChecked(0) && cl->GetChecked(1) && cl->GetChecked(2));
  EXPECT_EQ(checks.size(), 3u);
  // A click on the second item's box unchecks it and tells the list.
  ASSERT_NE(cl->ItemByIndex(1)->CheckBox(), nullptr);
  Click(10 + 1 + 8, 10 + 1 + 19 + 9);
  EXPECT_FALSE(cl->GetChecked(1));
  EXPECT_TRUE(cl->GetChecked(0));
  EXPECT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks.back(), cl->ItemByIndex(1));
  // Outside the list: false, nothing set.
  EXPECT_FALSE(cl->GetChecked(3));
  EXPECT_FALSE(cl->SetIsChecked(3, true));
  // New strings replace the items.
  cl->ItemStrings()->Clear();
  EXPECT_EQ(cl->Count(), 0);
}

}  // namespace

// A list scrolled and drawn, then edited, draws as a list built afresh in
// the edited state and painted child by child: rows whose text changed show
// the new text, rows deleted or inserted shift the others, and a refilled
// list shows only its new rows.
TEST_F(ListBoxTest, AnEditedListDrawsAsAFreshOne) {
  struct Case {
    const char* what;
    void (*edit)(TvgListBox*);
    std::vector<std::string> final;  // the rows after the edit
  };
  const auto rows = [](const char* stem, int n) {
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.push_back(stem + std::to_string(i));
    return r;
  };
  const auto with = [](std::vector<std::string> r, auto change) {
    change(r);
    return r;
  };
  const std::vector<std::string> start = rows("item ", 30);
  const Case cases[] = {
      {"text of a shown row", [](TvgListBox* l) { l->SetItemText(4, u"changed"); },
       with(start, [](auto& r) { r[4] = "changed"; })},
      {"shown row deleted", [](TvgListBox* l) { l->Delete(4); }, with(start, [](auto& r) { r.erase(r.begin() + 4); })},
      {"row inserted above the view", [](TvgListBox* l) { l->Insert(1, u"new"); },
       with(start, [](auto& r) { r.insert(r.begin() + 1, "new"); })},
      {"row inserted in view", [](TvgListBox* l) { l->Insert(5, u"new"); },
       with(start, [](auto& r) { r.insert(r.begin() + 5, "new"); })},
      {"refilled", [](TvgListBox* l) {
         l->Clear();
         l->BeginUpdate();
         for (int i = 0; i < 30; ++i) l->Add(u"other " + plat::FromUtf8(std::to_string(i)));
         l->EndUpdate();
       },
       rows("other ", 30)},
  };
  constexpr int kW = 140, kH = 100, kApart = 150;
  constexpr Single kOffset = 3 * 19;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto* edited = Add<TvgListBox>(10, 10, kW, kH);
    for (const std::string& r : start) edited->Add(plat::FromUtf8(r));
    edited->ScrollTo(kOffset);
    Settle();
    k.edit(edited);
    edited->ScrollTo(kOffset);
    auto* fresh = Add<TvgListBox>(10 + kApart, 10, kW, kH);
    for (const std::string& r : k.final) fresh->Add(plat::FromUtf8(r));
    // A child of no height that is not an item, after the rows: the fresh
    // list paints every child of its holder by the plain walk, the
    // reference the edited list's painting of its rows in view must match.
    auto* plain = new TvgContent(nullptr);
    plain->SetHeight(0);
    fresh->ItemByIndex(0)->Parent()->AddObject(plain);
    fresh->Realign();
    fresh->ScrollTo(kOffset);
    Settle();
    int differ = 0, text = 0;
    for (int y = 10; y < 10 + kH; ++y)
      for (int x = 10; x < 10 + kW; ++x) {
        differ += Pixel(x, y) != Pixel(x + kApart, y);
        text += (Pixel(x, y) & 0xFF) < 0x80;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(text, 100) << "the rows show";
    delete edited;
    delete fresh;
    Settle();
  }
}

// An item the program shows by hand outside the rows in view still draws
// (at its own place, here the view's top).
TEST_F(ListBoxTest, AnItemShownByHandOutsideTheViewDraws) {
  MakeList(100);
  list->ScrollTo(3 * 19);
  Settle();
  std::vector<std::uint32_t> before;
  for (int x = 11; x < 190; ++x) before.push_back(Pixel(x, 10 + 1 + 9));
  list->SetItemText(60, u"WWWWWWWWWWWW");
  TvgListBoxItem* far = list->ItemByIndex(60);
  ASSERT_FALSE(far->Visible());
  far->SetBounds(0, 0, 180, 19);
  far->SetVisible(true);
  Settle();
  int differ = 0;
  for (int x = 11; x < 190; ++x) differ += Pixel(x, 10 + 1 + 9) != before[static_cast<std::size_t>(x - 11)];
  EXPECT_GT(differ, 0);
}
