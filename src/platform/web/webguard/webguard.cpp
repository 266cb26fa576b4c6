// The guard an HTML view's web process loads: it refuses every request the
// profile does not allow before it leaves the process. A chat view may read
// files inside the program folder only; a page may load http(s) only.
//
// Set up through the context's initialisation data: a string, "chat " and
// the folder's file URL, or "page".
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "webview_confine.h"

namespace {

bool g_chat = true;
std::string g_folderUrl;

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return TRUE;
  const std::string_view u(uri);
  const bool allowed = g_chat ? plat::FileUrlInsideFolder(u, g_folderUrl) : plat::IsWebUrl(u);
  return allowed ? FALSE : TRUE;  // TRUE stops the request
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  const char* setup = data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING)
                          ? g_variant_get_string(const_cast<GVariant*>(data), nullptr)
                          : "";
  const std::string s(setup);
  if (s == "page") {
    g_chat = false;
  } else if (s.rfind("chat ", 0) == 0) {
    g_chat = true;
    g_folderUrl = s.substr(5);
  } else {
    // Unknown setup: refuse every load.
    g_chat = true;
    g_folderUrl.clear();
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
