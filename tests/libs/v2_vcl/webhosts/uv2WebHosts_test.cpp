// The layouts' objects that host window controls of their own: created by
// class name from a layout, placed at the object's rectangle, shown only
// while the object is and never in design mode; the chat view's navigation
// event (the handler decides, a web address let through becomes a page),
// its menu and link menu; the plain browser's hook; the chat editor's
// control.
#include <gtest/gtest.h>

#include <algorithm>

#include "lsan_fonts.h"
#include "uv2EmbeddedWB.h"
#include "uv2HtmlEdit.h"
#include "uv2HtmlView.h"
#include "v2_ctl_fixture.h"
#include "webview_headless.h"

namespace {

// The tests build on the v2ctl fixture's manager, layout loading and painting, and add the two
// things web hosts need besides: time for the loop and access to the fake browser behind a view.
class V2WebHostsTest : public v2ctl::Fixture {
 protected:
  // Results of a click, a menu request or added content are looked at after this, once the manual
  // loop has had time to deliver them.
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }
  // The cast is unchecked, so it holds only while the platform hands out headless views. Call it
  // anew with the current WebBrowse() at each use, because a navigation can put a new view in
  // place of the old one.
  static plat::HeadlessWebView& Headless(plat::WebView* v) { return static_cast<plat::HeadlessWebView&>(*v); }
};

TEST_F(V2WebHostsTest, RegisteredInTheirSlotsBeforeTheShapes) {
  const auto& names = v2ClassNames();
  // Gives the position in the registration order. A missing name gives names.size(), which is why
  // the first check below it proves that Tv2HtmlEdit is registered at all.
  const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  ASSERT_LT(at("Tv2HtmlEdit"), std::ptrdiff_t(names.size()));
  EXPECT_LT(at("Tv2AniFixedNum"), at("Tv2HtmlEdit"));
  EXPECT_EQ(at("Tv2HtmlView"), at("Tv2HtmlEdit") + 1);
  EXPECT_EQ(at("Tv2EmbeddedWB"), at("Tv2HtmlEdit") + 2);
  EXPECT_EQ(at("Tv2Rectangle"), at("Tv2HtmlEdit") + 3);
}

TEST_F(V2WebHostsTest, LayoutObjectsStartWhereTheirTableSays) {
  Load(R"(<ui Mode="2"><o Class="Tv2HtmlView" Name="view"/><o Class="Tv2EmbeddedWB" Name="wb"/>)"
       R"(<o Class="Tv2HtmlEdit" Name="edit"/></ui>)");
  auto* view = Obj<Tv2HtmlView>("view");
  auto* wb = Obj<Tv2EmbeddedWB>("wb");
  auto* edit = Obj<Tv2HtmlEdit>("edit");
  // Obj may find nothing under a name; stopping here keeps the checks below from going through a
  // null pointer.
  ASSERT_TRUE(view && wb && edit);
  const plat::Rect big{10, 10, 200, 200};
  EXPECT_EQ(view->DispRect(), big);
  EXPECT_EQ(wb->DispRect(), big);
  EXPECT_EQ(edit->DispRect(), (plat::Rect{10, 10, 100, 50}));
  EXPECT_EQ(view->Browser().BoundsRect(), big);
  // The control is a child of the manager's window, not of the layout object, so the object has to
  // carry its rectangle and visibility over to it.
  EXPECT_EQ(view->Browser().Parent(), mng.get());
  EXPECT_EQ(edit->Control().BoundsRect(), (plat::Rect{10, 10, 100, 50}));
  Paint();
  EXPECT_TRUE(view->Browser().Visible());
  EXPECT_TRUE(edit->Control().Visible());
  EXPECT_TRUE(view->WebBrowse()->Profile() == plat::WebProfile::Chat);
  EXPECT_TRUE(wb->Obj()->Profile() == plat::WebProfile::Page);
}

TEST_F(V2WebHostsTest, ControlFollowsRectangleVisibilityAndDesignMode) {
  auto* view = Make<Tv2HtmlView>({50, 60, 250, 90});
  EXPECT_EQ(view->Browser().BoundsRect(), (plat::Rect{50, 60, 250, 90})) << "the object's rectangle, no inset";
  view->SetVisible(false);
  // Hiding acts at once, without a paint; the paint that follows must not bring the control back.
  EXPECT_FALSE(view->Browser().Visible());
  Paint();
  EXPECT_FALSE(view->Browser().Visible()) << "an invisible object keeps its control hidden";
  view->SetVisible(true);
  Paint();
  EXPECT_TRUE(view->Browser().Visible());

  view->SetName("chatview");
  mng->SetIsDesignMode(true);
  Paint();
  EXPECT_FALSE(view->Browser().Visible()) << "design mode hides the control";
  // The design frame: translucent olive over the manager's colour.
  const std::uint32_t c = Pixel(200, 85);
  // Olive is equal red and green with no blue, so mixed half and half with white it gives about
  // BFBF7F. Comparing the channels with each other keeps the check independent of the exact blend,
  // as long as the colour beneath has equal red and green.
  EXPECT_EQ((c >> 16) & 0xff, (c >> 8) & 0xff) << std::hex << c << ": red and green alike";
  EXPECT_LT(c & 0xff, (c >> 8) & 0xff) << std::hex << c << ": less blue";
  mng->SetIsDesignMode(false);
  Paint();
  EXPECT_TRUE(view->Browser().Visible());
}

TEST_F(V2WebHostsTest, HandlerDecidesAndALetThroughAddressBecomesAPage) {
  auto* view = Make<Tv2HtmlView>({10, 10, 200, 200});
  std::vector<UnicodeString> seen;
  bool cancel = false;
  // The handler reads cancel by reference, so each step below changes the decision without
  // installing a new handler.
  view->OnV2BeforeNavigate2 = [&](Tv2Base* sender, const UnicodeString& url, bool& c) {
    EXPECT_EQ(sender, view);
    seen.push_back(url);
    c = cancel;
  };
  Run(5);
  // A program link is not a web address: the chat document stays.
  Headless(view->WebBrowse()).InjectLinkClick("UserID:5");
  Run(5);
  ASSERT_EQ(seen.size(), 1u);
  // The scheme arrives in lower case whatever the page wrote, so a handler has to compare with
  // "userid:".
  EXPECT_EQ(seen[0], u"userid:5");
  EXPECT_TRUE(view->WebBrowse()->Profile() == plat::WebProfile::Chat);

  // Cancelled, nothing loads.
  cancel = true;
  Headless(view->WebBrowse()).InjectLinkClick("http://127.0.0.1/a%20b?x=%26");
  Run(5);
  // The handler is asked before the decision is known, so a cancelled click is counted too.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(view->WebBrowse()->Profile() == plat::WebProfile::Chat);

  // Let through: shown as a page, the address as the page wrote it, and the
  // handler is not asked twice for our own load of it.
  cancel = false;
  view->SetAutoScroll(false);
  Headless(view->WebBrowse()).InjectLinkClick("http://127.0.0.1/a%20b?x=%26");
  Run(5);
  // One call each for the program link, the cancelled click and this one; a fourth would mean that
  // the view's own load had come back to the handler.
  ASSERT_EQ(seen.size(), 3u);
  // The handler gets the decoded text, with %20 as a space and %26 as &. The load must use the
  // encoded form: x=%26 means the value "&", while x=& would mean an empty value.
  EXPECT_EQ(seen[2], u"http://127.0.0.1/a b?x=&");
  ASSERT_TRUE(view->WebBrowse()->Profile() == plat::WebProfile::Page);
  EXPECT_EQ(Headless(view->WebBrowse()).PageUri(), "http://127.0.0.1/a%20b?x=%26");
  EXPECT_FALSE(view->AutoScroll()) << "the driver keeps its setting on the new view";

  // The page's own links reach the handler, which may cancel them.
  cancel = true;
  Headless(view->WebBrowse()).InjectLinkClick("http://127.0.0.1/next");
  // No loop time is needed here: a click on a page has reached the handler by the time the
  // injection returns.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(Headless(view->WebBrowse()).PageUri(), "http://127.0.0.1/a%20b?x=%26");
}

TEST_F(V2WebHostsTest, ClearRaisesNoNavigation) {
  auto* view = Make<Tv2HtmlView>({10, 10, 200, 200});
  int seen = 0;
  view->OnV2BeforeNavigate2 = [&](Tv2Base*, const UnicodeString&, bool&) { ++seen; };
  Run(5);
  view->Mng2().AddContent(u"line");
  Run(5);
  EXPECT_EQ(Headless(view->WebBrowse()).Body(), "<div>line</div>");
  view->Clear();
  Run(5);
  EXPECT_EQ(Headless(view->WebBrowse()).Body(), "");
  // The count spans the whole test, so neither the first document, the added line nor the clearing
  // may look like a navigation to the handler.
  EXPECT_EQ(seen, 0);
}

TEST_F(V2WebHostsTest, MenusByKind) {
  auto* view = Make<Tv2HtmlView>({10, 10, 200, 200});
  std::vector<std::int32_t> linkMenus;
  UnicodeString href;
  view->OnShowContextMenu = [&](Tv2HtmlView*, std::int32_t id, plat::WebPoint p, const UnicodeString& url) {
    linkMenus.push_back(id);
    href = url;
    // A link menu reports the click point itself, without the downward shift that the view's own
    // menu gets.
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 50);
  };
  ASSERT_EQ(view->Menu().Items().Count(), 3);
  EXPECT_EQ(view->Menu().Items().Items(0)->Caption, u"全部选中");
  EXPECT_EQ(view->Menu().Items().Items(1)->Caption, u"复制");
  EXPECT_EQ(view->Menu().Items().Items(2)->Caption, u"清除");
  EXPECT_TRUE(view->Menu().OwnerDraw) << "styled by the layouts' menu styler";

  for (const auto kind : {plat::WebMenuKind::Default, plat::WebMenuKind::Selection}) {
    Headless(view->WebBrowse()).InjectContextMenu(kind, {120, 130}, {});
    Run(5);
    EXPECT_TRUE(view->Menu().IsOpen());
    EXPECT_EQ(view->Menu().PopupX(), 120);
    EXPECT_EQ(view->Menu().PopupY(), 140) << "10 pixels below the click";
    // Closed in each round, so that the next IsOpen answer belongs to the next request and the
    // link case starts with no menu open.
    view->Menu().Close();
  }
  EXPECT_TRUE(linkMenus.empty());
  Headless(view->WebBrowse()).InjectContextMenu(plat::WebMenuKind::Link, {40, 50}, "userid:9");
  Run(5);
  EXPECT_FALSE(view->Menu().IsOpen());
  // Comparing the whole list checks the id and also that the handler was called exactly once.
  ASSERT_EQ(linkMenus, std::vector<std::int32_t>{5});
  EXPECT_EQ(href, u"userid:9");
}

TEST_F(V2WebHostsTest, PlainBrowserHookMayCancel) {
  auto* wb = Make<Tv2EmbeddedWB>({10, 10, 200, 200});
  std::vector<UnicodeString> seen;
  bool cancel = false;
  wb->OnV2BeforeNavigate2 = [&](Tv2Base* sender, const UnicodeString& url, bool& c) {
    EXPECT_EQ(sender, wb);
    seen.push_back(url);
    c = cancel;
  };
  wb->Obj()->LoadUri("http://127.0.0.1/index.html");
  // Unlike the chat view's load of an address it let through, a LoadUri on the plain browser does
  // ask the hook, and a hook that cancels would stop it.
  EXPECT_EQ(Headless(wb->Obj()).PageUri(), "http://127.0.0.1/index.html") << "our own load passes the hook";
  cancel = true;
  Headless(wb->Obj()).InjectLinkClick("http://127.0.0.1/next.html");
  EXPECT_EQ(Headless(wb->Obj()).PageUri(), "http://127.0.0.1/index.html") << "cancelled, the page stays";
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"http://127.0.0.1/index.html", u"http://127.0.0.1/next.html"}));
}

TEST_F(V2WebHostsTest, EditorObjectHoldsTheLayoutsEditor) {
  auto* edit = Make<Tv2HtmlEdit>({20, 20, 220, 60});
  EXPECT_EQ(edit->Control().BoundsRect(), (plat::Rect{20, 20, 220, 60}));
  EXPECT_FALSE(edit->Control().Visible()) << "the editor starts hidden";
  Paint();
  EXPECT_TRUE(edit->Control().Visible()) << "shown once its visible object paints";
  EXPECT_EQ(edit->Obj().Edit().Font().Size, 12) << "the layouts' editor: 12 points";
  edit->Obj().Edit().InsertText(u"你好");
  // Text typed into the inner edit is read back through the editor object, which shows that both
  // work on the same content.
  EXPECT_EQ(edit->Obj().Text2(), u"你好");
  // As with the browser, hiding needs no paint, while showing waits for one.
  edit->SetVisible(false);
  EXPECT_FALSE(edit->Control().Visible());
}

}  // namespace
