/*
 * Checks the chat message XML from both sides. The writer tests build a font and a list of pieces,
 * then compare the text with a Python fixture's output or let that fixture read it back. The
 * reader tests feed ChatXmlParse with the writer's own output, with hand-made layouts and with
 * broken or oversized input. The parser answers with a status, an error offset and the children
 * gathered so far, so a failed parse can still be checked for what it kept. ChatXmlNumberedPieces
 * works on a parsed document and hands out element pointers, so the tests keep that document in a
 * variable while they use them.
 */
#include <gtest/gtest.h>

#include "../fixtures/py_fixture.h"
#include "text.h"
#include "uChatXml.h"

using plat::FromUtf8;
using plat::ToUtf8;

namespace {

// The size goes in as points and is written larger: 9 becomes 12 and 10 becomes 13, which fits
// points * 96 / 72 (13.33 for 10).
TChatFont Font(const char* name, int pt, TColor color, TColor back, bool bold) {
  TChatFont f;
  f.Name = FromUtf8(name);
  f.Size = pt;
  f.Color = color;
  f.BackColor = back;
  f.Bold = bold;
  return f;
}

// Both piece helpers take UTF-8 literals, so Chinese text can be typed as it is; the conversion
// happens here.
TChatPiece Text(const char* t) { return {TChatPieceKind::Text, FromUtf8(t)}; }
TChatPiece Pic(const char* p) { return {TChatPieceKind::Pic, FromUtf8(p)}; }

}  // namespace

TEST(ChatXmlWrite, MatchesTheFixturesByteForByte) {
  // Red is the colour's low byte; 9 points are written as 12.
  const UnicodeString basic = ChatXmlWrite(Font("宋体", 9, 0x0000FF, 0xFFFFFF, true),
                                           {Text("你好<b>{x}"), Pic("{APPDIR}Emotion\\1.gif"),
                                            Text("a&b\"c d")});
  // The whole text is compared, so a change of attribute order, quoting or spacing fails here even
  // where a reader would accept it. Writer and fixture have to change together.
  EXPECT_EQ(ToUtf8(basic), fixture::RunPy({"chat", "basic"}));

  // A blank text between two pictures leaves no gap in the numbering.
  const UnicodeString pics =
      ChatXmlWrite(Font("Tahoma", 12, 0xFF8000, 0, false),
                   {Pic("{APPDIR}Emotion\\2.gif"), Text(" \t "), Pic("{APPDIR}Emotion\\3.gif")});
  EXPECT_EQ(ToUtf8(pics), fixture::RunPy({"chat", "pics"}));
}

// No pieces, a text of blanks and a picture without a source all give an empty string, so a caller
// can test the result with empty() instead of looking through the pieces.
TEST(ChatXmlWrite, BlankOrEmptyMessagesGiveTheEmptyText) {
  const TChatFont f = Font("宋体", 9, 0, 0, false);
  EXPECT_TRUE(ChatXmlWrite(f, {}).empty());
  EXPECT_TRUE(ChatXmlWrite(f, {Text("   ")}).empty());
  EXPECT_TRUE(ChatXmlWrite(f, {Pic("")}).empty());
  // A piece made of brackets alone is written (it was not blank), with no
  // text left in it.
  EXPECT_NE(ToUtf8(ChatXmlWrite(f, {Text("<>")})).find("<0 Class=\"TEXT\" Text=\"\"/>"),
            std::string::npos);
}

TEST(ChatXmlWrite, PythonPeerReadsWhatWeWrite) {
  const UnicodeString xml = ChatXmlWrite(Font("微软雅黑", 10, 0x123456, 0x00FF00, false),
                                         {Text("x 'y' & \"z\" 中文"), Pic("{APPDIR}a b\\c.gif")});
  fixture::TempDir dir;
  fixture::WriteFile(dir.path() / "m.xml", ToUtf8(xml));
  const std::string got = fixture::RunPy({"chatread", (dir.path() / "m.xml").string()});
  // The low byte of 0x123456 is 0x56, so red comes first in the text as 56 and the colour reads
  // #563412.
  EXPECT_NE(got.find(R"("FontName": "微软雅黑", "FontSize": "13", "FontColor": "#563412", )"
                     R"("BackColor": "#00ff00", "FontIsBold": "0")"),
            std::string::npos)
      << got;
  // The fixture prints JSON, so a quote inside the text shows as \" and, in the next check, one
  // backslash shows as two.
  EXPECT_NE(got.find(R"(["0", {"Class": "TEXT", "Text": "x 'y' & \"z\" 中文"}])"), std::string::npos)
      << got;
  EXPECT_NE(got.find(R"(["1", {"Class": "PIC", "Src": "{APPDIR}a b\\c.gif"}])"), std::string::npos)
      << got;
}

TEST(ChatXmlWrite, PictureSourcesUseAppDirAndStayWithin255Units) {
  // The folder is matched without regard to case, and {APPDIR} replaces it together with its
  // closing slash.
  EXPECT_EQ(ChatPicSrc(u"/Opt/Dunso/Emotion/1.gif", u"/opt/dunso/"), u"{APPDIR}Emotion/1.gif");
  EXPECT_EQ(ChatPicSrc(u"/elsewhere/1.gif", u"/opt/dunso/"), u"/elsewhere/1.gif");
  UnicodeString longp = u"/opt/dunso/";
  // {APPDIR} takes 8 units, so 8 + 300 = 308 is cut to 255 and 247 of the characters stay.
  longp += UnicodeString(300, u'\u4E2D');
  EXPECT_EQ(ChatPicSrc(longp, u"/opt/dunso/").size(), 255u);
  // A surrogate pair straddling the limit is left out whole.
  UnicodeString pairs = u"{APPDIR}" + UnicodeString(246, u'a');
  // 8 + 246 = 254 units come before the pair, which would take units 255 and 256. A plain cut at
  // 255 would keep half of it.
  pairs += u"\U0001F600";
  EXPECT_EQ(ChatPicSrc(pairs, u"/x/").size(), 254u);
}

TEST(ChatXmlRead, ReadsWhatTheWriterWrites) {
  const UnicodeString xml = ChatXmlWrite(Font("宋体", 9, 0x0000FF, 0xFFFFFF, true),
                                         {Text("a&b<c>\"d' \x01"), Pic("{APPDIR}1.gif")});
  const TChatXmlDoc doc = ChatXmlParse(xml);
  ASSERT_EQ(doc.Status, TChatXmlStatus::Ok);
  EXPECT_EQ(doc.Root.Name, "Chat");
  EXPECT_EQ(doc.Root.Attr("FontSize"), "12");
  ASSERT_EQ(doc.Children.size(), 2u);
  // The round trip is not exact: the writer drops the angle brackets, so b<c> comes back as bc.
  // The ampersand, both quotes and the control character survive.
  EXPECT_EQ(doc.Children[0].Attr("Text"), "a&bc\"d' \x01");
  EXPECT_EQ(doc.Children[1].Attr("Src"), "{APPDIR}1.gif");
}

TEST(ChatXmlRead, AcceptsOtherWritersLayouts) {
  // Covers a byte order mark, single quotes, blanks around the equals sign, comments, loose text
  // and CDATA, whose <9/> must not count as a piece. Piece names start with a digit, which
  // standard XML forbids, so an ordinary XML library could not replace this parser.
  const TChatXmlDoc doc = ChatXmlParse(std::string_view(
      "\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><Chat FontName = 'A&#x4E2D;&#20013;' >"
      "text<0 Class='TEXT' Text='x&#10;y&unknown;'></0><![CDATA[<9/>]]>"
      "<1 Class=\"PIC\" Src=\"s\"><deep><deeper a='1'/></deep></1></Chat >\n<!-- end -->"));
  ASSERT_EQ(doc.Status, TChatXmlStatus::Ok) << doc.ErrorOffset;
  // Both references name the same character, since 0x4E2D is 20013.
  EXPECT_EQ(doc.Root.Attr("FontName"), "A中中");
  ASSERT_EQ(doc.Children.size(), 2u);  // nested elements are not pieces
  // A numeric reference is decoded, 10 giving a line feed, while an unknown entity stays as it was
  // written.
  EXPECT_EQ(doc.Children[0].Attr("Text"), "x\ny&unknown;");
  EXPECT_EQ(doc.Children[1].Name, "1");
}

TEST(ChatXmlRead, MalformedInputKeepsWhatWasReadAndNeverOverruns) {
  const std::string good = ToUtf8(ChatXmlWrite(Font("宋体", 9, 0, 0, false),
                                               {Text("one"), Text("two"), Text("three")}));
  std::size_t last_children = 0;
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Every prefix: no crash, never more pieces than a longer prefix gives.
    const std::string prefix = good.substr(0, n);
    // Each prefix is a string of its own, so reading past its end cannot quietly find the rest of
    // the good text.
    const TChatXmlDoc d = ChatXmlParse(std::string_view(prefix));
    // The status is not checked for the two longest prefixes, which lack one or two bytes; the
    // checks below still apply to them.
    if (n + 2 < good.size()) {
      EXPECT_NE(d.Status, TChatXmlStatus::Ok) << n;
    }
    EXPECT_GE(d.Children.size(), last_children) << n;
    last_children = d.Children.size();
    // An offset equal to n is allowed: it is the end of the input.
    EXPECT_LE(d.ErrorOffset, n);
  }
  EXPECT_EQ(last_children, 3u);  // everything but the root's end tag was read

  // Blank input has a status of its own, while text without an element is malformed. Attributes
  // need different names and white space between them, and nothing but a single root may stand in
  // the text.
  struct Case {
    const char* text;
    TChatXmlStatus status;
  } cases[] = {
      {"", TChatXmlStatus::Empty},
      {"  \r\n", TChatXmlStatus::Empty},
      {"plain text", TChatXmlStatus::Malformed},
      {"<Chat a='1' a='2'/>", TChatXmlStatus::Malformed},
      {"<Chat a='1'b='2'/>", TChatXmlStatus::Malformed},
      {"<Chat><0></1></Chat>", TChatXmlStatus::Malformed},
      {"<Chat a=\"<\"/>", TChatXmlStatus::Malformed},
      {"<Chat/>trailing", TChatXmlStatus::Malformed},
      {"<Chat/>", TChatXmlStatus::Ok},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatXmlParse(std::string_view(c.text)).Status, c.status) << c.text;
}

TEST(ChatXmlRead, LimitsBoundTheWork) {
  std::string deep = "<Chat>";
  for (int i = 0; i < 100; ++i) deep += "<a>";
  EXPECT_EQ(ChatXmlParse(std::string_view(deep)).Status, TChatXmlStatus::Malformed);

  std::string many = "<Chat>";
  // The text is well formed, so the count alone makes it Malformed; the children up to the limit
  // are kept.
  for (std::size_t i = 0; i < kChatXmlMaxChildren + 5; ++i) many += "<0/>";
  many += "</Chat>";
  const TChatXmlDoc d = ChatXmlParse(std::string_view(many));
  EXPECT_EQ(d.Status, TChatXmlStatus::Malformed);
  EXPECT_EQ(d.Children.size(), kChatXmlMaxChildren);

  // Blanks would otherwise give Empty, so TooLong shows that the length is judged before the
  // content.
  const std::string huge(kChatXmlMaxBytes + 1, ' ');
  EXPECT_EQ(ChatXmlParse(std::string_view(huge)).Status, TChatXmlStatus::TooLong);
}

TEST(ChatXmlRead, NumberedPiecesAscendSkipGapsAndStopAtEleven) {
  // Pieces come out by number and not by position, so 2, 0, 1 is read as a, b, c. The first of two
  // equal numbers wins, and names such as x, -1, 1a or a number far out of range are passed over.
  struct Case {
    std::string children;
    std::vector<std::string> expect;  // the Text of each piece taken
  } cases[] = {
      {"<0 Text='a'/><1 Text='b'/><3 Text='d'/>", {"a", "b", "d"}},
      {"<2 Text='c'/><0 Text='a'/><x Text='no'/><1 Text='b'/>", {"a", "b", "c"}},
      {"<0 Text='first'/><0 Text='second'/><00 Text='third'/>", {"first"}},
      {"<5 Text='f'/><-1 Text='no'/><1a Text='no'/><9999999999 Text='no'/>", {"f"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const TChatXmlDoc doc = ChatXmlParse(std::string_view("<Chat>" + c.children + "</Chat>"));
    std::vector<std::string> got;
    for (const TChatXmlElement* e : ChatXmlNumberedPieces(doc)) got.push_back(e->Attr("Text"));
    EXPECT_EQ(got, c.expect) << c.children;
  }
  std::string twelve = "<Chat>";
  // The names run from 0 to 11; 0 to 10 are taken, which makes eleven, and 11 is left out.
  for (int i = 0; i < 12; ++i) twelve += "<" + std::to_string(i) + " Text='" + std::to_string(i) + "'/>";
  twelve += "</Chat>";
  const TChatXmlDoc doc12 = ChatXmlParse(std::string_view(twelve));
  const auto pieces = ChatXmlNumberedPieces(doc12);
  ASSERT_EQ(pieces.size(), 11u);
  EXPECT_EQ(pieces.back()->Attr("Text"), "10");
}
