// Text conversions between the three kinds of text (types.h).
// Code page 936 goes through iconv; UTF-8/UTF-16 are converted here.
#pragma once

#include "types.h"

namespace plat {

// UTF-16 <-> UTF-8. Invalid input becomes U+FFFD.
Utf8String ToUtf8(std::u16string_view s);
UnicodeString FromUtf8(std::string_view s);
// UTF-8 from bytes that should be UTF-8: each invalid sequence becomes
// U+FFFD, valid text (NUL characters included) comes back unchanged.
Utf8String RepairUtf8(std::string_view s);
// Appends the UTF-8 form of one code point (the caller passes a valid one).
void AppendUtf8(std::string& out, char32_t c);

// Code page 936 <-> UTF-16. Characters outside the code page become '?'
// (as the system's own conversion does); invalid byte sequences become U+FFFD.
AnsiString ToAnsi(std::u16string_view s);
UnicodeString FromAnsi(std::string_view s);

// Code page 936 <-> UTF-8.
Utf8String AnsiToUtf8(std::string_view s);
AnsiString Utf8ToAnsi(std::string_view s);

// Convenience for literals in our own code.
inline UnicodeString U(std::string_view utf8) { return FromUtf8(utf8); }

// Longest prefix of s that is at most max_bytes long and ends on a character
// boundary, for text cut into fixed-size fields.
std::string_view CutAnsi(std::string_view s, std::size_t max_bytes);
std::string_view CutUtf8(std::string_view s, std::size_t max_bytes);
// Same for UTF-16 units: never splits a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view s, std::size_t max_units);

// ASCII-only case folding, independent of the locale.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace plat
