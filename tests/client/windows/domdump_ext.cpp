// A web process extension for the chat tests on a virtual X server: loaded
// beside the views' own guard (the test makes a folder holding both and
// points DUNSO_WEBGUARD_DIR at it), it writes the body of every chat view's
// document, as the DOM holds it, to a file in $DUNSO_DOM_DUMP every 200 ms:
// "<web process id>-<page id>.html", replaced whole (written aside, then
// renamed), so a reader never sees half a file. Pages of the page profile
// (the hall's) are left alone. It asks nothing of the network and changes
// nothing in the documents.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <string>

namespace {

std::string g_dir;

gboolean DumpPage(gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(data);
  // The main frame's script context is the plainest way to the document
  // here; newer WebKit marks the frame call as deprecated, not gone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
  if (!frame) return G_SOURCE_CONTINUE;
  JSCContext* ctx = webkit_frame_get_js_context(frame);
  if (!ctx) return G_SOURCE_CONTINUE;
  JSCValue* v = jsc_context_evaluate(ctx, "document.body ? document.body.innerHTML : ''", -1);
  std::string html;
  if (v && jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    html = s ? s : "";
    g_free(s);
  }
  if (v) g_object_unref(v);
  g_object_unref(ctx);
  const std::string name = g_dir + "/" + std::to_string(getpid()) + "-" + std::to_string(webkit_web_page_get_id(page));
  const std::string aside = name + ".part";
  if (FILE* f = std::fopen(aside.c_str(), "wb")) {
    const bool ok = std::fwrite(html.data(), 1, html.size(), f) == html.size();
    if (std::fclose(f) == 0 && ok) std::rename(aside.c_str(), (name + ".html").c_str());
  }
  return G_SOURCE_CONTINUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_ref(page);
  g_timeout_add_full(G_PRIORITY_DEFAULT, 200, DumpPage, page, g_object_unref);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  const char* dir = g_getenv("DUNSO_DOM_DUMP");
  const char* setup = data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING)
                          ? g_variant_get_string(const_cast<GVariant*>(data), nullptr)
                          : "";
  if (!dir || !*dir || std::string(setup).rfind("chat ", 0) != 0) return;
  g_dir = dir;
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
