// Labels, outline text and the marquee on a headless manager: sizes against
// pango's measure, where the ellipsis applies, the hot label's underline
// and press shift, the outline text's alpha clamp and shadow, and the
// marquee's scrolling on the manual loop.
#include <gtest/gtest.h>

#include "lsan_fonts.h"
#include "uv2Lable.h"
#include "v2_ctl_fixture.h"
#include "vector32.h"

namespace {

// Compares labels on the manager's surface with the same text drawn straight onto a separate white
// bitmap, so position, clipping and cut are checked pixel by pixel without stored pictures. Area
// and Expected return lists in the same row order and can be compared whole; InkRows reduces an
// area to the rows that hold ink, for features such as an underline. The reference bitmaps are 400
// x 300 like the fixture's surface, and a Paint must come between a change and the reading of
// pixels. The marquee is checked mainly by its items' positions, step by step.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class V2TextTest : public v2ctl::Fixture {
 protected:
  // The painted rectangle r of the surface.
  std::vector<std::uint32_t> Area(const plat::Rect& r) {
    // Row by row, so pixel (x, y) is at index (y - r.Top) * r.Width() + x - r.Left; r must lie on
    // the surface, as Pixel itself checks no bounds.
    std::vector<std::uint32_t> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.push_back(Pixel(x, y));
    return out;
  }
  // What text drawn alone at (x, y) inside clip looks like on white.
  std::vector<std::uint32_t> Expected(const plat::Rect& area, const plat::Rect& clip, int x, int y,
                                      const plat::Font32& f, const UnicodeString& s) {
    plat::TBitmap32 b(400, 300);
    b.Clear(kWhite);
    plat::DrawText(b, clip, x, y, f, s);
    std::vector<std::uint32_t> out;
    for (int yy = area.Top; yy < area.Bottom; ++yy)
      for (int xx = area.Left; xx < area.Right; ++xx) out.push_back(b.Row(yy)[xx]);
    return out;
  }
  // Counts the rows with at least one pixel that is not white and adds their y to rows in rising
  // order, so back() is the lowest one. One hit settles a row, hence the break.
  int InkRows(const plat::Rect& r, std::vector<int>* rows = nullptr) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (Pixel(x, y) != kWhite) {
          ++n;
          if (rows) rows->push_back(y);
          break;
        }
    return n;
  }
};

TEST_F(V2TextTest, LableAutoSizeIsThePangoMeasure) {
  auto* l = Make<Tv2Lable>({10, 10, 200, 40});
  l->SetCaption(u"OK");
  l->SetAutoSize(true);
  Paint();
  EXPECT_EQ(l->Width(), plat::MeasureText(l->Font(), u"OK").Width);
  EXPECT_EQ(l->Height(), plat::MeasureText(l->Font(), u"A").Height);
}

TEST_F(V2TextTest, EllipsisOnlyWhenLeftAligned) {
  const UnicodeString text = u"alpha beta gamma delta epsilon";
  const plat::Rect r{10, 10, 90, 30};
  auto* l = Make<Tv2Lable>(r);
  l->SetCaption(text);
  const plat::Rect area{0, 0, 200, 40};
  Paint();
  const UnicodeString cut = plat::EllipsizeWord(l->Font(), text, r.Width());
  // Without a real cut the comparison below would say nothing about the ellipsis.
  ASSERT_NE(cut, text);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_EQ(Area(area), Expected(area, r, r.Left, r.Top, l->Font(), cut));
  l->SetAlignment(taRightJustify);
  Paint();
  const int w = plat::MeasureText(l->Font(), text).Width;
  // The text is wider than the 80 pixel label, so it starts left of r and the clip hides its
  // beginning.
  EXPECT_EQ(Area(area), Expected(area, r, r.Right - w, r.Top, l->Font(), text)) << "whole text, its end showing";
}

TEST_F(V2TextTest, VerticalLableOfTwoChineseCharacters) {
  auto* l = Make<Tv2LableV>({10, 10, 30, 60});
  l->SetCaption(u"中文");
  l->SetAutoSize(true);
  Paint();
  const int lh = plat::MeasureText(l->Font(), u"A").Height;
  EXPECT_EQ(l->Width(), plat::MeasureText(l->Font(), u"中").Width);
  EXPECT_EQ(l->Height(), 2 * lh);
  const plat::Rect area{0, 0, 60, 80};
  plat::TBitmap32 b(400, 300);
  b.Clear(kWhite);
  plat::DrawText(b, b.BoundsRect(), 10, 10, l->Font(), u"中");
  plat::DrawText(b, b.BoundsRect(), 10, 10 + lh, l->Font(), u"文");
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) ASSERT_EQ(Pixel(x, y), b.Row(y)[x]) << x << "," << y;
}

// A caption far longer than the surface: the characters drawn are exactly
// those every character drawn in turn would show, for each alignment (the
// centred one starts far above the surface), surrogate pairs counting as
// one character.
TEST_F(V2TextTest, VerticalLableWithALongCaptionShowsWhatFitsTheSurface) {
  UnicodeString caption;
  // Every third character is a surrogate pair, so the 1500 characters take 2000 code units.
  for (int i = 0; i < 1500; ++i) caption += i % 3 == 2 ? u"\U0001F600" : (i % 3 ? u"文" : u"中");
  const plat::Rect r{10, 40, 30, 200};
  const plat::Rect area{0, 0, 60, 300};
  for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
    SCOPED_TRACE(int(a));
    auto* l = Make<Tv2LableV>(r);
    l->SetCaption(caption);
    l->SetAlignment(a);
    Paint();
    const int lh = plat::MeasureText(l->Font(), u"A").Height;
    const int total = lh * 1500;
    // For the centred start, with a line height of 16, say, total is 24000 and y begins at 40 +
    // (160 - 24000) / 2 = -11880.
    int y = a == taLeftJustify ? r.Top : a == taRightJustify ? r.Bottom - total : r.Top + (r.Height() - total) / 2;
    plat::TBitmap32 b(400, 300);
    b.Clear(kWhite);
    // The loop header moves y down one line per character, while the body moves i by one or two
    // code units, so a pair takes a single line.
    for (std::size_t i = 0; i < caption.size(); y += lh) {
      const std::size_t n = caption[i] >= 0xD800 && caption[i] < 0xDC00 ? 2 : 1;
      // The clip is the whole bitmap rather than r, so characters past r's bottom at 200 are
      // expected too.
      plat::DrawText(b, b.BoundsRect(), r.Left, y, l->Font(), caption.substr(i, n));
      i += n;
    }
    for (int yy = area.Top; yy < area.Bottom; ++yy)
      for (int xx = area.Left; xx < area.Right; ++xx) ASSERT_EQ(Pixel(xx, yy), b.Row(yy)[xx]) << xx << "," << yy;
    delete l;
  }
  // A caption of 200,000 characters paints, and autosizes to its whole length.
  auto* l = Make<Tv2LableV>(r);
  l->SetCaption(UnicodeString(200000, u'中'));
  l->SetAutoSize(true);
  l->SetAlignment(taCenter);
  Paint();
  EXPECT_EQ(l->Height(), plat::MeasureText(l->Font(), u"A").Height * 200000);
  // 260 rows are looked at and more than 130 must hold ink, which leaves room for blank rows
  // between characters.
  EXPECT_GT(InkRows({r.Left, r.Top, r.Right, 300}), (300 - r.Top) / 2) << "drawn down to the surface's bottom";
}

TEST_F(V2TextTest, HotLableUnderlinesWhenHotAndShiftsWhenPressed) {
  auto* h = Make<Tv2HotLable>({10, 10, 150, 40});
  h->SetCaption(u"link");
  const plat::Rect area{0, 0, 200, 60};
  Paint();
  const auto up = Area(area);
  std::vector<int> upRows;
  InkRows(area, &upRows);
  h->DoMouseEnter();
  Paint();
  const auto hot = Area(area);
  std::vector<int> hotRows;
  InkRows(area, &hotRows);
  EXPECT_NE(hot, up);
  ASSERT_FALSE(hotRows.empty());
  // the underline: a row below the glyphs that is nearly all ink
  const int w = plat::MeasureText(h->Font(), u"link").Width;
  int fullRows = 0;
  for (int y : hotRows) {
    int ink = 0;
    for (int x = 10; x < 10 + w; ++x) ink += Pixel(x, y) != kWhite;
    if (ink >= w - 2) {
      ++fullRows;
      // upRows.back() is the lowest inked row of the label before it was hot; the underline may
      // sit at most three pixels above it.
      EXPECT_GT(y, upRows.back() - 4);
    }
  }
  EXPECT_GE(fullRows, 1);
  h->DoMouseDown(plat::MouseButton::Left, 0, 12, 12);
  Paint();
  // Pressed, the picture moves one pixel right and down: (12, 12) must equal the hot picture at
  // (11, 11), index 11 * 200 + 11 = 2211. Starting both loops at 1 keeps the index from going
  // negative.
  for (int y = 1; y < 59; ++y)
    for (int x = 1; x < 199; ++x) ASSERT_EQ(Pixel(x, y), hot[std::size_t((y - 1) * 200 + x - 1)]) << x << "," << y;
  h->DoMouseUp(plat::MouseButton::Left, 0, 12, 12);
  h->DoMouseLeave();
  Paint();
  EXPECT_EQ(Area(area), up);
}

TEST_F(V2TextTest, TextAlphaIsClamped) {
  auto* t = Make<Tv2Text>({10, 10, 200, 80});
  t->SetFontSize(28);
  t->SetCaption(u"Hi");
  t->SetFontColor("#C00000FF");
  t->Setshadow_Enable(true);
  t->SetMasterAlpha(300);
  Paint();
  int opaque = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 250; ++x) opaque += Pixel(x, y) == 0xFFC00000u;
  // Cut to a byte, 300 would become 44, too faint for a pixel to reach the pure font colour.
  EXPECT_GT(opaque, 20) << "255, not 300 wrapped";
  t->SetMasterAlpha(-5);
  Paint();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 250; ++x) ASSERT_EQ(Pixel(x, y), kWhite) << "neither text nor shadow at " << x << "," << y;
}

TEST_F(V2TextTest, TextAutoSizeAndShadowBesideTheGlyphs) {
  auto* t = Make<Tv2Text>({10, 10, 20, 20});
  t->SetFontSize(36);
  t->SetCaption(u"IO");
  t->SetFontColor("#0000FFFF");
  t->SetAutoSize(true);
  Paint();
  const plat::TextSize ts = plat::MeasureText(t->Font(), u"IO");
  EXPECT_EQ(t->Width(), ts.Width);
  EXPECT_EQ(t->Height(), ts.Height);
  plat::TBitmap32 plain(400, 300);
  plain.Clear(kWhite);
  plat::DrawTextPath(plain, plain.BoundsRect(), 10, 10, t->Font(), u"IO", 0xFF0000FFu);
  t->Setshadow_Enable(true);
  t->Setshadow_Color_Str("#00FF00FF");
  Paint();
  int shadow = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      // Only pixels the reference shows in full blue are compared; at the softened edges of a
      // glyph the shadow may show through.
      if (plain.Row(y)[x] == 0xFF0000FFu) {
        ASSERT_EQ(Pixel(x, y), 0xFF0000FFu) << "the shadow covers a glyph";
      }
      shadow += Pixel(x, y) == 0xFF00FF00u;
    }
  EXPECT_GT(shadow, 20);
}

TEST_F(V2TextTest, MarqueeScrollsItsRowAndForgetsFreedObjects) {
  auto* panel = Make<Tv2RichTextPanel>({0, 0, 100, 20});
  panel->SetActive(true);
  plat::GuiManualLoop().RunFor(100);
  Paint();
  EXPECT_EQ(Pixel(50, 10), kWhite) << "no objects, nothing painted";
  panel->SetActive(false);
  auto* row = Make<Tv2RichTextPanel>({0, 0, 100, 20});
  auto* a = Make<Tv2Lable>({0, 0, 30, 20});
  auto* b = Make<Tv2Lable>({0, 0, 40, 20});
  row->Add(a);
  row->Add(b);
  row->Step();  // the row from the panel's start, 5 pixels to go left next
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 30);
  row->Step();
  EXPECT_EQ(a->Left(), -5);
  EXPECT_EQ(b->Left(), 25);
  delete a;
  row->Step();
  EXPECT_EQ(row->Items(), std::vector<Tv2Base*>{b});
  // With a gone, b leads the row and takes the row's own offset, which has gone 0, -5 and now -10,
  // rather than 25 - 5 = 20.
  EXPECT_EQ(b->Left(), -10);
  // once the row has left the panel it starts again at the right edge
  for (int i = 0; i < 6; ++i) row->Step();
  EXPECT_EQ(b->Left(), -40) << "its right edge at 0";
  row->Step();
  // 95 is the panel's right edge at 100 less one step of 5.
  EXPECT_EQ(b->Left(), 95);
  panel->SetActive(false);
}

}  // namespace
