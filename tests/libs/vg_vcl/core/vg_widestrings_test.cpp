/*
 * Lists are filled through one entry point (stream bytes, line text, comma text, single adds) and
 * read back through another, so the tests pin both the parsing and the form written out. The later
 * cases cover sorted lists, where duplicates and searching depend on the order in force, and
 * objects, which have to travel with their strings. Bad indices are expected to be ignored without
 * an exception. The last tests leave the list class for the free token and comparison functions.
 */
#include "vg_widestrings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "text.h"

namespace {

std::vector<UnicodeString> Lines(const TvgWideStrings& s) {
  std::vector<UnicodeString> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s.Strings(i));
  return r;
}

// Built from an iterator pair, so zero bytes inside the text are kept.
std::vector<Byte> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(VgWideStrings, SaveWritesLittleEndianWithMark) {
  TvgWideStringList l;
  l.Add(u"a");
  l.Add(u"b");
  std::ostringstream out;
  l.SaveToStream(out);
  // Two bytes of mark plus six 16-bit units make 14; the last line gets its line end too. The
  // length is explicit because of the embedded zeros, and the literal is split because "\xFEa"
  // would read the a as another hex digit.
  EXPECT_EQ(out.str(), std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14));
}

TEST(VgWideStrings, LoadRecognisesMarksAndAnsiText) {
  struct Case {
    std::string bytes;
    std::vector<UnicodeString> want;
  } cases[] = {
      {std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {u"a", u"b"}},
      {std::string("\xFE\xFF" "\0a\0\r\0\n\0b", 10), {u"a", u"b"}},  // big-endian is swapped
      {"ab\r\ncd", {u"ab", u"cd"}},                                    // no mark: first characters kept
      {"\xC1\xC4\xCC\xEC", {plat::U("聊天")}},                         // code page 936
      {std::string("\xFF\xFE" "a\0b", 5), {u"a"}},                       // odd trailing byte dropped
      {"", {}},
  };
  for (const auto& c : cases) {
    TvgWideStringList l;
    // An earlier entry shows that loading replaces the contents, even when the input is empty.
    l.Add(u"old");
    l.LoadFromBytes(Bytes(c.bytes));
    EXPECT_EQ(Lines(l), c.want);
  }
}

TEST(VgWideStrings, TextBreaksAtEveryKindOfLineEnd) {
  TvgWideStringList l;
  int changes = 0;
  l.OnChange = [&](TPersistent*) { ++changes; };
  l.SetText(u"a\rb\nc\r\nd\u000Be\u000Cf\u2028g\u2029h\r\n");
  EXPECT_EQ(Lines(l), (std::vector<UnicodeString>{u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}));
  EXPECT_EQ(changes, 1);  // one update
  // A line end closes a line and does not open another, so two of them give two empty strings, not
  // three.
  l.SetText(u"\r\n\r\n");
  EXPECT_EQ(Lines(l), (std::vector<UnicodeString>{u"", u""}));
  EXPECT_EQ(l.Text(), u"\r\n\r\n");
}

TEST(VgWideStrings, CommaText) {
  TvgWideStringList l;
  l.SetCommaText(u"  a, b ,c,,\"d e\",\"say \"\"hi\"\"\",\"open");
  // Blanks outside quotes are dropped, a doubled quote inside quotes stands for one, and a quote
  // left open runs to the end of the text.
  EXPECT_EQ(Lines(l), (std::vector<UnicodeString>{u"a", u"b", u"c", u"", u"d e", u"say \"hi\"", u"open"}));
  EXPECT_EQ(l.CommaText(), u"a,b,c,\"\",\"d e\",\"say \"\"hi\"\"\",open");
  TvgWideStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_TRUE(back.Equals(l));
  TvgWideStringList one;
  one.Add(u"");
  // A lone empty string is written as nothing, while among other items, as above, it needs a pair
  // of quotes.
  EXPECT_EQ(one.CommaText(), u"");
  one.SetCommaText(u"\"");  // a lone quote is read past
  EXPECT_EQ(Lines(one), std::vector<UnicodeString>{u""});
}

TEST(VgWideStrings, NamesAndValues) {
  TvgWideStringList l;
  l.SetText(u"Width=10\r\nname=Open=now\r\nplain");
  EXPECT_EQ(l.IndexOfName(u"NAME"), 1);
  // The name ends at the first "=", so the value may contain more of them.
  EXPECT_EQ(l.Values(u"name"), u"Open=now");
  EXPECT_EQ(l.Values(u"missing"), u"");
  EXPECT_EQ(l.IndexOfValue(u"10"), 0);
  EXPECT_EQ(l.Names(2), u"");
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOfName(u"NAME"), -1);
}

TEST(VgWideStrings, SortedListsAndDuplicates) {
  TvgWideStringList l;
  l.Add(u"pear");
  l.Add(u"Apple");
  l.Add(u"banana");
  l.SetSorted(true);
  EXPECT_EQ(Lines(l), (std::vector<UnicodeString>{u"Apple", u"banana", u"pear"}));
  EXPECT_EQ(l.Add(u"BANANA"), 1);  // ignore: the existing index, nothing added
  EXPECT_EQ(l.Count(), 3);
  // The position is chosen by the order, not the end of the list: cherry goes between banana and
  // pear.
  EXPECT_EQ(l.Add(u"cherry"), 2);
  EXPECT_EQ(l.IndexOf(u"PEAR"), 3);
  l.SetDuplicates(dupAccept);
  l.Add(u"banana");
  int i = -1;
  EXPECT_TRUE(l.Find(u"banana", i));
  EXPECT_EQ(i, 1);  // the first of equal strings
  l.SetDuplicates(dupError);
  l.Add(u"pear");  // reported, and inserted anyway
  // Four strings after cherry, a fifth with the accepted banana and a sixth with the second pear.
  EXPECT_EQ(l.Count(), 6);
  l.Insert(0, u"x");  // refused on a sorted list
  EXPECT_EQ(l.Count(), 6);
  EXPECT_FALSE(l.Find(u"kiwi", i));
  EXPECT_EQ(l.Strings(i), u"pear");  // where kiwi belongs
}

// Sorting and searching must order upper and lower case alike. If they differed, a search that
// halves the list could turn the wrong way and miss a string that is there.
TEST(VgWideStrings, CaseSensitiveSortedListsFindWhatTheyHold) {
  TvgWideStringList l;
  l.SetCaseSensitive(true);
  for (const char16_t* s : {u"b", u"B", u"a", u"A"}) l.Add(s);
  l.SetSorted(true);
  for (const char16_t* s : {u"a", u"A", u"b", u"B"}) EXPECT_GE(l.IndexOf(s), 0) << static_cast<char>(s[0]);
  EXPECT_EQ(l.IndexOf(u"c"), -1);
}

TEST(VgWideStrings, IndexErrorsTouchNothing) {
  TvgWideStringList l;
  l.Add(u"a");
  TPersistent obj;
  l.PutObject(0, &obj);
  // With one string in the list these are just before it, just past it and far outside.
  for (int bad : {-1, 1, 1 << 30}) {
    EXPECT_EQ(l.Strings(bad), u"");
    EXPECT_EQ(l.Objects(bad), nullptr);
    l.Delete(bad);
    l.Put(bad, u"x");
    l.PutObject(bad, nullptr);
    // One index is valid here, so both have to be checked before anything is moved.
    l.Exchange(0, bad);
    l.Move(bad, 0);
  }
  l.Insert(5, u"z");
  l.Insert(-1, u"z");
  // A capacity below the count must not cut off strings.
  l.SetCapacity(0);
  EXPECT_EQ(Lines(l), std::vector<UnicodeString>{u"a"});
  EXPECT_EQ(l.Objects(0), &obj);
}

TEST(VgWideStrings, MoveExchangeAndCapacity) {
  TvgWideStringList l;
  for (int i = 0; i < 70; ++i) l.Add(UnicodeString(1, static_cast<char16_t>(u'0' + i % 10)));
  // The steps are 4, 8, 12, 28, 44, 60, 76, and 70 strings fit in the last.
  EXPECT_EQ(l.Capacity(), 4 + 4 + 4 + 16 + 16 + 16 + 16);  // 76: by 4 below 9, by 16 up to 64
  l.Add(u"x");
  l.Add(u"y");
  l.Add(u"z");
  l.Add(u"w");
  l.Add(u"v");
  l.Add(u"u");
  l.Add(u"t");
  // The seven extra strings make 77, one more than fits, so the list grows by 76/4 = 19.
  EXPECT_EQ(l.Capacity(), 76 + 19);  // a quarter above 64
  TvgWideStringList m;
  m.SetText(u"a\r\nb\r\nc");
  TPersistent obj;
  m.PutObject(0, &obj);
  m.Move(0, 2);
  EXPECT_EQ(Lines(m), (std::vector<UnicodeString>{u"b", u"c", u"a"}));
  EXPECT_EQ(m.Objects(2), &obj);
  m.Exchange(0, 2);
  EXPECT_EQ(Lines(m), (std::vector<UnicodeString>{u"a", u"c", u"b"}));
  EXPECT_EQ(m.Objects(0), &obj);
}

TEST(VgWideStrings, SortByObjectAndAssign) {
  TPersistent objs[3];
  TvgWideStringList l;
  l.SetSortByObject(true);
  l.AddObject(u"a", &objs[0]);
  l.AddObject(u"b", &objs[2]);
  l.AddObject(u"c", &objs[1]);
  l.Sort();
  // Array elements lie at rising addresses, so descending order is objs[2], objs[1], objs[0],
  // whatever the strings say.
  EXPECT_EQ(l.Objects(0), &objs[2]);  // descending addresses
  EXPECT_EQ(l.Objects(2), &objs[0]);
  int i = -1;
  EXPECT_TRUE(l.FindByObject(&objs[1], i));
  EXPECT_EQ(i, 1);
  TvgWideStringList copy;
  copy.Assign(&l);
  EXPECT_TRUE(copy.Equals(l));
  EXPECT_EQ(copy.Objects(0), &objs[2]);
  // The source grows while it is being read; a loop that asked for its count at each step would
  // not end.
  copy.AddStrings(copy);  // from itself
  EXPECT_EQ(copy.Count(), 6);
}

TEST(VgWideStrings, StoredAsAListOfStrings) {
  TvgWideStringList l;
  TvgDefinedProps props;
  l.DefineProperties(props);
  EXPECT_FALSE(props.at(0).HasData);
  l.Add(u"one");
  l.Add(u"\u4E8C");
  // Emptied first so that entry 0 is the new definition, not the one made while the list was
  // empty.
  props.clear();
  l.DefineProperties(props);
  ASSERT_TRUE(props.at(0).HasData);
  const TvgValue v = props[0].Write();
  TvgWideStringList back;
  TvgDefinedProps bp;
  back.DefineProperties(bp);
  ASSERT_TRUE(bp[0].Read(v));
  EXPECT_TRUE(back.Equals(l));
  TvgValue wrong;
  wrong.Kind = TvgValue::vList;
  wrong.List = {TvgValue::OfInt(1)};
  // An item of the wrong kind makes the whole read fail, and the strings already held stay.
  EXPECT_FALSE(bp[0].Read(wrong));
  EXPECT_TRUE(back.Equals(l));
}

TEST(VgWideStrings, Tokens) {
  const UnicodeString s = u"  alpha, beta;gamma";
  int pos = 1;
  EXPECT_EQ(vgWideToken(pos, s, u" ,", u";"), u"alpha");
  // Positions count from 1: alpha fills 3 to 7, and the comma and blank after it are skipped too,
  // leaving pos on the b of beta.
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(vgWideToken(pos, s, u" ,", u";"), u"beta");
  EXPECT_EQ(vgWideToken(pos, s, u" ,", u";"), u"");  // stops at ";"
  // A position before the start is read as the start; one past the end, below, gives an empty
  // token.
  pos = 0;
  EXPECT_EQ(vgWideToken(pos, s, u" ,"), u"alpha");
  pos = 100;
  EXPECT_EQ(vgWideToken(pos, s, u" "), u"");
}

TEST(VgWideStrings, CaseFoldingIgnoresTheLocale) {
  EXPECT_EQ(vgWideCompareText(u"\u00C9COLE", u"\u00E9cole"), 0);
  EXPECT_EQ(vgWideCompareText(u"\u0410", u"\u0430"), 0);
  EXPECT_EQ(vgWideCompareText(u"\u0100", u"\u0101"), 0);
  // By code unit "B" (0x42) would come before "a" (0x61); folding case reverses that.
  EXPECT_LT(vgWideCompareText(u"a", u"B"), 0);
  EXPECT_GT(vgWideCompareText(u"ab", u"A"), 0);
}

}  // namespace
