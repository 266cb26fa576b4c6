// What a visual object does with the input the scene hands it: hit-testing,
// press and release with clicks and double-clicks, hover with its trigger
// animations and sounds, keyboard focus, dialog keys and drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "loop.h"
#include "vg_ani.h"
#include "vg_fake_scene.h"
#include "vg_visual.h"
#include "lsan_fonts.h"  // the drag picture is painted

namespace {

using V = TvgVisualObject;

// A visual object that records the calls a test cannot see through events.
class TProbe : public TvgVisualObject {
 public:
  using TvgVisualObject::TvgVisualObject;
  // Stores the point without calling the base class, so a test can read where a menu would open
  // and no menu handling follows.
  void ContextMenu(const TvgPoint& p) override { menus.push_back(p); }
  // The answer steers the walk towards the root: true ends it at this object, false lets the next
  // ancestor be told.
  bool ChildGotFocus(TvgVisualObject* o) override {
    told.push_back(o);
    return stopFocusWalk;
  }
  // The key is recorded before eatKey clears it, so a probe that takes the key still lists its
  // original value. The base call comes last because it passes the key on to the children; they
  // then see 0 if it was eaten here.
  void DialogKey(Word& Key, TShiftState Shift) override {
    dialogKeys.push_back(Key);
    if (eatKey) Key = 0;
    TvgVisualObject::DialogKey(Key, Shift);
  }
  std::vector<TvgPoint> menus;
  std::vector<TvgVisualObject*> told;
  std::vector<Word> dialogKeys;
  bool stopFocusWalk = false, eatKey = false;
};

// A visual object of the control set: disabled, it hides its subtree.
class TControlLike : public TvgVisualObject {
 public:
  using TvgVisualObject::TvgVisualObject;
  bool IsControl() const override { return true; }
};

// An effect child that records the triggers it is shown.
class TTriggerProbe : public TvgObject, public IvgEffectNode {
 public:
  using TvgObject::TvgObject;
  IvgEffectNode* AsEffect() override { return this; }
  // Keeps the trigger's name alone. Whether the property became true or false is not stored, so
  // entering and leaving add the same entry.
  void ApplyTrigger(TvgObject*, const AnsiString& t) override { triggers.push_back(t); }
  std::vector<AnsiString> triggers;
};

class VgInput : public ::testing::Test {
 protected:
  // The root starts at (0,0), so positions inside it equal scene positions. The link is made in
  // both directions: the root learns its scene, and the scene learns its root.
  void SetUp() override {
    root.SetBounds(0, 0, 300, 200);
    root.BindScene(&scene);
    scene.root = &root;
  }
  // Creates an object under the given parent, or under the root when none is given; x and y count
  // from that parent. The parent keeps the object, so a test deletes it by hand after taking it
  // out with RemoveObject, or on purpose inside a handler.
  template <class T = TProbe>
  T* Child(Single x, Single y, Single w, Single h, V* parent = nullptr) {
    auto* c = new T(nullptr);
    (parent ? parent : static_cast<V*>(&root))->AddObject(c);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // Hangs a recording effect on o. It belongs to o's tree from then on, so the test reads through
  // the pointer and does not delete it.
  TTriggerProbe* Triggers(V* o) {
    auto* t = new TTriggerProbe(nullptr);
    o->AddObject(t);
    return t;
  }

  // Declared before root so that it is destroyed after it; the root is bound to this scene and its
  // children may still report to it while they go.
  TRecordingScene scene;
  TProbe root{nullptr};
};

// ---- Hit-testing -------------------------------------------------------------------------

TEST_F(VgInput, ObjectByPointFindsTheTopmostHit) {
  // a spans 10..110 both ways and b spans 50..150, so (60,60) lies in both while (20,20) lies in a
  // alone.
  V* a = Child(10, 10, 100, 100);
  V* b = Child(50, 50, 100, 100);      // drawn over a
  V* outside = Child(120, 0, 30, 30, a);  // reaches out of a: (130..160, 10..40)
  V* k = Child<TControlLike>(200, 120, 60, 60);
  V* kc = Child(10, 10, 20, 20, k);    // (210..230, 130..150)

  struct Case {
    const char* what;
    Single x, y;
    V* expected;
  } cases[] = {
      {"overlap: the later child", 60, 60, b},
      {"only a", 20, 20, a},
      {"a's left edge is not a", 10, 20, &root},
      {"outside child of a non-clipping parent", 140, 20, outside},
      {"child of the control", 220, 140, kc},
      {"empty root area", 290, 190, &root},
      {"outside the root", 301, 10, nullptr},
  };
  // The table runs while every flag has its default. The steps below add up: b stays out of
  // hit-testing and a keeps clipping until the end, so their order matters.
  for (const Case& c : cases) EXPECT_EQ(root.ObjectByPoint(c.x, c.y), c.expected) << c.what;

  b->SetHitTest(false);
  EXPECT_EQ(root.ObjectByPoint(60, 60), a) << "a child that is not hit-testable lets the point through";
  a->SetClipChildren(true);
  EXPECT_EQ(root.ObjectByPoint(140, 20), &root) << "a clipping parent hides what lies outside it";
  EXPECT_EQ(root.ObjectByPoint(20, 20), a);
  // (220,140) lies on kc, which is itself enabled. The hit still falls through to the root,
  // because the search does not enter a disabled control.
  k->SetEnabled(false);
  EXPECT_EQ(root.ObjectByPoint(220, 140), &root) << "a disabled control hides its whole subtree";
  a->SetEnabled(false);
  EXPECT_EQ(root.ObjectByPoint(20, 20), a) << "a disabled plain object is still hit";
  a->SetVisible(false);
  EXPECT_EQ(root.ObjectByPoint(20, 20), &root);
}

TEST_F(VgInput, ObjectByPointFollowsTheTransform) {
  V* a = Child(100, 50, 20, 10);
  a->Scale()->SetPoint({2, 2});  // covers (100..140, 50..70)
  // Without the scale the object would end at x 120 and y 60, so a hit at (135,65) shows that the
  // factor of 2 is applied. The next point, 141, is just past the scaled right edge at 140.
  EXPECT_EQ(root.ObjectByPoint(135, 65), a);
  EXPECT_EQ(root.ObjectByPoint(141, 65), &root);
}

TEST_F(VgInput, PointInObjectExcludesTheEdges) {
  // The object spans 10..40 by 20..60, and the points are given in the parent's coordinates, not
  // its own. The four points lying exactly on an edge must all be refused.
  V* a = Child(10, 20, 30, 40);
  struct Case {
    Single x, y;
    bool in;
  } cases[] = {{11, 21, true}, {39.9f, 59.9f, true}, {10, 30, false}, {40, 30, false},
               {20, 20, false}, {20, 60, false}, {9, 30, false}, {25, 61, false}};
  for (const Case& c : cases) EXPECT_EQ(a->PointInObject(c.x, c.y), c.in) << c.x << "," << c.y;
}

// ---- Press, release, click -----------------------------------------------------------------

TEST_F(VgInput, PressAndReleaseInsideClickOnce) {
  TProbe* o = Child(10, 10, 40, 20);
  o->SetCanFocused(true);
  std::vector<std::string> seen;
  // The handler captures this by reference, so changing it later makes the same handler check for
  // the middle button.
  TMouseButton expected = mbLeft;
  o->OnMouseDown = [&](TvgObject* s, TMouseButton b, TShiftState, Single x, Single y) {
    EXPECT_EQ(s, o);
    EXPECT_EQ(b, expected);
    seen.push_back("down " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  };
  o->OnMouseUp = [&](TvgObject*, TMouseButton, TShiftState, Single, Single) { seen.push_back("up"); };
  o->OnClick = [&](TvgObject*) { seen.push_back("click"); };
  o->OnDblClick = [&](TvgObject*) { seen.push_back("dblclick"); };

  // Mouse positions are local to the object: it is 40 x 20, so (40,20) is its far corner wherever
  // it stands in the root.
  o->MouseDown(mbLeft, {ssLeft}, 5, 6);
  EXPECT_EQ(scene.focused, o) << "a press focuses a focusable object";
  EXPECT_TRUE(o->IsFocused());
  EXPECT_TRUE(o->Pressed());
  EXPECT_EQ(scene.captured, nullptr) << "no capture without AutoCapture";
  o->MouseUp(mbLeft, {}, 40, 20);  // the far corner: edges count for the release
  EXPECT_FALSE(o->Pressed());
  EXPECT_EQ(seen, (std::vector<std::string>{"down 5,6", "up", "click"}));

  // Released outside: no click, and the marks are gone afterwards.
  seen.clear();
  o->MouseDown(mbLeft, {ssLeft}, 5, 6);
  // x is one past the width of 40, so the release arrives but does not count as a click.
  o->MouseUp(mbLeft, {}, 41, 10);
  // This point is inside, so a click would show up here if the press had survived the release
  // outside.
  o->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 5,6", "up", "up"}));

  // A double-click raises DblClick and no Click.
  seen.clear();
  o->MouseDown(mbLeft, {ssLeft, ssDouble}, 1, 1);
  // The mark set by ssDouble lasts from the press to the release. DblClick is raised with the
  // press, which is why it stands before "up" in the list.
  EXPECT_TRUE(o->DoubleClicked());
  o->MouseUp(mbLeft, {}, 1, 1);
  EXPECT_FALSE(o->DoubleClicked());
  EXPECT_EQ(seen, (std::vector<std::string>{"down 1,1", "dblclick", "up"}));
  // Even over a press that is still held.
  seen.clear();
  // Two presses without a release between them: the second, double one must also cancel the click
  // that the first would have earned.
  o->MouseDown(mbLeft, {ssLeft}, 1, 1);
  o->MouseDown(mbLeft, {ssLeft, ssDouble}, 1, 1);
  o->MouseUp(mbLeft, {}, 1, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 1,1", "down 1,1", "dblclick", "up"}));

  // The middle button presses nothing.
  seen.clear();
  expected = mbMiddle;
  o->MouseDown(mbMiddle, {ssMiddle}, 1, 1);
  o->MouseUp(mbMiddle, {}, 1, 1);
  // Both mouse handlers still run for the middle button; what is missing is the click.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 1,1", "up"}));
}

TEST_F(VgInput, AutoCaptureHoldsThePointerUntilRelease) {
  TProbe* o = Child(10, 10, 40, 20);
  o->SetAutoCapture(true);
  o->MouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(scene.captured, o);
  EXPECT_FALSE(o->IsFocused()) << "not focusable";
  EXPECT_EQ(scene.focused, nullptr);
  // The release is far outside the 40 x 20 object, yet it still ends the capture; letting go does
  // not depend on where the pointer is.
  o->MouseUp(mbLeft, {}, 500, 500);
  EXPECT_EQ(scene.captured, nullptr);
}

TEST_F(VgInput, RightButtonOpensTheContextMenuOnScreen) {
  TProbe* o = Child(10, 20, 40, 20);
  o->SetAutoCapture(true);
  // Shifts the fake screen against the scene. The menu point is then local point plus object
  // position plus offset: 5 + 10 + 1000 = 1015 across and 6 + 20 + 500 = 526 down.
  scene.screenOffset = {1000, 500};
  int clicks = 0;
  o->OnClick = [&](TvgObject*) { ++clicks; };
  o->MouseDown(mbRight, {ssRight}, 5, 6);
  ASSERT_EQ(o->menus.size(), 1u);
  EXPECT_FLOAT_EQ(o->menus[0].X, 1015);
  EXPECT_FLOAT_EQ(o->menus[0].Y, 526);
  // AutoCapture is on, but a right press does not take the pointer.
  EXPECT_EQ(scene.captured, nullptr);
  o->MouseUp(mbRight, {}, 5, 6);
  EXPECT_EQ(clicks, 0);

  // The context-menu key opens it at the centre, and no key handler sees it.
  int keys = 0;
  o->OnKeyDown = [&](TComponent*, Word&, WideChar&, TShiftState) { ++keys; };
  Word key = 93;
  WideChar ch = 0;
  o->KeyDown(key, ch, {});
  ASSERT_EQ(o->menus.size(), 2u);
  // Half the size replaces the mouse point here: 10 + 20 + 1000 = 1030 across, 20 + 10 + 500 = 530
  // down.
  EXPECT_FLOAT_EQ(o->menus[1].X, 1030);
  EXPECT_FLOAT_EQ(o->menus[1].Y, 530);
  EXPECT_EQ(keys, 0);
}

TEST_F(VgInput, ClickSoundAndRefusedFocus) {
  TProbe* o = Child(0, 0, 10, 10);
  o->SetCanFocused(true);
  // The handler is asked with the answer already true, as SetCanFocused set it, and may turn it
  // down. The press then leaves the scene without a focused object.
  o->OnCanFocused = [](TvgObject*, bool& can) {
    EXPECT_TRUE(can);
    can = false;
  };
  o->MouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(scene.focused, nullptr);
  o->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_TRUE(scene.sounds.empty()) << "no wave, no sound";
  o->SetWav_Click("click.wav");
  o->Click();
  EXPECT_EQ(scene.sounds, std::vector<AnsiString>{"click.wav:0:0.000000"});
}

TEST_F(VgInput, HandlersMayFreeTheirObject) {
  // A click on a close button frees the panel it sits on; nothing may touch
  // the freed object afterwards (the sanitizer build checks).
  TProbe* o = Child(0, 0, 10, 10);
  // Gives the click a step that would follow the handler. Once the handler has freed the object,
  // the empty sound list shows that this step was skipped.
  o->SetWav_Click("click.wav");
  o->OnClick = [&](TvgObject*) { delete o; };
  o->MouseDown(mbLeft, {ssLeft}, 5, 5);
  o->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(root.ChildrenCount(), 0);
  EXPECT_TRUE(scene.sounds.empty());

  TProbe* p = Child(0, 0, 10, 10);
  p->SetAutoCapture(true);
  p->OnMouseDown = [&](TvgObject*, TMouseButton, TShiftState, Single, Single) { delete p; };
  // The press is also a double one on a capturing object, so there is more to do than call the
  // handler. After the free the scene must not be left holding p.
  p->MouseDown(mbLeft, {ssLeft, ssDouble}, 5, 5);
  EXPECT_EQ(scene.captured, nullptr);

  TProbe* q = Child(0, 0, 10, 10);
  q->SetDragMode(vgDragAutomatic);
  q->OnMouseUp = [&](TvgObject*, TMouseButton, TShiftState, Single, Single) { delete q; };
  int ends = 0;
  q->OnDragEnd = [&](TvgObject*) { ++ends; };
  // In automatic mode DragEnd raises a mouse release before OnDragEnd. The release handler frees
  // q, so the end handler must not run any more.
  q->DragEnd();
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(root.ChildrenCount(), 0);
}

TEST_F(VgInput, WheelReportsTheScenePointer) {
  TProbe* o = Child(0, 0, 10, 10);
  bool handled = false;
  o->MouseWheel({}, 120, handled);  // no handler: untouched
  EXPECT_FALSE(handled);
  // The wheel call carries no position; the handler receives the one the scene reports at that
  // moment.
  scene.mousePos = {42, 17};
  o->OnMouseWheel = [](TvgObject*, TShiftState s, int delta, const TvgPoint& p, bool& h) {
    EXPECT_TRUE(s.Has(ssCtrl));
    EXPECT_EQ(delta, -120);
    EXPECT_FLOAT_EQ(p.X, 42);
    EXPECT_FLOAT_EQ(p.Y, 17);
    h = true;
  };
  o->MouseWheel({ssCtrl}, -120, handled);
  EXPECT_TRUE(handled);
}

// ---- Hover --------------------------------------------------------------------------------

class VgHover : public VgInput {
 protected:
  // The clock and the loop are replaced before the scene is set up, so animations created by a
  // test run on them from the start. Time then moves when Run is called, with no real waiting.
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    VgInput::SetUp();
  }
  // The children go first, because animations among them must be gone before the animation thread
  // is freed; the root itself lives until after TearDown. The system clock comes back last for the
  // tests that follow.
  void TearDown() override {
    root.DeleteChildren();
    vgAniThreadFree();
    plat::UseSystemClock();
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
};

TEST_F(VgHover, EnterAndLeaveRunTheHoverTriggers) {
  TProbe* o = Child(0, 0, 50, 50);
  auto* fade = new TvgFloatAnimation(nullptr);
  o->AddObject(fade);
  fade->SetPropertyName("Opacity");
  fade->SetStartValue(1);
  fade->SetStopValue(0.5f);
  fade->SetDuration(0.2f);
  // One animation serves both directions: the first trigger runs it from 1 to 0.5, the inverse one
  // runs it back.
  fade->SetTrigger("IsMouseOver=true");
  fade->SetTriggerInverse("IsMouseOver=false");
  TTriggerProbe* effects = Triggers(o);
  o->SetWav_MouseEnter("hover.wav");
  std::vector<std::string> seen;
  // The label shows the flag as the handler sees it. "enter over" and plain "leave" mean that
  // IsMouseOver has already changed when either handler is called.
  o->OnMouseEnter = [&](TvgObject*) { seen.push_back(o->IsMouseOver() ? "enter over" : "enter"); };
  o->OnMouseLeave = [&](TvgObject*) { seen.push_back(o->IsMouseOver() ? "leave over" : "leave"); };

  o->MouseEnter();
  EXPECT_TRUE(fade->Running());
  // The fade lasts 0.2 s, so 300 ms carries it past its end and the opacity rests at the stop
  // value.
  Run(300);
  EXPECT_FLOAT_EQ(o->Opacity(), 0.5f);
  EXPECT_EQ(scene.sounds, std::vector<AnsiString>{"hover.wav:0:0.000000"});

  o->MouseLeave();
  EXPECT_TRUE(fade->Running());
  EXPECT_TRUE(fade->Inverse());
  // Half of the 200 ms has passed, so the opacity must lie strictly between 0.5 and 1. The next
  // 200 ms complete the way back.
  Run(100);
  EXPECT_GT(o->Opacity(), 0.5f);
  EXPECT_LT(o->Opacity(), 1.0f);
  Run(200);
  EXPECT_FLOAT_EQ(o->Opacity(), 1.0f);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter over", "leave"}));
  EXPECT_EQ(effects->triggers, (std::vector<AnsiString>{"IsMouseOver", "IsMouseOver"}));
  EXPECT_EQ(scene.sounds.size(), 1u) << "leaving plays nothing";
}

// ---- Focus --------------------------------------------------------------------------------

TEST_F(VgInput, EnterFocusTellsAncestorsAndGrowsTheUpdateRect) {
  TProbe* outer = Child(0, 0, 200, 150);
  TProbe* inner = Child(10, 10, 150, 100, outer);
  // The positions add up through the parents: 0 + 10 + 20 = 30 is the left and top edge of o in
  // the scene.
  TProbe* o = Child(20, 20, 40, 30, inner);
  o->SetCanFocused(true);
  inner->stopFocusWalk = false;
  outer->stopFocusWalk = true;
  TTriggerProbe* effects = Triggers(o);
  int enters = 0, kills = 0;
  o->OnEnterFocus = [&](TvgObject*) { ++enters; };
  o->OnKillFocus = [&](TvgObject*) { ++kills; };

  const TvgRect plain = o->UpdateRect();
  EXPECT_FLOAT_EQ(plain.Left, 30);
  scene.updates.clear();
  // Focusing marks the object, tells the ancestors from the inside out and repaints. The focused
  // update rectangle is 5 wider on the sides checked: left 30 - 5 = 25, bottom 30 + 30 + 5 = 65.
  o->SetFocus();
  EXPECT_EQ(scene.focused, o);
  EXPECT_TRUE(o->IsFocused());
  EXPECT_EQ(inner->told, std::vector<TvgVisualObject*>{o});
  EXPECT_EQ(outer->told, std::vector<TvgVisualObject*>{o});
  EXPECT_TRUE(root.told.empty()) << "the walk stops at the first ancestor that answers true";
  const TvgRect grown = o->UpdateRect();
  EXPECT_FLOAT_EQ(grown.Left, 25);
  EXPECT_FLOAT_EQ(grown.Bottom, 65);
  ASSERT_FALSE(scene.updates.empty());
  EXPECT_FLOAT_EQ(scene.updates.back().Left, 25) << "the repaint covers the focus margin";
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(effects->triggers, std::vector<AnsiString>{"IsFocused"});

  // Focus moves on: the old object repaints its margin and loses the focus.
  TProbe* other = Child(200, 150, 20, 20);
  other->SetCanFocused(true);
  scene.updates.clear();
  other->SetFocus();
  EXPECT_FALSE(o->IsFocused());
  EXPECT_EQ(kills, 1);
  ASSERT_FALSE(scene.updates.empty());
  // The first repaint after the move still has the wide rectangle of o. With the narrow one, the
  // margin painted around the old focus would stay on screen.
  EXPECT_FLOAT_EQ(scene.updates.front().Left, 25);
  EXPECT_FLOAT_EQ(o->UpdateRect().Left, 30);
  EXPECT_EQ(effects->triggers, (std::vector<AnsiString>{"IsFocused", "IsFocused"}));

  // Without the focus effect the triggers stay quiet.
  o->SetDisableFocusEffect(true);
  o->SetFocus();
  // Taken directly, without another object asking for the focus. The enter and kill handlers still
  // count this round; it is the effect triggers that stay at two.
  o->KillFocus();
  EXPECT_EQ(effects->triggers.size(), 2u);
  EXPECT_EQ(enters, 2);
  EXPECT_EQ(kills, 2);
}

TEST_F(VgInput, FocusIsLostOnceWhenHiddenDisabledOrUnbound) {
  TProbe* o = Child(0, 0, 10, 10);
  o->SetCanFocused(true);
  int kills = 0;
  o->OnKillFocus = [&](TvgObject*) { ++kills; };

  o->SetFocus();
  // Each way of losing the focus must raise OnKillFocus exactly once, so the counter goes up by
  // one per round. The object is shown or enabled again before the next SetFocus.
  o->SetVisible(false);
  EXPECT_EQ(scene.focused, nullptr);
  EXPECT_FALSE(o->IsFocused());
  EXPECT_EQ(kills, 1);

  o->SetVisible(true);
  o->SetFocus();
  o->SetEnabled(false);
  EXPECT_FALSE(o->AbsoluteEnabled());
  EXPECT_EQ(scene.focused, nullptr);
  EXPECT_EQ(kills, 2);

  o->SetEnabled(true);
  o->SetFocus();
  root.RemoveObject(o);  // unbound from the scene
  EXPECT_EQ(scene.focused, nullptr);
  EXPECT_FALSE(o->IsFocused());
  EXPECT_EQ(kills, 3);
  // RemoveObject took the object out of the tree, so nobody else deletes it now.
  delete o;

  // An object that cannot take the focus ignores SetFocus.
  TProbe* n = Child(0, 0, 10, 10);
  // SetCanFocused was not called on n, so this also pins the default: a new object does not take
  // the focus.
  n->SetFocus();
  EXPECT_EQ(scene.focused, nullptr);
}

// ---- Keys ---------------------------------------------------------------------------------

TEST_F(VgInput, DialogKeyVisitsVisibleEnabledChildrenUntilTaken) {
  TProbe* a = Child(0, 0, 10, 10);
  TProbe* hidden = Child(0, 0, 10, 10);
  TProbe* disabled = Child(0, 0, 10, 10);
  TProbe* b = Child(0, 0, 10, 10);
  TProbe* bChild = Child(0, 0, 5, 5, b);
  TProbe* c = Child(0, 0, 10, 10);
  hidden->SetVisible(false);
  disabled->SetEnabled(false);
  bChild->eatKey = true;

  Word key = 27;
  // The walk goes depth first in the order the children were added: a, b, then bChild, which
  // clears the key. hidden and disabled are passed over, and c is not reached.
  root.DialogKey(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(a->dialogKeys, std::vector<Word>{27});
  EXPECT_TRUE(hidden->dialogKeys.empty());
  EXPECT_TRUE(disabled->dialogKeys.empty());
  EXPECT_EQ(b->dialogKeys, std::vector<Word>{27});
  EXPECT_EQ(bChild->dialogKeys, std::vector<Word>{27});
  EXPECT_TRUE(c->dialogKeys.empty()) << "the key was taken before c";

  bChild->eatKey = false;
  // With nobody eating it the key comes back unchanged. The list of c holds 13 alone because 27
  // did not get that far.
  key = 13;
  root.DialogKey(key, {});
  EXPECT_EQ(key, 13);
  EXPECT_EQ(c->dialogKeys, std::vector<Word>{13});
}

TEST_F(VgInput, KeyHandlersMayChangeTheKey) {
  TProbe* o = Child(0, 0, 10, 10);
  o->OnKeyDown = [](TComponent*, Word& k, WideChar& ch, TShiftState s) {
    EXPECT_TRUE(s.Has(ssCtrl));
    k = 0;
    // Both arguments are references, so the new character is seen by the caller after KeyDown
    // returns.
    ch = u'V';
  };
  Word key = 0;
  WideChar ch = u'v';
  o->KeyDown(key, ch, {ssCtrl});
  EXPECT_EQ(ch, u'V');
  int ups = 0;
  o->OnKeyUp = [&](TComponent* s, Word& k, WideChar&, TShiftState) {
    EXPECT_EQ(s, o);
    EXPECT_EQ(k, 65);
    ++ups;
  };
  key = 65;
  o->KeyUp(key, ch, {});
  EXPECT_EQ(ups, 1);
}

// ---- Drags --------------------------------------------------------------------------------

TEST_F(VgInput, FindTargetAsksTheObjectsUnderThePoint) {
  TProbe* a = Child(10, 10, 100, 100);
  TProbe* b = Child(20, 20, 30, 30, a);  // (30..60, 30..60)
  TProbe* far = Child(150, 0, 30, 30, a);  // outside a: (160..190, 10..40)
  // Captured by reference, so one set of handlers can refuse in one query and accept in the next.
  bool bAccepts = false, farAccepts = true;
  std::vector<TvgObject*> asked;
  TvgDragObject data;
  data.Files = {u"/tmp/a.png"};
  data.Data = UnicodeString(u"/tmp/a.png");
  a->OnDragOver = [&](TvgObject* s, const TvgDragObject& d, const TvgPoint&, bool& accept) {
    // accept arrives false even when another object was asked before, so an object that leaves it
    // alone refuses.
    EXPECT_FALSE(accept);
    EXPECT_EQ(d.Files.size(), 1u);
    asked.push_back(s);
    accept = true;
  };
  TvgPoint bSaw{};
  b->OnDragOver = [&](TvgObject* s, const TvgDragObject&, const TvgPoint& p, bool& accept) {
    bSaw = p;
    asked.push_back(s);
    accept = bAccepts;
  };
  far->OnDragOver = [&](TvgObject*, const TvgDragObject&, const TvgPoint&, bool& accept) { accept = farAccepts; };

  // The deepest object under the point is asked first and its parent after it. b refuses (40,40),
  // so the question moves up to a.
  EXPECT_EQ(root.FindTarget({40, 40}, data), a) << "b refuses, so its parent takes it";
  EXPECT_EQ(asked, (std::vector<TvgObject*>{b, a}));
  EXPECT_FLOAT_EQ(bSaw.X, 40) << "the point comes in scene coordinates";
  bAccepts = true;
  EXPECT_EQ(root.FindTarget({40, 40}, data), b);
  // far lies outside a, which ends at x 110, and is found as long as a does not clip. Once a
  // clips, the same point finds no target.
  EXPECT_EQ(root.FindTarget({170, 20}, data), far);
  EXPECT_EQ(root.FindTarget({250, 150}, data), nullptr) << "the root accepts nothing";
  a->SetClipChildren(true);
  EXPECT_EQ(root.FindTarget({170, 20}, data), nullptr);
  b->SetHitTest(false);
  // b would still accept, but an object that is not hit-testable is not asked, so a receives the
  // drag.
  EXPECT_EQ(root.FindTarget({40, 40}, data), a);
  a->SetVisible(false);
  EXPECT_EQ(root.FindTarget({40, 40}, data), nullptr);

  auto* k = Child<TControlLike>(200, 100, 50, 50);
  k->OnDragOver = [](TvgObject*, const TvgDragObject&, const TvgPoint&, bool& accept) { accept = true; };
  EXPECT_EQ(root.FindTarget({220, 120}, data), k);
  k->SetEnabled(false);
  EXPECT_EQ(root.FindTarget({220, 120}, data), nullptr);
}

TEST_F(VgInput, DragEnterLeaveAndDropMarkTheObject) {
  TProbe* o = Child(10, 10, 40, 40);
  TTriggerProbe* effects = Triggers(o);
  std::vector<std::string> seen;
  o->OnDragEnter = [&](TvgObject*, const TvgDragObject& d, const TvgPoint& p) {
    // IsDragOver is read inside the handler: it is already set on entering and already cleared on
    // leaving and dropping. The x of 20 and 21 tells the two enters apart.
    seen.push_back("enter " + std::to_string(int(p.X)) + (o->IsDragOver() ? " over" : ""));
    EXPECT_EQ(d.Source, &root);
  };
  o->OnDragLeave = [&](TvgObject*) { seen.push_back(o->IsDragOver() ? "leave over" : "leave"); };
  o->OnDragDrop = [&](TvgObject*, const TvgDragObject&, const TvgPoint&) {
    seen.push_back(o->IsDragOver() ? "drop over" : "drop");
  };
  TvgDragObject data;
  data.Source = &root;
  scene.updates.clear();
  o->DragEnter(data, {20, 20});
  EXPECT_TRUE(o->IsDragOver());
  EXPECT_FALSE(scene.updates.empty()) << "the highlight is repainted";
  o->DragLeave();
  o->DragEnter(data, {21, 20});
  o->DragDrop(data, {21, 20});
  EXPECT_FALSE(o->IsDragOver());
  EXPECT_EQ(seen, (std::vector<std::string>{"enter 20 over", "leave", "enter 21 over", "drop"}));
  // Four changes of the flag give four triggers: enter, leave, enter and drop. A drop ends the
  // highlight just as a leave does.
  EXPECT_EQ(effects->triggers, std::vector<AnsiString>(4, "IsDragOver"));
}

TEST_F(VgInput, AutomaticDragEndsWithoutAClick) {
  TProbe* o = Child(0, 0, 100, 100);
  o->SetDragMode(vgDragAutomatic);
  std::vector<std::string> seen;
  o->OnMouseUp = [&](TvgObject*, TMouseButton b, TShiftState, Single x, Single y) {
    seen.push_back("up " + std::to_string(int(b)) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  };
  o->OnClick = [&](TvgObject*) { seen.push_back("click"); };
  o->OnDragEnd = [&](TvgObject*) { seen.push_back("end"); };
  o->MouseDown(mbLeft, {ssLeft}, 5, 5);
  // The fake scene notes the drag instead of running one, so the press is still held when DragEnd
  // is called.
  o->BeginAutoDrag();
  ASSERT_EQ(scene.vclDrags.size(), 1u);
  EXPECT_EQ(scene.vclDrags[0].source, o);
  EXPECT_TRUE(scene.vclDrags[0].withPicture);
  o->DragEnd();
  EXPECT_FALSE(o->Pressed());
  // The drag swallowed the real release, so DragEnd raises one itself at (65535,65535). That is
  // far outside the 100 x 100 object, so the press ends without a click, and OnDragEnd follows.
  EXPECT_EQ(seen, (std::vector<std::string>{"up 0 65535,65535", "end"}));

  // A manual drag only reports its end.
  seen.clear();
  o->SetDragMode(vgDragManual);
  o->DragEnd();
  EXPECT_EQ(seen, std::vector<std::string>{"end"});
}

}  // namespace
