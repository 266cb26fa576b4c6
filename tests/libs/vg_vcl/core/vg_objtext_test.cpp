/*
 * Checks the reader and writer of the object text format: values, nesting, encodings, fault
 * positions, size limits and round trips. Most tests give a literal text to vgReadObjectText and
 * look at the resulting TvgTextObject tree, with Read and Prop as shortcuts for texts meant to
 * succeed. The fault tests call the reader directly and also demand that the output object stays
 * empty. The writer is checked by reading its output back and comparing trees, so those tests
 * depend on the reader being right.
 */
#include "vg_objtext.h"

#include <gtest/gtest.h>

#include "text.h"

namespace {

// A failed read is recorded as a test failure with message, offset and text, but the test goes on
// with whatever the object holds. Tests that expect a fault call the reader directly instead.
TvgTextObject Read(std::string_view text) {
  TvgTextObject o;
  const TvgTextResult r = vgReadObjectText(text, o);
  EXPECT_TRUE(r.Ok()) << r.Message << " at " << r.Offset << " in:\n" << text;
  return o;
}

// Finds the first property whose full path matches, comparing case exactly. The reference points
// into o, so o must be a variable that outlives its use.
const TvgValue& Prop(const TvgTextObject& o, std::string_view path) {
  for (const auto& p : o.Props)
    if (p.Path == path) return p.Value;
  // Static, so that the reference returned after a failed lookup stays valid and the test can
  // carry on to its other checks.
  static const TvgValue none;
  ADD_FAILURE() << "no property " << path;
  return none;
}

TEST(VgObjText, ValuesOfEveryKind) {
  const TvgTextObject o = Read(
      "object Root: TRoot\n"
      "  Int = -42\n"
      "  Hex = $FF\n"
      "  Flt = 1.5\n"
      "  Exp = 2.5E+3\n"
      "  Id = True\n"
      "  Dotted = Form1.Button1\n"
      "  Str = 'it''s'\n"
      "  Codes = 'a'#13#10'b'#$263A\n"
      "  Joined = 'abc' +\n"
      "    'def'\n"
      "  EmptyStr = ''\n"
      "  Set = [vgCornerTopLeft, vgCornerBottomRight]\n"
      "  EmptySet = []\n"
      "  List = (\n    'a'\n    1\n    (2 3))\n"
      "  Bin = {\n    0001FE\n    ff}\n"
      "  Coll = <\n    item\n      X = 1\n    end\n    item\n    end>\n"
      "  Position.Point = '(1,2)'\n"
      "end\n");
  EXPECT_EQ(o.Name, "Root");
  EXPECT_EQ(o.ClassName, "TRoot");
  EXPECT_EQ(Prop(o, "Int"), TvgValue::OfInt(-42));
  EXPECT_EQ(Prop(o, "Hex"), TvgValue::OfInt(255));
  EXPECT_EQ(Prop(o, "Flt"), TvgValue::OfFloat(1.5));
  EXPECT_EQ(Prop(o, "Exp"), TvgValue::OfFloat(2500));
  EXPECT_EQ(Prop(o, "Id"), TvgValue::OfIdent("True"));
  EXPECT_EQ(Prop(o, "Dotted"), TvgValue::OfIdent("Form1.Button1"));
  EXPECT_EQ(Prop(o, "Str"), TvgValue::OfString(u"it's"));
  // #13 and #10 are decimal character codes and #$263A a hexadecimal one. Quoted parts and codes
  // that touch form one string, while separate quoted pieces need a plus sign, as in Joined.
  EXPECT_EQ(Prop(o, "Codes"), TvgValue::OfString(u"a\r\nb\u263A"));
  EXPECT_EQ(Prop(o, "Joined"), TvgValue::OfString(u"abcdef"));
  EXPECT_EQ(Prop(o, "EmptyStr"), TvgValue::OfString(u""));
  EXPECT_EQ(Prop(o, "Set").Set, (std::vector<std::string>{"vgCornerTopLeft", "vgCornerBottomRight"}));
  // The kind is checked and not the contents, because the set vector would be empty for a value of
  // another kind too.
  EXPECT_EQ(Prop(o, "EmptySet").Kind, TvgValue::vSet);
  const TvgValue& list = Prop(o, "List");
  ASSERT_EQ(list.List.size(), 3u);
  EXPECT_EQ(list.List[2].List.size(), 2u);
  // Spaces and line breaks between the digits are skipped and either letter case is accepted, so
  // 0001FE and ff on two lines give four bytes.
  EXPECT_EQ(Prop(o, "Bin").Binary, (std::vector<Byte>{0x00, 0x01, 0xFE, 0xFF}));
  const TvgValue& coll = Prop(o, "Coll");
  ASSERT_EQ(coll.Items.size(), 2u);
  EXPECT_EQ(coll.Items[0].Props[0].Path, "X");
  EXPECT_TRUE(coll.Items[1].Props.empty());
  // A dotted path is kept as one string; the reader doesn't split it into nested objects.
  EXPECT_EQ(Prop(o, "Position.Point"), TvgValue::OfString(u"(1,2)"));
}

TEST(VgObjText, NestedObjectsAndHeaders) {
  // Covers the header variants: keywords in any case, a header without a name, the inherited form
  // and a trailing index in brackets. The text also ends without a line break.
  const TvgTextObject o = Read(
      "OBJECT a: TA\n"
      "  object b: TB\n"
      "    object TC\n"      // nameless
      "    END\n"
      "  end\n"
      "  inherited d: TD [3]\n"
      "  end\n"
      "end");
  ASSERT_EQ(o.Children.size(), 2u);
  // A single word after the keyword is the class, not the name.
  EXPECT_EQ(o.Children[0].Children[0].Name, "");
  EXPECT_EQ(o.Children[0].Children[0].ClassName, "TC");
  EXPECT_EQ(o.Children[1].Name, "d");
}

TEST(VgObjText, EncodingOfQuotedCharacters) {
  // Code page 936 bytes of 聊天 inside quotes.
  TvgTextObject o = Read("object a: T\n  S = '\xC1\xC4\xCC\xEC'\nend\n");
  EXPECT_EQ(o.Props[0].Value.Str, plat::U("聊天"));
  o = Read("\xEF\xBB\xBFobject a: T\n  S = '\xE8\x81\x8A'\nend\n");
  EXPECT_EQ(o.Props[0].Value.Str, plat::U("聊"));
  // UTF-16 little-endian with its mark.
  const std::u16string u16 = u"object a: T\n  S = '\u804A'\nend\n";
  std::string bytes = "\xFF\xFE";
  // Low byte first, to match the mark: U+804A becomes 4A 80.
  for (char16_t c : u16) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  o = Read(bytes);
  EXPECT_EQ(o.Props[0].Value.Str, plat::U("聊"));
}

TEST(VgObjText, FaultsCarryStatusAndOffset) {
  struct Case {
    const char* text;
    TvgTextStatus status;
    // Counted in bytes from the start of the text. The line "object a: T" with its break takes 12
    // bytes and "  X = " another 6, so a value on the second line starts at 18. In {012} the brace
    // is at 18 and the digit left without a partner at 21.
    std::size_t offset;
  } cases[] = {
      {"", TvgTextStatus::UnexpectedEnd, 0},
      {"thing a: T\nend", TvgTextStatus::Syntax, 0},
      {"object a: T\n  X = \nend", TvgTextStatus::UnexpectedEnd, 22},  // "end" is taken as the value
      {"object a: T\n  X 1\nend", TvgTextStatus::Syntax, 16},
      {"object a: T\n  X = 'abc\nend", TvgTextStatus::BadString, 18},
      {"object a: T\n  X = #70000\nend", TvgTextStatus::BadString, 18},
      {"object a: T\n  X = 99999999999999999999\nend", TvgTextStatus::BadNumber, 18},
      {"object a: T\n  X = {0G}\nend", TvgTextStatus::BadBinary, 19},
      {"object a: T\n  X = {012}\nend", TvgTextStatus::BadBinary, 21},
      {"object a: T\n  X = [a b]\nend", TvgTextStatus::Syntax, 21},
      {"object a: T\n  X = <thing end>\nend", TvgTextStatus::Syntax, 19},
      {"object a: T\n  X = 'a' + 1\nend", TvgTextStatus::BadString, 24},
      {"object a: T\n  object b: T\n  end\n  X = 1\nend", TvgTextStatus::Syntax, 34},
      {"object a: T\nend\nend", TvgTextStatus::Syntax, 16},
      {"object a: T\n", TvgTextStatus::UnexpectedEnd, 12},
  };
  for (const auto& c : cases) {
    TvgTextObject o;
    const TvgTextResult r = vgReadObjectText(c.text, o);
    EXPECT_EQ(r.Status, c.status) << c.text << " -> " << r.Message;
    EXPECT_EQ(r.Offset, c.offset) << c.text << " -> " << r.Message;
    // Holds even when the fault comes late: in the case with offset 34 the child b was already
    // complete, but a property may not follow a child, and nothing of b may be left in the output.
    EXPECT_TRUE(o.Props.empty() && o.Children.empty());  // nothing half-read
  }
}

// Holds a string with character codes, a list, binary data, a collection and a child object, so
// the cuts in the next test fall inside each of these forms.
const char kSample[] =
    "object Root: TRoot\n"
    "  Caption = 'Room '#8220'A'#8221\n"
    "  Items = (\n    'x'\n    'y')\n"
    "  Bin = {\n    0102}\n"
    "  Stops = <\n    item\n      Offset = 0.5\n    end>\n"
    "  object Child: TChild\n    Tag = 3\n  end\n"
    "end\n";

// Every cut of a valid text is refused cleanly, never half-read.
TEST(VgObjText, EveryPrefixFailsCleanly) {
  const std::string s = kSample;
  // Stops two short of the full length: the text without only its final line break is already
  // complete and would be read successfully.
  for (std::size_t n = 0; n + 1 < s.size(); ++n) {
    TvgTextObject o;
    const TvgTextResult r = vgReadObjectText(std::string_view(s).substr(0, n), o);
    EXPECT_FALSE(r.Ok()) << n;
    // A fault can't lie beyond the text that was given; a position equal to n means the input ran
    // out.
    EXPECT_LE(r.Offset, n);
  }
  TvgTextObject o;
  EXPECT_TRUE(vgReadObjectText(s, o).Ok());
}

TEST(VgObjText, LimitsAreEnforced) {
  TvgTextLimits lim;
  lim.MaxDepth = 8;
  lim.MaxObjects = 5;
  lim.MaxString = 10;
  lim.MaxBinary = 3;
  lim.MaxItems = 2;
  lim.MaxInput = 1000;
  // Applies all the small limits together, so each text below has to stay within every limit
  // except the one it tests.
  auto status = [&](const std::string& t) {
    TvgTextObject o;
    return vgReadObjectText(t, o, lim).Status;
  };
  std::string deep;
  for (int i = 0; i < 9; ++i) deep += "object a: T\n";
  for (int i = 0; i < 9; ++i) deep += "end\n";
  TvgTextObject o;
  // Nine nested objects would also break MaxObjects = 5, so this pair sets only the depth and
  // keeps the other defaults. Nine levels fail at a limit of 8 and pass at 9, which makes the
  // limit inclusive.
  EXPECT_EQ(vgReadObjectText(deep, o, TvgTextLimits{.MaxDepth = 8}).Status, TvgTextStatus::TooDeep);
  EXPECT_EQ(vgReadObjectText(deep, o, TvgTextLimits{.MaxDepth = 9}).Status, TvgTextStatus::Ok);
  // Nested lists count towards the depth as well, so brackets alone can't drive the reader into
  // deep recursion.
  std::string lists = "object a: T\n X = " + std::string(20, '(') + std::string(20, ')') + "\nend";
  EXPECT_EQ(status(lists), TvgTextStatus::TooDeep);
  std::string many = "object a: T\n";
  for (int i = 0; i < 6; ++i) many += "object b: T\nend\n";
  // The outer object and its six children make seven against a limit of five.
  EXPECT_EQ(status(many + "end"), TvgTextStatus::TooLarge);
  EXPECT_EQ(status("object a: T\n X = 'abcdefghijk'\nend"), TvgTextStatus::TooLarge);
  // Neither piece is too long alone, but 5 and 6 characters join to 11. The limit applies to the
  // joined string, and exactly 10 is still accepted below.
  EXPECT_EQ(status("object a: T\n X = 'abcde' + 'fghijk'\nend"), TvgTextStatus::TooLarge);
  EXPECT_EQ(status("object a: T\n X = {01020304}\nend"), TvgTextStatus::TooLarge);
  EXPECT_EQ(status("object a: T\n X = (1 2 3)\nend"), TvgTextStatus::TooLarge);
  EXPECT_EQ(status("object a: T\n X = [a, b, c]\nend"), TvgTextStatus::TooLarge);
  EXPECT_EQ(status("object a: T\n X = 'abcdefghij'\nend"), TvgTextStatus::Ok);
  EXPECT_EQ(status(std::string(1001, ' ')), TvgTextStatus::TooLarge);
}

TEST(VgObjText, WriterOutputReadsBackTheSame) {
  TvgTextObject o;
  o.Name = "Root";
  o.ClassName = "TRoot";
  UnicodeString longText;
  // Every third character lies outside ASCII, so the writer has to switch between quoted runs and
  // character codes again and again, over a length that forces continuation lines.
  for (int i = 0; i < 150; ++i) longText += static_cast<char16_t>(i % 3 == 0 ? 0x4E00 + i : 'a' + i % 26);
  longText += u"'\r\n";
  // Picks values that text could easily change: a whole number stored as a float, a
  // single-precision 0.1, a very large float, and INT64_MIN, whose magnitude has no positive
  // 64-bit counterpart.
  o.Props = {{"S", TvgValue::OfString(longText), 0},
             {"E", TvgValue::OfString(u""), 0},
             {"F", TvgValue::OfFloat(0.1f), 0},
             {"G", TvgValue::OfFloat(3), 0},
             {"H", TvgValue::OfFloat(1e20), 0},
             {"I", TvgValue::OfInt(INT64_MIN), 0},
             {"B", TvgValue::OfBinary(std::vector<Byte>(100, 0xAB)), 0}};
  TvgValue coll;
  coll.Kind = TvgValue::vCollection;
  coll.Items.push_back({{{"X", TvgValue::OfInt(1), 0}}});
  // An item without properties must survive as an item and not vanish from the collection.
  coll.Items.push_back({});
  o.Props.push_back({"C", coll, 0});
  o.Children.push_back({"", "TChild", {{"P.Q", TvgValue::OfIdent("taLeft"), 0}}, {}, 0});
  const AnsiString text = vgWriteObjectText(o);
  // Pure ASCII output reads the same under UTF-8 and code page 936, so it needs no mark at the
  // start.
  for (char c : text) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "writer output is ASCII";
  EXPECT_NE(text.find("' +\n"), std::string::npos);  // long strings are continued
  TvgTextObject back = Read(text);
  EXPECT_EQ(back, o) << text;
  EXPECT_EQ(vgWriteObjectText(back), text);
  // Without the .0 the number would be read back as an integer, and the trees would no longer
  // compare equal.
  EXPECT_EQ(vgValueText(TvgValue::OfFloat(3)), "3.0");
  EXPECT_EQ(vgValueText(TvgValue::OfString(u"it's")), "'it''s'");
}

}  // namespace

namespace {

// A property may be named like a keyword; the writer's output still reads back.
TEST(VgObjText, PropertyNamedLikeAKeyword) {
  TvgTextObject o;
  // What follows the word decides: with an equals sign or a dot after it, object names a property
  // and opens no child.
  ASSERT_TRUE(vgReadObjectText("object a: T\n  object= 1\n  inline = 2\n  object.x = 3\nend", o).Ok());
  ASSERT_EQ(o.Props.size(), 3u);
  EXPECT_TRUE(o.Children.empty());
  TvgTextObject back;
  ASSERT_TRUE(vgReadObjectText(vgWriteObjectText(o), back).Ok());
  EXPECT_EQ(back, o);
}

}  // namespace
