// The table's drawing kit on the headless window backend and the virtual
// clock: buttons and their states, the mouse dispatch among layers, the
// drag band, digit numbers, moving pictures, texts with opacity, the frame
// stretch, the window shape (checked against an independent Python reading
// of the same picture file), the 5 ms timer and the skinned base form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "prim_test_util.h"
#include "text.h"
#include "uMMTimer.h"
#include "ud2Base.h"
#include "ud2Func.h"
#include "ud2Layers.h"
#include "ufrmbaseForm.h"
#include "window.h"
#include "window_impl.h"

using plat::MouseButton;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// one colour per frame of a strip
constexpr std::uint32_t kFrameColours[12] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000,
                                             0xFF500000, 0xFF600000, 0xFF700000, 0xFF800000,
                                             0xFF900000, 0xFFA00000, 0xFFB00000, 0xFFC00000};

// A 32-bit BMP (bottom-up, alpha kept) of the picture.
void WriteBmp32(const std::string& path, const plat::Bitmap32& pic) {
  std::string d;
  const auto u16 = [&](unsigned v) { d += char(v & 0xFF), d += char((v >> 8) & 0xFF); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const std::uint32_t size = 54 + 4u * pic.Width * pic.Height;
  d += "BM";
  u32(size), u32(0), u32(54);
  u32(40), u32(pic.Width), u32(pic.Height), u16(1), u16(32), u32(0), u32(size - 54), u32(2835), u32(2835), u32(0),
      u32(0);
  for (int y = pic.Height - 1; y >= 0; --y)
    for (int x = 0; x < pic.Width; ++x) u32(pic.Row(y)[x]);
  std::ofstream(path, std::ios::binary) << d;
}

plat::Bitmap32 Strip(int frames, int fw, int fh) {
  plat::Bitmap32 b;
  EXPECT_TRUE(b.Resize(frames * fw, fh));
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < frames * fw; ++x) b.Row(y)[x] = kFrameColours[x / fw];
  return b;
}

class D2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    ASSERT_EQ(plat::ActiveUiBackend(), plat::UiBackend::Headless);
    plat::SetupFonts();
    form = std::make_unique<plat::Form>();
    form->SetBounds(100, 100, 300, 200);
    m = std::make_unique<TD2_Manager>();
    m->SetParent(form.get());
    m->SetBounds(0, 0, 300, 200);
    ASSERT_TRUE(m->Bitmap().SetSize(300, 200));
    m->Bitmap().Clear(kWhite);
    form->Show();
  }
  void TearDown() override {
    m.reset();
    form.reset();
  }
  std::string StripFile(const std::string& name, int frames, int fw = 10, int fh = 8) {
    const std::string p = dir / name;
    WriteBmp32(p, Strip(frames, fw, fh));
    return p;
  }
  std::uint32_t Probe(int x, int y) {
    form->GetWindow().Update();
    return form->GetWindow().Surface().Row(y)[x];
  }
  plat::Window& W() { return form->GetWindow(); }

  primtest::TempDir dir;
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TD2_Manager> m;
};

}  // namespace

// A strip of three frames has no disabled picture: the disabled button
// vanishes; a strip of four shows its fourth frame.
TEST_F(D2Test, DisabledButtonShowsItsFourthFrameOrNothing) {
  struct Case {
    int frames;
    std::uint32_t disabled;
  } cases[] = {{3, kWhite}, {4, kFrameColours[3]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    TD2_Button* b = m->Add<TD2_Button>();
    b->SetLeftTop(20, 50);
    b->LoadStrip(StripFile("b.bmp", c.frames), c.frames);
    ASSERT_TRUE(b->Loaded);
    EXPECT_EQ(b->Width(), 10);
    EXPECT_EQ(b->Height(), 8);
    EXPECT_EQ(Probe(25, 54), kFrameColours[0]);
    b->SetEnabled(false);
    EXPECT_EQ(b->State(), TD2_Button::bsDisabled);
    EXPECT_EQ(Probe(25, 54), c.disabled);
    b->SetEnabled(true);
    EXPECT_EQ(Probe(25, 54), kFrameColours[0]);
    m->Delete(b);
  }
}

TEST_F(D2Test, MissingStripLeavesTheButtonUnloadedAndDead) {
  TD2_Button* b = m->Add<TD2_Button>();
  b->SetLocation({20, 50, 40, 60});
  b->LoadStrip(dir / "none.bmp", 3);
  int clicks = 0;
  b->OnClick = [&](TD2_Base*) { ++clicks; };
  EXPECT_FALSE(b->Loaded);
  plat::headless::MouseDown(W(), MouseButton::Left, 25, 55);
  plat::headless::MouseUp(W(), MouseButton::Left, 25, 55);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Probe(25, 55), kWhite);
}

// Hover, press and click; a press dragged out and released outside does
// not click and leaves the button normal.
TEST_F(D2Test, ButtonClicksOnlyWhenReleasedOnItself) {
  TD2_Button* b = m->Add<TD2_Button>();
  b->SetLeftTop(20, 50);
  b->LoadStrip(StripFile("b.bmp", 3), 3);
  int clicks = 0;
  b->OnClick = [&](TD2_Base* s) {
    EXPECT_EQ(s, b);
    ++clicks;
  };
  plat::headless::MouseMove(W(), 25, 54);
  EXPECT_EQ(b->State(), TD2_Button::bsHover);
  EXPECT_EQ(Probe(25, 54), kFrameColours[1]);
  plat::headless::MouseDown(W(), MouseButton::Left, 25, 54);
  EXPECT_EQ(b->State(), TD2_Button::bsPressed);
  EXPECT_EQ(Probe(25, 54), kFrameColours[2]);
  plat::headless::MouseMove(W(), 150, 150);
  EXPECT_EQ(b->State(), TD2_Button::bsPressed);
  plat::headless::MouseUp(W(), MouseButton::Left, 150, 150);
  EXPECT_EQ(b->State(), TD2_Button::bsNormal);
  EXPECT_EQ(clicks, 0);

  plat::headless::Click(W(), 25, 54);
  EXPECT_EQ(clicks, 1);
  // the right button never presses
  plat::headless::MouseDown(W(), MouseButton::Right, 25, 54);
  plat::headless::MouseUp(W(), MouseButton::Right, 25, 54);
  EXPECT_EQ(clicks, 1);
}

TEST_F(D2Test, PressReachesOnlyTheUpperOfTwoOverlappingButtons) {
  const std::string f = StripFile("b.bmp", 3);
  TD2_Button* lower = m->Add<TD2_Button>();
  lower->SetLeftTop(20, 50);
  lower->LoadStrip(f, 3);
  TD2_Button* upper = m->Add<TD2_Button>();
  upper->SetLeftTop(24, 52);
  upper->LoadStrip(f, 3);
  // a picture under both hears the press only when no button took it
  TD2_Image* under = m->Add<TD2_Image>();
  under->SetLocation({0, 40, 100, 100});
  under->SendToBack();
  int imagePresses = 0;
  under->OnImageMouseDown = [&](TD2_Base*, MouseButton, unsigned, int, int) { ++imagePresses; };
  int lowerClicks = 0, upperClicks = 0;
  lower->OnClick = [&](TD2_Base*) { ++lowerClicks; };
  upper->OnClick = [&](TD2_Base*) { ++upperClicks; };
  plat::headless::MouseDown(W(), MouseButton::Left, 26, 55);
  EXPECT_EQ(upper->State(), TD2_Button::bsPressed);
  EXPECT_NE(lower->State(), TD2_Button::bsPressed);
  EXPECT_EQ(imagePresses, 0);
  plat::headless::MouseUp(W(), MouseButton::Left, 26, 55);
  EXPECT_EQ(upperClicks, 1);
  EXPECT_EQ(lowerClicks, 0);
  plat::headless::MouseDown(W(), MouseButton::Left, 80, 80);
  EXPECT_EQ(imagePresses, 1);
}

// A press in the top band left of the title buttons moves the window; one
// within the rightmost 100 pixels does not.
TEST_F(D2Test, TopBandDragsTheWindow) {
  struct Case {
    int x, y;
    bool moves;
  } cases[] = {{10, 20, true}, {300 - 20, 20, false}, {10, 35, false}, {199, 29, true}, {200, 29, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    form->SetBounds(100, 100, 300, 200);
    plat::headless::MouseDown(W(), MouseButton::Left, c.x, c.y);
    plat::headless::MouseMove(W(), c.x + 50, c.y + 40);
    plat::headless::MouseUp(W(), MouseButton::Left, c.x + 50, c.y + 40);
    const plat::Rect b = W().Bounds();
    EXPECT_EQ(b.Left, c.moves ? 150 : 100);
    EXPECT_EQ(b.Top, c.moves ? 140 : 100);
    EXPECT_EQ(b.Width(), 300);
  }
}

TEST(D2NumGlyphs, RoundedGroupsWithSigns) {
  constexpr int T = Td2_Num::kTenThousand, H = Td2_Num::kHundredMillion;
  struct Case {
    double v;
    std::vector<int> g;
  } cases[] = {
      {0, {0}},
      {5000, {5, 0, 0, 0}},
      {12345, {1, T, 2, 3, 4, 5}},
      {10000, {1, T, 0}},
      {123456789, {1, H, 2, 3, 4, 5, T, 6, 7, 8, 9}},
      {100000000, {1, H, 0}},
      {100000001, {1, H, 1}},
      {9999.4, {9, 9, 9, 9}},
      {9999.6, {1, T, 0}},
      {199999999.6, {2, H, 0}},
      {99999999.5, {1, H, 0}},  // half to even: 100000000
      {1234567890123.0, {1, 2, 3, 4, 5, H, 6, 7, 8, 9, T, 1, 2, 3}},
      {-12345, {1, T, 2, 3, 4, 5}},  // no picture for the sign
  };
  for (const Case& c : cases) EXPECT_EQ(Td2_Num::Glyphs(c.v), c.g) << c.v;
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     1e300})
    EXPECT_TRUE(Td2_Num::Glyphs(bad).empty()) << bad;
}

// The digits are painted rounded, one frame width apart; a value that is
// no number keeps the picture.
TEST_F(D2Test, MoneyDigitsPaintRoundedAndKeepTheirPictureOnNaN) {
  Td2_Num* n = m->Add<Td2_Num>();
  n->SetLeftTop(10, 60);
  n->LoadDigits(StripFile("num.bmp", 12, 10, 8));
  ASSERT_TRUE(n->DigitsLoaded());
  n->SetValue(9999.6);
  EXPECT_EQ(n->Width(), 50);  // "10000"
  const auto glyphAt = [&](int i) { return Probe(10 + i * 10 + 5, 64); };
  EXPECT_EQ(glyphAt(0), kFrameColours[1]);
  EXPECT_EQ(glyphAt(1), kFrameColours[Td2_Num::kTenThousand]);
  EXPECT_EQ(glyphAt(2), kFrameColours[0]);
  EXPECT_EQ(glyphAt(3), kWhite);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    n->SetValue(bad);
    EXPECT_EQ(n->Value(), 9999.6);
    EXPECT_EQ(glyphAt(1), kFrameColours[Td2_Num::kTenThousand]);
  }
  // right aligned: the glyphs end at the layer's left
  n->SetLeftTop(60, 60);
  n->Align = 1;
  n->SetValue(12);
  EXPECT_EQ(Probe(60 - 20 + 5, 64), kFrameColours[1]);
  EXPECT_EQ(Probe(60 - 10 + 5, 64), kFrameColours[2]);
  EXPECT_EQ(Probe(65, 64), kWhite);
  EXPECT_EQ(Probe(15, 64), kWhite);  // the old picture is gone
}

TEST_F(D2Test, CountDigitsOverlapByFourPixels) {
  Td2_10Num* n = m->Add<Td2_10Num>();
  n->SetLeftTop(10, 60);
  n->LoadDigits(StripFile("d.bmp", 10, 10, 8));
  n->SetValue(305);
  EXPECT_EQ(n->Width(), 30);
  EXPECT_EQ(Probe(10 + 0 * 6 + 1, 64), kFrameColours[3]);
  EXPECT_EQ(Probe(10 + 1 * 6 + 5, 64), kFrameColours[0]);
  EXPECT_EQ(Probe(10 + 2 * 6 + 9, 64), kFrameColours[5]);
  // a second load is ignored; a negative value draws its digits only
  n->LoadDigits(StripFile("d2.bmp", 10, 20, 8));
  n->SetValue(-7);
  EXPECT_EQ(n->Width(), 10);
  EXPECT_EQ(Probe(15, 64), kFrameColours[7]);
}

// The 5 ms tick runs every layer's Tick; a stall is followed by one tick,
// not by the ones it missed.
TEST_F(D2Test, FiveMsTickNeitherQueuesNorCatchesUp) {
  struct Counter : TD2_Base {
    using TD2_Base::TD2_Base;
    int ticks = 0;
    void Tick() override { ++ticks; }
  };
  Counter* c = m->Add<Counter>();
  auto& loop = plat::GuiManualLoop();
  const std::uint64_t t0 = m->TickCount();
  loop.RunFor(50);
  EXPECT_EQ(m->TickCount() - t0, 10u);
  EXPECT_EQ(c->ticks, 10);
  // the program held the loop for 100 ms
  plat::AdvanceVirtualClock(100);
  loop.ProcessPending();
  EXPECT_EQ(c->ticks, 11);
  loop.ProcessPending();
  EXPECT_EQ(c->ticks, 11);
  loop.RunFor(5);
  EXPECT_EQ(c->ticks, 12);
  // a tick that itself takes 100 ms
  bool stalled = false;
  struct Staller : TD2_Base {
    using TD2_Base::TD2_Base;
    bool* once = nullptr;
    void Tick() override {
      if (!*once) *once = true, plat::AdvanceVirtualClock(100);
    }
  };
  m->Add<Staller>()->once = &stalled;
  loop.RunFor(5);
  EXPECT_EQ(c->ticks, 13);
  loop.ProcessPending();
  EXPECT_EQ(c->ticks, 13);
  loop.RunFor(5);
  EXPECT_EQ(c->ticks, 14);
}

// A picture drawn past its location is erased whole when it moves, and a
// repaint asks only the pictures it touches while a picture above the
// changed one still shows on top of it.
TEST_F(D2Test, PicturesRepaintWhereTheyPaintAndInTheirOrder) {
  constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;
  struct Counted : TD2_Image {
    using TD2_Image::TD2_Image;
    int paints = 0;
    void Paint(TD2_Canvas& c) override {
      ++paints;
      TD2_Image::Paint(c);
    }
  };
  const auto make = [&](std::uint32_t colour, int x, int y, int side) {
    Counted* l = m->Add<Counted>();
    EXPECT_TRUE(l->Bitmap().SetSize(side, side));
    l->Bitmap().Clear(colour);
    l->SetLocation({double(x), double(y), double(x + side), double(y + side)});
    return l;
  };
  // 20 x 20 pixels on a 10 x 10 location
  Counted* wide = make(kRed, 10, 10, 10);
  ASSERT_TRUE(wide->Bitmap().SetSize(20, 20));
  wide->Bitmap().Clear(kRed);
  wide->Changed();
  EXPECT_EQ(Probe(25, 25), kRed);
  wide->SetLeftTop(200, 100);
  EXPECT_EQ(Probe(25, 25), kWhite);
  EXPECT_EQ(Probe(215, 115), kRed);

  Counted* low = make(kBlue, 50, 50, 20);
  Counted* high = make(kGreen, 60, 60, 20);
  Counted* far = make(kBlue, 150, 20, 20);
  Probe(0, 0);
  wide->paints = low->paints = high->paints = far->paints = 0;
  ASSERT_TRUE(low->Bitmap().SetSize(20, 20));
  low->Bitmap().Clear(kRed);
  low->Changed();
  EXPECT_EQ(Probe(55, 55), kRed);
  EXPECT_EQ(Probe(65, 65), kGreen);  // the upper picture stays on top
  EXPECT_EQ(low->paints, 1);
  EXPECT_EQ(high->paints, 1);
  EXPECT_EQ(far->paints, 0);
  EXPECT_EQ(wide->paints, 0);
  // hidden and shown again: gone, then back in its place in the order
  high->SetVisible(false);
  EXPECT_EQ(Probe(65, 65), kRed);
  high->SetVisible(true);
  EXPECT_EQ(Probe(65, 65), kGreen);
}

// The kept frame: pictures dropped on top are drawn over it, everything
// else composed again. After any mix of drops, changes, moves, hiding,
// deleting and reordering of translucent pictures, with paints in
// between, the window shows every visible picture blended in order.
TEST_F(D2Test, KeptFrameShowsEveryPictureBlendedInOrder) {
  std::mt19937 rng(11);
  std::vector<TD2_Image*> layers;
  const auto paint = [&](TD2_Image* l) {
    const int w = 4 + int(rng() % 40), h = 4 + int(rng() % 30);
    ASSERT_TRUE(l->Bitmap().SetSize(w, h));
    const std::uint32_t alphas[] = {0x00, 0x40, 0x80, 0xFF};
    for (auto& px : l->Bitmap().Pixels) px = (alphas[rng() % 4] << 24) | (rng() & 0xFFFFFFu);
    l->FitToBitmap();
  };
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    for (int step = 0; step < 30; ++step) {
      const int op = layers.empty() ? 0 : int(rng() % 9);
      TD2_Image* l = layers.empty() ? nullptr : layers[rng() % layers.size()];
      switch (op) {
        case 0:
        case 1: {  // a new picture on top, as a chip is dropped
          TD2_Image* n = m->Add<TD2_Image>();
          n->SetLeftTop(int(rng() % 290) - 10, int(rng() % 190) - 10);
          paint(n);
          layers.push_back(n);
          break;
        }
        case 2:
          paint(l);
          break;
        case 3:
          l->SetLeftTop(int(rng() % 290) - 10, int(rng() % 190) - 10);
          break;
        case 4:
          l->SetVisible(!l->Visible());
          break;
        case 5:
          m->Delete(l);
          layers.erase(std::find(layers.begin(), layers.end(), l));
          break;
        case 6:
        case 7:
          if (rng() % 2) l->BringToFront();
          else l->SendToBack();
          break;
        default:
          Probe(0, 0);
      }
    }
    Probe(0, 0);
    // every visible picture blended in collection order over the white one
    plat::Bitmap32 want = m->Bitmap();
    for (int i = 0; i < m->LayerCount(); ++i) {
      auto* l = static_cast<TD2_Image*>(m->Layer(i));
      if (!l->Visible()) continue;
      const plat::TBitmap32& b = l->Bitmap();
      plat::StretchDraw(want, {0, 0, 300, 200}, {l->Left(), l->Top(), l->Left() + b.Width, l->Top() + b.Height}, b,
                        b.BoundsRect(), plat::DrawSettings::Of(b));
    }
    ASSERT_EQ(want.Pixels, W().Surface().Pixels);
  }
}

TEST(D2Timer, SettingsAndRestart) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  int fired = 0;
  int owner = 0;
  TMMTimer t(&owner);
  t.OnTimer = [&](void* sender) {
    EXPECT_EQ(sender, &owner);
    ++fired;
  };
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.Interval(), 1000u);
  t.SetInterval(5);
  ASSERT_TRUE(t.SetActive(true));
  plat::GuiManualLoop().RunFor(20);
  EXPECT_EQ(fired, 4);
  EXPECT_FALSE(t.SetResolution(0));
  EXPECT_FALSE(t.SetResolution(256));
  EXPECT_TRUE(t.SetResolution(255));
  EXPECT_EQ(t.Resolution(), 255u);
  t.SetInterval(10);
  plat::GuiManualLoop().RunFor(20);
  EXPECT_EQ(fired, 6);
  t.SetActive(false);
  plat::GuiManualLoop().RunFor(50);
  EXPECT_EQ(fired, 6);
}

// A moving picture walks its points on the tick, each held for its delay,
// and rests on the last one with its opacity.
TEST_F(D2Test, PathPictureWalksItsPointsAndRestsOnTheLast) {
  TD2_PathImage* p = m->Add<TD2_PathImage>();
  ASSERT_TRUE(p->Loaded);
  plat::Bitmap32 black;
  ASSERT_TRUE(black.Resize(6, 6));
  for (auto& px : black.Pixels) px = 0xFF000000u;
  static_cast<plat::Bitmap32&>(p->Bitmap()) = black;
  p->FitToBitmap();
  p->Path.Add({10, 60, 20, 255, 0, 0});
  p->Path.Add({50, 60, 20, 255, 0, 0});
  p->Path.Add({90, 60, 20, 128, 0, 0});
  p->StartPath();
  EXPECT_EQ(Probe(12, 62), 0xFF000000u);
  auto& loop = plat::GuiManualLoop();
  int seenSecond = 0;
  for (int i = 0; i < 40 && p->Running; ++i) {
    loop.RunFor(5);
    if (p->Running && p->Index == 1) ++seenSecond;
  }
  EXPECT_FALSE(p->Running);
  EXPECT_GE(seenSecond, 3);  // held about 20 ms
  EXPECT_EQ(p->Left(), 90);
  const std::uint32_t c = Probe(92, 62);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 127, 2);  // half over white
  EXPECT_EQ(Probe(52, 62), kWhite);
  // looping starts over
  int clicks = 0;
  p->OnClick = [&](TD2_Base*) { ++clicks; };
  p->Loop = true;
  p->StartPath();
  loop.RunFor(200);
  EXPECT_TRUE(p->Running);
  plat::headless::MouseDown(W(), MouseButton::Left, p->Left() + 1, p->Top() + 1);
  plat::headless::MouseUp(W(), MouseButton::Left, 250, 190);
  EXPECT_EQ(clicks, 1);
}

// Layers sharing one picture all show it; drawing on one layer's bitmap
// makes that layer's copy its own and leaves the picture and the others.
TEST_F(D2Test, SharedPictureShowsOnEveryLayerAndAWriteStaysOnItsLayer) {
  constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
  auto face = std::make_shared<plat::TBitmap32>();
  ASSERT_TRUE(face->SetSize(8, 8));
  face->Clear(kRed);
  face->SetDrawMode(plat::DrawMode::Blend);
  face->SetMasterAlpha(128);
  std::vector<TD2_Image*> layers;
  for (int i = 0; i < 3; ++i) {
    TD2_Image* l = m->Add<TD2_Image>();
    l->SetLeftTop(20 + 30 * i, 40);
    l->SharePicture(face);
    l->FitToBitmap();
    layers.push_back(l);
  }
  for (TD2_Image* l : layers) {
    EXPECT_EQ(l->Width(), 8);
    EXPECT_EQ(&l->Picture(), face.get());
    const std::uint32_t c = Probe(l->Left() + 4, l->Top() + 4);  // red at half over white
    EXPECT_EQ(c >> 16 & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 127, 2);
  }
  // one layer drawn on: its own picture, opaque blue; the others still red
  layers[1]->Bitmap().Clear(kBlue);
  layers[1]->Bitmap().SetMasterAlpha(255);
  layers[1]->Changed();
  EXPECT_EQ(Probe(layers[1]->Left() + 4, 44), kBlue);
  EXPECT_EQ(face->PixelS(0, 0), kRed);
  EXPECT_EQ(face->MasterAlpha(), 128);
  EXPECT_EQ(Probe(layers[0]->Left() + 4, 44) & 0xFF, Probe(layers[2]->Left() + 4, 44) & 0xFF);
  EXPECT_NEAR(static_cast<int>(Probe(layers[2]->Left() + 4, 44) & 0xFF), 127, 2);
  // a shared picture outlives layers that are gone
  m->Delete(layers[0]);
  EXPECT_EQ(Probe(24, 44), kWhite);
  EXPECT_EQ(face.use_count(), 2);
}

// Large text takes the label's opacity; small text is drawn solid.
TEST_F(D2Test, LargeLabelTextIsDrawnAtItsOpacity) {
  const auto darkest = [&](int x0, int y0, int x1, int y1) {
    form->GetWindow().Update();
    int d = 255;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) d = std::min(d, int(W().Surface().Row(y)[x] & 0xFF));
    return d;
  };
  struct Case {
    int size, opacity;
    int lo, hi;
  } cases[] = {{20, 255, 0, 20}, {20, 128, 110, 140}, {10, 128, 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.opacity));
    TD2_Lable2* l = m->Add<TD2_Lable2>();
    l->SetLocation({10, 40, 200, 80});
    l->Font.Size = c.size;
    l->Opacity = c.opacity;
    l->SetCaption(plat::ToAnsi(u"国国"));
    const int d = darkest(10, 40, 200, 80);
    EXPECT_GE(d, c.lo);
    EXPECT_LE(d, c.hi);
    m->Delete(l);
    EXPECT_EQ(darkest(10, 40, 200, 80), 255);
  }
}

// A label repaints only where its text lies: a change elsewhere leaves it
// alone. Its text follows a longer caption, a larger font, a new opacity
// and a move, with nothing left where it was.
TEST_F(D2Test, LabelRepaintsWhereItsTextLiesAndFollowsItsChanges) {
  struct Counted : TD2_Lable2 {
    using TD2_Lable2::TD2_Lable2;
    int paints = 0;
    void Paint(TD2_Canvas& c) override {
      ++paints;
      TD2_Lable2::Paint(c);
    }
  };
  // the dark columns' span and the darkest value in a band of rows
  const auto ink = [&](int y0, int y1, int& first, int& last) {
    form->GetWindow().Update();
    first = -1, last = -1;
    int d = 255;
    for (int x = 0; x < 300; ++x)
      for (int y = y0; y < y1; ++y) {
        const int v = int(W().Surface().Row(y)[x] & 0xFF);
        d = std::min(d, v);
        if (v < 200) {
          if (first < 0) first = x;
          last = x;
        }
      }
    return d;
  };
  Counted* l = m->Add<Counted>();
  l->SetLocation({10, 40, 290, 80});
  l->Font.Size = 20;
  l->SetCaption("W");
  TD2_Image* other = m->Add<TD2_Image>();
  ASSERT_TRUE(other->Bitmap().SetSize(10, 10));
  other->Bitmap().Clear(0xFF00FF00u);
  other->SetLocation({200, 150, 210, 160});
  int f = 0, last = 0;
  ink(40, 80, f, last);
  const int one = last - f;
  l->paints = 0;
  other->SetLeftTop(250, 150);
  form->GetWindow().Update();
  EXPECT_EQ(l->paints, 0);
  // longer: the whole text shows
  l->SetCaption("WWWWWWWW");
  ink(40, 80, f, last);
  EXPECT_GE(last - f, 7 * one);
  // a larger font, then an opacity: the text redrawn each time
  l->Font.Size = 28;
  l->Changed();
  int f2 = 0, last2 = 0;
  const int full = ink(30, 90, f2, last2);
  EXPECT_GT(last2 - f2, last - f);
  l->Opacity = 100;
  l->Changed();
  const int faint = ink(30, 90, f2, last2);
  EXPECT_GT(faint, full + 80);
  // moved down: nothing left above
  l->SetLeftTop(10, 120);
  EXPECT_EQ(ink(30, 90, f2, last2), 255);
  EXPECT_LT(ink(110, 180, f2, last2), 255);
}

TEST_F(D2Test, LabelAlignsItsText) {
  // the leftmost and rightmost dark columns of each alignment
  const auto ink = [&](int& first, int& last) {
    form->GetWindow().Update();
    first = -1, last = -1;
    for (int x = 0; x < 300; ++x)
      for (int y = 40; y < 80; ++y)
        if ((W().Surface().Row(y)[x] & 0xFF) < 128) {
          if (first < 0) first = x;
          last = x;
        }
  };
  TD2_Lable* l = m->Add<TD2_Lable>();
  l->SetLocation({50, 40, 250, 80});
  l->SetCaption("WWW");
  int f0, l0, f1, l1, f2, l2;
  ink(f0, l0);
  l->Align = TD2_Lable::laRight;
  l->Changed();
  ink(f1, l1);
  l->Align = TD2_Lable::laCenter;
  l->Changed();
  ink(f2, l2);
  EXPECT_GE(f0, 50);
  EXPECT_LE(f0, 53);
  EXPECT_GE(l1, 246);
  EXPECT_LT(l1, 250);
  EXPECT_NEAR((f2 + l2) / 2.0, 150, 3);
}

// A label's text is laid out once and kept: after any change of caption,
// font, colour, width or opacity it shows exactly what a label made with
// the final settings shows, and solid text exactly what the text drawn in
// place shows.
TEST_F(D2Test, KeptLabelTextFollowsEveryChange) {
  struct Look {
    AnsiString caption = "W国";
    int size = 20;
    bool bold = false;
    std::uint32_t color = 0x0000FF;
    double right = 290;
    int align = TD2_Lable::laCenter;
    int opacity = 255;
  };
  const auto make = [&](const Look& k) {
    TD2_Lable2* l = m->Add<TD2_Lable2>();
    l->SetLocation({10, 40, k.right, 90});
    l->Font.Size = k.size;
    l->Font.Bold = k.bold;
    l->Font.Color = k.color;
    l->Align = k.align;
    l->Opacity = k.opacity;
    l->SetCaption(k.caption);
    return l;
  };
  const auto shown = [&] {
    W().Update();
    std::vector<std::uint32_t> px;
    for (int y = 30; y < 100; ++y) px.insert(px.end(), W().Surface().Row(y), W().Surface().Row(y) + 300);
    return px;
  };
  struct Case {
    const char* what;
    void (*change)(Look&);
  } cases[] = {
      {"caption", [](Look& k) { k.caption = plat::ToAnsi(u"WW国国"); }},
      {"size", [](Look& k) { k.size = 28; }},
      {"bold", [](Look& k) { k.bold = true; }},
      {"colour", [](Look& k) { k.color = 0xFF0000; }},
      {"width", [](Look& k) { k.right = 150; }},
      {"opacity", [](Look& k) { k.opacity = 100; }},
      {"opacity and caption", [](Look& k) { k.opacity = 60, k.caption = "12345"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Look before, after;
    c.change(after);
    TD2_Lable2* l = make(before);
    const auto first = shown();
    l->Font.Size = after.size;
    l->Font.Bold = after.bold;
    l->Font.Color = after.color;
    l->Opacity = after.opacity;
    l->SetWidth(after.right - 10);
    l->SetCaption(after.caption);
    l->Changed();
    const auto changed = shown();
    m->Delete(l);
    TD2_Lable2* fresh = make(after);
    const auto expected = shown();
    m->Delete(fresh);
    EXPECT_NE(first, expected);
    EXPECT_TRUE(changed == expected);
  }
  // solid text: what the text drawn in place on the same ground gives
  TD2_Lable* l = m->Add<TD2_Lable>();
  l->SetLocation({12, 41, 290, 42});  // lower than the text: drawn from its top-left
  l->Font.Color = 0x336699;
  l->SetCaption(plat::ToAnsi(u"投注 Wg 12,345"));
  W().Update();
  plat::TBitmap32 expected;
  ASSERT_TRUE(expected.SetSize(300, 200));
  expected.Clear(kWhite);
  plat::DrawText(expected, {0, 0, 300, 200}, 12, 41, l->Font, plat::FromAnsi(l->Caption));
  int differing = 0, inked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      differing += W().Surface().Row(y)[x] != expected.Row(y)[x];
      inked += expected.Row(y)[x] != kWhite;
    }
  EXPECT_GT(inked, 50);
  EXPECT_EQ(differing, 0);
}

// Pictures decoded ahead stand for their files only while each file is as
// it was read: a file written again with another size, or removed, is
// read anew (or missing), and none is used once they are dropped.
TEST_F(D2Test, PreloadedPicturesFollowTheirFiles) {
  namespace fs = std::filesystem;
  const auto first = [](const plat::TBitmap32& b) { return b.Empty() ? 0u : b.Row(0)[0]; };
  enum class Change { None, SameStamp, OtherSize, Removed, SameStampDropped };
  struct Case {
    Change change;
    bool loads;
    std::uint32_t colour;  // of the loaded picture's first pixel
  } cases[] = {
      {Change::None, true, kFrameColours[0]},
      {Change::SameStamp, true, kFrameColours[0]},  // only the stamp tells: the picture read ahead
      {Change::OtherSize, true, kFrameColours[5]},
      {Change::Removed, false, 0},
      {Change::SameStampDropped, true, kFrameColours[5]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    const std::string file = StripFile("pre.bmp", 1, 10, 8);
    PreloadLayerPictures({file});
    ASSERT_EQ(PreloadedPictureCount(), 1u);
    plat::Bitmap32 other = Strip(2, 10, 8);  // wider, in another colour
    for (int y = 0; y < other.Height; ++y) std::fill_n(other.Row(y), other.Width, kFrameColours[5]);
    if (c.change == Change::SameStamp || c.change == Change::SameStampDropped) {
      const auto t = fs::last_write_time(file);
      plat::Bitmap32 same = Strip(1, 10, 8);
      for (int y = 0; y < same.Height; ++y) std::fill_n(same.Row(y), same.Width, kFrameColours[5]);
      WriteBmp32(file, same);
      fs::last_write_time(file, t);
      if (c.change == Change::SameStampDropped) DropPreloadedPictures();
    } else if (c.change == Change::OtherSize) {
      WriteBmp32(file, other);
    } else if (c.change == Change::Removed) {
      fs::remove(file);
    }
    plat::TBitmap32 b;
    EXPECT_EQ(LoadLayerPicture(file, b), c.loads);
    if (c.loads) {
      EXPECT_EQ(first(b), c.colour);
      EXPECT_EQ(b.GetDrawMode(), plat::DrawMode::Blend);
    }
    DropPreloadedPictures();
    EXPECT_EQ(PreloadedPictureCount(), 0u);
  }
  // a large picture is handed over at its first load; the next reads its file
  const std::string big = StripFile("big.bmp", 1, 300, 300);
  PreloadLayerPictures({big, StripFile("small.bmp", 1, 10, 8)});
  plat::TBitmap32 a, b;
  ASSERT_TRUE(LoadLayerPicture(big, a));
  EXPECT_EQ(PreloadedPictureCount(), 1u);
  ASSERT_TRUE(LoadLayerPicture(big, b));
  EXPECT_EQ(a.Width, 300);
  EXPECT_EQ(a.Pixels, b.Pixels);
  DropPreloadedPictures();
}

// Fonts loaded ahead on another thread and taken over by this one lay
// out and draw text exactly as this thread's own fonts did; what was
// loaded is taken over once.
TEST_F(D2Test, FontsLoadedAheadDrawTheSameText) {
  plat::Font32 f;
  f.Name = u"宋体";
  f.Size = 13;
  f.Bold = true;
  f.Color = 0x224466;
  const UnicodeString text = u"投注 Wg 12,345";
  const auto drawn = [&] {
    plat::TBitmap32 b;
    EXPECT_TRUE(b.SetSize(220, 40));
    b.Clear(kWhite);
    plat::DrawText(b, b.BoundsRect(), 3, 4, f, text);
    return b.Pixels;
  };
  const plat::TextSize size = plat::MeasureText(f, text);
  const auto pixels = drawn();
  EXPECT_FALSE(plat::AdoptWarmFonts());
  std::thread([&] { plat::WarmFonts({f}); }).join();
  EXPECT_TRUE(plat::AdoptWarmFonts());
  EXPECT_FALSE(plat::AdoptWarmFonts());
  const plat::TextSize again = plat::MeasureText(f, text);
  EXPECT_EQ(again.Width, size.Width);
  EXPECT_EQ(again.Height, size.Height);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != kWhite; }), 50);
  EXPECT_TRUE(drawn() == pixels);
}

TEST_F(D2Test, ALayerMayDeleteItselfFromItsClick) {
  TD2_Button* b = m->Add<TD2_Button>();
  b->SetLeftTop(20, 50);
  b->LoadStrip(StripFile("b.bmp", 3), 3);
  b->OnClick = [&](TD2_Base* s) { m->Delete(s); };
  TD2_Button* other = m->Add<TD2_Button>();
  other->SetLeftTop(100, 50);
  EXPECT_EQ(m->LayerCount(), 2);
  plat::headless::Click(W(), 25, 54);
  EXPECT_EQ(m->LayerCount(), 1);
  EXPECT_EQ(m->Layer(0), other);
  EXPECT_EQ(Probe(25, 54), kWhite);
}

// ---- the frame stretch ----

// A 9 x 9 source of nine 3 x 3 blocks, each its own colour.
static plat::TBitmap32 NineBlocks() {
  plat::TBitmap32 s(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) s.Row(y)[x] = 0xFF000000u | std::uint32_t((y / 3) * 3 + (x / 3) + 1) * 0x111111u;
  return s;
}
static std::uint32_t Block(int bx, int by) { return 0xFF000000u | std::uint32_t(by * 3 + bx + 1) * 0x111111u; }

TEST(D2StretchFrame, CornersStayEdgesStretchCentreFills) {
  const plat::TBitmap32 s = NineBlocks();
  plat::TBitmap32 d(20, 15);
  StretchFrame(s, d, 3);
  struct Probe {
    int x, y, bx, by;
  } probes[] = {{0, 0, 0, 0},   {2, 2, 0, 0},   {19, 0, 2, 0},  {17, 2, 2, 0},  {0, 14, 0, 2}, {19, 14, 2, 2},
                {10, 1, 1, 0},  {4, 0, 1, 0},   {16, 2, 1, 0},  {10, 13, 1, 2}, {1, 7, 0, 1},  {18, 7, 2, 1},
                {10, 7, 1, 1},  {3, 3, 1, 1},   {16, 11, 1, 1}};
  for (const auto& p : probes) EXPECT_EQ(d.Row(p.y)[p.x], Block(p.bx, p.by)) << p.x << "," << p.y;
}

// Pieces that come out empty are left out: a source narrower than two
// corners, a target smaller than the corners, empty pictures.
TEST(D2StretchFrame, EmptyPiecesAreSkipped) {
  struct Case {
    int sw, sh, dw, dh, corner;
  } cases[] = {{9, 9, 20, 15, 135}, {2, 2, 40, 30, 3}, {9, 9, 4, 4, 3}, {9, 9, 1, 1, 3},
               {9, 9, 6, 30, 3},    {1, 9, 30, 30, 3}, {0, 0, 10, 10, 3}, {9, 9, 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh) + " c" + std::to_string(c.corner));
    plat::TBitmap32 s;
    if (c.sw > 0) s = NineBlocks();
    if (c.sw > 0 && (c.sw != 9 || c.sh != 9)) {
      ASSERT_TRUE(s.SetSize(c.sw, c.sh));
      for (auto& px : s.Pixels) px = 0xFF123456u;
    }
    plat::TBitmap32 d;
    if (c.dw > 0) {
      ASSERT_TRUE(d.SetSize(c.dw, c.dh));
    }
    StretchFrame(s, d, c.corner);
    ASSERT_EQ(d.Width, c.dw);
    if (d.Empty()) continue;
    // every pixel is one the source has (or cleared when it has none)
    for (std::uint32_t px : d.Pixels) {
      if (s.Empty()) {
        EXPECT_EQ(px, 0u);
        continue;
      }
      bool found = false;
      for (std::uint32_t sp : s.Pixels) found = found || sp == px;
      ASSERT_TRUE(found) << std::hex << px;
    }
    // the top-left corner is the source's top-left pixel where the corners
    // do not overlap
    if (!s.Empty() && c.dw >= 2 * std::min(c.corner, c.sw) && c.dh >= 2 * std::min(c.corner, c.sh)) {
      EXPECT_EQ(d.Row(0)[0], s.Row(0)[0]);
    }
  }
}

// ---- the window shape ----

namespace {

std::vector<plat::Rect> PythonRows(const std::string& bmp) {
  const std::string cmd = "python3 " PELU_TEST_DIR "/region_rows.py " + primtest::Quote(bmp);
  std::vector<plat::Rect> rows;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return rows;
  int y, x0, x1;
  while (std::fscanf(f, "%d %d %d", &y, &x0, &x1) == 3) rows.push_back({x0, y, x1, y + 1});
  EXPECT_EQ(::pclose(f), 0);
  return rows;
}

}  // namespace

// Magenta and magenta plus one in any channel (capped at 255: only green
// can grow) are cut out; magenta plus two, or less than magenta, stay.
TEST(D2Region, MagentaAndMagentaPlusOneAreCutOut) {
  primtest::TempDir dir;
  plat::Bitmap32 pic;
  ASSERT_TRUE(pic.Resize(64, 48));
  std::mt19937 rng(62);
  const std::uint32_t keys[] = {0xFFFF00FF, 0xFFFF01FF, 0xFFFF00FE, 0xFFFE00FE, 0x00FF00FF, 0xFFFF01FE,
                                0xFFFF02FF, 0xFFFD00FF, 0xFF00FF00, 0xFF808080, 0xFFFEFFFE};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // a rounded table on a magenta ground, sprinkled with near-keys
      const double dx = (x - 31.5) / 28, dy = (y - 23.5) / 20;
      const bool inside = dx * dx + dy * dy < 1;
      pic.Row(y)[x] = inside ? keys[8 + rng() % 3] : keys[rng() % 8];
    }
  pic.Row(0)[0] = 0xFFFF00FF;
  const std::string f = dir / "frame.bmp";
  WriteBmp32(f, pic);
  plat::TBitmap32 loaded;
  ASSERT_TRUE(LoadLayerPicture(f, loaded));
  const std::vector<plat::Rect> ours = RegionFromBitmap(loaded, loaded.Row(0)[0], 1, 1, 1);
  const std::vector<plat::Rect> theirs = PythonRows(f);
  ASSERT_GT(theirs.size(), 48u);
  EXPECT_EQ(ours, theirs);
  // spot checks of the rule itself
  for (const plat::Rect& r : ours)
    for (int x = r.Left; x < r.Right; ++x) {
      const std::uint32_t p = pic.Row(r.Top)[x] & 0xFFFFFF;
      EXPECT_TRUE(p != 0xFF00FF && p != 0xFF01FF) << std::hex << p;
    }
}

TEST(D2Region, AllKeyedIsOneEmptyRectangle) {
  plat::Bitmap32 pic;
  ASSERT_TRUE(pic.Resize(5, 5));
  for (auto& p : pic.Pixels) p = 0xFFFF00FF;
  const auto r = RegionFromBitmap(pic, 0xFF00FF, 1, 1, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].IsEmpty());
  // white key: the bounds are capped at 255
  for (auto& p : pic.Pixels) p = 0xFFFFFFFF;
  pic.Row(2)[2] = 0xFFFEFFFF;
  const auto w = RegionFromBitmap(pic, 0xFFFFFF, 1, 1, 1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], (plat::Rect{2, 2, 3, 3}));
}

// ---- the skinned base form ----

class BaseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetupFonts();
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
    skin = dir.path().string() + "/";
    WriteBmp32(skin + "b_Close.bmp", Strip(3, 16, 14));
    WriteBmp32(skin + "b_Max.bmp", Strip(3, 18, 14));
    WriteBmp32(skin + "b_Min.bmp", Strip(3, 20, 14));
    // a frame: magenta ground, 2-pixel dark rim, grey inside
    plat::Bitmap32 frame;
    ASSERT_TRUE(frame.Resize(300, 300));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const bool cut = (x < 8 && y < 8) || (x >= 292 && y < 8);
        const bool rim = x < 10 || y < 10 || x >= 290 || y >= 290;
        frame.Row(y)[x] = cut ? 0xFFFF00FF : rim ? 0xFF202020 : 0xFF808080;
      }
    WriteBmp32(skin + "main.bmp", frame);
  }

  primtest::TempDir dir;
  std::string skin;
};

TEST_F(BaseFormTest, FixedFormLaysOutTheTitleBarFrameAndShape) {
  TfrmbaseForm f;
  f.SetBounds(50, 40, 400, 300);
  f.BuildTitleBar(skin);
  f.Fixed = true;
  f.SetFramePicture(skin + "main.bmp");
  ASSERT_TRUE(f.Loaded);
  EXPECT_EQ(f.ClientWidth(), 394);
  EXPECT_EQ(f.B_Close()->Left() + f.B_Close()->Width(), f.ClientWidth() - 5);
  EXPECT_EQ(f.B_Close()->Top(), 0);
  EXPECT_FALSE(f.B_Max()->Visible());
  EXPECT_EQ(f.B_Min()->Left() + f.B_Min()->Width(), f.B_Close()->Left());
  EXPECT_EQ(f.B_Close()->Name, "b_Close");
  EXPECT_EQ(f.L_Caption()->Name, "L_Caption");
  EXPECT_FALSE(f.Icon_Form()->Bitmap().Width > 0);  // no icon picture in this skin
  // the corners' magenta is outside the shape; the rest of row 0 is inside
  const auto& shape = static_cast<const plat::WindowBase&>(f.GetWindow()).Shape();
  ASSERT_FALSE(shape.empty());
  EXPECT_EQ(shape.front(), (plat::Rect{8, 0, 392, 1}));
  EXPECT_EQ(shape.back(), (plat::Rect{0, 299, 400, 300}));
  // the rim in the picture's border strips; layers inside from (3, 3)
  f.Show();
  f.GetWindow().Update();
  const plat::Bitmap32& s = f.GetWindow().Surface();
  EXPECT_EQ(s.Row(150)[0], 0xFF202020u);
  EXPECT_EQ(s.Row(150)[399], 0xFF202020u);
  EXPECT_EQ(s.Row(150)[200], 0xFF808080u);
  const int cx = 3 + f.B_Close()->Left(), cy = 3 + f.B_Close()->Top();
  EXPECT_EQ(s.Row(cy)[cx], kFrameColours[0]);
  EXPECT_EQ(s.Row(cy + 13)[cx + 15], kFrameColours[0]);
  EXPECT_EQ(s.Row(cy + 14)[cx + 15], 0xFF202020u);
  // a press on the close button closes the form
  int closes = 0;
  f.B_Close()->OnClick = [&](TD2_Base*) { ++closes; };
  plat::headless::Click(f.GetWindow(), cx + 2, cy + 2);
  EXPECT_EQ(closes, 1);
}

TEST_F(BaseFormTest, MaximiseCoversTheWorkAreaAndRestores) {
  EXPECT_EQ(TaskbarHeight(), 40);
  TfrmbaseForm f;
  f.SetBounds(50, 40, 400, 300);
  f.BuildTitleBar(skin);
  f.SetFramePicture(skin + "main.bmp");
  EXPECT_TRUE(f.B_Max()->Visible());
  EXPECT_EQ(f.B_Max()->Left() + f.B_Max()->Width(), f.B_Close()->Left());
  EXPECT_EQ(f.B_Min()->Left() + f.B_Min()->Width(), f.B_Max()->Left());
  f.MaximizeClick();
  EXPECT_EQ(f.BoundsRect(), (plat::Rect{0, 0, 1024, 728}));
  EXPECT_EQ(f.B_Close()->Left() + f.B_Close()->Width(), 1024 - 6 - 5);
  EXPECT_EQ(f.D2().Bitmap().Width, 1024);
  f.MaximizeClick();
  EXPECT_EQ(f.BoundsRect(), (plat::Rect{50, 40, 450, 340}));
}

// The border strips belong to the window, not to the layers: a fixed form
// ignores presses there (no drag either), a resizable one resizes.
TEST_F(BaseFormTest, BorderStripsResizeOnlyAResizableForm) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed" : "resizable");
    TfrmbaseForm f;
    f.SetBounds(50, 40, 400, 300);
    f.BuildTitleBar(skin);
    f.Fixed = fixed;
    f.SetFramePicture(skin + "main.bmp");
    f.Show();
    int presses = 0;
    TD2_Image* all = f.D2().Add<TD2_Image>();
    all->SetLocation({-10, -10, 500, 500});
    all->SendToBack();
    all->OnImageMouseDown = [&](TD2_Base*, MouseButton, unsigned, int, int) { ++presses; };
    plat::Window& w = f.GetWindow();
    // the top strip: no drag of the band below it
    plat::headless::MouseDown(w, MouseButton::Left, 60, 1);
    plat::headless::MouseMove(w, 90, 31);
    plat::headless::MouseUp(w, MouseButton::Left, 90, 31);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(w.Bounds().Left, 50);
    EXPECT_EQ(w.Bounds().Top, fixed ? 40 : 70);
    EXPECT_EQ(w.Bounds().Height(), fixed ? 300 : 270);
    f.SetBounds(50, 40, 400, 300);
    // the left strip
    plat::headless::MouseMove(w, 1, 150);
    EXPECT_EQ(plat::headless::CurrentCursor(w), fixed ? plat::Cursor::Arrow : plat::Cursor::SizeWE);
    plat::headless::MouseDown(w, MouseButton::Left, 1, 150);
    plat::headless::MouseMove(w, -19, 150);
    plat::headless::MouseUp(w, MouseButton::Left, -19, 150);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(w.Bounds().Left, fixed ? 50 : 30);
    EXPECT_EQ(w.Bounds().Width(), fixed ? 400 : 420);
    f.SetBounds(50, 40, 400, 300);
    plat::headless::MouseMove(w, 100, 150);
    EXPECT_EQ(plat::headless::CurrentCursor(w), plat::Cursor::Arrow);
    // inside, the band drags and the layers hear the press
    plat::headless::MouseDown(w, MouseButton::Left, 60, 13);
    plat::headless::MouseMove(w, 70, 23);
    plat::headless::MouseUp(w, MouseButton::Left, 70, 23);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(w.Bounds().Left, 60);
    EXPECT_EQ(w.Bounds().Width(), 400);
    if (!fixed) {
      // the frame follows a new size
      f.SetBounds(50, 40, 500, 350);
      EXPECT_EQ(f.D2().Bitmap().Width, 500);
      EXPECT_EQ(f.B_Close()->Left() + f.B_Close()->Width(), 500 - 6 - 5);
    }
  }
}

TEST_F(D2Test, LeavingTheControlLeavesEveryHoveredLayer) {
  TD2_Button* b = m->Add<TD2_Button>();
  b->SetLeftTop(20, 50);
  b->LoadStrip(StripFile("b.bmp", 3), 3);
  plat::headless::MouseMove(W(), 25, 54);
  ASSERT_TRUE(b->MouseIn);
  ASSERT_EQ(b->State(), TD2_Button::bsHover);
  plat::headless::Leave(W());
  EXPECT_FALSE(b->MouseIn);
  EXPECT_EQ(b->State(), TD2_Button::bsNormal);
  EXPECT_EQ(Probe(25, 54), kFrameColours[0]);
}
