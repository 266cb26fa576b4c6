// HTML views: the chat views of the programs and the web pages some windows
// embed.
//
// Two profiles:
//   WebProfile::Chat  our own base document, with the program folder as its
//                     base URL. Page scripts never run (no script markup, a
//                     Content-Security-Policy that admits only file: pictures
//                     and style sheets plus inline styles). Our own calls run
//                     through the view's script API in a world of their own,
//                     with fragments handed over as arguments, never pasted
//                     into code. Every navigation is cancelled after the
//                     before-navigate event saw it; loads outside the program
//                     folder are refused; nothing is stored.
//   WebProfile::Page  http(s) pages with their own scripts; the hook sees every
//                     top-level navigation (ours too) and may cancel it; new
//                     windows go to the hook as well; no downloads, no file:
//                     loads, no sound.
//
// Backends: WebKitGTK on the GTK backend, from a module opened with the first
// view (webview_module.h); on the headless one, and on the GTK one when that
// module is missing, a document model (the base document's body as text,
// style sheets, background) with injected clicks, so tests can drive the
// events.
//
// Ownership: the creator owns the view. Everything runs on the GUI thread;
// the events are called on it too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native.h"
#include "types.h"
#include "webview_confine.h"
#include "webview_types.h"

namespace plat {

class Control;

class WebView {
 public:
  // A document holds at most this many style sheets; more are refused.
  static constexpr int kMaxSheets = 32;

  virtual ~WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // A view of the active UI backend. app_folder is the folder (with trailing
  // '/') the chat profile serves its base document from and confines loads
  // to; empty means AppPath().
  static std::unique_ptr<WebView> Create(WebProfile profile, const Utf8String& app_folder = {});

  WebProfile Profile() const { return profile_; }
  // The folder as URL: "file://" and the percent-encoded path (trailing '/').
  const Utf8String& FolderUrl() const { return folderUrl_; }
  const Utf8String& Folder() const { return folder_; }

  // ---- Chat profile ----
  // Loads the base document again (an empty body); DocumentReady turns false
  // until it has finished loading.
  virtual void LoadBaseDocument() = 0;
  // The base document has finished loading and takes calls.
  virtual bool DocumentReady() const = 0;
  // Inserts each fragment on its own at the body's end (so a fragment with an
  // unclosed tag cannot swallow the next), in order, in one call; then
  // scrolls to the bottom when asked.
  virtual void AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) = 0;
  // Empties the body.
  virtual void ClearBody() = 0;
  // The body's inner HTML, handed to done on the GUI thread (empty when there
  // is no document).
  virtual void BodyHtml(std::function<void(Utf8String)> done) = 0;
  // Replaces the inner HTML of the first element whose id, else whose name,
  // is id.
  virtual void SetElementHtml(const Utf8String& id, const Utf8String& html) = 0;
  // Style sheets of the document (ours and the base document's).
  virtual int SheetCount() const = 0;
  // Adds a sheet with the given text at the end; false past kMaxSheets.
  virtual bool AddSheet(const Utf8String& css) = 0;
  // The body's background picture.
  virtual void SetBackground(const Utf8String& url) = 0;
  virtual void Copy() = 0;
  virtual void SelectAll() = 0;

  // ---- Page profile ----
  virtual void LoadUri(const Utf8String& uri) = 0;

  // ---- Hosting ----
  // Hands the backend's widget over to a control that hosts it on a form
  // (a GtkWidget* with a reference of its own; nullptr headless). Until then
  // the view lives off the screen, so it loads and lays out all the same.
  virtual void* TakeWidget() { return nullptr; }
  // A view Create made on the shown GUI makes its engine's view only after
  // the next frame (AfterNextFrame), so a window's first picture does not
  // wait for the web engine: its widget comes then. take gets the widget
  // once the view has made it (at once when it has; nullptr when it makes
  // none); an empty take cancels the one given before.
  virtual bool WidgetPending() const { return false; }
  virtual void TakeWidgetWhenMade(std::function<void(void*)> take) {
    if (take) take(TakeWidget());
  }

  // ---- Events ----
  // Before every navigation the page starts (a click, a form, a refresh) and,
  // in the page profile, every top-level load and new window. The URI comes
  // as parsed (scheme in lower case) with percent escapes decoded as UTF-8.
  // Return true to cancel; the chat profile cancels whatever the answer.
  std::function<bool(const Utf8String& uri)> OnBeforeNavigate;
  // A right click: the kind, the point on the screen and, for links, the
  // link's href. The browser's own menu never shows.
  std::function<void(WebMenuKind kind, WebPoint screen, const Utf8String& href)> OnContextMenu;

  // ---- Test hooks ----
  // Clicks the first link whose href attribute is href (WebKit: a DOM click
  // on the real link, through the view's navigation policy).
  virtual void InjectLinkClick(const Utf8String& href) = 0;
  // A page asking for a new window on href (a target="_blank" link, a
  // script's window.open).
  virtual void InjectNewWindow(const Utf8String& href) { RaiseNewWindow(href); }
  // A right click of the given kind at a screen point (headless only).
  virtual void InjectContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href) = 0;
  // Runs a probe in our own script world and hands its text result to done
  // (headless: the empty text).
  virtual void ProbeForTest(const Utf8String& script, std::function<void(Utf8String)> done) = 0;
  // Number of navigations started, delivered or not.
  std::uint64_t NavigationCount() const { return navigations_; }
  // The URI of the navigation the hook was last asked about, as the page
  // wrote it (escapes kept), for a handler that loads it elsewhere.
  const Utf8String& RawNavigationUri() const { return rawNavigation_; }

 protected:
  WebView(WebProfile profile, const Utf8String& app_folder);
  // Delivers a navigation to the hook; returns whether it is cancelled.
  bool RaiseNavigate(std::string_view raw_uri);
  // A new window the page asks for: never opened here; the hook sees it
  // first, then (page profile, not cancelled, http or https only) the
  // desktop's default browser opens it.
  void RaiseNewWindow(std::string_view raw_uri);
  void RaiseContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href);

 private:
  WebProfile profile_;
  Utf8String folder_;
  Utf8String folderUrl_;
  std::uint64_t navigations_ = 0;
  Utf8String rawNavigation_;
};

// An HTML view as a control of a form: the view's widget laid over the
// form's picture at the control's place (headless: a plain box). The
// control owns the view.
class WebControl : public NativeControl {
 public:
  explicit WebControl(WebProfile profile, const Utf8String& app_folder = {});
  ~WebControl() override;
  WebView& View() { return *view_; }

  // Shows the web page uri (http or https only; others are refused, false)
  // in a page-profile view. A chat view is replaced by a new page view that
  // takes over its events (the old one lives on, unseen, until the control
  // goes, as it may be the caller). Never call it from inside the view's
  // own events: post it.
  bool LoadPage(const Utf8String& uri);

 private:
  std::unique_ptr<WebView> view_;
  std::unique_ptr<WebView> retired_;
};

// "file://" and the percent-encoded folder path (unreserved characters and
// '/' kept as they are).
Utf8String FileUrlOfFolder(std::string_view folder);
// The same for a file's path (no trailing '/' added).
Utf8String FileUrlOfPath(std::string_view path);
// A URI as the view reports it: the scheme in lower case, every percent
// escape decoded (the result read as UTF-8, invalid sequences repaired).
Utf8String NavigationUri(std::string_view raw);
// What a page view may load in its main frame: http, https and about:blank.
bool IsPageUrl(std::string_view url);
// A URL fit for a log line: the query and fragment dropped (page links carry
// the password digest there).
Utf8String UrlForLog(std::string_view url);
// The chat profile's base document.
Utf8String ChatBaseDocument();
// The page a page view shows when its main frame could not load uri: in
// the programs' language, with the reason and the address (without its
// query, which can carry a digest), and no scripts.
Utf8String LoadErrorPage(std::string_view uri, WebLoadError why);

// Backends.
std::unique_ptr<WebView> MakeHeadlessWebView(WebProfile profile, const Utf8String& app_folder);
#ifdef DUNSO_HAVE_WEBKIT
// nullptr when the WebKit module cannot be had.
std::unique_ptr<WebView> MakeWebKitWebView(WebProfile profile, const Utf8String& app_folder);
// The same, made after the next frame (the module opened then too; the
// headless view when it cannot be had).
std::unique_ptr<WebView> MakeDeferredWebKitWebView(WebProfile profile, const Utf8String& app_folder);
#endif

}  // namespace plat
