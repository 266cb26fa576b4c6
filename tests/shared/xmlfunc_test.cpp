/*
 * These tests pin down the XML helpers: reading and writing attributes by backslash path,
 * converting colours, fonts, integers and booleans, and turning chat XML into HTML. The path tests
 * write through one route and check through another, such as the document's own Child and Attr
 * calls, so a writer and reader sharing a mistake would still be caught. The HTML tests compare
 * whole output strings, or look for an image tag, for both the whole-message and the per-piece
 * conversion. Each test builds its own input, but steps within a test depend on nodes made
 * earlier.
 */
#include <gtest/gtest.h>

#include "text.h"
#include "uv4XmlFunc.h"

using plat::FromUtf8;
using plat::ToUtf8;
using plat::XmlDocument;

TEST(XmlFuncPath, ReadingNeverCreatesAndWritingCreatesThePath) {
  XmlDocument doc;
  EXPECT_EQ(XmlFunc.PathGetAttAsString(doc, u"\\A\\B\\C", u"value"), u"");
  EXPECT_FALSE(doc.Root().FirstChild());  // nothing was created
  XmlFunc.PathSetAttAsString(doc, u"\\A\\B\\C", u"value", u"中文");
  EXPECT_EQ(doc.Root().Child("A").Child("B").Child("C").Attr("value"), "中文");
  // The same node is reached without a leading separator, with a doubled one and with a trailing
  // one.
  EXPECT_EQ(XmlFunc.PathGetAttAsString(doc, u"A\\\\B\\C\\", u"value"), u"中文");  // empty segments skipped
  // A path of one character or none names no node; separators alone name the root.
  XmlFunc.PathSetAttAsString(doc, u"\\", u"value", u"x");
  XmlFunc.PathSetAttAsString(doc, u"", u"value", u"x");
  // Covers both writes above: neither the lone separator nor the empty path may put the attribute
  // on the root.
  EXPECT_FALSE(doc.Root().HasAttr("value"));
  EXPECT_EQ(XmlFunc.PathFind(doc, u"\\\\"), doc.Root());
  // Node A exists by now, so the null answer comes from the length of the path; the next line
  // finds the same node once a separator is added.
  EXPECT_TRUE(XmlFunc.PathFind(doc, u"A").IsNull());  // one character: no node
  EXPECT_EQ(XmlFunc.PathFind(doc, u"\\A"), doc.Root().Child("A"));
  EXPECT_TRUE(XmlFunc.PathFind(doc, u"\\A\\X").IsNull());
}

TEST(XmlFuncPath, EmptyValuesAndTypedReads) {
  XmlDocument doc;
  XmlFunc.PathSetAttAsString(doc, u"\\K", u"value", u"old");
  XmlFunc.PathSetAttAsString(doc, u"\\K", u"value", u"");
  EXPECT_EQ(XmlFunc.PathGetAttAsString(doc, u"\\K", u"value"), u"old");  // path writer keeps it
  XmlFunc.NodeSetAttAsString(XmlFunc.PathFind(doc, u"\\K"), u"value", u"");
  EXPECT_TRUE(doc.Root().Child("K").HasAttr("value"));  // node writer clears it
  EXPECT_EQ(XmlFunc.PathGetAttAsString(doc, u"\\K", u"value"), u"");

  // Surrounding spaces and a plus sign are accepted, but trailing letters, hex, an overlong number
  // and a non-ASCII digit read as 0. The boolean is true only for text that reads as 1, so 2 and
  // -7 are false.
  struct Case {
    const char16_t* text;
    Integer as_int;
    bool as_bool;
  } cases[] = {{u"1", 1, true},      {u"2", 2, false},         {u"0", 0, false},
               {u" 1 ", 1, true},    {u"-7", -7, false},       {u"+1", 1, true},
               {u"1x", 0, false},    {u"", 0, false},          {u"99999999999", 0, false},
               {u"0x10", 0, false},  {u"\u0661", 0, false}};
  for (const Case& c : cases) {
    XmlFunc.PathSetAttAsString(doc, u"\\N", u"v", c.text);
    // The path writer ignores empty text, so without this step the empty row would read the "1x"
    // left by the row before and pass without testing anything.
    if (!*c.text) XmlFunc.NodeSetAttAsString(XmlFunc.PathFind(doc, u"\\N"), u"v", u"");
    EXPECT_EQ(XmlFunc.PathGetAttAsInt(doc, u"\\N", u"v"), c.as_int) << ToUtf8(c.text);
    EXPECT_EQ(XmlFunc.PathGetAttAsBool(doc, u"\\N", u"v"), c.as_bool) << ToUtf8(c.text);
  }
  XmlFunc.PathSetAttAsBool(doc, u"\\B", u"value", false);
  EXPECT_EQ(doc.Root().Child("B").Attr("value"), "0");
  XmlFunc.PathSetAttAsInt(doc, u"\\I", u"value", -42);
  EXPECT_EQ(doc.Root().Child("I").Attr("value"), "-42");
}

TEST(XmlFuncPath, ColoursFontsAndDeletion) {
  // Red sits in the lowest byte of the integer and blue in the third, while the text runs red,
  // green, blue. So 255 is #ff0000, and #00A0fF becomes 0xFFA000.
  EXPECT_EQ(XmlColor2Str(255), u"#ff0000");
  EXPECT_EQ(XmlStr2Color(u"#ff0000"), 255);
  EXPECT_EQ(XmlStr2Color(u"#00A0fF"), 0xFFA000);
  // A missing #, a non-hex digit or a seventh digit gives 0, which is also the value of black, so
  // a caller cannot tell the two apart.
  EXPECT_EQ(XmlStr2Color(u"ff0000"), 0);
  EXPECT_EQ(XmlStr2Color(u"#ff00zz"), 0);
  EXPECT_EQ(XmlStr2Color(u"#ff00000"), 0);

  XmlDocument doc;
  // By the same byte order 0x336699 must be written as #996633, as the expected XML shows.
  const TXmlFont f{FromUtf8("宋体"), 10, 0x336699, fsBold | fsUnderline};
  XmlFunc.PathSetAttAsFont(doc, u"\\Chat", f);
  EXPECT_EQ(ToUtf8(TV2XmlNodeFunc(doc.Root().Child("Chat")).Xml()),
            "<Chat FontName=\"宋体\" FontSize=\"10\" FontColor=\"#996633\" FontIsBold=\"1\" "
            "FontIsItalic=\"0\" FontIsUnderline=\"1\" />\r\n");
  TXmlFont back;
  XmlFunc.PathGetAttAsFont(doc, u"\\Chat", back);
  EXPECT_EQ(back, f);
  TXmlFunc2 bound(doc);
  TXmlFont back2;
  bound.PathGetAttAsFont(u"\\Chat", back2);
  EXPECT_EQ(back2, f);

  // This wraps the same Chat element, so the setter below replaces the font stored above. The
  // checks through it come before PathDel removes the element.
  TV2XmlNodeFunc node(doc.Root().Child("Chat"));
  TrvFontInfo2 rv{FromUtf8("Tahoma"), 12, 0x0000FF, 0x00FF00, fsItalic};
  node.SetAsRvFontInfo2(rv);
  EXPECT_EQ(node.GetAsRvFontInfo2(), rv);
  EXPECT_EQ(node.GetAttAsString(u"BackColor"), u"#00ff00");
  node.SetAttAsString(u"FontName", u"");  // wrapper setter ignores empty values
  EXPECT_EQ(node.GetAttAsString(u"FontName"), u"Tahoma");

  XmlFunc.PathDel(doc, u"\\Chat");
  // Deleting a path that does not exist must neither fail nor create it; the root ends up empty.
  XmlFunc.PathDel(doc, u"\\Missing");
  EXPECT_FALSE(doc.Root().FirstChild());
}

// ---- chat XML to HTML ----------------------------------------------------------

namespace {
std::string S(const char* xml) { return ToUtf8(XmlFunc.XmlToHtmlS(FromUtf8(xml))); }
std::string M(const char* xml) { return ToUtf8(XmlFunc.XmlToHtmlM(FromUtf8(xml))); }
}  // namespace

TEST(XmlToHtml, WholeMessageForm) {
  EXPECT_EQ(S(""), "");
  // One span styled from the Chat attributes wraps all pieces in document order. A piece of
  // another class is dropped, and BackColor does not reach the style. Piece names start with a
  // digit, which standard XML forbids, so the parser has to tolerate them.
  EXPECT_EQ(S("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Chat FontName=\"宋体\" FontSize=\"12\" FontColor=\"#ff0000\" BackColor=\"#ffffff\" "
              "FontIsBold=\"1\">\r\n"
              "\t<0 Class=\"TEXT\" Text=\"你好\"/>\r\n"
              "\t<1 Class=\"PIC\" Src=\"{APPDIR}Emotion\\1.gif\"/>\r\n"
              "\t<2 Class=\"OTHER\" Text=\"skipped\"/>\r\n"
              "\t<3 Class=\"TEXT\" Text=\"!\"/>\r\n"
              "</Chat>\r\n"),
            "<span style=\"font-family:宋体; font-size:12px;font-weight:bold;color:#ff0000\">"
            "你好<img src=\"{APPDIR}Emotion\\1.gif\"/>!</span>");
  // Not bold, and the pieces after a gap are still shown.
  EXPECT_EQ(S("<Chat FontName='Tahoma' FontSize='15' FontColor='#00FF00' FontIsBold='2'>"
              "<0 Class='TEXT' Text='a'/><1 Class='TEXT' Text='b'/><3 Class='TEXT' Text='d'/></Chat>"),
            "<span style=\"font-family:Tahoma; font-size:15px;color:#00ff00\">abd</span>");
  EXPECT_EQ(S("not xml"), "");
}

TEST(XmlToHtml, PerPieceForm) {
  // Here each TEXT piece carries its own font and gets its own span, and the size is written
  // without px, unlike the whole-message form. Bare text between pieces and unknown classes
  // vanish, as does the line break that opens the last text.
  EXPECT_EQ(M("<Chat><x Class='TEXT' FontName='Arial' FontSize='9' FontColor='#000080' "
              "FontIsBold='1' Text='{NickName}'/>text<y Class='WHAT' Text='no'/>"
              "<z Class='PIC' Src='{APPDIR}/pic/105.gif'/><w Class='TEXT' FontName='Arial' "
              "FontSize='9' FontColor='#000080' Text='&#13;&#10;说'/></Chat>"),
            "<span style=\"font-family:Arial; font-size:9;font-weight:bold;color:#000080\">{NickName}</span>"
            "<img src=\"{APPDIR}/pic/105.gif\"/>"
            "<span style=\"font-family:Arial; font-size:9;color:#000080\">说</span>");
}

TEST(XmlToHtml, NothingFromAnotherUserBecomesMarkup) {
  // Text is escaped, so tags, links and scripts stay text.
  EXPECT_EQ(S("<Chat FontName='A' FontSize='12' FontColor='#000000'><0 Class='TEXT' "
              "Text='&lt;a href=&quot;http://x&quot;&gt;&amp;it&apos;s&lt;/a&gt;'/></Chat>"),
            "<span style=\"font-family:A; font-size:12px;color:#000000\">"
            "&lt;a href=&quot;http://x&quot;&gt;&amp;it&#39;s&lt;/a&gt;</span>");

  // Font attributes that fail their checks fall back to the defaults.
  struct FontCase {
    // Spliced into the Chat start tag. Each attribute falls back on its own, to 宋体, 12 or #000000:
    // the third row keeps its font name but loses size and colour. Valid colours come out in lower
    // case.
    const char* attrs;
    const char* style;
  } fonts[] = {
      {"FontName='x;background:url(http://e/)' FontSize='12' FontColor='#010203'",
       "font-family:宋体; font-size:12px;color:#010203"},
      {"FontName='A&quot;&gt;&lt;script&gt;' FontSize='12' FontColor='#010203'",
       "font-family:宋体; font-size:12px;color:#010203"},
      {"FontName='Microsoft YaHei' FontSize='12;x' FontColor='red'",
       "font-family:Microsoft YaHei; font-size:12px;color:#000000"},
      {"FontName='' FontSize='9999' FontColor='#12345g'", "font-family:宋体; font-size:12px;color:#000000"},
      {"FontSize='-3' FontColor='#AbCdEf'", "font-family:宋体; font-size:12px;color:#abcdef"},
  };
  for (const FontCase& c : fonts) {
    const std::string html = S((std::string("<Chat ") + c.attrs + "><0 Class='TEXT' Text='t'/></Chat>").c_str());
    EXPECT_EQ(html, std::string("<span style=\"") + c.style + "\">t</span>") << c.attrs;
  }

  // Pictures only from under the program folder.
  struct PicCase {
    // The prefix must match {APPDIR} exactly, including case, with something after it. Two dots
    // are fine inside a name, as in a..b.gif, but not as a whole path segment; the spaced and
    // percent-encoded variants are refused too.
    const char* src;
    bool shown;
  } pics[] = {
      {"{APPDIR}Emotion\\1.gif", true},
      {"{APPDIR}/face/1001_1.png", true},
      {"{APPDIR}表情/微笑 1.gif", true},
      {"{APPDIR}a..b.gif", true},
      {"{APPDIR}..\\..\\etc\\passwd", false},
      {"{APPDIR}pic/../../x.gif", false},
      {"{APPDIR}pic/. ./x.gif", false},
      {"{APPDIR}pic/%2e%2e/x.gif", false},
      {"{APPDIR}", false},
      {"http://evil.example/x.gif", false},
      {"file:///etc/passwd", false},
      {"C:\\x.gif", false},
      {"{APPDIR}x.gif\" onerror=\"alert(1)", false},
      {"{APPDIR}x.gif?y", false},
      {"{appdir}x.gif", false},
      {"javascript:alert(1)", false},
  };
  for (const PicCase& c : pics) {
    std::string xml = "<Chat><0 Class='PIC' Src='";
    // Escaping makes the parser hand the converter exactly the src in the table. The attribute is
    // in single quotes, so a new row containing one would need its own escape here.
    for (const char* p = c.src; *p; ++p) {
      if (*p == '"') xml += "&quot;";
      else if (*p == '&') xml += "&amp;";
      else xml += *p;
    }
    xml += "'/></Chat>";
    const std::string html = S(xml.c_str());
    EXPECT_EQ(html.find("<img") != std::string::npos, c.shown) << c.src << " -> " << html;
    // The per-piece form must accept and refuse the same sources as the whole-message form.
    EXPECT_EQ(M(xml.c_str()).find("<img") != std::string::npos, c.shown) << c.src;
  }
}
