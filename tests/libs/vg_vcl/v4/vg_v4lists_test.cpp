// The game table's object lists on a headless window: the owning list and
// the floating-number list that frees what has faded out; and a delayed
// frame change of a picture strip, probed on the window.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "lsan_fonts.h"
#include "v4_fixture.h"
#include "vg_layout.h"
#include "vg_objects.h"

using namespace v4test;

namespace {

TEST_F(V4Test, DelayedFrameIndexShowsAfterDelayAndDurationNotBefore) {
  auto* im = Add<TvgMultipleImage4>(0, 0, 16, 12);
  im->Setv4ResName(u"skin\\strip4.png");
  Settle();
  ASSERT_EQ(Pixel(8, 6), Frame(0));
  im->Animate2_SetIntProp("v4Index", 3, 0.01f, 1.5f);
  StdCtlTest::Settle(1490);
  EXPECT_EQ(im->v4Index(), 0);
  EXPECT_EQ(Pixel(8, 6), Frame(0)) << "not before 1.51 s";
  StdCtlTest::Settle(110);
  EXPECT_EQ(im->v4Index(), 3);
  EXPECT_EQ(Pixel(8, 6), Frame(3));
  EXPECT_EQ(im->ChildrenCount(), 0);
}

TEST_F(V4Test, ObjectListFreesItsObjectsAndForgetsThoseFreedElsewhere) {
  auto list = std::make_unique<TvgObjectList>(nullptr);
  const int before = root->ChildrenCount();
  auto* a = Add<TvgRectangle>(0, 0, 10, 10);
  auto* b = Add<TvgRectangle>(20, 0, 10, 10);
  auto* c = Add<TvgRectangle>(40, 0, 10, 10);
  auto* inA = Add<TvgRectangle>(0, 0, 5, 5, a);
  for (TvgObject* o : std::initializer_list<TvgObject*>{a, b, c, inA}) list->Add(o);
  list->Add(b);  // once only
  TvgLiveCheck bAlive(b), cAlive(c);

  // Freed with its parent, or by whoever else: the list lets it go.
  delete a;
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(0), b);
  EXPECT_EQ(list->Items(1), c);
  EXPECT_EQ(list->Items(2), nullptr);
  EXPECT_EQ(list->Items(-1), nullptr);

  list->Clear();
  EXPECT_FALSE(bAlive.Alive());
  EXPECT_FALSE(cAlive.Alive());
  EXPECT_EQ(root->ChildrenCount(), before) << "taken off their parent";
  Settle();

  auto* d = Add<TvgRectangle>(0, 0, 10, 10);
  TvgLiveCheck dAlive(d);
  list->Add(d);
  list.reset();
  EXPECT_FALSE(dAlive.Alive());
  EXPECT_EQ(root->ChildrenCount(), before);
}

TEST_F(V4Test, FloatingNumbersGoWhenTheirOpacityIsExactlyZero) {
  auto numbers = std::make_unique<TvgAniNumManager>(nullptr);
  struct Number {
    Single opacity;
    bool fades;  // a fade-out to 0 over 0.2 s
    bool gone;   // freed by the list within the second
  };
  const Number table[] = {
      {1, false, false}, {0.01f, false, false}, {0, false, true}, {1, true, true}, {0.001f, false, false},
  };
  std::vector<TvgLiveCheck> alive;
  for (const Number& n : table) {
    auto* o = Add<TvgRectangle>(10, 10, 20, 20);
    o->SetOpacity(n.opacity);
    if (n.fades) o->Animate2_Fadeout(0.2f, 0);
    numbers->Add(o);
    alive.emplace_back(o);
  }
  // An object without an opacity stays until the list goes.
  auto* plain = new TvgObject(nullptr);
  root->AddObject(plain);
  numbers->Add(plain);
  TvgLiveCheck plainAlive(plain);

  StdCtlTest::Settle(20);
  EXPECT_FALSE(alive[2].Alive()) << "0 goes on the next look";
  EXPECT_TRUE(alive[3].Alive()) << "still fading";
  StdCtlTest::Settle(1000);
  for (std::size_t i = 0; i < std::size(table); ++i) EXPECT_EQ(alive[i].Alive(), !table[i].gone) << i;
  EXPECT_TRUE(plainAlive.Alive());

  // A number freed with its parent leaves the list before the next look.
  auto* holder = Add<TvgLayout>(0, 0, 50, 50);
  auto* inner = Add<TvgRectangle>(0, 0, 5, 5, holder);
  numbers->Add(inner);
  delete holder;
  StdCtlTest::Settle(50);

  numbers.reset();
  for (const TvgLiveCheck& a : alive) EXPECT_FALSE(a.Alive());
  EXPECT_FALSE(plainAlive.Alive());
}

}  // namespace
