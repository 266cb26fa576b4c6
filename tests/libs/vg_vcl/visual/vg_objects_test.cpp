// The basic shapes: read from object text, painted into a real canvas and
// checked in pixels; written back to object text.
#include "vg_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "log.h"
#include "lsan_fonts.h"
#include "vg_objstream.h"
#include "text.h"
#include "vg_fake_scene.h"

namespace {

// The same size as the form in kScene. kW is also the length of a pixel row when the buffer is
// indexed.
constexpr int kW = 200, kH = 130;

// Three objects side by side: a plain filled rectangle without outline, a
// rounded rectangle with a 4-wide outline and a red text that is wider than
// its box.
constexpr const char* kScene = R"(object Form: TvgVisualObject
  Width = 200
  Height = 130
  object Plain: TvgRectangle
    Position.Point = '(10,10)'
    Width = 40
    Height = 30
    Fill.Color = '#FF102030'
    Stroke.Style = vgBrushNone
  end
  object Rounded: TvgRectangle
    Position.Point = '(60,10)'
    Width = 60
    Height = 40
    Stroke.Color = '#FF62ACEB'
    StrokeThickness = 4
    xRadius = 12
    yRadius = 12
  end
  object TopLine: TvgRectangle
    Position.Point = '(130,10)'
    Width = 60
    Height = 40
    Fill.Color = '#FF00FF00'
    Stroke.Color = '#FF0000FF'
    StrokeThickness = 4
    Sides = [vgSideTop]
  end
  object Caption: TvgText
    Position.Point = '(10,70)'
    Width = 120
    Height = 40
    Fill.Color = '#FFFF0000'
    Font.Size = 24
    Text = 'Hello wide world'
    WordWrap = False
  end
end
)";

// The right and bottom edges are not part of the box, as with pixel counts: a box from 10 to 50
// holds the columns 10..49.
struct Box {
  int l, t, r, b;
  bool Has(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};
// Position and size from kScene added up, so they must change together with it. Rounded at (60,10)
// with 60 x 40 gives 60..120 by 10..50.
constexpr Box kPlain{10, 10, 50, 40}, kRounded{60, 10, 120, 50}, kTopLine{130, 10, 190, 50},
    kCaption{10, 70, 130, 110};

// Every test starts with kScene freshly loaded, changes properties if it needs to, paints into a
// memory canvas with PaintAll and reads single pixels back with Px.
class VgShapes : public ::testing::Test {
 protected:
  // Object text names its classes, so they must be registered before the first SetUp loads kScene.
  static void SetUpTestSuite() { vgRegisterShapes(); }
  void SetUp() override {
    root.BindScene(&scene);
    scene.root = &root;
    canvas = vgCreateBufferedCanvas(kW, kH);
    scene.canvas = canvas.get();
    const TvgLoadResult r = root.LoadFromText(kScene);
    ASSERT_TRUE(r.Ok()) << r.Text.Message;
    // A text can load and still have parts skipped, so Ok alone is not enough: a mistyped property
    // in kScene would otherwise go unnoticed.
    ASSERT_EQ(r.Report.Skipped, 0u) << (r.Report.Messages.empty() ? "" : r.Report.Messages[0]);
  }
  // The canvas is the last member and so the first to be destroyed. Clearing the pointer here
  // keeps the scene from holding a dead canvas while the root is torn down.
  void TearDown() override { scene.canvas = nullptr; }

  template <class T>
  T* Find(const char* name) {
    // Gives nullptr both when the name is missing and when the object is of another class.
    return dynamic_cast<T*>(root.FindChildObj(name));
  }
  // Paints the children of the root on a fully transparent buffer, so an untouched pixel reads 0.
  // A failed ASSERT in here leaves this helper but not the test that called it.
  void PaintAll() {
    ASSERT_TRUE(canvas->BeginScene());
    canvas->Clear(0);
    // The whole canvas is named as the area to repaint, replacing whatever loading or property
    // changes had recorded.
    scene.updates = {{0, 0, kW, kH}};
    root.PaintChildren();
    canvas->EndScene();
  }
  // Premultiplied ARGB, as the canvas keeps it.
  TvgColor Px(int x, int y) const { return canvas->BufferBits()[y * kW + x]; }

  TRecordingScene scene;
  TvgVisualObject root{nullptr};
  std::unique_ptr<TvgCanvas> canvas;
};

// The four helpers split 0xAARRGGBB: 0xFF102030 gives alpha 255, red 16, green 32 and blue 48.
int A(TvgColor c) { return static_cast<int>(c >> 24); }
int R(TvgColor c) { return static_cast<int>((c >> 16) & 0xFF); }
int G(TvgColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(TvgColor c) { return static_cast<int>(c & 0xFF); }

TEST_F(VgShapes, ObjectTextCreatesTheShapesWithTheirProperties) {
  auto* plain = Find<TvgRectangle>("Plain");
  auto* rounded = Find<TvgRectangle>("Rounded");
  auto* caption = Find<TvgText>("Caption");
  ASSERT_TRUE(plain && rounded && caption);
  EXPECT_EQ(plain->Fill()->SolidColor(), 0xFF102030u);
  EXPECT_EQ(plain->Stroke()->Style(), vgBrushNone);
  EXPECT_EQ(rounded->Fill()->Color(), "#FFFFFFFF");  // the shape's default fill
  EXPECT_EQ(rounded->Stroke()->Color(), "#FF62ACEB");
  EXPECT_FLOAT_EQ(rounded->StrokeThickness(), 4);
  EXPECT_FLOAT_EQ(rounded->xRadius(), 12);
  EXPECT_EQ(rounded->Corners(), vgAllCorners);
  EXPECT_EQ(Find<TvgRectangle>("TopLine")->Sides(), (TvgSides{vgSideTop}));
  EXPECT_EQ(caption->Text(), plat::U("Hello wide world"));
  EXPECT_FLOAT_EQ(caption->Font()->Size(), 24);
  // kScene sets just the size of this font, so the family is a default, and so is the centred
  // alignment below.
  EXPECT_EQ(caption->Font()->Family(), "Tahoma");
  EXPECT_FALSE(caption->WordWrap());
  EXPECT_EQ(caption->HorzTextAlign(), vgTextAlignCenter);
  // Window code sets the text colour as "#AARRGGBB" text.
  caption->Fill()->SetColor("#802786E4");
  // The first two digits are the alpha, which must be kept as well: 0x80 is about half
  // transparent.
  EXPECT_EQ(caption->Fill()->SolidColor(), 0x802786E4u);
}

TEST_F(VgShapes, RectanglesPaintFillStrokeAndCorners) {
  PaintAll();
  // Plain: filled up to its corner pixels, nothing around it.
  EXPECT_EQ(Px(25, 25), 0xFF102030u);
  // Plain covers columns 10..49 and rows 10..39, so (49,39) is its last pixel and (50,25) the
  // first one to the right of it.
  EXPECT_EQ(Px(10, 10), 0xFF102030u);
  EXPECT_EQ(Px(49, 39), 0xFF102030u);
  EXPECT_EQ(Px(9, 9), 0u);
  EXPECT_EQ(Px(50, 25), 0u);
  // Rounded: white inside, the outline colour along every edge, the corner
  // pixel left untouched by the radius.
  EXPECT_EQ(Px(90, 30), 0xFFFFFFFFu);
  // One point per side, each within the 4 pixels of the line: rows 10..13 and 46..49, columns
  // 60..63 and 116..119.
  for (auto [x, y] : {std::pair{90, 11}, {90, 48}, {61, 30}, {118, 30}})
    EXPECT_EQ(Px(x, y), 0xFF62ACEBu) << x << "," << y;
  EXPECT_EQ(Px(60, 10), 0u);
  EXPECT_EQ(Px(119, 49), 0u);
  // The 4-wide line lies wholly inside the object: rows 10..13 of the top edge.
  EXPECT_EQ(Px(90, 13), 0xFF62ACEBu);
  EXPECT_EQ(Px(90, 14), 0xFFFFFFFFu);
  EXPECT_EQ(Px(90, 9), 0u);
  // Only the top side is outlined; elsewhere the fill reaches the edge.
  EXPECT_EQ(Px(160, 11), 0xFF0000FFu);
  // Columns 130 and 189 and row 49 are the outermost pixels of the object. They would be blue if a
  // side other than the top were drawn.
  EXPECT_EQ(Px(160, 30), 0xFF00FF00u);
  EXPECT_EQ(Px(130, 30), 0xFF00FF00u);
  EXPECT_EQ(Px(189, 30), 0xFF00FF00u);
  EXPECT_EQ(Px(160, 49), 0xFF00FF00u);
}

TEST_F(VgShapes, LineWiderThanTheObjectCoversItAndNoMore) {
  auto* rounded = Find<TvgRectangle>("Rounded");
  // Far more than the 60 x 40 object can hold, so the painter has to limit the width it uses while
  // the property itself is left alone.
  rounded->SetStrokeThickness(100);
  PaintAll();
  EXPECT_EQ(Px(90, 30), 0xFF62ACEBu);  // no white left: the line covers the object
  EXPECT_EQ(Px(90, 12), 0xFF62ACEBu);
  // Row 9 is just above the object and row 50 just below it, so a line spilling out by a single
  // pixel shows.
  EXPECT_EQ(Px(90, 9), 0u);
  EXPECT_EQ(Px(90, 50), 0u);
  EXPECT_EQ(Px(121, 30), 0u);
  EXPECT_FLOAT_EQ(rounded->StrokeThickness(), 100);  // the property keeps its value
}

TEST_F(VgShapes, TextPaintsInItsColourOnlyInsideItsBox) {
  PaintAll();
  int red = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TvgColor c = Px(x, y);
      // The other three objects have colours of their own and are left out, which leaves the
      // caption and the empty background to check.
      if (kPlain.Has(x, y) || kRounded.Has(x, y) || kTopLine.Has(x, y)) continue;
      if (!kCaption.Has(x, y)) {
        // Stops the test at the first stray pixel instead of reporting thousands of them.
        ASSERT_EQ(c, 0u) << "painted outside every object at " << x << "," << y;
        continue;
      }
      if (c == 0) continue;
      // Antialiased edges are partly transparent, but always pure red.
      EXPECT_EQ(G(c), 0) << x << "," << y;
      EXPECT_EQ(B(c), 0) << x << "," << y;
      // Holds because the colour is premultiplied: a half covered pure red pixel is stored as
      // about 0x80800000, so red and alpha are equal.
      EXPECT_EQ(R(c), A(c)) << x << "," << y;
      if (c == 0xFFFF0000u) ++red;
    }
  // Counts fully opaque pixels, so a faint or nearly missing text does not pass.
  EXPECT_GT(red, 30);
  // The text is wider than its box: it was cut at both sides of the box
  // (gaps between letters are narrower than 8 pixels at this size).
  canvas->Font()->Assign(Find<TvgText>("Caption")->Font());
  // The canvas measures with its own current font, hence the assignment above. The box is 120 wide
  // and the text must need more than 140, or the check for cutting would prove nothing.
  EXPECT_GT(canvas->TextWidth(Find<TvgText>("Caption")->Text()), kCaption.r - kCaption.l + 20);
  int minX = kW, maxX = -1;
  for (int y = kCaption.t; y < kCaption.b; ++y)
    for (int x = kCaption.l; x < kCaption.r; ++x)
      if (Px(x, y) != 0) minX = std::min(minX, x), maxX = std::max(maxX, x);
  // The box runs from 10 to 130, so ink must start at x 18 or before and reach at least 121.
  // Centred text that is too wide sticks out on both sides, so both ends are cut.
  EXPECT_LE(minX, kCaption.l + 8);
  EXPECT_GE(maxX, kCaption.r - 9);
}

TEST_F(VgShapes, OpacityHalvesAlpha) {
  Find<TvgRectangle>("Plain")->SetOpacity(0.5f);
  Find<TvgText>("Caption")->SetOpacity(0.5f);
  PaintAll();
  const TvgColor c = Px(25, 25);
  // Half of 255 is 127.5, so either rounding is accepted. Blue is premultiplied, so it halves too,
  // from 48 to 24.
  EXPECT_NEAR(A(c), 128, 1);
  EXPECT_NEAR(B(c), 0x30 / 2, 1);
  // Edge pixels of letters have less alpha than the object allows, so the strongest pixel is the
  // one that shows the opacity.
  int maxAlpha = 0;
  for (int y = kCaption.t; y < kCaption.b; ++y)
    for (int x = kCaption.l; x < kCaption.r; ++x) maxAlpha = std::max(maxAlpha, A(Px(x, y)));
  EXPECT_NEAR(maxAlpha, 128, 1);
  // Through the parent as well.
  Find<TvgRectangle>("Plain")->SetOpacity(1);
  // Plain is back at 1 first, so the parent's 0.5 acts alone; both together would give about a
  // quarter, or 64.
  root.SetOpacity(0.5f);
  PaintAll();
  EXPECT_NEAR(A(Px(25, 25)), 128, 1);
}

TEST_F(VgShapes, ChangesRepaintAndEqualValuesDoNot) {
  auto* rounded = Find<TvgRectangle>("Rounded");
  auto* caption = Find<TvgText>("Caption");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool repaints;
  };
  // The rows run in order on the same objects. A "same ..." row depends on the row before it
  // having set that very value, so they cannot be moved apart.
  const Case cases[] = {
      {"fill colour", [&] { rounded->Fill()->SetColor("#FF000000"); }, true},
      {"same fill colour", [&] { rounded->Fill()->SetColor("#FF000000"); }, false},
      {"stroke style", [&] { rounded->Stroke()->SetStyle(vgBrushGradient); }, true},
      {"thickness", [&] { rounded->SetStrokeThickness(2); }, true},
      {"same thickness", [&] { rounded->SetStrokeThickness(2); }, false},
      {"radius", [&] { rounded->SetyRadius(3); }, true},
      {"corners", [&] { rounded->SetCorners({vgCornerTopLeft}); }, true},
      {"sides", [&] { rounded->SetSides({vgSideLeft}); }, true},
      {"text", [&] { caption->SetText(u"Bye"); }, true},
      {"same text", [&] { caption->SetText(u"Bye"); }, false},
      {"text colour", [&] { caption->Fill()->SetSolidColor(0xFF00FF00u); }, true},
      {"font size", [&] { caption->Font()->SetSize(9); }, true},
      {"font style", [&] { caption->Font()->SetStyle(vgFontUnderline); }, true},
      {"alignment", [&] { caption->SetHorzTextAlign(vgTextAlignNear); }, true},
  };
  for (const Case& c : cases) {
    // Clears what the previous row recorded, so a repaint is credited to the change that caused
    // it.
    scene.updates.clear();
    c.change();
    EXPECT_EQ(!scene.updates.empty(), c.repaints) << c.what;
  }
}

TEST_F(VgShapes, ObjectTextRoundTrip) {
  auto* rounded = Find<TvgRectangle>("Rounded");
  rounded->SetStrokeThickness(0);  // written although it is the float's zero
  rounded->SetCornerType(vgCornerBevel);
  rounded->SetStrokeDash(vgDashDot);
  Find<TvgText>("Caption")->Font()->SetFamily(plat::Utf8ToAnsi("宋体"));
  // Quotes delimit strings in object text and the letters are not ASCII, so this value needs both
  // escaping and encoding to survive.
  Find<TvgText>("Caption")->SetText(plat::U("你好 'world'"));
  const AnsiString dump = root.SaveToText();

  TvgVisualObject second(nullptr);
  const TvgLoadResult r = second.LoadFromText(dump);
  ASSERT_TRUE(r.Ok()) << r.Text.Message;
  EXPECT_EQ(r.Report.Skipped, 0u);
  // Equal dumps alone are not enough: a property missing from the first dump would be missing from
  // the second as well. The values are therefore also read back one by one below.
  EXPECT_EQ(second.SaveToText(), dump);
  auto* r2 = dynamic_cast<TvgRectangle*>(second.FindChildObj("Rounded"));
  auto* t2 = dynamic_cast<TvgText*>(second.FindChildObj("Caption"));
  auto* p2 = dynamic_cast<TvgRectangle*>(second.FindChildObj("Plain"));
  ASSERT_TRUE(r2 && t2 && p2);
  EXPECT_FLOAT_EQ(r2->StrokeThickness(), 0);
  EXPECT_EQ(r2->CornerType(), vgCornerBevel);
  EXPECT_EQ(r2->StrokeDash(), vgDashDot);
  EXPECT_EQ(r2->Stroke()->SolidColor(), 0xFF62ACEBu);
  EXPECT_FLOAT_EQ(r2->yRadius(), 12);
  EXPECT_EQ(p2->Stroke()->Style(), vgBrushNone);
  EXPECT_EQ(t2->Text(), plat::U("你好 'world'"));
  EXPECT_EQ(t2->Font()->Family(), plat::Utf8ToAnsi("宋体"));
  EXPECT_EQ(t2->Fill()->SolidColor(), 0xFFFF0000u);
}

// Values a damaged skin may carry: nothing crashes, nothing is drawn
// outside the object's box, and the canvas still draws what follows.
TEST(VgShapesHostile, OddValuesPaintSafely) {
  vgRegisterShapes();
  struct Case {
    const char* cls;
    const char* props;
    Box box;  // where the object lies on the canvas
  };
  // Position (20,20) plus the 40 x 30 that the text gives the object. Negative sizes have boxes of
  // their own: a width of -40 reaches left from 20 and is cut at the canvas edge, giving columns
  // 0..19.
  constexpr Box kAt{20, 20, 60, 50};
  const Case cases[] = {
      {"TvgRectangle", "xRadius = 1e39\n    yRadius = 1e39", kAt},
      {"TvgRectangle", "xRadius = -5\n    yRadius = 7", kAt},
      {"TvgRectangle", "StrokeThickness = 1e39", kAt},
      {"TvgRectangle", "StrokeThickness = -3", kAt},
      {"TvgRectangle", "StrokeThickness = 100", kAt},
      {"TvgRectangle", "StrokeThickness = 100\n    xRadius = 10\n    yRadius = 10\n    Sides = [vgSideLeft]", kAt},
      {"TvgRectangle", "Corners = []\n    xRadius = 10\n    yRadius = 10", kAt},
      {"TvgRectangle", "Sides = []", kAt},
      {"TvgRectangle", "CornerType = vgCornerInnerLine\n    xRadius = 30\n    yRadius = 30", kAt},
      {"TvgRectangle", "StrokeDash = vgDashCustom", kAt},
      {"TvgRectangle", "Width = 0\n    Height = 0", kAt},
      {"TvgRectangle", "Width = 1e39", kAt},
      {"TvgRectangle", "Width = -40", {0, 20, 20, 50}},
      {"TvgText", "Text = 'Hello'\n    Font.Size = 1e39", kAt},
      {"TvgText", "Text = 'Hello'\n    Font.Size = -4", kAt},
      {"TvgText", "Text = 'Hello'\n    Width = -40\n    Height = -30", {0, 0, 20, 20}},
  };
  // Each case builds its own scene, root and canvas, so damage done by one value cannot hide or
  // cause a failure in the next.
  for (const auto& [cls, props, box] : cases) {
    TRecordingScene scene;
    TvgVisualObject root(nullptr);
    root.BindScene(&scene);
    scene.root = &root;
    auto canvas = vgCreateBufferedCanvas(kW, kH);
    scene.canvas = canvas.get();
    // The case's properties come after the ordinary Width and Height lines, so a case can set
    // those again. After follows Odd in the text and is painted later.
    const std::string text = std::string("object F: TvgVisualObject\n  Width = 200\n  Height = 130\n"
                                         "  object Odd: ") + cls +
                             "\n    Position.Point = '(20,20)'\n    Width = 40\n    Height = 30\n    " +
                             props +
                             "\n  end\n  object After: TvgRectangle\n    Position.Point = '(150,80)'\n"
                             "    Width = 20\n    Height = 20\n    Fill.Color = '#FF00FF00'\n"
                             "    Stroke.Style = vgBrushNone\n  end\nend\n";
    ASSERT_TRUE(root.LoadFromText(text).Ok()) << props;
    ASSERT_TRUE(canvas->BeginScene());
    canvas->Clear(0);
    scene.updates = {{0, 0, kW, kH}};
    root.PaintChildren();
    canvas->EndScene();
    const std::uint32_t* px = canvas->BufferBits();
    // The middle of After, which covers 150..170 by 80..100. Its colour shows that the canvas was
    // still usable once the odd object had been painted.
    EXPECT_EQ(px[90 * kW + 160], 0xFF00FF00u) << props;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < 140; ++x) {
        if (box.Has(x, y)) continue;
        ASSERT_EQ(px[y * kW + x], 0u) << props << " at " << x << "," << y;
      }
    scene.canvas = nullptr;
  }
}

TEST(VgShapesText, DefaultsAreNotWritten) {
  vgRegisterShapes();
  TvgVisualObject root(nullptr);
  root.SetName("Form");
  auto* rect = new TvgRectangle(nullptr);
  rect->SetName("R");
  root.AddObject(rect);
  auto* text = new TvgText(nullptr);
  text->SetName("T");
  root.AddObject(text);
  // The two classes start differently: text is filled black without an outline, a rectangle is
  // white with a black outline. What counts as a default when saving therefore depends on the
  // class.
  EXPECT_EQ(text->Fill()->SolidColor(), 0xFF000000u);
  EXPECT_EQ(text->Stroke()->Style(), vgBrushNone);
  EXPECT_EQ(rect->Stroke()->SolidColor(), 0xFF000000u);
  EXPECT_EQ(rect->Fill()->SolidColor(), 0xFFFFFFFFu);
  const AnsiString dump = root.SaveToText();
  // The names are searched as plain substrings, so "Fill" also catches "Fill.Color". "Text ="
  // needs its equals sign because the class name TvgText stands in the dump.
  for (const char* name : {"Fill", "Stroke", "xRadius", "yRadius", "Corners", "CornerType", "Sides", "Font",
                           "HorzTextAlign", "VertTextAlign", "WordWrap", "Text ="})
    EXPECT_EQ(dump.find(name), std::string::npos) << name << " in\n" << dump;
  // A text colour other than black is written; a white rectangle fill is not.
  text->Fill()->SetColor("#FFFFFFFF");
  rect->Fill()->SetColor("#FFFFFFFF");
  const AnsiString again = root.SaveToText();
  // First and last position are equal when the entry occurs at most once; the next check rules out
  // that it is absent. White is the rectangle's default but not the text's, so one entry is right.
  EXPECT_EQ(again.find("Fill.Color"), again.rfind("Fill.Color"));
  EXPECT_NE(again.find("Fill.Color = '#FFFFFFFF'"), std::string::npos);
}

TEST(VgShapesText, RegistrationIsIdempotentAndCreatesByName) {
  vgRegisterShapes();
  vgRegisterShapes();
  int shapes = 0;
  // Counts after two registrations, so a class entered twice would push the number above 3.
  for (auto& [category, info] : vgSceneClassList())
    if (category == "Shapes") ++shapes;
  EXPECT_EQ(shapes, 3);
  auto obj = vgCreateObjectFromText(nullptr, "object x: TvgText\n  Text = 'hi'\nend");
  auto* t = dynamic_cast<TvgText*>(obj.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text(), u"hi");
}

}  // namespace

namespace {

// Log lines while alive.
class PictureLog {
 public:
  // Hands out its own address as the sink's context, so the object must stay in place while it
  // lives. The destructor removes the sink before the lines are gone.
  PictureLog() { plat::SetLogSink(&PictureLog::Sink, this); }
  ~PictureLog() { plat::SetLogSink(nullptr, nullptr); }
  // Counts lines that contain the text, not occurrences: a line holding it twice counts once.
  int Count(std::string_view s) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(s) != std::string::npos; }));
  }

 private:
  // Static because the sink is a plain function; the object comes back through the context
  // pointer. The view is copied into a string, so the line outlives the call.
  static void Sink(void* self, std::string_view line) { static_cast<PictureLog*>(self)->lines_.emplace_back(line); }
  std::vector<std::string> lines_;
};

}  // namespace

// One document's pictures share a budget: past it a picture is left out with
// a log line and the rest of the document (other pictures that still fit,
// later objects) loads. Each document starts with a whole budget.
TEST(VgShapesText, PicturesOfOneDocumentShareABudget) {
  vgRegisterShapes();
  // 256 shifted by 20 bits is 256 MB in bytes, the budget in force when no test has changed it.
  EXPECT_EQ(vgPictureBudget(), std::int64_t{256} << 20);
  // Six rectangles filled with pictures of 256 x 256, 256 KB each decoded,
  // then one more object.
  TvgVisualObject doc(nullptr);
  doc.SetName("Doc");
  for (int i = 0; i < 6; ++i) {
    auto* r = new TvgRectangle(nullptr);
    r->SetName("Pic" + std::to_string(i));
    doc.AddObject(r);
    r->Fill()->SetStyle(vgBrushBitmap);
    TvgBitmap* b = r->Fill()->Bitmap()->Bitmap();
    b->SetSize(256, 256);
    // Gives every picture its own colour. The largest factor, 6, turns 0x102030 into 0x60C120,
    // which does not reach the alpha byte, so all stay at 0x80.
    b->Clear(0x80000000u | (0x102030u * static_cast<unsigned>(i + 1)));
  }
  auto* after = new TvgRectangle(nullptr);
  after->SetName("After");
  doc.AddObject(after);
  const AnsiString text = doc.SaveToText();

  struct Case {
    std::int64_t budget;
    int loaded;
  };
  // One picture takes 256 * 256 * 4 = 262144 bytes. A budget of 1048576 holds exactly four; 4
  // bytes less and the fourth no longer fits, leaving three; 256 MB takes all six.
  for (const Case& c : {Case{1 << 20, 4}, Case{(1 << 20) - 4, 3}, Case{std::int64_t{256} << 20, 6}}) {
    SCOPED_TRACE(c.budget);
    vgSetPictureBudget(c.budget);
    // If the use carried over, the second round at the 1 MB budget would find it spent and load no
    // picture.
    for (int round = 0; round < 2; ++round) {  // a second document starts afresh
      PictureLog log;
      TvgVisualObject back(nullptr);
      ASSERT_TRUE(back.LoadFromText(text).Ok());
      int loaded = 0;
      for (int i = 0; i < 6; ++i) {
        auto* r = dynamic_cast<TvgRectangle*>(back.FindChildObj("Pic" + std::to_string(i)));
        ASSERT_NE(r, nullptr) << i;
        const TvgBitmap* b = r->Fill()->Bitmap()->Bitmap();
        // A picture that is left out costs the rectangle its bitmap but not its existence: the
        // object is found and the bitmap is empty.
        if (b->Width() == 256) ++loaded;
        else EXPECT_TRUE(b->IsEmpty()) << i;
      }
      EXPECT_EQ(loaded, c.loaded);
      // One line for each picture left out: with four loaded there are 6 - 4 = 2.
      EXPECT_EQ(log.Count("picture left out:"), 6 - c.loaded);
      EXPECT_NE(back.FindChildObj("After"), nullptr);
    }
  }
  // A copy of a tree is held to the budget as a read is.
  vgSetPictureBudget(1 << 20);
  {
    PictureLog log;
    TvgVisualObject copy(nullptr);
    (void)vgCopyObjectTree(doc, copy, TvgNames::Keep);
    int loaded = 0;
    for (int i = 0; i < 6; ++i)
      if (auto* r = dynamic_cast<TvgRectangle*>(copy.FindChildObj("Pic" + std::to_string(i))))
        loaded += r->Fill()->Bitmap()->Bitmap()->Width() == 256;
    // The same figures as reading the text with this budget: four pictures fit and two are
    // reported.
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(log.Count("picture left out:"), 2);
  }
  // Outside a document's load only the per-picture cap applies.
  vgSetPictureBudget(1);
  // The budget is now a single byte, yet the 262144-byte picture must load, because a lone bitmap
  // is not part of a document.
  std::ostringstream png;
  ASSERT_TRUE(dynamic_cast<TvgRectangle*>(doc.FindChildObj("Pic0"))->Fill()->Bitmap()->Bitmap()->SaveToStream(png));
  std::istringstream in(png.str());
  TvgBitmap lone;
  EXPECT_TRUE(lone.LoadFromStream(in));
  EXPECT_EQ(lone.Width(), 256);
  // The budget is shared by the whole program, so it is put back for the tests that run
  // afterwards.
  vgSetPictureBudget(std::int64_t{256} << 20);
}
