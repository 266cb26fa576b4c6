// The picture objects of the control set: registration under the set's
// categories, the base's wrap modes and nine-slice margins, frames of
// strips and cells of grids (with indexes and counts out of range), the
// progress bar and the level meter. Pictures are probed on the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_objstream.h"
#include "vg_listbox.h"
#include "vg_v4button.h"
#include "vg_v4num.h"
#include "vg_v4panel.h"

using namespace v4test;

namespace {

std::set<std::string> Category(const char* name) {
  std::set<std::string> out;
  for (const auto& [cat, cls] : vgSceneClassList())
    if (cat == name) out.insert(std::string(cls->Name()));
  return out;
}

}  // namespace

TEST_F(V4Test, EveryClassIsRegisteredUnderItsCategoryAndMadeByName) {
  const std::set<std::string> button{"TvgPngButton2", "TvgPngRadioBox", "TvgPngButton", "TvgPngButtonMax",
                                     "TvgPngButtonW", "TvgTab4",        "TvgPngCheckBox"};
  std::set<std::string> image{"TvgPngPanel",   "TvgPngPanelW",     "TvgWindowBackground", "TvgImage4",
                              "TvgCutImage4", "TvgMultipleImage4", "TvgMultipleImageVH4",
                              "TvgHttpImage4", "TvgImageGif4"};
  EXPECT_EQ(Category("v4Button"), button);
  // The video pictures and the hosted picture view join them.
  image.insert({"TvgVideoPaint", "TvgVideoPaint2", "TvgImage32"});
  EXPECT_EQ(Category("v4Image"), image);
  const std::set<std::string> std4 = Category("v4Std");
  for (const char* n : {"TvgProgress4", "TvgNum", "TvgNumClock", "Tvgvol", "TvgLinkText", "TvgCheckListBox4"})
    EXPECT_TRUE(std4.count(n)) << n;
  for (const auto& names : {button, image, std4})
    for (const std::string& n : names) {
      const TvgClassInfo* c = vgFindClass(n);
      ASSERT_NE(c, nullptr) << n;
      std::unique_ptr<TComponent> o(c->Create(nullptr));
      ASSERT_NE(o, nullptr) << n;
      EXPECT_EQ(o->ClassName(), n);
    }
  // Object text finds the classes and sets their published properties.
  auto* holder = Add<TvgVisualObject>(0, 0, 10, 10);
  ASSERT_TRUE(holder->LoadFromText("object holder: TvgVisualObject\n  object meter: Tvgvol\n"
                                   "    v4ResName = 'skin\\vol.png'\n    Vol = 4000\n  end\nend\n")
                  .Ok());
  auto* meter = dynamic_cast<Tvgvol*>(holder->FindChildObj("meter"));
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->Vol(), 4000);
  EXPECT_EQ(meter->Bitmap()->Width(), 50);
}

TEST_F(V4Test, ImageTakesItsPictureAndKeepsItWhenTheNameIsMissing) {
  auto* im = Add<TvgImage4>(0, 0, 100, 30);
  im->Setv4ResName(u"skin\\strip4.png");
  EXPECT_TRUE(im->HasInited);
  EXPECT_EQ(im->Bitmap()->Width(), 64);
  im->Setv4ResName(u"skin\\no_such.png");
  EXPECT_EQ(im->v4ResName(), u"skin\\no_such.png");
  EXPECT_EQ(im->Bitmap()->Width(), 64) << "the old picture stays";
  auto* none = Add<TvgImage4>(0, 40, 50, 50);
  none->Setv4ResName(u"skin\\no_such.png");
  EXPECT_FALSE(none->HasInited);
  Settle();
  EXPECT_EQ(Pixel(10, 60), kWhite) << "nothing at run time";
}

TEST_F(V4Test, ImagesOfOnePictureHoldTheCachedPixelsAndAChangeStaysWithItsImage) {
  auto* a = Add<TvgImage4>(0, 0, 64, 12);
  auto* b = Add<TvgImage4>(0, 20, 64, 12);
  a->Setv4ResName(u"skin\\strip4.png");
  b->Setv4ResName(u"skin\\strip4.png");
  const TvgBitmap* cached = vgV4Picture(u"skin\\strip4.png");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(std::as_const(*a->Bitmap()).StartLine(), cached->StartLine()) << "held, not copied";
  EXPECT_EQ(std::as_const(*b->Bitmap()).StartLine(), cached->StartLine());
  Settle();
  ASSERT_EQ(Pixel(8, 6), Frame(0));
  ASSERT_EQ(Pixel(8, 26), Frame(0));
  // One image's picture drawn over through its canvas.
  a->Bitmap()->Canvas()->Clear(0xFF123456u);
  a->Bitmap()->BitmapChanged();
  Settle();
  EXPECT_EQ(Pixel(8, 6), 0xFF123456u);
  EXPECT_EQ(Pixel(8, 26), Frame(0)) << "the other image";
  EXPECT_EQ(b->Bitmap()->PixelAt(56, 6), Frame(3));
  EXPECT_EQ(cached->PixelAt(8, 6), Frame(0)) << "the cache";
  // An image made afterwards gets the picture as it was loaded.
  auto* c = Add<TvgImage4>(0, 40, 64, 12);
  c->Setv4ResName(u"skin\\strip4.png");
  Settle();
  EXPECT_EQ(Pixel(8, 46), Frame(0));
}

// A copy of picture objects takes the pictures its source found from
// memory; a name the source did not find is looked for on the disk, and a
// picture asked for outside a copy is looked for there as always.
TEST_F(V4Test, ACopyTakesThePicturesItsSourceFoundFromMemory) {
  namespace fs = std::filesystem;
  const std::string file = AppDir() + "skin/strip4.png", away = AppDir() + "skin/strip4.away";
  auto* found = Add<TvgImage4>(0, 0, 64, 12);
  found->Setv4ResName(u"skin\\strip4.png");
  auto* missing = Add<TvgImage4>(0, 20, 64, 12);
  missing->Setv4ResName(u"skin\\later.png");
  ASSERT_FALSE(missing->HasInited);
  fs::rename(file, away);
  fs::copy_file(away, AppDir() + "skin/later.png");
  const std::unique_ptr<TvgObject> foundCopy = found->Clone(nullptr);
  const std::unique_ptr<TvgObject> missingCopy = missing->Clone(nullptr);
  auto* plain = Add<TvgImage4>(0, 40, 64, 12);
  plain->Setv4ResName(u"skin\\strip4.png");
  fs::rename(away, file);
  fs::remove(AppDir() + "skin/later.png");
  const auto* a = dynamic_cast<TvgImage4*>(foundCopy.get());
  const auto* b = dynamic_cast<TvgImage4*>(missingCopy.get());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->HasInited);
  EXPECT_EQ(std::as_const(*a->Bitmap()).StartLine(), std::as_const(*found->Bitmap()).StartLine());
  EXPECT_TRUE(b->HasInited) << "found on the disk by the copy";
  EXPECT_EQ(b->Bitmap()->PixelAt(8, 6), Frame(0));
  EXPECT_FALSE(plain->HasInited) << "outside a copy the disk is asked";
  EXPECT_FALSE(vgCopyingObjects());
}

TEST_F(V4Test, WrapModesPlaceThePicture) {
  struct Case {
    TvgImageWrap mode;
    Single w, h;
    std::vector<std::tuple<int, int, std::uint32_t>> probes;
  };
  const Case cases[] = {
      // 64 x 12 at its own size, clipped to the object
      {vgImageOriginal, 100, 30, {{8, 6, Frame(0)}, {56, 6, Frame(3)}, {80, 6, kWhite}, {8, 20, kWhite}}},
      {vgImageOriginal, 40, 30, {{24, 6, Frame(1)}, {45, 6, kWhite}}},
      // stretched to 128 x 24: each frame 32 wide
      {vgImageStretch, 128, 24, {{16, 12, Frame(0)}, {48, 12, Frame(1)}, {80, 2, Frame(2)}, {112, 21, Frame(3)}}},
      // shrunk into 32 x 40 keeping the aspect: 32 x 6, centred
      {vgImageFit, 32, 40, {{4, 20, Frame(0)}, {28, 20, Frame(3)}, {4, 5, kWhite}, {4, 35, kWhite}}},
      // never enlarged: 64 x 12 centred in 100 x 40
      {vgImageFit, 100, 40, {{26, 20, Frame(0)}, {75, 20, Frame(3)}, {10, 20, kWhite}, {26, 10, kWhite}}},
      // copies side by side and below, clipped
      {vgImageTile, 100, 30, {{72, 18, Frame(0)}, {90, 5, Frame(1)}, {8, 26, Frame(0)}, {99, 29, Frame(2)}}},
  };
  for (const Case& c : cases) {
    auto* im = Add<TvgImage4>(0, 0, c.w, c.h);
    im->Setv4ResName(u"skin\\strip4.png");
    im->SetWrapMode(c.mode);
    Settle();
    for (const auto& [x, y, colour] : c.probes)
      EXPECT_EQ(Pixel(x, y), colour) << "mode " << c.mode << " size " << c.w << "x" << c.h << " at " << x << "," << y;
    delete im;
    Settle();
  }
}

TEST_F(V4Test, MarginsPaintNinePiecesWithExactCorners) {
  auto* im = Add<TvgImage4>(0, 0, 300, 200);
  im->Setv4ResName(u"skin\\panel.png");
  im->BitmapMargins()->SetRect({50, 50, 50, 50});
  Settle();
  ExpectPanelCorners(300, 200);
  EXPECT_EQ(Pixel(150, 100), kCentre);
  EXPECT_EQ(Pixel(150, 10), kEdge);
  EXPECT_EQ(Pixel(10, 100), kEdge);
  // Margins wider than the object: the pieces shrink together, none turns
  // over and nothing outside the object is drawn.
  im->SetBounds(0, 0, 60, 40);
  im->BitmapMargins()->SetRect({80, 80, 80, 80});
  Settle();
  EXPECT_EQ(Pixel(70, 20), kWhite);
  EXPECT_EQ(Pixel(20, 45), kWhite);
  EXPECT_NE(Pixel(5, 5), kWhite);
}

TEST_F(V4Test, StripFrameByIndexAndOutOfRangeKeepsTheFrame) {
  auto* im = Add<TvgMultipleImage4>(0, 0, 16, 12);
  im->Setv4ResName(u"skin\\strip4.png");
  for (int i = 0; i < 4; ++i) {
    im->Setv4Index(i);
    ASSERT_EQ(im->Bitmap()->Width(), 16);
    EXPECT_EQ(im->Bitmap()->PixelAt(8, 6), Frame(i)) << i;
  }
  for (int bad : {4, -1, 1000}) {
    im->Setv4Index(bad);
    EXPECT_EQ(im->Bitmap()->PixelAt(8, 6), Frame(3)) << bad;
  }
  // A count below 1 divides nothing: the frame stays.
  im->Setv4Index(1);
  im->Setv4PicCount(0);
  im->Setv4PicCount(-3);
  EXPECT_EQ(im->Bitmap()->PixelAt(8, 6), Frame(1));
  im->Setv4PicCount(8);
  im->Setv4ResName(u"skin\\strip8.png");
  EXPECT_EQ(im->Bitmap()->PixelAt(8, 6), Frame(1));
  im->Setv4Index(7);
  Settle();
  EXPECT_EQ(Pixel(8, 6), Frame(7));
}

TEST_F(V4Test, GridCellFollowsIndexAndCountWritesKeepTheCell) {
  auto* im = Add<TvgMultipleImageVH4>(0, 0, 4, 4);
  im->Setv4ResName(u"skin\\grid.png");
  im->Setv4Index(15);
  EXPECT_EQ(im->v4xIndex(), 2);
  EXPECT_EQ(im->v4yIndex(), 1);
  EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(2, 1));
  im->Setv4xIndex(5);
  EXPECT_EQ(im->v4Index(), 18);
  EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(5, 1));
  im->Setv4yIndex(4);
  EXPECT_EQ(im->v4Index(), 57);
  EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(5, 4));
  im->Setv4xCount(20);  // the cell stays, the index follows
  EXPECT_EQ(im->v4xIndex(), 5);
  EXPECT_EQ(im->v4yIndex(), 4);
  EXPECT_EQ(im->v4Index(), 85);
  im->Setv4xCount(13);
  EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(5, 4));
  // Out of range, negative, or no counts to divide by: the cell stays.
  for (int bad : {65, -1, -14}) {
    im->Setv4Index(bad);
    EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(5, 4)) << bad;
  }
  im->Setv4Index(3);
  im->Setv4xCount(0);
  im->Setv4Index(7);
  im->Setv4yCount(0);
  EXPECT_EQ(im->Bitmap()->PixelAt(1, 1), Grid(3, 0));
}

TEST_F(V4Test, ProgressShowsTheFilledPartClamped) {
  auto* bar = Add<TvgProgress4>(0, 0, 100, 10);
  bar->SetValue(50);
  EXPECT_EQ(bar->Value(), 50);
  EXPECT_EQ(bar->Width(), 100) << "no picture: only the value is stored";
  bar->Setv4ResName(u"skin\\progress.png");
  EXPECT_EQ(bar->Width(), 20);
  struct Case {
    int value, full;  // columns that show the full frame
  } const cases[] = {{0, 0}, {50, 10}, {100, 20}, {5, 1}, {150, 20}, {-5, 0}};
  for (const Case& c : cases) {
    bar->SetValue(c.value);
    ASSERT_EQ(bar->Bitmap()->Width(), 20);
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(bar->Bitmap()->PixelAt(x, 5), x < c.full ? kFull : kEmpty) << c.value << " column " << x;
  }
}

TEST_F(V4Test, VolumeShowsTheLeftPartOfItsPicture) {
  auto* v = Add<Tvgvol>(0, 0, 100, 8);
  v->SetVol(4000);
  EXPECT_EQ(v->Vol(), -1) << "no picture: nothing changes";
  v->Setv4ResName(u"skin\\vol.png");
  struct Case {
    int vol, width;
  } const cases[] = {{79, 0}, {80, 1}, {4000, 50}, {9000, 100}, {-500, 0}, {7999, 99}};
  for (const Case& c : cases) {
    v->SetVol(c.vol);
    EXPECT_EQ(v->Vol(), c.vol);
    if (c.width == 0) {
      EXPECT_EQ(v->Bitmap()->PixelAt(0, 0), 0u) << c.vol << ": cleared";
    } else {
      EXPECT_EQ(v->Bitmap()->Width(), c.width) << c.vol;
      EXPECT_EQ(v->Bitmap()->PixelAt(c.width - 1, 4), Opaque(std::uint32_t((c.width - 1) * 2) << 16 | 0x4080))
          << c.vol;
    }
  }
  v->SetVol(4000);
  Settle();
  EXPECT_NE(Pixel(49, 4), kWhite);
  EXPECT_EQ(Pixel(50, 4), kWhite);
}

TEST_F(V4Test, Assign2CopiesTheSetsOwnProperties) {
  auto* a = Add<TvgMultipleImageVH4>(0, 0, 4, 4);
  a->Setv4ResName(u"skin\\grid.png");
  a->Setv4xCount(13);
  a->Setv4Index(27);
  auto* b = Add<TvgMultipleImageVH4>(50, 50, 8, 8);
  b->Assign2(a);
  EXPECT_EQ(b->v4ResName(), a->v4ResName());
  EXPECT_EQ(b->v4xIndex(), 1);
  EXPECT_EQ(b->v4yIndex(), 2);
  EXPECT_EQ(b->Bitmap()->PixelAt(1, 1), Grid(1, 2));
  auto* v1 = Add<Tvgvol>(0, 0, 10, 10);
  v1->Setv4ResName(u"skin\\vol.png");
  v1->SetVol(4000);
  auto* v2 = Add<Tvgvol>(0, 0, 10, 10);
  v2->Assign2(v1);
  EXPECT_EQ(v2->Vol(), 4000);
  EXPECT_EQ(v2->Bitmap()->Width(), 50);
  // Another class's properties are not copied.
  auto* im = Add<TvgImage4>(0, 0, 10, 10);
  im->Assign2(a);
  EXPECT_TRUE(im->v4ResName().empty());
}
