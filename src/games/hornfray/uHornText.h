// Texts and numbers of the table's side windows: reading and writing the
// text of a scene object whatever kind the skin made it (a text, a text
// box or button, a digit-picture number), amounts typed by the user, the
// number formats the windows show, and text from the wire made safe for
// the chat view's HTML.
//
// Number text never depends on the locale. GUI thread only (the object
// helpers); the rest is plain functions.
#pragma once

#include <optional>
#include <string_view>

#include "types.h"
#include "uHtmlText.h"

class TvgVisualObject;

namespace horntext {

// The object's text: a text's, a text box's or a captioned control's text,
// a number's value as plain digits; empty for null or any other object.
UnicodeString GetObjText(const TvgVisualObject* Obj);
// Sets it the same way (a number object takes the text's value, 0 when it
// is no number). Null does nothing.
void SetObjText(TvgVisualObject* Obj, const UnicodeString& Value);
// A number object takes the value; any other object its general decimal
// text.
void SetObjNumber(TvgVisualObject* Obj, double Value);

// A plain decimal number as a person types it: blanks around it, an
// optional sign, digits with an optional point and fraction. No exponent,
// no hexadecimal, no "nan" or "inf", no thousands separator; a value
// beyond the range of a Double is no number either.
std::optional<double> ParseAmount(std::u16string_view Text);
// A whole number of at most nine digits the same way (the multiplier).
std::optional<Integer> ParseCount(std::u16string_view Text);

// General decimal text: 15 significant digits, trailing zeros and a bare
// point dropped, no exponent below 1e15 (100, 1234.5, 0.25).
UnicodeString GeneralText(double Value);
// "%.0f": rounded to a whole number, half to even.
UnicodeString Fixed0(double Value);
// "%12.0f": the same, right-aligned in 12 places.
UnicodeString Fixed12(double Value);
// Decimal text of an integer.
UnicodeString IntText(long long Value);

// Text shown as text in HTML (markup characters become entities).
using ::HtmlText;
// Code-page text from the wire, converted and escaped for HTML.
UnicodeString HtmlFromAnsi(const AnsiString& Text);

}  // namespace horntext
