// The anchor of the room benchmarks: one undecorated window at a given place
// and size holding two web views at the places of the room's private and
// public views, each loading one document (webkit_web_view_load_html, page
// scripts off, as the room's views run), then idle until SIGTERM. A line
// "load private PATH" or "load public PATH" on standard input loads the
// document in PATH into that view in one webkit_web_view_load_html.
//
//   bench_bare_room X Y W H  PX PY PW PH  QX QY QW QH  PRIVATE_HTML PUBLIC_HTML BASE_URI
//
// P.. is the private view's rectangle in the window, Q.. the public view's;
// BASE_URI resolves the documents' pictures.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

std::string g_base;
WebKitWebView* g_private = nullptr;
WebKitWebView* g_public = nullptr;

std::string ReadFile(const char* path) {
  gchar* text = nullptr;
  gsize n = 0;
  if (!g_file_get_contents(path, &text, &n, nullptr)) return {};
  std::string s(text, n);
  g_free(text);
  return s;
}

WebKitWebView* View(GtkWidget* fixed, const int* r, const std::string& html) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, FALSE);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_widget_set_size_request(view, r[2], r[3]);
  gtk_fixed_put(GTK_FIXED(fixed), view, r[0], r[1]);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), g_base.c_str());
  return WEBKIT_WEB_VIEW(view);
}

gboolean OnInput(GIOChannel* ch, GIOCondition cond, gpointer) {
  if (cond & (G_IO_HUP | G_IO_ERR)) return FALSE;
  gchar* line = nullptr;
  if (g_io_channel_read_line(ch, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return FALSE;
  std::string cmd(line ? line : "");
  g_free(line);
  while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
  for (auto [prefix, view] : {std::pair{"load private ", g_private}, std::pair{"load public ", g_public}}) {
    const std::string p(prefix);
    if (cmd.rfind(p, 0) == 0) {
      const std::string html = ReadFile(cmd.c_str() + p.size());
      webkit_web_view_load_html(view, html.c_str(), g_base.c_str());
    }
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
  gtk_window_set_title(GTK_WINDOW(w), "bare room");
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), v[2], v[3]);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_move(GTK_WINDOW(w), v[0], v[1]);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(w), fixed);
  g_private = View(fixed, v + 4, ReadFile(argv[13]));
  g_public = View(fixed, v + 8, ReadFile(argv[14]));
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
