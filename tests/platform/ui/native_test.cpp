// Native controls on the headless backend: where the widget would stand,
// when it shows, enabled and font state, focus and hover events in order,
// Tab going to the form, and the plain box in the form's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "native.h"

using namespace plat;

namespace {

// Drives controls that each stand for a native widget on the headless backend, and reads back
// where the widget would be and which events came. The fixture prepares a form holding a panel,
// while edit and other start without a parent, so each test decides where they go. Synthetic mouse
// and key input enters through the form's window and the form passes it on. The wired handlers
// append to one shared log, so the order of events across two controls can be compared as a plain
// list.
class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(1000);
    SelectLoop(LoopBackend::Manual);
    ASSERT_EQ(ActiveUiBackend(), UiBackend::Headless);
    form.SetBounds(100, 50, 300, 200);
    panel.SetBounds(10, 20, 200, 150);
    panel.SetParent(&form);
    Wire(edit, "edit");
    Wire(other, "other");
  }
  // The name is captured by value because the handlers outlive this call.
  void Wire(NativeControl& c, const std::string& name) {
    c.OnMouseEnter = [this, name](NativeControl*) { log.push_back(name + " enter"); };
    c.OnMouseLeave = [this, name](NativeControl*) { log.push_back(name + " leave"); };
    c.OnMouseMove = [this, name](NativeControl*, unsigned shift, int x, int y) {
      log.push_back(name + " move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(shift));
    };
    c.OnFocusIn = [this, name](NativeControl*) { log.push_back(name + " focus in"); };
    c.OnFocusOut = [this, name](NativeControl*) { log.push_back(name + " focus out"); };
  }
  void Pump() { GuiLoop().ProcessPending(); }

  // Declared before the controls, so it is destroyed after them.
  Form form;
  Control panel;
  NativeControl edit;
  NativeControl other;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(NativeTest, PlacementFollowsTheControlAndEveryParent) {
  edit.SetBounds(52, 62, 196, 26);
  EXPECT_EQ(edit.NativePlacement(), Rect{}) << "off a form it stands nowhere";
  EXPECT_FALSE(edit.NativeShown());
  edit.SetParent(&panel);
  // Offsets add up parent by parent: left 10 + 52 = 62, top 20 + 62 = 82, then the size 196 by 26
  // gives 258 and 108. The form's own 100,50 is not part of it.
  EXPECT_EQ(edit.NativePlacement(), (Rect{62, 82, 258, 108}));
  EXPECT_TRUE(edit.NativeShown());

  panel.SetBounds(30, 40, 200, 150);  // a parent moves: the widget follows
  EXPECT_EQ(edit.NativePlacement(), (Rect{82, 102, 278, 128}));
  panel.SetVisible(false);  // a parent hides: so does the widget
  EXPECT_FALSE(edit.NativeShown());
  panel.SetVisible(true);
  EXPECT_TRUE(edit.NativeShown());
  edit.SetVisible(false);
  EXPECT_FALSE(edit.NativeShown());
  edit.SetVisible(true);
  form.Hide();  // the window hides what it holds; the control stays showing on it
  EXPECT_TRUE(edit.NativeShown());

  edit.SetParent(nullptr);
  EXPECT_FALSE(edit.NativeShown());
  // With no parent left, a move of the panel must not give edit a place again.
  panel.SetBounds(0, 0, 10, 10);  // no longer followed
  EXPECT_EQ(edit.NativePlacement(), Rect{});
}

TEST_F(NativeTest, EnabledAndFontAreKept) {
  EXPECT_TRUE(edit.Enabled());
  edit.SetEnabled(false);
  EXPECT_FALSE(edit.Enabled());
  Font32 f;
  f.Name = u"新宋体";
  f.Size = 9;
  f.Bold = true;
  f.Color = 0x123456;
  edit.SetFont(f);
  EXPECT_EQ(edit.Font(), f);
}

TEST_F(NativeTest, HoverSequenceThroughTheForm) {
  edit.SetBounds(20, 30, 100, 20);
  edit.SetParent(&form);
  other.SetBounds(20, 60, 100, 20);
  other.SetParent(&form);
  form.Show(Activation::NoActivate);
  Window& w = form.GetWindow();
  // Point 5,5 lies over neither control, so it adds nothing to the log.
  headless::MouseMove(w, 5, 5);
  // Handlers get control coordinates: 25,35 less the control's 20,30 is 5,5. The enter comes
  // before the first move.
  headless::MouseMove(w, 25, 35, kModShift);
  headless::MouseMove(w, 30, 36);
  headless::MouseMove(w, 30, 36);  // the same point again says nothing
  // Crossing straight from one control to the other: the old one's leave must precede the new
  // one's enter.
  headless::MouseMove(w, 30, 65);
  headless::Leave(w);
  const std::vector<std::string> want{"edit enter",        "edit move 5,5 1", "edit move 10,6 0", "edit leave",
                                      "other enter",       "other move 10,5 0", "other leave"};
  EXPECT_EQ(log, want);
  EXPECT_FALSE(edit.Hovered());
  EXPECT_FALSE(other.Hovered());

  // hiding the hovered control is a leave too
  log.clear();
  headless::MouseMove(w, 25, 35);
  edit.SetVisible(false);
  EXPECT_EQ(log, (std::vector<std::string>{"edit enter", "edit move 5,5 0", "edit leave"}));
}

TEST_F(NativeTest, FocusFollowsTheFormAndTabReachesTheControl) {
  struct TabCounter : NativeControl {
    int tabs = 0;
    // The comparison adds 1 for Tab and 0 for another key.
    void KeyDown(int vk, unsigned) override { tabs += vk == kVkTab; }
  } tabbed;
  Wire(tabbed, "tabbed");
  // Off the form, so that tabbed is the first control on it.
  panel.SetParent(nullptr);
  tabbed.SetBounds(20, 30, 100, 20);
  tabbed.SetParent(&form);
  other.SetBounds(20, 60, 100, 20);
  other.SetParent(&form);
  form.Show(Activation::Activate);  // the first control takes the keyboard
  EXPECT_EQ(form.FocusedControl(), &tabbed);
  other.SetFocus();
  headless::Key(form.GetWindow(), kVkTab);
  EXPECT_EQ(form.FocusedControl(), &other) << "Tab moves nowhere";
  tabbed.SetFocus();
  headless::Key(form.GetWindow(), kVkTab);
  EXPECT_EQ(tabbed.tabs, 1);
  // Tab adds no line here; the focus changes come from Show and the two SetFocus calls.
  const std::vector<std::string> want{"tabbed focus in", "tabbed focus out", "other focus in", "other focus out",
                                      "tabbed focus in"};
  EXPECT_EQ(log, want);
}

TEST_F(NativeTest, AHandlerMayFreeTheControl) {
  auto* doomed = new NativeControl;
  doomed->SetBounds(20, 30, 100, 20);
  doomed->SetParent(&form);
  // The control dies inside its own enter event, though a move would normally follow for the same
  // point. The form must notice this before it touches the control again.
  doomed->OnMouseEnter = [](NativeControl* c) { delete c; };
  form.Show(Activation::NoActivate);
  headless::MouseMove(form.GetWindow(), 25, 35);
  EXPECT_EQ(form.HoverControl(), nullptr);
  headless::MouseMove(form.GetWindow(), 26, 36);  // nothing left to reach
  panel.SetBounds(0, 0, 5, 5);                     // nor to place
}

TEST_F(NativeTest, HeadlessPictureShowsAPlainBox) {
  form.SetColor(0xFF102030u);
  edit.SetBounds(20, 30, 100, 20);
  edit.SetParent(&form);
  form.Show(Activation::NoActivate);
  Pump();
  const Bitmap32& s = form.GetWindow().Surface();
  ASSERT_EQ(s.Width, 300);
  // The control covers columns 20 to 119 and rows 30 to 49, with a frame one pixel wide. Row 29
  // and column 120 are the first pixels beyond it.
  EXPECT_EQ(s.Row(29)[50], 0xFF102030u) << "outside";
  EXPECT_EQ(s.Row(30)[50], 0xFF7A7A7Au) << "frame";
  EXPECT_EQ(s.Row(40)[20], 0xFF7A7A7Au) << "frame";
  EXPECT_EQ(s.Row(40)[119], 0xFF7A7A7Au) << "frame";
  EXPECT_EQ(s.Row(40)[50], 0xFFFFFFFFu) << "inside";
  EXPECT_EQ(s.Row(40)[120], 0xFF102030u) << "outside";
}
