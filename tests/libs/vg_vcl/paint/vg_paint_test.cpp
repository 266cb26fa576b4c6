// The scene bitmap's exact pixel operations, its "PNG" property, brushes,
// gradients, fonts and the effect base.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "gfx.h"
#include "lsan_fonts.h"
#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_effect.h"
#include "vg_object.h"

namespace {

// An object holding the paint parts, so they are written to object text.
class TPaintHolder : public TvgObject {
  VG_CLASS(TPaintHolder)
 public:
  // The brush starts as solid opaque white. The brush test further down counts on this: a fill
  // left at these values writes neither Fill.Color nor Fill.Style to the object text.
  explicit TPaintHolder(TComponent* AOwner)
      : TvgObject(AOwner),
        FFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFFu)),
        FFont(std::make_unique<TvgFont>()),
        FBitmap(std::make_unique<TvgBitmap>()) {}
  TvgBrush* Fill() const { return FFill.get(); }
  TvgFont* Font() const { return FFont.get(); }
  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  // Public because the property table below takes the address of the field. The effect tests set
  // it directly and then let a trigger read it back by its property name.
  bool IsMouseOver = false;
  // A floating-point property, which the effect test uses as the one a trigger can find but not
  // treat as an enumeration.
  Single Opacity = 1;

 private:
  std::unique_ptr<TvgBrush> FFill;
  std::unique_ptr<TvgFont> FFont;
  std::unique_ptr<TvgBitmap> FBitmap;
};

// Saving, loading and effect triggers all find these members by the names given here. The effect
// test needs IsPressed to be absent, so adding such a property would break it.
VG_CLASS_BEGIN(TPaintHolder, TvgObject)
  P::Object("Fill", &Self::Fill),
  P::Object("Font", &Self::Font),
  P::Object("Bitmap", &Self::Bitmap),
  P::Prop("IsMouseOver", &Self::IsMouseOver, &Self::IsMouseOver),
  P::Prop("Opacity", &Self::Opacity, &Self::Opacity),
VG_CLASS_END

// A brush style resource.
class TBrushRes : public TvgObject, public IvgBrushResource {
  VG_CLASS(TBrushRes)
 public:
  explicit TBrushRes(TComponent* AOwner) : TvgObject(AOwner), Brush(vgBrushSolid, 0xFF112233u) {}
  // Hands out the address of the member, so a test can compare pointers. The brush lives exactly
  // as long as this object does.
  TvgBrush* ResourceBrushOf() override { return &Brush; }
  TvgBrush Brush;
};
VG_CLASS_BEGIN(TBrushRes, TvgObject)
VG_CLASS_END

[[maybe_unused]] const bool registered = [] {
  // Runs during static initialisation, before the first test, so the classes are already known
  // when object text is read. The constant exists only to carry this initialiser.
  vgRegisterClass(TPaintHolder::StaticClass());
  vgRegisterClass(TBrushRes::StaticClass());
  vgRegisterClass(TvgEffect::StaticClass());
  return true;
}();

std::string Text(TvgObject& o) { return o.SaveToText(); }

}  // namespace

// ---- Bitmap ---------------------------------------------------------------------

TEST(VgBitmap, SizeLayoutAndEvents) {
  TvgBitmap b(2, 3);
  ASSERT_NE(b.StartLine(), nullptr);
  // Rows follow each other without padding, so pixel (x, y) is at y * width + x: index 5 is 2 * 2
  // + 1, which is pixel (1, 2).
  b.StartLine()[5] = 0xFF0000FFu;
  EXPECT_EQ(b.PixelAt(1, 2), 0xFF0000FFu);  // the last pixel of the buffer
  // One past the right edge reads as 0. It must not run on to buffer index 2, which belongs to
  // pixel (0, 1).
  EXPECT_EQ(b.PixelAt(2, 0), 0u);
  EXPECT_EQ(b.PixelAt(-1, 0), 0u);
  int changes = 0, creates = 0, destroys = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  b.OnBitmapCreate = [&](TPersistent*) { ++creates; };
  b.OnBitmapDestroy = [&](TPersistent*) { ++destroys; };
  // Setting the size it already has keeps the buffer, so no hook fires. The counts checked after
  // the next call therefore belong to that call alone.
  b.SetSize(2, 3);
  EXPECT_EQ(changes, 0);
  b.SetSize(4, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(b.PixelAt(1, 0), 0u);  // rebuilt buffer is cleared
  b.SetWidth(0);                   // no OnChange from the writers
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.StartLine(), nullptr);
  b.Clear(0xFFFFFFFFu);  // nothing without a buffer
  EXPECT_EQ(changes, 1);
  // Sizes over the picture caps leave the bitmap empty.
  b.SetSize(100000, 100000);
  EXPECT_TRUE(b.IsEmpty());
}

// Runs Assign for each pair of sizes and counts the hooks. A size that differs rebuilds the buffer
// once and reports two changes, while an equal size keeps the buffer and reports one. The shape
// decides, not the area: 5 x 7 to 7 x 5 is a rebuild although both hold 35 pixels.
TEST(VgBitmap, AssignCopiesThePixelsAndFiresTheHooksOfItsSize) {
  struct Case {
    const char* what;
    int targetW, targetH;  // the target's size before
    int sourceW, sourceH;
    int rebuilds;  // OnBitmapDestroy / OnDestroyHandle / OnBitmapCreate each
    int changes;
  };
  const Case cases[] = {
      {"into an empty bitmap", 0, 0, 7, 5, 1, 2},
      {"into one of the same size", 7, 5, 7, 5, 0, 1},
      {"into a larger one", 20, 9, 7, 5, 1, 2},
      {"into a smaller one", 2, 2, 7, 5, 1, 2},
      {"of the same area, other shape", 5, 7, 7, 5, 1, 2},
      {"an empty source", 4, 4, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    TvgBitmap src(c.sourceW, c.sourceH);
    // Every pixel gets its own opaque colour. The last one, i = 34, is 0x10203 * 35 = 0x234669, so
    // no byte carries into the next. An empty source skips the loop, so its null StartLine is not
    // dereferenced.
    for (int i = 0; i < c.sourceW * c.sourceH; ++i) src.StartLine()[i] = 0xFF000000u | (0x10203u * (i + 1));
    TvgBitmap dst(c.targetW, c.targetH);
    // White is not among the source colours, so an old pixel that survived the assignment would
    // show up in the comparison below.
    if (!dst.IsEmpty()) dst.Clear(0xFFFFFFFFu);
    dst.Canvas();  // a canvas on the old pixels, to be dropped with them
    int changes = 0, creates = 0, destroys = 0, handles = 0;
    dst.OnChange = [&](TPersistent*) { ++changes; };
    dst.OnBitmapCreate = [&](TPersistent*) { ++creates; };
    dst.OnBitmapDestroy = [&](TPersistent*) { ++destroys; };
    dst.OnDestroyHandle = [&](TPersistent*) { ++handles; };
    dst.Assign(&src);
    EXPECT_EQ(dst.Width(), c.sourceW) << c.what;
    EXPECT_EQ(dst.Height(), c.sourceH) << c.what;
    EXPECT_EQ(destroys, c.rebuilds) << c.what;
    EXPECT_EQ(handles, c.rebuilds) << c.what;
    EXPECT_EQ(creates, c.rebuilds) << c.what;
    EXPECT_EQ(changes, c.changes) << c.what;
    EXPECT_TRUE(dst.NeedUpdate()) << c.what;
    for (int y = 0; y < c.sourceH; ++y)
      for (int x = 0; x < c.sourceW; ++x)
        ASSERT_EQ(dst.PixelAt(x, y), src.PixelAt(x, y)) << c.what << " at " << x << "," << y;
    // With no pixels there is nothing to draw on or to compare, so the checks on separate memory
    // and on the canvas are left out for this case.
    if (src.IsEmpty()) {
      EXPECT_EQ(dst.StartLine(), nullptr) << c.what;
      continue;
    }
    // The copy has pixels of its own, and its canvas draws into them.
    EXPECT_NE(dst.StartLine(), src.StartLine()) << c.what;
    // Repainting the source must not reach the copy: its first pixel keeps 0x10203 * 1 with full
    // alpha, the value the loop above gave to i = 0.
    src.Clear(0xFF00FF00u);
    EXPECT_EQ(dst.PixelAt(0, 0), 0xFF010203u) << c.what;
    ASSERT_NE(dst.Canvas(), nullptr) << c.what;
    // The canvas requested before Assign belonged to the old pixels. Drawing now and reading the
    // last pixel shows that the current canvas covers the whole new picture.
    dst.Canvas()->Clear(0xFF0000FFu);
    EXPECT_EQ(dst.PixelAt(c.sourceW - 1, c.sourceH - 1), 0xFF0000FFu) << c.what;
    EXPECT_EQ(src.PixelAt(0, 0), 0xFF00FF00u) << c.what;
  }
}

namespace {

// A 4 x 3 picture whose pixels all differ.
void Fill(TvgBitmap& b) {
  b.SetSize(4, 3);
  // The largest value, for i = 11, is 0x30507 * 12 = 0x243C54, so the colours stay distinct and
  // the alpha stays 0xFF. Moving rows or inverting the alpha therefore gives a visibly different
  // picture.
  for (int i = 0; i < 12; ++i) b.StartLine()[i] = 0xFF000000u | (0x30507u * (i + 1));
}

// Lists the pixels row by row through PixelAt, so pictures can be compared by content wherever
// their memory lies.
std::vector<TvgColor> PixelsOf(const TvgBitmap& b) {
  std::vector<TvgColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.PixelAt(x, y));
  return out;
}

// Takes a const reference so that the read-only StartLine is called. The writable one gives a
// bitmap pixels of its own, and two bitmaps compared through that would not be seen to share.
const std::uint32_t* Memory(const TvgBitmap& b) { return b.StartLine(); }

}  // namespace

TEST(VgBitmap, AssignedPicturesShareThePixelsUntilOneIsWrittenTo) {
  // A picture as a cache keeps it and two bitmaps assigned from it: each
  // way of writing, through any one of the three, leaves the other two as
  // they were.
  struct Writer {
    const char* what;
    std::function<void(TvgBitmap&)> write;
  };
  // Each entry must really change the picture made by Fill, because the loop checks that the write
  // took. The ApplyMask entry passes 12 bytes of 255, one for each of the 4 x 3 pixels, which
  // clears them all.
  const Writer writers[] = {
      {"a pixel through StartLine", [](TvgBitmap& b) { b.StartLine()[5] = 0xFF0000FFu; }},
      {"a row through ScanLine", [](TvgBitmap& b) { b.ScanLine(2)[0] = 0xFF0000FFu; }},
      {"Clear", [](TvgBitmap& b) { b.Clear(0xFF00FF00u); }},
      {"ClearRect", [](TvgBitmap& b) { b.ClearRect({1, 1, 3, 2}, 0xFF00FF00u); }},
      {"FlipHorizontal", [](TvgBitmap& b) { b.FlipHorizontal(); }},
      {"InvertAlpha", [](TvgBitmap& b) { b.InvertAlpha(); }},
      {"FillColor", [](TvgBitmap& b) { b.FillColor(0xFF102030u); }},
      {"ApplyMask", [](TvgBitmap& b) { ASSERT_TRUE(b.ApplyMask(std::vector<Byte>(12, 255), 0, 0)); }},
      {"its canvas", [](TvgBitmap& b) { b.Canvas()->Clear(0xFF0000FFu); }},
      {"a new size", [](TvgBitmap& b) { b.SetSize(2, 2); }},
      {"pixels adopted", [](TvgBitmap& b) { b.AdoptBits(4, 3, std::vector<std::uint32_t>(12, 0xFFFFFFFFu)); }},
  };
  for (const Writer& w : writers)
    for (int written = 0; written < 3; ++written) {
      // The eleven writers run on each of the three bitmaps, 33 rounds in all, so a failure has to
      // name both the writer and the bitmap. Bitmap 0 is the cached picture itself.
      SCOPED_TRACE(std::string(w.what) + " on bitmap " + std::to_string(written));
      TvgBitmap cached;
      Fill(cached);
      const std::vector<TvgColor> original = PixelsOf(cached);
      // One target is empty and the other has pixels of another size. Both have to end up on the
      // cached picture's memory.
      TvgBitmap a, b(9, 9);
      a.Assign(&cached);
      b.Assign(&cached);
      // Fatal if it fails: bitmaps that were separate from the start would pass the checks below
      // without showing anything about the moment of writing.
      ASSERT_EQ(Memory(a), Memory(cached)) << "shared, not copied";
      ASSERT_EQ(Memory(b), Memory(cached));
      TvgBitmap* all[] = {&cached, &a, &b};
      w.write(*all[written]);
      EXPECT_NE(PixelsOf(*all[written]), original) << "the write took";
      for (int other = 0; other < 3; ++other) {
        if (other != written) {
          EXPECT_EQ(PixelsOf(*all[other]), original) << "bitmap " << other;
        }
      }
    }
}

TEST(VgBitmap, APictureWithACanvasIsNotShared) {
  // A canvas writes to the pixels it was made on: a bitmap that has one
  // neither lends its pixels nor takes another's.
  struct Case {
    const char* what;
    bool sourceCanvas, targetCanvas;
  };
  const Case cases[] = {
      {"the source has a canvas", true, false},
      {"the target has a canvas", false, true},
      {"both have one", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target already has the source's size, so Assign has no need to rebuild it. Separate
    // memory is then due to the canvas and not to a resize.
    TvgBitmap src, dst(4, 3);
    Fill(src);
    const std::vector<TvgColor> original = PixelsOf(src);
    if (c.sourceCanvas) {
      ASSERT_NE(src.Canvas(), nullptr);
    }
    if (c.targetCanvas) {
      ASSERT_NE(dst.Canvas(), nullptr);
    }
    dst.Assign(&src);
    EXPECT_EQ(PixelsOf(dst), original);
    // The contents are equal but the memory is not: with a canvas on either side Assign copies the
    // pixels.
    EXPECT_NE(Memory(dst), Memory(src));
    // Drawing happens only after the assignment, when a wrongly shared buffer would let the colour
    // of one bitmap appear in the other.
    if (c.sourceCanvas) src.Canvas()->Clear(0xFF00FF00u);
    if (c.targetCanvas) dst.Canvas()->Clear(0xFF0000FFu);
    const std::vector<TvgColor> green(12, 0xFF00FF00u), blue(12, 0xFF0000FFu);
    // Only a bitmap that was drawn on changes colour. The other must still show the picture from
    // before the assignment.
    EXPECT_EQ(PixelsOf(src), c.sourceCanvas ? green : original);
    EXPECT_EQ(PixelsOf(dst), c.targetCanvas ? blue : original);
  }
}

TEST(VgBitmap, TakenPixelsLeaveTheBitmapEmptyAndOthersAsTheyWere) {
  // Drawn on through a canvas, the pixels are handed over as they are
  // (the same memory) and the bitmap is empty afterwards; pixels shared with
  // another bitmap are copied, and that one keeps its own.
  TvgBitmap drawn(4, 3);
  drawn.Canvas()->Clear(0xFF00FF00u);
  // Noted before the pixels are taken, since the bitmap has no buffer to ask about afterwards.
  // Moving a vector keeps its storage, so an equal address later means that nothing was copied.
  const std::uint32_t* memory = Memory(drawn);
  std::vector<std::uint32_t> taken = drawn.TakeBits();
  EXPECT_EQ(taken, std::vector<std::uint32_t>(12, 0xFF00FF00u));
  EXPECT_EQ(taken.data(), memory) << "moved, not copied";
  EXPECT_TRUE(drawn.IsEmpty());
  EXPECT_EQ(drawn.Width(), 0);
  EXPECT_TRUE(drawn.TakeBits().empty()) << "nothing left to take";

  TvgBitmap cached, user;
  Fill(cached);
  const std::vector<TvgColor> original = PixelsOf(cached);
  user.Assign(&cached);
  ASSERT_EQ(Memory(user), Memory(cached));
  // The cached picture still uses this memory, so it cannot be moved out. The caller gets a copy,
  // and only the bitmap it was taken from becomes empty.
  taken = user.TakeBits();
  EXPECT_EQ(std::vector<TvgColor>(taken.begin(), taken.end()), original);
  EXPECT_NE(taken.data(), Memory(cached));
  EXPECT_TRUE(user.IsEmpty());
  EXPECT_EQ(PixelsOf(cached), original);
}

TEST(VgBitmap, ClearAndClearRectFollowTheTruncationRules) {
  TvgBitmap b(10, 10);
  // Clear takes a plain colour and stores it premultiplied: the red of 255 at alpha 128 is kept as
  // 128.
  b.Clear(0x80FF0000u);
  EXPECT_EQ(b.PixelAt(9, 9), 0x80800000u);  // Trunc(255 * 128/255) = 128
  b.Clear(0);
  // The negative corner is clipped to 0, the right edge 2.6 rounds to 3 and the bottom 1.2 rounds
  // to 1. That leaves columns 0 to 2 of row 0.
  b.ClearRect({-5, -5, 2.6f, 1.2f}, 0xFF00FF00u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.PixelAt(x, y), (y == 0 && x <= 2) ? 0xFF00FF00u : 0u) << x << "," << y;
  // Right and bottom round half to even: 2.5 -> 2, 3.5 -> 4.
  b.Clear(0);
  b.ClearRect({0.9f, 0, 2.5f, 3.5f}, 0xFFFFFFFFu);
  EXPECT_EQ(b.PixelAt(0, 0), 0xFFFFFFFFu);  // left truncates to 0
  // The filled area is columns 0 and 1 of rows 0 to 3, so this is its last pixel. The two checks
  // after it read the first column and the first row outside.
  EXPECT_EQ(b.PixelAt(1, 3), 0xFFFFFFFFu);
  EXPECT_EQ(b.PixelAt(2, 0), 0u);
  EXPECT_EQ(b.PixelAt(0, 4), 0u);
  // Rectangles far outside or not finite do nothing.
  b.ClearRect({1e30f, 0, 2e30f, 5}, 0xFFFFFFFFu);
  // With the left edge read as 0 this fills the square from 0 to 5, and pixel (4, 4) is its far
  // corner.
  b.ClearRect({std::nanf(""), 0, 5, 5}, 0xFF0000FFu);
  EXPECT_EQ(b.PixelAt(4, 4), 0xFF0000FFu);  // NaN left reads as 0
}

TEST(VgBitmap, FlipInvertFillMask) {
  TvgBitmap b(2, 3);
  for (int i = 0; i < 6; ++i) b.StartLine()[i] = 0xFF000000u | i;
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  // The rows swap top to bottom while the columns stay. With three rows of two pixels, values 4
  // and 5 move to the top, 0 and 1 to the bottom, and the middle row keeps 2 and 3.
  b.FlipHorizontal();
  EXPECT_EQ(b.PixelAt(0, 0), 0xFF000004u);
  EXPECT_EQ(b.PixelAt(1, 2), 0xFF000001u);
  EXPECT_EQ(b.PixelAt(0, 1), 0xFF000002u);
  TvgBitmap row(3, 1);
  row.StartLine()[0] = 7;
  row.OnChange = [&](TPersistent*) { ++changes; };
  // A single row has no partner to swap with and stays as it is, yet OnChange still fires, which
  // makes the count 2 over both bitmaps.
  row.FlipHorizontal();
  EXPECT_EQ(row.PixelAt(0, 0), 7u);
  EXPECT_EQ(changes, 2);

  // InvertAlpha: unpremultiply, 255 - alpha, premultiply (truncating).
  TvgBitmap a(3, 1);
  a.StartLine()[0] = 0x40200000u;  // alpha 64, red 32 premultiplied
  a.StartLine()[1] = 0xFF00FF00u;
  a.StartLine()[2] = 0;
  a.InvertAlpha();
  // The new alpha is 255 - 64 = 191, or 0xBF. Red 127 at that alpha is 127 * 191 / 255 = 95.1,
  // truncated to 95, or 0x5F.
  EXPECT_EQ(a.PixelAt(0, 0), vgAlphaPremul(0xBF000000u | (vgAlphaUnpremul(0x40200000u) & 0xFFFFFFu)));
  EXPECT_EQ(a.PixelAt(0, 0), 0xBF5F0000u);  // red 127 (Trunc(32/(64/255))) at alpha 191
  // An opaque pixel turns fully transparent and premultiplying wipes its colour. The empty pixel
  // next to it had no colour to keep, so it turns opaque black.
  EXPECT_EQ(a.PixelAt(1, 0), 0u);
  EXPECT_EQ(a.PixelAt(2, 0), 0xFF000000u);

  // FillColor keeps the coverage and takes the colour.
  TvgBitmap f(3, 1);
  f.StartLine()[0] = 0xFF123456u;
  f.StartLine()[1] = 0x80404040u;
  // Only the alpha of each old pixel counts. The second has alpha 128, so full red becomes 128
  // there, and the untouched third pixel stays empty.
  f.FillColor(0xFFFF0000u);
  EXPECT_EQ(f.PixelAt(0, 0), 0xFFFF0000u);
  EXPECT_EQ(f.PixelAt(1, 0), 0x80800000u);
  EXPECT_EQ(f.PixelAt(2, 0), 0u);

  // Masks: exact W*H bytes; 255 clears, 0 keeps, offsets shift.
  TvgBitmap m(2, 2);
  m.Clear(0xFFFFFFFFu);
  // One byte per pixel, holding its coverage, so an opaque white picture gives four bytes of 255.
  auto mask = m.CreateMask();
  ASSERT_EQ(mask.size(), 4u);
  EXPECT_EQ(mask[3], 255);
  EXPECT_TRUE(m.ApplyMask(std::vector<Byte>{255, 0, 0, 128}, 0, 0));
  EXPECT_EQ(m.PixelAt(0, 0), 0u);
  EXPECT_EQ(m.PixelAt(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(m.PixelAt(1, 1), 0x7F7F7F7Fu);  // alpha Trunc(255 * 127/255) = 127
  m.Clear(0xFFFFFFFFu);
  // Only the first mask byte still falls on the 2 x 2 picture after the shift. The other three
  // land outside and are ignored.
  EXPECT_TRUE(m.ApplyMask(std::vector<Byte>{255, 0, 0, 0}, 1, 1));  // mask (0,0) lands on pixel (1,1)
  EXPECT_EQ(m.PixelAt(1, 1), 0u);
  EXPECT_EQ(m.PixelAt(0, 0), 0xFFFFFFFFu);
  EXPECT_FALSE(m.ApplyMask(std::vector<Byte>{255, 255, 255}, 0, 0));  // too short: refused, unchanged
  // A byte too many is refused just like one too few. Both masks are all 255, so even a partly
  // applied one would have cleared pixel (0, 0), which is read next.
  EXPECT_FALSE(m.ApplyMask(std::vector<Byte>(5, 255), 0, 0));
  EXPECT_EQ(m.PixelAt(0, 0), 0xFFFFFFFFu);
}

TEST(VgBitmap, SavesPngWithAlphaAndJpegWhenOpaque) {
  TvgBitmap b(4, 4);
  b.Clear(0xFF3366CCu);
  std::ostringstream out;
  ASSERT_TRUE(b.SaveToStream(out));
  // The strings returned by str() are temporaries that live until the comparison ends. A span kept
  // in a variable of its own would point at freed memory.
  EXPECT_EQ(plat::SniffFormat(std::span(reinterpret_cast<const Byte*>(out.str().data()), out.str().size())),
            plat::PictureFormat::Jpeg);
  // One pixel of the sixteen at alpha 254 is enough to switch the format to PNG. The buffer holds
  // premultiplied colours, so the value is converted before it is written directly.
  b.StartLine()[5] = vgAlphaPremul(0xFE3366CCu);
  std::ostringstream png;
  ASSERT_TRUE(b.SaveToStream(png));
  EXPECT_EQ(plat::SniffFormat(std::span(reinterpret_cast<const Byte*>(png.str().data()), png.str().size())),
            plat::PictureFormat::Png);

  // The "PNG" property carries the same bytes and reads back.
  TPaintHolder h(nullptr);
  // The bitmap now holds the translucent pixel, so the property carries PNG data. That format is
  // lossless, and the pixels read back can be compared exactly.
  h.Bitmap()->Assign(&b);
  const std::string text = Text(h);
  EXPECT_NE(text.find("Bitmap.PNG = {"), std::string::npos) << text;
  TPaintHolder h2(nullptr);
  ASSERT_TRUE(h2.LoadFromText(text).Ok());
  ASSERT_EQ(h2.Bitmap()->Width(), 4);
  EXPECT_EQ(h2.Bitmap()->PixelAt(1, 1), b.PixelAt(1, 1));
  EXPECT_EQ(h2.Bitmap()->PixelAt(0, 0), b.PixelAt(0, 0));
  TPaintHolder empty(nullptr);
  // A bitmap without pixels leaves the property out of the text altogether.
  EXPECT_EQ(Text(empty).find("PNG"), std::string::npos);
}

TEST(VgBitmap, LoadsFromTheStreamsCurrentPosition) {
  TvgBitmap b(3, 2);
  b.Clear(0x80FF0000u);
  std::ostringstream pic;
  ASSERT_TRUE(b.SaveToStream(pic));
  std::istringstream in("leading junk" + pic.str());
  // The prefix is 12 characters long, so reading starts at the first byte of the picture. A loader
  // that went back to the start of the stream would meet the junk and fail.
  in.seekg(12);
  TvgBitmap c;
  ASSERT_TRUE(c.LoadFromStream(in));
  EXPECT_EQ(c.Width(), 3);
  EXPECT_EQ(c.PixelAt(2, 1), 0x80800000u);
  std::istringstream junk("not a picture");
  EXPECT_FALSE(c.LoadFromStream(junk));
  EXPECT_EQ(c.Width(), 3);  // unchanged on failure
}

// ---- Gradient, brush, font -------------------------------------------------------

TEST(VgGradient, InterpolateColor) {
  // A new gradient runs from black at 0 to white at 1. Halfway, 127.5 is truncated to 127, or
  // 0x7F, and offsets outside 0 to 1 give the nearer end colour.
  TvgGradient g;
  struct Case {
    Single offset;
    TvgColor want;
  } cases[] = {{0, 0xFF000000u}, {0.5f, 0xFF7F7F7Fu}, {1, 0xFFFFFFFFu}, {-3, 0xFF000000u}, {7, 0xFFFFFFFFu}};
  for (auto c : cases) EXPECT_EQ(g.InterpolateColor(c.offset), c.want) << c.offset;
  // Stops inside 0..1: outside them the end colours.
  g.Points()->Points(0)->SetOffset(0.2f);
  g.Points()->Points(1)->SetOffset(0.6f);
  EXPECT_EQ(g.InterpolateColor(0.1f), 0xFF000000u);
  EXPECT_EQ(g.InterpolateColor(0.9f), 0xFFFFFFFFu);
  // Two stops at one offset: the first stop's colour.
  g.Points()->Points(1)->SetOffset(0.2f);
  EXPECT_EQ(g.InterpolateColor(0.2f), 0xFF000000u);
  // Three stops: the segment holding the offset decides.
  TvgGradient t;
  // The added stop is red at 1 and the white one moves to 0.5, so 0.75 lies halfway between them.
  // Red stays 255, while green and blue fall from 255 to 128.
  auto* p = static_cast<TvgGradientPoint*>(t.Points()->Add());
  p->SetIntColor(0xFFFF0000u);
  p->SetOffset(1);
  t.Points()->Points(1)->SetOffset(0.5f);
  EXPECT_EQ(t.InterpolateColor(0.75f), 0xFFFF8080u);  // 255 + Trunc(-127.5)
  // Without any stops there is no colour to return, and the result is fully transparent.
  t.Points()->Clear();
  EXPECT_EQ(t.InterpolateColor(0.5f), 0u);
}

TEST(VgBrush, AssignCopiesActiveHolderAndFiresOnce) {
  TvgBrush a(vgBrushSolid, 0xFFFFFFFFu);
  a.SetStyle(vgBrushGradient);
  a.Gradient()->Points()->Points(1)->SetIntColor(0xFF00FF00u);
  a.Gradient()->SetStyle(vgRadialGradient);
  // The target starts with another default style than the source. It reads vgBrushSolid after
  // Assign, so the default is copied along with the current style.
  TvgBrush b(vgBrushNone, 0);
  int fired = 0;
  b.OnChanged = [&](TPersistent*) { ++fired; };
  b.Assign(&a);
  // Style, default and gradient are all copied, yet the listener hears of it once and not once per
  // part.
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(b.Style(), vgBrushGradient);
  EXPECT_EQ(b.DefaultStyle(), vgBrushSolid);
  EXPECT_EQ(b.Gradient()->Style(), vgRadialGradient);
  EXPECT_EQ(b.Gradient()->InterpolateColor(1), 0xFF00FF00u);
  // Setting Color of a gradient brush also sets its first stop.
  b.SetColor("#FFFF0000");
  EXPECT_EQ(b.Gradient()->InterpolateColor(0), 0xFFFF0000u);
  // A change deep in the gradient reaches the brush.
  fired = 0;
  b.Gradient()->StartPosition()->SetX(0.5f);
  EXPECT_EQ(fired, 1);
}

TEST(VgBrush, ObjectTextWritesOnlyWhatMatters) {
  TPaintHolder h(nullptr);
  std::string t = Text(h);
  EXPECT_EQ(t.find("Fill.Color"), std::string::npos) << t;
  EXPECT_EQ(t.find("Fill.Style"), std::string::npos);
  EXPECT_EQ(t.find("Font.Size"), std::string::npos);
  EXPECT_EQ(t.find("Font.Family"), std::string::npos);
  h.Fill()->SetColor("#FF000000");
  // Both values now differ from the defaults, and only then do they appear in the text.
  h.Font()->SetSize(12);
  t = Text(h);
  EXPECT_NE(t.find("Fill.Color = '#FF000000'"), std::string::npos) << t;
  EXPECT_NE(t.find("Font.Size = 12"), std::string::npos) << t;
  h.Fill()->SetStyle(vgBrushGradient);
  t = Text(h);
  EXPECT_NE(t.find("Fill.Style = vgBrushGradient"), std::string::npos) << t;
  EXPECT_NE(t.find("Fill.Gradient.Points"), std::string::npos) << t;
  // The style decides which part is written: a gradient brush saves its points and leaves out the
  // solid colour, although that was set above.
  EXPECT_EQ(t.find("Fill.Color"), std::string::npos) << t;
  // And back.
  TPaintHolder back(nullptr);
  ASSERT_TRUE(back.LoadFromText(t).Ok());
  EXPECT_EQ(back.Fill()->Style(), vgBrushGradient);
  EXPECT_EQ(back.Font()->Size(), 12);
  EXPECT_EQ(back.Fill()->Gradient()->InterpolateColor(1), 0xFFFFFFFFu);
}

TEST(VgBrush, ResourceBrushFollowsTheNamedObject) {
  TvgBrush b(vgBrushSolid, 0xFFABCDEFu);
  b.SetStyle(vgBrushResource);
  b.Resource()->SetResourceName("nosuchbrush_x");
  // A name that nothing answers to gives no brush, and SolidColor then falls back to the brush's
  // own colour.
  EXPECT_EQ(b.Resource()->GetBrush(), nullptr);
  EXPECT_EQ(b.SolidColor(), 0xFFABCDEFu);
  auto res = std::make_unique<TBrushRes>(nullptr);
  // The object is found by its resource name alone; the brush is given no pointer to it. The name
  // must therefore differ from those of other living objects.
  res->SetResourceName("shared_fill_1");
  b.Resource()->SetResourceName("shared_fill_1");
  EXPECT_EQ(b.Resource()->GetBrush(), &res->Brush);
  EXPECT_EQ(b.SolidColor(), 0xFF112233u);
  res.reset();  // the reference is dropped with the object
  EXPECT_EQ(b.Resource()->Resource(), nullptr);
  EXPECT_EQ(b.SolidColor(), 0xFFABCDEFu);
}

TEST(VgFont, AssignToAndFromClassLibraryFonts) {
  TvgFont f;
  int fired = 0;
  f.OnChanged = [&](TPersistent*) { ++fired; };
  // A negative class font height becomes a positive size of 14. Several values change here, but
  // the listener is called once.
  f.AssignFromClassFont({"黑体", -14, true, true, false, false});
  EXPECT_EQ(f.Size(), 14);
  EXPECT_EQ(f.Style(), vgFontBoldItalic);
  EXPECT_EQ(fired, 1);
  f.AssignFromClassFont({"x", 9, false, false, true, false});  // underline: style unchanged
  EXPECT_EQ(f.Style(), vgFontBoldItalic);
  TvgClassFont out;
  f.SetSize(10.5f);
  f.AssignToClassFont(out);
  EXPECT_EQ(out.Height, -10);  // round half to even
  // The style survived the underlined font above, so bold and italic are still handed on.
  EXPECT_TRUE(out.Bold && out.Italic);
}

// ---- Effect ----------------------------------------------------------------------

namespace {
class THost : public TPaintHolder, public IvgEffectHost {
 public:
  explicit THost(TComponent* o) : TPaintHolder(o) { SetVisualSelf(reinterpret_cast<TvgVisualObject*>(this)); }
  void RecalcHasEffect() override { ++recalcs; }
  // Notes whether the effect still counts as enabled at the moment of this call, which cannot be
  // read afterwards. It needs the effect to be child 0 of the host.
  void UpdateEffects() override { enabledDuringUpdate = static_cast<TvgEffect*>(Children(0))->Enabled(); }
  void RecalcUpdateRect() override {}
  void Repaint() override { ++repaints; }
  int recalcs = 0, repaints = 0;
  bool enabledDuringUpdate = false;
};
}  // namespace

TEST(VgEffect, TriggerConditionsSwitchTheEffect) {
  THost host(nullptr);
  auto* e = new TvgEffect(nullptr);
  host.AddObject(e);
  e->SetTrigger("IsMouseOver=true");
  host.IsMouseOver = true;
  // The trigger reads the property's current value from the host, so the field must be set first.
  // The name is matched without regard to case.
  e->ApplyTrigger(&host, "ismouseover");
  EXPECT_TRUE(e->Enabled());
  host.IsMouseOver = false;
  e->ApplyTrigger(&host, "IsMouseOver");
  EXPECT_FALSE(e->Enabled());
  // Disabling repainted the parent with the effect still counted.
  EXPECT_GE(host.repaints, 1);
  EXPECT_TRUE(host.enabledDuringUpdate);
  // A trigger not in the condition changes nothing.
  e->ApplyTrigger(&host, "IsFocused");
  EXPECT_FALSE(e->Enabled());
  // The second pair decides.
  e->SetTrigger("IsMouseOver=false;IsMouseOver=true");
  // The mouse is not over the host, so the first pair holds and the second does not, and the
  // effect goes off. With the pairs exchanged below, the second holds and it comes on.
  e->ApplyTrigger(&host, "IsMouseOver");
  EXPECT_FALSE(e->Enabled());
  e->SetTrigger("IsMouseOver=true;IsMouseOver=false");
  e->ApplyTrigger(&host, "IsMouseOver");
  EXPECT_TRUE(e->Enabled());
  EXPECT_GE(host.recalcs, 1);
  // A property the instance lacks, or one that is no enumeration: off.
  e->SetTrigger("IsPressed=true");
  // The effect is still on from the step before, so this shows it being switched off and not
  // merely staying off.
  e->ApplyTrigger(&host, "IsPressed");
  EXPECT_FALSE(e->Enabled());
  // Switched on by hand so that the next trigger has something to turn off. Opacity really is 1 on
  // the host, but being no enumeration it does not count as a match.
  e->SetEnabled(true);
  e->SetTrigger("Opacity=1");
  e->ApplyTrigger(&host, "Opacity");
  EXPECT_FALSE(e->Enabled());
  // The base effect needs no room around the object and returns the rectangle unchanged.
  EXPECT_EQ(e->GetRect({1, 2, 3, 4}), (TvgRect{1, 2, 3, 4}));
}
