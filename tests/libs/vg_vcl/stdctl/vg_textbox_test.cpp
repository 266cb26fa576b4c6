// The one-line text box driven through a headless window: typed, composed
// and pasted text, the keys that move and select, the length limit, the
// password mask, read-only boxes, pointer selection, OnKeyDown and
// OnChange, and what the box draws.
#include "vg_textbox.h"

#include <string>
#include <vector>

#include "lsan_fonts.h"
#include "stdctl_fixture.h"

namespace {

using plat::kModCtrl;
using plat::kModShift;

// One step of a key sequence.
struct Step {
  // Type and Ime steps read text, a Key step reads vk and mods, and a Char step reads its
  // character code from vk.
  enum Kind { Type, Key, Char, Ime } kind;
  const char* text = "";
  int vk = 0;
  unsigned mods = 0;
};
Step T(const char* s) { return {Step::Type, s}; }
Step K(int vk, unsigned mods = 0) { return {Step::Key, "", vk, mods}; }
// The character travels in vk and Run casts it back to char32_t, so C(22) sends the character 22
// and not a key press.
Step C(char32_t c) { return {Step::Char, "", static_cast<int>(c)}; }
Step I(const char* s) { return {Step::Ime, s}; }

struct Case {
  const char* name;
  // 0 means no limit. Selected text makes room for a paste: with a limit of 4 and "cd" of "abcd"
  // selected, two characters stay, so only "xy" of "xyz" goes in and the result is "abxy".
  int maxLength;
  bool password;
  const char* clipboard;  // before the steps
  std::vector<Step> steps;
  const char* text;       // after the steps
  // Both count UTF-16 units, not characters: "a中文b" ends at 4, and two emoji also end at 4 because
  // each takes a surrogate pair.
  int selStart, selLength;
  const char* clipboardAfter;
};

class TextBoxTest : public StdCtlTest {
 protected:
  // The box needs the focus before Run sends any step, since typed text and keys go to the focused
  // control. OnChange is hooked up first, so changes counts from the box's first edit.
  TvgTextBox* MakeBox() {
    box = Add<TvgTextBox>(10, 10, 200, 22);
    box->OnChange = [this](TvgObject*) { ++changes; };
    box->SetFocus();
    Pump();
    return box;
  }
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::Type: Type(s.text); break;
        case Step::Key: Key(s.vk, s.mods); break;
        // Char goes to the window without a key press. This is how the control character forms of
        // Ctrl+A, C, X and V (1, 3, 24 and 22) are tested apart from their key forms.
        case Step::Char: plat::headless::Char(Win(), static_cast<char32_t>(s.vk)); break;
        case Step::Ime: plat::headless::ImeResult(Win(), plat::FromUtf8(s.text)); break;
      }
    }
  }
  TvgTextBox* box = nullptr;
  int changes = 0;
};

TEST_F(TextBoxTest, KeySequencesGiveTextCaretAndSelection) {
  // Key numbers are virtual key codes: 8 Backspace, 35 End, 36 Home, 37 Left, 39 Right, 46 Delete.
  // In "backspace and delete", two Lefts move the caret from 4 to 2, Backspace removes "b", Delete
  // removes "c", and "ad" is left with the caret at 1.
  const std::vector<Case> cases = {
      {"typing", 0, false, "", {T("abc")}, "abc", 3, 0, ""},
      {"ime", 0, false, "", {T("a"), I("中文"), T("b")}, "a中文b", 4, 0, ""},
      {"backspace and delete", 0, false, "", {T("abcd"), K(37), K(37), K(8), K(46)}, "ad", 1, 0, ""},
      {"home end", 0, false, "", {T("bc"), K(36), T("a"), K(35), T("d")}, "abcd", 4, 0, ""},
      {"shift left selects", 0, false, "", {T("hello"), K(37, kModShift), K(37, kModShift)}, "hello", 3, 2, ""},
      {"shift home selects", 0, false, "", {T("hello"), K(37), K(36, kModShift)}, "hello", 0, 4, ""},
      {"typing replaces the selection", 0, false, "", {T("hello"), K(36, kModShift), T("x")}, "x", 1, 0, ""},
      {"left collapses a selection", 0, false, "", {T("hello"), K('A', kModCtrl), K(37)}, "hello", 0, 0, ""},
      {"ctrl+a as a control character", 0, false, "", {T("hey"), C(1)}, "hey", 0, 3, ""},
      {"ctrl+c as a key", 0, false, "", {T("hey"), K('A', kModCtrl), K('C', kModCtrl)}, "hey", 0, 3, "hey"},
      {"ctrl+x as a control character", 0, false, "", {T("hey"), K(37, kModShift), C(24)}, "he", 2, 0, "y"},
      {"ctrl+v as a key", 0, false, "12", {T("ab"), K(37), K('V', kModCtrl)}, "a12b", 3, 0, "12"},
      {"ctrl+v as a control character", 0, false, "12", {T("ab"), C(22)}, "ab12", 4, 0, "12"},
      {"a typed v never pastes", 0, false, "12", {T("v"), K('V')}, "v", 1, 0, "12"},
      {"a pasted line break ends the paste", 0, false, "one\r\ntwo", {C(22)}, "one", 3, 0, "one\r\ntwo"},
      {"12 characters pasted into 10", 10, false, "123456789012", {C(22)}, "1234567890", 10, 0, "123456789012"},
      {"the 11th character is refused", 10, false, "", {T("abcdefghijk")}, "abcdefghij", 10, 0, ""},
      {"a paste replacing a selection fits", 4, false, "xyz", {T("abcd"), K(37, kModShift), K(37, kModShift), C(22)},
       "abxy", 4, 0, "xyz"},
      {"the limit counts characters, not halves", 2, false, "😀😀😀", {C(22)}, "😀😀", 4, 0, "😀😀😀"},
      {"a pair deletes as one", 0, false, "", {T("a😀"), K(8)}, "a", 1, 0, ""},
      {"arrows step over a pair", 0, false, "", {T("😀b"), K(36), K(39), K(39, kModShift)}, "😀b", 2, 1, ""},
      {"password copy refused", 0, true, "keep", {T("secret"), C(1), C(3)}, "secret", 0, 6, "keep"},
      {"password cut refused", 0, true, "keep", {T("secret"), C(1), K('X', kModCtrl)}, "secret", 0, 6, "keep"},
      {"control characters are not text", 0, false, "", {T("a"), C(8), C(27), C(127), C(9)}, "a", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh window. TearDown comes first because the test framework has already
    // run SetUp, and it will run the last TearDown itself, so the calls stay paired. MakeBox must
    // follow, as box still points to the previous round's control.
    TearDown();
    SetUp();
    MakeBox();
    box->SetMaxLength(c.maxLength);
    box->SetPassword(c.password);
    // Set even when the case gives an empty string, so that text copied by an earlier case cannot
    // reach this one's paste or final check.
    plat::SetClipboardText(plat::FromUtf8(c.clipboard));
    Run(c.steps);
    EXPECT_EQ(plat::ToUtf8(box->Text()), c.text);
    // SelStart is the left edge of the selection whichever way it grew: two Shift+Left from the
    // end of "hello" give start 3 and length 2.
    EXPECT_EQ(box->SelStart(), c.selStart);
    EXPECT_EQ(box->SelLength(), c.selLength);
    EXPECT_EQ(plat::ToUtf8(plat::ClipboardText()), c.clipboardAfter);
  }
}

TEST_F(TextBoxTest, OnChangeFiresOnEveryChangeByUserOrCode) {
  MakeBox();
  Type("ab");
  EXPECT_EQ(changes, 2);
  box->SetText(u"xyz");  // code
  EXPECT_EQ(changes, 3);
  box->SetText(u"xyz");  // no change, no event
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(box->SelStart(), 3);  // the caret goes to the end
  Key(37);                        // caret moves only
  EXPECT_EQ(changes, 3);
  // The caret stands at 2 after the Left key, so Backspace removes "y" and counts as one change.
  Key(8);
  EXPECT_EQ(changes, 4);
  Key(36);
  Key(8);  // nothing before the caret
  EXPECT_EQ(changes, 4);
  // Code ignores the limit the user is held to.
  box->SetMaxLength(2);
  box->SetText(u"longer");
  EXPECT_EQ(box->Text(), u"longer");
}

TEST_F(TextBoxTest, OnKeyDownSeesKeysFirstAndMayTakeThem) {
  MakeBox();
  std::vector<int> seen;
  // key and ch are references, and the handler takes an input by setting it to 0. A typed
  // character arrives with key 0, so seen records ch for it and the key code otherwise.
  box->OnKeyDown = [&](TComponent*, Word& key, WideChar& ch, TShiftState) {
    seen.push_back(key ? key : ch);
    if (key == 13 || key == 38) key = 0;
    if (ch == u'q') ch = 0;  // taken: not typed
  };
  Type("aq");
  Key(13);
  Key(38);
  EXPECT_EQ(box->Text(), u"a");
  EXPECT_EQ(seen, (std::vector<int>{'a', 'q', 13, 38}));
}

TEST_F(TextBoxTest, ReadOnlyTakesNoInputButSelectsAndCopies) {
  MakeBox();
  box->SetText(u"fixed");
  box->SetReadOnly(true);
  // The clipboard differs from the box's text, so a paste that got through would alter "fixed",
  // and the copy at the end is visible as "new" being replaced.
  plat::SetClipboardText(u"new");
  Type("x");
  Key(8);
  plat::headless::Char(Win(), 22);
  plat::headless::Char(Win(), 24);
  EXPECT_EQ(box->Text(), u"fixed");
  plat::headless::Char(Win(), 1);
  plat::headless::Char(Win(), 3);
  EXPECT_EQ(plat::ClipboardText(), u"fixed");
}

TEST_F(TextBoxTest, PointerPlacesTheCaretAndDragAndDoubleClickSelect) {
  MakeBox();
  box->SetText(u"abc def");
  // ContentRect is relative to the box, so the clicks below add the box's left edge, 10, to get
  // window coordinates.
  const TvgRect area = box->ContentRect();
  // A press before the text's start puts the caret at 0, past its end at the end.
  plat::headless::Click(Win(), 10 + static_cast<int>(area.Left), 20);
  EXPECT_EQ(box->SelStart(), 0);
  plat::headless::Click(Win(), 200, 20);
  EXPECT_EQ(box->SelStart(), 7);
  // Dragging from the start to the end selects everything.
  plat::headless::MouseDown(Win(), plat::MouseButton::Left, 11 + static_cast<int>(area.Left), 20);
  plat::headless::MouseMove(Win(), 205, 20);
  plat::headless::MouseUp(Win(), plat::MouseButton::Left, 205, 20);
  EXPECT_EQ(box->SelStart(), 0);
  EXPECT_EQ(box->SelLength(), 7);
  // A double click on the second word selects it.
  plat::headless::DoubleClick(Win(), 200, 20);
  // The press lies past the end of the text, where the nearest word is the last one.
  EXPECT_EQ(box->SelText(), u"def");
}

TEST_F(TextBoxTest, CaretStaysInViewOfALongText) {
  MakeBox();
  Settle();
  Type("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
  Settle();
  ASSERT_NE(box->Caret(), nullptr);
  const TvgRect area = box->ContentRect();
  // The caret's position is in the same coordinates as ContentRect, so the two compare directly
  // although the text is wider than the box.
  const Single x = box->Caret()->Position()->X();
  EXPECT_GE(x, area.Left);
  EXPECT_LE(x + box->Caret()->Width(), area.Right + 0.01f);
  EXPECT_TRUE(box->Caret()->Visible());
  Key(36);
  // Home scrolls the text back, which puts the caret at the left edge of the content again.
  EXPECT_NEAR(box->Caret()->Position()->X(), area.Left, 0.01);
  // Losing the focus hides the caret.
  box->KillFocus();
  EXPECT_FALSE(box->Caret()->Visible());
}

TEST_F(TextBoxTest, DrawsTextMaskAndSelection) {
  MakeBox();
  Settle();
  // Counts pixels whose blue byte is below 0x80, in rows 12 to 29, which lie inside the box's 10
  // to 32.
  auto dark = [this](int x0, int x1) {
    int n = 0;
    for (int y = 12; y < 30; ++y)
      for (int x = x0; x < x1; ++x)
        if ((Pixel(x, y) & 0xFF) < 0x80) ++n;
    return n;
  };
  // Whatever the empty box already draws dark is counted here, so the later checks measure only
  // what the text adds.
  const int empty = dark(14, 200);
  Type("Hello");
  Settle();
  const int text = dark(14, 200);
  EXPECT_GT(text, empty + 20);  // glyphs appear
  // The selection shows in the style's selection colour (a blue).
  plat::headless::Char(Win(), 1);
  Settle();
  // A point near the top left of the text area, inside the selected text. Blue is the low byte and
  // red is bits 16 to 23.
  const std::uint32_t sel = Pixel(16, 14);
  EXPECT_GT(sel & 0xFF, ((sel >> 16) & 0xFF) + 40) << std::hex << sel;
  // A password shows stars: other pixels than the clear text's.
  box->SetText(u"");
  box->SetPassword(true);
  Type("Hello");
  Settle();
  // The mask changes only what is shown, one star for each of the five characters; Text still
  // returns what was typed.
  EXPECT_EQ(box->DisplayText(), u"*****");
  EXPECT_GT(dark(14, 200), empty + 5);
}

}  // namespace
