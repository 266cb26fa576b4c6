// What the standard scene controls share: finding the named parts of a
// control's applied style, and the registration of the controls for object
// text and the class registry.
#pragma once

#include <cstddef>
#include <string_view>

#include "vg_canvas.h"
#include "vg_control.h"

// The part of the control's applied style whose resource name is `name`
// (case-insensitive), when it is of class T; nullptr without a style, a
// part of that name, or when it is of another class.
template <class T>
T* vgStylePart(TvgControl* control, const char* name) {
  TvgObject* style = control ? control->ResourceLink() : nullptr;
  if (!style) return nullptr;
  if (TvgObject* o = style->FindResource(name)) return dynamic_cast<T*>(o);
  return nullptr;
}

// Registers the standard controls (buttons, check and radio boxes, text
// boxes, memos, list boxes, track and scroll bars, scroll boxes, layouts)
// and the glow, shadow and line objects. Idempotent.
void vgRegisterStdControls();

// ---- Text helpers of the editing controls (UTF-16, whole characters) ----

// The position after (before) the character at (before) `pos`; a
// surrogate pair counts as one character.
std::size_t vgNextCharPos(const UnicodeString& s, std::size_t pos);
std::size_t vgPrevCharPos(const UnicodeString& s, std::size_t pos);
// `pos` moved back to a character boundary when it splits a pair.
std::size_t vgCharBoundary(const UnicodeString& s, std::size_t pos);
// Characters (not code units) in `s`.
std::size_t vgCharCount(std::u16string_view s);
// The first `n` characters of `s`.
UnicodeString vgLeftChars(const UnicodeString& s, std::size_t n);

// A canvas to measure text with when a control has none yet (before its
// scene has drawn). GUI thread only.
TvgCanvas& vgMeasureCanvas(TvgObject* forObject);

// Whether a key event is the editing command Ctrl+<letter>: the key with
// Ctrl on the window systems that send keys, or the letter the scene's
// routing makes of the control character (which carries Ctrl too).
bool vgIsCtrlLetter(Word Key, WideChar KeyChar, TShiftState Shift, char letter);
