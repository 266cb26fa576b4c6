// Numbers drawn from digit strips: the glyph sequence of each value read
// back by probes (comma grouping, zero padding, zero and negative values,
// values no 64-bit integer holds), the start of the row for each
// alignment, and the countdown clock on the virtual clock with its sounds
// recorded by the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_fake_scene.h"
#include "vg_v4num.h"

using namespace v4test;

namespace {

constexpr int kGlyph = 8;  // glyph width of the fixture strips

// The glyphs of the number's picture from column `start` on, read one probe
// a glyph: digits, "," for glyph 10, until a transparent cell.
std::string Glyphs(const TvgNum& n, int start) {
  std::string s;
  const TvgBitmap& b = *n.Bitmap();
  for (int x = start + kGlyph / 2; x < b.Width(); x += kGlyph) {
    const std::uint32_t c = b.PixelAt(x, 6);
    int g = -1;
    for (int i = 0; i < 11; ++i)
      if (c == Frame(i)) g = i;
    if (g < 0) break;
    s += g == 10 ? ',' : char('0' + g);
  }
  return s;
}

// The first column that holds a glyph; -1 for none.
int FirstColumn(const TvgNum& n) {
  for (int x = 0; x < n.Bitmap()->Width(); ++x)
    if (n.Bitmap()->PixelAt(x, 6) != 0) return x;
  return -1;
}

}  // namespace

TEST_F(V4Test, NumberShowsItsValueInGlyphs) {
  struct Case {
    const char* strip;
    bool comma;
    int digit;
    double value;
    const char* shown;
  } const cases[] = {
      {"digits11", true, 0, 1234567, "1,234,567"},
      {"digits10", true, 0, 1234567, "1234567"},
      {"digits11", false, 0, 1234567, "1234567"},
      {"digits11", true, 0, 123, "123"},
      {"digits11", true, 0, 1000, "1,000"},
      {"digits10", false, 3, 5, "005"},
      {"digits10", false, 2, 1234, "1234"},
      {"digits11", true, 4, 12345, "12345"},
      {"digits10", false, 0, 2.5, "2"},
      {"digits10", false, 0, 3.5, "4"},
      {"digits10", false, 0, 0, "0"},
      {"digits10", false, 0, 9007199254740992.0, "9007199254740992"},
  };
  for (const Case& c : cases) {
    auto* n = Add<TvgNum>(0, 0, 200, 12);
    n->SetAlignment(taLeftJustify);
    n->SetCount(std::string(c.strip) == "digits11" ? 11 : 10);
    n->SetIsCommaFormat(c.comma);
    n->SetDigit(c.digit);
    n->SetValue(c.value);
    n->Setv4ResName(plat::FromUtf8(std::string("skin\\") + c.strip + ".png"));
    EXPECT_EQ(Glyphs(*n, 0), c.shown) << c.strip << " " << c.value;
    delete n;
  }
}

TEST_F(V4Test, NumberKeepsItsPictureForValuesItCannotShow) {
  auto* n = Add<TvgNum>(0, 0, 200, 12);
  n->SetAlignment(taLeftJustify);
  n->Setv4ResName(u"skin\\digits10.png");
  n->SetValue(42);
  ASSERT_EQ(Glyphs(*n, 0), "42");
  for (double bad : {-1.0, -0.4, std::nan(""), std::numeric_limits<double>::infinity(), 1e19, 9.3e18}) {
    n->SetValue(bad);
    EXPECT_EQ(Glyphs(*n, 0), "42") << bad;
  }
  n->SetIsPaintZero(false);
  n->SetValue(0);
  EXPECT_EQ(Glyphs(*n, 0), "42") << "zero is not painted";
  n->SetIsPaintZero(true);
  EXPECT_EQ(Glyphs(*n, 0), "0");
  // A glyph count below 1 divides nothing; a padding beyond reason is
  // bounded.
  n->SetValue(7);
  n->SetCount(0);
  EXPECT_EQ(Glyphs(*n, 0), "7");
  n->SetCount(10);
  n->SetDigit(1 << 30);
  EXPECT_EQ(n->Digit(), TvgNum::kMaxDigit);
  n->SetDigit(-4);
  EXPECT_EQ(n->Digit(), 0);
}

// A number whose value changes redraws its picture where it stands; after
// every change it holds the same pixels as a number made for that value,
// and the drawing layer is told to take the new pixels.
TEST_F(V4Test, NumberChangedInPlaceEqualsAFreshOne) {
  auto make = [&] {
    auto* n = Add<TvgNum>(0, 0, 120, 12);
    n->SetCount(11);
    n->SetIsCommaFormat(true);
    n->Setv4ResName(u"skin\\digits11.png");
    return n;
  };
  auto* n = make();
  for (double v : {1234567.0, 8.0, 90.0, 1234567.0, 5.0, 100000.0}) {
    n->Bitmap()->SetNeedUpdate(false);
    n->SetValue(v);
    EXPECT_TRUE(n->Bitmap()->NeedUpdate()) << v;
    auto* fresh = make();
    fresh->SetValue(v);
    const TvgBitmap& a = *n->Bitmap();
    const TvgBitmap& b = *fresh->Bitmap();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    int differ = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) differ += a.PixelAt(x, y) != b.PixelAt(x, y);
    EXPECT_EQ(differ, 0) << v;
    delete fresh;
  }
  delete n;
}

TEST_F(V4Test, NumberRowStartsByAlignmentAndTakesTheStripsHeight) {
  struct Case {
    TAlignment align;
    int start;
  } const cases[] = {{taLeftJustify, 0}, {taRightJustify, 96}, {taCenter, 48}};
  for (const Case& c : cases) {
    auto* n = Add<TvgNum>(0, 0, 120, 12);
    n->Setv4ResName(u"skin\\digits10.png");
    n->SetAlignment(c.align);
    n->SetValue(123);
    EXPECT_EQ(FirstColumn(*n), c.start) << c.align;
    EXPECT_EQ(Glyphs(*n, c.start), "123");
    delete n;
  }
  // The picture keeps the object's former height; the object takes the
  // strip's at once, the picture at the next build.
  auto* n = Add<TvgNum>(0, 0, 120, 30);
  n->Setv4ResName(u"skin\\digits10.png");
  EXPECT_EQ(n->Height(), 12);
  EXPECT_EQ(n->Bitmap()->Height(), 30);
  n->SetValue(5);
  EXPECT_EQ(n->Bitmap()->Height(), 12);
  Settle();
  EXPECT_EQ(Pixel(60, 6), Frame(5)) << "centred: (120 - 8) / 2 = 56";
}

TEST_F(V4Test, ClockCountsDownWithSoundsThenStaysSilent) {
  TRecordingScene rec;
  TvgVisualObject holder(nullptr);
  holder.BindScene(&rec);
  auto* clock = new TvgNumClock(nullptr);
  holder.AddObject(clock);
  EXPECT_EQ(clock->Value(), 10);
  EXPECT_EQ(clock->Bitmap()->Width(), 0) << "the first value builds nothing";
  clock->SetBounds(0, 0, 40, 12);
  clock->Setv4ResName(u"skin\\digits10.png");
  clock->SetAlignment(taLeftJustify);
  clock->SetValue(3);
  clock->SetWav_Clock("tick.wav");
  clock->SetWav_Enable(true);
  std::vector<double> seen;
  clock->OnClock = [&seen, clock](TvgObject*) { seen.push_back(clock->Value()); };
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_TRUE(seen.empty()) << "not active yet";
  clock->SetActive(true);
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_EQ(seen, (std::vector<double>{2, 1, 0}));
  EXPECT_EQ(rec.played, (std::vector<std::string>{"tick.wav:0", "tick.wav:0", "tick.wav:0"}));
  EXPECT_EQ(Glyphs(*clock, 0), "0");
  plat::GuiManualLoop().RunFor(5000);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(rec.played.size(), 3u);
  // Without sound enabled it ticks quietly.
  clock->SetWav_Enable(false);
  clock->SetValue(1);
  plat::GuiManualLoop().RunFor(1000);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(rec.played.size(), 3u);
  clock->SetActive(false);
  clock->SetValue(5);
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_EQ(clock->Value(), 5);
}
