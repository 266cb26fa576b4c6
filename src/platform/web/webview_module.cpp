// The program's side of the WebKit module: finding and opening it once, and
// the view that forwards to the module's view, keeping the profile's rules
// (which URIs load, what the hooks see) on this side.
#include "webview_module.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "dynlib.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "webview.h"
#include "window.h"

namespace plat {

namespace {

class ModuleServices final : public WebModuleServices {
 public:
  void Log(const std::string& line) override { LogLine(line); }
};

// Where the module is looked for, in order.
std::vector<std::string> ModuleCandidates() {
  if (const char* env = std::getenv("DUNSO_WEBKIT_MODULE"); env && *env) return {env};
  // The program's own folder (this code is linked into the program).
  std::vector<std::string> out{ModuleFolder(reinterpret_cast<const void*>(&WebKitModule)) + kWebModuleFile};
#ifdef DUNSO_WEBKIT_MODULE_DIR
  out.push_back(std::string(DUNSO_WEBKIT_MODULE_DIR) + "/" + kWebModuleFile);
#endif
  return out;
}

const WebModuleApi* OpenModule() {
  // Never closed, not even at exit: WebKit's own threads run on to the end
  // of the process, and unmapping their code under them would crash it.
  static SharedLibrary& library = *new SharedLibrary;
  static ModuleServices& services = *new ModuleServices;
  std::string tried;
  for (const std::string& path : ModuleCandidates()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    if (!library.Open(path)) {
      LogLine("web view: the WebKit module " + path + " cannot be opened (" + library.Error() +
              "); HTML views stay empty");
      return nullptr;
    }
    const auto entry = library.Function<WebModuleEntry>(kWebModuleEntry);
    const WebModuleApi* api = entry ? entry(&services) : nullptr;
    if (!api || api->abi != kWebModuleAbi || !api->make_view) {
      LogLine("web view: " + path + " is not a WebKit module of this program; HTML views stay empty");
      library.Close();
      return nullptr;
    }
    return api;
  }
  LogLine("web view: the WebKit module is missing (looked for " + tried + "); HTML views stay empty");
  return nullptr;
}

std::string GuardDir() {
  if (const char* env = std::getenv("DUNSO_WEBGUARD_DIR"); env && *env) return env;
  std::error_code ec;
  const std::string beside = AppPath() + "webguard";
  if (std::filesystem::is_directory(beside, ec)) return beside;
#ifdef DUNSO_WEBGUARD_DIR
  return DUNSO_WEBGUARD_DIR;
#else
  return beside;
#endif
}

// A JSON array of strings (UTF-8 repaired, kept as it is otherwise).
std::string JsonStringArray(const std::vector<Utf8String>& items) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (const Utf8String& s : items) {
    if (out.size() > 1) out += ',';
    out += '"';
    for (const char ch : RepairUtf8(s)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += ch;
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

using Strings = std::vector<std::pair<std::string, std::string>>;
using Numbers = std::vector<std::pair<std::string, int>>;

class ModuleWebView final : public WebView, private WebModuleHost {
 public:
  ModuleWebView(const WebModuleApi& api, WebProfile profile, const Utf8String& app_folder)
      : WebView(profile, app_folder), view_(api.make_view(profile, FolderUrl(), GuardDir(), this)) {
    if (profile == WebProfile::Chat) LoadBaseDocument();
  }

  void LoadBaseDocument() override {
    if (Profile() != WebProfile::Chat) return;
    sheets_ = 0;
    view_->LoadBase(ChatBaseDocument(), FolderUrl());
  }

  bool DocumentReady() const override { return view_->Ready(); }

  void AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) override {
    if (!view_->Ready() || fragments.empty()) return;
    // The call's arguments take no lists: the fragments travel as one JSON
    // text, read back as data. Scrolling reads the document's height, which
    // lays the page out: it is done once per frame, not once per call, so a
    // line per call costs no layout of its own. A picture of the new lines
    // still loading makes its line taller once it is in: the view goes down
    // again then, or the newest line would stay cut off at the bottom.
    view_->Call(
        "const b = document.body; if (!b) return 0;"
        "const first = b.children.length;"
        "for (const f of JSON.parse(frags)) b.insertAdjacentHTML('beforeend', f);"
        "if (scroll) {"
        "  const down = () => {"
        "    if (window.chatScrollPending) return;"
        "    window.chatScrollPending = true;"
        "    requestAnimationFrame(() => {"
        "      window.chatScrollPending = false;"
        "      window.scrollTo(0, document.documentElement.scrollHeight);"
        "    });"
        "  };"
        "  down();"
        "  for (let i = first; i < b.children.length; ++i) {"
        "    const e = b.children[i];"
        "    for (const p of e.tagName === 'IMG' ? [e] : e.getElementsByTagName('img'))"
        "      if (!p.complete) p.addEventListener('load', down, {once: true});"
        "  }"
        "}"
        "return frags.length;",
        Strings{{"frags", JsonStringArray(fragments)}}, Numbers{{"scroll", scroll_down ? 1 : 0}}, nullptr);
  }

  void ClearBody() override {
    if (view_->Ready()) view_->Call("if (document.body) document.body.replaceChildren(); return 0;", {}, {}, nullptr);
  }

  void BodyHtml(std::function<void(Utf8String)> done) override {
    view_->Call("return document.body ? document.body.innerHTML : '';", {}, {}, std::move(done));
  }

  void SetElementHtml(const Utf8String& id, const Utf8String& html) override {
    if (!view_->Ready() || id.empty()) return;
    view_->Call(
        "const e = document.getElementById(id) || document.getElementsByName(id)[0];"
        "if (e) e.innerHTML = html; return 0;",
        Strings{{"id", RepairUtf8(id)}, {"html", RepairUtf8(html)}}, {}, nullptr);
  }

  int SheetCount() const override { return sheets_; }

  bool AddSheet(const Utf8String& css) override {
    if (!view_->Ready() || sheets_ >= kMaxSheets) return false;
    ++sheets_;
    view_->Call(
        "if (document.styleSheets.length >= max) return 0;"
        "const s = document.createElement('style'); s.textContent = css;"
        "document.head.appendChild(s); return 1;",
        Strings{{"css", RepairUtf8(css)}}, Numbers{{"max", kMaxSheets}}, nullptr);
    return true;
  }

  void SetBackground(const Utf8String& url) override {
    if (view_->Ready())
      view_->Call("if (document.body) document.body.setAttribute('background', url); return 0;",
                  Strings{{"url", RepairUtf8(url)}}, {}, nullptr);
  }

  void Copy() override { view_->Copy(); }
  void SelectAll() override { view_->SelectAll(); }

  void LoadUri(const Utf8String& uri) override {
    if (Profile() != WebProfile::Page || !IsPageUrl(uri)) return;
    view_->LoadUri(uri);
  }

  void* TakeWidget() override { return view_->TakeWidget(); }

  void InjectLinkClick(const Utf8String& href) override {
    view_->Call(
        "for (const a of document.querySelectorAll('a[href]'))"
        "  if (a.getAttribute('href') === href) { a.click(); return 1; }"
        "return 0;",
        Strings{{"href", RepairUtf8(href)}}, {}, nullptr);
  }
  void InjectContextMenu(WebMenuKind, WebPoint, const Utf8String&) override {}
  void ProbeForTest(const Utf8String& script, std::function<void(Utf8String)> done) override {
    view_->Call(script, {}, {}, std::move(done));
  }

 private:
  // The chat profile cancels every navigation after the hook saw it (ours
  // passed in the module before coming here). The page profile: the hook
  // sees every top-level one and may cancel it; the main frame loads http,
  // https and about:blank only, frames http and https only.
  bool DecideNavigation(const std::string& uri, bool top) override {
    if (Profile() == WebProfile::Chat) {
      if (top) RaiseNavigate(uri);
      return false;
    }
    const bool cancel = top && RaiseNavigate(uri);
    return !cancel && (top ? IsPageUrl(uri) : IsWebUrl(uri));
  }
  void NewWindow(const std::string& uri) override { RaiseNewWindow(uri); }
  void ProcessEnded(int reason) override {
    if (Profile() != WebProfile::Chat) {
      LogLine("web view: web process ended (reason " + std::to_string(reason) + ")");
      return;
    }
    LogLine("web view: web process ended (reason " + std::to_string(reason) + "); base document reloaded");
    LoadBaseDocument();
  }
  std::string LoadFailedPage(const std::string& uri, WebLoadError why) override {
    LogLine("web view: " + UrlForLog(uri) + " not loaded (" + std::to_string(static_cast<int>(why)) + ")");
    return LoadErrorPage(uri, why);
  }
  void ContextMenu(WebMenuKind kind, WebPoint screen, const std::string& href) override {
    RaiseContextMenu(kind, screen, href.empty() ? Utf8String() : NavigationUri(href));
  }

  std::unique_ptr<WebModuleView> view_;
  int sheets_ = 0;
};

// A view whose engine view is made after the next frame (AfterNextFrame):
// opening the module and making a view take long, and a window's first
// picture need not wait for them. Until then it is a view whose document is
// still loading: it takes no content (as any view before its document is
// ready), a page to show is kept for then, and whatever needs the engine
// (the widget, the test hooks, reading the body) makes it at once. The
// engine view's events come out of this one, with this one's hooks.
class DeferredWebView final : public WebView {
 public:
  // The longest a view waits for a frame before it is made anyway.
  static constexpr std::uint32_t kMostWaitMs = 1000;

  DeferredWebView(WebProfile profile, const Utf8String& app_folder) : WebView(profile, app_folder) {
    const std::weak_ptr<bool> alive = alive_;
    AfterNextFrame(
        [this, alive] {
          if (!alive.expired()) Make();
        },
        kMostWaitMs);
  }
  ~DeferredWebView() override { alive_.reset(); }

  bool WidgetPending() const override { return !real_; }
  void TakeWidgetWhenMade(std::function<void(void*)> take) override {
    if (real_) {
      if (take) take(real_->TakeWidget());
      return;
    }
    take_ = std::move(take);
  }

  void LoadBaseDocument() override {
    if (real_) real_->LoadBaseDocument();  // else it loads it when made
  }
  bool DocumentReady() const override { return real_ && real_->DocumentReady(); }
  void AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) override {
    if (real_) real_->AppendHtml(fragments, scroll_down);
  }
  void ClearBody() override {
    if (real_) real_->ClearBody();
  }
  void BodyHtml(std::function<void(Utf8String)> done) override { Made().BodyHtml(std::move(done)); }
  void SetElementHtml(const Utf8String& id, const Utf8String& html) override {
    if (real_) real_->SetElementHtml(id, html);
  }
  int SheetCount() const override { return real_ ? real_->SheetCount() : 0; }
  bool AddSheet(const Utf8String& css) override { return real_ && real_->AddSheet(css); }
  void SetBackground(const Utf8String& url) override {
    if (real_) real_->SetBackground(url);
  }
  void Copy() override { Made().Copy(); }
  void SelectAll() override { Made().SelectAll(); }
  void LoadUri(const Utf8String& uri) override {
    if (real_) real_->LoadUri(uri);
    else pendingUri_ = uri;
  }
  void* TakeWidget() override { return Made().TakeWidget(); }
  void InjectLinkClick(const Utf8String& href) override { Made().InjectLinkClick(href); }
  void InjectContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href) override {
    Made().InjectContextMenu(kind, screen, href);
  }
  void ProbeForTest(const Utf8String& script, std::function<void(Utf8String)> done) override {
    Made().ProbeForTest(script, std::move(done));
  }

 private:
  WebView& Made() {
    Make();
    return *real_;
  }

  void Make() {
    if (real_) return;
    real_ = MakeWebKitWebView(Profile(), Folder());
    if (!real_) real_ = MakeHeadlessWebView(Profile(), Folder());
    // Its navigations count here and reach this view's hooks: the engine
    // view decides on what this one's hook answers.
    real_->OnBeforeNavigate = [this](const Utf8String&) { return RaiseNavigate(real_->RawNavigationUri()); };
    real_->OnContextMenu = [this](WebMenuKind kind, WebPoint screen, const Utf8String& href) {
      RaiseContextMenu(kind, screen, href);
    };
    if (!pendingUri_.empty()) real_->LoadUri(std::exchange(pendingUri_, Utf8String()));
    if (auto take = std::move(take_)) {
      take_ = nullptr;
      take(real_->TakeWidget());
    }
  }

  std::unique_ptr<WebView> real_;
  std::function<void(void*)> take_;
  Utf8String pendingUri_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

const WebModuleApi* WebKitModule() {
  static const WebModuleApi* const api = OpenModule();
  return api;
}

std::unique_ptr<WebView> MakeWebKitWebView(WebProfile profile, const Utf8String& app_folder) {
  const WebModuleApi* api = WebKitModule();
  if (!api) return nullptr;
  return std::make_unique<ModuleWebView>(*api, profile, app_folder);
}

std::unique_ptr<WebView> MakeDeferredWebKitWebView(WebProfile profile, const Utf8String& app_folder) {
  return std::make_unique<DeferredWebView>(profile, app_folder);
}

}  // namespace plat
