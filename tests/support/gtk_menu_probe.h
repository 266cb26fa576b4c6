// Where things of a shown popup menu are on the screen, for the programs
// that drive GTK menus with XTest under xvfb-run.
#pragma once

#include <gtk/gtk.h>

#include "menus.h"

namespace menuprobe {

// Where a widget's (x, y) lies on the screen.
inline void ScreenOf(GtkWidget* w, int x, int y, int& sx, int& sy) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  int tx = 0, ty = 0;
  gtk_widget_translate_coordinates(w, top, x, y, &tx, &ty);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  sx = ox + tx;
  sy = oy + ty;
}

// Row i of the shown menu (a menu item); null when the menu does not show.
inline GtkWidget* MenuRow(const plat::PopupMenu& menu, int i) {
  auto* shell = static_cast<GtkWidget*>(menu.NativeMenu());
  if (!shell) return nullptr;
  GList* rows = gtk_container_get_children(GTK_CONTAINER(shell));
  auto* row = static_cast<GtkWidget*>(g_list_nth_data(rows, guint(i)));
  g_list_free(rows);
  return row;
}

}  // namespace menuprobe
