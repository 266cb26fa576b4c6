/*
 * Drives the chat editor without a window: text and emoticons go into its model, and the content
 * is read back as chat XML, HTML or plain text. The fixture builds a throwaway program folder with
 * one good picture, one broken one and one outside the folder, and TestEdit makes the editor take
 * that folder for its own. XML from one editor is also loaded into another, which has to write the
 * same text again. The clipboard and the headless dialogs are shared by the whole process, so
 * messages are reset before each test and a dialog's answer is queued before the menu call that
 * opens it.
 */
#include "vg_richedit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bitmap32.h"
#include "clipboard.h"
#include "dialogs.h"
#include "gfx.h"
#include "richedit_test_edit.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessDialogBackend().Reset();
    // The process id keeps test programs running side by side out of each other's folders. Within
    // one process, TearDown removes the folder before the next test makes it again.
    dir_ = fs::temp_directory_path() / ("richedit_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "app" / "Emotion");
    app_ = (dir_ / "app").string() + "/";
    plat::TBitmap32 b(8, 8);
    b.Clear(0xff336699u);
    const auto png = plat::EncodePng(b);
    ASSERT_TRUE(plat::WriteFileBytes(app_ + "Emotion/1.png", png));
    // The same bytes as the emoticon, so when this picture is refused the reason can only be where
    // it lies.
    ASSERT_TRUE(plat::WriteFileBytes((dir_ / "outside.png").string(), png));
    // A file that exists but cannot be decoded, which the editor treats differently from a missing
    // one. The temporary stream closes at the end of the statement, so the text is on disk when a
    // test begins.
    std::ofstream(app_ + "Emotion/bad.png") << "not a picture";
  }
  void TearDown() override { fs::remove_all(dir_); }
  UnicodeString Pic(const std::string& rel) const { return plat::FromUtf8(app_ + rel); }

  fs::path dir_;
  std::string app_;
};

std::string U8(const UnicodeString& s) { return plat::ToUtf8(s); }

// A message as the editor writes it, byte for byte.
std::string Doc(const std::vector<std::string>& pieces, const std::string& font = "FontSize=\"12\" FontColor=\"#000000\" BackColor=\"#ffffff\" FontIsBold=\"0\"") {
  // The default font attributes are those of an untouched editor. Lines end in CR LF and each
  // piece is indented by one tab; the tests compare whole strings, so every blank counts.
  std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Chat FontName=\"宋体\" " + font + ">\r\n";
  for (const std::string& p : pieces) d += "\t" + p + "\r\n";
  return d + "</Chat>\r\n";
}

TEST_F(RichEditTest, TypedTextLosesBracketsAndBraces) {
  TestEdit e(app_);
  e.Edit().InsertText(u"<a>{b}c");
  EXPECT_EQ(U8(e.XmlStr()), Doc({"<0 Class=\"TEXT\" Text=\"abc\"/>"}));
}

TEST_F(RichEditTest, BlanksGiveEmptyTextAndPiecesAreNumberedWithoutGaps) {
  TestEdit e(app_);
  EXPECT_EQ(e.XmlStr(), u"") << "empty editor";
  e.Edit().InsertText(u"   ");
  EXPECT_EQ(e.XmlStr(), u"") << "only blanks: the empty text, never an empty document";
  e.InsertEmotion(Pic("Emotion/1.png"));
  EXPECT_EQ(U8(e.XmlStr()), Doc({"<0 Class=\"PIC\" Src=\"{APPDIR}Emotion/1.png\"/>"}))
      << "blanks and a picture: one PIC piece";
  // picture, blank text, picture: numbered 0, 1 (the blank one leaves no gap)
  e.Edit().InsertText(u"  ");
  e.InsertEmotion(Pic("Emotion/1.png"));
  // At position 0 the new letters join the three blanks typed first. That run becomes "hi   " and
  // is written with its blanks, while the run between the pictures is still blank and stays out.
  e.Edit().SetCaret(0);
  e.Edit().InsertText(u"hi");
  const std::string x = U8(e.XmlStr());
  EXPECT_EQ(x, Doc({"<0 Class=\"TEXT\" Text=\"hi   \"/>", "<1 Class=\"PIC\" Src=\"{APPDIR}Emotion/1.png\"/>",
                    "<2 Class=\"PIC\" Src=\"{APPDIR}Emotion/1.png\"/>"}))
      << "the blank run between the pictures leaves no gap";
  // Xml2Html shows both pictures.
  const std::string h = U8(TvgVclRichEdit::Xml2Html(e.XmlStr()));
  // The two subtracted brackets belong to the enclosing span's opening and closing tags; what
  // remains are the image tags.
  EXPECT_EQ(std::count(h.begin(), h.end(), '<') - 2, 2) << h;
}

TEST_F(RichEditTest, TwelvePiecesRoundTripAndHtmlShowsEleven) {
  TestEdit e(app_);
  // Each round adds a text and a picture, twelve pieces in all. The HTML stops after eleven, so
  // the last picture is missing from it while t5 is still there.
  for (int i = 0; i < 6; ++i) {
    e.Edit().InsertText(plat::FromUtf8("t" + std::to_string(i)));
    e.InsertEmotion(Pic("Emotion/1.png"));
  }
  const UnicodeString xml = e.XmlStr();
  TestEdit back(app_);
  back.SetXmlStr(xml);
  ASSERT_EQ(back.Edit().Items().size(), 12u);
  EXPECT_EQ(back.XmlStr(), xml);
  // Loading from XML counts the pictures as inserting them does: six pictures leave the index at
  // 6.
  EXPECT_EQ(back.LastIndex(), 6);
  const std::string h = U8(TvgVclRichEdit::Xml2Html(xml));
  EXPECT_NE(h.find("t5"), std::string::npos);
  std::size_t imgs = 0;
  for (std::size_t p = h.find("<img"); p != std::string::npos; p = h.find("<img", p + 1)) ++imgs;
  EXPECT_EQ(imgs, 5u) << "eleven pieces: six texts and five pictures";
}

TEST_F(RichEditTest, BoldNinePointRedFont) {
  TestEdit e(app_);
  plat::RichFont f = e.Edit().Font();
  // Size 9 is written as 12, in the XML attribute and as pixels in the HTML. The colour's bytes
  // are turned round on the way out: 0x0000FF becomes #ff0000.
  f.Size = 9;
  f.Bold = true;
  f.Color = 0x0000FF;  // red in the low byte
  e.SetFont(f);
  e.Edit().InsertText(u"x");
  const std::string x = U8(e.XmlStr());
  EXPECT_NE(x.find("FontSize=\"12\""), std::string::npos);
  EXPECT_NE(x.find("FontColor=\"#ff0000\""), std::string::npos);
  EXPECT_NE(x.find("FontIsBold=\"1\""), std::string::npos);
  EXPECT_EQ(U8(e.HtmlStr()),
            "<span style=\"font-family:宋体; font-size:12px;font-weight:bold;color:#ff0000\">x</span>");
}

TEST_F(RichEditTest, HtmlStrKeepsWhatTheCodePageCannotHold) {
  TestEdit e(app_);
  e.Edit().InsertText(u"한국어 😀 & <i>");
  // The angle brackets are already gone when the text is escaped, so only the ampersand turns into
  // an entity.
  EXPECT_NE(U8(e.HtmlStr()).find("한국어 😀 &amp; i"), std::string::npos) << U8(e.HtmlStr());
}

TEST_F(RichEditTest, WordLengthAndText2) {
  TestEdit e(app_);
  e.Edit().InsertText(u"ab");
  e.InsertEmotion(Pic("Emotion/1.png"));
  e.InsertEmotion(Pic("Emotion/1.png"));
  e.Edit().InsertText(u"\tc\nd");
  EXPECT_EQ(e.WordLength(), 2 + 2 + 2 + 2);
  EXPECT_EQ(e.Text2(), u"abcd") << "tabs and line breaks split runs and are not written";
}

TEST_F(RichEditTest, PicturesReadFromXmlStayInsideTheProgramFolder) {
  ::mkfifo((app_ + "Emotion/fifo.png").c_str(), 0600);
  const std::string head =
      "<Chat FontName=\"宋体\" FontSize=\"12\" FontColor=\"#000000\" BackColor=\"#ffffff\" FontIsBold=\"0\">";
  struct Case {
    std::string src;
    bool loaded;
  };
  // The prefix and the file name match in any case and with either slash. A path that climbs out
  // with "..", or an absolute one, is refused although the picture exists there. Refusals are
  // silent: no dialog is expected after the loop.
  const Case cases[] = {
      {"{APPDIR}Emotion\\1.png", true},
      {"{appdir}EMOTION/1.PNG", true},
      {"{APPDIR}..\\outside.png", false},
      {"{APPDIR}Emotion/../../outside.png", false},
      {(dir_ / "outside.png").string(), false},
      {"{APPDIR}Emotion/fifo.png", false},
      {"{APPDIR}Emotion/missing.png", false},
  };
  for (const Case& c : cases) {
    TestEdit e(app_);
    e.SetXmlStr(plat::FromUtf8(head + "<0 Class=\"PIC\" Src=\"" + c.src + "\"/></Chat>"));
    EXPECT_EQ(e.Edit().Items().size(), c.loaded ? 1u : 0u) << c.src;
  }
  EXPECT_TRUE(plat::HeadlessDialogBackend().Messages().empty());
}

TEST_F(RichEditTest, UnreadablePictureShowsTheErrorAndKeepsTheIndex) {
  TestEdit e(app_);
  e.InsertEmotion(Pic("Emotion/1.png"));
  e.InsertEmotion(Pic("Emotion/bad.png"));
  // Only the good picture counted; a failed insert neither moves the index nor leaves an item.
  EXPECT_EQ(e.LastIndex(), 1);
  EXPECT_EQ(e.Edit().Items().size(), 1u);
  const auto& m = plat::HeadlessDialogBackend().Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Caption, u"Error");
  EXPECT_EQ(m[0].Text, u"Cannot read picture from file " + Pic("Emotion/bad.png"));
  EXPECT_EQ(m[0].Icon, plat::MessageIcon::Error);
  e.InsertEmotion(Pic("Emotion/none.png"));
  EXPECT_EQ(plat::HeadlessDialogBackend().Messages().size(), 1u) << "a missing file is skipped silently";
}

TEST_F(RichEditTest, InsertEmotionRefusesAFifo) {
  ASSERT_EQ(::mkfifo((app_ + "Emotion/pipe.gif").c_str(), 0600), 0);
  TestEdit e(app_);
  e.InsertEmotion(Pic("Emotion/pipe.gif"));  // must return rather than wait for a writer
  EXPECT_EQ(e.LastIndex(), 0);
  EXPECT_TRUE(e.Edit().Items().empty());
}

TEST_F(RichEditTest, ReadingUnescapesAndMalformedXmlThrowsAfterClearing) {
  TestEdit e(app_);
  // The text is unescaped twice. The XML reader turns &amp;lt; into &lt;, and the editor then
  // turns that into an angle bracket, which stays in the text here although a typed one would be
  // dropped.
  e.SetXmlStr(u"<Chat FontSize=\"12\"><0 Class=\"TEXT\" Text=\"a&amp;lt;b&amp;gt;\"/><x Class=\"TEXT\" Text=\"c\"/></Chat>");
  EXPECT_EQ(e.Text2(), u"a<b>c") << "other element names still load";
  // The old content is gone by the time the error is thrown, so a caller that wants to keep it has
  // to save it before loading.
  EXPECT_THROW(e.SetXmlStr(u"<Chat><0 Class="), EChatXmlError);
  EXPECT_TRUE(e.Edit().Items().empty());
}

TEST_F(RichEditTest, PasteIsTextOnlyAndEnterNeverBreaks) {
  TestEdit e(app_);
  plat::SetClipboardText(u"pasted");
  e.MenuPaste();
  EXPECT_EQ(e.Text2(), u"pasted");
  std::vector<char16_t> pressed;
  e.Edit().OnKeyPress = [&](char16_t& k) { pressed.push_back(k); };
  // The key code and its character are passed separately. Enter reaches the key press handler, but
  // the content stays one run of six characters.
  e.Edit().Key(13, 13);
  EXPECT_EQ(pressed, std::vector<char16_t>{13});
  EXPECT_EQ(e.Edit().Items().size(), 1u);
  EXPECT_EQ(e.Edit().Length(), 6u) << "no line break inserted";
  e.Edit().OnKeyPress = [](char16_t& k) {
    if (k == u'x') k = 0;
  };
  e.Edit().Key('X', u'x');
  e.Edit().Key('Y', u'y');
  // Text from an input method passes through the same handler one character at a time: only the x
  // is dropped and the two characters before it stay.
  e.Edit().InputMethodText(u"中文x");
  EXPECT_EQ(e.Text2(), u"pastedy中文") << "0 swallows the key";
  EXPECT_FALSE(e.Edit().Drop(nullptr)) << "only text drops";
}

TEST_F(RichEditTest, MenuEnabling) {
  TestEdit e(app_);
  struct Row {
    const char* what;
    std::function<void(TestEdit&)> setup;
    bool cutCopy, selAll;
  };
  // Cut and copy depend on a selection, whether of text or of a picture, and select all depends on
  // there being content. Paste and font are on in every row, even for the empty editor.
  const Row rows[] = {
      {"empty", [](TestEdit&) {}, false, false},
      {"text, no selection", [](TestEdit& t) { t.Edit().InsertText(u"ab"); }, false, true},
      {"text selected",
       [](TestEdit& t) {
         t.Edit().InsertText(u"ab");
         t.Edit().Select(0, 1);
       },
       true, true},
      {"picture selected",
       [this](TestEdit& t) {
         t.InsertEmotion(Pic("Emotion/1.png"));
         t.Edit().SelectAll();
       },
       true, true},
  };
  for (const Row& r : rows) {
    TestEdit t(app_);
    r.setup(t);
    const TRichEditMenuState s = t.MenuState();
    EXPECT_EQ(s.Cut, r.cutCopy) << r.what;
    EXPECT_EQ(s.Copy, r.cutCopy) << r.what;
    EXPECT_EQ(s.SelAll, r.selAll) << r.what;
    EXPECT_TRUE(s.Paste && s.Font) << r.what;
  }
}

TEST_F(RichEditTest, CutCopyTakeTextOnly) {
  TestEdit e(app_);
  e.Edit().InsertText(u"ab");
  e.InsertEmotion(Pic("Emotion/1.png"));
  e.Edit().InsertText(u"cd");
  e.MenuSelAll();
  e.MenuCopy();
  EXPECT_EQ(plat::ClipboardText(), u"abcd");
  // A picture takes up one position, so 1 to 4 covers b, the picture and c. Only the letters reach
  // the clipboard, and the cut leaves a and d.
  e.Edit().Select(1, 4);
  e.MenuCut();
  EXPECT_EQ(plat::ClipboardText(), u"bc");
  EXPECT_EQ(e.Text2(), u"ad");
}

TEST_F(RichEditTest, FontDialogIgnoresSize32AndUp) {
  TestEdit e(app_);
  plat::RichFont before;
  ASSERT_TRUE(e.GetFont(before));
  plat::RichFont big = before;
  // Bold is changed along with the size, so comparing whole fonts shows that nothing of a refused
  // choice is taken over.
  big.Size = 36;
  big.Bold = true;
  auto& dialogs = plat::HeadlessDialogBackend();
  // The answer has to be queued before MenuFont, which asks for the font and uses the reply within
  // the same call.
  dialogs.QueueFont(big);
  e.MenuFont();
  ASSERT_EQ(dialogs.FontRequests().size(), 1u);
  EXPECT_EQ(dialogs.FontRequests()[0], before) << "preset with the editor's font";
  plat::RichFont now;
  e.GetFont(now);
  EXPECT_EQ(now, before) << "36 points confirmed: ignored entirely";
  // A size of 31 is accepted, but the first attempt is cancelled, so the font may change only on
  // the second one.
  big.Size = 31;
  dialogs.QueueFontCancel();
  e.MenuFont();
  e.GetFont(now);
  EXPECT_EQ(now, before) << "cancelled";
  dialogs.QueueFont(big);
  e.MenuFont();
  e.GetFont(now);
  EXPECT_EQ(now, big);
}

}  // namespace
