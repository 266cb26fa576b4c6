#include "text.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Text, Cp936RoundTripsChineseAndEuro) {
  const UnicodeString s = U("聊天室 €100 abc");
  const AnsiString a = ToAnsi(s);
  // 聊 = C1 C4, € = 0x80 in code page 936.
  EXPECT_EQ(static_cast<unsigned char>(a[0]), 0xC1);
  EXPECT_EQ(static_cast<unsigned char>(a[1]), 0xC4);
  EXPECT_NE(a.find('\x80'), std::string::npos);
  EXPECT_EQ(a.size(), 6u + 1 + 1 + 3 + 1 + 3);
  EXPECT_EQ(FromAnsi(a), s);
  EXPECT_EQ(FromAnsi("\x80"), u"\u20AC");
}

TEST(Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // Thai letter, an emoji (surrogate pair) and a lone surrogate.
  UnicodeString s = u"a\u0E01b\U0001F600c_d";
  s[s.size() - 2] = static_cast<char16_t>(0xD800);
  EXPECT_EQ(ToAnsi(s), "a?b?c?d");
}

TEST(Text, InvalidCp936BytesAreReplaced) {
  const UnicodeString u = FromAnsi(std::string_view("A\xFF" "B", 3));
  ASSERT_GE(u.size(), 2u);
  EXPECT_EQ(u.front(), u'A');
  EXPECT_EQ(u.back(), u'B');
}

TEST(Text, Utf8RoundTripAndInvalidInput) {
  const UnicodeString s = u"x\u4E2D\U0001F600";
  EXPECT_EQ(ToUtf8(s), "x\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD");        // overlong
  EXPECT_EQ(FromUtf8("a\xE4\xB8"), u"a\uFFFD");       // truncated
  EXPECT_EQ(ToUtf8(UnicodeString(1, static_cast<char16_t>(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi("大厅")), "大厅");
}

// Each length of sequence, and surrogates paired, lone or cut off at the
// end, alone and where they meet; the output is sized before it is
// written, so a miscount shows as a wrong length or stray bytes.
TEST(Text, Utf8FromUtf16EncodesEveryKindOfUnit) {
  const char16_t hi = 0xD83D, lo = 0xDE00;
  struct Case {
    UnicodeString in;
    std::string out;
  };
  const Case cases[] = {
      {u"\u00E9", "\xC3\xA9"},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
      {UnicodeString{u'a', hi}, "a\xEF\xBF\xBD"},                                  // high at the end
      {UnicodeString{hi, u'b'}, "\xEF\xBF\xBD" "b"},                                  // high before no low
      {UnicodeString{hi, hi, lo}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},                 // a lone high, then a pair
      {UnicodeString{lo, hi, lo, lo}, "\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD"},  // lows around a pair
      {UnicodeString{u'\uFFFF'}, "\xEF\xBF\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.in), c.out) << ToUtf8(c.in).size();
  // A long line of every kind, as a gift line with its pictures is.
  UnicodeString line;
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    line += u"{appdir}\u793C\u00E9";
    line += hi;
    line += lo;
    want += "{appdir}\xE7\xA4\xBC\xC3\xA9\xF0\x9F\x98\x80";
  }
  EXPECT_EQ(ToUtf8(line), want);
  EXPECT_EQ(FromUtf8(want), line);
}

TEST(Text, RepairUtf8ReplacesOnlyWhatIsInvalid) {
  using namespace std::string_literals;
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"A\0B"s, "A\0B"s},                                // NUL is a character
      {"李雷 \xF0\x9F\x98\x80", "李雷 \xF0\x9F\x98\x80"},  // two, three and four bytes
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                  // a real U+FFFD stays one
      {"a\xFFz", "a\xEF\xBF\xBDz"},                      // a byte that is never UTF-8
      {"\xC0\xAF", "\xEF\xBF\xBD"},                      // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},                  // a surrogate
      {"\xE6\x9D", "\xEF\xBF\xBD"},                      // cut short at the end
      {"\xE6\x9Dx", "\xEF\xBF\xBDx"},                    // cut short before a character
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},              // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(plat::RepairUtf8(c.in), c.want) << c.in;
}

TEST(Text, CutsOnCharacterBoundaries) {
  const AnsiString a = ToAnsi(U("a中文"));  // 1 + 2 + 2 bytes
  EXPECT_EQ(CutAnsi(a, 2), "a");
  EXPECT_EQ(CutAnsi(a, 3).size(), 3u);
  EXPECT_EQ(CutAnsi(a, 10), a);
  EXPECT_EQ(CutUtf8("a中", 3), "a");
  EXPECT_EQ(CutUtf8("a中", 4), "a中");
  EXPECT_EQ(CutUtf16(u"a\U0001F600", 2), u"a");
}
