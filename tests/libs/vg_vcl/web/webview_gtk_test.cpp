// The chat view on WebKitGTK under a virtual X server (run_xvfb.sh): the
// base document, our calls, the style sheet, link clicks through the view's
// navigation policy, and hostile lines that must run nothing, load nothing
// from outside the program folder and leave later lines showing.
// Exit 0 on success, 77 when no display, 1 on failure.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <vector>

#include "bitmap32.h"
#include "http_peers.h"
#include "proc_tree.h"
#include "gfx.h"
#include "smoke_run.h"
#include "text.h"
#include "uv4XmlFunc.h"
#include "uChatXml.h"
#include "vg_webfunc.h"
#include "web_probe.h"
#include "window.h"

namespace fs = std::filesystem;
using smoke::Check;
using webprobe::Probe;
using webprobe::ProbeUntil;

namespace {

// A TCP listener on loopback that only counts who connects.
struct Listener {
  int fd = -1;
  int port = 0;
  // The address is zeroed, so its port of 0 asks the kernel for a free one, which getsockname then
  // reads back into the same struct. When bind, listen or getsockname fails, port keeps its 0,
  // which is what main's first check looks for.
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  // Connections wait in the kernel's backlog until this is called, so nothing has to poll while a
  // page runs. The socket is non-blocking: accept gives -1 once the backlog is empty and the loop
  // ends. Each connection is taken out and closed, so a second call would count newcomers only.
  int Accepted() {
    int n = 0;
    for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0; ++n) ::close(c);
    return n;
  }
};

// The WebKit web processes under this one (the sandbox may stand between).
int WebProcesses() {
  int n = 0;
  // Linux keeps 15 characters of a process name, so WebKitWebProcess shows up as WebKitWebProces.
  // A comparison with the full name would match nothing.
  for (pid_t p : proctree::Tree(::getpid()))
    if (proctree::Comm(p).starts_with("WebKitWebProces")) ++n;
  return n;
}

// One flat colour is enough, as the checks read only a picture's natural width: 16 for the one in
// the program folder, 20 if the outside one ever loaded, 0 for a refused one.
void WritePng(const fs::path& p, int w, int h, std::uint32_t argb) {
  plat::TBitmap32 b(w, h);
  b.Clear(argb);
  const auto bytes = plat::EncodePng(b);
  plat::WriteFileBytes(p.string(), bytes);
}

}  // namespace

int main() {
  // Asking for Gtk does not settle it: the active backend is read back, and any other answer ends
  // the run before a folder or a socket is made.
  plat::UseUiBackend(plat::UiBackend::Gtk);
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  // The process id in the name keeps runs side by side out of each other's files.
  const fs::path root = fs::temp_directory_path() / ("webview_gtk_" + std::to_string(::getpid()));
  // The space in the folder's name is a character that a URL has to escape, so each load from the
  // program folder also exercises that step.
  const fs::path app = root / "my app";
  fs::create_directories(app / "Emotion");
  fs::create_directories(app / "skin");
  WritePng(app / "Emotion" / "Smile.png", 16, 16, 0xffff0000u);
  // This one lies a level above the program folder, so both an absolute file: address and a climb
  // with ../ can name it.
  WritePng(root / "outside.png", 20, 20, 0xff00ff00u);
  // The page reports colours in decimal: 0x12, 0x34 and 0x56 come back as 18, 52 and 86 in the
  // check below. The unnamed stream closes at the end of the statement, so the sheet is on disk
  // before the view is told of it.
  std::ofstream(app / "skin" / "view.css") << "body{background-color:#123456} .u{color:#0000ff}";
  Listener peer;
  Check(peer.port > 0, "loopback listener");
  const std::string remote = "http://127.0.0.1:" + std::to_string(peer.port);

  auto view = plat::WebView::Create(plat::WebProfile::Chat, app.string() + "/");
  std::vector<std::string> navigations;
  // False is the answer that does not cancel; the page profile further down cancels with true.
  // That the chat page stays put after a click is therefore the view's own doing and not this
  // hook's.
  view->OnBeforeNavigate = [&](const Utf8String& u) {
    navigations.push_back(u);
    return false;
  };
  TWebFunc f;
  f.Init(view.get());
  smoke::Pump(loop, 10000, [&] { return view->DocumentReady(); });
  Check(view->DocumentReady(), "base document loaded");
  f.SetCSSFileName(plat::FromUtf8((app / "skin" / "view.css").string()));
  f.SetBackImage(u"{APPDIR}Emotion\\smile.png");

  // A thousand template lines in bursts, built from chat XML.
  const std::vector<TChatPiece> pieces = {{TChatPieceKind::Text, u"你好，世界 & \"q\" <b>"},
                                          {TChatPieceKind::Pic, u"{APPDIR}Emotion\\Smile.png"}};
  TChatFont font;
  font.Name = u"宋体";
  // The text piece carries an ampersand, quotes and a tag through both conversions, first to chat
  // XML and then to HTML, so a slip in the escaping of either one would show up in the page.
  const UnicodeString line = XmlFunc.XmlToHtmlS(ChatXmlWrite(font, pieces));
  // 20 bursts of 50 make 1,000 lines, and the thanks line after them makes the 1,001 counted
  // below. The short pump lets the loop work between bursts, so lines are added both before and
  // while the queue drains.
  for (int burst = 0; burst < 20; ++burst) {
    for (int i = 0; i < 50; ++i)
      f.AddContent(u"<a class=\"u\" href=\"UserID:5\">某人</a>: " + line);
    smoke::Pump(loop, 5);
  }
  f.AddContent(u"<a href=\"Thank:{fsuid:1,arg1:玫瑰}\">thanks</a>");
  // Added lines wait in a queue, so counting the body's children makes sense only after it has run
  // empty.
  smoke::Pump(loop, 8000, [&] { return f.QueueLength() == 0; });
  const std::string count = Probe(loop, *view, "return String(document.body.children.length);");
  Check(count == "1001", "1,001 lines shown, got " + count);
  Check(Probe(loop, *view, "return getComputedStyle(document.body).backgroundColor;") == "rgb(18, 52, 86)",
        "the sheet's background");
  // Index 999 is the 1,000th line, the last with a picture, since the thanks line sits at 1000.
  // Pictures load on their own time, so the probe is repeated: it gives 'none' until the image is
  // complete, and a refused picture would give 0 and never reach 16.
  Check(ProbeUntil(loop, *view,
                   "const i = document.body.children[999].querySelector('img');"
                   "return i && i.complete ? String(i.naturalWidth) : 'none';",
                   "16") == "16",
        "the last template line's emoticon loaded from the program folder");
  Check(Probe(loop, *view, "return String(document.body.children[0].textContent.includes('你好，世界 & \"q\" b'));") ==
            "true",
        "CJK text and escaped characters shown as text");
  // The bursts' last lines grow when their pictures come in, after the
  // view went down: it goes down again, so the newest line is not cut off.
  Check(ProbeUntil(loop, *view,
                   "return String(Math.ceil(scrollY + innerHeight) >= document.documentElement.scrollHeight);",
                   "true") == "true",
        "the view shows the bottom of its last line once the pictures are in");

  view->InjectLinkClick("UserID:5");
  view->InjectLinkClick("Thank:{fsuid:1,arg1:玫瑰}");
  smoke::Pump(loop, 2000, [&] { return navigations.size() >= 2; });
  // The scheme arrives in lower case, UserID:5 as userid:5. A size of exactly two also shows that
  // neither the base document nor the 1,001 lines called the hook, and it is tested first so that
  // the index is never out of range.
  Check(navigations.size() == 2 && navigations[0] == "userid:5", "link click reaches the handler as userid:5");
  Check(navigations.size() == 2 && navigations[1] == "thank:{fsuid:1,arg1:玫瑰}", "escapes decoded as UTF-8");
  // The base document has the program folder's URL as its address, so a link that was really
  // followed would show here as another one.
  Check(Probe(loop, *view, "return location.href;") == view->FolderUrl(), "the page stays");

  // Hostile lines.
  f.Clear();
  const std::string outside = plat::FileUrlOfPath((root / "outside.png").string());
  // The marker is split as 'PW'+'NED0' because textContent also returns the source inside a script
  // element. The joined word can appear only if the code was executed, not because its text was
  // shown.
  const std::vector<std::string> hostile = {
      "<script>document.body.insertAdjacentHTML('beforeend','PW'+'NED0')</script>",
      "<img src=\"nothing.png\" onerror=\"document.body.insertAdjacentHTML('beforeend','PW'+'NED1')\">",
      "<a id=\"js\" href=\"javascript:document.body.insertAdjacentHTML('beforeend','PW'+'NED2')\">js</a>",
      "<iframe src=\"" + remote + "/frame\"></iframe>",
      "<img src=\"" + remote + "/pic.png\">",
      "<link rel=\"stylesheet\" href=\"" + remote + "/sheet.css\">",
      "<span style=\"background:url(" + remote + "/bg.png)\">bg</span>",
      "<style>@import url(" + remote + "/import.css); div{background-image:url(" + remote + "/b2.png)}</style>",
      "<meta http-equiv=\"refresh\" content=\"0;url=" + remote + "/refresh\">",
      "<img id=\"out\" src=\"" + outside + "\"><a href=\"file:///etc/passwd\">f</a><img src=\"file:///etc/hostname\">",
      "<img id=\"climb\" src=\"{APPDIR}../outside.png\">",
      "<object data=\"" + remote + "/obj\"></object><video src=\"" + remote + "/v.mp4\" autoplay></video>",
      "<b><i>an unclosed line",
      "later line",
  };
  for (const std::string& h : hostile) f.AddContent(plat::FromUtf8(h));
  smoke::Pump(loop, 5000, [&] { return f.QueueLength() == 0; });
  // The javascript: link stands in the page as a line, and here the same address also goes through
  // the click path, followed by a file: address.
  view->InjectLinkClick("javascript:document.body.insertAdjacentHTML('beforeend','PW'+'NED2')");
  view->InjectLinkClick("file:///etc/passwd");
  // There is no condition to wait for: the checks below are about things that must not happen, so
  // the full time is given for them to show up.
  smoke::Pump(loop, 2500);
  Check(Probe(loop, *view, "return String(document.body.textContent.includes('PWNED'));") == "false",
        "no page script ran");
  // Had the open b and i tags swallowed what came after them, the last child of the body would not
  // be this line alone.
  Check(Probe(loop, *view, "return document.body.lastElementChild.textContent;") == "later line",
        "a later line still shows, outside the unclosed tags");
  Check(Probe(loop, *view, "return String(document.getElementById('out').naturalWidth);") == "0",
        "a picture outside the program folder is refused");
  Check(Probe(loop, *view, "return String(document.getElementById('climb').naturalWidth);") == "0",
        "{APPDIR}../ is refused");
  Check(Probe(loop, *view, "return location.href;") == view->FolderUrl(), "the page stays put");
  // The listener has been open since before the first view was made, so this one count covers the
  // whole life of the chat view and not just the hostile lines.
  Check(peer.Accepted() == 0, "the loopback listener saw no request");
  for (const std::string& n : navigations) std::printf("navigation: %s\n", n.c_str());
  Check(Probe(loop, *view, "return String(document.body.children.length);") == std::to_string(hostile.size()),
        "each hostile line is one block");

  f.Init(nullptr);  // the driver lets go of the view before it goes
  view.reset();

  // The page profile: a loopback page's link reaches the hook; cancelled, the
  // page stays. Our own loads pass the hook too; file: loads never happen.
  fs::create_directories(root / "site");
  // The title is set by script alone, so reading 'ran' proves both that the page arrived and that
  // its script was run.
  std::ofstream(root / "site" / "index.html")
      << "<html><body><a href=\"next.html\">next</a><script>document.title='ran'</script></body></html>";
  std::ofstream(root / "site" / "next.html") << "<html><body>next page</body></html>";
  {
    httppeer::THttpFolderServer site("127.0.0.9", root / "site");
    auto page = plat::WebView::Create(plat::WebProfile::Page);
    std::vector<std::string> hooked;
    // The hook holds this by reference, so setting it to true later changes the answer without
    // installing another hook.
    bool cancel = false;
    page->OnBeforeNavigate = [&](const Utf8String& u) {
      hooked.push_back(u);
      return cancel;
    };
    const std::string index = site.Url("/index.html");
    page->LoadUri(index);
    smoke::Pump(loop, 10000, [&] { return Probe(loop, *page, "return document.title;") == "ran"; });
    Check(Probe(loop, *page, "return location.href;") == index, "the page profile loads http pages");
    Check(Probe(loop, *page, "return document.title;") == "ran", "with their own scripts");
    Check(!hooked.empty() && hooked.front() == index, "our own load passes the hook");
    cancel = true;
    // The address is relative; the hook is expected to get it resolved against the page, as the
    // site's full /next.html URL.
    page->InjectLinkClick("next.html");
    smoke::Pump(loop, 3000, [&] { return hooked.size() >= 2; });
    Check(hooked.size() >= 2 && hooked.back() == site.Url("/next.html"), "the link reaches the hook");
    // The hook is called before the page would move, so some time has to pass before an unchanged
    // address means anything.
    smoke::Pump(loop, 500);
    Check(Probe(loop, *page, "return location.href;") == index, "cancelled, the page stays");
    // The hook still cancels at this point, so an unchanged address alone could not tell a refused
    // load from a cancelled one. The unchanged number of hook calls does.
    const std::size_t before = hooked.size();
    page->LoadUri("file:///etc/passwd");
    smoke::Pump(loop, 500);
    Check(hooked.size() == before && Probe(loop, *page, "return location.href;") == index, "no file: loads");
  }

  // Views of one profile share one web process; each keeps its own hook,
  // and the guard still holds for the later one.
  {
    // Declared ahead of the views whose hooks refer to them, so they are destroyed after those
    // views.
    std::vector<std::string> seenA, seenB;
    auto a = plat::WebView::Create(plat::WebProfile::Chat, app.string() + "/");
    a->OnBeforeNavigate = [&](const Utf8String& u) {
      seenA.push_back(u);
      return false;
    };
    smoke::Pump(loop, 10000, [&] { return a->DocumentReady(); });
    // This is a baseline and not an assumed number. The later checks measure against it: the
    // second view adds none, the third adds one, and the last adds none again.
    const int one = WebProcesses();
    Check(one >= 1, "the chat view has a web process");
    auto b = plat::WebView::Create(plat::WebProfile::Chat, app.string() + "/");
    b->OnBeforeNavigate = [&](const Utf8String& u) {
      seenB.push_back(u);
      return false;
    };
    smoke::Pump(loop, 10000, [&] { return b->DocumentReady(); });
    TWebFunc fb;
    fb.Init(b.get());
    fb.AddContent(plat::FromUtf8("<img id=\"out\" src=\"" + outside + "\"><img id=\"in\" src=\"{APPDIR}Emotion\\Smile.png\">"
                                 "<a href=\"UserID:7\">7</a>"));
    smoke::Pump(loop, 3000, [&] { return fb.QueueLength() == 0; });
    // Both pictures come in one line, so once the allowed one has loaded, a width of 0 for the
    // other means refused and not merely absent so far.
    Check(ProbeUntil(loop, *b, "const i = document.getElementById('in'); return i && i.complete ? String(i.naturalWidth) : 'none';",
                     "16") == "16",
          "the second view loads from the program folder");
    Check(Probe(loop, *b, "return String(document.getElementById('out').naturalWidth);") == "0",
          "the second view still refuses a picture outside the program folder");
    b->InjectLinkClick("UserID:7");
    smoke::Pump(loop, 2000, [&] { return !seenB.empty(); });
    for (const std::string& n : seenA) std::printf("first view's hook: %s\n", n.c_str());
    for (const std::string& n : seenB) std::printf("second view's hook: %s\n", n.c_str());
    Check(seenB.size() == 1 && seenB[0] == "userid:7" && seenA.empty(), "a link click reaches its own view's hook only");
    Check(WebProcesses() == one, "the second chat view shares the first one's web process (" +
                                     std::to_string(WebProcesses()) + ")");
    fb.Init(nullptr);
    // Asked for a process each, a third view starts its own.
    ::setenv("DUNSO_WEB_PROCESS_PER_VIEW", "1", 1);
    // The variable is set only while this view is made and loaded, and is gone again before the
    // last view, which has to share.
    auto c = plat::WebView::Create(plat::WebProfile::Chat, app.string() + "/");
    smoke::Pump(loop, 10000, [&] { return c->DocumentReady(); });
    ::unsetenv("DUNSO_WEB_PROCESS_PER_VIEW");
    Check(WebProcesses() == one + 1, "with a process per view the third has its own (" +
                                         std::to_string(WebProcesses()) + ")");
    // The first view gone, a new one joins the second's process.
    a.reset();
    auto e = plat::WebView::Create(plat::WebProfile::Chat, app.string() + "/");
    smoke::Pump(loop, 10000, [&] { return e->DocumentReady(); });
    Check(WebProcesses() == one + 1, "a view made after the first went joins a live one (" +
                                         std::to_string(WebProcesses()) + ")");
  }
  fs::remove_all(root);
  return smoke::Failures() == 0 ? 0 : 1;
}
