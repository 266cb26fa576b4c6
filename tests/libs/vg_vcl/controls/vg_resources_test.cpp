// Style containers and style resource objects: re-styling the scenes that
// use a container, text that cannot be read, where a style file is looked
// for, the binary form in object streams, and brushes that name a brush
// resource. Also the compiled-in default style book.
#include "vg_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "text.h"
#include "vg_control.h"
#include "vg_objects.h"
#include "vg_objstream.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"

namespace fs = std::filesystem;

namespace {

// The tests tell which book is in force by the colour alone, so this default has a value (11 in
// the low byte) that no text made with Book() uses.
constexpr const char* kDefault = R"(object d: TvgBackground
  object a: TvgRectangle
    ResourceName = 'Controlstyle'
    Fill.Color = '#FF000011'
  end
end
)";

// Builds the same tree as kDefault with another fill. The colour goes between the quotes
// unchecked, so it has to be complete '#AARRGGBB' text.
std::string Book(const char* color) {
  return std::string("object s: TvgBackground\n  object a: TvgRectangle\n    ResourceName = 'Controlstyle'\n"
                     "    Fill.Color = '") +
         color + "'\n  end\nend\n";
}

// Gives 0 both when the control has no style and when its style is not a rectangle, as
// dynamic_cast on a null pointer yields null. The books here use opaque colours (alpha FF), so 0
// never passes for a match.
TvgColor StyleColor(TvgControl* c) {
  auto* r = dynamic_cast<TvgRectangle*>(c->ResourceLink());
  return r ? r->Fill()->SolidColor() : 0;
}

// The fixture changes state of the whole process: clock, loop, default style, environment and
// working directory. The scenes are made in the test bodies, so they are gone before TearDown
// takes the folders and the style away.
class VgResources : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    vgSetDefaultStyleSource(kDefault);
    // The process id keeps test programs that run at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("vgres_" + std::to_string(::getpid()));
    fs::create_directories(dir / "app" / "skin" / "Common");
    fs::create_directories(dir / "cwd" / "skin" / "Common");
    // Must be read before the change below, since TearDown has no other record of the way back.
    oldCwd = fs::current_path();
    fs::current_path(dir / "cwd");
    ::setenv("DUNSO_APPDIR", (dir / "app").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DUNSO_APPDIR");
    // Leave the folder before it is deleted. Otherwise the process would stand in a directory that
    // no longer exists, and current_path() in the next SetUp would fail.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
    vgUseBuiltInDefaultStyle();
    plat::GuiLoop().ProcessPending();
  }
  // A scene whose root holds one plain control.
  struct TSceneWithControl {
    std::unique_ptr<TvgScene> scene = std::make_unique<TvgScene>(nullptr);
    // A plain pointer into the scene's tree; no test deletes it, and it must not be used after the
    // scene is gone.
    TvgControl* ctl = nullptr;
    TSceneWithControl() {
      auto* root = new TvgBackground(nullptr);
      scene->AddObject(root);
      ctl = new TvgControl(nullptr);
      root->AddObject(ctl);
      // Applied by hand so that the style link can be inspected without painting the scene first.
      ctl->ApplyResource();
    }
  };
  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before a test reads it.
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path dir, oldCwd;
};

TEST_F(VgResources, ATextChangeRestylesEveryListedScene) {
  // Declared before the scenes: locals are destroyed in reverse order, so the scenes go while the
  // container they use still exists.
  TvgResources res(nullptr);
  TSceneWithControl a, b, c;
  a.scene->SetStyle(&res);
  b.scene->SetStyle(&res);
  EXPECT_EQ(StyleColor(a.ctl), 0xFF000011u) << "an empty container leaves the default";
  // The checks follow without running the loop, so parsing and re-styling have to happen within
  // SetText.
  res.Resource()->SetText(plat::U(Book("#FF0000A0")));
  ASSERT_NE(res.Root(), nullptr);
  EXPECT_EQ(StyleColor(a.ctl), 0xFF0000A0u);
  EXPECT_EQ(StyleColor(b.ctl), 0xFF0000A0u);
  EXPECT_EQ(StyleColor(c.ctl), 0xFF000011u) << "not listed";

  // Text that cannot be read: no tree, and the scenes fall back.
  for (const char* bad : {"object s: TvgBackground\n  Width = \n", "object s: TNoSuchStyle\nend\n"}) {
    SCOPED_TRACE(bad);
    // A good text comes first in each round, so the null root below is the work of the bad text
    // and not a leftover of the round before.
    res.Resource()->SetText(plat::U(Book("#FF0000A1")));
    res.Resource()->SetText(plat::U(bad));
    EXPECT_EQ(res.Root(), nullptr);
    EXPECT_EQ(StyleColor(a.ctl), 0xFF000011u);
  }
  res.RemoveSceneUpdater(b.scene.get());
  res.RemoveSceneUpdater(b.scene.get());  // not listed: nothing
  res.Resource()->SetText(plat::U(Book("#FF0000A2")));
  EXPECT_EQ(StyleColor(a.ctl), 0xFF0000A2u);
  // The last bad text had already put b back on the default; the check shows that the new text no
  // longer reaches it.
  EXPECT_EQ(StyleColor(b.ctl), 0xFF000011u);
}

TEST_F(VgResources, FileNameIsLookedForInTheProgramFolderFirst) {
  // The same relative name exists in both folders with different colours, so B2 would show up if
  // the working directory were searched first.
  Write(dir / "app" / "skin" / "Common" / "vg.sk1", Book("#FF0000B1"));
  Write(dir / "cwd" / "skin" / "Common" / "vg.sk1", Book("#FF0000B2"));
  Write(dir / "cwd" / "only.sk1", Book("#FF0000B3"));
  TvgResources res(nullptr);
  TSceneWithControl s;
  s.scene->SetStyle(&res);
  // The name has backslashes and capitals while the file on disk is vg.sk1, so the lookup has to
  // convert separators and, where the file system tells case apart, match without regard to it.
  res.SetFileName("skin\\Common\\VG.sk1");
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000B1u);
  res.SetFileName("only.sk1");  // not in the program folder: as given
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000B3u);
  // A full path is used as it is; going from B3 back to B1 proves that the file was read.
  res.SetFileName((dir / "app" / "skin" / "Common" / "vg.sk1").string());
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000B1u);
  // Missing everywhere: the text stays.
  res.SetFileName("nowhere.sk1");
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000B1u);
  EXPECT_FALSE(res.Resource()->Text().empty());
  // An existing entry that cannot be read as a file counts as missing and
  // throws nothing.
  fs::create_directories(dir / "app" / "dir.sk1");
  EXPECT_NO_THROW(res.SetFileName("dir.sk1"));
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000B1u);
  // While loading, the name is only read once loading ends.
  TvgResources later(nullptr);
  later.SetLoading(true);
  later.SetFileName("only.sk1");
  EXPECT_EQ(later.Root(), nullptr);
  later.Loaded();
  EXPECT_NE(later.Root(), nullptr);
}

TEST_F(VgResources, TheTreeRoundTripsThroughTheStreamAsBinary) {
  TvgResources res(nullptr);
  res.Resource()->SetText(plat::U(Book("#FF0000C1")));
  const AnsiString text = vgWriteObjectText(vgObjectToTextTree(res));
  EXPECT_NE(text.find("ResourcesBin = {"), std::string::npos);
  EXPECT_EQ(text.find("Resource.Strings"), std::string::npos) << "the text itself is not written";

  TvgResources back(nullptr);
  TSceneWithControl s;
  // The scene is attached before the tree is read, so its new colour can only come from the
  // reading itself.
  s.scene->SetStyle(&back);
  TvgTextObject tree;
  ASSERT_TRUE(vgReadObjectText(text, tree).Ok());
  const TvgReadReport rep = vgTextTreeToObject(tree, back, TvgNames::Keep);
  EXPECT_EQ(rep.Skipped, 0u);
  ASSERT_NE(back.Root(), nullptr);
  EXPECT_EQ(StyleColor(s.ctl), 0xFF0000C1u) << "reading the tree re-styles the scenes";
  // Compared as text, because the two roots are separate objects.
  EXPECT_EQ(back.Root()->SaveToText(), res.Root()->SaveToText());

  // Without a tree nothing is written.
  TvgResources empty(nullptr);
  EXPECT_EQ(vgWriteObjectText(vgObjectToTextTree(empty)).find("ResourcesBin"), std::string::npos);
}

TEST_F(VgResources, AFillNamingABrushObjectTakesItsColour) {
  TvgResources res(nullptr);
  res.Resource()->SetText(plat::U(
      "object s: TvgBackground\n  object accent: TvgBrushObject\n    Brush.Color = '#FF12AB34'\n  end\nend\n"));
  ASSERT_NE(res.Root(), nullptr);
  EXPECT_EQ(res.Root()->Children(0)->ResourceName(), "accent") << "named: its resource name follows";

  TvgScene scene(nullptr);
  scene.SetBounds(0, 0, 20, 20);
  scene.SetOnFlush([](TvgCustomScene*) {});
  auto* rect = new TvgRectangle(nullptr);
  scene.AddObject(rect);
  rect->SetBounds(0, 0, 20, 20);
  // Without an outline, the pixel checked below comes from the fill alone.
  rect->Stroke()->SetStyle(vgBrushNone);
  rect->Fill()->SetStyle(vgBrushResource);
  // The scene is never given res as its style; the brush is found by its name alone.
  rect->Fill()->Resource()->SetResourceName("accent");
  scene.AddUpdateRect({0, 0, 20, 20});
  // The manual loop paints nothing by itself; the update asked for above is carried out here.
  plat::GuiLoop().ProcessPending();
  // Row 10, column 10 of a buffer 20 pixels wide: index 210, well away from the edges.
  EXPECT_EQ(scene.Canvas()->BufferBits()[10 * 20 + 10], 0xFF12AB34u);

  // The other two resource objects answer the path and bitmap hooks.
  TvgPathObject path(nullptr);
  path.SetName("outline");
  EXPECT_EQ(path.ResourceName(), "outline");
  EXPECT_EQ(path.ResourcePathData(), path.Path());
  path.SetResourceName("kept");
  path.SetName("other");
  // The name serves as resource name only until one is set explicitly; later renaming leaves that
  // one alone.
  EXPECT_EQ(path.ResourceName(), "kept");
  TvgBitmapObject bmp(nullptr);
  EXPECT_EQ(bmp.ResourceBitmapOf()->Width(), 1);
}

// Works without the fixture, which would put its own small book in place of the built-in one.
TEST(VgDefaultStyle, TheBuiltInBookHasTheStylesTheWindowsUse) {
  vgRegisterSceneClasses();
  vgUseBuiltInDefaultStyle();
  TvgObject* def = vgLoadDefaultStyle();
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(std::string(def->ClassName()).c_str(), "TvgBackground");
  const struct {
    const char* style;
    std::vector<const char*> parts;
  } kStyles[] = {
      {"backgroundstyle", {}},
      {"messagepopupstyle", {"content"}},
      {"buttonstyle", {"background", "text"}},
      {"checkboxstyle", {"background", "checkmark", "text"}},
      {"radiobuttonstyle", {"background", "ellipse", "text"}},
      {"textboxstyle", {"content", "selection"}},
      {"memostyle", {"content", "selection", "vscrollbar"}},
      {"listboxstyle", {"content", "vscrollbar", "hscrollbar"}},
      {"listboxitemstyle", {"selection", "text"}},
      {"scrollbarstyle", {}},
      {"scrollbarvtrackstyle", {"thumb"}},
      {"scrollbarhtrackstyle", {"thumb"}},
      {"hthumbstyle", {}},
      {"vthumbstyle", {}},
      {"scrollbartopbutton", {}},
      {"scrollbarbottombutton", {}},
      {"scrollbarleftbutton", {}},
      {"scrollbarrightbutton", {}},
      {"smallscrollbarstyle", {}},
      {"trackbarstyle", {"track", "thumb"}},
      {"sizegripstyle", {}},
  };
  for (const auto& s : kStyles) {
    SCOPED_TRACE(s.style);
    TvgObject* st = def->FindResource(s.style);
    // Stops here when a style is missing, since the lines below dereference it.
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->IsVisual());
    EXPECT_FALSE(st->Visual()->HitTest()) << "a style's parts leave the clicks to the control";
    for (const char* part : s.parts) EXPECT_NE(st->FindResource(part), nullptr) << part;
  }
  // From here on def points to freed objects and must not be used.
  vgFreeDefaultStyle();
  EXPECT_EQ(vgDefaultStyle(), nullptr);
  vgUseBuiltInDefaultStyle();
}

}  // namespace
