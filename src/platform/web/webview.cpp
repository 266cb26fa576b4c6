// Parts of the HTML views shared by both backends: folder URLs, the URI form
// the events report, confinement of loads, and the chat base document.
#include "webview.h"

#include "log.h"
#include "loop.h"
#include "path.h"
#include "shell.h"
#include "text.h"
#include "webview_confine.h"
#include "window.h"

namespace plat {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

Utf8String FileUrlOfPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  Utf8String out = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Utf8String FileUrlOfFolder(std::string_view folder) {
  Utf8String out = FileUrlOfPath(folder);
  if (out.back() != '/') out += '/';
  return out;
}

Utf8String NavigationUri(std::string_view raw) {
  std::string s(raw);
  // The scheme is what comes before the first ':' when it is made of scheme
  // characters; the parser reports it in lower case.
  const std::size_t colon = s.find(':');
  if (colon != std::string::npos && colon > 0) {
    bool scheme = true;
    for (std::size_t i = 0; i < colon; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
      if (!ok) scheme = false;
    }
    if (scheme) s = AsciiLower(s.substr(0, colon)) + s.substr(colon);
  }
  return RepairUtf8(UrlPercentDecode(s));
}

Utf8String ChatBaseDocument() {
  // Scripts of the page never run: the policy admits no script source, and
  // pictures and sheets only from files. Our own calls do not go through the
  // page's scripts.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src file:; style-src file: 'unsafe-inline'; script-src 'none'; object-src 'none'; "
         "frame-src 'none'; form-action 'none'; base-uri 'none'\">"
         "</head><body></body></html>";
}

WebView::WebView(WebProfile profile, const Utf8String& app_folder)
    : profile_(profile), folder_(app_folder.empty() ? AppPath() : app_folder) {
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
  folderUrl_ = FileUrlOfFolder(folder_);
}

std::unique_ptr<WebView> WebView::Create(WebProfile profile, const Utf8String& app_folder) {
#ifdef DUNSO_HAVE_WEBKIT
  // Without the WebKit module (logged once) the view is the headless one:
  // it keeps its document, and nothing shows.
  if (ActiveUiBackend() == UiBackend::Gtk) {
    // On the real loop the engine's view comes after the next frame; a test
    // pump that moves its own clock gets it at once.
    if (GuiLoop().Backend() == LoopBackend::GLib) return MakeDeferredWebKitWebView(profile, app_folder);
    if (auto view = MakeWebKitWebView(profile, app_folder)) return view;
  }
#endif
  return MakeHeadlessWebView(profile, app_folder);
}

WebControl::WebControl(WebProfile profile, const Utf8String& app_folder)
    : view_(WebView::Create(profile, app_folder)) {
  if (view_->WidgetPending()) ReserveNativeWidget();
  view_->TakeWidgetWhenMade([this](void* w) { FillNativeWidget(w); });
}

// The view goes first; the base then destroys the widget with its box.
WebControl::~WebControl() = default;

bool WebControl::LoadPage(const Utf8String& uri) {
  if (!IsWebUrl(uri)) return false;
  if (view_->Profile() != WebProfile::Page) {
    auto page = WebView::Create(WebProfile::Page, view_->Folder());
    page->OnBeforeNavigate = view_->OnBeforeNavigate;
    page->OnContextMenu = view_->OnContextMenu;
    if (void* w = page->TakeWidget()) ReplaceNativeWidget(w);
    view_->TakeWidgetWhenMade(nullptr);  // the place is the page's now
    retired_ = std::move(view_);
    view_ = std::move(page);
  }
  view_->LoadUri(uri);
  return true;
}

bool WebView::RaiseNavigate(std::string_view raw_uri) {
  ++navigations_;
  rawNavigation_ = Utf8String(raw_uri);
  bool cancel = false;
  if (OnBeforeNavigate) cancel = OnBeforeNavigate(NavigationUri(raw_uri));
  return profile_ == WebProfile::Chat || cancel;
}

void WebView::RaiseNewWindow(std::string_view raw_uri) {
  const bool cancel = RaiseNavigate(raw_uri);
  if (cancel) return;
  const Utf8String uri = NavigationUri(raw_uri);
  if (!IsWebUrl(uri)) {
    LogLine("web view: new window refused: " + UrlForLog(uri));
    return;
  }
  const OpenResult r = OpenDocumentUtf8(uri);
  if (r != OpenResult::Opened) LogLine("web view: the browser did not open " + UrlForLog(uri));
}

bool IsPageUrl(std::string_view url) { return IsWebUrl(url) || url == "about:blank"; }

Utf8String LoadErrorPage(std::string_view uri, WebLoadError why) {
  const char* reason = "网络出错，网页没有打开。";
  switch (why) {
    case WebLoadError::Refused: reason = "服务器拒绝了连接，它可能没有运行。"; break;
    case WebLoadError::HostNotFound: reason = "找不到服务器，请检查网络设置。"; break;
    case WebLoadError::TimedOut: reason = "连接服务器超时。"; break;
    case WebLoadError::Other: break;
  }
  Utf8String address;
  for (const char c : UrlForLog(uri)) {
    switch (c) {
      case '&': address += "&amp;"; break;
      case '<': address += "&lt;"; break;
      case '>': address += "&gt;"; break;
      case '"': address += "&quot;"; break;
      case '\'': address += "&#39;"; break;
      default: address += c;
    }
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>网页无法打开</title>"
         "<style>body{margin:0;background:#fdf1dc;color:#5a4632;font:14px sans-serif}"
         "div{margin:32px 20px}h1{margin:0 0 12px;font-size:18px;color:#b5562b}"
         ".a{color:#8a7660;word-break:break-all}</style></head><body><div id=\"loaderror\">"
         "<h1>网页无法打开</h1><p>" +
         Utf8String(reason) + "</p><p class=\"a\">" + address +
         "</p><p>请检查网络后点击“刷新”再试。</p></div></body></html>";
}

Utf8String UrlForLog(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return Utf8String(url.substr(0, cut));
}

void WebView::RaiseContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href) {
  if (OnContextMenu) OnContextMenu(kind, screen, href);
}

}  // namespace plat
