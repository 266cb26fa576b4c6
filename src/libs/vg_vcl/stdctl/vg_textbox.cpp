/*
 * Keeps one line of text with a caret and an anchor, turns keys, pointer presses and clipboard
 * calls into edits of it, and draws the result. Typed, pasted and SetSelText input goes through
 * ReplaceSelection, which applies the line-break and length rules. Each edit of the text sets both
 * caret and anchor before calling Changed, which drops the cached widths, scrolls the caret into
 * view and only then runs OnChange. Painting, hit testing and caret placement share the widths
 * from Widths and the offset FScrollX, so they agree on where a character stands.
 */
#include "vg_textbox.h"

#include <algorithm>
#include <cmath>

#include "clipboard.h"
#include "vg_objects.h"
#include "vg_stdctl.h"

VG_CLASS_BEGIN(TvgTextBox, TvgControl)
  P::Object("Font", &Self::Font),
  P::Object("FontFill", &Self::FontFill),
  P::Prop("MaxLength", &Self::MaxLength, &Self::SetMaxLength).Default(0),
  P::Prop("Password", &Self::Password, &Self::SetPassword).Default(false),
  P::Prop("ReadOnly", &Self::ReadOnly, &Self::SetReadOnly).Default(false),
  P::Prop("Text", &Self::Text, &Self::SetText),
  P::Listed("OnChange", TvgPropKind::Event),
VG_CLASS_END

namespace {
constexpr TvgColor kDefaultSelection = 0x803399FFu;
// Room left of the text's first and after its last pixel (the caret).
constexpr Single kCaretWidth = 1;

// A pasted or set line ends at its first line break.
UnicodeString FirstLine(const UnicodeString& s) {
  // "ab\r\ncd" gives "ab", and text that starts with a break gives an empty string, with which
  // ReplaceSelection only removes the selection.
  const std::size_t br = s.find_first_of(u"\r\n");
  return br == UnicodeString::npos ? s : s.substr(0, br);
}

// Only blanks and tabs part words, so a double click on "a,b c" at its start selects "a,b".
bool IsWordChar(char16_t c) { return c != u' ' && c != u'\t'; }
}  // namespace

TvgTextBox::TvgTextBox(TComponent* AOwner)
    : TvgControl(AOwner), FFont(std::make_unique<TvgFont>()), FFontFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000u)) {
  FCanFocused = true;
  FAutoCapture = true;
  FCursor = -4;  // the text cursor
  FFont->SetSize(12);
  // The cached widths and the line height both depend on the font. They must be dropped before
  // UpdateCaret, which reads both again at once.
  FFont->OnChanged = [this](TPersistent*) {
    InvalidateLayout();
    FLineHeight = 0;
    UpdateCaret();
    Repaint();
  };
  FFontFill->OnChanged = [this](TPersistent*) { Repaint(); };
  SetWidth(100);
  SetHeight(22);
}

TvgTextBox::~TvgTextBox() {
  // The handlers hold this and call into the box, so they are unhooked before its members are
  // destroyed.
  FFont->OnChanged = nullptr;
  FFontFill->OnChanged = nullptr;
}

void TvgTextBox::SetFont(const TvgFont* Value) {
  if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TvgTextBox::SetFontFill(const TvgBrush* Value) {
  if (Value && Value != FFontFill.get()) FFontFill->Assign(Value);
}

// The mask has other widths than the text, so the layout must be measured anew although the text
// and the caret position stay the same.
void TvgTextBox::SetPassword(bool Value) {
  if (Value == FPassword) return;
  FPassword = Value;
  InvalidateLayout();
  UpdateCaret();
  Repaint();
}

void TvgTextBox::SetPasswordChar(char16_t Value) {
  // Half of a surrogate pair or a control character would show nothing.
  if (Value < 0x20 || (Value >= 0xD800 && Value <= 0xDFFF) || Value == FPasswordChar) return;
  FPasswordChar = Value;
  InvalidateLayout();
  UpdateCaret();
  Repaint();
}

// ---- Text and selection ------------------------------------------------------------------

void TvgTextBox::Changed() {
  // The layout goes first because UpdateCaret measures through Widths and would otherwise place
  // the caret by the old text.
  InvalidateLayout();
  UpdateCaret();
  Repaint();
  // An OnChange handler may free the box, so nothing of it is touched afterwards unless it is
  // still alive. Callers in turn make Changed their last step.
  const TvgLiveCheck live(this);
  if (OnChange) OnChange(this);
  if (live.Alive()) PushDataToBound();
}

void TvgTextBox::SetText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  // Caret and anchor are moved before Changed, since positions of the old text may lie past the
  // end of the new one.
  FCaret = FAnchor = FText.size();
  Changed();
}

void TvgTextBox::AssignText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  // Both were positions in the old text; in the new one they could fall inside a surrogate pair.
  FCaret = vgCharBoundary(FText, FCaret);
  FAnchor = vgCharBoundary(FText, FAnchor);
  Changed();
}

UnicodeString TvgTextBox::PrepareInsert(const UnicodeString& s) { return FirstLine(s); }

void TvgTextBox::SetData(const TvgVariant& Value) {
  // A value of another type than a string is ignored, and the text stays.
  if (const auto* s = std::get_if<UnicodeString>(&Value)) SetText(*s);
}

// The caret may stand on either side of the anchor, so the start is the smaller of the two and the
// length is their distance.
int TvgTextBox::SelStart() const { return static_cast<int>(std::min(FCaret, FAnchor)); }
int TvgTextBox::SelLength() const { return static_cast<int>(std::max(FCaret, FAnchor) - std::min(FCaret, FAnchor)); }

void TvgTextBox::SetSelStart(int Value) {
  const std::size_t p = vgCharBoundary(FText, static_cast<std::size_t>(std::max(0, Value)));
  FCaret = FAnchor = p;
  UpdateCaret();
  Repaint();
}

void TvgTextBox::SetSelLength(int Value) {
  // The start stays and the caret goes to the far end: in "hello" with start 1, a length of 3
  // gives anchor 1 and caret 4.
  const std::size_t start = std::min(FCaret, FAnchor);
  FAnchor = start;
  FCaret = vgCharBoundary(FText, start + static_cast<std::size_t>(std::max(0, Value)));
  UpdateCaret();
  Repaint();
}

UnicodeString TvgTextBox::SelText() const {
  const std::size_t a = std::min(FCaret, FAnchor), b = std::max(FCaret, FAnchor);
  return FText.substr(a, b - a);
}

void TvgTextBox::SelectAll() {
  FAnchor = 0;
  FCaret = FText.size();
  UpdateCaret();
  Repaint();
}

// FReadOnly is not tested here. KeyDown and PasteFromClipboard test it before they call, while
// SetSelText can still change a read-only box from code.
void TvgTextBox::ReplaceSelection(const UnicodeString& s) {
  const std::size_t a = std::min(FCaret, FAnchor), b = std::max(FCaret, FAnchor);
  UnicodeString ins = PrepareInsert(s);
  if (FMaxLength > 0) {
    // Room left once the selection is gone, in whole characters.
    const std::size_t kept = vgCharCount(FText) - vgCharCount(std::u16string_view(FText).substr(a, b - a));
    // With a limit of 5 and a text of 4 characters, 2 of them selected, 2 are kept and there is
    // room for 3. A text already over the limit, as SetText allows, leaves no room, and the insert
    // shrinks to nothing.
    const std::size_t limit = static_cast<std::size_t>(FMaxLength);
    const std::size_t room = kept >= limit ? 0 : limit - kept;
    ins = vgLeftChars(ins, room);
  }
  // An empty insert still goes on when something is selected, because it then deletes the
  // selection.
  if (ins.empty() && a == b) return;
  FText.replace(a, b - a, ins);
  FCaret = FAnchor = a + ins.size();
  Changed();
}

void TvgTextBox::SetSelText(const UnicodeString& Value) { ReplaceSelection(Value); }

void TvgTextBox::DeleteSelection() {
  if (FCaret == FAnchor) return;
  const std::size_t a = std::min(FCaret, FAnchor), b = std::max(FCaret, FAnchor);
  FText.erase(a, b - a);
  FCaret = FAnchor = a;
  Changed();
}

// With extend the anchor stays and the selection grows or shrinks up to the caret; without it the
// anchor follows and nothing is selected.
void TvgTextBox::MoveCaret(std::size_t pos, bool extend) {
  FCaret = vgCharBoundary(FText, pos);
  if (!extend) FAnchor = FCaret;
  UpdateCaret();
  Repaint();
}

void TvgTextBox::CopyToClipboard() {
  // SelText returns the real characters and not the mask, so a password must be stopped here.
  if (FPassword || FCaret == FAnchor) return;
  plat::SetClipboardText(SelText());
}

void TvgTextBox::CutToClipboard() {
  if (FPassword || FReadOnly || FCaret == FAnchor) return;
  plat::SetClipboardText(SelText());
  DeleteSelection();
}

void TvgTextBox::PasteFromClipboard() {
  if (FReadOnly) return;
  ReplaceSelection(plat::ClipboardText());
}

// ---- Keys --------------------------------------------------------------------------------

void TvgTextBox::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  const TvgLiveCheck live(this);
  TvgControl::KeyDown(Key, KeyChar, Shift);  // OnKeyDown sees it first
  // A handler that took the key has set both values to 0, and one that freed the box leaves
  // nothing to work on.
  if (!live.Alive() || (Key == 0 && KeyChar == 0)) return;
  const bool shift = Shift.Has(ssShift);
  auto take = [&] {
    Key = 0;
    KeyChar = 0;
  };
  if (vgIsCtrlLetter(Key, KeyChar, Shift, 'a')) return take(), SelectAll();
  if (vgIsCtrlLetter(Key, KeyChar, Shift, 'c')) return take(), CopyToClipboard();
  if (vgIsCtrlLetter(Key, KeyChar, Shift, 'x')) return take(), CutToClipboard();
  if (vgIsCtrlLetter(Key, KeyChar, Shift, 'v')) return take(), PasteFromClipboard();
  if (vgIsCtrlLetter(Key, KeyChar, Shift, 'z')) return take();
  // Asked before the switch, so that a descendant can give Home, End and the like its own meaning.
  if (Key != 0 && LineKey(Key, shift)) return take();
  switch (Key) {
    case 37:  // Left
      // A selection without Shift collapses to its near edge instead of moving a character: with 2
      // to 5 selected, Left goes to 2 and Right to 5.
      if (FCaret != FAnchor && !shift) MoveCaret(std::min(FCaret, FAnchor), false);
      else MoveCaret(vgPrevCharPos(FText, FCaret), shift);
      return take();
    case 39:  // Right
      if (FCaret != FAnchor && !shift) MoveCaret(std::max(FCaret, FAnchor), false);
      else MoveCaret(vgNextCharPos(FText, FCaret), shift);
      return take();
    case 36: MoveCaret(0, shift); return take();             // Home
    case 35: MoveCaret(FText.size(), shift); return take();  // End
    case 8:  // Backspace
      if (FReadOnly) return take();
      // With nothing selected, the anchor is set one character back and that character is deleted
      // as a selection. This way a surrogate pair goes as a whole.
      if (FCaret == FAnchor) FAnchor = vgPrevCharPos(FText, FCaret);
      DeleteSelection();
      return take();
    case 46:  // Delete
      if (FReadOnly) return take();
      if (FCaret == FAnchor) FAnchor = vgNextCharPos(FText, FCaret);
      DeleteSelection();
      return take();
    default: break;
  }
  // Text arrives with Key 0 and the character in KeyChar; other key codes are left for whoever
  // comes next. Below, Ctrl together with Alt is let through, since Windows reports AltGr that
  // way.
  if (Key != 0 || KeyChar == 0) return;
  // A typed character: control characters and Ctrl combinations are not text.
  if (KeyChar < 32 || KeyChar == 127 || (Shift.Has(ssCtrl) && !Shift.Has(ssAlt))) return;
  // KeyChar is the caller's variable and take() clears it, so the character is copied first.
  const WideChar c = KeyChar;
  take();
  if (FReadOnly) return;
  // A character outside the basic plane comes as two key events. U+1F600 arrives as D83D, which is
  // kept, and then DE00, and both are inserted in one step.
  if (c >= 0xD800 && c < 0xDC00) {  // wait for the second half
    FPendingHigh = c;
    return;
  }
  UnicodeString s;
  if (c >= 0xDC00 && c < 0xE000) {
    if (!FPendingHigh) return;  // a stray half is dropped
    s = {FPendingHigh, c};
  } else {
    s = UnicodeString(1, c);
  }
  // Cleared after an ordinary character too, so that an unpaired first half cannot join a later
  // second half.
  FPendingHigh = 0;
  ReplaceSelection(s);
}

// ---- Pointer -----------------------------------------------------------------------------

void TvgTextBox::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgControl::MouseDown(Button, Shift, X, Y);
  if (!live.Alive() || Button != mbLeft) return;
  const std::size_t p = PosAtPoint(X, Y);
  // FSelecting is not set on this path, so small pointer moves after the double click do not
  // change the selected word.
  if (Shift.Has(ssDouble)) {
    // The word under the pointer.
    std::size_t a = p, b = p;
    while (a > 0 && IsWordChar(FText[a - 1])) --a;
    while (b < FText.size() && IsWordChar(FText[b])) ++b;
    FAnchor = vgCharBoundary(FText, a);
    MoveCaret(b, true);
    return;
  }
  MoveCaret(p, Shift.Has(ssShift));
  FSelecting = true;
}

void TvgTextBox::MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy) {
  TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
  // The press has set the anchor; dragging only moves the caret.
  if (FSelecting) MoveCaret(PosAtPoint(X, Y), true);
}

void TvgTextBox::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  FSelecting = false;
  TvgControl::MouseUp(Button, Shift, X, Y);
}

// ---- Focus and caret ---------------------------------------------------------------------

void TvgTextBox::EnterFocus() {
  TvgControl::EnterFocus();
  ShowCaretProc();
  SetCaretColor(FFontFill->SolidColor());
  UpdateCaret();
}

void TvgTextBox::KillFocus() {
  FSelecting = false;
  // A first half typed before the focus left must not pair with something typed after it returns.
  FPendingHigh = 0;
  HideCaret();
  TvgControl::KillFocus();
}

// Entry i is the x of text position i, and one more entry stands for the end. The result refers to
// the cache, which InvalidateLayout empties, so it must not be held across a change of the text.
const std::vector<Single>& TvgTextBox::Widths() {
  if (!FWidths.empty()) return FWidths;
  TvgCanvas& cv = vgMeasureCanvas(this);
  cv.Font()->Assign(FFont.get());
  // Each character boundary gets the width of the text before it; the
  // second half of a pair shares its first half's place. The line is laid
  // out once, as it is drawn.
  if (!FPassword) {
    cv.TextAdvances(FText, FWidths);
    return FWidths;
  }
  std::vector<Single> mask;
  cv.TextAdvances(DisplayText(), mask);
  // The mask has one entry per character, the result one per UTF-16 unit. For a pair followed by
  // "a", with a mask character 7 wide, the mask gives 0, 7, 14 and the result is 0, 0, 7, 14.
  FWidths.assign(FText.size() + 1, 0);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < FText.size(); ++shown) {
    const std::size_t next = vgNextCharPos(FText, i);
    const Single w = shown + 1 < mask.size() ? mask[shown + 1] : mask.back();
    for (std::size_t k = i + 1; k <= next; ++k) FWidths[k] = w;
    // The loop above gave the middle of the pair the x behind it; it belongs at the x of the first
    // half.
    if (next > i + 1) FWidths[i + 1] = FWidths[i];
    i = next;
  }
  return FWidths;
}

Single TvgTextBox::LineHeight() {
  // Zero means not measured yet. The result is held to at least 1, so a measured height is not
  // mistaken for that.
  if (FLineHeight > 0) return FLineHeight;
  TvgCanvas& cv = vgMeasureCanvas(this);
  cv.Font()->Assign(FFont.get());
  TvgRect r{0, 0, 10000, 1000};
  cv.MeasureText(r, r, u"Wy", false, vgTextAlignNear, vgTextAlignNear);
  FLineHeight = std::max<Single>(1, vgRectHeightOf(r));
  return FLineHeight;
}

UnicodeString TvgTextBox::DisplayText() const {
  if (!FPassword) return FText;
  return UnicodeString(vgCharCount(FText), FPasswordChar);
}

TvgRect TvgTextBox::ContentRect() {
  // The part may sit deep in the style, so its corners go through absolute coordinates to those of
  // the box.
  if (auto* c = dynamic_cast<TvgVisualObject*>(FContentPart)) {
    const TvgPoint tl = AbsoluteToLocal(c->LocalToAbsolute({0, 0}));
    const TvgPoint br = AbsoluteToLocal(c->LocalToAbsolute({c->Width(), c->Height()}));
    return {tl.X, tl.Y, br.X, br.Y};
  }
  // Without a content part a small margin is used. The max keeps the right and bottom edges from
  // crossing the left and top ones in a tiny box.
  return {3, 2, std::max<Single>(3, Width() - 3), std::max<Single>(2, Height() - 2)};
}

std::size_t TvgTextBox::PosAtPoint(Single X, Single) {
  const std::vector<Single>& w = Widths();
  // Turns the control's x into an x within the text. With widths 0, 7, 14, an x of 4 lies past the
  // midpoint 3.5 but before 10.5 and gives position 1; an x past the end gives the text's length.
  const Single x = X - ContentRect().Left + FScrollX;
  // The boundary nearest to x: the first whose midpoint to the next lies beyond x.
  std::size_t best = 0;
  for (std::size_t i = 0; i < w.size(); i = vgNextCharPos(FText, i)) {
    best = i;
    if (i >= FText.size()) break;
    const std::size_t next = vgNextCharPos(FText, i);
    if (x < (w[i] + w[next]) / 2) break;
    best = next;
  }
  return best;
}

void TvgTextBox::UpdateCaret() {
  const TvgRect area = ContentRect();
  const Single avail = std::max<Single>(1, vgRectWidthOf(area) - kCaretWidth);
  const std::vector<Single>& w = Widths();
  const Single caretX = w[std::min(FCaret, w.size() - 1)];
  // Keep the caret in view, and no blank room after the text's end.
  if (caretX - FScrollX > avail) FScrollX = caretX - avail;
  if (caretX < FScrollX) FScrollX = caretX;
  // For a text shorter than the room the inner value is negative, and the scroll goes back to 0.
  FScrollX = std::max<Single>(0, std::min(FScrollX, w.back() - avail));
  // The scroll is settled even without focus, because DrawText uses it as well.
  if (!Caret() && !IsFocused()) return;
  // DrawText computes the same height and top for the selection, so bar and caret line up; change
  // both together.
  const Single h = std::min(LineHeight() + 2, vgRectHeightOf(area));
  SetCaretSize({kCaretWidth, h});
  SetCaretPos({area.Left + caretX - FScrollX, area.Top + (vgRectHeightOf(area) - h) / 2});
}

// ---- Style and painting ------------------------------------------------------------------

void TvgTextBox::StyleApplied() {
  TvgControl::StyleApplied();
  // Looked up again with each style, after the base class has applied it. ContentRect depends on
  // this part, hence the UpdateCaret at the end.
  FContentPart = vgStylePart<TvgVisualObject>(this, "content");
  if (auto* c = dynamic_cast<TvgVisualObject*>(FContentPart))
    c->OnPaint = [this, c](TvgObject*, TvgCanvas* cv, const TvgRect&) {
      // The content part's matrix is set: its rectangle, in its own
      // coordinates, is the area.
      if (cv) DrawText(*cv, c->LocalRect());
    };
  UpdateCaret();
}

void TvgTextBox::StyleReleased() {
  // ContentRect and Paint test this pointer and fall back to the box's own area once it is null.
  FContentPart = nullptr;
  TvgControl::StyleReleased();
}

TvgColor TvgTextBox::SelectionColor() {
  if (auto* s = vgStylePart<TvgShape>(this, "selection")) return s->Fill()->SolidColor();
  return kDefaultSelection;
}

void TvgTextBox::Paint() {
  // Without a content part the box shows its text itself.
  if (FContentPart) return;
  if (TvgCanvas* cv = Canvas()) DrawText(*cv, ContentRect());
}

void TvgTextBox::DrawText(TvgCanvas& cv, const TvgRect& area) {
  const std::vector<Single>& w = Widths();
  const std::uint32_t state = cv.SaveCanvas();
  // Scrolled text starts left of the area, so it must be clipped; restoring the saved state at the
  // end lifts the clip again.
  cv.IntersectClipRect(area);
  const Single opacity = AbsoluteOpacity();
  const Single x0 = area.Left - FScrollX;
  // The selection is painted before the text so that it lies behind it, and only while the box has
  // the focus.
  if (FCaret != FAnchor && IsFocused()) {
    const Single a = w[std::min(FCaret, FAnchor)], b = w[std::max(FCaret, FAnchor)];
    const Single h = std::min(LineHeight() + 2, vgRectHeightOf(area));
    const Single top = area.Top + (vgRectHeightOf(area) - h) / 2;
    cv.Fill()->SetStyle(vgBrushSolid);
    cv.Fill()->SetSolidColor(SelectionColor());
    cv.FillRect({x0 + a, top, x0 + b, top + h}, 0, 0, TvgCorners{}, opacity);
  }
  if (!FText.empty()) {
    cv.Fill()->Assign(FFontFill.get());
    cv.Font()->Assign(FFont.get());
    // The rectangle spans the whole text and not just the visible part: with the area from 3 to
    // 97, a scroll of 30 and a text 124 wide, it runs from -27 to 98.
    const TvgRect r{x0, area.Top, std::max(area.Right, x0 + w.back() + 1), area.Bottom};
    cv.FillText(r, r, DisplayText(), false, opacity, vgTextAlignNear, vgTextAlignCenter);
  }
  cv.RestoreCanvas(state);
}
