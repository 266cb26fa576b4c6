// The demo form on the headless backend, photographed with DumpPng (kept as
// v2_artifacts/demo_headless.png in the build folder): outside the mask's
// region nothing shows, inside every pixel is its skin piece or a control's
// first frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "clock.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "text.h"
#include "v2_demo_form.h"
#include "v2_skins.h"

namespace {

// Maps a coordinate to its nine-slice band: 0 in the leading margin, 2 in the trailing one, 1
// between; v == size - kMargin already counts as 2.
int Slice(int v, int size) {
  return v < V2DemoForm::kMargin ? 0 : v >= size - V2DemoForm::kMargin ? 2 : 1;
}

}  // namespace

TEST(V2Demo, HeadlessFormShowsItsSkinInsideItsShape) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  const UnicodeString saved = v4Func.AppPath;
  // Set before the form is built, because building it loads the skin, mask and strips from this
  // folder.
  v4Func.AppPath = plat::FromUtf8(v2test::SkinDir().string() + "/");
  {
    V2DemoForm demo(50, 40);
    ASSERT_TRUE(demo.ok);
    demo.form.Show(plat::Activation::NoActivate);
    // The manual loop runs queued work only when told to, so it is run before the dump.
    plat::GuiLoop().ProcessPending();

    const std::string png = std::string(DUNSO_BINARY_DIR) + "/v2_artifacts/demo_headless.png";
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    ASSERT_TRUE(plat::headless::DumpPng(demo.form.GetWindow(), png));
    std::vector<Byte> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(png, bytes));
    plat::Bitmap32 pic;
    ASSERT_TRUE(plat::DecodePng(bytes, pic));
    ASSERT_EQ(pic.Width, V2DemoForm::kW);
    ASSERT_EQ(pic.Height, V2DemoForm::kH);

    int cut = 0;
    for (int y = 0; y < pic.Height; ++y)
      for (int x = 0; x < pic.Width; ++x) {
        const std::uint32_t p = pic.Row(y)[x];
        // The shape is tested before the controls, and a cut pixel must be wholly zero, alpha
        // included; the colours expected elsewhere carry alpha ff.
        if (!demo.InShape(x, y)) {
          ++cut;
          ASSERT_EQ(p, 0u) << "outside the shape at " << x << "," << y;
        } else if (V2DemoForm::kButton.Contains(x, y)) {
          ASSERT_EQ(p, v2test::kButton[0]) << x << "," << y;
        } else if (V2DemoForm::kCheck.Contains(x, y)) {
          ASSERT_EQ(p, v2test::kCheck[0]) << x << "," << y;
        } else {
          // kNine is stored row by row: bottom row, middle column gives 2 * 3 + 1 = 7, the bottom
          // piece.
          ASSERT_EQ(p, v2test::kNine[Slice(y, pic.Height) * 3 + Slice(x, pic.Width)]) << x << "," << y;
        }
      }
    // Keeps the loop above from passing when hardly a pixel fell outside the shape.
    EXPECT_GT(cut, 4 * 10) << "the four corners are cut";
    EXPECT_FALSE(demo.InShape(0, 0));
    EXPECT_TRUE(demo.InShape(V2DemoForm::kW / 2, 0)) << "only the corners";
  }
  v4Func.AppPath = saved;
}
