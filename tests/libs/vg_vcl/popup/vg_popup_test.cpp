// Popups on headless windows and the virtual clock: every placement against
// tests/fixtures/vg/popup_placement.py, activation between popup windows,
// Escape, modal results, owners that go away during the modal loop or the
// closing wait, the message popup and its following of the parent window.
#include "vg_popup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "vg_ani.h"
#include "vg_objects.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"
#include "window.h"

namespace {

// Runs the script and returns all it prints. If the pipe cannot be opened the text is empty, which
// the caller notices by its count of rows; a script that exits with an error is reported here.
std::string PythonTable() {
  const std::string cmd = std::string("python3 '") + DUNSO_SOURCE_DIR + "/tests/fixtures/vg/popup_placement.py'";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << cmd;
  return out;
}

TvgPlacement PlacementNamed(const std::string& s) {
  // The null pointer is not followed; its type only selects which enumeration to look in. A name
  // the enumeration lacks gives a negative index, which is reported but still converted.
  const int i = vgEnumInfoOf(static_cast<TvgPlacement*>(nullptr)).IndexOf("vgPlacement" + s);
  EXPECT_GE(i, 0) << s;
  return static_cast<TvgPlacement>(i);
}

class VgPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock and the loop are chosen before any window exists, so timers and posted calls run
    // only when a test asks for them.
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 728});
    vgRegisterSceneClasses();
    form = std::make_unique<plat::Form>();
    // The expected window positions in the tests are worked out from this place and size.
    form->SetBounds(100, 100, 400, 300);
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, 400, 300);
    root = new TvgBackground(nullptr);
    scene->AddObject(root);
    scene->SetAlign(plat::Control::Align::Client);
    scene->SetParent(form.get());
    target = new TvgRectangle(nullptr);
    root->AddObject(target);
    // The bottom edge is at 40 + 30 = 70, where a popup with the default placement opens.
    target->SetBounds(50, 40, 80, 30);
    form->Show(plat::Activation::Activate);
    Pump();
  }
  void TearDown() override {
    // Popups go first because their windows are owned by the form, then the scene, then the form
    // holding it. The last Pump lets the loop release what was closed.
    TvgPopup::CloseAllPopups();
    scene.reset();
    form.reset();
    Pump();
    vgAniThreadFree();
    // One test installs its own message hook. Left in place it would act in the tests that follow.
    vgSetProcessMessages(nullptr);
  }
  void Pump() { plat::GuiLoop().ProcessPending(); }
  // Adds a closed popup of 60 x 50 to the parent, or to the scene when none is given. The sizes
  // are part of the expected results. A test may delete the popup itself.
  TvgPopup* NewPopup(TvgObject* parent, bool message = false) {
    TvgPopup* p = message ? new TvgMessagePopup(nullptr) : new TvgPopup(nullptr);
    p->SetBounds(0, 0, 60, 50);
    if (parent) parent->AddObject(p);
    else scene->AddObject(p);
    return p;
  }

  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TvgScene> scene;
  TvgBackground* root = nullptr;
  TvgRectangle* target = nullptr;
};

TEST_F(VgPopup, EveryPlacementMatchesTheTable) {
  std::istringstream table(PythonTable());
  // Puts the mouse in a known place, so that a position depending on it comes out the same on each
  // run.
  plat::headless::MouseMove(form->GetWindow(), 390, 290);
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    std::istringstream in(line);
    std::string mode, placement, base, rect0;
    in >> mode >> placement >> base >> rect0;
    TvgRect r{0, 0, 0, 0};
    // A missing rectangle takes one word and a real one takes four. Its first number was already
    // read as text and is converted here.
    if (rect0 != "none") {
      r.Left = std::stof(rect0);
      in >> r.Top >> r.Right >> r.Bottom;
    }
    Single h, v;
    std::string arrow;
    int ex, ey;
    in >> h >> v >> arrow >> ex >> ey;
    // The arrow shows that the row was split correctly. A missing or extra column would put
    // another word here and stop the test before wrong numbers are compared.
    ASSERT_EQ(arrow, "->");

    // The base word picks the parent and the target: "none" hangs the popup directly in the scene,
    // anything else under root, and only "target" also sets a placement target.
    TvgPopup* p = NewPopup(base == "none" ? nullptr : root);
    p->SetPlacement(PlacementNamed(placement));
    if (base == "target") p->SetPlacementTarget(target);
    p->PlacementRectangle()->SetRect(r);
    p->SetHorizontalOffset(h);
    p->SetVerticalOffset(v);
    p->SetPlacementScene(mode == "own" ? vgPlacementSceneNew : vgPlacementSceneTarget);
    p->SetIsOpen(true);
    ASSERT_TRUE(p->IsOpen());
    // In a window of its own the popup's place is that of the window. Otherwise no window is made,
    // and the popup's own position is compared.
    if (mode == "own") {
      ASSERT_NE(p->PopupForm(), nullptr);
      EXPECT_EQ(p->PopupForm()->Left(), ex);
      EXPECT_EQ(p->PopupForm()->Top(), ey);
      EXPECT_EQ(p->PopupForm()->Width(), 60);
    } else {
      EXPECT_EQ(p->Position()->X(), ex);
      EXPECT_EQ(p->Position()->Y(), ey);
    }
    p->SetIsOpen(false);
    EXPECT_FALSE(p->IsOpen());
    // Each row gets a new popup, and its window is released before the next one, so the rows
    // cannot influence each other.
    delete p;
    Pump();
    ++rows;
  }
  // Without this an empty table, as when Python cannot be started, would pass without comparing
  // anything.
  EXPECT_GT(rows, 400);
}

TEST_F(VgPopup, OwnWindowPopupLivesInItsOwnSceneAndComesBack) {
  TvgPopup* p = NewPopup(root);
  p->SetPlacementTarget(target);
  p->SetIsOpen(true);
  ASSERT_NE(p->PopupScene(), nullptr);
  // Opening moves the popup out of the form's scene into that of its own window. Closing brings it
  // back to root, hidden, and takes it off the list of open popups.
  EXPECT_EQ(p->Scene(), static_cast<IvgScene*>(p->PopupScene()));
  EXPECT_TRUE(p->Visible());
  EXPECT_TRUE(p->PopupScene()->Transparency());
  EXPECT_EQ(p->PopupScene()->GetActiveControl(), p);
  EXPECT_EQ(p->PopupForm()->Tag(), 0xFFFF);
  EXPECT_TRUE(p->PopupForm()->GetWindow().NoActivate());
  EXPECT_EQ(p->PopupForm()->OwnerForm(), form.get());
  EXPECT_EQ(TvgPopup::OpenPopups(), std::vector<TvgPopup*>{p});
  p->ClosePopup();
  EXPECT_EQ(p->Parent(), root);
  EXPECT_FALSE(p->Visible());
  EXPECT_EQ(p->PopupForm(), nullptr);
  EXPECT_TRUE(TvgPopup::OpenPopups().empty());
  Pump();  // the window is released from the loop
}

TEST_F(VgPopup, ActivationKeepsChainsOpenAndClosesThemNewestFirst) {
  TvgPopup* a = NewPopup(root);
  a->SetPlacementTarget(target);
  a->SetBounds(0, 0, 120, 100);
  std::vector<std::string> closed;
  // Both handlers append to one list, which records the order of closing.
  a->OnClosePopup = [&](TvgObject*) { closed.push_back("A"); };
  a->SetIsOpen(true);
  // B is opened from inside A's window.
  auto* b = new TvgPopup(nullptr);
  b->SetBounds(0, 0, 40, 30);
  // Being a child of A makes A's window the owner of B's. That link keeps A open when B becomes
  // active.
  a->AddObject(b);
  b->OnClosePopup = [&](TvgObject*) { closed.push_back("B"); };
  b->SetIsOpen(true);
  ASSERT_NE(b->PopupForm(), nullptr);
  EXPECT_EQ(b->PopupForm()->OwnerForm(), a->PopupForm());
  EXPECT_TRUE(a->IsOpen()) << "B taking activation from A keeps A open";
  EXPECT_EQ(plat::ActiveWindow(), &b->PopupForm()->GetWindow());

  // Clicks into either popup leave activation, and both popups, alone.
  plat::headless::Click(b->PopupForm()->GetWindow(), 5, 5);
  // The popup windows refuse activation by mouse, so clicking into A leaves B as the active
  // window.
  plat::headless::Click(a->PopupForm()->GetWindow(), 5, 5);
  Pump();
  EXPECT_TRUE(a->IsOpen());
  EXPECT_TRUE(b->IsOpen());
  EXPECT_EQ(plat::ActiveWindow(), &b->PopupForm()->GetWindow());

  // Another window of ours taking activation closes both, newest first.
  plat::headless::Activate(form->GetWindow());
  Pump();
  EXPECT_FALSE(a->IsOpen());
  EXPECT_FALSE(b->IsOpen());
  EXPECT_EQ(closed, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(b->Parent(), a);
}

TEST_F(VgPopup, AnOlderPopupTakingActivationClosesOnlyTheNewerOne) {
  // A stays-open popup is not listed and never closed by activation.
  TvgPopup* s = NewPopup(root);
  s->SetStaysOpen(true);
  s->SetIsOpen(true);
  TvgPopup* a = NewPopup(root);
  a->SetIsOpen(true);
  TvgPopup* b = NewPopup(root);
  b->SetIsOpen(true);  // not opened from A: its owner is the main form
  EXPECT_EQ(TvgPopup::OpenPopups(), (std::vector<TvgPopup*>{a, b}));
  // B is newer and does not hang from A, so it closes when A becomes active, while A itself stays.
  plat::headless::Activate(a->PopupForm()->GetWindow());
  Pump();
  EXPECT_TRUE(a->IsOpen());
  EXPECT_FALSE(b->IsOpen());
  plat::headless::Activate(form->GetWindow());
  Pump();
  EXPECT_FALSE(a->IsOpen());
  EXPECT_TRUE(s->IsOpen());
  // Closed by hand, since activation does not close a popup that stays open.
  s->SetIsOpen(false);
}

TEST_F(VgPopup, EscapeClosesUnlessItStaysOpen) {
  for (bool stays : {false, true}) {
    SCOPED_TRACE(stays);
    TvgPopup* p = NewPopup(root);
    p->SetStaysOpen(stays);
    p->SetIsOpen(true);
    ASSERT_NE(p->PopupForm(), nullptr);
    // Key 27 is Escape. Afterwards the popup is open exactly if it was told to stay open.
    plat::headless::Key(p->PopupForm()->GetWindow(), 27);
    EXPECT_EQ(p->IsOpen(), stays);
    p->SetIsOpen(false);
    delete p;
    Pump();
  }
}

TEST_F(VgPopup, TargetModeOpensInTheTargetsSceneWithAClickCatcher) {
  auto* focus = new TvgRectangle(nullptr);
  focus->SetCanFocused(true);
  root->AddObject(focus);
  // Focused before the popup opens, so that there is a focus to give back when it closes.
  focus->SetFocus();
  TvgPopup* p = NewPopup(root);
  p->SetPlacementScene(vgPlacementSceneTarget);
  p->SetPlacementTarget(target);
  p->SetIsOpen(true);
  ASSERT_NE(p->Parent(), root) << "inside the click catcher";
  TvgObject* catcher = p->Parent();
  EXPECT_EQ(catcher->Parent(), root);
  EXPECT_EQ(scene->GetFocused(), p);
  EXPECT_FLOAT_EQ(p->Position()->Y(), 70);
  // A click outside the popup lands on the catcher and closes it.
  const TvgLiveCheck catcherAlive(catcher);
  // The popup begins at 70 and is 50 high, so it ends at 120. A click at 250 is well below it.
  plat::headless::Click(form->GetWindow(), 300, 250);
  Pump();
  EXPECT_FALSE(p->IsOpen());
  EXPECT_FALSE(catcherAlive.Alive());
  EXPECT_EQ(p->Parent(), root);
  EXPECT_EQ(scene->GetFocused(), focus) << "the focus goes back";
}

TEST_F(VgPopup, ModalLoopReturnsItsResult) {
  TvgPopup* p = NewPopup(root);
  // PopupModal does not return until the loop ends, so whatever is to end it must be posted
  // beforehand.
  plat::GuiLoop().Post([p] { p->SetModalResult(plat::mrOk); });
  EXPECT_EQ(p->PopupModal(), plat::mrOk);
  EXPECT_FALSE(p->IsOpen());
  // Called again on the open modal popup: the loop is cancelled.
  TModalResult inner = -1;
  plat::GuiLoop().Post([&] { inner = p->PopupModal(); });
  EXPECT_EQ(p->PopupModal(), plat::mrCancel);
  EXPECT_EQ(inner, 0);
  // A close while the loop runs only sets the result.
  plat::GuiLoop().Post([p] { p->ClosePopup(); });
  EXPECT_EQ(p->PopupModal(), plat::mrCancel);
  EXPECT_EQ(p->Parent(), root);
}

TEST_F(VgPopup, OwnersGoingAwayEndTheModalLoopWithCancel) {
  {
    TvgPopup* p = NewPopup(root);
    plat::GuiLoop().Post([p] { delete p; });
    // The popup no longer exists when the loop ends, so the call has to return without using it,
    // and the test must not use the pointer either.
    EXPECT_EQ(p->PopupModal(), plat::mrCancel) << "the popup freed meanwhile";
  }
  {
    TvgPopup* p = NewPopup(root);
    plat::GuiLoop().Post([p] { delete p->PopupForm(); });
    EXPECT_EQ(p->PopupModal(), plat::mrCancel) << "its window freed meanwhile";
    EXPECT_EQ(p->PopupForm(), nullptr);
    EXPECT_EQ(p->Parent(), root);
    // Only the window was deleted. The popup survived and went back to root, so it still has to be
    // freed.
    delete p;
  }
  {
    TvgPopup* p = NewPopup(root);
    p->SetPlacementScene(vgPlacementSceneTarget);
    // This takes root, target and the popup with it. Resetting the empty pointer again in TearDown
    // does nothing.
    plat::GuiLoop().Post([this] { scene.reset(); });
    EXPECT_EQ(p->PopupModal(), plat::mrCancel) << "its scene freed meanwhile";
  }
}

TEST_F(VgPopup, FreedDuringTheClosingWaitNothingIsTouched) {
  // ClosePopup calls this hook while it waits. Each call moves the virtual clock on and runs the
  // loop, which lets the posted deletion happen in the middle of the wait.
  vgSetProcessMessages([] { plat::GuiManualLoop().RunFor(10); });
  TvgPopup* p = NewPopup(root);
  auto* fade = new TvgFloatAnimation(nullptr);
  p->AddObject(fade);
  fade->SetPropertyName("Opacity");
  fade->SetStartValue(1);
  fade->SetStopValue(0);
  fade->SetDuration(0.3f);
  // Closing the popup starts the fade, and the running fade is what ClosePopup waits for.
  fade->SetTrigger("IsOpen=false");
  p->SetIsOpen(true);
  int closed = 0;
  p->OnClosePopup = [&](TvgObject*) { ++closed; };
  // While ClosePopup waits for the fade, a handler frees the popup.
  plat::GuiLoop().Post([p] { delete p; });
  p->ClosePopup();
  // The popup was gone before the wait ended, so its close handler is not called, and the list of
  // open popups must not keep the dead pointer.
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(TvgPopup::OpenPopups().empty());
  Pump();
}

TEST_F(VgPopup, MessagePopupDisablesTheSceneAndFollowsItsWindow) {
  auto* m = static_cast<TvgMessagePopup*>(NewPopup(root, true));
  EXPECT_TRUE(m->StaysOpen());
  EXPECT_TRUE(m->DragWithParent());
  bool rootDisabledMeanwhile = false;
  plat::GuiLoop().Post([&] {
    // Read inside the modal loop, because the scene is enabled again by the time PopupModal
    // returns.
    rootDisabledMeanwhile = !root->Enabled();
    // Centred on the top of the owner's client area.
    EXPECT_EQ(m->PopupForm()->Left(), 100 + (400 - 60) / 2);
    EXPECT_EQ(m->PopupForm()->Top(), 100);
    form->SetBounds(150, 120, 400, 300);
  });
  plat::GuiLoop().Post([&] {
    // Lets the timer that follows the parent run inside the modal loop. The expected left edge
    // moves from 270 to 320, by the same 50 as the form.
    plat::GuiManualLoop().RunFor(20);
    EXPECT_EQ(m->PopupForm()->Left(), 150 + (400 - 60) / 2) << "follows the moved window";
    EXPECT_EQ(m->PopupForm()->Top(), 120);
    m->SetModalResult(plat::mrOk);
  });
  EXPECT_EQ(m->PopupModal(), plat::mrOk);
  EXPECT_TRUE(rootDisabledMeanwhile);
  EXPECT_TRUE(root->Enabled()) << "restored";
  // A root disabled before stays disabled.
  root->SetEnabled(false);
  plat::GuiLoop().Post([&] { m->SetModalResult(plat::mrCancel); });
  m->PopupModal();
  EXPECT_FALSE(root->Enabled());
}

TEST_F(VgPopup, DragWithParentFollowsOnTheTimer) {
  TvgPopup* p = NewPopup(root);
  p->SetStaysOpen(true);
  p->SetDragWithParent(true);
  p->SetPlacementTarget(target);
  p->SetIsOpen(true);
  const int x0 = p->PopupForm()->Left(), y0 = p->PopupForm()->Top();
  form->SetBounds(130, 90, 400, 300);
  EXPECT_EQ(p->PopupForm()->Left(), x0) << "not before the timer";
  // Just long enough for the following timer to fire once. The form moved 30 to the right and 10
  // up, and the popup moves by the same amount.
  plat::GuiManualLoop().RunFor(11);
  EXPECT_EQ(p->PopupForm()->Left(), x0 + 30);
  EXPECT_EQ(p->PopupForm()->Top(), y0 - 10);
  p->SetIsOpen(false);
  // Without DragWithParent nothing follows.
  p->SetDragWithParent(false);
  p->SetIsOpen(true);
  const int x1 = p->PopupForm()->Left();
  form->SetBounds(100, 100, 400, 300);
  // Several times the wait that was enough above, so a timer still running would have moved the
  // popup.
  plat::GuiManualLoop().RunFor(50);
  EXPECT_EQ(p->PopupForm()->Left(), x1);
  p->SetIsOpen(false);
}

TEST_F(VgPopup, PopupsComeFromObjectText) {
  ASSERT_TRUE(root->LoadFromText(R"(object r: TvgBackground
  object p: TvgMessagePopup
    Width = 60
    Height = 50
    Placement = vgPlacementTopCenter
    StaysOpen = False
  end
end
)").Ok());
  auto* m = dynamic_cast<TvgMessagePopup*>(root->FindChildObj("p"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Placement(), vgPlacementTopCenter);
  // A message popup stays open by default, so this shows that the value from the text replaced the
  // default.
  EXPECT_FALSE(m->StaysOpen());
  // Loading only creates the popup. It stays hidden until it is opened.
  EXPECT_FALSE(m->Visible());
}

}  // namespace
