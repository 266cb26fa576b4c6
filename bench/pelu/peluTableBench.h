// What the table's drawing benchmarks share: the table logged in without a
// game server (an hour of betting time, so its clock changes nothing while
// they run), and for the anchors the skin's pictures as cairo surfaces and
// a bare borderless window of the table's size showing a surface.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx.h"
#include "gtkBenchStart.h"
#include "loop.h"
#include "uForm2.h"

namespace pelubench {

constexpr int kWidth = 755, kHeight = 620;

// The start of a table benchmark: a display (the program runs itself under
// xvfb-run without one), the program folder, and the anchor made from the
// table's pictures by MakeAnchor; false (the program then ends) when the
// pictures are missing.
inline bool StartBench(int argc, char** argv, const char* againVar, bool (*MakeAnchor)(const std::string& skin)) {
  if (!GtkBenchStart(argc, argv, againVar)) return false;
  setenv("DUNSO_APPDIR", DUNSO_APP_DIR "/", 1);
  const std::string skin = std::string(DUNSO_APP_DIR) + "/pelu/skin/";
  if (!MakeAnchor(skin)) {
    std::fprintf(stderr, "the table's pictures are missing in %s (build dunso_assets)\n", skin.c_str());
    return false;
  }
  return true;
}

// The table after the login answer of user 10001, with its pending work run.
inline std::unique_ptr<TForm2> StartTable() {
  TForm2::TOptions o;
  o.Params = {"0|0|10001|secret"};  // no game server: nothing leaves
  o.Sound = plat::SoundOutput::Device::None;
  o.Terminate = [] {};
  auto form = std::make_unique<TForm2>(std::move(o));
  kesh::TKeshLoginAns ans;
  ans.User.UserID = 10001;
  ans.User.NickName = "user10001";
  ans.User.Coins = 1e9;
  ans.Desk.State = 0;
  ans.Desk.RemainMs = 3600000;
  form->DoLoginAns(ans);
  plat::GuiLoop().ProcessPending();
  return form;
}

// A picture as a premultiplied cairo surface.
inline cairo_surface_t* Surface(const plat::Bitmap32& b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.Width, b.Height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b.Height; ++y)
    plat::PremultiplyRow(b.Row(y), reinterpret_cast<std::uint32_t*>(data + y * stride), std::size_t(b.Width));
  cairo_surface_mark_dirty(s);
  return s;
}

// A picture file of the skin decoded; false when it is missing or bad.
inline bool Load(const std::string& path, plat::Bitmap32& out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<Byte> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !d.empty() && static_cast<bool>(plat::DecodePicture(d, out));
}

// A bare borderless window of the table's size that shows *shown (read at
// each draw), already shown.
inline GtkWidget* ShowTableWindow(cairo_surface_t* const* shown) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), kWidth, kHeight);
  gtk_widget_set_app_paintable(w, TRUE);
  g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
                     cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                     cairo_set_source_surface(cr, *static_cast<cairo_surface_t* const*>(data), 0, 0);
                     cairo_paint(cr);
                     return TRUE;
                   }),
                   const_cast<cairo_surface_t**>(shown));
  gtk_widget_show_all(w);
  return w;
}

}  // namespace pelubench
