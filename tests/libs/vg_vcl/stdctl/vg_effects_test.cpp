// Shadow and glow effects and the line shape: the shadow's blurred edge
// against the properties of a soft edge (half strength at the moved edge,
// falling monotonically, gone beyond the blur), the effects drawn under a
// shape in a scene, trigger-driven switching, and the line's pixels.
#include "vg_effects.h"

#include <cmath>

#include "lsan_fonts.h"
#include "stdctl_fixture.h"
#include "vg_bitmap.h"
#include "vg_line.h"
#include "vg_objects.h"

namespace {

class EffectsTest : public StdCtlTest {};

TEST(ShadowPixels, SoftEdgeOfAMovedBox) {
  // A 40 x 40 opaque box in the middle of a 100 x 100 picture.
  TvgBitmap b(100, 100);
  for (int y = 30; y < 70; ++y)
    for (int x = 30; x < 70; ++x) b.StartLine()[y * 100 + x] = 0xFFFF0000u;
  vgShadowPixels(b, 9, 4, 0, 0xFF000000u, 1.0f);
  auto alpha = [&](int x, int y) { return static_cast<int>(b.StartLine()[y * 100 + x] >> 24); };
  // Deep inside: full strength, black.
  EXPECT_EQ(alpha(54, 50), 255);
  EXPECT_EQ(b.StartLine()[50 * 100 + 54] & 0xFFFFFF, 0u);
  // The right edge moved to x = 74: about half strength there.
  EXPECT_NEAR((alpha(73, 50) + alpha(74, 50)) / 2, 128, 30);
  // Falling monotonically across the edge, and nothing beyond the blur.
  for (int x = 60; x < 90; ++x) EXPECT_GE(alpha(x, 50), alpha(x + 1, 50)) << x;
  EXPECT_EQ(alpha(74 + 10, 50), 0);
  EXPECT_EQ(alpha(30 + 4 - 10, 50), 0);
  // Symmetric about the moved box's middle (x = 53.5).
  for (int k = 0; k < 25; ++k) EXPECT_NEAR(alpha(54 + k, 50), alpha(53 - k, 50), 2) << k;
}

TEST(ShadowPixels, ColourAndOpacityArePremultiplied) {
  TvgBitmap b(10, 10);
  for (int i = 0; i < 100; ++i) b.StartLine()[i] = 0xFFFFFFFFu;
  vgShadowPixels(b, 0, 0, 0, 0xFF204080u, 0.5f);
  const std::uint32_t p = b.StartLine()[55];
  EXPECT_EQ(p >> 24, 128u);
  EXPECT_EQ((p >> 16) & 0xFF, 16u);
  EXPECT_EQ((p >> 8) & 0xFF, 32u);
  EXPECT_EQ(p & 0xFF, 64u);
}

TEST_F(EffectsTest, ShadowAndGlowDrawUnderTheShape) {
  auto* r = Add<TvgRectangle>(40, 40, 40, 40);
  r->Fill()->SetSolidColor(0xFFFF0000u);
  r->Stroke()->SetStyle(vgBrushNone);
  auto* shadow = new TvgShadowEffect(nullptr);
  shadow->SetDistance(6);
  shadow->SetDirection(0);
  r->AddObject(shadow);
  Settle();
  // The shape itself is unchanged; to its right the shadow darkens the white.
  EXPECT_EQ(Pixel(60, 60) & 0xFFFFFF, 0xFF0000u);
  const std::uint32_t right = Pixel(82, 60);
  EXPECT_LT(right & 0xFF, 0xF0u) << std::hex << right;
  EXPECT_EQ(Pixel(30, 60) & 0xFFFFFF, 0xFFFFFFu);  // the left side stays clear
  // Disabled, the shadow goes.
  shadow->SetEnabled(false);
  Settle();
  EXPECT_EQ(Pixel(82, 60) & 0xFFFFFF, 0xFFFFFFu);

  // A glow switched by the pointer: gold all round while hovered (the
  // shape covers 150..189 and 40..79; each probe is 2 pixels outside).
  auto* pic = Add<TvgRectangle>(150, 40, 40, 40);
  pic->Stroke()->SetStyle(vgBrushNone);
  auto* glow = new TvgGlowEffect(nullptr);
  glow->SetEnabled(false);
  glow->SetTrigger("IsMouseOver=true");
  pic->AddObject(glow);
  Settle();
  EXPECT_EQ(Pixel(148, 60) & 0xFFFFFF, 0xFFFFFFu);
  plat::headless::MouseMove(Win(), 170, 60);
  Settle();
  EXPECT_TRUE(glow->Enabled());
  for (auto [x, y] : {std::pair{148, 60}, std::pair{191, 60}, std::pair{170, 38}, std::pair{170, 81}}) {
    const std::uint32_t p = Pixel(x, y);
    EXPECT_LT(p & 0xFF, 0xE0u) << x << "," << y << " " << std::hex << p;  // less blue: gold over white
    EXPECT_GT((p >> 16) & 0xFF, 0xF0u);
  }
  plat::headless::MouseMove(Win(), 300, 200);
  Settle();
  EXPECT_FALSE(glow->Enabled());
}

TEST_F(EffectsTest, LineRunsAcrossItsObject) {
  auto* diag = Add<TvgLine>(10, 10, 40, 40);
  diag->Stroke()->SetSolidColor(0xFF0000FFu);
  diag->SetStrokeThickness(2);
  auto* top = Add<TvgLine>(10, 100, 60, 10);
  top->SetLineType(vgLineTop);
  top->Stroke()->SetSolidColor(0xFF000000u);
  Settle();
  EXPECT_LT((Pixel(30, 30) >> 16) & 0xFF, 0x40u);  // on the diagonal: blue
  EXPECT_EQ(Pixel(45, 15) & 0xFFFFFF, 0xFFFFFFu);  // off it: white
  EXPECT_LT(Pixel(40, 100) & 0xFF, 0x80u);         // the top edge
  EXPECT_EQ(Pixel(40, 105) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
