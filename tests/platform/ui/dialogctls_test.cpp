// What a small dialog is made of, on the headless backend: push buttons
// that end a modal form (unless their handler keeps it open), check boxes,
// labels, a memo's background and its scroll to the end, the dialog frame
// and the window's icon from .ico files (one written by ImageMagick).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "gfx.h"
#include "icofile.h"
#include "log_capture.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "prim_test_util.h"
#include "stdctls.h"
#include "text.h"

using namespace plat;

namespace {

class DialogCtlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    SetupFonts();
    form.SetBounds(0, 0, 300, 200);
  }
  std::uint32_t Pixel(int x, int y) {
    form.GetWindow().Update();
    return form.GetWindow().Surface().Row(y)[x];
  }
  Form form;
};

}  // namespace

// OK sets the form's result before its handler runs; a handler that finds
// the input wrong sets it back and the dialog stays.
TEST_F(DialogCtlsTest, ButtonEndsAModalFormUnlessItsHandlerKeepsItOpen) {
  NativeButton ok, cancel;
  ok.SetParent(&form);
  ok.SetBounds(10, 150, 80, 25);
  ok.SetCaption(u"登录");
  ok.SetModalResult(mrOk);
  cancel.SetParent(&form);
  cancel.SetBounds(100, 150, 80, 25);
  cancel.SetModalResult(mrCancel);
  int tries = 0;
  int seenResult = -1;
  ok.OnClick = [&](NativeControl*) {
    seenResult = form.ModalResult();
    if (++tries == 1) form.SetModalResult(mrNone);  // first input refused
  };
  GuiLoop().Post([&] { headless::ClickButton(ok); });
  GuiLoop().Post([&] {
    EXPECT_TRUE(form.Visible()) << "still open after the refused try";
    headless::ClickButton(ok);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(seenResult, mrOk);

  form.SetModalResult(mrNone);
  GuiLoop().Post([&] { headless::ClickButton(cancel); });
  EXPECT_EQ(form.ShowModal(), mrCancel);

  // disabled or hidden buttons take no click; the program's own Click does
  int clicks = 0;
  cancel.OnClick = [&](NativeControl*) { ++clicks; };
  cancel.SetEnabled(false);
  headless::ClickButton(cancel);
  cancel.SetEnabled(true);
  cancel.SetVisible(false);
  headless::ClickButton(cancel);
  EXPECT_EQ(clicks, 0);
  cancel.Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(DialogCtlsTest, CheckBoxToggledByTheUserFiresItsClick) {
  NativeCheckBox c;
  c.SetParent(&form);
  c.SetBounds(10, 10, 100, 17);
  c.SetCaption(u"自动排庄");
  c.SetColor(0xFF323232u);
  c.SetFont({u"宋体", 9, false, false, 0xFFFFFF});
  int clicks = 0;
  c.OnClick = [&](NativeControl*) { ++clicks; };
  c.SetChecked(true);
  EXPECT_EQ(clicks, 0) << "the program's own change fires nothing";
  headless::ToggleCheck(c);
  EXPECT_FALSE(c.Checked());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Pixel(10 + 6, 10 + 8), 0xFFFFFFFFu);  // empty box
  EXPECT_EQ(Pixel(80, 2 + 10), 0xFF323232u);      // the background beside the caption
  headless::ToggleCheck(c);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(Pixel(10 + 6, 10 + 8), 0xFF000000u);  // ticked
  c.SetEnabled(false);
  headless::ToggleCheck(c);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(DialogCtlsTest, LabelShowsItsCaptionOnItsColour) {
  NativeLabel l;
  l.SetParent(&form);
  l.SetBounds(20, 20, 120, 20);
  l.SetColor(0xFF0000FFu);
  l.SetFont({u"宋体", 12, false, false, 0xFFFF00});
  EXPECT_EQ(Pixel(100, 25), 0xFF0000FFu);
  l.SetCaption(u"请输入帐号及密码");
  form.GetWindow().Update();
  int yellow = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 140; ++x) yellow += (form.GetWindow().Surface().Row(y)[x] & 0xFFFF00u) == 0xFFFF00u;
  EXPECT_GT(yellow, 30);
}

TEST_F(DialogCtlsTest, MemoColourAndScrollToTheEnd) {
  NativeMemo m;
  m.SetParent(&form);
  m.SetBounds(10, 10, 200, 100);
  EXPECT_EQ(Pixel(50, 50), 0xFFFFFFFFu);
  m.SetColor(0x00203040u);
  EXPECT_EQ(m.Color(), 0xFF203040u);
  EXPECT_EQ(Pixel(50, 50), 0xFF203040u);
  EXPECT_EQ(Pixel(10, 10), 0xFF7A7A7Au);  // the frame stays
  for (int i = 0; i < 50; ++i) m.AddLine(u"line " + FromUtf8(std::to_string(i)));
  EXPECT_FALSE(m.ScrolledToEnd());
  m.ScrollToEnd();
  EXPECT_TRUE(m.ScrolledToEnd());
  EXPECT_EQ(m.CaretPos(), int(m.Text().size()));
  m.AddLine(u"one more");
  EXPECT_FALSE(m.ScrolledToEnd());
}

TEST_F(DialogCtlsTest, DialogFrameIsAWindowSetting) {
  EXPECT_FALSE(form.GetWindow().DialogFrame());
  form.GetWindow().SetDialogFrame(true);
  EXPECT_TRUE(form.GetWindow().DialogFrame());
}

// ---- icons ----

namespace {

void Put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void Put32(std::string& s, std::uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A one-entry icon of a 24-bit bitmap w x h whose mask cuts out the left
// half: red on the right.
std::string MaskedIcon(int w, int h) {
  std::string dib;
  Put32(dib, 40), Put32(dib, w), Put32(dib, 2 * h), Put16(dib, 1), Put16(dib, 24);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  const int stride = (w * 3 + 3) / 4 * 4, maskStride = (w + 31) / 32 * 4;
  for (int y = 0; y < h; ++y) {
    std::string row(std::size_t(stride), '\0');
    for (int x = 0; x < w; ++x) row[std::size_t(x) * 3 + 2] = char(0xFF);
    dib += row;
  }
  for (int y = 0; y < h; ++y) {
    std::string row(std::size_t(maskStride), '\0');
    for (int x = 0; x < w / 2; ++x) row[std::size_t(x / 8)] |= char(0x80 >> (x % 8));
    dib += row;
  }
  std::string ico;
  Put16(ico, 0), Put16(ico, 1), Put16(ico, 1);
  ico += char(w), ico += char(h), ico += '\0', ico += '\0';
  Put16(ico, 1), Put16(ico, 24), Put32(ico, std::uint32_t(dib.size())), Put32(ico, 22);
  return ico + dib;
}

}  // namespace

TEST_F(DialogCtlsTest, IconFromAnImageMagickFileIsItsLargestPicture) {
  primtest::TempDir dir;
  Bitmap32 big, small;
  ASSERT_TRUE(big.Resize(48, 48));
  ASSERT_TRUE(small.Resize(16, 16));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      big.Row(y)[x] = (x + y) % 7 == 0 ? 0x00000000u : 0xFF000000u | std::uint32_t(x * 5) << 16 | std::uint32_t(y * 5);
  for (auto& p : small.Pixels) p = 0xFF00FF00u;
  const auto bigPng = EncodePng(big), smallPng = EncodePng(small);
  ASSERT_TRUE(WriteFileBytes(dir / "big.png", bigPng));
  ASSERT_TRUE(WriteFileBytes(dir / "small.png", smallPng));
  primtest::RunCmd("convert " + primtest::Quote(dir / "small.png") + " " + primtest::Quote(dir / "big.png") + " " +
                   primtest::Quote(dir / "app.ico"));
  test_support::LogCapture log;
  ASSERT_TRUE(form.LoadIconFile(dir / "app.ico"));
  const Bitmap32& icon = form.GetWindow().Icon();
  ASSERT_EQ(icon.Width, 48);
  ASSERT_EQ(icon.Height, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const std::uint32_t want = big.Row(y)[x], got = icon.Row(y)[x];
      if (want >> 24) ASSERT_EQ(got, want) << x << "," << y;
      else ASSERT_EQ(got >> 24, 0u) << x << "," << y;
    }
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DialogCtlsTest, IconMaskMakesPixelsTransparent) {
  const std::string ico = MaskedIcon(20, 10);
  Bitmap32 pic;
  ASSERT_TRUE(DecodeIco({reinterpret_cast<const Byte*>(ico.data()), ico.size()}, pic));
  ASSERT_EQ(pic.Width, 20);
  ASSERT_EQ(pic.Height, 10);
  EXPECT_EQ(pic.Row(5)[2] >> 24, 0u);
  EXPECT_EQ(pic.Row(5)[15], 0xFFFF0000u);
}

// A missing file, or one that is no icon or is cut short anywhere: a log
// line and no icon, never a read past the data.
TEST_F(DialogCtlsTest, MissingOrDamagedIconLeavesNoIconAndALogLine) {
  primtest::TempDir dir;
  const std::string good = MaskedIcon(20, 10);
  Bitmap32 some;
  ASSERT_TRUE(some.Resize(4, 4));
  form.GetWindow().SetIcon(some);
  std::vector<std::string> files = {dir / "none.ico"};
  const std::vector<std::string> bodies = {"", "not an icon", good.substr(0, 6), good.substr(0, 22),
                                           good.substr(0, 22 + 40 + 100), std::string(good).replace(18, 4, "\xff\xff\xff\x7f")};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    files.push_back(dir / ("bad" + std::to_string(i) + ".ico"));
    primtest::WriteFile(files.back(), bodies[i]);
  }
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    test_support::LogCapture log;
    EXPECT_FALSE(form.LoadIconFile(f));
    EXPECT_TRUE(form.GetWindow().Icon().Empty());
    EXPECT_EQ(log.Count("window icon"), 1);
  }
  // every cut of a good file is refused or decoded, never overrun
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bitmap32 pic;
    (void)DecodeIco({reinterpret_cast<const Byte*>(good.data()), n}, pic);
  }
}
