// Painting of visual object trees: order, clipping, opacity, effects,
// painting into another canvas; checked on a recording canvas and in pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lsan_fonts.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_effect.h"
#include "vg_fake_scene.h"
#include "vg_visual.h"

namespace {

std::string R(const TvgRect& r) {
  std::ostringstream s;
  s << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  return s.str();
}

// Writes every operation the painting code asks for into a log.
class TRecordingCanvas : public TvgCanvas {
 public:
  TRecordingCanvas() { FWidth = FHeight = 400; }
  std::vector<std::string> ops;
  int depth = 0;

  void FlushBuffer(int, int, std::intptr_t) override {}
  void FlushBufferRect(int, int, std::intptr_t, const TvgRect&) override {}
  void FreeBuffer() override {}
  void ResizeBuffer(int, int) override {}
  void Clear(TvgColor) override { ops.push_back("clear"); }
  void ClearRect(const TvgRect&, TvgColor) override {}
  void SetMatrix(const TvgMatrix& M) override {
    TvgCanvas::SetMatrix(M);
    std::ostringstream s;
    s << "matrix " << M.m11 << "," << M.m22 << "," << M.m31 << "," << M.m32;
    ops.push_back(s.str());
  }
  std::uint32_t SaveCanvas() override {
    ops.push_back("save");
    return static_cast<std::uint32_t>(++depth);
  }
  void RestoreCanvas(std::uint32_t s) override {
    EXPECT_EQ(s, static_cast<std::uint32_t>(depth)) << "restores out of order";
    --depth;
    ops.push_back("restore");
  }
  void SetClipRects(const TvgClipRects&) override {}
  void IntersectClipRect(const TvgRect& r) override { ops.push_back("clip " + R(r)); }
  void ExcludeClipRect(const TvgRect& r) override { ops.push_back("exclude " + R(r)); }
  void ResetClipRect() override {}
  void DrawLine(const TvgPoint&, const TvgPoint&, Single) override {}
  void FillRect(const TvgRect& r, Single, Single, TvgCorners, Single o, TvgCornerType) override {
    std::ostringstream s;
    s << "fill " << R(r) << " @" << o;
    ops.push_back(s.str());
  }
  void DrawRect(const TvgRect& r, Single, Single, TvgCorners, Single, TvgCornerType) override {
    std::ostringstream s;
    s << "frame " << R(r) << " w" << StrokeThickness() << " #" << std::hex << Stroke()->SolidColor();
    ops.push_back(s.str());
  }
  void FillEllipse(const TvgRect&, Single) override {}
  void DrawEllipse(const TvgRect&, Single) override {}
  bool PtInPath(const TvgPoint&, const TvgRect&, const TvgPathData&) override { return false; }
  void FillPath(const TvgPathData&, const TvgRect&, Single) override {}
  void DrawPath(const TvgPathData&, const TvgRect&, Single) override {}
  void DrawBitmap(TvgBitmap* b, const TvgRect&, const TvgRect& d, Single o, bool fast) override {
    std::ostringstream s;
    s << "bitmap " << b->Width() << "x" << b->Height() << " to " << R(d) << " @" << o << (fast ? " fast" : "");
    ops.push_back(s.str());
  }
  void DrawThumbnail(TvgBitmap*, Single, Single) override {}
  void FillText(const TvgRect&, const TvgRect&, const UnicodeString&, bool, Single, TvgTextAlign,
                TvgTextAlign) override {}
  void MeasureText(TvgRect&, const TvgRect&, const UnicodeString&, bool, TvgTextAlign, TvgTextAlign) override {}
  bool TextToPath(TvgPathData&, const TvgRect&, const UnicodeString&, bool, TvgTextAlign, TvgTextAlign) override {
    return false;
  }

  // The operations from the first whose text starts with `prefix`.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> r;
    for (auto& o : ops)
      if (o.rfind(prefix, 0) == 0) r.push_back(o);
    return r;
  }
};

// A box that fills its local rectangle in its colour at its effective opacity.
class TBox : public TvgVisualObject {
 public:
  explicit TBox(TvgColor c) : TvgVisualObject(nullptr), color(c) {}
  void Paint() override {
    TvgCanvas* cv = Canvas();
    cv->Fill()->SetStyle(vgBrushSolid);
    cv->Fill()->SetSolidColor(color);
    cv->FillRect(LocalRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
    if (auto* rc = dynamic_cast<TRecordingCanvas*>(cv)) rc->ops.push_back("paint " + Name());
  }
  TvgColor color;
};

class TShadowLike : public TvgEffect {
 public:
  TShadowLike() : TvgEffect(nullptr) {}
  TvgRect GetRect(const TvgRect& r) override { return vgRectGrow(r, 5, 5); }
  TvgPoint GetOffset() override { return {5, 5}; }
  void ProcessEffect(TvgCanvas*, TvgBitmap*, Single) override { ++processed; }
  int processed = 0;
};

class VgPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    root.SetBounds(0, 0, 400, 400);
    root.BindScene(&scene);
    scene.root = &root;
    scene.canvas = &canvas;
  }
  TBox* Box(const char* name, Single x, Single y, Single w, Single h, TvgVisualObject* parent = nullptr,
            TvgColor color = 0xFFFF0000u) {
    auto* b = new TBox(color);
    b->SetName(name);
    (parent ? parent : &root)->AddObject(b);
    b->SetBounds(x, y, w, h);
    return b;
  }
  void PaintAll(TvgRect dirty = {0, 0, 400, 400}) {
    scene.updates = {dirty};
    canvas.ops.clear();
    root.PaintChildren();
    EXPECT_EQ(canvas.depth, 0);
  }
  std::vector<std::string> Painted() { return canvas.Only("paint "); }

  TRecordingScene scene;
  TRecordingCanvas canvas;
  TvgVisualObject root{nullptr};
};

using Ops = std::vector<std::string>;

TEST_F(VgPaint, ChildrenPaintInListOrderDepthFirst) {
  TBox* a = Box("a", 10, 10, 50, 50);
  Box("a1", 5, 5, 10, 10, a);
  Box("b", 100, 100, 20, 20);
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint a", "paint a1", "paint b"}));
  // Each paints with the canvas matrix at its absolute matrix.
  const auto ms = canvas.Only("matrix");
  EXPECT_NE(std::find(ms.begin(), ms.end(), "matrix 1,1,15,15"), ms.end());
  // Bring to front: painted last.
  a->BringToFront();
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint b", "paint a", "paint a1"}));
}

TEST_F(VgPaint, OnlyWhatMeetsTheDirtyAreaIsPainted) {
  Box("a", 10, 10, 50, 50);
  Box("b", 200, 200, 20, 20);
  PaintAll({0, 0, 100, 100});
  EXPECT_EQ(Painted(), (Ops{"paint a"}));
  // A child far outside a non-clipping parent still paints when its own
  // area is dirty: the parent's update rectangle includes it.
  TBox* p = Box("p", 0, 0, 20, 20);
  Box("far", 300, 300, 10, 10, p);
  PaintAll({300, 300, 305, 305});
  EXPECT_EQ(Painted(), (Ops{"paint p", "paint far"}));
  EXPECT_EQ(R(p->UpdateRect()), "0,0,310,310");
}

TEST_F(VgPaint, ClippingParent) {
  TBox* p = Box("p", 10, 10, 100, 100);
  p->SetClipChildren(true);
  Box("in", 10, 10, 20, 20, p);
  Box("out", 200, 200, 20, 20, p);
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint p", "paint in"}));
  // The parent's own paint is clipped to itself; the child is clipped to the
  // parent in the parent's coordinates.
  const auto& o = canvas.ops;
  auto at = [&](const std::string& s) { return std::find(o.begin(), o.end(), s) - o.begin(); };
  EXPECT_LT(at("clip 0,0,100,100"), at("paint p"));
  const auto in = at("paint in");
  ASSERT_LT(in, static_cast<long>(o.size()));
  EXPECT_EQ(o[static_cast<std::size_t>(in) - 3], "clip 0,0,100,100");
  EXPECT_EQ(o[static_cast<std::size_t>(in) - 4], "matrix 1,1,10,10");
  EXPECT_EQ(o[static_cast<std::size_t>(in) - 5], "save");
  // A child that may not be clipped gets no clip of its own.
  canvas.ops.clear();
}

TEST_F(VgPaint, OpacityMultipliesDownTheTree) {
  TBox* a = Box("a", 0, 0, 50, 50);
  TBox* b = Box("b", 0, 0, 10, 10, a);
  a->SetOpacity(0.5f);
  b->SetOpacity(0.5f);
  PaintAll();
  EXPECT_EQ(canvas.Only("fill"), (Ops{"fill 0,0,50,50 @0.5", "fill 0,0,10,10 @0.25"}));
  // Invisible children are skipped, and so are zero-sized ones.
  b->SetVisible(false);
  TBox* z = Box("z", 0, 0, 0, 10);
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint a"}));
  (void)z;
}

TEST_F(VgPaint, DragHighlightFrame) {
  TBox* a = Box("a", 0, 0, 50, 40);
  a->SetIsDragOver(true);
  PaintAll();
  EXPECT_EQ(canvas.Only("frame"), (Ops{"frame 1,1,49,39 w3 #b2005acc"}));
  a->SetDragDisableHighlight(true);
  PaintAll();
  EXPECT_TRUE(canvas.Only("frame").empty());
}

TEST_F(VgPaint, ClipParentChildIsCutOutOfItsParent) {
  TBox* a = Box("a", 0, 0, 50, 50);
  TBox* q = Box("q", 10, 10, 5, 5, a);
  q->SetClipParent(true);
  PaintAll();
  const auto& o = canvas.ops;
  auto at = [&](const std::string& s) { return std::find(o.begin(), o.end(), s) - o.begin(); };
  EXPECT_LT(at("exclude 0,0,5,5"), at("paint a"));
}

// A parent whose children were found to hold no clip-parent child stops
// looking until that may have changed: a child made a clip parent, one
// added as a clip parent, or an effect added is seen at the next paint.
TEST_F(VgPaint, AChildThatBecomesAClipParentIsCutOutAtTheNextPaint) {
  TBox* a = Box("a", 0, 0, 50, 50);
  TBox* p = Box("p", 2, 2, 4, 4, a);
  TBox* q = Box("q", 10, 10, 5, 5, a);
  for (int i = 0; i < 2; ++i) {
    PaintAll();
    EXPECT_TRUE(canvas.Only("exclude").empty());
  }
  q->SetClipParent(true);
  PaintAll();
  EXPECT_EQ(canvas.Only("exclude"), (Ops{"exclude 0,0,5,5"}));
  q->SetClipParent(false);
  PaintAll();
  PaintAll();
  EXPECT_TRUE(canvas.Only("exclude").empty());
  auto* r = new TBox(0xFFFF0000u);
  r->SetName("r");
  r->SetBounds(20, 20, 3, 3);
  r->SetClipParent(true);  // before it has a parent
  a->AddObject(r);
  PaintAll();
  EXPECT_EQ(canvas.Only("exclude"), (Ops{"exclude 0,0,3,3"}));
  a->RemoveObject(r);
  delete r;
  PaintAll();
  EXPECT_TRUE(canvas.Only("exclude").empty());
  auto* e = new TShadowLike();
  e->DisablePaint = true;
  a->AddObject(e);
  PaintAll();
  EXPECT_TRUE(Painted().empty());
  (void)p;
}

TEST_F(VgPaint, EffectsDrawFromACachedBitmap) {
  TBox* a = Box("a", 20, 20, 30, 30);
  auto* e = new TShadowLike();
  a->AddObject(e);
  ASSERT_TRUE(a->HasEffect());
  PaintAll();
  EXPECT_EQ(e->processed, 1);
  EXPECT_EQ(canvas.Only("bitmap"), (Ops{"bitmap 40x40 to -5,-5,35,35 @1 fast"}));
  EXPECT_EQ(Painted(), (Ops{"paint a"}));  // the object itself is painted over it
  // Drawn again from the cache.
  PaintAll();
  EXPECT_EQ(e->processed, 1);
  EXPECT_EQ(canvas.Only("bitmap").size(), 1u);
  // With DisablePaint only the effect shows.
  e->DisablePaint = true;
  a->Repaint();
  PaintAll();
  EXPECT_TRUE(Painted().empty());
  EXPECT_EQ(canvas.Only("bitmap").size(), 1u);
  EXPECT_EQ(e->processed, 2);
  e->SetEnabled(false);
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint a"}));
}

// Whether a parent draws through an effect is asked again whenever a child
// leaves: an enabled effect anywhere among many children keeps it, a
// disabled one does not, and the last enabled one leaving ends it.
TEST_F(VgPaint, AChildLeavingKeepsTheParentsEffectsTrue) {
  TBox* a = Box("a", 20, 20, 30, 30);
  std::vector<TBox*> plain;
  for (int i = 0; i < 50; ++i) plain.push_back(Box(("c" + std::to_string(i)).c_str(), i % 10, i / 10, 2, 2, a));
  auto* off = new TShadowLike();
  a->AddObject(off);
  off->SetEnabled(false);  // counts from the next change of children
  auto* on = new TShadowLike();
  a->AddObject(on);  // listed last, after the disabled one
  ASSERT_TRUE(a->HasEffect());
  a->RemoveObject(plain[0]);
  delete plain[0];
  EXPECT_TRUE(a->HasEffect()) << "a plain child leaving keeps the enabled effect";
  a->RemoveObject(on);
  delete on;
  EXPECT_FALSE(a->HasEffect()) << "only a disabled effect is left";
  a->RemoveObject(plain[1]);
  delete plain[1];
  EXPECT_FALSE(a->HasEffect());
  off->SetEnabled(true);
  EXPECT_TRUE(a->HasEffect());
  a->RemoveObject(plain[2]);
  delete plain[2];
  EXPECT_TRUE(a->HasEffect());
}

TEST_F(VgPaint, AnEffectThatDisablesPaintWinsOverAClipParentChildBeforeIt) {
  TBox* a = Box("a", 20, 20, 30, 30);
  TBox* q = Box("q", 5, 5, 5, 5, a);  // listed before the effect
  q->SetClipParent(true);
  auto* e = new TShadowLike();
  e->DisablePaint = true;
  a->AddObject(e);
  PaintAll();
  EXPECT_TRUE(Painted().empty());
  EXPECT_TRUE(canvas.Only("exclude").empty());
  // Once the effect is off, the clip-parent child cuts itself out again.
  e->SetEnabled(false);
  PaintAll();
  EXPECT_EQ(Painted(), (Ops{"paint a", "paint q"}));
  EXPECT_EQ(canvas.Only("exclude"), (Ops{"exclude 0,0,5,5"}));
}

TEST_F(VgPaint, PaintToKeepsTheObjectsGeometry) {
  TBox* a = Box("a", 30, 40, 20, 10);
  a->SetRotateAngle(30);
  TRecordingCanvas other;
  canvas.ops.clear();
  a->PaintTo(&other, {0, 0, 40, 20});
  EXPECT_EQ(other.depth, 0);
  EXPECT_EQ(other.Only("matrix").front(), "matrix 2,2,0,0");  // unrotated, scaled into the target
  EXPECT_EQ(other.Only("paint"), (Ops{"paint a"}));
  EXPECT_FLOAT_EQ(a->RotateAngle(), 30);
  EXPECT_FLOAT_EQ(a->Position()->X(), 30);
  EXPECT_FLOAT_EQ(a->Scale()->X(), 1);
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(a->Canvas(), &canvas);
  EXPECT_FALSE(scene.disableUpdate);
  EXPECT_TRUE(canvas.ops.empty());  // nothing reached the scene's canvas
}

// Pixels through the real canvas.
TEST_F(VgPaint, PixelsOfAClippedHalfTransparentBox) {
  TvgBitmap bmp(40, 40);
  bmp.Clear(0);
  scene.canvas = bmp.Canvas();
  TBox* p = Box("p", 0, 0, 25, 25, nullptr, 0xFF0000FFu);
  p->SetClipChildren(true);
  TBox* c = Box("c", 10, 10, 20, 20, p, 0xFFFF0000u);
  c->SetOpacity(0.5f);
  ASSERT_TRUE(scene.canvas->BeginScene());
  scene.updates = {{0, 0, 40, 40}};
  root.PaintChildren();
  scene.canvas->EndScene();
  const TvgColor blue = bmp.PixelAt(5, 5);
  EXPECT_EQ(blue, 0xFF0000FFu);
  const TvgColor mixed = bmp.PixelAt(20, 20);  // half red over blue
  EXPECT_EQ(mixed >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 2);
  EXPECT_EQ(bmp.PixelAt(27, 27), 0u);  // clipped away
  EXPECT_EQ(bmp.PixelAt(39, 0), 0u);
  scene.canvas = &canvas;
}

TEST_F(VgPaint, ScreenshotSizeAndPixels) {
  TBox* a = Box("a", 100, 100, 10.5f, 20.5f);
  a->SetRotateAngle(45);
  auto shot = a->MakeScreenshot();
  ASSERT_EQ(shot->Width(), 10);  // halves to even
  ASSERT_EQ(shot->Height(), 20);
  for (int y = 0; y < 20; y += 5)
    for (int x = 0; x < 10; x += 3) EXPECT_EQ(shot->PixelAt(x, y), 0xFFFF0000u) << x << "," << y;
  EXPECT_FLOAT_EQ(a->RotateAngle(), 45);
  EXPECT_EQ(a->Parent(), &root);
}

TEST_F(VgPaint, CaretIsMadeHiddenAndPaintsWhenShown) {
  TBox* a = Box("a", 0, 0, 100, 50);
  a->SetCaretPos({10.5f, 4.4f});  // makes it, still hidden
  ASSERT_NE(a->Caret(), nullptr);
  EXPECT_FALSE(a->Caret()->Visible());
  EXPECT_FLOAT_EQ(a->Caret()->Position()->X(), 10);
  EXPECT_FLOAT_EQ(a->Caret()->Position()->Y(), 4);
  EXPECT_FLOAT_EQ(a->Caret()->Width(), 3);
  EXPECT_FLOAT_EQ(a->Caret()->Height(), 20);
  EXPECT_FALSE(a->Caret()->Stored());
  PaintAll();
  EXPECT_EQ(canvas.Only("fill").size(), 1u);
  a->SetCaretColor(0xFF00FF00u);
  a->ShowCaretProc();
  PaintAll();
  EXPECT_EQ(canvas.Only("fill"), (Ops{"fill 0,0,100,50 @1", "fill 0,0,3,20 @1"}));
  a->HideCaret();
  PaintAll();
  EXPECT_EQ(canvas.Only("fill").size(), 1u);
  a->DeleteChildren();
  EXPECT_EQ(a->Caret(), nullptr);
}

}  // namespace
