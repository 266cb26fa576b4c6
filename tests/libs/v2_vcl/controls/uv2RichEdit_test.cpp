/*
 * Checks how the rich edit turns its content into XML and HTML, and how XML becomes HTML again:
 * text goes in by the editor or as XML, and the output is compared after conversion to UTF-8.
 */
#include "uv2RichEdit.h"

#include <gtest/gtest.h>

#include "text.h"

namespace {

std::string U8(const UnicodeString& s) { return plat::ToUtf8(s); }

TEST(V2RichEdit, TwelvePointFontAndBackgroundInTheSpan) {
  TV2RichEdit e;
  e.SetBackColor(0x00FF00);
  e.Edit().InsertText(u"hi <b>");
  EXPECT_NE(U8(e.XmlStr()).find("FontSize=\"15\""), std::string::npos) << "12 points written as 15";
  // The angle brackets typed into the editor are missing from the HTML, so "hi <b>" ends as plain
  // "hi b".
  EXPECT_EQ(U8(e.HtmlStr()),
            "<span style=\"font-family:宋体; font-size:15px;color:#000000;background-color:#00ff00\">hi b</span>");
}

TEST(V2RichEdit, BackgroundIsCheckedLikeTheFontColour) {
  // A proper # colour is passed on in lower case; other text is replaced by white, so it cannot
  // add styles or attributes to the span.
  const struct {
    const char* back;
    const char* shown;
  } cases[] = {
      {"#A0b0C0", "#a0b0c0"},
      {"red;position:fixed", "#ffffff"},
      {"\" onmouseover=\"x", "#ffffff"},
      {"", "#ffffff"},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string("<Chat FontName=\"宋体\" FontSize=\"12\" FontColor=\"#000000\" BackColor=\"") +
                            c.back + "\" FontIsBold=\"0\"><0 Class=\"TEXT\" Text=\"x\"/></Chat>";
    const std::string h = U8(TV2RichEdit::Xml2Html(plat::FromUtf8(xml)));
    EXPECT_NE(h.find(std::string("background-color:") + c.shown + "\">"), std::string::npos) << c.back << " -> " << h;
  }
}

TEST(V2RichEdit, PicturesOnlyThroughXmlStrAndItsHtmlEscapes) {
  TV2RichEdit e;
  e.SetXmlStr(u"<Chat FontSize=\"15\"><0 Class=\"TEXT\" Text=\"&lt;script&gt;\"/></Chat>");
  // The stored text is unescaped once, so the HTML has to neutralise the tag again.
  EXPECT_EQ(e.Text2(), u"<script>");
  EXPECT_EQ(U8(e.HtmlStr()).find("<script"), std::string::npos) << U8(e.HtmlStr());
}

}  // namespace
