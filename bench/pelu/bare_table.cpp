// The anchor of the table's start-up benchmark: a bare GTK window of the
// table's size (755 x 620), borderless and centred, painted once, then idle
// until SIGTERM.
#include <gtk/gtk.h>

#include <csignal>

static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0.11, 0.13, 0.2);
  cairo_paint(cr);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare");
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), 755, 620);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  g_signal_connect(w, "draw", G_CALLBACK(Draw), nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
