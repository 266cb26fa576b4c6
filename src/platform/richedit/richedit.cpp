/*
 * Keeps the content as one row of units, each a character or a picture, with the selection lying
 * between anchor and caret. Typing, paste, drops and deletions end in ReplaceSelection, which
 * swaps the selected units for new ones; Clear is the one other place that alters the row. Both
 * then run Changed, which lets the backend redraw before the owner's OnChange is called. Positions
 * passed in are clamped to the content's length, which keeps the loops over the selection in
 * range.
 */
#include "richedit.h"

#include <algorithm>

#include "clipboard.h"
#include "window.h"

namespace plat {

namespace {
bool Splits(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; }

class HeadlessRichEdit final : public RichEdit {};
}  // namespace

std::unique_ptr<RichEdit> MakeHeadlessRichEdit() { return std::make_unique<HeadlessRichEdit>(); }

std::unique_ptr<RichEdit> RichEdit::Create() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) return MakeGtkRichEdit();
#endif
  return MakeHeadlessRichEdit();
}

RichEditControl::RichEditControl(RichEdit& edit) {
  if (void* w = edit.TakeWidget()) SetNativeWidget(w, edit.FocusWidget());
}

void RichEdit::Changed() {
  ContentChanged();
  if (OnChange) OnChange();
}

// An empty list makes this a plain deletion. With "abcd", anchor 3 and caret 1, b is 1 and e is 3;
// inserting X leaves "aXd" and the caret at 2. SelectionChanged is not called, so a backend must
// pick up the new caret in ContentChanged.
void RichEdit::ReplaceSelection(std::vector<Unit> units) {
  const std::size_t b = SelStart(), e = b + SelLength();
  units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(b), units_.begin() + static_cast<std::ptrdiff_t>(e));
  units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(b), units.begin(), units.end());
  caret_ = anchor_ = b + units.size();
  Changed();
}

void RichEdit::InsertText(const UnicodeString& text) {
  // Empty text still deletes a selection; with none, returning here avoids an OnChange for
  // nothing.
  if (text.empty() && SelLength() == 0) return;
  std::vector<Unit> u;
  u.reserve(text.size());
  for (const char16_t c : text) u.push_back({c, 0, nullptr});
  ReplaceSelection(std::move(u));
}

void RichEdit::InsertPicture(const Bitmap32& picture, std::int32_t tag) {
  ReplaceSelection({Unit{0, tag, std::make_shared<const Bitmap32>(picture)}});
}

void RichEdit::Clear() {
  units_.clear();
  caret_ = anchor_ = 0;
  Changed();
}

std::vector<RichItem> RichEdit::Items() const {
  std::vector<RichItem> out;
  // True while the last item is a text run that can still grow. The units a, b, tab, c, picture 7
  // give "ab", "c" and picture 7; breaks in a row add no empty items.
  bool inRun = false;
  for (const Unit& u : units_) {
    if (u.Picture) {
      out.push_back({RichItem::Kind::Picture, {}, u.Tag});
      inRun = false;
    } else if (Splits(u.Ch)) {
      inRun = false;
    } else {
      if (!inRun) out.push_back({RichItem::Kind::Text, {}, 0});
      out.back().Text += u.Ch;
      inRun = true;
    }
  }
  return out;
}

void RichEdit::SetCaret(std::size_t pos) {
  caret_ = anchor_ = std::min(pos, units_.size());
  SelectionChanged();
}

void RichEdit::Select(std::size_t start, std::size_t end) {
  anchor_ = std::min(start, units_.size());
  caret_ = std::min(end, units_.size());
  SelectionChanged();
}

void RichEdit::EraseRange(std::size_t start, std::size_t end) {
  start = std::min(start, units_.size());
  // A reversed range collapses to nothing: start 5 and end 2 make end 5, and no change is
  // reported.
  end = std::min(std::max(start, end), units_.size());
  if (start == end) return;
  anchor_ = start;
  caret_ = end;
  ReplaceSelection({});
}

UnicodeString RichEdit::SelectedText() const {
  UnicodeString s;
  for (std::size_t i = SelStart(); i < SelStart() + SelLength(); ++i)
    if (!units_[i].Picture) s += units_[i].Ch;
  return s;
}

bool RichEdit::SelectionHasPicture() const {
  for (std::size_t i = SelStart(); i < SelStart() + SelLength(); ++i)
    if (units_[i].Picture) return true;
  return false;
}

void RichEdit::CopyToClipboard() const {
  if (SelLength() > 0) SetClipboardText(SelectedText());
}

void RichEdit::CutToClipboard() {
  if (SelLength() == 0) return;
  CopyToClipboard();
  ReplaceSelection({});
}

void RichEdit::PasteFromClipboard() {
  const UnicodeString t = ClipboardText();
  if (!t.empty()) InsertText(t);
}

void RichEdit::SetFont(const RichFont& f) {
  font_ = f;
  LookChanged();
}

void RichEdit::SetBackColor(std::uint32_t c) {
  back_ = c;
  LookChanged();
}

void RichEdit::Key(std::uint16_t vk, char16_t ch, bool shift, bool ctrl) {
  // The handler gets vk by reference, so it can swap the key, or zero it to stop all further
  // handling, including the character.
  if (OnKeyDown) OnKeyDown(vk, shift, ctrl);
  if (vk == 0) return;
  if (ctrl) {
    switch (vk) {
      case 'A': SelectAll(); return;
      case 'C': CopyToClipboard(); return;
      case 'X': CutToClipboard(); return;
      case 'V': PasteFromClipboard(); return;
      default: return;
    }
  }
  switch (vk) {
    case kVkLeft:
      // Positions are unsigned, so 0 must not be decremented; moving right relies on SetCaret's
      // clamp.
      SetCaret(caret_ > 0 ? caret_ - 1 : 0);
      return;
    case kVkRight:
      SetCaret(caret_ + 1);
      return;
    case kVkDelete:
      if (SelLength() == 0 && caret_ < units_.size()) Select(caret_, caret_ + 1);
      if (SelLength() > 0) ReplaceSelection({});
      return;
    default:
      break;
  }
  if (ch == 0) return;
  if (OnKeyPress) OnKeyPress(ch);
  if (ch == 0) return;
  if (ch == kVkBack) {
    // Selecting the unit before the caret lets the same replacement serve both cases; at position
    // 0 nothing is selected and nothing changes.
    if (SelLength() == 0 && caret_ > 0) Select(caret_ - 1, caret_);
    if (SelLength() > 0) ReplaceSelection({});
    return;
  }
  // Enter never starts a new line: the owner sends on it.
  if (ch == kVkReturn || ch == u'\n' || ch < 0x20) return;
  InsertText(UnicodeString(1, ch));
}

void RichEdit::InputMethodText(const UnicodeString& text) {
  UnicodeString kept;
  for (char16_t c : text) {
    // The handler may alter or zero its copy of each character; the survivors go in together,
    // giving one OnChange.
    if (OnKeyPress) OnKeyPress(c);
    if (c != 0 && c != kVkReturn) kept += c;
  }
  if (!kept.empty()) InsertText(kept);
}

bool RichEdit::Drop(const UnicodeString* text) {
  if (!text) return false;
  InsertText(*text);
  return true;
}

}  // namespace plat
