// Geometry, alignment, position formulas and tab order of visual objects.
#include "vg_visual.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "gfx.h"
#include "vg_animation.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_eval.h"
#include "vg_fake_scene.h"

namespace {

using V = TvgVisualObject;

// Checks how visual objects compute geometry, opacity, layout and focus order, using literal
// numbers worked out for a 300 by 200 root. Most tests hang children on that root through Child,
// change a property or formula, trigger a pass such as Resize or Realign, and compare the outcome
// with ExpectRect. The root is bound to a recording scene whose design flag and focused pointer
// the tests set directly, because formula evaluation and focus handling depend on them. Objects
// without a scene are built locally where that difference matters. The last tests push
// coordinates, sizes and colour factors far out of range and expect clamped results.
class VgVisual : public ::testing::Test {
 protected:
  void SetUp() override {
    root.SetBounds(0, 0, 300, 200);
    root.BindScene(&scene);
    scene.root = &root;
  }
  // Attaches the new object before giving it bounds, so SetBounds already runs with a parent in
  // place. A null parent means root. A null name leaves the object unnamed, which matters because
  // Resize skips the formulas of unnamed children.
  V* Child(const char* name, Single x, Single y, Single w, Single h, V* parent = nullptr) {
    auto* c = new V(nullptr);
    if (name) c->SetName(name);
    (parent ? parent : &root)->AddObject(c);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // All four formulas give edges, not sizes: a left of "W-110" with a right of "W-10" makes a
  // width of 100. Activation comes last, when the four texts are complete.
  static void Formulas(V* c, const char* l, const char* t, const char* r, const char* b) {
    c->SetsLeft(l);
    c->SetsTop(t);
    c->SetsRight(r);
    c->SetsBottom(b);
    c->SetsPositionActive(true);
  }
  // Takes a position and a size, unlike Formulas, which takes a right and a bottom edge.
  static void ExpectRect(V* c, Single x, Single y, Single w, Single h) {
    EXPECT_FLOAT_EQ(c->Position()->X(), x);
    EXPECT_FLOAT_EQ(c->Position()->Y(), y);
    EXPECT_FLOAT_EQ(c->Width(), w);
    EXPECT_FLOAT_EQ(c->Height(), h);
  }

  // Declared before root so that it is destroyed after it; root stays bound to this scene until
  // its own destructor has run.
  TRecordingScene scene;
  V root{nullptr};
};

TEST_F(VgVisual, DefaultsAndIntegerViews) {
  V o(nullptr);
  EXPECT_FLOAT_EQ(o.Width(), 50);
  EXPECT_FLOAT_EQ(o.Height(), 50);
  EXPECT_TRUE(o.Visible());
  EXPECT_TRUE(o.HitTest());
  EXPECT_FALSE(o.CanFocused());
  EXPECT_EQ(o.TabOrder(), -1);

  V* c = Child("c", 10.5f, 11.5f, 20.5f, 30.4f);
  const TRect d = c->DispRect();  // halves to even
  EXPECT_EQ(d.Left, 10);
  EXPECT_EQ(d.Top, 12);
  // Position and size are rounded separately and then added. The true right edge is 10.5 + 20.5 =
  // 31, but the integer view gives 10 + 20 = 30.
  EXPECT_EQ(d.Right, 10 + 20);
  EXPECT_EQ(d.Bottom, 12 + 30);
  EXPECT_EQ(c->OwnerWidth(), 300);
  EXPECT_EQ(c->OwnerHeight(), 200);
  c->Padding()->SetRect({1, 2, 3, 4});
  const TRect d2 = c->DispRect2();
  // Padding moves each edge inwards: left 10 + 1 = 11, bottom 42 - 4 = 38.
  EXPECT_EQ(d2.Left, 11);
  EXPECT_EQ(d2.Bottom, 38);
  c->SetRight(100);
  // The width comes out as 90, not as the 89.5 that the fractional X of 10.5 would leave.
  EXPECT_FLOAT_EQ(c->Width(), 90);
}

TEST_F(VgVisual, MatricesRotationAndCoordinates) {
  V* a = Child("a", 100, 50, 40, 20);
  V* b = Child("b", 10, 5, 10, 10, a);
  a->Scale()->SetPoint({2, 2});
  // b's origin: (10,5) scaled by 2 then moved by (100,50).
  const TvgPoint p = b->LocalToAbsolute({0, 0});
  EXPECT_FLOAT_EQ(p.X, 120);
  EXPECT_FLOAT_EQ(p.Y, 60);
  const TvgPoint back = b->AbsoluteToLocal({120, 60});
  EXPECT_NEAR(back.X, 0, 1e-4);
  EXPECT_NEAR(back.Y, 0, 1e-4);
  EXPECT_FLOAT_EQ(b->GetAbsoluteScale().X, 2);

  // A rotation turns round the rotation centre: the centre stays put.
  a->Scale()->SetPoint({1, 1});
  a->SetRotateAngle(90);
  // (20,10) is the middle of the 40 by 20 box, so with the scale back at 1 it lies at (100+20,
  // 50+10) whatever the angle.
  const TvgPoint c = a->LocalToAbsolute({20, 10});
  EXPECT_NEAR(c.X, 120, 1e-3);
  EXPECT_NEAR(c.Y, 60, 1e-3);
  const TvgRect r = a->AbsoluteRect();  // 20 x 40 box about the centre
  EXPECT_NEAR(r.Right - r.Left, 20, 1e-3);
  EXPECT_NEAR(r.Bottom - r.Top, 40, 1e-3);
  // Angles are brought back into one turn: 450 - 360 = 90.
  a->SetRotateAngle(450);
  EXPECT_FLOAT_EQ(a->RotateAngle(), 90);
}

TEST_F(VgVisual, OpacityAndEnabledFollowAncestors) {
  V* a = Child("a", 0, 0, 100, 100);
  V* b = Child("b", 0, 0, 10, 10, a);
  a->SetOpacity(0.5f);
  b->SetOpacity(2);  // clamped
  EXPECT_FLOAT_EQ(b->Opacity(), 1);
  EXPECT_FLOAT_EQ(b->AbsoluteOpacity(), 0.5f);
  a->SetEnabled(false);
  EXPECT_FALSE(b->AbsoluteEnabled());
  // A disabled grandchild of the root is dimmed; the root's children are not.
  EXPECT_FLOAT_EQ(b->AbsoluteOpacity(), 0.4f);
  EXPECT_FLOAT_EQ(a->AbsoluteOpacity(), 0.5f);
}

TEST_F(VgVisual, HidingTheFocusedObjectClearsTheFocus) {
  V* a = Child("a", 0, 0, 10, 10);
  a->SetCanFocused(true);
  a->SetIsFocused(true);
  // The pointer is set just before hiding, so the null found afterwards can only come from
  // SetVisible(false).
  scene.focused = a;
  a->SetVisible(false);
  EXPECT_EQ(scene.focused, nullptr);
}

// ---- Position formulas -------------------------------------------------------------------

TEST_F(VgVisual, ResizeEvaluatesNamedChildren) {
  V* named = Child("panel", 1, 2, 3, 4);
  V* unnamed = Child(nullptr, 1, 2, 3, 4);
  Formulas(named, "W-110", "10", "W-10", "H-10");
  Formulas(unnamed, "W-110", "10", "W-10", "H-10");
  root.Resize();
  // With W = 300 and H = 200 the edges are 190, 10, 290 and 190, hence a size of 100 by 180.
  ExpectRect(named, 190, 10, 100, 180);
  ExpectRect(unnamed, 1, 2, 3, 4);

  // Switched off: the geometry stays.
  named->SetsPositionActive(false);
  named->SetBounds(1, 2, 3, 4);
  root.Resize();
  ExpectRect(named, 1, 2, 3, 4);
  // In design mode Resize does not evaluate either.
  named->SetsPositionActive(true);
  scene.design = true;
  root.Resize();
  ExpectRect(named, 1, 2, 3, 4);
  scene.design = false;

  // Grandchildren are reached through named parents only.
  V* inner = Child("inner", 0, 0, 5, 5, named);
  Formulas(inner, "W/2", "0", "W", "H");
  root.Resize();
  ExpectRect(named, 190, 10, 100, 180);
  // W and H are those of the direct parent, after its own formulas have run: 100 / 2 = 50 and a
  // right edge of 100 give a width of 50. Evaluating the child first would have used the parent's
  // old size of 3 by 4.
  ExpectRect(inner, 50, 0, 50, 180);

  // Without a scene nothing is evaluated.
  V loose(nullptr);
  loose.SetBounds(0, 0, 100, 100);
  V* lc = Child("lc", 1, 1, 1, 1, &loose);
  Formulas(lc, "10", "10", "20", "20");
  loose.Resize();
  ExpectRect(lc, 1, 1, 1, 1);
}

TEST_F(VgVisual, FormulaFaultKeepsGeometryAndReachesTheCaller) {
  V* c = Child("c", 5, 6, 7, 8);
  V* kid = Child("kid", 1, 1, 1, 1, c);
  Formulas(c, "10", "10", "W/0", "20");
  Formulas(kid, "0", "0", "5", "5");
  EXPECT_THROW(root.Resize(), EvgMathError);
  // The left and top formulas are valid, yet X and Y keep their old values. New geometry is
  // applied only once all four edges have been evaluated, so a fault never leaves a half-moved
  // object.
  ExpectRect(c, 5, 6, 7, 8);
  ExpectRect(kid, 1, 1, 1, 1);  // not visited
  // A rejected formula gives 0 for its edge.
  Formulas(c, "10", "10", "3+", "20");
  root.Resize();
  // The right edge falls to 0 while the left is 10, so the width is 0 - 10 = -10; negative sizes
  // are not clamped here.
  ExpectRect(c, 10, 10, -10, 10);
}

TEST_F(VgVisual, FormulaFaultInAnAnimationIsLoggedAtTheTimer) {
  // Virtual time and a manual loop keep the timer under the test's control: frames run while
  // RunFor is pumping, with no real waiting.
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  // Static so that the sink lambda can reach it without a capture; cleared because its contents
  // outlive a single run of the test.
  static std::vector<std::string> lines;
  lines.clear();
  plat::SetLogSink([](void*, std::string_view t) { lines.emplace_back(t); }, nullptr);
  struct TResizeAni : TvgAnimation {
    using TvgAnimation::TvgAnimation;
    // The animation is added to root, so each frame resizes root and meets the failing formula of
    // c.
    void ApplyFrame() override {
      if (auto* v = Parent() ? Parent()->Visual() : nullptr) v->Resize();
    }
  };
  V* c = Child("c", 5, 6, 7, 8);
  Formulas(c, "1/0", "0", "0", "0");
  auto* a = new TResizeAni(nullptr);
  a->SetDuration(1);
  a->SetDelay(0.01f);
  root.AddObject(a);
  a->Start();
  // The exception has to be caught below this call; if it escaped RunFor the test would fail here.
  plat::GuiManualLoop().RunFor(200);
  plat::SetLogSink(nullptr, nullptr);
  EXPECT_FALSE(lines.empty());
  ExpectRect(c, 5, 6, 7, 8);
  // Detached before deletion, so that root no longer lists the animation when it is destroyed.
  root.RemoveObject(a);
  delete a;
  vgAniThreadFree();
  plat::UseSystemClock();
}

TEST_F(VgVisual, DesignTimeFormulaWriter) {
  scene.design = true;
  V* c = Child("c", 250, 10, 40, 20);
  c->SetsPositionActive(true);
  c->Setv4Align(cpRT);
  c->Makev4AlignStr();
  // The left edge is stored as its distance from the parent's right edge, 300 - 250 = 50. The
  // right edge repeats that distance and adds the width: 300 - 50 + 40 = 290. Top and bottom stay
  // plain numbers.
  EXPECT_EQ(c->sLeft(), "W-50");
  EXPECT_EQ(c->sTop(), "10");
  EXPECT_EQ(c->sRight(), "W-(50)+(40)");
  EXPECT_EQ(c->sBottom(), "30");
  scene.design = false;
  root.SetWidth(400);
  root.Resize();
  // At a parent width of 400 the edges become 350 and 390, so the object moves and keeps its width
  // of 40.
  ExpectRect(c, 350, 10, 40, 20);

  // The pattern that follows both the right and the bottom edge.
  scene.design = true;
  // The writer measures distances from the parent's current size, so root must be back at 300 by
  // 200 before d is written.
  root.SetBounds(0, 0, 300, 200);
  V* d = Child("d", 250, 170, 40, 20);
  d->SetsPositionActive(true);
  d->Setv4Align(cpRB);
  d->Makev4AlignStr();
  EXPECT_EQ(d->sLeft(), "W-50");
  EXPECT_EQ(d->sTop(), "H-30");
  EXPECT_EQ(d->sRight(), "W-50+40");
  EXPECT_EQ(d->sBottom(), "H-30+20");
  // cpLTRB stretches with the parent.
  d->Setv4Align(cpLTRB);
  d->Makev4AlignStr();
  // Here the right edge is a single distance, 300 - 290 = 10. The bottom keeps the two-part text,
  // which has the same value as "H-10".
  EXPECT_EQ(d->sRight(), "W-10");
  EXPECT_EQ(d->sBottom(), "H-30+20");
  // CalcRect evaluates and writes again at design time only.
  d->CalcRect();
  ExpectRect(d, 250, 170, 40, 20);
  scene.design = false;
  root.SetBounds(0, 0, 400, 300);
  root.Resize();
  // Left and top stay at 250 and 170 while the far edges follow the parent: 400 - 10 - 250 = 140
  // and 300 - 30 + 20 - 170 = 120.
  ExpectRect(d, 250, 170, 140, 120);
}

TEST_F(VgVisual, SnapshotAndLayoutCopy) {
  V* c = Child("c", 10, 20, 30, 40);
  Formulas(c, "1", "2", "3", "4");
  c->InitTags();
  EXPECT_EQ(c->TagLeft, 10);
  // The tag holds the bottom edge, 20 + 40, not the height.
  EXPECT_EQ(c->TagBottom, 60);
  EXPECT_EQ(c->TagsRight, "3");
  c->SetsRight("W-5");
  // A snapshot does not follow later changes, so InitTags has to be called again to pick up the
  // new formula.
  c->InitTags();
  EXPECT_EQ(c->TagsRight, "W-5");

  V* other = Child("o", 0, 0, 1, 1);
  V* holder = Child("h", 0, 0, 100, 100);
  // Moved under another parent first; otherwise both objects would already share root and the
  // parent check after Assign2 would prove nothing.
  other->SetParent(holder);
  c->SetOpacity(0.25f);
  other->Assign2(c);
  EXPECT_EQ(other->Parent(), c->Parent());
  ExpectRect(other, 10, 20, 30, 40);
  EXPECT_EQ(other->sRight(), "W-5");
  EXPECT_FLOAT_EQ(other->Opacity(), 0.25f);
  TvgObject plain(nullptr);
  other->Assign2(&plain);  // not visual: nothing
  ExpectRect(other, 10, 20, 30, 40);
}

// ---- Alignment ---------------------------------------------------------------------------

TEST_F(VgVisual, StackingOrderOfEdgeAlignments) {
  V* a = Child("a", 0, 50, 10, 20);
  V* b = Child("b", 0, 10, 10, 30);
  // Without the update block, a would be aligned as soon as it was set and move to Y 0, ahead of b
  // at Y 10, and the order would be reversed.
  root.BeginUpdate();  // as when a file is read: both aligned at once
  a->SetAlign(vaTop);
  b->SetAlign(vaTop);
  root.EndUpdate();
  // b (Y 10) sits on top whatever the child order.
  ExpectRect(b, 0, 0, 300, 30);
  ExpectRect(a, 0, 30, 300, 20);

  V* r1 = Child("r1", 250, 0, 20, 10);
  V* r2 = Child("r2", 240, 0, 30, 10);  // equal right edge, later child
  root.BeginUpdate();
  r1->SetAlign(vaRight);
  r2->SetAlign(vaRight);
  root.EndUpdate();
  // Both right edges start at 270. The later child takes the outer place, 300 - 30 = 270, and r1
  // goes next to it at 270 - 20 = 250.
  EXPECT_FLOAT_EQ(r2->Position()->X(), 270);
  EXPECT_FLOAT_EQ(r1->Position()->X(), 250);

  V* client = Child("cl", 0, 0, 1, 1);
  client->SetAlign(vaClient);
  // The client gets what the edges leave: 30 + 20 is taken from the top and 30 + 20 from the
  // right.
  ExpectRect(client, 0, 50, 250, 150);
}

TEST_F(VgVisual, CentreFitAndCornerAlignments) {
  V* c = Child("c", 0, 0, 31, 10);
  c->Padding()->SetLeft(2);
  c->SetAlign(vaCenter);
  // (100... here 300) - (31 + 2) = 267 -> trunc(133.5) = 133, plus the padding.
  EXPECT_FLOAT_EQ(c->Position()->X(), 135);
  V box(nullptr);
  box.SetBounds(0, 0, 100, 50);
  V* d = Child("d", 0, 0, 31, 10, &box);
  d->SetAlign(vaHorzCenter);
  box.Realign();
  // 100 - 31 = 69, and half of that, 34.5, is cut to 34. This box has no scene, so alignment does
  // not need one, unlike formulas.
  EXPECT_FLOAT_EQ(d->Position()->X(), 34);

  V fitParent(nullptr);
  fitParent.SetBounds(0, 0, 200, 200);
  V* f = Child("f", 0, 0, 50, 25, &fitParent);
  f->SetAlign(vaFit);
  // The smaller of the factors 200/50 = 4 and 200/25 = 8 wins, giving 200 by 100, centred
  // vertically at (200 - 100) / 2 = 50.
  ExpectRect(f, 0, 50, 200, 100);
  V* g = Child("g", 0, 0, 400, 100, &fitParent);
  f->SetAlign(vaNone);
  g->SetAlign(vaFitLeft);
  // Fitting also shrinks: 400 by 100 is halved to 200 by 50 and centred at Y 75. The full width is
  // used, so X is 0.
  ExpectRect(g, 0, 75, 200, 50);

  V* tr = Child("tr", 280, 0, 10, 10);
  tr->SetAlign(vaTopRight);
  const Single x0 = tr->Position()->X();
  root.SetWidth(350);
  EXPECT_FLOAT_EQ(tr->Position()->X(), x0 + 50);
  // The shift equals the change in the parent's width, 350 - 300. A second pass without a size
  // change must not add it again.
  root.Realign();
  EXPECT_FLOAT_EQ(tr->Position()->X(), x0 + 50);
}

TEST_F(VgVisual, RealignGuards) {
  V thin(nullptr);
  thin.SetBounds(0, 0, 1.5f, 100);
  V* c = Child("c", 5, 5, 5, 5, &thin);
  // The parent is only 1.5 wide, too narrow to lay out, so the child keeps its bounds.
  c->SetAlign(vaClient);
  ExpectRect(c, 5, 5, 5, 5);

  V* d = Child("d", 5, 5, 5, 5);
  root.BeginUpdate();
  d->SetAlign(vaClient);
  ExpectRect(d, 5, 5, 5, 5);
  root.EndUpdate();
  ExpectRect(d, 0, 0, 300, 200);
}

// ---- Tab order ---------------------------------------------------------------------------

TEST_F(VgVisual, TabOrderAndTabStops) {
  V* a = Child("a", 0, 0, 1, 1);
  V* b = Child("b", 0, 0, 1, 1);
  V* c = Child("c", 0, 0, 1, 1);
  a->SetTabOrder(99);
  // 99 is clamped to the last index of three children; a moves to the end and b becomes first.
  EXPECT_EQ(a->TabOrder(), 2);
  EXPECT_EQ(b->TabOrder(), 0);
  std::vector<V*> list;
  root.GetTabOrderList(list, true);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2], a);
  c->SetParent(nullptr);
  delete c;
  // Two focusable entries: Tab moves between them, and with nothing focused
  // it takes the first.
  a->SetCanFocused(true);
  b->SetCanFocused(true);
  EXPECT_EQ(vgNextTabStop(&root, nullptr, false), b);
  EXPECT_EQ(vgNextTabStop(&root, b, false), a);
  EXPECT_EQ(vgNextTabStop(&root, a, false), b);
  EXPECT_EQ(vgNextTabStop(&root, nullptr, true), a);
  EXPECT_EQ(vgNextTabStop(&root, a, true), b);
  // Hidden or disabled entries are skipped; a lone entry keeps the focus.
  a->SetVisible(false);
  // Null means that there is nowhere else to go: b is the only stop left and already has the
  // focus. With nothing focused, the next call still finds b.
  EXPECT_EQ(vgNextTabStop(&root, b, false), nullptr);
  EXPECT_EQ(vgNextTabStop(&root, nullptr, false), b);
}

TEST_F(VgVisual, DestroyingChildrenLeavesNoDanglingTabEntries) {
  V* a = Child("a", 0, 0, 1, 1);
  Child("b", 0, 0, 1, 1, a);
  delete a;  // leaves its parent itself
  std::vector<V*> list;
  // A pointer to a or its child left in root's lists would show up here as an entry.
  root.GetTabOrderList(list, true);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(root.ChildrenCount(), 0);
}

TEST_F(VgVisual, ObjectTextRoundTripRoundsThePosition) {
  vgRegisterClass(TvgVisualObject::StaticClass());
  V* c = Child("c", 10.25f, 20.75f, 30, 40);
  Formulas(c, "W-1", "2", "3", "H");
  c->SetAlign(vaNone);
  const AnsiString text = c->SaveToText();
  EXPECT_NE(text.find("sLeft = 'W-1'"), AnsiString::npos) << text;
  V back(nullptr);
  ASSERT_TRUE(back.LoadFromText(text).Ok());
  // Position is rounded to whole numbers on the round trip: 10.25 gives 10 and 20.75 gives 21.
  EXPECT_FLOAT_EQ(back.Position()->X(), 10);
  EXPECT_FLOAT_EQ(back.Position()->Y(), 21);
  EXPECT_FLOAT_EQ(back.Width(), 30);
  EXPECT_EQ(back.sBottom(), "H");
  EXPECT_TRUE(back.sPositionActive());
}

TEST_F(VgVisual, ZeroOpacitySurvivesObjectText) {
  vgRegisterClass(TvgVisualObject::StaticClass());
  V* c = Child("c", 0, 0, 10, 10);
  c->SetOpacity(0);
  V back(nullptr);
  ASSERT_TRUE(back.LoadFromText(c->SaveToText()).Ok());
  EXPECT_EQ(back.Opacity(), 0);
  c->SetOpacity(1);
  // An opacity of 1 is left out of the text, so a missing entry reads back as 1. Zero therefore
  // has to be written explicitly, or the object would come back opaque.
  EXPECT_EQ(c->SaveToText().find("Opacity"), AnsiString::npos);
}

// Coordinates and sizes far outside the int range (a hostile or broken skin
// file) come out of the integer views clamped to the range, never wrapped.
TEST_F(VgVisual, HugeCoordinatesStayInTheIntRange) {
  vgRegisterClass(TvgVisualObject::StaticClass());
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  struct Case {
    const char* props;
    Integer left, top, width, height;
  };
  // The last row starts at 2147483520, the largest Single below 2^31. It still fits an Integer,
  // but adding the width of 1000 does not, so the sum itself has to saturate.
  const Case cases[] = {
      {"Position.Point = '(1e11,0)'\n  Width = 10\n  Height = 10", kMax, 0, 10, 10},
      {"Position.Point = '(-1e11,-1e30)'\n  Width = 10\n  Height = 10", kMin, kMin, 10, 10},
      {"Position.Point = '(5,6)'\n  Width = 1e30\n  Height = 3e9", 5, 6, kMax, kMax},
      {"Position.Point = '(2147483520,0)'\n  Width = 1000\n  Height = -1e20", 2147483520, 0, 1000, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    V o(nullptr);
    ASSERT_TRUE(o.LoadFromText(std::string("object O: TvgVisualObject\n  ") + c.props + "\nend\n").Ok());
    EXPECT_EQ(o.Left(), c.left);
    EXPECT_EQ(o.Top(), c.top);
    EXPECT_EQ(o.Width2(), c.width);
    EXPECT_EQ(o.Height2(), c.height);
    // Sums saturate rather than wrap.
    const TRect r = o.DispRect();
    EXPECT_GE(r.Right, r.Left);
    // The expected sum is formed in double, so the test does not overflow while checking for
    // overflow.
    EXPECT_EQ(r.Right, vgTruncInt(static_cast<double>(c.left) + c.width));
    o.Padding()->SetRect({-1e30f, -1e30f, -1e30f, -1e30f});
    const TRect r2 = o.DispRect2();
    EXPECT_EQ(r2.Left, vgTruncInt(static_cast<double>(c.left) + kMin));
    // Negative padding widens the rectangle. In the second case Right is kMin + 10, and
    // subtracting kMin leaves 10; in the others the result saturates at kMax.
    EXPECT_EQ(r2.Right, vgTruncInt(static_cast<double>(r.Right) - kMin));
    (void)o.AbsDispRect2();
    o.SetRight(kMin);
    EXPECT_FALSE(std::isnan(o.Width()));
  }
}

TEST(VgVisualNumbers, FloatToIntConversionsClamp) {
  struct Case {
    double v;
    int round, trunc;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding sends halves to the even neighbour, truncation drops the fraction, infinities go to
  // the nearer limit and NaN gives 0. The last value truncates to exactly INT_MIN but would round
  // to one below it, so only rounding needs the clamp there.
  const Case cases[] = {
      {2.5, 2, 2},         {3.5, 4, 3},         {-2.5, -2, -2},     {-0.7, -1, 0},
      {1e11, INT_MAX, INT_MAX}, {-1e11, INT_MIN, INT_MIN}, {inf, INT_MAX, INT_MAX}, {-inf, INT_MIN, INT_MIN},
      {std::nan(""), 0, 0}, {2147483647.4, INT_MAX, INT_MAX}, {-2147483648.6, INT_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(vgRoundInt(c.v), c.round);
    EXPECT_EQ(vgTruncInt(c.v), c.trunc);
  }
  // Colour mixing and fading with factors far out of range stay defined.
  EXPECT_EQ(vgFadeColor(0xFF112233, -1e30f), 0x00112233u);
  EXPECT_EQ(vgFadeColor(0xFF112233, std::nanf("")), 0x00112233u);
  (void)vgMixColor(0xFF000000, 0xFFFFFFFF, 1e30f);
  (void)vgMixColor(0xFF000000, 0xFFFFFFFF, -1e30f);
  // Fonts of absurd size hand a defined height to class-library fonts.
  TvgFont f;
  f.SetSize(1e30f);
  TvgClassFont cf;
  f.AssignToClassFont(cf);
  // Font heights are the negated size. The limit is -INT_MAX rather than INT_MIN, so the value can
  // be negated again within int.
  EXPECT_EQ(cf.Height, -INT_MAX);
  // INT_MIN has no positive counterpart in int, so the way back must negate in a wider type to
  // give a positive size.
  cf.Height = INT_MIN;
  f.AssignFromClassFont(cf);
  EXPECT_GT(f.Size(), 2e9f);
  // Copying a buffer rectangle that starts beyond the int range copies nothing.
  const std::uint32_t bits[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  plat::Bitmap32 dst;
  ASSERT_TRUE(dst.Resize(2, 2));
  vgCopyBufferRect(bits, 2, 2, 0, 0, dst, {1e30f, 1e30f, 2e30f, 2e30f}, TvgFlushMode::Straight);
  vgCopyBufferRect(bits, 2, 2, 0, 0, dst, {-1e30f, -1e30f, -5e29f, -5e29f}, TvgFlushMode::Straight);
  // The source pixels are all non-zero, so a single copied pixel would show against the zeroed
  // target.
  EXPECT_EQ(dst.Pixels, std::vector<std::uint32_t>(4, 0));
}

}  // namespace
