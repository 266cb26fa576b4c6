// The WebKit module of the HTML views on a virtual X server (run_xvfb.sh),
// one case per process, as the module is looked for once per process:
//   real [DIR]  found (in DIR when given: a program copied elsewhere with
//             the module beside it): WebKit is mapped only once the first
//             view is made, and the view is a WebKit one; a page that cannot
//             be loaded shows our own page in its place
//   missing   no file where DUNSO_WEBKIT_MODULE points: one clear log line,
//             and views that keep their document and show nothing
//   broken    a file that is no shared library: the loader's refusal logged
//   foreign   a shared library of another version (WEBMODULE_STUB): refused
// Exit 0 on success, 77 when no display, 1 on failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "log.h"
#include "loop.h"
#include "forms.h"
#include "smoke_run.h"
#include "webview.h"
#include "webview_module.h"
#include "window.h"

namespace fs = std::filesystem;
using smoke::Check;

namespace {

std::vector<std::string> g_lines;

// The control's widget, which the base keeps to itself.
struct PeekControl : plat::WebControl {
  using plat::WebControl::WebControl;
  void* Widget() const { return NativeWidget(); }
};

void Collect(void*, std::string_view text) { g_lines.emplace_back(text); }

int LinesWith(const std::string& part) {
  int n = 0;
  for (const auto& l : g_lines) n += l.find(part) != std::string::npos;
  return n;
}

std::string Maps() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str();
}

// A loopback port nobody listens on (taken from the system, then let go).
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool WebKitMapped() { return Maps().find("libwebkit2gtk") != std::string::npos; }

// A chat view without the module: the document model, no widget.
void CheckEmptyViews(plat::Loop& loop, const std::string& expected_line) {
  auto view = plat::WebView::Create(plat::WebProfile::Chat);
  Check(view != nullptr, "a view is made all the same");
  Check(view->TakeWidget() == nullptr, "it has no widget to show");
  Check(LinesWith(expected_line) == 1, "one log line: " + expected_line);
  smoke::Pump(loop, 5000, [&] { return view->DocumentReady(); });
  Check(view->DocumentReady(), "its document takes calls");
  view->AppendHtml({"<b>kept</b>"}, true);
  Utf8String body;
  view->BodyHtml([&](Utf8String b) { body = std::move(b); });
  smoke::Pump(loop, 5000, [&] { return !body.empty(); });
  Check(body.find("kept") != std::string::npos, "it keeps its lines");
  auto page = plat::WebView::Create(plat::WebProfile::Page);
  page->LoadUri("http://127.0.0.1:9/");
  Check(page->Profile() == plat::WebProfile::Page, "a page view is made too");
  PeekControl control(plat::WebProfile::Chat);
  smoke::Pump(loop, 5000, [&] { return !control.View().WidgetPending(); });
  Check(control.Widget() == nullptr, "a control of it has no widget");
  Check(control.LoadPage("http://127.0.0.1:9/"), "a control loads a page without a backend");
  Check(LinesWith("web view: ") == 1, "the module is looked for once");
  Check(!WebKitMapped(), "WebKit never mapped");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  plat::UseUiBackend(plat::UiBackend::Gtk);
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  plat::SetLogSink(&Collect, nullptr);
  const fs::path dir = fs::temp_directory_path() / ("webmodule_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  if (mode == "real") {
    ::unsetenv("DUNSO_WEBKIT_MODULE");
    Check(!WebKitMapped(), "WebKit is not mapped before the first view");
    {
      // A window with a chat view: its first frame goes out before WebKit is
      // even mapped; the view comes right after it, in the place it kept.
      plat::Form form;
      form.SetBounds(20, 20, 320, 240);
      bool framed = false, mappedAtFrame = true;
      plat::AfterNextFrame(
          [&] {
            framed = true;
            mappedAtFrame = WebKitMapped();
          },
          20000);
      PeekControl control(plat::WebProfile::Chat, dir.string() + "/");
      control.SetParent(&form);
      control.SetBounds(10, 10, 300, 200);
      Check(!WebKitMapped() && control.View().WidgetPending(), "making the view does not map WebKit");
      form.Show();
      smoke::Pump(loop, 20000, [&] { return control.Widget() != nullptr; });
      Check(framed && !mappedAtFrame, "the window's first frame went out without WebKit");
      Check(control.Widget() != nullptr && WebKitMapped(), "the view is made after it");
      Check(control.NativeShown() && control.NativePlacement() == plat::Rect{10, 10, 310, 210},
            "in the control's place on the window");
      smoke::Pump(loop, 20000, [&] { return control.View().DocumentReady(); });
      Check(control.View().DocumentReady(), "its base document loads");
      form.Hide();
    }
    auto view = plat::WebView::Create(plat::WebProfile::Chat, dir.string() + "/");
    smoke::Pump(loop, 20000, [&] { return !view->WidgetPending(); });
    Check(plat::WebKitModule() != nullptr && plat::WebKitModule()->abi == plat::kWebModuleAbi, "the module is open");
    if (argc > 2) {
      const std::string beside = (fs::path(argv[2]) / plat::kWebModuleFile).string();
      Check(Maps().find(beside) != std::string::npos, "the module beside the program is the one opened: " + beside);
    }
    smoke::Pump(loop, 20000, [&] { return view->DocumentReady(); });
    Check(view->DocumentReady(), "the base document loads in it");
    Utf8String href;
    view->ProbeForTest("return location.href;", [&](Utf8String h) { href = std::move(h); });
    smoke::Pump(loop, 10000, [&] { return !href.empty(); });
    Check(href == view->FolderUrl(), "our calls run in it: " + href);
    PeekControl control(plat::WebProfile::Chat, dir.string() + "/");
    // on no window that draws, it is made all the same, a moment later
    smoke::Pump(loop, 5000, [&] { return control.Widget() != nullptr; });
    Check(control.Widget() != nullptr, "a control hosts its widget");
    Check(LinesWith("WebKit module") == 0, "nothing logged about the module");
    // A page whose server refuses the connection: our own page in its
    // place, in Chinese, with the reason and the address without its query.
    auto page = plat::WebView::Create(plat::WebProfile::Page);
    const std::string site = "http://127.0.0.1:" + std::to_string(ClosedPort());
    page->LoadUri(site + "/hall.html?UserPass=0123456789abcdef");
    Utf8String shown;
    const auto probe = [&] {
      page->ProbeForTest("return document.body ? document.title + '|' + document.body.innerText : '';",
                         [&](Utf8String t) { shown = std::move(t); });
    };
    smoke::Pump(loop, 30000, [&] {
      if (shown.find("网页无法打开") != std::string::npos) return true;
      probe();
      smoke::Pump(loop, 200);
      return false;
    });
    Check(shown.find("网页无法打开|网页无法打开") == 0, "the page says it could not be opened: " + shown);
    Check(shown.find("服务器拒绝了连接") != std::string::npos, "with the reason: " + shown);
    Check(shown.find(site + "/hall.html") != std::string::npos, "and the address: " + shown);
    Check(shown.find("0123456789abcdef") == std::string::npos, "but not its query: " + shown);
    Check(LinesWith("web view: " + site + "/hall.html not loaded") == 1, "the failure is logged once");
  } else if (mode == "missing") {
    const std::string file = (dir / "gone" / plat::kWebModuleFile).string();
    ::setenv("DUNSO_WEBKIT_MODULE", file.c_str(), 1);
    CheckEmptyViews(loop, "web view: the WebKit module is missing (looked for " + file + ")");
  } else if (mode == "broken") {
    const std::string file = (dir / plat::kWebModuleFile).string();
    std::ofstream(file) << "not a shared library";
    ::setenv("DUNSO_WEBKIT_MODULE", file.c_str(), 1);
    CheckEmptyViews(loop, "web view: the WebKit module " + file + " cannot be opened (");
  } else if (mode == "foreign") {
    const std::string file = WEBMODULE_STUB;
    ::setenv("DUNSO_WEBKIT_MODULE", file.c_str(), 1);
    CheckEmptyViews(loop, "web view: " + file + " is not a WebKit module of this program");
  } else {
    Check(false, "mode real, missing, broken or foreign");
  }
  plat::SetLogSink(nullptr, nullptr);
  fs::remove_all(dir);
  return smoke::Failures() == 0 ? 0 : 1;
}
