// The effects the application folder ships (assets/, built into the
// build's app/): each of the seven counts the client sends loads whole and
// plays to its figure with the pictures of the effect gifts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log.h"
#include "text.h"
#include "uG2Flower.h"
#include "zq_test_util.h"
#include "../support/lsan_fonts.h"  // labels are laid out with pango

using namespace zqtest;

namespace {

class ShippedEffects : public VirtualTime {
 protected:
  LogCapture captured;
  std::vector<std::string>& log = captured.lines;
};

const UnicodeString kApp = plat::FromUtf8(std::string(DUNSO_BINARY_DIR) + "/app/");

}  // namespace

TEST_F(ShippedEffects, EveryCountPlaysItsFigure) {
  for (const char* count : {"520", "666", "888", "920", "999", "1314", "3344"}) {
    // gift 7 is the effect gift of the test room; "x" is no number: 101
    for (const char* gift : {"7", "x"}) {
      SCOPED_TRACE(std::string(count) + " gift " + gift);
      log.clear();
      TG2Flower f(kApp);
      const UnicodeString path = kApp + plat::FromUtf8(std::string("skin\\DynamicEffects\\") + count + "\\flower.xml");
      ASSERT_TRUE(f.Play(gift[0] == '7' ? 7 : 1, path, u"Alice", plat::U("小明"), plat::U("辆"), plat::U("跑车")));
      EXPECT_GE(f.FlowerCount(), 40);
      EXPECT_TRUE(f.BackImage()->Loaded());
      EXPECT_TRUE(f.BackImage2()->Loaded());
      Run(7000);
      EXPECT_TRUE(log.empty()) << log.front();
      const plat::Bitmap32& pic = f.Form().GetWindow().Surface();
      ASSERT_EQ(pic.Width, 1000);
      for (int i = 0; i < f.FlowerCount(); ++i) {
        const TF2Item* fl = f.Flower(i);
        ASSERT_TRUE(fl->Visible);
        ASSERT_EQ(fl->Left, fl->xLeft);
        ASSERT_EQ(fl->Top, fl->xTop);
        ASSERT_TRUE(fl->xLeft >= 0 && fl->xTop >= 0 && fl->xLeft + 48 <= 1000 && fl->xTop + 48 <= 600)
            << "inside the window";
        EXPECT_EQ(pic.Row(fl->Top + 24)[fl->Left + 24] >> 24, 255u) << "the picture is there";
      }
      Run(5000);
      EXPECT_TRUE(f.Done());
    }
  }
}
