/*
 * Checks how TWebFunc carries chat lines to a web view, and how application-folder references and
 * link addresses are rewritten on the way. AddContent queues a line, and a flush, run by the loop
 * or called directly, appends the waiting lines to the page, each in its own div. Nothing is
 * appended until Init has given a view and that view's document has loaded. The fixture supplies a
 * headless view on a temporary folder, with a manual loop and a virtual clock, so tests call Run
 * or Flush before they read the page back.
 */
#include "vg_webfunc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "webview_headless.h"

namespace fs = std::filesystem;

namespace {

// The view takes its folder at construction, so the folder is made first and removed last. A
// test's local TWebFunc is gone before TearDown frees the view whose raw pointer Init received.
class WebFuncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    // a folder of each test's own: the paths looked up in one are not the
    // next one's (the virtual clock starts again at the same tick)
    static int n = 0;
    // The process id keeps test programs running side by side apart, and the counter separates the
    // tests within one process.
    dir_ = fs::temp_directory_path() / ("webfunc_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::create_directories(dir_ / "Emotion");
    folder_ = dir_.string() + "/";
    view_ = std::make_unique<plat::HeadlessWebView>(plat::WebProfile::Chat, folder_);
  }
  void TearDown() override {
    view_.reset();
    fs::remove_all(dir_);
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  std::string FolderUrl() const { return plat::FileUrlOfFolder(folder_); }

  fs::path dir_;
  std::string folder_;
  std::unique_ptr<plat::HeadlessWebView> view_;
};

// A line is refused when it is empty, all blanks, or starts with a control character. Only the
// start matters for the last rule: "\nhello" is dropped, while "a\nb\nc" is queued with its line
// breaks intact, and a leading blank is kept.
TEST_F(WebFuncTest, AddContentRules) {
  TWebFunc f;
  f.Init(view_.get());
  struct Case {
    std::u16string in;
    bool queued;
  };
  const Case cases[] = {
      {u"", false},          {u"   \t ", false},     {u"\nhello", false}, {u"\x01x", false},
      {u"a\nb\nc", true},    {u" lead blank", true}, {u"文字", true},
  };
  for (const Case& c : cases) {
    // The loop does not run between the two length readings, so no flush can shrink the queue and
    // the difference is 1 or 0.
    const std::size_t before = f.QueueLength();
    f.AddContent(c.in);
    EXPECT_EQ(f.QueueLength() - before, c.queued ? 1u : 0u) << plat::ToUtf8(c.in);
  }
  Run(5);
  EXPECT_EQ(view_->Body(), "<div>a\nb\nc</div><div> lead blank</div><div>文字</div>");
}

// The marker matches in any case and backslashes become slashes, so "{appdir}emotion\smile.PNG"
// ends in "Emotion/Smile.png", the spelling on disk. This matters on a file system that tells case
// apart.
TEST_F(WebFuncTest, AppDirInAnyCaseBecomesFolderUrl) {
  std::ofstream(dir_ / "Emotion" / "Smile.png") << "x";
  TWebFunc f;
  f.Init(view_.get());
  f.AddContent(u"<img src=\"{appdir}emotion\\smile.PNG\"/>");
  f.AddContent(u"<img src=\"{APPDIR}Emotion/Smile.png\"/><img src=\"{AppDir}..\\..\\etc\\passwd\"/>");
  Run(3);
  const std::string url = FolderUrl() + "Emotion/Smile.png";
  EXPECT_EQ(view_->Body(), "<div><img src=\"" + url + "\"/></div>" + "<div><img src=\"" +
                               url + "\"/><img src=\"\"/></div>")
      << "components take the case on disk; '..' gives nothing";
  f.AddContent(u"<img src=\"{APPDIR}Emotion\\New.png\"/>");
  Run(2);
  EXPECT_NE(view_->Body().find(FolderUrl() + "Emotion/New.png"), std::string::npos) << "a missing file keeps its name";
}

// The lookup has to leave out a query or fragment and put it back afterwards:
// "Emotion/CRY.png?v=1" finds Cry.png and keeps "?v=1".
TEST_F(WebFuncTest, EveryReferenceOfALineGetsItsOwnPicture) {
  std::ofstream(dir_ / "Emotion" / "Smile.png") << "x";
  std::ofstream(dir_ / "Emotion" / "Cry.png") << "x";
  // Pictures named again, in other spellings, among others and a missing one.
  const std::string line = ExpandAppDirRefs(
      "<img src=\"{APPDIR}emotion/smile.png\"/><img src=\"{appdir}Emotion/CRY.png?v=1\"/>"
      "<img src=\"{APPDIR}emotion/smile.png#a\"/><img src=\"{APPDIR}Emotion/none.png\"/>"
      "<img src=\"{APPDIR}Emotion/CRY.png\"/><img src=\"{APPDIR}emotion/smile.png\"/>",
      folder_);
  const std::string smile = FolderUrl() + "Emotion/Smile.png", cry = FolderUrl() + "Emotion/Cry.png";
  EXPECT_EQ(line, "<img src=\"" + smile + "\"/><img src=\"" + cry + "?v=1\"/><img src=\"" + smile + "#a\"/>" +
                      "<img src=\"" + FolderUrl() + "Emotion/none.png\"/><img src=\"" + cry + "\"/><img src=\"" +
                      smile + "\"/>");
}

TEST_F(WebFuncTest, APathLookedUpIsKeptForASecondOfTheClock) {
  // The lines of a burst look a picture up once; a picture renamed (or
  // come) on disk shows under its new name a second later, and at once when
  // the clock went back.
  std::ofstream(dir_ / "Emotion" / "Smile.png") << "x";
  const std::string ref = "<img src=\"{APPDIR}emotion/smile.png\"/>";
  const std::string first = ExpandAppDirRefs(ref, folder_);
  EXPECT_EQ(first, "<img src=\"" + FolderUrl() + "Emotion/Smile.png\"/>");
  fs::rename(dir_ / "Emotion" / "Smile.png", dir_ / "Emotion" / "SMILE.png");
  // At an age of 999 ms the old answer still stands; one more millisecond makes 1000 and forces a
  // new lookup.
  plat::AdvanceVirtualClock(999);
  EXPECT_EQ(ExpandAppDirRefs(ref, folder_), first) << "within the second: as looked up";
  plat::AdvanceVirtualClock(1);
  EXPECT_EQ(ExpandAppDirRefs(ref, folder_), "<img src=\"" + FolderUrl() + "Emotion/SMILE.png\"/>")
      << "a second later: looked up again";
  // Renaming the file back makes a kept entry visible: it would still say SMILE.png, whereas a new
  // lookup gives the first spelling again.
  fs::rename(dir_ / "Emotion" / "SMILE.png", dir_ / "Emotion" / "Smile.png");
  plat::UseVirtualClock(500);
  EXPECT_EQ(ExpandAppDirRefs(ref, folder_), first) << "a clock that went back looks up again";
  // Another folder with the same path is its own entry.
  const std::string other = folder_ + "Emotion/";
  EXPECT_EQ(ExpandAppDirRefs("{APPDIR}smile.png", other), plat::FileUrlOfFolder(other) + "Smile.png");
}

// A reference is a plain file name, not an encoded address, so its percent sign is itself encoded:
// "a%20b.png" becomes "a%2520b.png". The closing bracket ends the reference, and the folder need
// not exist.
TEST(WebFuncExpand, FolderWithBlanksAndNonAsciiIsEncoded) {
  EXPECT_EQ(plat::FileUrlOfFolder("/opt/my app/程序/"), "file:///opt/my%20app/%E7%A8%8B%E5%BA%8F/");
  EXPECT_EQ(ExpandAppDirRefs("url({APPDIR}a%20b.png) x", "/nowhere/"), "url(file:///nowhere/a%2520b.png) x");
}

TEST_F(WebFuncTest, FragmentsBeforeInitAppearTogetherInOneFlushAfterLoad) {
  TWebFunc f;
  for (int i = 0; i < 10; ++i) f.AddContent(u"line" + plat::FromUtf8(std::to_string(i)));
  Run(10);
  EXPECT_EQ(view_->AppendCalls(), 0u) << "nothing before Init";
  // Loading must be held before Init, otherwise the document could finish at once and the waiting
  // state would never be seen.
  view_->HoldLoading(true);
  f.Init(view_.get());
  Run(10);
  EXPECT_EQ(view_->AppendCalls(), 0u) << "nothing before the base document has loaded";
  EXPECT_EQ(f.QueueLength(), 10u);
  view_->FinishLoading();
  Run(2);
  EXPECT_EQ(view_->AppendCalls(), 1u);
  std::string want;
  for (int i = 0; i < 10; ++i) want += "<div>line" + std::to_string(i) + "</div>";
  EXPECT_EQ(view_->Body(), want);
  EXPECT_EQ(f.FlushCount(), 1);
  EXPECT_EQ(view_->ScrollCount(), 1u);
}

// Calling Flush directly gives each line a flush of its own. After 501 of them the page holds 501
// times 12 characters, 6012 in all; the next flush clears it and restarts the count at 1.
TEST_F(WebFuncTest, Flush501IsShownAndTheNextTickClearsFirst) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  for (int i = 1; i <= 501; ++i) {
    f.AddContent(u"x");
    f.Flush();
  }
  EXPECT_EQ(f.FlushCount(), 501);
  EXPECT_EQ(view_->Body().size(), 501u * std::string("<div>x</div>").size()) << "the 501st flush is shown";
  f.AddContent(u"y");
  f.Flush();
  EXPECT_EQ(view_->Body(), "<div>y</div>") << "the next tick clears the page before appending, keeping the queue";
  EXPECT_EQ(f.FlushCount(), 1);
}

TEST_F(WebFuncTest, ThreadsArriveOnceEachInPerThreadOrder) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  constexpr int kThreads = 4, kPerThread = 1000;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&f, &finished, t] {
      for (int i = 0; i < kPerThread; ++i)
        f.AddContent(plat::FromUtf8("t" + std::to_string(t) + "_" + std::to_string(i) + ";"));
      // The counter rises only after a thread's last AddContent, so once it reaches 4 every line
      // has been queued, and the Run after the joins delivers what is left.
      ++finished;
    });
  // The GUI thread flushes while they queue.
  while (finished.load() < kThreads) Run(1);
  for (auto& th : threads) th.join();
  Run(2);
  std::string body;  // the page may have been cleared meanwhile: read what reached it
  for (const std::string& frag : view_->AppendedLog()) body += frag;
  int next[kThreads] = {};
  std::size_t pos = 0;
  int total = 0;
  while ((pos = body.find("<div>t", pos)) != std::string::npos) {
    // The match "<div>t" is 6 characters long, so pos now stands on the thread number. It is read
    // as a single digit, which limits kThreads to 10. For "t2_17;" t is 2 and i is 17.
    pos += 6;
    const int t = body[pos] - '0';
    const std::size_t us = body.find('_', pos), sc = body.find(';', pos);
    const int i = std::stoi(body.substr(us + 1, sc - us - 1));
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(i, next[t]) << "thread " << t;
    // Continuing from the number just seen, not from a plain count, makes one lost line fail once
    // instead of failing every later line of that thread.
    next[t] = i + 1;
    ++total;
  }
  EXPECT_EQ(total, kThreads * kPerThread);
  EXPECT_LT(f.FlushCount(), kThreads * kPerThread) << "bursts share a flush";
}

// The limit is 32 sheets: with 31 present the call succeeds, and the next one throws and leaves
// the count at 32. References inside the sheet's text are expanded as in chat lines.
TEST_F(WebFuncTest, SheetsUpToTheLimitThenTheError) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  std::ofstream(dir_ / "view.css") << "body{background:url({APPDIR}skin\\bg.png)}";
  for (int i = 0; i < 31; ++i) view_->AddSheet("p{}");
  EXPECT_NO_THROW(f.SetCSSFileName(plat::FromUtf8(folder_ + "view.css"))) << "31 present: the 32nd is added";
  ASSERT_EQ(view_->SheetCount(), 32);
  EXPECT_EQ(view_->Sheets().back(), "body{background:url(" + FolderUrl() + "skin/bg.png)}");
  try {
    f.SetCSSFileName(plat::FromUtf8(folder_ + "view.css"));
    FAIL() << "no error past the limit";
  } catch (const EWebSheetLimit& e) {
    EXPECT_STREQ(e.what(), "Already have the maximum amount of CSS stylesheets");
  }
  EXPECT_EQ(view_->SheetCount(), 32);
}

TEST_F(WebFuncTest, MissingOrSpecialCssGivesAnEmptySheet) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  f.SetCSSFileName(plat::FromUtf8(folder_ + "none.css"));
  ASSERT_EQ(view_->SheetCount(), 1);
  EXPECT_EQ(view_->Sheets()[0], "");
  // Reading this device never reaches an end, so a plain read to the end of the file would hang
  // here. The call still adds a sheet, an empty one.
  f.SetCSSFileName(u"/dev/zero");
  ASSERT_EQ(view_->SheetCount(), 2);
  EXPECT_EQ(view_->Sheets()[1], "") << "a device is no style sheet";
}

// The whole inside of the element is replaced, nested span included. "n1" exists only as a name,
// so it is found by the second lookup, and an unknown key changes nothing.
TEST_F(WebFuncTest, SetSpanHtmlByIdThenByName) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  f.AddContent(u"<span name=\"n1\">old</span><span id=\"s1\"><b>old</b><span>in</span></span>");
  Run(2);
  f.SetSpanHtml(u"s1", u"new");
  f.SetSpanHtml(u"n1", u"named");
  f.SetSpanHtml(u"missing", u"zzz");
  EXPECT_EQ(view_->Body(), "<div><span name=\"n1\">named</span><span id=\"s1\">new</span></div>");
}

TEST_F(WebFuncTest, ClearEmptiesQueueAndPageWithoutNavigation) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  f.AddContent(u"a");
  Run(2);
  // At this point "a" is on the page and "b" still waits in the queue. The Run after Clear would
  // bring "b" in if only the page had been emptied.
  f.AddContent(u"b");
  f.Clear();
  Run(2);
  EXPECT_EQ(view_->Body(), "");
  EXPECT_EQ(view_->NavigationCount(), 0u);
  EXPECT_EQ(f.FlushCount(), 1) << "Clear leaves the count alone";
}

TEST_F(WebFuncTest, BackImageCopySelectAllAndHtml) {
  TWebFunc f;
  f.Init(view_.get());
  Run(1);
  f.SetBackImage(u"{APPDIR}skin\\back.png");
  EXPECT_EQ(view_->Background(), FolderUrl() + "skin/back.png");
  f.Exec_Copy();
  f.Exec_SelectAll();
  EXPECT_EQ(view_->Copies(), 1);
  EXPECT_EQ(view_->SelectAlls(), 1);
  f.AddContent(u"中文");
  Run(2);
  // The page text comes back through a callback, so the start value tells a callback that never
  // ran from one that delivered an empty string.
  UnicodeString got = u"unset";
  f.HTML([&](UnicodeString s) { got = s; });
  Run(1);
  EXPECT_EQ(got, u"<div>中文</div>");
}

// Only the scheme is lowered; "Example.com" keeps its capitals. Valid escapes are decoded as
// UTF-8, "%ZZ" and a lone "%" stay as written, and the incomplete sequence "%e7" becomes the
// replacement character U+FFFD.
TEST(WebViewUri, NavigationUriAsTheEventsReportIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"UserID:5", "userid:5"},
      {"Thank:{fsuid:1,arg1:%E7%8E%AB%E7%91%B0}", "thank:{fsuid:1,arg1:玫瑰}"},
      {"HTTP://Example.com/A%20B", "http://Example.com/A B"},
      {"no scheme here", "no scheme here"},
      {"bad%ZZ%e7", "bad%ZZ\xEF\xBF\xBD"},
      {"%", "%"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(plat::NavigationUri(in), want) << in;
}

TEST(WebViewUri, LoadsConfinedToTheFolder) {
  const std::string base = "file:///app/";
  EXPECT_TRUE(plat::FileUrlInsideFolder("file:///app/Emotion/1.png", base));
  EXPECT_FALSE(plat::FileUrlInsideFolder("file:///app/../etc/passwd", base));
  EXPECT_FALSE(plat::FileUrlInsideFolder("file:///app/a/%2E%2E/%2e%2e/etc", base));
  EXPECT_FALSE(plat::FileUrlInsideFolder("file:///etc/passwd", base));
  EXPECT_FALSE(plat::FileUrlInsideFolder("file:///application/x", base));
  EXPECT_FALSE(plat::FileUrlInsideFolder("http://127.0.0.1/app/", base));
  EXPECT_TRUE(plat::FileUrlInsideFolder("file:///app/a.png?x=..", base));
}

TEST_F(WebFuncTest, ChatViewCancelsEveryNavigationAndReportsMenus) {
  std::vector<std::string> seen;
  view_->OnBeforeNavigate = [&](const Utf8String& u) {
    seen.push_back(u);
    return false;
  };
  std::vector<int> kinds;
  view_->OnContextMenu = [&](plat::WebMenuKind k, plat::WebPoint p, const Utf8String& href) {
    kinds.push_back(static_cast<int>(k));
    EXPECT_EQ(p.x, 7);
    if (k == plat::WebMenuKind::Link) {
      EXPECT_EQ(href, "userid:9");
    }
  };
  view_->InjectLinkClick("UserID:5");
  view_->InjectContextMenu(plat::WebMenuKind::Default, {7, 8}, "");
  view_->InjectContextMenu(plat::WebMenuKind::Selection, {7, 8}, "");
  view_->InjectContextMenu(plat::WebMenuKind::Link, {7, 8}, "userid:9");
  EXPECT_EQ(seen, std::vector<std::string>{"userid:5"});
  // The numbers are the enumerators for Default, Selection and Link, so renumbering
  // plat::WebMenuKind fails here.
  EXPECT_EQ(kinds, (std::vector<int>{0, 4, 5}));
}

}  // namespace
