// Picture-strip buttons: the frame each class shows for each state and
// strip length (probed on the window, input injected as a user's), the
// light button taking its frame's size, check boxes flipping to their
// checked frames, radio groups, tabs that show their pages inside a holder,
// and the maximise button with and without its own click handler.
#include <gtest/gtest.h>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_v4button.h"
#include "vg_v4panel.h"

using namespace v4test;

namespace {

enum class State { Up, Hot, Down, Disabled, Pressed };
const char* Name(State s) {
  switch (s) {
    case State::Up: return "up";
    case State::Hot: return "hot";
    case State::Down: return "down";
    case State::Disabled: return "disabled";
    case State::Pressed: return "pressed";
  }
  return "?";
}
constexpr int kNone = -1;  // nothing drawn: the white background shows

struct FrameCase {
  int count;
  State state;
  int frame;
};

}  // namespace

class V4ButtonTest : public V4Test {
 protected:
  // Puts the object into the state by input or by its properties, probes
  // its middle, and undoes the input.
  std::uint32_t Probe(TvgVisualObject* b, State s, const std::function<void()>& press) {
    const int cx = 58, cy = 56;  // the middle of a 16 x 12 button at (50, 50)
    plat::headless::MouseMove(Win(), 300, 230);
    if (s == State::Hot || s == State::Down) plat::headless::MouseMove(Win(), cx, cy);
    if (s == State::Down) plat::headless::MouseDown(Win(), plat::MouseButton::Left, cx, cy);
    if (s == State::Disabled) b->SetEnabled(false);
    if (s == State::Pressed) press();
    Settle();
    const std::uint32_t c = Pixel(cx, cy);
    if (s == State::Down) plat::headless::MouseUp(Win(), plat::MouseButton::Left, 300, 230);
    plat::headless::MouseMove(Win(), 300, 230);
    return c;
  }
  template <class T>
  void CheckTable(const std::vector<FrameCase>& cases, const char* strip8 = nullptr) {
    for (const FrameCase& c : cases) {
      auto* b = Add<T>(50, 50, 16, 12);
      const std::string name = strip8 ? strip8 : "skin\\strip" + std::to_string(c.count) + ".png";
      b->Setv4PicCount(c.count);
      b->Setv4ResName(plat::FromUtf8(name));
      const std::uint32_t got = Probe(b, c.state, [b] { b->SetIsPressed(true); });
      EXPECT_EQ(got, c.frame == kNone ? kWhite : Frame(c.frame))
          << b->ClassName() << " count " << c.count << " " << Name(c.state);
      delete b;
      Settle();
    }
  }
};

TEST_F(V4ButtonTest, StripButtonFramesByStateAndCount) {
  using S = State;
  CheckTable<TvgPngButton>({
      {2, S::Up, 0}, {2, S::Hot, 1}, {2, S::Down, 1}, {2, S::Disabled, 0}, {2, S::Pressed, 1},
      {3, S::Up, 0}, {3, S::Hot, 1}, {3, S::Down, 2}, {3, S::Disabled, kNone}, {3, S::Pressed, 2},
      {4, S::Up, 0}, {4, S::Hot, 1}, {4, S::Down, 2}, {4, S::Disabled, 3}, {4, S::Pressed, 2},
      {5, S::Up, 0}, {5, S::Hot, 1}, {5, S::Down, 2}, {5, S::Disabled, 3}, {5, S::Pressed, 2},
      {8, S::Up, 0}, {8, S::Hot, 1}, {8, S::Down, 2}, {8, S::Disabled, 3}, {8, S::Pressed, 2},
  });
  CheckTable<TvgPngRadioBox>({{2, S::Disabled, 0}, {2, S::Pressed, 1}, {4, S::Hot, 1}, {4, S::Disabled, 3}});
  CheckTable<TvgPngButtonMax>({{3, S::Up, 0}, {4, S::Down, 2}, {4, S::Disabled, 3}});
}

TEST_F(V4ButtonTest, CheckBoxShowsItsCheckedFrames) {
  using S = State;
  // Unchecked: frames 0 to 3; checked (pressed): frames 4 to 7 in the same
  // places, the pressed look being the down bitmap.
  CheckTable<TvgPngCheckBox>({{8, S::Up, 0}, {8, S::Hot, 1}, {8, S::Down, 2}, {8, S::Disabled, 3}, {8, S::Pressed, 6}});
  auto* box = Add<TvgPngCheckBox>(50, 50, 16, 12);
  EXPECT_EQ(box->v4PicCount(), 8);
  EXPECT_TRUE(box->StaysPressed());
  box->Setv4ResName(u"skin\\strip8.png");
  plat::headless::Click(Win(), 58, 56);
  EXPECT_TRUE(box->IsPressed());
  box->SetEnabled(false);
  Settle();
  EXPECT_EQ(Pixel(58, 56), Frame(7));
  box->SetEnabled(true);
  box->SetIsPressed(false);
  plat::headless::MouseMove(Win(), 300, 230);
  Settle();
  EXPECT_EQ(Pixel(58, 56), Frame(0));
}

TEST_F(V4ButtonTest, LightButtonFramesAndItsSize) {
  struct Case {
    int count;
    State state;
    int frame;
  } const cases[] = {
      {4, State::Up, 0},      {4, State::Hot, 1},      {4, State::Down, 2},      {4, State::Disabled, 3},
      {4, State::Pressed, 2}, {5, State::Disabled, 4}, {5, State::Down, 2},      {2, State::Down, kNone},
      {2, State::Hot, 1},     {3, State::Disabled, kNone}, {8, State::Disabled, 3}, {3, State::Down, 2},
  };
  for (const Case& c : cases) {
    auto* b = Add<TvgPngButton2>(50, 50, 64, 64);
    b->SetPicCount(c.count);
    b->Setv4ResName(plat::FromUtf8("skin\\strip" + std::to_string(c.count) + ".png"));
    Settle();  // the first paint takes the frame's size
    const std::uint32_t got = Probe(b, c.state, [b] { b->SetIsDown(true); });
    EXPECT_EQ(got, c.frame == kNone ? kWhite : Frame(c.frame)) << "count " << c.count << " " << Name(c.state);
    delete b;
    Settle();
  }
  auto* big = Add<TvgPngButton2>(50, 50, 10, 10);
  EXPECT_EQ(big->PicCount(), 4);
  big->Setv4ResName(u"skin\\strip256.png");
  Settle();
  EXPECT_EQ(big->Width(), 64);
  EXPECT_EQ(big->Height(), 20);
  Settle();
  EXPECT_EQ(Pixel(50 + 63, 50 + 19), Frame(0));
  // A count below 1 draws nothing and divides nothing.
  big->SetPicCount(0);
  Settle();
  EXPECT_EQ(Pixel(60, 60), kWhite);
}

TEST_F(V4ButtonTest, StretchedButtonTakesItsWidthAndThePicturesHeight) {
  auto* b = Add<TvgPngButtonW>(50, 50, 40, 30);
  b->Setv4ResName(u"skin\\wide.png");
  b->Setv4PicCount(1);
  EXPECT_EQ(b->Height(), 14);
  ASSERT_EQ(b->Bitmap()->Width(), 40);
  EXPECT_EQ(b->Bitmap()->PixelAt(0, 5), kLeft);
  EXPECT_EQ(b->Bitmap()->PixelAt(20, 5), kMiddle);
  EXPECT_EQ(b->Bitmap()->PixelAt(39, 5), kRight);
  EXPECT_EQ(b->BitmapHot()->PixelAt(20, 5), 0u) << "frames past the strip are empty";
  b->SetWidth(80);
  EXPECT_EQ(b->Bitmap()->Width(), 80);
  EXPECT_EQ(b->Bitmap()->PixelAt(79, 5), kRight);
  b->SetBounds(50, 50, 40, 14);
  b->Setv4ResName(u"skin\\strip4.png");
  b->Setv4PicCount(4);
  plat::headless::MouseMove(Win(), 85, 55);
  Settle();
  EXPECT_EQ(Pixel(85, 55), Frame(1));
}

// Buttons cut from the same strip share their frames until one of them
// changes: each keeps showing its own pictures, and a strip changed since
// an earlier cut gives the later buttons its new pixels.
TEST_F(V4ButtonTest, ButtonsOfOneStripKeepTheirOwnPictures) {
  constexpr std::uint32_t kPainted = 0xFFC01020u, kReloaded = 0xFF2040A0u;
  auto* a = Add<TvgPngButton>(50, 50, 16, 12);
  auto* b = Add<TvgPngButton>(100, 50, 16, 12);
  for (TvgPngButton* x : {a, b}) x->Setv4ResName(u"skin\\strip4.png");
  Settle();
  ASSERT_EQ(Pixel(58, 56), Frame(0));
  ASSERT_EQ(Pixel(108, 56), Frame(0));

  // A bitmap changed through one button's accessor is that button's alone.
  a->Bitmap()->Clear(kPainted);
  a->Repaint();
  Settle();
  EXPECT_EQ(Pixel(58, 56), kPainted);
  EXPECT_EQ(Pixel(108, 56), Frame(0));
  EXPECT_EQ(b->Bitmap()->PixelAt(8, 6), Frame(0));
  b->SetEnabled(false);
  a->SetEnabled(false);
  Settle();
  EXPECT_EQ(Pixel(58, 56), Frame(3)) << "the other states stay shared and right";
  EXPECT_EQ(Pixel(108, 56), Frame(3));
  a->SetEnabled(true);
  b->SetEnabled(true);

  // The strip changed in place (a skin reloaded into the same picture):
  // a button cut afterwards shows the new pixels, the earlier ones their own.
  TvgBitmap* strip = vgV4Picture(u"skin\\strip4.png");
  ASSERT_NE(strip, nullptr);
  TvgBitmap saved;
  saved.Assign(strip);
  strip->Clear(kReloaded);
  auto* c = Add<TvgPngButton>(150, 50, 16, 12);
  c->Setv4ResName(u"skin\\strip4.png");
  Settle();
  EXPECT_EQ(Pixel(158, 56), kReloaded);
  EXPECT_EQ(Pixel(108, 56), Frame(0));
  // Back as it was: a new cut matches the first buttons' frames again.
  strip->Assign(&saved);
  c->Setv4ResName(u"skin\\strip4.png");
  Settle();
  EXPECT_EQ(Pixel(158, 56), Frame(0));
  EXPECT_EQ(Pixel(58, 56), kPainted);
}

TEST_F(V4ButtonTest, RadioBoxReleasesItsGroupOnly) {
  std::vector<TvgPngRadioBox*> boxes;
  const char* groups[] = {"G1", "G1", "g1", "G1", "G2"};
  for (int i = 0; i < 5; ++i) {
    auto* r = Add<TvgPngRadioBox>(Single(10 + i * 30), 10, 16, 12);
    r->SetGroupName(groups[i]);
    r->Setv4ResName(u"skin\\strip4.png");
    r->SetIsPressed(true);
    boxes.push_back(r);
  }
  EXPECT_EQ(boxes[0]->GroupName(), "G1");
  plat::headless::Click(Win(), 48, 15);  // the second box
  EXPECT_FALSE(boxes[0]->IsPressed());
  EXPECT_TRUE(boxes[1]->IsPressed()) << "a click on a pressed box leaves it pressed";
  EXPECT_TRUE(boxes[2]->IsPressed()) << "'g1' is another group";
  EXPECT_FALSE(boxes[3]->IsPressed());
  EXPECT_TRUE(boxes[4]->IsPressed());
}

TEST_F(V4ButtonTest, TabShowsItsPageInsideTheHolderAndHidesTheOthers) {
  auto* holder = Add<TvgVisualObject>(100, 100, 200, 120);
  holder->SetName("holder");
  holder->Padding()->SetRect({5, 6, 7, 8});
  TvgVisualObject* pages[3];
  TvgTab4* tabs[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = Add<TvgVisualObject>(0, 0, 10, 10);
    pages[i]->SetName("Page" + std::to_string(i));
    tabs[i] = Add<TvgTab4>(Single(10 + i * 50), 10, 40, 14);
    tabs[i]->Setv4ResName(u"skin\\strip4.png");
    tabs[i]->SetLinkObj("page" + std::to_string(i));  // found without regard to case
    tabs[i]->SetLinkShowObj("holder");
  }
  tabs[2]->SetGroupName("other");
  plat::headless::Click(Win(), 30, 15);
  EXPECT_TRUE(tabs[0]->IsPressed());
  EXPECT_EQ(pages[0]->Parent(), holder);
  EXPECT_EQ(pages[0]->DispRect(), (TRect{5, 6, 193, 112}));
  EXPECT_TRUE(pages[0]->Visible());
  plat::headless::Click(Win(), 80, 15);
  EXPECT_TRUE(tabs[1]->IsPressed());
  EXPECT_FALSE(tabs[0]->IsPressed());
  EXPECT_FALSE(pages[0]->Visible());
  EXPECT_TRUE(pages[1]->Visible());
  EXPECT_EQ(pages[1]->Parent(), holder);
  EXPECT_TRUE(pages[2]->Visible()) << "another group's page stays";
  // A holder inside the tab's own page would make a cycle: refused.
  auto* inner = Add<TvgVisualObject>(0, 0, 5, 5, pages[2]);
  inner->SetName("inner");
  tabs[2]->SetLinkShowObj("inner");
  plat::headless::Click(Win(), 130, 15);
  EXPECT_TRUE(tabs[2]->IsPressed());
  EXPECT_EQ(pages[2]->Parent(), root);
  EXPECT_EQ(inner->Parent(), pages[2]);
}

TEST_F(V4ButtonTest, MaxButtonTogglesTheBackgroundUnlessItHasAHandler) {
  auto* bg = Add<TvgWindowBackground>(0, 0, 320, 240);
  bg->Setv4ResName(u"skin\\panel.png");
  bg->Loaded();
  ASSERT_EQ(bg->Form(), form.get());
  auto* max = Add<TvgPngButtonMax>(280, 10, 16, 12);
  EXPECT_EQ(max->v4ResName(), u"skin\\b_Max.png");
  EXPECT_TRUE(max->HasInited) << "the default strip exists in the skin";
  EXPECT_TRUE(max->IsAutoMaxForm());
  plat::headless::Click(Win(), 285, 15);
  EXPECT_TRUE(bg->FormIsMaxed());
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{0, 0, 1024, 728}));
  plat::headless::Click(Win(), 285, 15);
  EXPECT_FALSE(bg->FormIsMaxed());
  int clicks = 0;
  max->OnClick = [&clicks](TvgObject*) { ++clicks; };
  plat::headless::Click(Win(), 285, 15);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(bg->FormIsMaxed());
  max->OnClick = nullptr;
  max->SetIsAutoMaxForm(false);
  plat::headless::Click(Win(), 285, 15);
  EXPECT_FALSE(bg->FormIsMaxed());
}
