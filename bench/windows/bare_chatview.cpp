// The anchor of the chat path benchmark: one undecorated window at the room
// window's place holding two web views at the places of the room's private
// and public views, set up as the client's chat views are (page scripts
// off and the program's own calls on, no hardware acceleration), each
// loading one document (the benchmark writes them as the chat base document
// with its content policy and the view style sheet). A line
// "feed PATH" on standard input hands the public view the HTML fragments of
// PATH (one a line), one per 1 ms tick of the main loop, each with the
// call the client's views append with. Idle until SIGTERM.
//
//   bench_bare_chatview X Y W H  PX PY PW PH  QX QY QW QH  PRIVATE_HTML PUBLIC_HTML BASE_URI
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_base;
WebKitWebView* g_public = nullptr;
std::vector<std::string> g_feed;
std::size_t g_next = 0;

std::string ReadFile(const char* path) {
  gchar* text = nullptr;
  gsize n = 0;
  if (!g_file_get_contents(path, &text, &n, nullptr)) return {};
  std::string s(text, n);
  g_free(text);
  return s;
}

WebKitWebView* View(GtkWidget* fixed, const int* r, const std::string& html) {
  WebKitSettings* s = webkit_settings_new();
  webkit_settings_set_enable_javascript(s, TRUE);
  webkit_settings_set_enable_javascript_markup(s, FALSE);
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(s, FALSE);
  GtkWidget* view = webkit_web_view_new_with_settings(s);
  g_object_unref(s);
  gtk_widget_set_size_request(view, r[2], r[3]);
  gtk_fixed_put(GTK_FIXED(fixed), view, r[0], r[1]);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), g_base.c_str());
  return WEBKIT_WEB_VIEW(view);
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string JsonString(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One fragment a tick, as the client's views append a batch: inserted at
// the end of the body, the scroll to the bottom once per frame.
gboolean FeedTick(gpointer) {
  if (g_next >= g_feed.size()) return G_SOURCE_REMOVE;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  const std::string json = "[" + JsonString(g_feed[g_next++]) + "]";
  g_variant_builder_add(&b, "{sv}", "frags", g_variant_new_string(json.c_str()));
  g_variant_builder_add(&b, "{sv}", "scroll", g_variant_new_int32(1));
  webkit_web_view_call_async_javascript_function(
      g_public,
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
      -1, g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

gboolean OnInput(GIOChannel* ch, GIOCondition cond, gpointer) {
  if (cond & (G_IO_HUP | G_IO_ERR)) return FALSE;
  gchar* line = nullptr;
  if (g_io_channel_read_line(ch, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return FALSE;
  std::string cmd(line ? line : "");
  g_free(line);
  while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
  const std::string feed = "feed ";
  if (cmd.rfind(feed, 0) == 0) {
    const std::string text = ReadFile(cmd.c_str() + feed.size());
    g_feed.clear();
    g_next = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) g_feed.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    g_timeout_add(1, FeedTick, nullptr);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 16) return 2;
  int v[12];
  for (int i = 0; i < 12; ++i) v[i] = std::atoi(argv[1 + i]);
  g_base = argv[15];
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare chat view");
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), v[2], v[3]);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_move(GTK_WINDOW(w), v[0], v[1]);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(w), fixed);
  View(fixed, v + 4, ReadFile(argv[13]));
  g_public = View(fixed, v + 8, ReadFile(argv[14]));
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
