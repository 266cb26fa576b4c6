// The scene control on headless forms, on the virtual clock: invalidation,
// coalescing, the first repaint, drawing, and the routing of pointer,
// keyboard and drop input to scene objects.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock.h"
#include "forms.h"
#include "lsan_fonts.h"  // text is laid out with pango
#include "loop.h"
#include "text.h"
#include "vg_frame.h"
#include "vg_scene.h"
#include "window.h"

namespace {

// A box that fills itself with one colour and records what happens to it.
class TvgTestBox : public TvgVisualObject {
  VG_CLASS(TvgTestBox)
 public:
  explicit TvgTestBox(TComponent* AOwner) : TvgVisualObject(AOwner) {}
  // The call is counted before a canvas is asked for, so the count rises even when there is
  // nothing to draw on. Tests reset it to 0 and read it after a drawing to learn whether the
  // drawing reached this box.
  void Paint() override {
    ++paints;
    if (TvgCanvas* cv = Canvas()) {
      cv->Fill()->SetStyle(vgBrushSolid);
      cv->Fill()->SetSolidColor(color);
      cv->FillRect(LocalRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
    }
  }
  // Alpha is in the top byte, then red, green and blue, so this default is opaque red. Tests
  // compare pixels with this value directly.
  TvgColor color = 0xFFFF0000u;
  int paints = 0;
};

VG_CLASS_BEGIN(TvgTestBox, TvgVisualObject)
VG_CLASS_END

// A scene that records its drawings and the sounds it is asked to stop.
class TTestScene : public TvgScene {
 public:
  using TvgScene::TvgScene;
  // The list is copied before the base class runs, because it is empty once the drawing is over.
  // One entry is added per drawing, so the length of drawings is the number of drawings since it
  // was last cleared.
  void DrawUpdateRects() override {
    drawings.push_back(UpdateRects());
    TvgScene::DrawUpdateRects();
  }
  // This is the path of a scene that paints into its parent's window. The rectangle is recorded as
  // the window passes it in, which lets a test see how the window rounded and merged what the
  // scene invalidated.
  void Paint(plat::Bitmap32& s, int ox, int oy, const plat::Rect& dirty) override {
    paintDirty.push_back(dirty);
    TvgScene::Paint(s, ox, oy, dirty);
  }
  // The base class is not called, so no sound is touched and the file name is all that remains of
  // the request.
  void StopSoundNow(const AnsiString& f) override { stopped.push_back(f); }
  std::vector<std::vector<TvgRect>> drawings;
  std::vector<plat::Rect> paintDirty;
  std::vector<AnsiString> stopped;
};

// Shared setup for the scene tests: a 200 by 150 form at 100,100 and, after MakeScene, a scene of
// the same size holding one root object. Window coordinates and scene coordinates are therefore
// equal in most tests here. The scene refers to the form through its parent, so it has to go
// before the form is replaced or freed.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time stands still until a test calls RunFor, so a timer cannot fire during a plain Pump. The
    // clock, the loop and the screen are chosen before the form is made, since the form is built
    // on top of them.
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 740});
    form = std::make_unique<plat::Form>();
    form->SetBounds(100, 100, 200, 150);
  }
  // The scene goes first because it may still have the form as its parent. The last Pump runs what
  // the two left in the loop, so that nothing is carried into the next test.
  void TearDown() override {
    scene.reset();
    form.reset();
    Pump();
  }
  void Pump() { plat::GuiLoop().ProcessPending(); }
  // A scene on the form with a root of the scene's size.
  void MakeScene(bool onForm = true) {
    // With onForm false the scene has no window, and a test must set an OnFlush handler before
    // rectangles are accepted. The form is shown in both cases. The first pictures are drawn by
    // Pump and their records dropped, but DrawCount keeps its value, so tests compare it with an
    // earlier reading.
    scene = std::make_unique<TTestScene>(nullptr);
    scene->SetBounds(0, 0, 200, 150);
    root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    if (onForm) scene->SetParent(form.get());
    form->Show(plat::Activation::NoActivate);
    Pump();
    scene->drawings.clear();
    scene->paintDirty.clear();
  }
  // The box joins its parent before it gets its bounds, so the bounds are in the parent's
  // coordinates and the change already counts as a change in the scene. The tree holds the box
  // afterwards; callers keep a plain pointer and do not free it, except where a test deletes an
  // object on purpose.
  TvgTestBox* Box(const char* name, Single x, Single y, Single w, Single h, TvgVisualObject* parent = nullptr) {
    auto* b = new TvgTestBox(nullptr);
    b->SetName(name);
    (parent ? parent : root)->AddObject(b);
    b->SetBounds(x, y, w, h);
    return b;
  }
  // Reads the window's picture, row first and then column, without a range check. The result is
  // only up to date after a Pump, because drawing waits for the loop.
  std::uint32_t Pixel(int x, int y) { return form->GetWindow().Surface().Row(y)[x]; }

  std::unique_ptr<plat::Form> form;
  std::unique_ptr<TTestScene> scene;
  // Held by the scene once it was added, so this pointer must not be used after the scene is
  // reset.
  TvgVisualObject* root = nullptr;
};

// ---- Invalidation and coalescing ------------------------------------------------------------

TEST_F(SceneTest, LayeredSceneDrawsOncePerLoopVisit) {
  MakeScene();
  // A see-through scene keeps its own list of rectangles, where a plain one hands them to the
  // window. Changing the setting causes drawing of its own, so that is pumped away and the record
  // cleared before counting starts.
  scene->SetTransparency(true);
  Pump();
  scene->drawings.clear();
  const std::uint64_t before = scene->DrawCount();
  scene->AddUpdateRect({1, 1, 5, 5});
  scene->AddUpdateRect({10, 10, 15, 15});
  scene->AddUpdateRect({20, 20, 25, 25});
  EXPECT_EQ(scene->GetUpdateRectsCount(), 3);
  EXPECT_EQ(scene->DrawCount(), before);  // nothing before the loop runs
  Pump();
  // Three calls gave one drawing, and that drawing still holds three separate rectangles: the
  // calls are gathered, not merged.
  ASSERT_EQ(scene->drawings.size(), 1u);
  EXPECT_EQ(scene->drawings[0].size(), 3u);
  EXPECT_EQ(scene->DrawCount(), before + 1);
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);
  EXPECT_TRUE(form->Layered());
}

TEST_F(SceneTest, AnOpaqueSceneGivesEveryPixelOfItsPartOfTheWindow) {
  // The form's own colour is not painted under a scene of its own colour;
  // the scene's part of the window must still be all the scene's, however
  // the form's colour changes, and the rest the form's.
  form->SetColor(0xFF336699u);
  MakeScene();
  // The scene is made 80 pixels narrower than the form, so columns 0 to 119 belong to the scene
  // and 120 to 199 to the form.
  scene->SetBounds(0, 0, 120, 150);
  scene->Fill()->SetStyle(vgBrushSolid);
  scene->Fill()->SetSolidColor(0xFF20C040u);
  Box("box", 10, 10, 20, 20);
  Pump();
  EXPECT_TRUE(scene->PaintsOpaque());
  // The form changes colour after the scene was painted. If the repaint of the form ran over the
  // scene's part, the pixels checked below would turn red.
  form->SetColor(0xFFAA0000u);
  Pump();
  EXPECT_EQ(Pixel(5, 5), 0xFF20C040u);
  // The last pixel of the scene, at its lower right corner; the check at 120,0 is the first column
  // beyond it. Together they pin the border to the exact pixel.
  EXPECT_EQ(Pixel(119, 149), 0xFF20C040u);
  EXPECT_EQ(Pixel(15, 15) >> 24, 0xFFu);  // the box
  EXPECT_EQ(Pixel(120, 0), 0xFFAA0000u);
  EXPECT_EQ(Pixel(199, 149), 0xFFAA0000u);
  // A scene that shows what is under it is not opaque.
  scene->SetTransparency(true);
  EXPECT_FALSE(scene->PaintsOpaque());
}

TEST_F(SceneTest, MoreThanTwentyRectanglesAreDrawnAsTheirUnion) {
  // An OnFlush scene keeps the buffer for the handler: a box lying between
  // the small rectangles is painted only because the union covers it.
  MakeScene(false);
  int flushes = 0;
  scene->SetOnFlush([&](TvgCustomScene*) { ++flushes; });
  TvgTestBox* between = Box("between", 100, 100, 10, 10);
  Pump();
  scene->drawings.clear();
  // Creating and placing the box already painted it, so both counters start again from 0 here.
  between->paints = 0;
  flushes = 0;
  // Each half-pixel rectangle is widened to a whole pixel, so these cover x from 0 to 21 in the
  // top row. With the one at 150,140 there are 22, two above the limit, and their union runs from
  // 0,0 to 151,141, which contains the box at 100 to 110.
  for (int i = 0; i < 21; ++i) scene->AddUpdateRect({Single(i), 0, Single(i) + 0.5f, 0.5f});
  scene->AddUpdateRect({150, 140, 150.5f, 140.5f});
  Pump();
  ASSERT_EQ(scene->drawings.size(), 1u);
  // The list itself still has its 22 entries when the drawing starts; the union is made later,
  // inside the drawing.
  EXPECT_EQ(scene->drawings[0].size(), 22u);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(between->paints, 1);
  // Painted pixels of the box (premultiplied red) in the buffer.
  const std::uint32_t* bits = scene->Canvas()->BufferBits();
  // The buffer is a flat array with 200 pixels to a row, the scene's width, so point 105,105 is at
  // index 105 * 200 + 105 = 21105.
  EXPECT_EQ(bits[105 * 200 + 105], 0xFFFF0000u);
}

TEST_F(SceneTest, TwentyRectanglesStaySeparate) {
  MakeScene(false);
  scene->SetOnFlush([](TvgCustomScene*) {});
  TvgTestBox* between = Box("between", 100, 100, 10, 10);
  Pump();
  between->paints = 0;
  // 19 rectangles here and one below make exactly 20, which is still within the limit. The box
  // lies between them, so it would be painted if they were joined.
  for (int i = 0; i < 19; ++i) scene->AddUpdateRect({Single(i), 0, Single(i) + 0.5f, 0.5f});
  scene->AddUpdateRect({150, 140, 150.5f, 140.5f});
  Pump();
  EXPECT_EQ(between->paints, 0);
}

TEST_F(SceneTest, UpdateRectanglesAreWidenedAndClipped) {
  MakeScene(false);
  scene->SetOnFlush([](TvgCustomScene*) {});
  // Left and top go down to a whole number and right and bottom go up: 10.6 becomes 10 and 20.3
  // becomes 21. A right edge of exactly 0 becomes 1, so whole edges move outward too. A rectangle
  // that reaches the scene keeps its outside part, as the -50 shows; one that misses the scene or
  // has no area is dropped.
  struct Case {
    TvgRect in;
    bool accepted;
    TvgRect out;
  } cases[] = {
      {{10.6f, 10.2f, 20.3f, 20.9f}, true, {10, 10, 21, 21}},
      {{-50, -50, -10, -10}, false, {}},
      {{-50, -50, 0, 0}, true, {-50, -50, 1, 1}},
      {{5, 5, 5, 20}, false, {}},     // no width
      {{5, 5, 20, 5}, false, {}},     // no height
      {{250, 10, 260, 20}, false, {}},  // right of the scene
  };
  for (const Case& c : cases) {
    scene->AddUpdateRect(c.in);
    if (c.accepted) {
      // This has to stop the test on failure, since reading rectangle 0 needs an entry in the
      // list.
      ASSERT_EQ(scene->GetUpdateRectsCount(), 1) << c.in.Left;
      const TvgRect r = scene->GetUpdateRect(0);
      EXPECT_EQ(r.Left, c.out.Left);
      EXPECT_EQ(r.Top, c.out.Top);
      EXPECT_EQ(r.Right, c.out.Right);
      EXPECT_EQ(r.Bottom, c.out.Bottom);
    } else {
      EXPECT_EQ(scene->GetUpdateRectsCount(), 0) << c.in.Left;
    }
    // Draws and empties the list, so the next case again expects a count of 1 or 0.
    Pump();
  }
}

TEST_F(SceneTest, PlainSceneInvalidatesTheWindowWithWholePixels) {
  MakeScene();
  // Without transparency the request goes straight to the window. It comes back through Paint as a
  // dirty rectangle of whole pixels, which is where the test looks for it.
  scene->AddUpdateRect({10.6f, 10.2f, 20.3f, 20.9f});
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);  // the window keeps it
  Pump();
  ASSERT_EQ(scene->paintDirty.size(), 1u);
  EXPECT_EQ(scene->paintDirty[0], (plat::Rect{10, 10, 21, 21}));
}

TEST_F(SceneTest, IgnoredWithoutWindowWhileLoadingOrDisabled) {
  // Replaces any scene with a bare one that has no parent, so the missing window is the first
  // reason to ignore a rectangle.
  scene = std::make_unique<TTestScene>(nullptr);
  scene->AddUpdateRect({0, 0, 10, 10});  // no window and no OnFlush
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);
  // An OnFlush handler stands in for a window. From here on each refusal has a single cause,
  // because every switch is turned back before the next one is tried.
  scene->SetOnFlush([](TvgCustomScene*) {});
  scene->SetDisableUpdate(true);
  scene->AddUpdateRect({0, 0, 10, 10});
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);
  scene->SetDisableUpdate(false);
  scene->SetLoading(true);
  scene->AddUpdateRect({0, 0, 10, 10});
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);
  scene->SetLoading(false);
  scene->AddUpdateRect({0, 0, 10, 10});
  // The same rectangle is accepted once both switches are off, which shows that the refusals above
  // came from the switches and not from the rectangle. It is still pending when TearDown frees the
  // scene.
  EXPECT_EQ(scene->GetUpdateRectsCount(), 1);
}

TEST_F(SceneTest, FirstRepaintComesOneMillisecondAfterLoading) {
  MakeScene(false);
  scene->SetOnFlush([](TvgCustomScene*) {});
  // Loaded only starts a timer. Pump does not move the virtual clock, so nothing is drawn until
  // RunFor(1) lets the timer fire.
  scene->Loaded();
  Pump();
  EXPECT_TRUE(scene->drawings.empty());
  plat::GuiManualLoop().RunFor(1);
  Pump();
  ASSERT_EQ(scene->drawings.size(), 1u);
  ASSERT_EQ(scene->drawings[0].size(), 1u);
  // The first repaint asks for far more than the scene's 200 by 150, so it covers the scene
  // whatever its size is. The list keeps the rectangle as it was asked for.
  EXPECT_EQ(scene->drawings[0][0].Right, 65536);
  plat::GuiManualLoop().RunFor(10);
  EXPECT_EQ(scene->drawings.size(), 1u);  // one shot
}

// The first repaint after loading is left out when a drawing from the loop
// has painted the whole scene since (a window shown at once): it would
// paint the same picture again before the window's first frame.
TEST_F(SceneTest, TheFirstRepaintIsLeftOutWhenTheWholeSceneWasDrawnSinceLoading) {
  MakeScene(false);
  scene->SetOnFlush([](TvgCustomScene*) {});
  struct Case {
    const char* what;
    TvgRect drawn;
    std::size_t drawings;
  } cases[] = {
      {"all of it drawn first", {0, 0, 200, 150}, 1},
      {"a part drawn first", {0, 0, 50, 50}, 2},
  };
  // In the first case the full drawing makes the timer's repaint needless, which leaves 1 drawing.
  // In the second, 50 by 50 is not the whole scene, so the timer adds its own drawing and the
  // total is 2.
  for (const Case& c : cases) {
    scene->drawings.clear();
    scene->Loaded();
    scene->AddUpdateRect(c.drawn);
    Pump();
    plat::GuiManualLoop().RunFor(1);
    Pump();
    EXPECT_EQ(scene->drawings.size(), c.drawings) << c.what;
  }
  // Loading again asks for it again.
  scene->drawings.clear();
  // The scene was painted whole at the end of the second case, but that was before this call. Only
  // drawings since the latest Loaded count, so the repaint comes.
  scene->Loaded();
  plat::GuiManualLoop().RunFor(1);
  Pump();
  EXPECT_EQ(scene->drawings.size(), 1u);
}

TEST_F(SceneTest, AFailedDrawingStillClearsThePendingList) {
  MakeScene(false);
  int flushes = 0;
  scene->SetOnFlush([&](TvgCustomScene*) { ++flushes; });
  bool fail = true;
  // The handler throws in the middle of a drawing. The exception does not come out of Pump, and
  // the scene must put its state in order on the way out.
  root->OnPaint = [&](TvgObject*, TvgCanvas*, const TvgRect&) {
    if (fail) throw std::runtime_error("paint handler failed");
  };
  scene->AddUpdateRect({0, 0, 10, 10});
  Pump();
  EXPECT_EQ(scene->GetUpdateRectsCount(), 0);
  // If the drawing flag stayed set or the old rectangle stayed in the list, later requests could
  // be held back for good.
  EXPECT_FALSE(scene->IsDrawing());
  fail = false;
  scene->AddUpdateRect({0, 0, 10, 10});
  Pump();
  // One flush in total: the failed drawing did not hand its unfinished buffer to the handler, and
  // the one after it did.
  EXPECT_EQ(flushes, 1);
}

TEST_F(SceneTest, RectanglesAddedWhileDrawingAreDrawnNext) {
  MakeScene(false);
  int flushes = 0;
  scene->SetOnFlush([&](TvgCustomScene*) { ++flushes; });
  bool once = true;
  root->OnPaint = [&](TvgObject*, TvgCanvas*, const TvgRect&) {
    // The flag lets the handler add a rectangle once. Without it each drawing would ask for
    // another and the loop would not come to rest.
    if (once) {
      once = false;
      scene->AddUpdateRect({50, 50, 60, 60});
    }
  };
  scene->AddUpdateRect({0, 0, 10, 10});
  // The first drawing must clear the rectangles it started with, but not the one added while it
  // ran. Two visits to the loop give the second drawing its chance.
  Pump();
  Pump();
  ASSERT_EQ(scene->drawings.size(), 2u);
  EXPECT_EQ(scene->drawings[1][0].Left, 50);
  EXPECT_EQ(flushes, 2);
}

// ---- Drawing -------------------------------------------------------------------------------------

TEST_F(SceneTest, DefaultFillShowsBlackWhereNothingPaints) {
  MakeScene();
  Box("red", 10, 10, 20, 20);
  // Asks for the whole scene, so the pixels beside the box are painted as well and can be checked.
  scene->InvalidateAll();
  Pump();
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(15, 15), 0xFFFF0000u);
  EXPECT_EQ(Pixel(199, 149), 0xFF000000u);
}

TEST_F(SceneTest, SolidFillPaintsTheBackground) {
  MakeScene();
  TvgBrush b(vgBrushSolid, 0xFF336699u);
  // No rectangle is added by hand: setting the fill has to ask for the repaint by itself.
  scene->SetFill(&b);
  Pump();
  EXPECT_EQ(Pixel(100, 100), 0xFF336699u);
}

TEST_F(SceneTest, OnlyObjectsTouchingThePendingRectanglesArePainted) {
  MakeScene(false);
  scene->SetOnFlush([](TvgCustomScene*) {});
  // Two top-level objects: only the one under the rectangle paints.
  auto* a = new TvgTestBox(nullptr);
  auto* b = new TvgTestBox(nullptr);
  scene->AddObject(a);
  scene->AddObject(b);
  a->SetBounds(0, 0, 20, 20);
  b->SetBounds(100, 100, 20, 20);
  Pump();
  // Placing the boxes painted them, so the counters are reset before the small rectangle inside
  // the first box is added.
  a->paints = b->paints = 0;
  scene->AddUpdateRect({5, 5, 8, 8});
  Pump();
  EXPECT_EQ(a->paints, 1);
  EXPECT_EQ(b->paints, 0);
}

TEST_F(SceneTest, TransparentLayeredSceneHandsItsAlphaToTheForm) {
  MakeScene();
  scene->SetTransparency(true);
  Box("half", 10, 10, 20, 20)->SetOpacity(0.5f);
  Pump();
  const plat::Bitmap32& s = form->GetWindow().Surface();
  EXPECT_EQ(s.Row(5)[5] >> 24, 0u);  // cleared to transparent
  const std::uint32_t p = s.Row(15)[15];
  // Half of 255 is 127.5, so 127 to 129 is accepted. The red part stays at full 255 because the
  // window's picture holds colour that is not multiplied by alpha, unlike the scene's own buffer.
  EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
  EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);  // straight colour
}

TEST_F(SceneTest, ATransparentScenePutOnAFormShowsNothingUntilItsFirstDrawing) {
  struct Case {
    const char* what;
    bool compositing;  // per-pixel alpha, else a shape
    bool paintedBefore;
  };
  const Case cases[] = {
      {"new form, alpha", true, false},
      {"new form, shape", false, false},
      {"form painted before, alpha", true, true},
      {"form painted before, shape", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This setting belongs to the headless platform and not to the form, so it outlives the loop
    // and is put back to true after it.
    plat::headless::SetCompositing(c.compositing);
    // The scene from the previous round has the old form as its parent and must be gone before
    // that form is replaced.
    scene.reset();
    form = std::make_unique<plat::Form>();
    form->SetBounds(100, 100, 200, 150);
    form->SetColor(0xFF336699u);
    if (c.paintedBefore) {
      // Here the window already holds a picture in the form's colour. It has to be wiped when the
      // scene arrives, or it would show until the first drawing.
      form->Show(plat::Activation::NoActivate);
      Pump();
      ASSERT_EQ(Pixel(50, 50), 0xFF336699u);
    }
    scene = std::make_unique<TTestScene>(nullptr);
    scene->SetTransparency(true);
    scene->SetBounds(0, 0, 200, 150);
    root = new TvgVisualObject(nullptr);
    scene->AddObject(root);
    Box("opaque", 40, 40, 20, 20);
    // The objects are in place before the scene gets its parent. Setting the parent makes the form
    // layered at once, while DrawCount is still 0, and that gap before the first drawing is what
    // is tested.
    scene->SetParent(form.get());
    EXPECT_TRUE(form->Layered());
    EXPECT_EQ(scene->DrawCount(), 0u);
    const plat::Bitmap32& before = form->GetWindow().Surface();
    // The size is checked first because all_of is true for an empty range: a picture without
    // pixels would pass the next check and prove nothing.
    ASSERT_EQ(before.Width, 200);
    ASSERT_EQ(before.Height, 150);
    EXPECT_TRUE(std::all_of(before.Pixels.begin(), before.Pixels.end(), [](std::uint32_t p) { return p == 0; }));
    form->Show(plat::Activation::NoActivate);
    Pump();
    EXPECT_GE(scene->DrawCount(), 1u);
    EXPECT_EQ(Pixel(50, 50) >> 24, 0xFFu);  // the box
    EXPECT_EQ(Pixel(10, 10) >> 24, 0u);     // the cleared scene
  }
  plat::headless::SetCompositing(true);
}

TEST_F(SceneTest, ChildControlsOfALayeredSceneKeepTheAlphaUnderThem) {
  // A control on the scene paints its colour opaque over its bounds; the
  // picture takes its colour with the scene's alpha there and stays the
  // scene's everywhere else.
  struct TFiller : plat::Control {
    void Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override {
      // The dirty rectangle is in the control's own coordinates; ox and oy move it to the
      // control's place on the surface.
      for (int y = dirty.Top; y < dirty.Bottom; ++y)
        for (int x = dirty.Left; x < dirty.Right; ++x) surface.Row(oy + y)[ox + x] = 0xFF00FF00u;
    }
  };
  MakeScene();
  scene->SetTransparency(true);
  Box("half", 10, 10, 20, 20)->SetOpacity(0.5f);
  Pump();
  TFiller child;
  // The child covers x 15 to 25 and y 5 to 25, the half box 10 to 30 both ways. The overlap, the
  // strips of the box beside the child and the part of the child above the box give the different
  // probes below.
  child.SetBounds(15, 5, 10, 20);
  child.SetParent(scene.get());
  scene->AddUpdateRect({0, 0, 200, 150});
  Pump();
  const plat::Bitmap32& s = form->GetWindow().Surface();
  struct Probe {
    int x, y;
    std::uint32_t alpha, rgb;
  } probes[] = {
      {16, 6, 0, 0x00FF00},      // the child over transparent scene
      {24, 24, 128, 0x00FF00},   // the child over the half box
      {12, 15, 128, 0xFF0000},   // the half box beside the child
      {26, 15, 128, 0xFF0000},   // and on its other side
      {40, 40, 0, 0},            // the cleared scene
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    const std::uint32_t px = s.Row(p.y)[p.x];
    EXPECT_NEAR(static_cast<int>(px >> 24), static_cast<int>(p.alpha), 1);
    // Where no alpha and no colour are expected the pixel is empty, and its colour bits are left
    // unchecked. The first probe also has alpha 0 but still expects the child's green.
    if (p.alpha != 0 || p.rgb != 0) {
      EXPECT_EQ(px & 0xFFFFFFu, p.rgb);
    }
  }
  // The child lives on the stack and ends with this test, while the scene lasts until TearDown, so
  // it is taken off first.
  child.SetParent(nullptr);
}

// Each drawing of a see-through scene on a form paints the picture the
// window shows over again, whole: a box that moved leaves nothing where it
// was, and a new size gets a picture of its own.
TEST_F(SceneTest, ALayeredScenePaintsItsShownPictureOverWhole) {
  MakeScene();
  scene->SetTransparency(true);
  TvgTestBox* box = Box("box", 10, 10, 20, 20);
  scene->AddUpdateRect({0, 0, 200, 150});
  Pump();
  const plat::Bitmap32& shown = form->GetWindow().Surface();
  ASSERT_EQ(Pixel(15, 15), 0xFFFF0000u);
  // The address of the pixels is kept to show later that the drawing went into the same memory and
  // not into a new picture.
  const std::uint32_t* memory = shown.Pixels.data();
  // Moving the box must mark both its old and its new place, since the test adds no rectangle
  // here. If the old place were missed, a red square would stay at 10,10.
  box->SetBounds(100, 100, 20, 20);
  Pump();
  EXPECT_EQ(Pixel(15, 15) >> 24, 0u) << "where the box was";
  EXPECT_EQ(Pixel(105, 105), 0xFFFF0000u);
  EXPECT_EQ(form->GetWindow().Surface().Pixels.data(), memory) << "the same picture, painted over";
  // Form and scene shrink together to 180 by 140. The box at 100 to 120 is still inside, and
  // 170,130 is a point near the new corner that must be clear.
  form->SetBounds(100, 100, 180, 140);
  scene->SetBounds(0, 0, 180, 140);
  scene->AddUpdateRect({0, 0, 180, 140});
  Pump();
  EXPECT_EQ(form->GetWindow().Surface().Width, 180);
  EXPECT_EQ(Pixel(105, 105), 0xFFFF0000u);
  EXPECT_EQ(Pixel(170, 130) >> 24, 0u);
}

// A see-through scene on a control shows what that control and the
// controls before it paint under it; a later drawing of a small part shows
// their new look there, and the rest stays as it was drawn.
TEST_F(SceneTest, ASeeThroughSceneOnAControlShowsWhatLiesUnderIt) {
  struct TPanel : plat::Control {
    std::uint32_t colour = 0xFF0000FFu;
    void PaintBackground(plat::Bitmap32& s, int ox, int oy, const plat::Rect& d) override {
      for (int y = d.Top; y < d.Bottom; ++y) std::fill(s.Row(oy + y) + ox + d.Left, s.Row(oy + y) + ox + d.Right, colour);
    }
  };
  struct TSpot : plat::Control {
    std::uint32_t colour = 0xFF00FF00u;
    void Paint(plat::Bitmap32& s, int ox, int oy, const plat::Rect& d) override {
      for (int y = d.Top; y < d.Bottom; ++y) std::fill(s.Row(oy + y) + ox + d.Left, s.Row(oy + y) + ox + d.Right, colour);
    }
  };
  TPanel panel;
  panel.SetBounds(0, 0, 200, 150);
  panel.SetParent(form.get());
  TSpot spot;  // before the scene: under it
  spot.SetBounds(10, 10, 50, 50);
  // Order matters: the spot is added to the panel before the scene is, which puts it beneath the
  // scene.
  spot.SetParent(&panel);
  scene = std::make_unique<TTestScene>(nullptr);
  scene->SetBounds(0, 0, 200, 150);
  root = new TvgVisualObject(nullptr);
  scene->AddObject(root);
  scene->SetTransparency(true);
  scene->SetParent(&panel);
  form->Show(plat::Activation::NoActivate);
  Box("half", 100, 100, 20, 20)->SetOpacity(0.5f);
  scene->AddUpdateRect({0, 0, 200, 150});
  Pump();
  EXPECT_EQ(Pixel(30, 30) & 0xFFFFFFu, 0x00FF00u) << "the control before the scene";
  EXPECT_EQ(Pixel(150, 20) & 0xFFFFFFu, 0x0000FFu) << "the panel's own look";
  // The half box mixes red over the panel's blue: about 128 of red and 127 of blue. The value is
  // kept to check later that this place was not drawn again.
  const std::uint32_t mixed = Pixel(110, 110);
  EXPECT_NEAR(int((mixed >> 16) & 255), 128, 2) << "the half box over the panel";
  EXPECT_NEAR(int(mixed & 255), 127, 2);

  // Assigning these fields invalidates nothing, so the new colours can appear only where the scene
  // draws again and asks the controls below it to paint.
  spot.colour = 0xFFFFFF00u;
  panel.colour = 0xFF000080u;
  // This covers 30,30 but not 50,50, though both lie in the spot, which spans 10 to 60. The first
  // must turn yellow and the second stay green.
  scene->AddUpdateRect({20, 20, 40, 40});
  scene->AddUpdateRect({140, 10, 160, 30});
  Pump();
  EXPECT_EQ(Pixel(30, 30) & 0xFFFFFFu, 0xFFFF00u) << "drawn again: the new look";
  EXPECT_EQ(Pixel(150, 20) & 0xFFFFFFu, 0x000080u);
  EXPECT_EQ(Pixel(50, 50) & 0xFFFFFFu, 0x00FF00u) << "not drawn again";
  // The panel is now dark blue, yet this pixel keeps the mix with the earlier blue, because it
  // lies outside both rectangles.
  EXPECT_EQ(Pixel(110, 110), mixed);

  scene->SetBounds(0, 0, 180, 140);  // a new size: new pictures, all of it drawn
  scene->AddUpdateRect({0, 0, 180, 140});
  Pump();
  EXPECT_EQ(Pixel(50, 50) & 0xFFFFFFu, 0xFFFF00u);
  EXPECT_EQ(Pixel(170, 130) & 0xFFFFFFu, 0x000080u);
  // The scene is a child of the panel, and the panel and the spot live on the stack. The scene
  // goes first, then the two are taken from their parents before they end.
  scene.reset();
  spot.SetParent(nullptr);
  panel.SetParent(nullptr);
}

// ---- Tree, names, sounds, alignment ----------------------------------------------------------------

TEST_F(SceneTest, DefaultNamesSkipTakenOnes) {
  MakeScene(false);
  Box("TestBox0", 0, 0, 1, 1);
  // Names are compared without regard to case, so this one takes TestBox1. The default name is the
  // class name without its Tvg prefix plus the first free number: 0 and 1 are taken, which leaves
  // 2.
  Box("testbox1", 0, 0, 1, 1);
  TvgTestBox extra(nullptr);
  scene->SetObjDefName(&extra);
  EXPECT_EQ(extra.Name(), "TestBox2");
}

TEST_F(SceneTest, SoundStopIgnoresTheDelay) {
  MakeScene(false);
  // The clock is not moved after this call, so a delay of 5 that was obeyed would leave the list
  // empty.
  scene->sound_Stop("a.wav", 5);
  ASSERT_EQ(scene->stopped.size(), 1u);
  EXPECT_EQ(scene->stopped[0], "a.wav");
}

TEST_F(SceneTest, RootCoversTheControlAlsoWhenTurned) {
  MakeScene(false);
  scene->SetBounds(0, 0, 300, 100);
  scene->RealignRoot();
  EXPECT_EQ(root->Width(), 300);
  root->SetRotateAngle(90);
  // After a quarter turn the sides are swapped: 100 wide and 300 high for a control of 300 by 100.
  // With the position 100,-100 the centre is at 100 + 50 = 150 and -100 + 150 = 50, which is the
  // centre of the control, so the turned root covers it exactly.
  scene->RealignRoot();
  EXPECT_EQ(root->Position()->X(), 100);
  EXPECT_EQ(root->Position()->Y(), -100);
  EXPECT_EQ(root->Width(), 100);
  EXPECT_EQ(root->Height(), 300);
}

TEST_F(SceneTest, FreedObjectsAreForgotten) {
  MakeScene();
  TvgTestBox* b = Box("b", 10, 10, 50, 50);
  b->SetCanFocused(true);
  plat::headless::MouseMove(form->GetWindow(), 20, 20);
  b->SetFocus();
  EXPECT_EQ(scene->Hovered(), b);
  EXPECT_EQ(scene->Focused(), b);
  // Deleted directly, without being removed from its parent first. The scene holds it as hovered
  // and as focused at this moment, and both must be cleared or the next pointer move would use a
  // freed object.
  delete b;
  EXPECT_EQ(scene->Hovered(), nullptr);
  EXPECT_EQ(scene->Focused(), nullptr);
  plat::headless::MouseMove(form->GetWindow(), 21, 21);  // nothing reaches the freed object
}

TEST_F(SceneTest, ObjectTextWritesTopLevelObjectsAndTheDesignFlags) {
  MakeScene(false);
  Box("inner", 1, 2, 3, 4);
  root->SetName("root1");
  // The first level below the scene holds the root alone; the box belongs to the root and is not
  // counted there.
  TvgTextObject tree = vgObjectToTextTree(*scene);
  ASSERT_EQ(tree.Children.size(), 1u);
  EXPECT_EQ(tree.Children[0].Name, "root1");
  const AnsiString text = vgWriteObjectText(tree);
  EXPECT_NE(text.find("DesignSnapToLines = True"), std::string::npos) << text;
  EXPECT_NE(text.find("DesignSnapGridShow = False"), std::string::npos) << text;
}

// ---- Pointer -----------------------------------------------------------------------------------------

class SceneInputTest : public SceneTest {
 protected:
  // Adds two boxes with logging handlers to the shared setup: a covers 10 to 50 in both
  // directions, b covers x 100 to 140 and y 10 to 50. Everything else is empty scene. The handlers
  // record coordinates local to the box and cut to whole numbers, so window point 20,20 is logged
  // for a as 10,10.
  void SetUp() override {
    SceneTest::SetUp();
    MakeScene();
    root->SetHitTest(false);  // the background lets presses through
    // The qualified name picks the control's own focus within the window. It is separate from the
    // focus among scene objects, which tests set with SetFocus on a box.
    scene->plat::Control::SetFocus();
    a = Box("a", 10, 10, 40, 40);
    b = Box("b", 100, 10, 40, 40);
    for (TvgTestBox* x : {a, b}) {
      x->OnClick = [this](TvgObject* s) { log.push_back("click " + s->Name()); };
      x->OnDblClick = [this](TvgObject* s) { log.push_back("dbl " + s->Name()); };
      x->OnMouseEnter = [this](TvgObject* s) { log.push_back("enter " + s->Name()); };
      x->OnMouseLeave = [this](TvgObject* s) { log.push_back("leave " + s->Name()); };
      x->OnMouseMove = [this](TvgObject* s, TShiftState, Single X, Single Y, Single, Single) {
        log.push_back("move " + s->Name() + " " + std::to_string(int(X)) + "," + std::to_string(int(Y)));
      };
      x->OnMouseUp = [this](TvgObject* s, TMouseButton, TShiftState, Single X, Single Y) {
        log.push_back("up " + s->Name() + " " + std::to_string(int(X)) + "," + std::to_string(int(Y)));
      };
    }
    Pump();
  }
  plat::Window& W() { return form->GetWindow(); }
  TvgTestBox *a = nullptr, *b = nullptr;
  std::vector<std::string> log;
};

TEST_F(SceneInputTest, ClickNeedsPressAndReleaseInTheObject) {
  plat::headless::Click(W(), 20, 20);
  // The release is reported before the click it completes.
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "move a 10,10", "up a 10,10", "click a"}));
  log.clear();
  // Released elsewhere: no click.
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 20, 20);
  // The point 70,70 lies in neither box. Without capture the release there is not sent to a, so
  // the log has no "up" either.
  plat::headless::MouseMove(W(), 70, 70);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 70, 70);
  EXPECT_EQ(log, (std::vector<std::string>{"leave a"}));
}

TEST_F(SceneInputTest, DoubleClickRaisesDblClickAndNoSecondClick) {
  plat::headless::DoubleClick(W(), 20, 20);
  std::vector<std::string> clicks;
  for (auto& l : log)
    if (l.rfind("click", 0) == 0 || l.rfind("dbl", 0) == 0) clicks.push_back(l);
  EXPECT_EQ(clicks, (std::vector<std::string>{"click a", "dbl a"}));
}

TEST_F(SceneInputTest, AutoCaptureKeepsEveryMoveOnTheObject) {
  a->SetAutoCapture(true);
  plat::headless::MouseMove(W(), 20, 20);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 20, 20);
  // The press alone takes the capture; the release further down gives it back.
  EXPECT_EQ(scene->Captured(), a);
  log.clear();
  plat::headless::MouseMove(W(), 110, 20);  // over b
  plat::headless::MouseMove(W(), 120, 25);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 120, 25);
  // The coordinates stay relative to a even far outside it: 110 - 10 = 100 and 120 - 10 = 110.
  // There is no "leave a" and no "enter b", since b does not learn of the pointer while a has the
  // capture.
  EXPECT_EQ(log, (std::vector<std::string>{"move a 100,10", "move a 110,15", "up a 110,15"}));
  EXPECT_EQ(scene->Captured(), nullptr);
}

TEST_F(SceneInputTest, HoverEntersAndLeaves) {
  plat::headless::MouseMove(W(), 20, 20);
  EXPECT_TRUE(a->IsMouseOver());
  EXPECT_TRUE(a->MouseInObject());
  plat::headless::MouseMove(W(), 110, 20);
  EXPECT_FALSE(a->IsMouseOver());
  EXPECT_TRUE(b->IsMouseOver());
  // The pointer leaves the window without passing over an empty part of the scene, so b must be
  // left here or it would stay hovered.
  plat::headless::Leave(W());
  EXPECT_FALSE(b->IsMouseOver());
  EXPECT_EQ(scene->Hovered(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "move a 10,10", "leave a", "enter b", "move b 10,10",
                                           "leave b"}));
}

TEST_F(SceneInputTest, CursorAndHintFollowTheObject) {
  // The test ties the number -21 to the hand cursor. Over an empty place both the cursor and the
  // hint have to go back to their defaults.
  a->SetCursor(-21);
  a->SetHint(u"tip");
  a->SetShowHint(true);
  plat::headless::MouseMove(W(), 20, 20);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::Hand);
  EXPECT_EQ(scene->Hint(), u"tip");
  plat::headless::MouseMove(W(), 80, 100);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::Arrow);
  EXPECT_EQ(scene->Hint(), u"");
}

TEST_F(SceneInputTest, WheelWalksUpToTheFirstHandler) {
  // The inner box covers 15 to 25 in window coordinates, so the pointer at 20,20 is on it. It has
  // no wheel handler, and the event goes on to its parent a.
  TvgTestBox* inner = Box("inner", 5, 5, 10, 10, a);
  int seen = 0;
  a->OnMouseWheel = [&](TvgObject*, TShiftState, int d, const TvgPoint&, bool& handled) {
    seen = d;
    handled = true;
  };
  (void)inner;
  plat::headless::MouseMove(W(), 20, 20);
  plat::headless::Wheel(W(), -120, 20, 20);
  EXPECT_EQ(seen, -120);
}

TEST_F(SceneInputTest, PressOnEmptyAreaDragsTheForm) {
  // This point is below both boxes, and the root lets hits through, so no object takes the press
  // and the scene uses it to move the form.
  plat::headless::MouseMove(W(), 70, 100);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 70, 100);
  EXPECT_TRUE(scene->FormDragging());
  // Coordinates are relative to the window. The pointer went 30 to the right, so the form goes
  // from 100 to 130.
  plat::headless::MouseMove(W(), 100, 100);
  EXPECT_EQ(form->Left(), 130);
  EXPECT_EQ(form->Top(), 100);
  // The window is now 30 to the right: the pointer is back at 70.
  plat::headless::MouseMove(W(), 70, 90);
  EXPECT_EQ(form->Left(), 130);
  EXPECT_EQ(form->Top(), 90);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 70, 90);
  EXPECT_FALSE(scene->FormDragging());
  // A press on an object does not move the form.
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 20, 20);
  plat::headless::MouseMove(W(), 50, 20);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 50, 20);
  EXPECT_EQ(form->Left(), 130);
}

TEST_F(SceneInputTest, ParentTaggedNoDragKeepsTheFormStill) {
  plat::Control panel;
  // The value 65535 in the tag of the scene's parent switches form dragging off. Apart from the
  // panel, the press and the move are those that shifted the form by 30 in the dragging test.
  panel.SetTag(65535);
  panel.SetBounds(0, 0, 200, 150);
  panel.SetParent(form.get());
  scene->SetParent(&panel);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 70, 100);
  plat::headless::MouseMove(W(), 100, 100);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 100, 100);
  EXPECT_EQ(form->Left(), 100);
  // The panel is on the stack and the scene is not, so the scene lets go of it before it ends.
  scene->SetParent(nullptr);
}

TEST_F(SceneInputTest, SizeableEdgesShowSizeCursorsAndResize) {
  // The scene ends at 200 and 150, so 197 and 147 are each 3 inside an edge. One edge alone gives
  // the cursor for that side, two at once the one for the corner.
  scene->Setv4Sizeable(true);
  plat::headless::MouseMove(W(), 197, 100);  // 3 inside the right edge
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::SizeWE);
  plat::headless::MouseMove(W(), 197, 147);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::SizeNWSE);
  plat::headless::MouseMove(W(), 1, 147);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::SizeNESW);
  plat::headless::MouseMove(W(), 100, 2);  // no cursor at the top edge
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::Arrow);
  // A press at the right edge hands the resizing to the window system.
  plat::headless::MouseMove(W(), 197, 100);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 197, 100);
  plat::headless::MouseMove(W(), 227, 100);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 227, 100);
  // From 197 to 227 is 30 more width, 200 to 230, and the left side stays in place.
  EXPECT_EQ(form->Width(), 230);
  EXPECT_EQ(form->Left(), 100);
}

TEST_F(SceneInputTest, NoSizeCursorOnAFormAsWideAsTheScreen) {
  scene->Setv4Sizeable(true);
  // As wide as the 1024 of the screen given in SetUp. The pointer at 1021 is again 3 inside the
  // right edge, where a narrower form would show the size cursor.
  form->SetBounds(0, 0, 1024, 150);
  scene->SetBounds(0, 0, 1024, 150);
  plat::headless::MouseMove(W(), 1021, 100);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::Arrow);
}

TEST_F(SceneInputTest, SizeGripResizesTheForm) {
  class TGrip : public TvgVisualObject {
   public:
    using TvgVisualObject::TvgVisualObject;
    // The scene asks the object under the pointer for this and starts resizing the form when it is
    // pressed.
    bool IsSizeGrip() const override { return true; }
  };
  auto* grip = new TGrip(nullptr);
  root->AddObject(grip);
  grip->SetBounds(180, 130, 20, 20);
  plat::headless::MouseMove(W(), 190, 140);
  EXPECT_EQ(plat::headless::CurrentCursor(W()), plat::Cursor::SizeNWSE);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 190, 140);
  // Here the scene does the resizing itself and reports it until the release, and each move
  // changes the form: 20 across and 10 down make 220 by 160.
  EXPECT_TRUE(scene->FormResizing());
  plat::headless::MouseMove(W(), 210, 150);
  EXPECT_EQ(form->Width(), 220);
  EXPECT_EQ(form->Height(), 160);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 210, 150);
  EXPECT_FALSE(scene->FormResizing());
}

// ---- Keyboard -----------------------------------------------------------------------------------

TEST_F(SceneInputTest, TabCyclesAndShiftTabGoesBack) {
  TvgTestBox* c = Box("c", 10, 60, 40, 40);
  for (TvgTestBox* x : {a, b, c}) x->SetCanFocused(true);
  std::vector<TvgVisualObject*> seen;
  // Four presses for three boxes: the first starts at a with nothing focused, and the fourth wraps
  // from c back to a. The order is the one in which the boxes were added.
  for (int i = 0; i < 4; ++i) {
    plat::headless::Key(W(), plat::kVkTab);
    seen.push_back(scene->Focused());
  }
  EXPECT_EQ(seen, (std::vector<TvgVisualObject*>{a, b, c, a}));
  b->SetFocus();
  plat::headless::Key(W(), plat::kVkTab, plat::kModShift);
  EXPECT_EQ(scene->Focused(), a);
  EXPECT_TRUE(a->IsFocused());
  EXPECT_FALSE(b->IsFocused());
}

TEST_F(SceneInputTest, CharactersReachTheFocusedObjectAsKeys) {
  a->SetCanFocused(true);
  a->SetFocus();
  std::vector<std::pair<int, char16_t>> downs;
  std::vector<bool> ctrl;  // the letters made of control characters carry Ctrl
  a->OnKeyDown = [&](TComponent*, Word& k, WideChar& ch, TShiftState s) {
    downs.emplace_back(k, ch);
    ctrl.push_back(s.Has(ssCtrl));
  };
  int ups = 0;
  a->OnKeyUp = [&](TComponent*, Word&, WideChar& ch, TShiftState s) { ups += ch == u'v' && s.Has(ssCtrl); };
  // Character 22 is turned into a letter by adding 96: 118 is v. It arrives with key code 0 and
  // Ctrl set, both at the press and at the release.
  plat::headless::Char(W(), 22);  // Ctrl+V
  plat::headless::Char(W(), 13);  // Enter as a character: not delivered
  plat::headless::Char(W(), U'中');
  // This character does not fit in 16 bits and is sent as two presses, one for each half of its
  // UTF-16 pair: 0xD83D and then 0xDE00.
  plat::headless::Char(W(), U'\U0001F600');
  plat::headless::Key(W(), plat::kVkReturn);
  // Five presses: v, one Chinese character, two halves of a pair and the Return key. Enter sent as
  // a character is left out, otherwise it would be heard twice.
  ASSERT_EQ(downs.size(), 5u);
  EXPECT_EQ(downs[0], (std::pair<int, char16_t>{0, u'v'}));
  EXPECT_EQ(downs[1], (std::pair<int, char16_t>{0, u'中'}));
  EXPECT_EQ(downs[2].second, 0xD83D);
  EXPECT_EQ(downs[3].second, 0xDE00);
  EXPECT_EQ(downs[4], (std::pair<int, char16_t>{13, 0}));
  EXPECT_EQ(ctrl, (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(ups, 1);
}

TEST_F(SceneInputTest, InputMethodWindowFollowsTheFocusedObject) {
  b->SetCanFocused(true);
  b->SetFocus();
  // As long as no caret is shown, the input method is placed at the object's own top left corner,
  // 100,10.
  EXPECT_EQ(plat::headless::ImeCursor(W()).Left, 100);
  EXPECT_EQ(plat::headless::ImeCursor(W()).Top, 10);
  b->SetCaretPos({12, 5});
  b->ShowCaretProc();
  // A key press makes the scene pass on the new place. The caret is local to b, so 100 + 12 = 112
  // and 10 + 5 = 15.
  plat::headless::Key(W(), 'A');
  EXPECT_EQ(plat::headless::ImeCursor(W()).Left, 112);
  EXPECT_EQ(plat::headless::ImeCursor(W()).Top, 15);
  EXPECT_EQ(plat::headless::ImeCursor(W()).Height(), 20);
  // Committed text arrives as one key press per character.
  std::u16string typed;
  // Set after the key above was sent, so the text starts empty and holds just the committed
  // characters.
  b->OnKeyDown = [&](TComponent*, Word&, WideChar& ch, TShiftState) { typed += ch; };
  plat::headless::ImeResult(W(), u"中文");
  EXPECT_EQ(typed, u"中文");
}

TEST_F(SceneInputTest, KeyHandlerSeesKeysFirst) {
  a->SetCanFocused(true);
  a->SetFocus();
  int reached = 0;
  a->OnKeyDown = [&](TComponent*, Word&, WideChar&, TShiftState) { ++reached; };
  scene->v4KeyDown = [](TComponent* sender, Word& k, WideChar&, TShiftState) {
    EXPECT_NE(dynamic_cast<TvgCustomScene*>(sender), nullptr);
    // Setting the key to 0 does not stop the delivery to a. It changes what a receives, so an
    // object has to be ready for key 0.
    if (k == 'Q') k = 0;
  };
  plat::headless::Key(W(), 'Q');
  plat::headless::Key(W(), 'R');
  EXPECT_EQ(reached, 2);  // the object still hears a key 0
}

TEST_F(SceneInputTest, EscapeClosesAModalFormUnlessHandled) {
  bool swallow = true;
  scene->v4KeyDown = [&](TComponent*, Word& k, WideChar&, TShiftState) {
    if (swallow && k == 27) k = 0;
  };
  // ShowModal does not return until the form is closed, so the keys are queued beforehand and run
  // inside its loop. The first Escape is set to 0 by the handler and leaves the form open; the
  // second reaches the scene as 27 and closes it.
  plat::GuiLoop().Post([&] {
    plat::headless::Key(W(), plat::kVkEscape);
    EXPECT_EQ(form->ModalResult(), plat::mrNone);
    swallow = false;
    plat::headless::Key(W(), plat::kVkEscape);
  });
  EXPECT_EQ(form->ShowModal(), plat::mrCancel);
}

// ---- Drags -------------------------------------------------------------------------------------------

TEST_F(SceneInputTest, FilesDroppedFromAnotherProgramReachTheAcceptingObject) {
  std::vector<std::string> seen;
  b->OnDragOver = [&](TvgObject*, const TvgDragObject&, const TvgPoint&, bool& accept) { accept = true; };
  b->OnDragEnter = [&](TvgObject*, const TvgDragObject& d, const TvgPoint&) {
    seen.push_back("enter " + plat::ToUtf8(std::get<UnicodeString>(d.Data)));
  };
  b->OnDragDrop = [&](TvgObject*, const TvgDragObject& d, const TvgPoint&) {
    seen.push_back("drop " + std::to_string(d.Files.size()) + " " + plat::ToUtf8(d.Files.at(0)) + " " +
                   plat::ToUtf8(std::get<UnicodeString>(d.Data)));
  };
  plat::DropData data;
  data.Files = {u"/home/u/照片.png", u"/home/u/b.txt"};
  ASSERT_TRUE(plat::headless::DragEnter(W(), data, 20, 20));
  // Box a has no OnDragOver handler, so nothing sets accept and the drag shows no effect over it.
  EXPECT_EQ(plat::headless::DragMove(W(), 20, 20), plat::DropEffect::None);  // a does not accept
  EXPECT_EQ(plat::headless::DragMove(W(), 110, 20), plat::DropEffect::Link);
  plat::headless::Drop(W(), 110, 20);
  // Data holds the first file's name and Files holds both, hence the count of 2 beside one path
  // given twice.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter /home/u/照片.png", "drop 2 /home/u/照片.png /home/u/照片.png"}));
  EXPECT_FALSE(b->IsDragOver());
}

TEST_F(SceneInputTest, TextDragLeavesItsTarget) {
  int leaves = 0;
  b->OnDragOver = [&](TvgObject*, const TvgDragObject&, const TvgPoint&, bool& accept) { accept = true; };
  b->OnDragLeave = [&](TvgObject*) { ++leaves; };
  plat::DropData data;
  data.Text = u"hello";
  ASSERT_TRUE(plat::headless::DragEnter(W(), data, 110, 20));
  EXPECT_EQ(plat::headless::DragMove(W(), 110, 20), plat::DropEffect::Link);
  EXPECT_TRUE(b->IsDragOver());
  // The source goes away without a drop. The target must hear of it once and lose its mark, just
  // as it would if the drag had moved on.
  plat::headless::DragLeave(W());
  EXPECT_EQ(leaves, 1);
  EXPECT_FALSE(b->IsDragOver());
}

TEST_F(SceneTest, DropsAreRefusedWithoutAVisualRoot) {
  // The new scene gets no objects at all, unlike one from MakeScene, so there is nothing a drop
  // could be sent to.
  scene = std::make_unique<TTestScene>(nullptr);
  scene->SetBounds(0, 0, 200, 150);
  scene->SetParent(form.get());
  form->Show(plat::Activation::NoActivate);
  plat::DropData data;
  data.Text = u"x";
  EXPECT_FALSE(plat::headless::DragEnter(form->GetWindow(), data, 10, 10));
}

TEST_F(SceneInputTest, DraggingAnObjectDropsItOnTheTarget) {
  a->SetDragMode(vgDragAutomatic);
  std::vector<std::string> seen;
  b->OnDragOver = [&](TvgObject*, const TvgDragObject& d, const TvgPoint&, bool& accept) {
    // Source is the dragged object. Text or files from outside have no such object, so this
    // handler accepts a drag of a and nothing else.
    accept = d.Source == a;
  };
  b->OnDragDrop = [&](TvgObject*, const TvgDragObject& d, const TvgPoint&) {
    seen.push_back("drop from " + (d.Source ? d.Source->Name() : std::string("?")));
  };
  a->OnDragEnd = [&](TvgObject*) { seen.push_back("end a"); };
  plat::headless::MouseMove(W(), 20, 20);
  plat::headless::MouseDown(W(), plat::MouseButton::Left, 20, 20);
  plat::headless::MouseMove(W(), 110, 20);
  plat::headless::MouseMove(W(), 115, 20);
  plat::headless::MouseUp(W(), plat::MouseButton::Left, 115, 20);
  // The target gets the drop before the source hears that the drag has ended.
  EXPECT_EQ(seen, (std::vector<std::string>{"drop from a", "end a"}));
  // The press on a turned into a drag, so the release must not count as a click, and a must not be
  // left looking pressed.
  for (const std::string& l : log) EXPECT_NE(l, "click a");
  EXPECT_FALSE(a->Pressed());
}

// ---- Frames --------------------------------------------------------------------------------------------

// A form whose class can make a second instance of itself: a scene named
// "content" with a root and one box.
class TContentForm : public plat::Form {
 public:
  TContentForm() : scene(nullptr) {
    scene.SetName("content");
    scene.SetBounds(0, 0, 100, 80);
    root = new TvgVisualObject(nullptr);
    root->SetName("contentRoot");
    scene.AddObject(root);
    auto* box = new TvgTestBox(nullptr);
    box->SetName("box");
    root->AddObject(box);
    box->SetBounds(0, 0, 30, 30);
    // The scene is given to the form after its objects and names are in place, so it joins the
    // form complete.
    scene.SetParent(this);
    SetBounds(0, 0, 100, 80);
  }
  // The scene is a member and is destroyed before the base part of the form, so it is taken off
  // the form first. The counter tells tests how many of these forms have been freed.
  ~TContentForm() override {
    ++destroyed;
    scene.SetParent(nullptr);
  }
  // Builds a new form with the same names instead of copying the present state. A frame uses it
  // when the scene it wants is already shown in another frame.
  std::unique_ptr<plat::Form> CloneForm() override { return std::make_unique<TContentForm>(); }
  TvgScene scene;
  TvgVisualObject* root = nullptr;
  static int destroyed;
};
int TContentForm::destroyed = 0;

class FrameTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    MakeScene(false);
    scene->SetOnFlush([](TvgCustomScene*) {});
    content = std::make_unique<TContentForm>();
    f1 = new TvgFrame(nullptr);
    f2 = new TvgFrame(nullptr);
    root->AddObject(f1);
    root->AddObject(f2);
    f1->SetBounds(0, 0, 100, 60);
    f2->SetBounds(100, 0, 100, 60);
    // The counter is shared by all instances and keeps its value between tests, so it starts again
    // here, after the content form was made.
    TContentForm::destroyed = 0;
  }
  // The content form must still be alive when the frames go, since they hand the root back to its
  // scene. The base class resets the scene once more, which does nothing by then.
  void TearDown() override {
    scene.reset();  // frames first: they give roots back
    content.reset();
    SceneTest::TearDown();
  }
  void Draw() {
    scene->AddUpdateRect({0, 0, 200, 150});
    Pump();
  }
  std::unique_ptr<TContentForm> content;
  TvgFrame *f1 = nullptr, *f2 = nullptr;
};

TEST_F(FrameTest, OwnSceneIsRefused) {
  // The frame lies inside this scene, so showing it would put the scene within itself. The call
  // leaves the frame empty.
  f1->SetSceneObject(scene.get());
  EXPECT_EQ(f1->SceneObject(), nullptr);
  EXPECT_EQ(f1->ChildrenCount(), 0);
}

TEST_F(FrameTest, FrameShowsTheRootAndGivesItBack) {
  f1->SetSceneObject(&content->scene);
  // The root is moved, not copied: it becomes a child of the frame and is stretched to the frame's
  // 100 by 60, though its own scene is 100 by 80.
  EXPECT_EQ(content->root->Parent(), f1);
  EXPECT_EQ(content->scene.OpenInFrame(), f1);
  EXPECT_EQ(content->root->Align(), vaClient);
  EXPECT_EQ(content->root->Width(), 100);
  EXPECT_EQ(content->root->Height(), 60);
  // The content scene does not draw while its root is shown elsewhere.
  content->scene.SetOnFlush([](TvgCustomScene*) {});
  const auto before = content->scene.DrawCount();
  content->scene.AddUpdateRect({0, 0, 10, 10});
  Pump();
  EXPECT_EQ(content->scene.DrawCount(), before);
  f1->SetSceneObject(nullptr);
  EXPECT_EQ(content->root->Parent(), nullptr);
  EXPECT_EQ(content->scene.Root(), content->root);
  EXPECT_EQ(content->scene.OpenInFrame(), nullptr);
  content->scene.AddUpdateRect({0, 0, 10, 10});
  Pump();
  EXPECT_GT(content->scene.DrawCount(), before);
}

TEST_F(FrameTest, SecondFrameGetsACopyOfTheForm) {
  f1->SetSceneObject(&content->scene);
  f2->SetSceneObject(&content->scene);
  EXPECT_EQ(f2->ChildrenCount(), 0);  // waits for its first paint
  // The copy is made while the frame paints. Until then the frame remembers the request but has no
  // child.
  Draw();
  TvgCustomScene* copy = f2->SceneObject();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &content->scene);
  EXPECT_EQ(copy->Name(), "content");
  EXPECT_EQ(copy->OpenInFrame(), f2);
  ASSERT_EQ(f2->ChildrenCount(), 1);
  EXPECT_EQ(f2->Children(0)->Name(), "contentRoot");
  // The first frame keeps the original root; the second works on objects of its own.
  EXPECT_EQ(content->root->Parent(), f1);
  // Letting go frees the copy form.
  f2->SetSceneObject(nullptr);
  // Exactly one form was freed, the copy. The original belongs to the fixture and is still there.
  EXPECT_EQ(TContentForm::destroyed, 1);
}

TEST_F(FrameTest, AFreedFrameReturnsTheRoot) {
  f1->SetSceneObject(&content->scene);
  // The root is a child of the frame at this moment and must be handed back before the frame frees
  // its children. The pointer f1 is invalid from here on.
  delete f1;
  EXPECT_EQ(content->scene.Root(), content->root);
  EXPECT_EQ(content->scene.OpenInFrame(), nullptr);
}

TEST_F(FrameTest, AFreedSceneIsLetGo) {
  f1->SetSceneObject(&content->scene);
  // The scene goes while the frame still shows its root. The frame has to drop both, and the
  // drawing at the end would touch freed memory if it kept either.
  content.reset();
  EXPECT_EQ(f1->SceneObject(), nullptr);
  EXPECT_EQ(f1->ChildrenCount(), 0);
  Draw();
}

}  // namespace
