// What the room benchmarks' web-view anchor programs share: their command
// line
//
//   PROGRAM X Y W H  PX PY PW PH  QX QY QW QH  PRIVATE_HTML PUBLIC_HTML BASE_URI
//
// (the window's place and size, the private view's rectangle P.. and the
// public view's Q.. in it, the two documents, and the base URI that
// resolves their pictures); one undecorated window holding the two views,
// each loading its document; and the command lines read from standard
// input. Idle until SIGTERM.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "bareWindow.h"

namespace bareviews {

inline std::string& Base() {
  static std::string base;
  return base;
}

inline std::string ReadFile(const char* path) {
  gchar* text = nullptr;
  gsize n = 0;
  if (!g_file_get_contents(path, &text, &n, nullptr)) return {};
  std::string s(text, n);
  g_free(text);
  return s;
}

// A view at r (x, y, w, h) in fixed with settings, loading html.
inline WebKitWebView* View(GtkWidget* fixed, const int* r, WebKitSettings* settings, const std::string& html) {
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_widget_set_size_request(view, r[2], r[3]);
  gtk_fixed_put(GTK_FIXED(fixed), view, r[0], r[1]);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), Base().c_str());
  return WEBKIT_WEB_VIEW(view);
}

using Command = void (*)(const std::string& line);

// One line of standard input, without its line end, to the program's
// command handler; the watch ends with the input.
inline gboolean OnInput(GIOChannel* ch, GIOCondition cond, gpointer handler) {
  if (cond & (G_IO_HUP | G_IO_ERR)) return FALSE;
  gchar* line = nullptr;
  if (g_io_channel_read_line(ch, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return FALSE;
  std::string cmd(line ? line : "");
  g_free(line);
  while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
  reinterpret_cast<Command>(handler)(cmd);
  return TRUE;
}

// Runs the program: the window titled title, the two views made with
// settings() each, their pointers into privateView and publicView, the
// command lines to onCommand. 2 on a short command line.
inline int Run(int argc, char** argv, const char* title, WebKitSettings* (*settings)(),
               WebKitWebView** privateView, WebKitWebView** publicView, Command onCommand) {
  gtk_init(&argc, &argv);
  if (argc < 16) return 2;
  int v[12];
  for (int i = 0; i < 12; ++i) v[i] = std::atoi(argv[1 + i]);
  Base() = argv[15];
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), title);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), v[2], v[3]);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_move(GTK_WINDOW(w), v[0], v[1]);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(w), fixed);
  *privateView = View(fixed, v + 4, settings(), ReadFile(argv[13]));
  *publicView = View(fixed, v + 8, settings(), ReadFile(argv[14]));
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, reinterpret_cast<gpointer>(onCommand));
  return barewindow::ShowUntilSigterm(w);
}

}  // namespace bareviews
