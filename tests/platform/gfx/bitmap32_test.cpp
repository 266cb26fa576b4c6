// The drawing bitmap: every stretch filter held to its reference byte for
// byte, blending against an independent formula, clipping, and one-line
// text with the word ellipsis.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cmath>
#include <random>
#include <thread>

#include "bitmap32.h"
#include "lsan_fonts.h"

using namespace plat;

namespace {

TBitmap32 Solid(int w, int h, std::uint32_t c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

TBitmap32 Row(std::initializer_list<std::uint32_t> px) {
  TBitmap32 b(int(px.size()), 1);
  int i = 0;
  for (std::uint32_t p : px) b.Row(0)[i++] = p;
  return b;
}

// Alpha chosen so that the special values come up often.
std::uint32_t RandomPixel(std::mt19937& rng) {
  static const std::uint32_t alphas[] = {0, 255, 255, 1, 128, 254};
  std::uint32_t a = rng() % 3 ? alphas[rng() % 6] : rng() & 255;
  return (a << 24) | (rng() & 0xffffffu);
}

Rect RandomRect(std::mt19937& rng, int w, int h) {
  // mostly inside, sometimes overlapping an edge, sometimes inverted
  const int l = int(rng() % unsigned(w + 6)) - 3, t = int(rng() % unsigned(h + 6)) - 3;
  return {l, t, l + int(rng() % unsigned(w + 4)) - 1, t + int(rng() % unsigned(h + 4)) - 1};
}

// A destination rectangle that mostly overlaps a w x h picture, at any
// scale from shrinking to more than doubling.
Rect RandomTarget(std::mt19937& rng, int w, int h) {
  const int l = int(rng() % unsigned(w + 4)) - 4, t = int(rng() % unsigned(h + 4)) - 4;
  return {l, t, l + int(rng() % unsigned(2 * w + 6)) - 1, t + int(rng() % unsigned(2 * h + 6)) - 1};
}

// A random draw of src into dst: mode, master alpha, the whole picture or
// a part of it, and a target around the destination.
struct RandomDraw {
  DrawSettings How;
  Rect SrcRect, DstRect;
};
RandomDraw RandomDrawOf(std::mt19937& rng, StretchFilter f, const TBitmap32& src, const TBitmap32& dst) {
  RandomDraw d;
  d.How.Filter = f;
  d.How.Mode = rng() % 2 ? DrawMode::Blend : DrawMode::Opaque;
  d.How.MasterAlpha = std::uint8_t(rng() % 3 ? 255 : rng() & 255);
  d.SrcRect = rng() % 4 ? Rect{0, 0, src.Width, src.Height} : RandomRect(rng, src.Width, src.Height);
  d.DstRect = RandomTarget(rng, dst.Width, dst.Height);
  return d;
}

// Draws src into copies of dst the fast way and the reference way and
// expects the same bytes; gives the fast way's picture.
Bitmap32 DrawAgainstReference(const TBitmap32& dst, const Rect& dstRect, const TBitmap32& src, const Rect& srcRect,
                              const DrawSettings& how) {
  Bitmap32 fast = dst, ref = dst;
  StretchDraw(fast, dst.ClipRect(), dstRect, src, srcRect, how);
  StretchDrawReference(ref, dst.ClipRect(), dstRect, src, srcRect, how);
  EXPECT_EQ(fast.Pixels, ref.Pixels) << "filter " << int(how.Filter) << " mode " << int(how.Mode) << " master "
                                     << int(how.MasterAlpha) << " src " << src.Width << "x" << src.Height
                                     << " rect " << srcRect.Left << "," << srcRect.Top << "," << srcRect.Right
                                     << "," << srcRect.Bottom << " dst rect " << dstRect.Left << "," << dstRect.Top
                                     << "," << dstRect.Right << "," << dstRect.Bottom;
  return fast;
}

}  // namespace

TEST(Bitmap32Stretch, FastFormEqualsReferenceForEveryFilterAndMode) {
  std::mt19937 rng(2024);
  const StretchFilter filters[] = {StretchFilter::Nearest, StretchFilter::Draft, StretchFilter::Linear};
  int drawn = 0;
  for (int round = 0; round < 3000; ++round) {
    TBitmap32 src(1 + int(rng() % 23), 1 + int(rng() % 17));
    for (auto& p : src.Pixels) p = RandomPixel(rng);
    TBitmap32 dst(1 + int(rng() % 41), 1 + int(rng() % 29));
    for (auto& p : dst.Pixels) p = RandomPixel(rng);
    if (rng() % 3 == 0) dst.SetClipRect(RandomRect(rng, dst.Width, dst.Height));
    const RandomDraw d = RandomDrawOf(rng, filters[round % 3], src, dst);
    const Bitmap32 fast = DrawAgainstReference(dst, d.DstRect, src, d.SrcRect, d.How);
    ASSERT_FALSE(HasFailure()) << "round " << round;
    drawn += fast.Pixels != dst.Pixels;
  }
  EXPECT_GT(drawn, 1500) << "most rounds must draw something";
}

// Pictures as they come (solid shapes on a clear background, a translucent
// edge here and there), scaled linearly at any size: the quick ways over
// four solid or four clear pixels give the reference's bytes, as do the
// mixed ones beside them.
TEST(Bitmap32Stretch, SolidPicturesScaledLinearlyEqualReference) {
  std::mt19937 rng(4242);
  int solidQuads = 0;
  for (int round = 0; round < 1500; ++round) {
    TBitmap32 src(1 + int(rng() % 31), 1 + int(rng() % 23));
    const bool allSolid = round % 3 == 0, shape = round % 3 == 1;
    const int edge = int(rng() % unsigned(src.Width + 1));
    for (int y = 0; y < src.Height; ++y)
      for (int x = 0; x < src.Width; ++x) {
        std::uint32_t& p = src.Row(y)[x];
        p = 0xff000000u | (rng() & 0xffffffu);
        if (shape && x < edge) p &= 0x00ffffffu;  // the clear part, its colours left
        else if (!allSolid && rng() % 9 == 0) p = RandomPixel(rng);
      }
    TBitmap32 dst(1 + int(rng() % 53), 1 + int(rng() % 37));
    for (auto& p : dst.Pixels) p = rng() % 4 ? (RandomPixel(rng) | 0xff000000u) : RandomPixel(rng);
    if (rng() % 4 == 0) dst.SetClipRect(RandomRect(rng, dst.Width, dst.Height));
    const RandomDraw d = RandomDrawOf(rng, StretchFilter::Linear, src, dst);
    const Bitmap32 fast = DrawAgainstReference(dst, d.DstRect, src, d.SrcRect, d.How);
    ASSERT_FALSE(HasFailure()) << "round " << round;
    solidQuads += allSolid && fast.Pixels != dst.Pixels;
  }
  EXPECT_GT(solidQuads, 250) << "the all-solid rounds must draw";
}

// Drawn at its own size (the pixel-for-pixel path), over opaque and
// translucent destinations and at any master alpha, a picture gives the
// reference's bytes, runs of every length and the clip included.
TEST(Bitmap32Stretch, OneToOneEqualsReference) {
  std::mt19937 rng(77);
  for (int round = 0; round < 2000; ++round) {
    TBitmap32 src(1 + int(rng() % 37), 1 + int(rng() % 9));
    for (auto& p : src.Pixels) {
      p = RandomPixel(rng);
      // many wholly clear and wholly solid pixels, as pictures have
      if (rng() % 3 == 0) p &= 0x00ffffffu;
      else if (rng() % 3 == 0) p |= 0xff000000u;
    }
    TBitmap32 dst(1 + int(rng() % 45), 1 + int(rng() % 13));
    const bool opaque = round % 2 == 0;
    for (auto& p : dst.Pixels) p = opaque || rng() % 5 ? (RandomPixel(rng) | 0xff000000u) : RandomPixel(rng);
    if (rng() % 3 == 0) dst.SetClipRect(RandomRect(rng, dst.Width, dst.Height));
    DrawSettings how;
    how.Mode = round % 7 == 0 ? DrawMode::Opaque : DrawMode::Blend;
    how.MasterAlpha = std::uint8_t(rng() % 2 ? 255 : rng() & 255);
    const Rect srcRect = rng() % 3 ? Rect{0, 0, src.Width, src.Height} : RandomRect(rng, src.Width, src.Height);
    const int l = int(rng() % unsigned(dst.Width + 4)) - 4, t = int(rng() % unsigned(dst.Height + 4)) - 4;
    const Rect dstRect{l, t, l + srcRect.Width(), t + srcRect.Height()};
    DrawAgainstReference(dst, dstRect, src, srcRect, how);
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

TEST(Bitmap32Stretch, SamplingRules) {
  const std::uint32_t a = 0xff000000, b = 0xff0000ff, c = 0xff00ff00, d = 0xffff0000;
  struct Case {
    StretchFilter filter;
    TBitmap32 src;
    int dstWidth;
    std::vector<std::uint32_t> want;
  } cases[] = {
      // nearest: the pixel under each centre
      {StretchFilter::Nearest, Row({a, b}), 4, {a, a, b, b}},
      {StretchFilter::Nearest, Row({a, b, c, d}), 2, {b, d}},
      {StretchFilter::Nearest, Row({a, b, c}), 5, {a, a, b, c, c}},
      // draft: the average of what a pixel covers when shrinking
      {StretchFilter::Draft, Row({a, a, b, b}), 2, {a, b}},
      {StretchFilter::Draft, Row({0xff000000, 0xffffffff}), 1, {0xff808080}},
      // a transparent pixel adds no colour, only transparency
      {StretchFilter::Draft, Row({0x00000000, 0xffff0000}), 1, {0x80ff0000}},
      {StretchFilter::Draft, Row({a, b}), 4, {a, a, b, b}},
      // linear: between the centres, the ends held
      {StretchFilter::Linear, Row({0xff000000, 0xffffffff}), 4, {0xff000000, 0xff404040, 0xffbfbfbf, 0xffffffff}},
  };
  for (auto& k : cases) {
    k.src.SetStretchFilter(k.filter);
    TBitmap32 dst(k.dstWidth, 1);
    dst.Draw(dst.BoundsRect(), k.src.BoundsRect(), k.src);
    EXPECT_EQ(std::vector<std::uint32_t>(dst.Pixels.begin(), dst.Pixels.end()), k.want)
        << "filter " << int(k.filter) << " to " << k.dstWidth;
  }
}

TEST(Bitmap32Blend, AlphaAndMasterAlphaAgainstTheFormula) {
  const std::uint32_t dstColour = 0xff204060;
  for (int srcAlpha : {0, 128, 255})
    for (int master : {0, 128, 255}) {
      TBitmap32 src = Solid(1, 1, (std::uint32_t(srcAlpha) << 24) | 0xc08040);
      src.SetDrawMode(DrawMode::Blend);
      src.SetMasterAlpha(std::uint8_t(master));
      TBitmap32 dst = Solid(1, 1, dstColour);
      dst.Draw(0, 0, src);
      const int a = int(std::lround(srcAlpha * master / 255.0));
      const auto mix = [a](int s, int d) { return int(std::lround((s * a + d * (255 - a)) / 255.0)); };
      const std::uint32_t want =
          0xff000000u | std::uint32_t(mix(0xc0, 0x20) << 16 | mix(0x80, 0x40) << 8 | mix(0x40, 0x60));
      EXPECT_EQ(dst.Row(0)[0], want) << "alpha " << srcAlpha << " master " << master;

      // onto nothing: the source's colour at its effective alpha
      TBitmap32 clear = Solid(1, 1, 0);
      clear.Draw(0, 0, src);
      EXPECT_EQ(clear.Row(0)[0], a == 0 ? 0u : (std::uint32_t(a) << 24 | 0xc08040u))
          << "alpha " << srcAlpha << " master " << master;
    }
  // opaque drawing copies whatever alpha the source has
  TBitmap32 src = Solid(1, 1, 0x40c08040);
  TBitmap32 dst = Solid(1, 1, dstColour);
  dst.Draw(0, 0, src);
  EXPECT_EQ(dst.Row(0)[0], 0x40c08040u);
}

TEST(Bitmap32Clip, DrawsStayInsideAndReadsOutsideGiveTheOuterColour) {
  TBitmap32 dst = Solid(10, 10, 0xff000000);
  dst.SetClipRect({2, 3, 6, 7});
  dst.Draw(dst.BoundsRect(), {0, 0, 1, 1}, Solid(1, 1, 0xffffffff));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(dst.Row(y)[x], (x >= 2 && x < 6 && y >= 3 && y < 7) ? 0xffffffffu : 0xff000000u) << x << "," << y;
  dst.SetOuterColor(0x12345678);
  EXPECT_EQ(dst.PixelS(2, 3), 0xffffffffu);
  EXPECT_EQ(dst.PixelS(1, 3), 0x12345678u);
  EXPECT_EQ(dst.PixelS(-1, -1), 0x12345678u);
  EXPECT_EQ(dst.PixelS(100, 5), 0x12345678u);
  ASSERT_TRUE(dst.SetSize(4, 4));
  EXPECT_EQ(dst.ClipRect(), (Rect{0, 0, 4, 4})) << "a new size clips to the whole bitmap";

  // a source rectangle beyond the source: only the pixels that exist land
  TBitmap32 small = Solid(2, 2, 0xff00ff00);
  TBitmap32 big = Solid(4, 4, 0xff000000);
  big.Draw({0, 0, 4, 4}, {0, 0, 4, 4}, small);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.Row(y)[x], x < 2 && y < 2 ? 0xff00ff00u : 0xff000000u);
}

TEST(Bitmap32Text, MeasuresDrawsAndClips) {
  Font32 font;
  font.Size = 12;
  font.Color = 0x0000ff;
  const TextSize size = MeasureText(font, u"Hello");
  EXPECT_GT(size.Width, 10);
  EXPECT_GT(size.Height, 10);
  EXPECT_EQ(MeasureText(font, u"").Width, 0);
  EXPECT_EQ(MeasureText(font, u"").Height, size.Height) << "an empty line keeps its height";
  font.Bold = true;
  EXPECT_GE(MeasureText(font, u"Hello").Width, size.Width);
  font.Bold = false;

  TBitmap32 b = Solid(80, 30, 0xffffffff);
  b.Font() = font;
  b.SetClipRect({0, 0, 20, 30});
  b.Textout(2, 2, u"Hello");
  int blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const std::uint32_t p = b.Row(y)[x];
      if (x >= 20) {
        ASSERT_EQ(p, 0xffffffffu) << "drawn outside the clip at " << x << "," << y;
      }
      if (p == 0xff0000ffu) ++blue;
      ASSERT_EQ(p >> 24, 0xffu);
      ASSERT_EQ((p >> 16) & 255, (p >> 8) & 255) << "only blue is added";
    }
  EXPECT_GT(blue, 5) << "glyph cores in the font colour";
}

// Sizes and glyphs are kept from the first time a text is met: a text kept
// lands where it is drawn now, in the colour asked now, cut by the clip
// asked now, exactly as it was drawn before anything was kept.
TEST(Bitmap32Text, KeptTextDrawsAsTheFirstTime) {
  Font32 font;
  font.Size = 11;
  font.Color = 0x102030;
  const auto draw = [&](int x, int y, Rect clip, std::uint32_t color) {
    TBitmap32 b = Solid(120, 40, 0xffffffff);
    Font32 f = font;
    f.Color = color;
    DrawText(b, clip, x, y, f, u"Kept 文字 gy");
    return b;
  };
  const auto same = [](const TBitmap32& a, const TBitmap32& b, int dx, int dy, const Rect& area) {
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        if (a.Row(y)[x] != b.Row(y + dy)[x + dx]) return false;
    return true;
  };
  const Rect whole{0, 0, 120, 40};
  ForgetKeptText();
  const TBitmap32 first = draw(4, 6, whole, 0x102030);
  const TBitmap32 again = draw(4, 6, whole, 0x102030);
  EXPECT_TRUE(same(first, again, 0, 0, whole));
  const TBitmap32 moved = draw(9, 13, whole, 0x102030);
  EXPECT_TRUE(same(first, moved, 5, 7, {0, 0, 110, 26})) << "the kept glyphs where they are drawn now";
  const Rect clip{20, 0, 50, 40};
  const TBitmap32 clipped = draw(4, 6, clip, 0x102030);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool in = x >= clip.Left && x < clip.Right;
      ASSERT_EQ(clipped.Row(y)[x], in ? first.Row(y)[x] : 0xffffffffu) << x << "," << y;
    }
  const TBitmap32 red = draw(4, 6, whole, 0xff0000);
  int reds = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const std::uint32_t p = red.Row(y)[x];
      ASSERT_EQ((p >> 8) & 255, p & 255) << "only red added";
      ASSERT_EQ(first.Row(y)[x] == 0xffffffffu, p == 0xffffffffu) << "the same glyphs";
      if (p == 0xffff0000u) ++reds;
    }
  EXPECT_GT(reds, 5);
  // Texts that differ measure apart; what was measured measures the same
  // once forgotten.
  const TextSize one = MeasureText(font, u"Kept"), two = MeasureText(font, u"Kept Kept");
  EXPECT_GT(two.Width, one.Width);
  ForgetKeptText();
  EXPECT_EQ(MeasureText(font, u"Kept").Width, one.Width);
  EXPECT_EQ(MeasureText(font, u"Kept Kept").Width, two.Width);
  EXPECT_TRUE(same(first, draw(4, 6, whole, 0x102030), 0, 0, whole));
}

TEST(Bitmap32Text, EllipsisCutsAtWords) {
  Font32 font;
  font.Size = 10;
  const auto width = [&](const UnicodeString& t) { return MeasureText(font, t).Width; };
  const UnicodeString text = u"alpha beta gamma";
  EXPECT_EQ(EllipsizeWord(font, text, width(text)), text) << "what fits stays";
  EXPECT_EQ(EllipsizeWord(font, text, width(u"alpha beta...")), u"alpha beta...");
  EXPECT_EQ(EllipsizeWord(font, text, width(u"alpha beta ga...")), u"alpha beta...") << "never half a word";
  EXPECT_EQ(EllipsizeWord(font, text, width(u"alpha...")), u"alpha...");
  // a first word too long for any cut at a word: whole characters
  EXPECT_EQ(EllipsizeWord(font, text, width(u"alp...")), u"alp...");
  EXPECT_EQ(EllipsizeWord(font, text, 1), u"...");
  // CJK characters stand alone; a pair never splits
  EXPECT_EQ(EllipsizeWord(font, u"中文字符测试", width(u"中文字...")), u"中文字...");
  const UnicodeString pair = u"a\U0001F600\U0001F600\U0001F600";
  const UnicodeString cut = EllipsizeWord(font, pair, width(u"a\U0001F600..."));
  EXPECT_EQ(cut, u"a\U0001F600...");

  TBitmap32 b = Solid(200, 20, 0xffffffff);
  b.Font() = font;
  b.Textout({0, 0, width(u"alpha..."), 20}, text, TBitmap32::Ellipsis::Word);
  for (int y = 0; y < 20; ++y)
    for (int x = width(u"alpha..."); x < 200; ++x) ASSERT_EQ(b.Row(y)[x], 0xffffffffu);
}

// Fonts warmed on a helper thread become the GUI thread's whole: the helper
// hands its font map over, and its next text lays out on a new map, never
// on the one the GUI thread now uses.
TEST(Bitmap32Text, AWarmingThreadHandsItsFontMapOver) {
  PangoFontMap* warmed = nullptr;
  bool other = false;
  std::thread([&] {
    WarmFontsWith([&] { warmed = pango_cairo_font_map_get_default(); });
    other = pango_cairo_font_map_get_default() != warmed;
  }).join();
  EXPECT_TRUE(other);
  ASSERT_TRUE(AdoptWarmFonts());
  EXPECT_EQ(pango_cairo_font_map_get_default(), warmed);
  Font32 font;
  font.Size = 11;
  EXPECT_GT(MeasureText(font, u"Warm 字").Width, 0);
}
