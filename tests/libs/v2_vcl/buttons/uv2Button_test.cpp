// Buttons, tabs, check and radio boxes and the window-control placeholder
// on a headless manager: which frame each state shows (strips of distinct
// solid colours), the groups, the three-slice stretch, the picture button's
// border, bad pictures and frame counts.
#include <gtest/gtest.h>

#include "lsan_fonts.h"
#include "uv2Button.h"
#include "v2_ctl_fixture.h"

using plat::MouseButton;
using v2ctl::FrameColor;

namespace {

// Adds nothing to the shared fixture, whose helpers build controls, move the pointer, paint and
// read pixels; it gives these tests a suite name of their own.
class V2ButtonTest : public v2ctl::Fixture {};

TEST_F(V2ButtonTest, ButtonStateToFrameTable) {
  v2ctl::WriteStrip("b5.png", 5, 1, 20, 10);
  auto* b = Make<Tv2Button>({10, 10, 30, 20});
  b->SetSKinFileName(u"b5.png");
  ASSERT_TRUE(b->HasInited());
  // One row of the table: an action and the frame that must show after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    int frame;
  };
  // The rows run in order on one button, and each starts from the state the last one left, so they
  // cannot be reordered. The pointer is over the button when it is enabled again, yet it shows
  // frame 0: the enter it got while disabled was ignored, and a new one is needed to make it hot.
  const Step steps[] = {
      {"up", [] {}, 0},
      {"enter", [&] { Move(15, 15); }, 1},
      {"left press", [&] { Down(15, 15); }, 2},
      {"release", [&] { Up(15, 15); }, 1},
      {"right press keeps hot", [&] { Down(15, 15, MouseButton::Right); }, 1},
      {"right release", [&] { Up(15, 15, MouseButton::Right); }, 1},
      {"leave", [&] { Move(200, 200); }, 0},
      {"disabled", [&] { b->SetEnable(false); }, 3},
      {"disabled ignores enter", [&] { Move(15, 15); }, 3},
      {"disabled ignores press", [&] { Down(15, 15); }, 3},
      {"disabled ignores release", [&] { Up(15, 15); }, 3},
      {"enabled under the mouse is up", [&] { b->SetEnable(true); }, 0},
      {"IsDown wins", [&] { b->SetIsDown(true); }, 2},
  };
  for (const Step& s : steps) {
    s.act();
    // The pixel is read from what was painted last, so the paint has to come between the action
    // and the check.
    Paint();
    EXPECT_EQ(Pixel(20, 15), FrameColor(s.frame)) << s.what;
  }
}

TEST_F(V2ButtonTest, StripWidthDividedByPicCountAndFifthFrameNeverShown) {
  // Five frames of 60 make a strip 300 wide, and the frame width is that width divided by the
  // frame count.
  v2ctl::WriteStrip("b300.png", 5, 1, 60, 20);
  auto* b = Make<Tv2Button>({0, 0, 60, 20});
  b->SetSKinFileName(u"b300.png");
  EXPECT_EQ(b->FrameWidth(), 60);
  EXPECT_EQ(b->FrameHeight(), 20);
  for (auto st : {v2bsUp, v2bsHot, v2bsDown, v2bsDisable}) {
    // Disabling comes last in the list, because a disabled button ignores the pointer and could
    // not be made hot or down afterwards.
    if (st == v2bsDisable) b->SetEnable(false);
    else if (st == v2bsHot) b->DoMouseEnter();
    else if (st == v2bsDown) b->DoMouseDown(MouseButton::Left, 0, 1, 1);
    EXPECT_LT(b->FrameIndex(), 4);
  }
}

TEST_F(V2ButtonTest, ThreeSliceKeepsFivePixelBorders) {
  // each 60-wide frame: 5 columns of A, 50 of C, 5 of B
  constexpr std::uint32_t A = 0xFFAA0000u, B = 0xFF00BB00u, C = 0xFF0000CCu;
  v2ctl::WritePicture("b3s.png", 300, 10, [=](int x, int) {
    // The column within its own frame, so that every frame of the strip has the same borders.
    const int c = x % 60;
    return c < 5 ? A : c >= 55 ? B : C;
  });
  // The frame is stretched from 60 to 100 pixels: A must stay on columns 0 to 4, B on 95 to 99,
  // and C takes the 90 between. Plain scaling would widen A to about 8 columns, which the check at
  // column 5 would catch.
  auto* b = Make<Tv2Button>({0, 0, 100, 10});
  b->SetSKinFileName(u"b3s.png");
  Paint();
  EXPECT_EQ(Pixel(4, 5), A);
  EXPECT_EQ(Pixel(5, 5), C);
  EXPECT_EQ(Pixel(94, 5), C);
  EXPECT_EQ(Pixel(95, 5), B);
  EXPECT_EQ(Pixel(99, 5), B);
}

TEST_F(V2ButtonTest, UndecodablePictureShowsThePlaceholder) {
  v2ctl::WriteStrip("good.png", 5, 1, 20, 10);
  v2ctl::WriteJunk("junk.png");
  auto* b = Make<Tv2Button>({10, 10, 50, 40});
  // A good picture goes in first, so that HasInited turning false is the work of the bad one and
  // not just the starting state.
  b->SetSKinFileName(u"good.png");
  ASSERT_TRUE(b->HasInited());
  b->SetSKinFileName(u"junk.png");
  EXPECT_FALSE(b->HasInited());
  Paint();
  EXPECT_EQ(Pixel(10, 10), 0xFF0000FFu) << "blue edge";
  EXPECT_EQ(Pixel(30, 25), 0xFFFFFFFFu) << "white inside";
  // A picture that does not decode is shown by the placeholder alone and raises no message.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(V2ButtonTest, FrameCountBelowOneIsAPropertyError) {
  v2ctl::WriteStrip("pc.png", 5, 1, 20, 10);
  Load(R"(<ui Mode="2" SkinPath="skin\"><o Class="Tv2Button" Name="b" PicCount="0" SKinFileName="pc.png"/></ui>)");
  auto* b = Obj<Tv2Button>("b");
  ASSERT_NE(b, nullptr);
  // The rejected 0 leaves the count at 5, and the attribute after it is still applied: the strip
  // of 100 pixels gives frames of 100 / 5 = 20.
  EXPECT_EQ(b->PicCount(), 5);
  EXPECT_EQ(b->FrameWidth(), 20);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this compares the prefix
  // and leaves the error text after it open.
  EXPECT_EQ(msgs[0].rfind(u"set att error att:PicCount Value:0 Message:", 0), 0u);
}

TEST_F(V2ButtonTest, TabsOfAGroupAndTheirControls) {
  v2ctl::WriteStrip("tab.png", 5, 1, 20, 10);
  // A and B share group 1 and B starts down, while C is down in group 2. A names Panel2 as its
  // window control, and the two panels form group 7 among themselves.
  Load(R"(<ui Mode="2" SkinPath="skin\">
    <o Class="Tv2Vcl" Name="Panel1" GroupIndex="7" Left="0" Top="100" Right="100" Bottom="200"/>
    <o Class="Tv2Vcl" Name="Panel2" GroupIndex="7" Left="100" Top="100" Right="200" Bottom="200"/>
    <o Class="Tv2Tab" Name="A" GroupIndex="1" VclName="Panel2" SKinFileName="tab.png" Left="0" Top="0" Right="20" Bottom="10"/>
    <o Class="Tv2Tab" Name="B" GroupIndex="1" IsDown="True" SKinFileName="tab.png" Left="30" Top="0" Right="50" Bottom="10"/>
    <o Class="Tv2Tab" Name="C" GroupIndex="2" IsDown="True" SKinFileName="tab.png" Left="60" Top="0" Right="80" Bottom="10"/>
  </ui>)");
  ASSERT_TRUE(Messages().empty());
  plat::Control c1, c2;
  c1.SetParent(form.get());
  c2.SetParent(form.get());
  Obj<Tv2Vcl>("Panel1")->SetVclControl(&c1);
  Obj<Tv2Vcl>("Panel2")->SetVclControl(&c2);
  // The control takes over the bounds of its placeholder when it is attached.
  EXPECT_EQ(c2.BoundsRect(), (plat::Rect{100, 100, 200, 200}));
  int clicks = 0;
  Obj<Tv2Tab>("A")->OnClick = [&](TPersistent*) { ++clicks; };
  // The click lands on A and must do three things: put A down, release B, and show Panel2 with its
  // control while the other panel of group 7 is hidden with its own.
  Click(5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Obj<Tv2Tab>("A")->IsDown());
  EXPECT_FALSE(Obj<Tv2Tab>("B")->IsDown());
  EXPECT_TRUE(Obj<Tv2Tab>("C")->IsDown()) << "another group";
  EXPECT_TRUE(c2.Visible());
  EXPECT_FALSE(c1.Visible());
  EXPECT_FALSE(Obj<Tv2Vcl>("Panel1")->Visible());
  Paint();
  EXPECT_EQ(Pixel(10, 5), FrameColor(2));
  EXPECT_EQ(Pixel(40, 5), FrameColor(0));
}

TEST_F(V2ButtonTest, VclDropsAControlFreedElsewhere) {
  auto* v = Make<Tv2Vcl>({0, 0, 10, 10});
  {
    // The control dies at the end of this block while the placeholder still refers to it, so the
    // placeholder has to learn of the destruction and clear its pointer.
    plat::Control c;
    v->SetVclControl(&c);
    EXPECT_EQ(v->VclControl(), &c);
  }
  EXPECT_EQ(v->VclControl(), nullptr);
  v->SetLeft(20);  // must not touch the freed control
  v->SetVisible(false);
  EXPECT_EQ(v->Left(), 20);
}

TEST_F(V2ButtonTest, CheckBoxFrameTable) {
  v2ctl::WriteStrip("cb.png", 8, 1, 12, 12);
  auto* cb = Make<Tv2CheckBox>({0, 0, 100, 12});
  cb->SetSKinFileName(u"cb.png");
  ASSERT_EQ(cb->FrameWidth(), 12);
  // Frames 0 to 3 are up, hot, down and disabled for an unchecked box, and a checked one adds 4:
  // checked and down is 4 + 2 = 6.
  struct Case {
    bool checked, enable;
    Tv2ButtonState state;
    int frame;
  };
  const Case cases[] = {
      {false, true, v2bsUp, 0},   {false, true, v2bsHot, 1},  {false, true, v2bsDown, 2},
      {true, true, v2bsUp, 4},    {true, true, v2bsHot, 5},   {true, true, v2bsDown, 6},
      {false, false, v2bsUp, 3},  {true, false, v2bsUp, 7},
  };
  for (const Case& c : cases) {
    // The box is enabled before the pointer state is set and disabled after it.
    cb->SetEnable(true);
    cb->SetChecked(c.checked);
    if (c.state == v2bsHot) cb->DoMouseEnter();
    if (c.state == v2bsDown) cb->DoMouseDown(MouseButton::Left, 0, 1, 1);
    if (!c.enable) cb->SetEnable(false);
    Paint();
    EXPECT_EQ(Pixel(6, 6), FrameColor(c.frame)) << c.checked << c.enable << int(c.state);
    // Release and leave bring the box back to up for the next row; should the release toggle it,
    // SetChecked at the top of the loop sets the value anew.
    cb->DoMouseUp(MouseButton::Left, 0, 1, 1);
    cb->DoMouseLeave();
  }
}

TEST_F(V2ButtonTest, CheckBoxClickTogglesUnlessDisabledAndAutoSizes) {
  v2ctl::WriteStrip("cb2.png", 8, 1, 16, 14);
  auto* cb = Make<Tv2CheckBox>({0, 0, 100, 20});
  cb->SetSKinFileName(u"cb2.png");
  Click(5, 5);
  EXPECT_TRUE(cb->Checked());
  Click(5, 5);
  EXPECT_FALSE(cb->Checked());
  cb->SetEnable(false);
  Click(5, 5);
  EXPECT_FALSE(cb->Checked());
  cb->SetAutoSize(true);
  // Without a caption the width is the 16-pixel frame plus 5, and the height is that of the frame;
  // the 100 x 20 given at first is dropped.
  EXPECT_EQ(cb->Width(), 21);
  EXPECT_EQ(cb->Height(), 14);
}

TEST_F(V2ButtonTest, RadioGroupKeepsOneChecked) {
  v2ctl::WriteStrip("rb.png", 8, 1, 10, 10);
  Load(R"(<ui Mode="2" SkinPath="skin\">
    <o Class="Tv2RadioBox" Name="r1" GroupIndex="1" SKinFileName="rb.png" Left="0" Top="0" Right="40" Bottom="10"/>
    <o Class="Tv2RadioBox" Name="r2" GroupIndex="1" SKinFileName="rb.png" Left="0" Top="20" Right="40" Bottom="30"/>
    <o Class="Tv2RadioBox" Name="r3" GroupIndex="2" Checked="True" SKinFileName="rb.png" Left="0" Top="40" Right="40" Bottom="50"/>
  </ui>)");
  auto *r1 = Obj<Tv2RadioBox>("r1"), *r2 = Obj<Tv2RadioBox>("r2"), *r3 = Obj<Tv2RadioBox>("r3");
  Click(5, 5);
  EXPECT_TRUE(r1->Checked());
  Click(5, 25);
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r2->Checked());
  Click(5, 25);
  EXPECT_TRUE(r2->Checked()) << "a click on a checked box leaves it checked";
  // Checking a box from code clears the others of its group just as a click does.
  r1->SetChecked(true);
  EXPECT_FALSE(r2->Checked());
  EXPECT_TRUE(r3->Checked()) << "another group";
}

TEST_F(V2ButtonTest, PngButtonBorderAndOneLoadPerName) {
  v2ctl::WritePicture("p40.png", 40, 20, [](int, int) { return 0xFF336699u; });
  auto* p = Make<Tv2PngButton>({10, 10, 20, 20});
  int fired = 0;
  p->OnSetSkinFile = [&](TPersistent*) { ++fired; };
  p->SetSKinFileName(u"p40.png");
  p->SetSKinFileName(u"p40.png");
  // The second call names the picture already loaded, so it must not load again or fire the event.
  EXPECT_EQ(fired, 1);
  // The control is 12 pixels wider and higher than the 40 x 20 picture, and the bitmap kept for
  // drawing is 6 larger each way.
  EXPECT_EQ(p->Width(), 52);
  EXPECT_EQ(p->Height(), 32);
  EXPECT_EQ(p->b32up().Width, 46);
  EXPECT_EQ(p->b32up().Height, 26);
  EXPECT_EQ(p->b32up().Row(2)[2], 0xFF336699u);
  // Row 1 belongs to the transparent border and the picture begins at row 2, which is why (12, 12)
  // is painted for a button placed at (10, 10).
  EXPECT_EQ(p->b32up().Row(1)[2] >> 24, 0u);
  EXPECT_EQ(p->b32hot().Pixels, p->b32up().Pixels);
  Paint();
  EXPECT_EQ(Pixel(12, 12), 0xFF336699u);
  EXPECT_EQ(Pixel(11, 12), 0xFFFFFFFFu) << "the border shows the background";
}

TEST_F(V2ButtonTest, InvisibleClickAreaClicksAndPaintsNothing) {
  // No picture is given: the area still takes clicks, and the white background stays as it was.
  auto* s = Make<Tv2sButton>({0, 0, 50, 50});
  int clicks = 0;
  s->OnClick = [&](TPersistent*) { ++clicks; };
  Click(10, 10);
  EXPECT_EQ(clicks, 1);
  Paint();
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFFFu);
}

}  // namespace
