// The HTML view on WebKitGTK, built as the module dunso_webkit.so that the
// program opens with the first view it makes (webview_module.h).
//
// Our calls run through the view's script API in a world of their own, with
// every fragment, id and sheet handed over as an argument. The web process
// loads our guard module, which refuses requests the profile does not allow
// before they leave it (chat: files inside the program folder only; page:
// http(s) only). Contexts are ephemeral: nothing is stored. What the page
// may do is the program's decision: each navigation goes to the view's host.
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "webview_module.h"

namespace plat {

namespace {

// The script world of our calls; the page's own world never sees them.
constexpr char kWorld[] = "chatview-calls";

WebModuleServices* g_services = nullptr;

void Log(const std::string& line) {
  if (g_services) g_services->Log(line);
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  Log("web view: download refused");
  webkit_download_cancel(download);
}

// One context per profile and folder, each with the guard set up for it.
// The views of one context share one web process (each is related to a live
// one), unless DUNSO_WEB_PROCESS_PER_VIEW asks for a process each.
WebKitWebContext* ContextFor(WebProfile profile, const std::string& folder_url, const std::string& guard_dir) {
  static std::map<std::string, WebKitWebContext*> contexts;
  const std::string key = profile == WebProfile::Page ? std::string("page") : "chat " + folder_url;
  auto it = contexts.find(key);
  if (it != contexts.end()) return it->second;
  // One store for all contexts: nothing is kept in it, and it lets the
  // contexts use one network process.
  static WebKitWebsiteDataManager* const store = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(store);
  webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(guard_dir + "/libwebguard.so", ec))
    Log("web view: guard module missing in " + guard_dir + "; loads rest on the page's policy alone");
  webkit_web_context_set_web_extensions_directory(ctx, guard_dir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(ctx, g_variant_new_string(key.c_str()));
  g_signal_connect(ctx, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  contexts.emplace(key, ctx);
  return ctx;
}

bool ProcessPerView() {
  const char* env = std::getenv("DUNSO_WEB_PROCESS_PER_VIEW");
  return env && *env && std::strcmp(env, "0") != 0;
}

// The live views of each context, the oldest first.
std::map<WebKitWebContext*, std::vector<WebKitWebView*>>& LiveViews() {
  static std::map<WebKitWebContext*, std::vector<WebKitWebView*>> views;
  return views;
}

// A new view in ctx, in the web process of a live view of it when there is
// one. Only the process is shared: the view has its own settings, content
// rules and signal hooks; the guard comes with the context.
WebKitWebView* NewView(WebKitWebContext* ctx) {
  std::vector<WebKitWebView*>& live = LiveViews()[ctx];
  WebKitWebView* view = nullptr;
  if (!live.empty() && !ProcessPerView())
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", live.front(), nullptr));
  else
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(ctx));
  live.push_back(view);
  return view;
}

void ViewGone(WebKitWebView* view) {
  auto& all = LiveViews();
  auto it = all.find(webkit_web_view_get_context(view));
  if (it == all.end()) return;
  std::erase(it->second, view);
}

class WebKitView;

// Handed to asynchronous calls: the view may be gone when they finish.
struct CallState {
  std::weak_ptr<WebKitView*> view;
  std::function<void(std::string)> done;
};

class WebKitView final : public WebModuleView {
 public:
  WebKitView(WebProfile profile, const std::string& folder_url, const std::string& guard_dir, WebModuleHost* host)
      : profile_(profile), host_(host) {
    self_ = std::make_shared<WebKitView*>(this);
    view_ = NewView(ContextFor(profile, folder_url, guard_dir));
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
    if (!chat) g_signal_connect(view_, "load-failed", G_CALLBACK(&WebKitView::OnLoadFailed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebKitView::OnTerminated), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(&WebKitView::OnPermission), this);
    g_signal_connect(view_, "run-file-chooser", G_CALLBACK(&WebKitView::OnFileChooser), this);
    // Until a form hosts it, the view lives in a window of its own off the
    // screen, so it loads and lays out.
    holder_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(holder_), 400, 300);
    gtk_container_add(GTK_CONTAINER(holder_), GTK_WIDGET(view_));
    gtk_widget_show_all(holder_);
  }

  ~WebKitView() override {
    self_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    ViewGone(view_);
    if (holder_) gtk_widget_destroy(holder_);
    g_object_unref(view_);
  }

  void LoadBase(const std::string& html, const std::string& base_url) override {
    ready_ = false;
    loadingBase_ = true;
    baseUrl_ = base_url;
    webkit_web_view_load_html(view_, html.c_str(), base_url.c_str());
  }

  bool Ready() const override { return ready_; }

  void LoadUri(const std::string& uri) override { webkit_web_view_load_uri(view_, uri.c_str()); }

  void Call(const std::string& body, const std::vector<std::pair<std::string, std::string>>& strings,
            const std::vector<std::pair<std::string, int>>& numbers, std::function<void(std::string)> done) override {
    GVariant* args = nullptr;
    if (!strings.empty() || !numbers.empty()) {
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
      for (const auto& [k, v] : strings) g_variant_builder_add(&b, "{sv}", k.c_str(), g_variant_new_string(v.c_str()));
      for (const auto& [k, v] : numbers) g_variant_builder_add(&b, "{sv}", k.c_str(), g_variant_new_int32(v));
      args = g_variant_builder_end(&b);
    }
    auto* st = new CallState{self_, std::move(done)};
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, args, kWorld, nullptr, nullptr,
                                                   &WebKitView::OnCallDone, st);
  }

  void Copy() override { webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY); }
  void SelectAll() override { webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_SELECT_ALL); }

  void* TakeWidget() override {
    if (!holder_) return nullptr;
    // Our own reference keeps the view while it changes hands.
    gtk_container_remove(GTK_CONTAINER(holder_), GTK_WIDGET(view_));
    gtk_widget_destroy(holder_);
    holder_ = nullptr;
    return view_;
  }

 private:
  static void OnCallDone(GObject* source, GAsyncResult* res, gpointer data) {
    std::unique_ptr<CallState> st(static_cast<CallState*>(data));
    GError* err = nullptr;
    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &err);
    std::string text;
    if (err) {
      Log(std::string("web view: call failed: ") + err->message);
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
    const bool chat = self->profile_ == WebProfile::Chat;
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !chat && !self->errorPageUri_.empty() &&
        uri == self->errorPageUri_ && !webkit_navigation_action_is_user_gesture(action)) {
      // Our own page in place of one that failed: no link of the page's.
      self->errorPageUri_.clear();
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && chat && self->loadingBase_ &&
        uri == self->baseUrl_ && !webkit_navigation_action_is_user_gesture(action)) {
      // Our own base document (the flag drops once it has committed).
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const bool top = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                     webkit_navigation_policy_decision_get_frame_name(nav) == nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    // A page's new windows never open here: the host decides what becomes
    // of them.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && !chat) {
      webkit_policy_decision_ignore(decision);
      self->host_->NewWindow(uri);
      return TRUE;
    }
    if (self->host_->DecideNavigation(uri, top))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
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
      self->host_->ContextMenu(WebMenuKind::Link, p, href ? href : "");
    } else if (hit && webkit_hit_test_result_context_is_selection(hit)) {
      self->host_->ContextMenu(WebMenuKind::Selection, p, {});
    } else {
      self->host_->ContextMenu(WebMenuKind::Default, p, {});
    }
    return TRUE;  // WebKit's own menu never shows
  }

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    if (self->profile_ != WebProfile::Chat) return;
    if (ev == WEBKIT_LOAD_COMMITTED) self->loadingBase_ = false;
    if (ev == WEBKIT_LOAD_FINISHED && !self->loadingBase_) self->ready_ = true;
  }

  // A page that failed in the main frame: the program's own page in its
  // place (cancelled loads, ours or the page's, show nothing).
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    if (!error || !failing_uri) return FALSE;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR)
      return FALSE;
    WebLoadError why = WebLoadError::Other;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) why = WebLoadError::Refused;
    else if (error->domain == G_RESOLVER_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
      why = WebLoadError::HostNotFound;
    else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) why = WebLoadError::TimedOut;
    else if (error->message && std::strstr(error->message, "refused")) why = WebLoadError::Refused;
    const std::string html = self->host_->LoadFailedPage(failing_uri, why);
    if (html.empty()) return FALSE;
    self->errorPageUri_ = failing_uri;
    webkit_web_view_load_alternate_html(self->view_, html.c_str(), failing_uri, nullptr);
    return TRUE;
  }

  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    static_cast<WebKitView*>(data)->host_->ProcessEnded(static_cast<int>(reason));
  }

  static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* req, gpointer) {
    webkit_permission_request_deny(req);
    return TRUE;
  }

  static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* req, gpointer) {
    webkit_file_chooser_request_cancel(req);
    return TRUE;
  }

  const WebProfile profile_;
  WebModuleHost* const host_;
  std::shared_ptr<WebKitView*> self_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* holder_ = nullptr;
  bool ready_ = false;
  bool loadingBase_ = false;
  std::string baseUrl_;
  std::string errorPageUri_;  // our page for it is on its way
};

WebModuleView* MakeView(WebProfile profile, const std::string& folder_url, const std::string& guard_dir,
                        WebModuleHost* host) {
  return new WebKitView(profile, folder_url, guard_dir, host);
}

}  // namespace

}  // namespace plat

extern "C" __attribute__((visibility("default"))) const plat::WebModuleApi* dunso_webkit_module(
    plat::WebModuleServices* services) {
  static const plat::WebModuleApi api{plat::kWebModuleAbi, &plat::MakeView};
  plat::g_services = services;
  return &api;
}
