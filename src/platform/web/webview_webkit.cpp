// The HTML view on WebKitGTK.
//
// Our calls run through the view's script API in a world of their own, with
// every fragment, id and sheet handed over as an argument. The web process
// loads our guard module, which refuses requests the profile does not allow
// before they leave it (chat: files inside the program folder only; page:
// http(s) only). Contexts are ephemeral: nothing is stored.
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "log.h"
#include "path.h"
#include "text.h"
#include "webview.h"

namespace plat {

namespace {

// The script world of our calls; the page's own world never sees them.
constexpr char kWorld[] = "chatview-calls";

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

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  LogLine("web view: download refused");
  webkit_download_cancel(download);
}

// One context per profile and folder; each runs its own web process with the
// guard set up for it.
WebKitWebContext* ContextFor(WebProfile profile, const Utf8String& folder_url) {
  static std::map<std::string, WebKitWebContext*> contexts;
  const std::string key = profile == WebProfile::Page ? std::string("page") : "chat " + folder_url;
  auto it = contexts.find(key);
  if (it != contexts.end()) return it->second;
  WebKitWebContext* ctx = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string dir = GuardDir();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir + "/libwebguard.so", ec))
    LogLine("web view: guard module missing in " + dir + "; loads rest on the page's policy alone");
  webkit_web_context_set_web_extensions_directory(ctx, dir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(ctx, g_variant_new_string(key.c_str()));
  g_signal_connect(ctx, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  contexts.emplace(key, ctx);
  return ctx;
}

class WebKitView;

// A JSON array of strings (UTF-8 kept as it is).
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

// Handed to asynchronous calls: the view may be gone when they finish.
struct CallState {
  std::weak_ptr<WebKitView*> view;
  std::function<void(Utf8String)> done;
};

class WebKitView final : public WebView {
 public:
  WebKitView(WebProfile profile, const Utf8String& app_folder) : WebView(profile, app_folder) {
    self_ = std::make_shared<WebKitView*>(this);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(ContextFor(profile, FolderUrl())));
    g_object_ref_sink(view_);
    WebKitSettings* s = webkit_web_view_get_settings(view_);
    const bool chat = profile == WebProfile::Chat;
    webkit_settings_set_enable_javascript(s, TRUE);  // our calls; page scripts are the markup's
    webkit_settings_set_enable_javascript_markup(s, chat ? FALSE : TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
    webkit_settings_set_enable_developer_extras(s, FALSE);
    webkit_settings_set_enable_html5_local_storage(s, FALSE);
    webkit_settings_set_enable_html5_database(s, FALSE);
    webkit_settings_set_enable_page_cache(s, FALSE);
    webkit_settings_set_enable_webaudio(s, FALSE);
    webkit_settings_set_enable_webgl(s, FALSE);
    webkit_settings_set_enable_media(s, FALSE);
    webkit_settings_set_enable_media_stream(s, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_set_is_muted(view_, TRUE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitView::OnDecidePolicy), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&WebKitView::OnContextMenuSignal), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitView::OnLoadChanged), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebKitView::OnTerminated), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(&WebKitView::OnPermission), this);
    g_signal_connect(view_, "run-file-chooser", G_CALLBACK(&WebKitView::OnFileChooser), this);
    // Until a form hosts it, the view lives in a window of its own off the
    // screen, so it loads and lays out.
    holder_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(holder_), 400, 300);
    gtk_container_add(GTK_CONTAINER(holder_), GTK_WIDGET(view_));
    gtk_widget_show_all(holder_);
    if (chat) LoadBaseDocument();
  }

  ~WebKitView() override {
    self_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    if (holder_) gtk_widget_destroy(holder_);
    g_object_unref(view_);
  }

  void LoadBaseDocument() override {
    if (Profile() != WebProfile::Chat) return;
    ready_ = false;
    loadingBase_ = true;
    sheets_ = 0;
    webkit_web_view_load_html(view_, ChatBaseDocument().c_str(), FolderUrl().c_str());
  }

  bool DocumentReady() const override { return ready_; }

  void AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) override {
    if (!ready_ || fragments.empty()) return;
    // The call's arguments take no lists: the fragments travel as one JSON
    // text, read back as data.
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "frags", g_variant_new_string(JsonStringArray(fragments).c_str()));
    g_variant_builder_add(&b, "{sv}", "scroll", g_variant_new_int32(scroll_down ? 1 : 0));
    // Scrolling reads the document's height, which lays the page out: it is
    // done once per frame, not once per call, so a line per call costs no
    // layout of its own.
    Call(
        "const b = document.body; if (!b) return 0;"
        "for (const f of JSON.parse(frags)) b.insertAdjacentHTML('beforeend', f);"
        "if (scroll && !window.chatScrollPending) {"
        "  window.chatScrollPending = true;"
        "  requestAnimationFrame(() => {"
        "    window.chatScrollPending = false;"
        "    window.scrollTo(0, document.documentElement.scrollHeight);"
        "  });"
        "}"
        "return frags.length;",
        g_variant_builder_end(&b), nullptr);
  }

  void ClearBody() override {
    if (ready_) Call("if (document.body) document.body.replaceChildren(); return 0;", nullptr, nullptr);
  }

  void BodyHtml(std::function<void(Utf8String)> done) override {
    Call("return document.body ? document.body.innerHTML : '';", nullptr, std::move(done));
  }

  void SetElementHtml(const Utf8String& id, const Utf8String& html) override {
    if (!ready_ || id.empty()) return;
    Call(
        "const e = document.getElementById(id) || document.getElementsByName(id)[0];"
        "if (e) e.innerHTML = html; return 0;",
        Args({{"id", id}, {"html", html}}), nullptr);
  }

  int SheetCount() const override { return sheets_; }

  bool AddSheet(const Utf8String& css) override {
    if (!ready_ || sheets_ >= kMaxSheets) return false;
    ++sheets_;
    Call(
        "if (document.styleSheets.length >= max) return 0;"
        "const s = document.createElement('style'); s.textContent = css;"
        "document.head.appendChild(s); return 1;",
        Args({{"css", css}}, kMaxSheets), nullptr);
    return true;
  }

  void SetBackground(const Utf8String& url) override {
    if (ready_) Call("if (document.body) document.body.setAttribute('background', url); return 0;", Args({{"url", url}}), nullptr);
  }

  void Copy() override { webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY); }
  void SelectAll() override { webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_SELECT_ALL); }

  void LoadUri(const Utf8String& uri) override {
    if (Profile() != WebProfile::Page || !IsPageUrl(uri)) return;
    webkit_web_view_load_uri(view_, uri.c_str());
  }

  void* TakeWidget() override {
    if (!holder_) return nullptr;
    // Our own reference keeps the view while it changes hands.
    gtk_container_remove(GTK_CONTAINER(holder_), GTK_WIDGET(view_));
    gtk_widget_destroy(holder_);
    holder_ = nullptr;
    return view_;
  }

  void InjectLinkClick(const Utf8String& href) override {
    Call(
        "for (const a of document.querySelectorAll('a[href]'))"
        "  if (a.getAttribute('href') === href) { a.click(); return 1; }"
        "return 0;",
        Args({{"href", href}}), nullptr);
  }
  void InjectContextMenu(WebMenuKind, WebPoint, const Utf8String&) override {}
  void ProbeForTest(const Utf8String& script, std::function<void(Utf8String)> done) override {
    Call(script.c_str(), nullptr, std::move(done));
  }

  // The backend's own widget (tests and the hosting control).
  WebKitWebView* Widget() const { return view_; }

 private:
  static GVariant* Args(std::initializer_list<std::pair<const char*, const Utf8String&>> strings, int max = -1) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [k, v] : strings) g_variant_builder_add(&b, "{sv}", k, g_variant_new_string(RepairUtf8(v).c_str()));
    if (max >= 0) g_variant_builder_add(&b, "{sv}", "max", g_variant_new_int32(max));
    return g_variant_builder_end(&b);
  }

  void Call(const char* body, GVariant* args, std::function<void(Utf8String)> done) {
    auto* st = new CallState{self_, std::move(done)};
    webkit_web_view_call_async_javascript_function(view_, body, -1, args, kWorld, nullptr, nullptr,
                                                   &WebKitView::OnCallDone, st);
  }

  static void OnCallDone(GObject* source, GAsyncResult* res, gpointer data) {
    std::unique_ptr<CallState> st(static_cast<CallState*>(data));
    GError* err = nullptr;
    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &err);
    Utf8String text;
    if (err) {
      LogLine(std::string("web view: call failed: ") + err->message);
      g_error_free(err);
    } else if (v) {
      if (jsc_value_is_string(v)) {
        char* s = jsc_value_to_string(v);
        text = s ? s : "";
        g_free(s);
      }
      g_object_unref(v);
    }
    if (st->done && !st->view.expired()) st->done(text);
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    const bool chat = self->Profile() == WebProfile::Chat;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Nothing is downloaded: what the view cannot show is dropped.
      if (!webkit_response_policy_decision_is_mime_type_supported(r)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri_c = webkit_uri_request_get_uri(req);
    const std::string uri = uri_c ? uri_c : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && chat && self->loadingBase_ &&
        uri == self->FolderUrl() && !webkit_navigation_action_is_user_gesture(action)) {
      // Our own base document (the flag drops once it has committed).
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const bool top = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                     webkit_navigation_policy_decision_get_frame_name(nav) == nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (chat) {
      if (top) self->RaiseNavigate(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Page profile: the hook sees every top-level navigation and new window;
    // new windows never open, and only http(s) loads.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      self->RaiseNewWindow(uri);
      return TRUE;
    }
    bool cancel = false;
    if (top) cancel = self->RaiseNavigate(uri);
    if (!(top ? IsPageUrl(uri) : IsWebUrl(uri)) || cancel) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  static gboolean OnContextMenuSignal(WebKitWebView*, WebKitContextMenu*, GdkEvent* ev, WebKitHitTestResult* hit,
                                      gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    double x = 0, y = 0;
    if (ev) gdk_event_get_root_coords(ev, &x, &y);
    const WebPoint p{static_cast<int>(x), static_cast<int>(y)};
    if (hit && webkit_hit_test_result_context_is_link(hit)) {
      const char* href = webkit_hit_test_result_get_link_uri(hit);
      self->RaiseContextMenu(WebMenuKind::Link, p, NavigationUri(href ? href : ""));
    } else if (hit && webkit_hit_test_result_context_is_selection(hit)) {
      self->RaiseContextMenu(WebMenuKind::Selection, p, {});
    } else {
      self->RaiseContextMenu(WebMenuKind::Default, p, {});
    }
    return TRUE;  // WebKit's own menu never shows
  }

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    if (self->Profile() != WebProfile::Chat) return;
    if (ev == WEBKIT_LOAD_COMMITTED) self->loadingBase_ = false;
    if (ev == WEBKIT_LOAD_FINISHED && !self->loadingBase_) self->ready_ = true;
  }

  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    LogLine("web view: web process ended (reason " + std::to_string(static_cast<int>(reason)) +
            "); base document reloaded");
    self->LoadBaseDocument();
  }

  static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* req, gpointer) {
    webkit_permission_request_deny(req);
    return TRUE;
  }

  static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* req, gpointer) {
    webkit_file_chooser_request_cancel(req);
    return TRUE;
  }

  std::shared_ptr<WebKitView*> self_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* holder_ = nullptr;
  bool ready_ = false;
  bool loadingBase_ = false;
  int sheets_ = 0;
};

}  // namespace

std::unique_ptr<WebView> MakeWebKitWebView(WebProfile profile, const Utf8String& app_folder) {
  return std::make_unique<WebKitView>(profile, app_folder);
}

}  // namespace plat
