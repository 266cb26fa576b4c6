// The sanitiser of HTML from other users: hostile lines come out harmless,
// the formatting our own senders write comes out unchanged, and the result
// is stable when cleaned again.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "uHtmlSanitizer.h"

namespace {

// One line of input with the exact output it must give. Name is printed when a comparison fails,
// since the markup alone does not say which rule a case covers.
struct TCase {
  const char* Name;
  // A view with its own length, because one case contains a null character: a plain C string would
  // end at "a" and never pass the rest to the sanitiser.
  std::string_view In;
  const char* Out;
};

// Inputs written to attack a chat view, with what may reach it.
const TCase kHostile[] = {
    {"script with its code", "a<script>alert(1)</script>b", "ab"},
    {"script in capitals", "<SCRIPT SRC=//x/y.js></SCRIPT>z", "z"},
    {"event handlers", "<b onclick=\"x()\" onmouseover='y()'>t</b><img src=\"{APPDIR}/a.gif\" onerror=\"x\">",
     "<b>t</b><img src=\"{APPDIR}/a.gif\">"},
    {"javascript link", "<a href=\"javascript:alert(1)\">x</a>", "x"},
    {"javascript link, mixed case and blanks", "<a href=\" JaVaScRiPt:alert(1)\">x</a>", "x"},
    {"forged verb link", "<a href=\"yesreqchat:123\">accept</a>", "accept"},
    {"user link with a non-number", "<a href=\"UserID:12a\">n</a>", "n"},
    {"user link beyond 32 bits", "<a href=\"userid:4294967296\">n</a>", "n"},
    {"user link keeps only its href", "<a href=\"userid:123\" onclick=\"x\" target=\"_top\">n</a>",
     "<a href=\"userid:123\">n</a>"},
    {"iframe with fallback", "<iframe src=\"http://x/\">inside</iframe>after", "after"},
    {"object and embed", "<object data=\"x.swf\"><param name=a value=b>fb</object><embed src=x.swf>e", "e"},
    {"svg with script", "<svg><script>alert(1)</script><text>t</text></svg>s", "s"},
    {"math", "<math><mtext>t</mtext></math>m", "m"},
    {"template", "<template><b>t</b></template>x", "x"},
    {"textarea", "<textarea><b>t</b></textarea>x", "x"},
    {"style element", "<style>body{display:none}</style>x", "x"},
    {"remote picture", "<img src=\"http://evil.example/x.gif\">", ""},
    {"picture climbing out", "<img src=\"{APPDIR}/../../etc/passwd\">", ""},
    {"picture climbing out with backslashes", "<img src=\"{APPDIR}/Emotion\\..\\..\\x.gif\">", ""},
    {"picture with escaped dots", "<img src=\"{APPDIR}/Emotion/%2e%2e/x.gif\">", ""},
    {"picture with a drive", "<img src=\"{APPDIR}/C:/x.gif\">", ""},
    {"picture with an absolute path", "<img src=\"{APPDIR}//etc/x.gif\">", ""},
    {"picture with a network path", "<img src=\"{APPDIR}\\\\server\\x.gif\">", ""},
    {"picture climbing out without a separator", "<img src=\"{APPDIR}..\\x.gif\">", ""},
    {"picture marker in another case", "<img src=\"{appdir}/x.gif\">", ""},
    {"picture without a source", "<img alt=\"x\">", ""},
    {"picture source as a file URL", "<img src=\"file:///etc/passwd\">", ""},
    {"CSS url()", "<span style=\"background-image:url(http://x/y.png)\">t</span>", "<span>t</span>"},
    {"CSS url() beside a kept colour", "<span style=\"color:red; background:url(x.png)\">t</span>",
     "<span style=\"color:red;\">t</span>"},
    {"CSS escape", "<span style=\"color:re\\64\">t</span>", "<span>t</span>"},
    {"CSS comment", "<span style=\"color:/**/red\">t</span>", "<span>t</span>"},
    {"CSS comment across declarations", "<span style=\"color:red/*;font-size:12px*/\">t</span>", "<span>t</span>"},
    {"CSS expression", "<span style=\"width:expression(alert(1))\">t</span>", "<span>t</span>"},
    {"CSS position and size", "<div style=\"position:fixed;top:0;left:0;width:100%;height:100%\">t</div>",
     "<div>t</div>"},
    {"font larger than allowed", "<span style=\"font-size:73px\">a</span><span style=\"font-size:55pt\">b</span>",
     "<span>a</span><span>b</span>"},
    {"font family with markup", "<font face=\"a&quot;&gt;&lt;script&gt;\">t</font>", "<font>t</font>"},
    {"colour attribute with an expression", "<font color=\"expression(alert(1))\">t</font>", "<font>t</font>"},
    {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=http://x/\">hi", "hi"},
    {"link element", "<link rel=\"stylesheet\" href=\"http://x/y.css\">hi", "hi"},
    {"base element", "<base href=\"http://x/\">hi", "hi"},
    {"form", "<form action=\"http://x/\"><input name=a value=v><button>go</button></form>", "go"},
    {"unclosed formatting", "<b>bold <i>both", "<b>bold <i>both</i></b>"},
    {"unclosed block", "<div><span>open", "<div><span>open</span></div>"},
    {"stray end tags", "</div></div></span>after", "after"},
    {"template placeholder in text", "{sNickNameIDA} [x]", "&#123;sNickNameIDA&#125; &#91;x&#93;"},
    {"placeholder from references", "&#123;Content&#125;&lbrack;", "&#123;Content&#125;&#91;"},
    {"placeholder in an attribute", "<font face=\"{sNickNameIDA}\">t</font>", "<font>t</font>"},
    {"program folder in text", "{APPDIR}/x.gif", "&#123;APPDIR&#125;/x.gif"},
    {"markup in text", "&lt;script&gt; &amp;", "&lt;script&gt; &amp;"},
    {"comment", "a<!-- <script>x</script> -->b", "ab"},
    {"table leaves its text", "<table><tr><td>a</td><td>b</td></tr></table>", "ab"},
    {"paragraph closed by a block", "<p>x<div>y</div>", "<p>x</p><div>y</div>"},
    {"block inside a paragraph through a button", "<p>a<button><div>in</div><hr></button>b</p>", "<p>ainb</p>"},
    {"link inside a link through a table",
     "<a href=\"userid:1\"><table><tr><td><a href=\"userid:2\">x</a></td></tr></table></a>",
     "<a href=\"userid:1\">x</a>"},
    {"null characters", std::string_view("a\0b", 3), "ab"},
    {"carriage return from a reference", "a&#13;b", "a&#13;b"},
    {"control characters and noncharacters from references", "a&#26;b&#127;c&#129;d&#xFDD0;e&#xFFFE;f", "abcdef"},
    {"control characters in an attribute", "<font face=\"a&#129;b\">t</font><font face=\"a&#26;b\">u</font>",
     "<font face=\"ab\">t</font><font>u</font>"},
};

// Formatting as our own senders and templates write it, and the forms the
// sanitiser writes itself: each must come out exactly as it went in.
const char* const kKept[] = {
    "<font color=\"#FF0000\" face=\"宋体\" size=\"3\">红字</font>",
    "<font color=\"ff0000\" face=\"Tahoma,'Microsoft YaHei'\" size=\"+1\">t</font>",
    "<span style=\"font-family:宋体;font-size:12px;font-weight:bold;color:#000000;\">今天一起唱歌吗？</span>",
    ("<span style=\"font-size:9pt;font-style:italic;text-decoration:underline line-through;text-align:center;"
     "background-color:rgb(1,2,3);color:white;\">x</span>"),
    "<span style=\"font-size:72px;\">big</span><span style=\"font-size:54pt;\">big</span>",
    "<img src=\"{APPDIR}/Emotion/12.gif\"><img src=\"{APPDIR}/Emotion\\small\\7000.png\">",
    "<img src=\"{APPDIR}/表情/笑.gif\" align=\"middle\">",
    // Pictures as chat messages store them.
    "<img src=\"{APPDIR}Emotion\\1.gif\"><img src=\"{APPDIR}\\Emotion\\2.gif\">",
    "<a href=\"UserID:10001\">小明(10001)</a> <a href=\"roomid:501\">room</a>",
    "<p align=\"center\">x</p><div align=\"right\"><center>y</center></div><hr><br>",
    "<b>b</b><strong>s</strong><i>i</i><em>e</em><u>u</u><s>s</s>",
    "<div><p><b><font color=\"red\">a<br>b</font></b></p></div>",
    "plain text &amp; more &lt;tags&gt; &#123;braces&#125; &#91;brackets&#93;",
    "<a href=\"userid:4294967295\"><img src=\"{APPDIR}/UserInfo/head/1.png\"></a>",
};

// Joins both tables for the tests that check a general property instead of a fixed output. The
// entries are copied into owning strings by length, so the case with an embedded null stays whole,
// and a caller can append lines of its own.
std::vector<std::string> AllInputs() {
  std::vector<std::string> v;
  for (const TCase& c : kHostile) v.emplace_back(c.In);
  for (const char* k : kKept) v.emplace_back(k);
  return v;
}

// Compares the whole output and not just the absence of bad parts, so a case also fails when
// harmless text around a removed element is lost or an end tag is missing.
TEST(HtmlSanitizer, HostileInputComesOutHarmless) {
  for (const TCase& c : kHostile) {
    EXPECT_EQ(THtmlSanitizer::Clean(c.In), c.Out) << c.Name;
  }
}

TEST(HtmlSanitizer, KeptFormattingSurvivesExactly) {
  for (const char* k : kKept) {
    // The input doubles as the expected output. Even a harmless rewrite, such as another quote
    // style, a changed letter case in "UserID:" or a reordered attribute, counts as a failure.
    EXPECT_EQ(THtmlSanitizer::Clean(std::string_view(k)), k);
  }
}

// Guards against escaping twice. A brace in text becomes "&#123;", and the second pass has to read
// that as a reference and write the same form again, not turn its ampersand into "&amp;".
TEST(HtmlSanitizer, CleaningAgainChangesNothing) {
  for (const std::string& in : AllInputs()) {
    const std::string once = THtmlSanitizer::Clean(in);
    // Compares with the first result and not with the input, since hostile lines do change in the
    // first pass.
    EXPECT_EQ(THtmlSanitizer::Clean(once), once) << in;
  }
}

// The quick reader of the regular form takes the lines senders write, and
// wherever it takes a line its result is the parser's, byte for byte.
TEST(HtmlSanitizer, QuickReaderAgreesWithTheParser) {
  // Shared by all calls of the quick reader below. Its content counts only after a call that
  // returned true.
  std::string out;
  for (const char* k : kKept) {
    // The quick reader may refuse a line by returning false, but not one of these: ordinary
    // formatting has to go the quick way. That its result is also right is checked in the second
    // loop, which covers the same lines again.
    EXPECT_TRUE(THtmlSanitizer::CleanRegular(k, out)) << k;
  }
  std::vector<std::string> inputs = AllInputs();
  // Regular lines the writer still changes: values that do not pass, links
  // to drop, paragraphs and nesting at the limits.
  inputs.insert(inputs.end(), {
      "<span style=\"color:red; font-size: 12PX ;width:1px\" onclick=\"x\">a</span>",
      "<a href=\"yesreqchat:1\" hideFocus style= \"outline:none;\">t</a><img src=\"x.gif\"/><br/>",
      "<FONT COLOR=\"Red\" Face=\" 宋体 , Arial \">t</FONT>",
      "<p><b>a</b></p><p><a href=\"userid:1\">b</a></p><hr/><div><p>c</p></div>",
      "<b><b><b><b><b>noah</b></b></b></b></b><i id=\"1\"><i><i><i>x</i></i></i></i>",
      "<p>a<div>b</div></p>",
      "<b>a</i>",
      "<a href=\"userid:1\"><a href=\"userid:2\">x</a></a>",
      "<img src=\"{APPDIR}/a.gif\" src=\"{APPDIR}/b.gif\">",
      "<span style=\"color:red\"style=\"color:blue\">x</span>",
      "x &amp; y &lt;3 &gt; &quot;&apos;&nbsp;&#20320;&#x4F60;&#X597D;&#9;&#10;",
      "<font face=\"&quot;宋体&quot;, Arial\" color=\"&#35;ff0000\">t</font><a href=\"userid&#58;1\">u</a>",
      "<span title=\"a<b\">x</span>",
      // References the parser decodes in its own way.
      "&#13;", "&#128;", "&#0;", "&#x110000;", "&#55296;", "&#xFDD0;", "&#65279;", "&#99999999;",
      "&AMP;", "AT&T", "&amp", "&nbsp x", "&#;", "&#x;", "<font face=\"&amp\">t</font>",
      "\xEF\xBB\xBF" "bom",
  });
  // Builds 33 nested spans around one character, each with its end tag, so the line is well formed
  // and depth is the only unusual thing about it.
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "<span>";
  deep += "x";
  for (int i = 0; i < 33; ++i) deep += "</span>";
  inputs.push_back(deep);
  int taken = 0;
  for (const std::string& in : inputs) {
    // A refusal is allowed here and skips the comparison. What is not allowed is to accept a line
    // and then give a result that differs from the parser's.
    if (!THtmlSanitizer::CleanRegular(in, out)) continue;
    ++taken;
    // Calls the parser path directly, so that the two ways are compared with each other without
    // going through Clean.
    EXPECT_EQ(out, THtmlSanitizer::CleanParsed(in)) << in;
  }
  // Keeps the loop from passing because nearly everything was refused. The 14 kept lines are known
  // to be taken, so more than 18 means that at least five other lines were compared as well.
  EXPECT_GT(taken, static_cast<int>(std::size(kKept)) + 4);
}

// Nesting beyond the limit is flattened into the deepest kept level; the
// text and every closing tag stay.
TEST(HtmlSanitizer, DeepNestingIsFlattened) {
  // The input opens 40 spans and closes none, while the expected text has kMaxDepth start tags and
  // as many end tags. The end tags therefore come from the sanitiser. The test needs kMaxDepth to
  // stay below 40, or nothing would be flattened.
  std::string in, want;
  for (int i = 0; i < 40; ++i) in += "<span>";
  in += "deep";
  for (int i = 0; i < THtmlSanitizer::kMaxDepth; ++i) want += "<span>";
  want += "deep";
  for (int i = 0; i < THtmlSanitizer::kMaxDepth; ++i) want += "</span>";
  EXPECT_EQ(THtmlSanitizer::Clean(in), want);

  // A picture or a line break beyond the limit goes as well.
  std::string deep;
  // Uses another element than above and puts two elements without content at the bottom, where no
  // level is left for them.
  for (int i = 0; i < 40; ++i) deep += "<b>";
  deep += "<img src=\"{APPDIR}/a.gif\"><br>x";
  const std::string out = THtmlSanitizer::Clean(deep);
  EXPECT_EQ(out.find("<img"), std::string::npos);
  EXPECT_EQ(out.find("<br"), std::string::npos);
  // The text at the same depth must still come through. The letter x occurs in none of the tags
  // that may remain, so finding it proves that the text was kept.
  EXPECT_NE(out.find('x'), std::string::npos);

  // Very deep input (the parser's tree is never walked recursively).
  std::string huge;
  // A walk that used one stack frame for each level could run out of stack at 100,000 levels.
  for (int i = 0; i < 100000; ++i) huge += "<span>";
  // The expected result is the one from above with "deep" replaced by "z": the output has the same
  // kMaxDepth levels whether 40 or 100,000 were opened.
  EXPECT_EQ(THtmlSanitizer::Clean(huge + "z"), std::string(want).replace(want.find("deep"), 4, "z"));
}

// Covers the overload for UTF-16 strings with one line that uses three rules at once: kept
// formatting around non-ASCII text, a script removed with its code, and braces in text written as
// references.
TEST(HtmlSanitizer, Utf16FormMatchesUtf8) {
  EXPECT_EQ(THtmlSanitizer::Clean(UnicodeString(u"<b>小明</b><script>x</script>{Content}")),
            u"<b>小明</b>&#123;Content&#125;");
  // An empty string is valid input and gives an empty result.
  EXPECT_EQ(THtmlSanitizer::Clean(UnicodeString()), u"");
  // Broken input bytes come out as replacement characters, never as
  // broken output.
  EXPECT_EQ(THtmlSanitizer::Clean(std::string_view("a\xff" "b")), "a\xEF\xBF\xBD" "b");
}

}  // namespace
