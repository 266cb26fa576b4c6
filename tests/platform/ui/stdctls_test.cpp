// The standard native controls on the headless backend: their state, the
// user's injected edits and picks, the events they fire, and the image
// view's picture in the form's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "stdctls.h"

using namespace plat;

namespace {

// Exercises the edit, memo, list, combo and image controls on the headless backend. Most tests use
// a control with no form at all: the program's calls and the injected user actions change its
// state, and the handlers count what was fired. The password and image tests put the control on
// the shared form, since focus, keys and painting pass through its window. A recurring point is
// which changes fire an event, as the controls differ in this between program and user.
class StdCtlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    form.SetBounds(0, 0, 300, 200);
  }
  Form form;
  // Starts at 0 in each test, since the framework builds a new fixture object for every one.
  int events = 0;
};

}  // namespace

TEST_F(StdCtlsTest, EditTextSelectionAndUserTyping) {
  NativeEdit e;
  e.OnChange = [this](NativeControl*) { ++events; };
  e.SetText(u"hello");
  EXPECT_EQ(events, 1);
  e.SetText(u"hello");
  EXPECT_EQ(events, 1) << "no change, no event";
  e.SelectAll();
  // The inserted text replaces the whole selection, and the caret ends behind its two characters.
  e.InsertAtCaret(u"你好");
  EXPECT_EQ(e.Text(), u"你好");
  EXPECT_EQ(e.SelStart(), 2);
  headless::TypeText(e, u"!");
  EXPECT_EQ(e.Text(), u"你好!");
  // The three are the first SetText, the insertion and the typed mark. Selecting and setting the
  // same text again count nothing.
  EXPECT_EQ(events, 3);
  e.SetReadOnly(true);
  headless::TypeText(e, u"x");
  EXPECT_EQ(e.Text(), u"你好!") << "read-only takes no typing";
  e.InsertAtCaret(u"?");  // the program still may
  EXPECT_EQ(e.Text(), u"你好!?");
}

// The length limit counts characters (a surrogate pair is one): typing
// stops at it, a selection replaced frees its room, the program's text is
// not cut.
TEST_F(StdCtlsTest, EditLengthLimitCountsCharacters) {
  NativeEdit e;
  e.SetMaxLength(4);
  // Two Chinese characters, the surrogate pair as one, and x make four, so y and z are dropped.
  headless::TypeText(e, u"你好\U0001F600xyz");
  EXPECT_EQ(e.Text(), u"你好\U0001F600x");
  // The caret counts UTF-16 units, unlike the limit: 2 + 2 for the pair + 1 = 5.
  EXPECT_EQ(e.SelStart(), 5);
  headless::TypeText(e, u"z");
  EXPECT_EQ(e.Text(), u"你好\U0001F600x") << "full: nothing more is taken";
  e.SelectAll();
  headless::TypeText(e, u"abcdef");
  EXPECT_EQ(e.Text(), u"abcd") << "the replaced selection's room is free again";
  e.SetText(u"longer than four");
  EXPECT_EQ(e.Text(), u"longer than four");
  // A limit of 0 means no limit.
  e.SetMaxLength(0);
  headless::TypeText(e, u"!");
  EXPECT_EQ(e.Text(), u"longer than four!");
}

TEST_F(StdCtlsTest, MemoLines) {
  NativeMemo m;
  m.OnChange = [this](NativeControl*) { ++events; };
  m.AddLine(u"one");
  m.AddLine(u"two");
  m.AddLine(u"");
  m.AddLine(u"four");
  EXPECT_EQ(m.Lines(), (std::vector<UnicodeString>{u"one", u"two", u"", u"four"}));
  // CR LF together, CR alone and LF alone each end one line, and the break at the very end adds no
  // empty line.
  m.SetText(u"a\r\nb\rc\n");
  EXPECT_EQ(m.Lines(), (std::vector<UnicodeString>{u"a", u"b", u"c"}));
  // Typing goes in behind the closing break, so d becomes a line of its own.
  headless::TypeText(m, u"d");
  EXPECT_EQ(m.Lines().back(), u"d");
  // Four added lines, one SetText and one typed character: here the program's changes fire too.
  EXPECT_EQ(events, 6);
  m.Clear();
  EXPECT_TRUE(m.Lines().empty());
}

TEST_F(StdCtlsTest, ListBoxAndListViewPicks) {
  NativeListBox l;
  l.OnClick = [this](NativeControl*) { ++events; };
  l.SetItems({u"a", u"b", u"c"});
  l.SetItemIndex(5);
  EXPECT_EQ(l.ItemIndex(), -1) << "outside the items: none";
  headless::PickRow(l, 1);
  EXPECT_EQ(l.ItemIndex(), 1);
  EXPECT_EQ(l.Item(l.ItemIndex()), u"b");
  headless::PickRow(l, 9);
  EXPECT_EQ(l.ItemIndex(), 1) << "no row there";
  // Only the pick of row 1 counts; setting the index from the program and picking a missing row
  // are silent.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(l.Item(-1), u"");

  NativeListView v;
  v.SetColumns({{u"名字", 80}, {u"ID", 40}});
  v.Add({u"甲", {u"1"}});
  v.Add({u"乙", {u"2"}});
  v.OnSelectItem = [this](NativeControl*) { ++events; };
  headless::PickRow(v, 1);
  headless::PickRow(v, 1);
  EXPECT_EQ(v.ItemIndex(), 1);
  // One comes from the list box above and one from the first pick here; picking the selected row
  // again fires nothing.
  EXPECT_EQ(events, 2);
  EXPECT_EQ(v.Items(1).SubItems[0], u"2");
  EXPECT_TRUE(v.RowSelect());
  v.Clear();
  EXPECT_EQ(v.ItemIndex(), -1);
  // Rows replaced whole: the old selection does not point into the new rows.
  v.SetItems({{u"甲", {u"1"}}, {u"乙", {u"2"}}});
  headless::PickRow(v, 1);
  // Row 1 also exists among the three new rows, so the index is cleared by the replacement and not
  // by a range check.
  v.SetItems({{u"丙", {u"3"}}, {u"丁", {u"4"}}, {u"戊", {u"5"}}});
  EXPECT_EQ(v.Count(), 3);
  EXPECT_EQ(v.ItemIndex(), -1);
  EXPECT_EQ(v.Items(2).Caption, u"戊");
  EXPECT_EQ(v.Items(2).SubItems[0], u"5");
}

TEST_F(StdCtlsTest, ComboIdsAndStyleSwitch) {
  NativeComboBox c;
  c.OnChange = [this](NativeControl*) { ++events; };
  c.Add(u"北京", 10);
  c.Add(u"上海", 20);
  EXPECT_EQ(c.ItemIndex(), -1);
  // Asking for the id of no selection gives -1, so callers can chain the two calls without a test.
  EXPECT_EQ(c.ItemId(c.ItemIndex()), -1);
  headless::PickItem(c, 1);
  EXPECT_EQ(c.ItemId(c.ItemIndex()), 20);
  EXPECT_EQ(events, 1);
  headless::TypeText(c, u"广州");
  EXPECT_EQ(c.ItemIndex(), 1) << "a drop-down list takes no typing";
  c.SetStyle(NativeComboBox::Style::DropDown);
  EXPECT_EQ(c.Count(), 2) << "items kept";
  EXPECT_EQ(c.ItemIndex(), 1) << "selection kept";
  headless::TypeText(c, u"广州");
  // Typed text takes the place of the selected item's text and ends the selection.
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Text(), u"广州");
  c.SetStyle(NativeComboBox::Style::DropDownList);
  // Free text cannot stay in a fixed list, so with nothing selected the text is empty.
  EXPECT_EQ(c.Text(), u"");
  c.SetItemIndex(0);
  EXPECT_EQ(c.Text(), u"北京");
}

TEST_F(StdCtlsTest, ComboTextByProgramAndDeletedItems) {
  NativeComboBox c;
  c.OnChange = [this](NativeControl*) { ++events; };
  // The first element is spelled as a pair so that the list's type can be deduced; the others
  // follow it.
  for (auto [text, id] : {std::pair{u"10001", 1}, {u"10002", 2}, {u"10003", 3}}) c.Add(text, id);
  // A fixed list selects the item of that text, or none.
  c.SetText(u"10002");
  EXPECT_EQ(c.ItemIndex(), 1);
  c.SetText(u"99999");
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Text(), u"");
  // An editable box shows the text with nothing selected.
  c.SetStyle(NativeComboBox::Style::DropDown);
  c.SetText(u"abc");
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Text(), u"abc");
  EXPECT_EQ(events, 0) << "the program's own changes fire nothing";
  // Deleting keeps the selection on its item, or clears it when it goes.
  c.SetItemIndex(2);
  // The selected item moves from index 2 to 1 when the one before it goes.
  c.Delete(0);
  EXPECT_EQ(c.ItemIndex(), 1);
  EXPECT_EQ(c.Text(), u"10003");
  c.Delete(1);
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.ItemText(0), u"10002");
  EXPECT_EQ(c.ItemId(0), 2);
  // With one item left, 1 is just past the end; all three calls must leave the list alone.
  for (int outside : {-1, 1, 7}) c.Delete(outside);
  EXPECT_EQ(c.Count(), 1);
}

TEST_F(StdCtlsTest, PasswordEditKeepsItsTextAndKeysReachTheFocusedControl) {
  NativeEdit e;
  e.SetBounds(10, 10, 100, 20);
  e.SetParent(&form);
  e.SetPasswordMode(true);
  headless::TypeText(e, u"secret");
  EXPECT_TRUE(e.PasswordMode());
  EXPECT_EQ(e.Text(), u"secret");
  std::vector<int> keys;
  e.OnKeyDown = [&](NativeControl*, int& key, unsigned mods) {
    // Packs both values into one number, the key in the low 16 bits and the modifiers above. It is
    // recorded first because key is a reference that the next line zeroes.
    keys.push_back(key | int(mods) << 16);
    key = 0;
  };
  form.Show(Activation::Activate);
  e.SetFocus();
  headless::Key(form.GetWindow(), kVkReturn);
  headless::Key(form.GetWindow(), kVkUp, kModShift);
  EXPECT_EQ(keys, (std::vector<int>{kVkReturn, kVkUp | int(kModShift) << 16}));
  // Keys of the form go nowhere near a control without the focus.
  form.SetFocus();
  headless::Key(form.GetWindow(), kVkDown);
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(StdCtlsTest, ImageViewPlainAndStretched) {
  NativeImageView v;
  v.SetBounds(10, 10, 40, 20);
  v.SetParent(&form);
  v.SetColor(0xFF000080u);
  Bitmap32 pic;
  pic.Width = 4;
  pic.Height = 2;
  pic.Pixels.assign(8, 0xFFFF0000u);
  v.SetPicture(pic);
  form.Show(Activation::NoActivate);
  GuiLoop().ProcessPending();
  // Held by reference across the later repaints, so the checks below read the current picture.
  const Bitmap32& s = form.GetWindow().Surface();
  EXPECT_EQ(s.Row(10)[10], 0xFFFF0000u);
  // The picture is 4 pixels wide from column 10, so column 20 lies beside it but within the
  // control.
  EXPECT_EQ(s.Row(10)[20], 0xFF000080u) << "beside a plain picture: the colour";
  v.SetStretch(true);
  GuiLoop().ProcessPending();
  EXPECT_EQ(s.Row(25)[45], 0xFFFF0000u) << "stretched over the whole control";
  pic.Pixels.assign(8, 0xFF00FF00u);
  v.SetPicture(pic);  // the next frame, same size
  GuiLoop().ProcessPending();
  EXPECT_EQ(s.Row(25)[45], 0xFF00FF00u);
}
