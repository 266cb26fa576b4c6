// The chat panel on a real form with WebKitGTK under a virtual X server
// (run_xvfb.sh), driven by the real pointer through XTEST: a link clicked
// reaches OnBeforeNavigate3 as the view parses it (escapes decoded) and the
// page stays; right clicks give our menu kinds and never WebKit's own menu;
// the lock box and clear button show above the native view while the
// pointer is over it and take real clicks; a photograph shows the sheet's
// background and the text. A layout's chat view shows a web address its
// handler lets through as a page, whose own links reach the handler. Exit 0 on success, 77 when no display or XTEST,
// 1 on failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "forms.h"
#include "gfx.h"
#include "http_peers.h"
#include "loop.h"
#include "smoke_run.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2CustMng.h"
#include "uv2HtmlView.h"
#include "vg_vclweb.h"
#include "web_probe.h"
#include "window.h"

// after our headers: X11 defines None and Window
#include "v2_xtest.h"

#include <gtk/gtk.h>

namespace fs = std::filesystem;
using smoke::Check;

namespace {

Display* g_dpy = nullptr;
plat::Loop& Loop() { return plat::GuiLoop(); }
using v2xtest::Pump;
void MoveTo(int x, int y) { v2xtest::MovePointer(g_dpy, x, y, 150); }
void ClickAt(int x, int y, unsigned button = 1) { v2xtest::Click(g_dpy, x, y, button); }

// Popup windows of the program that show (a menu of WebKit's would be one).
int ShownPopups() {
  int n = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(w))) ++n;
  }
  g_list_free(all);
  return n;
}

// The centre of the first link with the given href, in screen coordinates.
bool LinkCentre(plat::WebView& v, const std::string& href, int originX, int originY, int& x, int& y) {
  const std::string r = webprobe::Probe(
      Loop(), v,
      "for (const a of document.querySelectorAll('a[href]')) if (a.getAttribute('href') === '" + href +
          "') { const r = a.getBoundingClientRect();"
          " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); } return '';");
  if (std::sscanf(r.c_str(), "%d,%d", &x, &y) != 2) return false;
  x += originX;
  y += originY;
  return true;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("vclweb_gtk_" + std::to_string(::getpid()));
  fs::create_directories(root / "skin");
  setenv("DUNSO_APPDIR", root.string().c_str(), 1);
  g_dpy = v2xtest::Open();
  if (!g_dpy) return 77;
  // The skin strips of the two buttons (solid frames of known colours).
  const std::string skins = "python3 '" + std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2skins.py' '" +
                            (root / "skin").string() + "'";
  Check(std::system(skins.c_str()) == 0, "skin pictures made");
  v4Func.AppPath = plat::FromUtf8((root / "skin").string() + "/");
  std::ofstream(root / "view.css") << "body{background-color:#123456;color:#ffffff;font-size:28px;margin:0}"
                                      " a{color:#ffff00}";

  // The form at (20, 20) holds the panel at (10, 10): the view's client
  // (0, 0) is the screen's (30, 30).
  constexpr int kFormX = 20, kFormY = 20, kPanelX = 10, kPanelY = 10, kW = 460, kH = 360;
  constexpr int kOx = kFormX + kPanelX, kOy = kFormY + kPanelY;
  plat::Form form;
  form.SetBounds(kFormX, kFormY, 480, 380);
  TvgVclWeb web;
  web.SetParent(&form);
  web.SetBounds(kPanelX, kPanelY, kW, kH);
  std::vector<std::string> navigations;
  web.OnBeforeNavigate3 = [&](TvgVclWeb*, const UnicodeString& url) { navigations.push_back(plat::ToUtf8(url)); };
  std::vector<std::pair<int, std::string>> menus;
  web.OnShowContextMenu = [&](TvgVclWeb*, std::int32_t id, plat::WebPoint, const UnicodeString& url) {
    menus.emplace_back(id, plat::ToUtf8(url));
  };
  int ownMenus = 0;
  plat::WebPoint ownAt;
  web.OnPopupMenu = [&](const std::vector<TWebMenuItem>& items, plat::WebPoint at) {
    ownMenus += items.size() == 3 ? 1 : 0;
    ownAt = at;
  };
  form.Show();
  smoke::Pump(Loop(), 10000, [&] { return web.Obj()->DocumentReady(); });
  Check(web.Obj()->DocumentReady(), "the chat document loaded");
  web.InitButton(u"check8.png", u"button4.png");
  web.SetCssFileName(plat::FromUtf8((root / "view.css").string()));
  web.AddContent(u"<a href=\"UserID:5\">某人说</a> hello 你好");
  web.AddContent(u"<a href=\"Thank:{fsuid:1,arg1:玫瑰}\">谢谢 thanks</a>");
  smoke::Pump(Loop(), 3000, [&] {
    return webprobe::Probe(Loop(), *web.Obj(), "return String(document.body.children.length);") == "2";
  });

  // A real click on each link.
  int x = 0, y = 0;
  Check(LinkCentre(*web.Obj(), "UserID:5", kOx, kOy, x, y), "the first link is laid out");
  ClickAt(x, y);
  Check(LinkCentre(*web.Obj(), "Thank:{fsuid:1,arg1:玫瑰}", kOx, kOy, x, y), "the second link is laid out");
  ClickAt(x, y);
  smoke::Pump(Loop(), 2000, [&] { return navigations.size() >= 2; });
  for (const std::string& n : navigations) std::printf("navigation: %s\n", n.c_str());
  Check(navigations.size() == 2 && navigations[0] == "userid:5", "a real click on the link reaches the event as userid:5");
  Check(navigations.size() == 2 && navigations[1] == "thank:{fsuid:1,arg1:玫瑰}", "escapes decoded as UTF-8");
  Check(webprobe::Probe(Loop(), *web.Obj(), "return location.href;") == web.Obj()->FolderUrl(), "the page stays");
  Check(webprobe::Probe(Loop(), *web.Obj(), "return String(document.body.children.length);") == "2",
        "the lines stay");

  // Right clicks: the link menu on a link, our own menu elsewhere.
  const int popupsBefore = ShownPopups();
  Check(LinkCentre(*web.Obj(), "UserID:5", kOx, kOy, x, y), "the link again");
  ClickAt(x, y, 3);
  ClickAt(kOx + 200, kOy + 300, 3);
  Pump(300);
  Check(menus.size() == 1 && menus[0].first == 5 && menus[0].second == "userid:5", "a right click on a link gives kind 5");
  Check(ownMenus == 1 && ownAt.x == kOx + 200 && ownAt.y == kOy + 300 + TvgVclWeb::kMenuDrop,
        "a right click elsewhere opens our menu 10 pixels below");
  Check(ShownPopups() == popupsBefore, "WebKit's own menu never shows");

  // Lines past the view's height scroll it to the bottom (once per frame).
  for (int i = 0; i < 40; ++i) web.AddContent(u"line " + plat::FromUtf8(std::to_string(i)));
  Check(webprobe::ProbeUntil(Loop(), *web.Obj(),
                             "return String(Math.abs(window.scrollY + window.innerHeight -"
                             " document.documentElement.scrollHeight) <= 1);",
                             "true") == "true",
        "auto-scroll shows the last line");

  // The buttons show above the view while the pointer is over it.
  MoveTo(kOx + 100, kOy + 100);
  Pump(200);
  Check(web.LockBox().Visible() && web.ClearButton().Visible(), "the buttons show while the pointer is over the view");
  Check(web.LockBox().Left() == kW - TvgVclWeb::kButtonsFromRight, "at the view's width - 70");
  plat::Bitmap32 shot = v2xtest::Shot("vclweb_gtk");
  Check(shot.Width > 0, "screenshot taken");
  const plat::Rect lock{kOx + kW - 70, kOy + 10, kOx + kW - 70 + 20, kOy + 10 + 16};
  const plat::Rect clear{kOx + kW - 70, kOy + 35, kOx + kW - 70 + 50, kOy + 35 + 25};
  int lockPixels = 0;
  for (std::uint32_t c : {0x200000u, 0x002000u, 0x000020u, 0x202000u, 0x600000u, 0x006000u, 0x000060u, 0x606000u})
    lockPixels = std::max(lockPixels, v2xtest::CountNear(shot, lock, c, 2));
  int clearPixels = 0;
  for (std::uint32_t c : {0x102030u, 0x405060u, 0x708090u, 0xA0B0C0u})
    clearPixels = std::max(clearPixels, v2xtest::CountNear(shot, clear, c, 2));
  Check(lockPixels >= 200, "the lock box shows above the view (" + std::to_string(lockPixels) + " pixels)");
  Check(clearPixels >= 800, "the clear button shows above the view (" + std::to_string(clearPixels) + " pixels)");
  const plat::Rect page{kOx, kOy + 120, kOx + kW - 80, kOy + kH};
  Check(v2xtest::CountNear(shot, page, 0x123456, 2) >= 20000, "the sheet's background fills the view");
  const plat::Rect text{kOx, kOy, kOx + kW - 80, kOy + kH};
  Check(v2xtest::CountNear(shot, text, 0xffffff, 40) >= 50, "text glyphs drawn");

  // Real clicks on the buttons: the first lock click changes only the box.
  const bool scrolled = web.AutoScroll();
  ClickAt(lock.Left + 10, lock.Top + 8);
  Check(scrolled && web.AutoScroll() && !web.LockBox().Checked(), "the first lock click changes only the box");
  ClickAt(lock.Left + 10, lock.Top + 8);
  Check(!web.AutoScroll() && web.LockBox().Checked(), "the second locks the view");
  ClickAt(clear.Left + 25, clear.Top + 12);
  Check(webprobe::ProbeUntil(Loop(), *web.Obj(), "return String(document.body.children.length);", "0") == "0",
        "the clear button empties the view");
  Check(navigations.size() == 2, "clearing raised no navigation");

  // Out of the view, the buttons hide again.
  MoveTo(kOx + kW + 50, kOy + 100);
  Pump(200);
  Check(!web.LockBox().Visible() && !web.ClearButton().Visible(), "the buttons hide when the pointer leaves");

  // A layout's chat view: a web address its handler lets through loads as a
  // page with its scripts; the page's links reach the handler, which may
  // cancel them.
  web.SetVisible(false);
  fs::create_directories(root / "site");
  std::ofstream(root / "site" / "index.html")
      << "<html><body style=\"font-size:28px\"><a href=\"next.html\">next page</a>"
         "<script>document.title='ran'</script></body></html>";
  std::ofstream(root / "site" / "next.html") << "<html><body>next</body></html>";
  {
    httppeer::THttpFolderServer site("127.0.0.9", root / "site");
    const std::string index = site.Url("/index.html");
    Tv2CustMng mng;
    mng.SetParent(&form);
    mng.SetBounds(0, 0, 480, 380);
    auto* view = new Tv2HtmlView(&mng);  // the manager frees it
    view->SetDispRect({kPanelX, kPanelY, kPanelX + kW, kPanelY + kH});
    std::vector<std::string> asked;
    bool cancel = false;
    view->OnV2BeforeNavigate2 = [&](Tv2Base*, const UnicodeString& url, bool& c) {
      asked.push_back(plat::ToUtf8(url));
      c = cancel;
    };
    smoke::Pump(Loop(), 10000, [&] { return view->WebBrowse()->DocumentReady(); });
    view->Mng2().AddContent(plat::FromUtf8("<a href=\"" + index + "\" style=\"font-size:28px\">the site</a>"));
    smoke::Pump(Loop(), 3000, [&] { return LinkCentre(*view->WebBrowse(), index, kOx, kOy, x, y); });
    Check(LinkCentre(*view->WebBrowse(), index, kOx, kOy, x, y), "the layout view's link is laid out");
    ClickAt(x, y);
    smoke::Pump(Loop(), 10000, [&] {
      return view->WebBrowse()->Profile() == plat::WebProfile::Page &&
             webprobe::Probe(Loop(), *view->WebBrowse(), "return document.title;") == "ran";
    });
    Check(view->WebBrowse()->Profile() == plat::WebProfile::Page, "the address let through is shown as a page");
    Check(webprobe::Probe(Loop(), *view->WebBrowse(), "return location.href;") == index, "at the address");
    Check(webprobe::Probe(Loop(), *view->WebBrowse(), "return document.title;") == "ran", "with the page's scripts");
    Check(asked.size() == 1 && asked[0] == index, "the handler was asked once");
    cancel = true;
    smoke::Pump(Loop(), 3000, [&] { return LinkCentre(*view->WebBrowse(), "next.html", kOx, kOy, x, y); });
    ClickAt(x, y);
    smoke::Pump(Loop(), 2000, [&] { return asked.size() >= 2; });
    Check(asked.size() == 2 && asked[1] == site.Url("/next.html"), "the page's link reaches the handler");
    Pump(500);
    Check(webprobe::Probe(Loop(), *view->WebBrowse(), "return location.href;") == index, "cancelled, the page stays");
  }

  form.Hide();
  fs::remove_all(root);
  return smoke::Failures() == 0 ? 0 : 1;
}
