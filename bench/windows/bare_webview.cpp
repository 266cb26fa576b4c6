// The anchor of the hall benchmark: one undecorated 960 x 640 window holding
// two web views at the hall's page places and sizes, loading the two page
// addresses given on the command line, then idle until SIGTERM.
//
//   windows_bare_webview GROUP_URL ROOM_LIST_URL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) return 2;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare web view");
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), 960, 640);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(w), fixed);
  // The group page on the left under the banner, the room list to its right.
  struct Place {
    int x, y, w, h;
    const char* url;
  } const places[] = {{10, 236, 220, 394, argv[1]}, {240, 44, 710, 586, argv[2]}};
  for (const Place& p : places) {
    GtkWidget* view = webkit_web_view_new();
    gtk_widget_set_size_request(view, p.w, p.h);
    gtk_fixed_put(GTK_FIXED(fixed), view, p.x, p.y);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), p.url);
  }
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
