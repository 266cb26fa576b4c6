// What the start-up benchmarks' anchor programs share: a bare GTK window,
// borderless and centred, of the size of what is measured, painted once in
// one colour, then idle until SIGTERM.
#pragma once

#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>

namespace barewindow {

// Shows the window and runs the main loop until it is closed (0) or SIGTERM
// ends the program.
inline int ShowUntilSigterm(GtkWidget* w) {
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}

struct Colour {
  double r, g, b;
};

inline int Run(int argc, char** argv, int width, int height, bool resizable, Colour colour) {
  static Colour paint;
  paint = colour;
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare");
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), width, height);
  if (!resizable) gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                     cairo_set_source_rgb(cr, paint.r, paint.g, paint.b);
                     cairo_paint(cr);
                     return TRUE;
                   }),
                   nullptr);
  return ShowUntilSigterm(w);
}

}  // namespace barewindow
