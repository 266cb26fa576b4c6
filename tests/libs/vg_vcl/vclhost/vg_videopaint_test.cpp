// The video picture objects and the link text on a headless form with the
// skin pictures of tests/fixtures/vg/v4pictures.py (back64.png: four
// quadrants in the first four frame colours). Pictures are probed on the
// window.
#include <gtest/gtest.h>

#include <algorithm>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_linktext.h"
#include "vg_videopaint.h"

using namespace v4test;

namespace {

constexpr const char16_t* kBack = u"skin\\back64.png";

class VideoPaintTest : public V4Test {
 protected:
  // The quadrant colours at the centres of the quadrants of a w x h
  // rectangle at (x, y).
  void ExpectQuadrants(int x, int y, int w, int h) {
    EXPECT_EQ(Pixel(x + w / 4, y + h / 4), Frame(0));
    EXPECT_EQ(Pixel(x + 3 * w / 4, y + h / 4), Frame(1));
    EXPECT_EQ(Pixel(x + w / 4, y + 3 * h / 4), Frame(2));
    EXPECT_EQ(Pixel(x + 3 * w / 4, y + 3 * h / 4), Frame(3));
  }
};

TEST_F(VideoPaintTest, Paint2StretchesTheBackPictureToItsSize) {
  auto* v = Add<TvgVideoPaint2>(0, 0, 320, 240);
  v->Stroke()->SetStyle(vgBrushNone);
  EXPECT_EQ(v->Bitmap()->Width(), 1);
  EXPECT_EQ(v->Bitmap()->Height(), 1);
  v->Setv4ResName(kBack);
  EXPECT_TRUE(v->HasInited);
  EXPECT_EQ(v->Bitmap()->Width(), 320);
  EXPECT_EQ(v->Bitmap()->Height(), 240);
  Settle();
  ExpectQuadrants(0, 0, 320, 240);
  // The quadrant edges land where the stretch puts them (5 x).
  EXPECT_EQ(Pixel(150, 10), Frame(0));
  EXPECT_EQ(Pixel(170, 10), Frame(1));
  EXPECT_EQ(Pixel(10, 110), Frame(0));
  EXPECT_EQ(Pixel(10, 130), Frame(2));
}

TEST_F(VideoPaintTest, Paint2KeepsVideoOnResizeAndDrawsAtItsOpacity) {
  auto* v = Add<TvgVideoPaint2>(10, 10, 64, 48);
  v->Stroke()->SetStyle(vgBrushNone);
  v->Setv4ResName(kBack);
  // A video frame drawn into the bitmap survives a resize under ptVideo.
  v->SetPaintType(ptVideo);
  v->Bitmap()->Clear(Frame(5));
  v->Bitmap()->BitmapChanged();
  v->SetBounds(10, 10, 128, 96);
  v->Resize();
  EXPECT_EQ(v->Bitmap()->Width(), 64) << "the video frame stays";
  Settle();
  EXPECT_EQ(Pixel(20, 20), Frame(5));
  EXPECT_EQ(Pixel(100, 80), kWhite) << "the bitmap at its own size, the rest the object's fill";
  // Back to ptBack: the picture again, at the new size.
  v->SetPaintType(ptBack);
  EXPECT_EQ(v->Bitmap()->Width(), 128);
  Settle();
  ExpectQuadrants(10, 10, 128, 96);
  // Half opacity over the white fill.
  v->SetOpacity(0.5f);
  Settle();
  const std::uint32_t p = Pixel(10 + 32, 10 + 24);  // Frame(0): red
  EXPECT_NEAR(int(p >> 16 & 0xFF), 255, 2);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 128, 3);
  // A missing picture changes nothing; a name kept for later.
  auto* none = Add<TvgVideoPaint2>(200, 10, 50, 50);
  none->Setv4ResName(u"skin\\no_such.png");
  EXPECT_FALSE(none->HasInited);
  EXPECT_EQ(none->Bitmap()->Width(), 1);
}

TEST_F(VideoPaintTest, PaintShowsTheBackPictureInItsViewOnceTheViewExists) {
  auto* v = Add<TvgVideoPaint>(20, 30, 164, 104);
  v->SetName("video");
  v->Setv4ResName(kBack);
  EXPECT_FALSE(v->HasInited) << "no view yet";
  EXPECT_EQ(v->PaintType(), ptBack);
  v->Resize();
  ASSERT_NE(v->Obj(), nullptr);
  EXPECT_TRUE(v->HasInited);
  EXPECT_TRUE(v->Obj()->Stretch());
  EXPECT_EQ(v->Obj()->Picture().Width, 64);
  Settle();
  // The view lies inside the padding of 2 and stretches the picture.
  ExpectQuadrants(22, 32, 160, 100);
  // Video replaces the picture; a resize keeps it under ptVideo.
  v->SetPaintType(ptVideo);
  plat::Bitmap32 frame;
  ASSERT_TRUE(frame.Resize(8, 8));
  std::fill(frame.Pixels.begin(), frame.Pixels.end(), Frame(4));
  v->Obj()->SetPicture(frame);
  v->Resize();
  EXPECT_EQ(v->Obj()->Picture().Width, 8);
  v->SetPaintType(ptBack);
  EXPECT_EQ(v->Obj()->Picture().Width, 64);
}

TEST_F(VideoPaintTest, DesignModeDrawsTheBackPictureOrTheFrameAndMakesNoView) {
  TRecordingScene design;
  design.design = true;
  auto canvas = vgCreateBufferedCanvas(200, 60);
  design.canvas = canvas.get();
  TvgVisualObject top(nullptr);
  top.SetBounds(0, 0, 200, 60);
  top.BindScene(&design);
  design.root = &top;
  auto* with = new TvgVideoPaint(nullptr);
  auto* without = new TvgVideoPaint(nullptr);
  top.AddObject(with);
  top.AddObject(without);
  with->SetBounds(0, 0, 80, 60);
  without->SetBounds(100, 0, 80, 60);
  with->SetName("with");
  without->SetName("without");
  with->Setv4ResName(kBack);
  without->Setv4ResName(u"skin\\no_such.png");
  top.Resize();
  EXPECT_EQ(with->Obj(), nullptr);
  EXPECT_FALSE(with->HasInited);
  ASSERT_TRUE(canvas->BeginScene());
  canvas->Clear(0);
  design.updates = {{0, 0, 200, 60}};
  top.PaintChildren();
  canvas->EndScene();
  const auto px = [&](int x, int y) { return canvas->BufferBits()[y * 200 + x]; };
  EXPECT_EQ(px(20, 15), Frame(0));
  EXPECT_EQ(px(60, 45), Frame(3));
  EXPECT_EQ(px(140, 30), 0xFFFFFFFFu) << "only the rectangle";
  int frame = 0;
  for (int x = 100; x < 180; ++x) frame += px(x, 0) == 0xFFABC3DCu;
  EXPECT_GT(frame, 10) << "the design frame";
  design.canvas = nullptr;
}

TEST_F(VideoPaintTest, LinkTextSwapsItsColoursOnHover) {
  auto* l = Add<TvgLinkText>(20, 20, 120, 24);
  l->SetText(u"查看资料");
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF2786E4u);
  EXPECT_EQ(l->v4HotColor(), "#FF1670eb");
  EXPECT_EQ(l->Font()->Family(), "宋体");
  EXPECT_EQ(l->Font()->Size(), 12);
  Settle();
  plat::headless::MouseMove(Win(), 60, 30);
  Settle();
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF1670EBu);
  EXPECT_EQ(l->Font()->Style(), vgFontUnderline);
  plat::headless::MouseMove(Win(), 300, 200);
  Settle();
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF2786E4u);
  EXPECT_EQ(l->Font()->Style(), vgFontRegular);
  // v4Color shows at once; v4HotColor waits for the next hover.
  l->Setv4Color("#FF102030");
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF102030u);
  l->Setv4HotColor("#FF405060");
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF102030u);
  plat::headless::MouseMove(Win(), 60, 30);
  Settle();
  EXPECT_EQ(l->Fill()->SolidColor(), 0xFF405060u);
  // Assign2 copies both colours from another link text only.
  auto* copy = Add<TvgLinkText>(20, 60, 120, 24);
  copy->Assign2(l);
  EXPECT_EQ(copy->v4Color(), "#FF102030");
  EXPECT_EQ(copy->v4HotColor(), "#FF405060");
  EXPECT_EQ(copy->Fill()->SolidColor(), 0xFF102030u);
}

TEST_F(VideoPaintTest, RegisteredAndReadFromObjectText) {
  std::vector<std::string> image, std4;
  for (const auto& [cat, cls] : vgSceneClassList()) {
    if (cat == "v4Image") image.emplace_back(cls->Name());
    if (cat == "v4Std") std4.emplace_back(cls->Name());
  }
  // Newest first: the three of this unit lead their category.
  ASSERT_GE(image.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(image.begin(), image.begin() + 3)),
            (std::vector<std::string>{"TvgImage32", "TvgVideoPaint2", "TvgVideoPaint"}));
  EXPECT_NE(std::find(std4.begin(), std4.end(), "TvgLinkText"), std4.end());
  auto* holder = Add<TvgVisualObject>(0, 0, 300, 200);
  ASSERT_TRUE(holder->LoadFromText("object holder: TvgVisualObject\n"
                                   "  object link: TvgLinkText\n    v4Color = '#FF00FF00'\n  end\n"
                                   "  object video: TvgVideoPaint2\n    Width = 64\n    Height = 48\n"
                                   "    v4ResName = 'skin\\back64.png'\n  end\nend\n")
                  .Ok());
  auto* link = dynamic_cast<TvgLinkText*>(holder->FindChildObj("link"));
  auto* video = dynamic_cast<TvgVideoPaint2*>(holder->FindChildObj("video"));
  ASSERT_NE(link, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(link->Fill()->SolidColor(), 0xFF00FF00u);
  EXPECT_TRUE(video->HasInited);
}

}  // namespace
