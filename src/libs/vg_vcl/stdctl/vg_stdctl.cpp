/*
 * Registers the scene control classes and supplies what the editing controls share: stepping
 * through UTF-16 text by whole characters, a canvas for measuring, and a test for Ctrl shortcuts.
 * The text helpers take a high surrogate followed by a low one as one character and a lone
 * surrogate as a character by itself, so malformed text can still be walked from end to end.
 */
#include "vg_stdctl.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_effects.h"
#include "vg_layout.h"
#include "vg_line.h"
#include "vg_listbox.h"
#include "vg_memo.h"
#include "vg_scrollbox.h"
#include "vg_textbox.h"
#include "vg_track.h"

void vgRegisterStdControls() {
  static std::once_flag once;
  // Later calls return without registering again, and a concurrent one waits for the first to
  // finish.
  std::call_once(once, [] {
    RegisterSceneClasses("Standard", {&TvgButton::StaticClass(), &TvgCustomButton::StaticClass(),
                                      &TvgCheckBox::StaticClass(), &TvgRadioButton::StaticClass(),
                                      &TvgTextBox::StaticClass(), &TvgCustomTrack::StaticClass(),
                                      &TvgTrackBar::StaticClass(), &TvgScrollBar::StaticClass(),
                                      &TvgScrollBox::StaticClass(), &TvgLayout::StaticClass(),
                                      &TvgListBox::StaticClass(), &TvgListBoxItem::StaticClass(),
                                      &TvgCheckListBox4::StaticClass(), &TvgMemo::StaticClass()});
    RegisterSceneClasses("Effects", {&TvgShadowEffect::StaticClass(), &TvgGlowEffect::StaticClass()});
    RegisterSceneClasses("Shapes", {&TvgLine::StaticClass()});
  });
}

// ---- Text helpers ----------------------------------------------------------------------------

namespace {
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
}  // namespace

std::size_t vgNextCharPos(const UnicodeString& s, std::size_t pos) {
  if (pos >= s.size()) return s.size();
  if (IsHigh(s[pos]) && pos + 1 < s.size() && IsLow(s[pos + 1])) return pos + 2;
  return pos + 1;
}

std::size_t vgPrevCharPos(const UnicodeString& s, std::size_t pos) {
  if (pos == 0) return 0;
  pos = std::min(pos, s.size());
  if (pos >= 2 && IsLow(s[pos - 1]) && IsHigh(s[pos - 2])) return pos - 2;
  return pos - 1;
}

std::size_t vgCharBoundary(const UnicodeString& s, std::size_t pos) {
  pos = std::min(pos, s.size());
  // In the units a, D83D, DE00, b, position 2 splits the pair and moves back to 1; 0, 1 and 3
  // stay.
  if (pos > 0 && pos < s.size() && IsLow(s[pos]) && IsHigh(s[pos - 1])) return pos - 1;
  return pos;
}

std::size_t vgCharCount(std::u16string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) ++i;
    ++n;
  }
  return n;
}

UnicodeString vgLeftChars(const UnicodeString& s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos = vgNextCharPos(s, pos);
  return s.substr(0, pos);
}

TvgCanvas& vgMeasureCanvas(TvgObject* forObject) {
  if (forObject && forObject->Scene())
    if (TvgCanvas* cv = forObject->Scene()->GetCanvas()) return *cv;
  // One canvas serves every caller without a scene canvas, so its font may be left from another
  // control; set it before measuring.
  static std::unique_ptr<TvgCanvas> own = vgCreateBufferedCanvas(1, 1);
  return *own;
}

bool vgIsCtrlLetter(Word Key, WideChar KeyChar, TShiftState Shift, char letter) {
  // Alt is ruled out because AltGr arrives as Ctrl+Alt on Windows and types characters.
  if (!Shift.Has(ssCtrl) || Shift.Has(ssAlt)) return false;
  // The letter must be lowercase: 'c' gives 'C', which is compared with the key code.
  const char upper = static_cast<char>(letter - 'a' + 'A');
  if (Key == static_cast<Word>(upper)) return true;
  return Key == 0 && (KeyChar == static_cast<WideChar>(letter) || KeyChar == static_cast<WideChar>(upper));
}
