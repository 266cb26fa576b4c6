// The chat panel on a headless form with the headless HTML view: the lock
// box and clear button, the buttons that follow the pointer, the menus and
// the before-navigate event.
#include "vg_vclweb.h"

#include <gtest/gtest.h>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "v2_skins.h"
#include "webview_headless.h"
#include "window.h"

namespace {

// The panel is built on a headless form under a manual loop and a virtual clock, so time passes
// only when a test calls Run. The form is declared before the panel it parents, and TearDown drops
// the panel first.
class VclWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    ASSERT_EQ(plat::ActiveUiBackend(), plat::UiBackend::Headless);
    savedAppPath = v4Func.AppPath;
    v4Func.AppPath = plat::FromUtf8(v2test::SkinDir().string() + "/");
    form.SetBounds(100, 100, 400, 300);
    form.Show(plat::Activation::NoActivate);
    web = std::make_unique<TvgVclWeb>();
    web->SetParent(&form);
    web->SetBounds(20, 30, 300, 200);
    // A few milliseconds of loop time come before each test body, so the panel's start-up work is
    // not mixed with what the test measures.
    Run(5);
  }
  void TearDown() override {
    web.reset();
    v4Func.AppPath = savedAppPath;
  }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // The downcast holds only because SetUp asserts the headless backend; a failed assertion there
  // keeps the test body from running.
  plat::HeadlessWebView& View() { return static_cast<plat::HeadlessWebView&>(*web->Obj()); }

  UnicodeString savedAppPath;
  plat::Form form;
  std::unique_ptr<TvgVclWeb> web;
};

TEST_F(VclWebTest, ButtonsFollowThePointerAtWidthMinus70) {
  web->InitButton(u"check8.png", u"button4.png");
  // The view is at screen (120, 130) .. (420, 330).
  plat::headless::SetPointerPos(10, 10);
  Run(60);
  EXPECT_FALSE(web->LockBox().Visible());
  plat::headless::SetPointerPos(200, 200);
  Run(60);
  EXPECT_TRUE(web->LockBox().Visible());
  EXPECT_TRUE(web->ClearButton().Visible());
  EXPECT_EQ(web->LockBox().Left(), 300 - 70);
  EXPECT_EQ(web->ClearButton().Left(), 300 - 70);
  EXPECT_EQ(web->LockBox().Top(), 10);
  EXPECT_EQ(web->ClearButton().Top(), 35);
  // The view covers x from 120 up to but not including 120 + 300, so 420 is the first column
  // outside it.
  plat::headless::SetPointerPos(420, 200);
  Run(60);
  EXPECT_FALSE(web->LockBox().Visible()) << "the right edge is outside";
}

TEST_F(VclWebTest, ButtonWithoutStripNeverShows) {
  web->InitButton(u"check8.png", u"");
  plat::headless::SetPointerPos(200, 200);
  Run(60);
  EXPECT_TRUE(web->LockBox().Visible());
  EXPECT_FALSE(web->ClearButton().Visible());
}

// Box and scrolling both start on. Click one turns the box off and leaves scrolling on; click two
// turns the box on and scrolling off, so from then on a checked box means locked.
TEST_F(VclWebTest, FirstLockClickChangesOnlyThePicture) {
  web->InitButton(u"check8.png", u"button4.png");
  plat::headless::SetPointerPos(200, 200);
  Run(60);
  ASSERT_TRUE(web->LockBox().Visible());
  EXPECT_TRUE(web->LockBox().Checked());
  EXPECT_TRUE(web->AutoScroll());
  int x = 5, y = 5;  // inside the box
  web->LockBox().ClientToScreen(x, y);
  // ClientToScreen rewrites x and y in place, and Click wants form coordinates, hence the
  // subtraction. The box at (230, 10) in the panel gives screen (355, 145) and form (255, 45).
  const auto click = [&] { plat::headless::Click(form.GetWindow(), x - form.Left(), y - form.Top()); };
  click();
  EXPECT_FALSE(web->LockBox().Checked());
  EXPECT_TRUE(web->AutoScroll()) << "the first click changes only the picture";
  click();
  EXPECT_TRUE(web->LockBox().Checked());
  EXPECT_FALSE(web->AutoScroll()) << "locked";
  web->AddContent(u"line");
  Run(3);
  EXPECT_EQ(View().ScrollCount(), 0u) << "no scrolling while locked";
}

TEST_F(VclWebTest, ClearButtonEmptiesThePageWithoutNavigation) {
  web->InitButton(u"check8.png", u"button4.png");
  std::vector<UnicodeString> navs;
  web->OnBeforeNavigate3 = [&](TvgVclWeb*, const UnicodeString& u) { navs.push_back(u); };
  web->AddContent(u"a");
  Run(3);
  ASSERT_EQ(View().Body(), "<div>a</div>");
  plat::headless::SetPointerPos(200, 200);
  Run(60);
  int x = 5, y = 5;
  web->ClearButton().ClientToScreen(x, y);
  plat::headless::Click(form.GetWindow(), x - form.Left(), y - form.Top());
  // The page is read without another Run, so the clearing must be done by the time the click
  // returns.
  EXPECT_EQ(View().Body(), "");
  EXPECT_TRUE(navs.empty());
  EXPECT_EQ(View().NavigationCount(), 0u);
}

TEST_F(VclWebTest, LinksReachTheEventAndThePageStays) {
  std::vector<UnicodeString> navs;
  web->OnBeforeNavigate3 = [&](TvgVclWeb* s, const UnicodeString& u) {
    EXPECT_EQ(s, web.get());
    navs.push_back(u);
  };
  web->Obj()->InjectLinkClick("UserID:77");
  EXPECT_EQ(navs, std::vector<UnicodeString>{u"userid:77"});
}

// Default and Selection clicks both open the panel's own three-item menu, while a Link click goes
// to OnShowContextMenu as id 5 and opens no popup.
TEST_F(VclWebTest, MenuKinds) {
  std::vector<plat::WebPoint> popups;
  web->OnPopupMenu = [&](const std::vector<TWebMenuItem>& items, plat::WebPoint at) {
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, u"全部选中");
    EXPECT_EQ(items[1].Caption, u"复制");
    EXPECT_EQ(items[2].Caption, u"清除");
    popups.push_back(at);
  };
  std::vector<std::pair<int, UnicodeString>> links;
  web->OnShowContextMenu = [&](TvgVclWeb*, std::int32_t id, plat::WebPoint, const UnicodeString& url) {
    links.emplace_back(id, url);
  };
  web->Obj()->InjectContextMenu(plat::WebMenuKind::Default, {50, 60}, "");
  web->Obj()->InjectContextMenu(plat::WebMenuKind::Selection, {51, 61}, "");
  web->Obj()->InjectContextMenu(plat::WebMenuKind::Link, {52, 62}, "userid:3");
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].y, 70) << "10 pixels below the click";
  EXPECT_EQ(popups[1].y, 71);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], (std::pair<int, UnicodeString>{5, u"userid:3"}));
  // The menu's items act on the view.
  web->AddContent(u"x");
  Run(3);
  // Items are called by position: 0 selects all, 1 copies, 2 clears. Reordering the menu breaks
  // these calls as well as the caption checks above.
  web->Menu()[0].Action();
  web->Menu()[1].Action();
  EXPECT_EQ(View().SelectAlls(), 1);
  EXPECT_EQ(View().Copies(), 1);
  web->Menu()[2].Action();
  EXPECT_EQ(View().Body(), "");
}

}  // namespace
