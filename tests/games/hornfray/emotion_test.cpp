// The game window's emoticon picker on headless windows and the virtual
// clock, over emoticon folders written by tests/fixtures/hornfray_emotions.py
// (solid first frames, a colour per number): how many pictures and pages a
// folder gives, where each picture is drawn, which cell the pointer names
// up to the grid's last pixel, what a click hands over, the page buttons,
// the preview, and closing when the picker loses activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fixtures/py_fixture.h"
#include "clock.h"
#include "loop.h"
#include "text.h"
#include "uEmotionForm.h"
#include "window.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

namespace {

// The fixture script's colour of emoticon n.
std::uint32_t Colour(int n) {
  const std::uint32_t r = (n * 37) % 200 + 40, g = (n * 91) % 200 + 40, b = (n * 53) % 200 + 40;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

class EmotionFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fixture::TempDir;
    fixture::RunScript("tests/fixtures/hornfray_emotions.py", {(dir->path() / "fifty").string(), "1001", "1050"});
    fixture::RunScript("tests/fixtures/hornfray_emotions.py", {(dir->path() / "all").string(), "1001", "1108"});
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
  static UnicodeString Folder(const char* name) { return plat::FromUtf8(dir->app() + name + "/"); }
  static void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // The pointer over the grid at (x, y) of the paint box.
  static void Point(TEmotionForm& f, int x, int y) {
    plat::headless::MouseMove(f.GetWindow(), f.pbImgs().Left() + x, f.pbImgs().Top() + y);
  }
  static void ClickAt(TEmotionForm& f, int x, int y) {
    plat::headless::Click(f.GetWindow(), f.pbImgs().Left() + x, f.pbImgs().Top() + y);
  }

  static fixture::TempDir* dir;
};
fixture::TempDir* EmotionFormTest::dir = nullptr;

// Items and pages by folder and range: the list ends at the first missing
// number; a page holds 90, and a full page is not followed by an empty one.
TEST_F(EmotionFormTest, CountsPicturesAndPages) {
  struct Case {
    const char* folder;
    int first, last;
    int items, pages;
  };
  const Case cases[] = {
      {"fifty", 1001, 1108, 50, 1},   // 1051 missing
      {"all", 1001, 1090, 90, 1},     // exactly one page
      {"all", 1001, 1091, 91, 2},
      {"all", 1001, 1108, 108, 2},
      {"all", 2001, 2108, 0, 1},      // none at all: one empty page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.last));
    TEmotionForm f;
    f.MakeList(Folder(c.folder), c.first, c.last);
    EXPECT_EQ(f.EmotionCount(), c.items);
    EXPECT_EQ(f.PageCount(), c.pages);
    EXPECT_EQ(f.lblPages.Caption(), u"1/" + plat::FromUtf8(std::to_string(c.pages)));
    EXPECT_EQ(f.PagesBmp().Width, 450 * c.pages);
    EXPECT_EQ(f.PagesBmp().Height, 181);
    // Made once: a second list is ignored.
    f.MakeList(Folder("all"), 1001, 1108);
    EXPECT_EQ(f.EmotionCount(), c.items);
  }
}

// Each first frame lands 20 x 20 in the middle of its cell, page after page
// side by side; the rest of the cell stays white.
TEST_F(EmotionFormTest, DrawsFirstFramesIntoTheirCells) {
  TEmotionForm f;
  f.MakeList(Folder("all"), 1001, 1108);
  const auto& b = f.PagesBmp();
  for (int k : {0, 14, 15, 89, 90, 104, 107}) {
    SCOPED_TRACE(k);
    const int x0 = ((k / 90) * 15 + k % 15) * 30, y0 = ((k % 90) / 15) * 30;
    EXPECT_EQ(b.Row(y0 + 15)[x0 + 15], Colour(1001 + k));
    EXPECT_EQ(b.Row(y0 + 5)[x0 + 5], Colour(1001 + k));    // the picture's first pixel
    EXPECT_EQ(b.Row(y0 + 24)[x0 + 24], Colour(1001 + k));  // and its last
    EXPECT_EQ(b.Row(y0 + 4)[x0 + 15], 0xFFFFFFFFu);
    EXPECT_EQ(b.Row(y0 + 15)[x0 + 25], 0xFFFFFFFFu);
  }
  // Cells past the last picture stay empty.
  EXPECT_EQ(b.Row(2 * 30 + 15)[(15 + 3) * 30 + 15], 0xFFFFFFFFu);
}

// The pointer names the cell under it; the box's closing pixel column and
// row still belong to the last cell. A click on a picture hands over its
// number and file and closes the picker; empty cells take no click.
TEST_F(EmotionFormTest, PointerAndClickPickTheCellUnderThePointer) {
  struct Case {
    int page;  // the page shown
    int x, y;
    int focus;
    int picked;  // 0: nothing
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1001},
      {0, 449, 179, 89, 1090},
      {0, 450, 180, 89, 1090},  // the box's last pixel column and row
      {0, 450, 0, 14, 1015},
      {1, 0, 0, 90, 1091},
      {1, 7 * 30 + 3, 30 + 3, 112, 0},  // no picture there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    TEmotionForm f;
    f.MakeList(Folder("all"), 1001, 1108);
    std::vector<std::pair<Integer, UnicodeString>> picks;
    f.OnSelectEmotion = [&](Integer n, const UnicodeString& file) { picks.emplace_back(n, file); };
    f.FormShow();
    for (int i = 0; i < c.page; ++i) plat::headless::ClickButton(f.bttnNext);
    Point(f, c.x, c.y);
    EXPECT_EQ(f.FocusIndex(), c.focus);
    ClickAt(f, c.x, c.y);
    if (c.picked == 0) {
      EXPECT_TRUE(picks.empty());
      EXPECT_TRUE(f.Visible());
      continue;
    }
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].first, c.picked);
    EXPECT_EQ(picks[0].second, Folder("all") + plat::FromUtf8(std::to_string(c.picked)) + u".gif");
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.SelBmp().Row(10)[10], Colour(c.picked));
  }
}

// The page buttons stay within the pages and the label follows; showing
// again starts on the first page with the preview hidden.
TEST_F(EmotionFormTest, PagesAndPreview) {
  TEmotionForm f;
  f.MakeList(Folder("all"), 1001, 1108);
  f.FormShow();
  plat::headless::ClickButton(f.bttnPrior);
  EXPECT_EQ(f.lblPages.Caption(), u"1/2");
  plat::headless::ClickButton(f.bttnNext);
  plat::headless::ClickButton(f.bttnNext);
  EXPECT_EQ(f.PageIndex(), 1);
  EXPECT_EQ(f.lblPages.Caption(), u"2/2");

  // Left columns put the preview at the right, right columns at the left.
  Point(f, 35, 5);
  EXPECT_EQ(f.PreviewIndex(), 91);
  EXPECT_TRUE(f.pnlPreview.Visible());
  EXPECT_GT(f.pnlPreview.Left(), 300);
  EXPECT_EQ(f.imgPreview.Picture().Row(0)[0], Colour(1092));
  Point(f, 11 * 30 + 5, 5);
  EXPECT_EQ(f.PreviewIndex(), 101);
  EXPECT_LT(f.pnlPreview.Left(), 100);
  EXPECT_EQ(f.imgPreview.Picture().Row(0)[0], Colour(1102));

  f.Close();
  f.FormShow();
  EXPECT_EQ(f.PageIndex(), 0);
  EXPECT_EQ(f.lblPages.Caption(), u"1/2");
  EXPECT_FALSE(f.pnlPreview.Visible());
  Run(TEmotionForm::kPreviewFirstMs + 500);
  EXPECT_FALSE(f.pnlPreview.Visible());  // nothing focused yet
}

// Another window taking activation closes the picker.
TEST_F(EmotionFormTest, LosingActivationClosesIt) {
  plat::Form other;
  other.SetBounds(600, 0, 100, 100);
  other.Show();
  TEmotionForm f;
  f.MakeList(Folder("fifty"), 1001, 1108);
  f.FormShow();
  ASSERT_TRUE(f.Visible());
  plat::headless::Activate(other.GetWindow());
  EXPECT_FALSE(f.Visible());
}

}  // namespace
