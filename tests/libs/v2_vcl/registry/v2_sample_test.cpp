// The sample layout of the application folder (every registered class on
// one 800 x 600 surface, with the default pictures built from SVG), loaded
// from the skin archive and painted headless: kept as
// v2_artifacts/v2sample.png in the build folder and probed per object.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "lsan_fonts.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "v2_ctl_fixture.h"
#include "vg_resmanager.h"

namespace fs = std::filesystem;

namespace {

// Takes single pixels and control states as evidence that a whole layout, once loaded, paints and
// answers the mouse. SetUp turns the program folder from the scratch one to the built application,
// loads the layout and paints once, so both tests begin with a finished surface. The first reads
// that surface object by object; the second sends mouse events through the headless window and
// reads what changed, with no Paint of its own.
constexpr std::uint32_t kBack = 0xFFEEF2F7u;

class V2SampleTest : public v2ctl::Fixture {
 protected:
  void SetUp() override {
    v2ctl::Fixture::SetUp();
    app = fs::path(DUNSO_BINARY_DIR) / "app";
    ASSERT_TRUE(fs::exists(app / "skin/ui/ui.zip") && fs::exists(app / "skin/button.png"))
        << "the application folder is not built";
    // Must follow the base SetUp, which sets AppPath to the scratch folder and would undo this.
    v4Func.AppPath = plat::FromUtf8(app.string() + "/");
    v4Func.IsReleaseMode = true;
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    mng->LoadFromZipFile(u"v2sample.xml");
    // The message text is evaluated only when the check fails, so Messages()[0] is not reached
    // with an empty list.
    ASSERT_TRUE(Messages().empty()) << plat::ToUtf8(Messages()[0]);
    Paint();
  }
  fs::path app;
};

TEST_F(V2SampleTest, NamesEveryClassAndRendersEachObject) {
  EXPECT_EQ(mng->Width(), 800);
  EXPECT_EQ(mng->Height(), 600);
  std::set<std::string> classes;
  for (Tv2Base* o : mng->ObjList()) classes.insert(std::string(o->ClassName()));
  const auto& names = v2ClassNames();
  // Sets drop repeats, so a class may occur many times; a registered class the layout lacks fails,
  // and so does an object of an unregistered class.
  EXPECT_EQ(classes, std::set<std::string>(names.begin(), names.end()));

  const std::string png = std::string(DUNSO_BINARY_DIR) + "/v2_artifacts/v2sample.png";
  fs::create_directories(fs::path(png).parent_path());
  ASSERT_TRUE(plat::WriteFileBytes(png, plat::EncodePng(mng->Bitmap())));

  struct Probe {
    const char* what;
    int x, y;
    std::uint32_t color;
  };
  const Probe probes[] = {
      {"button up frame", 40, 56, 0xFFE8EEF6u},
      {"tab one down", 30, 90, 0xFFC9D6E8u},
      {"tab two up", 104, 90, 0xFFE8EEF6u},
      {"check box unchecked", 30, 126, 0xFFFFFFFFu},
      {"progress filled", 530, 216, 0},
      {"progress beyond 66%", 560, 216, kBack},
      {"rectangle outline", 10, 310, 0xFF35669Fu},
      {"rectangle inside", 80, 350, kBack},
      {"video placeholder", 700, 480, 0xFFF7F9FCu},
      {"beside everything", 795, 595, kBack},
  };
  for (const Probe& p : probes) {
    // Colour 0 in the table marks a pixel whose exact shade is not pinned; it need only differ
    // from the background.
    if (p.color) EXPECT_EQ(Pixel(p.x, p.y), p.color) << p.what;
    else EXPECT_NE(Pixel(p.x, p.y), kBack) << p.what;
  }
  for (const char* painted : {"money", "fixed", "card1", "card2", "card3", "pngbutton", "sprite", "spritev", "progressv", "levels", "ellipse", "pipe", "balloon", "arc", "meter",
                              "text", "image", "tiles", "turned"}) {
    Tv2Base* o = mng->FindObjByName(painted);
    ASSERT_NE(o, nullptr) << painted;
    int ink = 0;
    const plat::Rect r = o->DispRect();
    // Pixel indexes the bitmap row directly, so an object reaching past the surface is first cut
    // to x 0..799 and y 0..599.
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, 600); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, 800); ++x) ink += Pixel(x, y) != kBack;
    EXPECT_GT(ink, 10) << painted << " painted nothing";
  }
}

TEST_F(V2SampleTest, ButtonHotFrameAndCheckBoxClick) {
  Move(40, 56);
  EXPECT_EQ(Pixel(40, 56), 0xFFF4F8FFu) << "hot frame";
  Click(30, 126);
  EXPECT_TRUE(Obj<Tv2CheckBox>("check")->Checked());
  EXPECT_NE(Pixel(28, 127), 0xFFFFFFFFu) << "the tick";
  Click(100, 90);
  EXPECT_TRUE(Obj<Tv2Tab>("tab2")->IsDown());
  EXPECT_FALSE(Obj<Tv2Tab>("tab1")->IsDown());
  EXPECT_FALSE(Obj<Tv2Vcl>("vcl1")->Visible());
}

}  // namespace
