// The popup menu as a GtkMenu: items with measure or draw hooks (when the
// menu is owner-drawn) are drawing areas of the measured size that their
// hook paints; the others are the toolkit's own label, check and separator
// items. The frame hook paints over the menu's own window.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>

#include "menus.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

struct MenuBackendAccess {
  static PopupMenu::BackendKey Key() { return {}; }
};

namespace menugtk {

namespace {

constexpr const char* kOwnerDrawnClass = "dunso-owner-drawn";

// Owner-drawn items fill their row edge to edge: no padding from the theme
// around the drawing area, none inside the menu.
void InstallCss() {
  static bool done = false;
  if (done) return;
  done = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "menu.dunso-owner-drawn { padding: 0; margin: 0; }\n"
                                  "menuitem.dunso-owner-drawn { padding: 0; margin: 0; min-height: 0; }\n",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// Copies a picture onto a cairo context at (0, 0), blending by its alpha.
void PaintPicture(cairo_t* cr, const Bitmap32& pic) {
  if (pic.Width <= 0 || pic.Height <= 0) return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.Width, pic.Height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < pic.Height; ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    const std::uint32_t* src = pic.Row(y);
    for (int x = 0; x < pic.Width; ++x) {
      const std::uint32_t p = src[x], a = p >> 24;
      const auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
      dst[x] = a == 255 ? p : (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(s);
}

struct ItemLink {
  PopupMenu* menu;
  MenuItem* item;
  bool ownerDraw;
};

gboolean DrawHooked(GtkWidget* area, cairo_t* cr, ItemLink* link) {
  const int w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
  TBitmap32 pic;
  if (w <= 0 || h <= 0 || !pic.SetSize(w, h)) return TRUE;
  pic.Clear(syscolor::Menu);
  GtkWidget* row = gtk_widget_get_parent(area);
  const bool selected = row && (gtk_widget_get_state_flags(row) & GTK_STATE_FLAG_PRELIGHT);
  pic.SetClipRect(pic.BoundsRect());
  link->item->Draw(pic, pic.BoundsRect(), selected, link->ownerDraw);
  pic.ResetClipRect();
  PaintPicture(cr, pic);
  return TRUE;
}

gboolean DrawFrame(GtkWidget* menu, cairo_t* cr, PopupMenu* owner) {
  const auto hook = owner->OnDrawFrame;
  if (!hook) return FALSE;
  const int w = gtk_widget_get_allocated_width(menu), h = gtk_widget_get_allocated_height(menu);
  TBitmap32 pic;
  if (w <= 0 || h <= 0 || !pic.SetSize(w, h)) return FALSE;
  pic.Clear(0);  // clear: only what the hook draws goes over the items
  hook(pic, pic.BoundsRect());
  PaintPicture(cr, pic);
  return FALSE;
}

void Activated(GtkMenuItem*, ItemLink* link) { link->menu->NativeChosen(MenuBackendAccess::Key(), link->item); }

void Deactivated(GtkMenuShell*, PopupMenu* owner) { owner->NativeClosed(MenuBackendAccess::Key()); }

GtkWidget* BuildLevel(PopupMenu& menu, MenuItem& parent);

GtkWidget* BuildItem(PopupMenu& menu, MenuItem& item) {
  const bool hooked = menu.OwnerDraw && (item.OnMeasureItem || item.OnAdvancedDrawItem);
  GtkWidget* row = nullptr;
  if (hooked) {
    row = gtk_menu_item_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(row), kOwnerDrawnClass);
    GtkWidget* area = gtk_drawing_area_new();
    TBitmap32 scratch;
    int w = 0, h = 0;
    item.Measure(scratch, w, h, true);
    gtk_widget_set_size_request(area, w, h);
    auto* link = new ItemLink{&menu, &item, true};
    g_object_set_data_full(G_OBJECT(area), "dunso-item", link, [](gpointer p) { delete static_cast<ItemLink*>(p); });
    g_signal_connect(area, "draw", G_CALLBACK(&DrawHooked), link);
    gtk_container_add(GTK_CONTAINER(row), area);
    gtk_widget_show(area);
  } else if (item.IsLine()) {
    row = gtk_separator_menu_item_new();
  } else if (item.Checked) {
    row = gtk_check_menu_item_new_with_label(ToUtf8(item.Caption).c_str());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(row), TRUE);
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(row), item.RadioItem);
  } else {
    row = gtk_menu_item_new_with_label(ToUtf8(item.Caption).c_str());
  }
  // An owner-drawn separator is a plain row holding the hook's picture: left
  // sensitive, the keyboard and the pointer would stop on it.
  gtk_widget_set_sensitive(row, item.Enabled && !item.IsLine());
  bool children = false;
  for (int i = 0; i < item.Count(); ++i) children = children || item.Items(i)->Visible;
  if (children) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(row), BuildLevel(menu, item));
  } else if (!item.IsLine()) {
    auto* link = new ItemLink{&menu, &item, hooked};
    g_object_set_data_full(G_OBJECT(row), "dunso-item", link, [](gpointer p) { delete static_cast<ItemLink*>(p); });
    g_signal_connect(row, "activate", G_CALLBACK(&Activated), link);
  }
  gtk_widget_show(row);
  return row;
}

GtkWidget* BuildLevel(PopupMenu& menu, MenuItem& parent) {
  GtkWidget* level = gtk_menu_new();
  if (menu.OwnerDraw) {
    gtk_style_context_add_class(gtk_widget_get_style_context(level), kOwnerDrawnClass);
    // owner-drawn items draw their own check column
    gtk_menu_set_reserve_toggle_size(GTK_MENU(level), FALSE);
  }
  for (int i = 0; i < parent.Count(); ++i) {
    MenuItem* item = parent.Items(i);
    if (item->Visible) gtk_menu_shell_append(GTK_MENU_SHELL(level), BuildItem(menu, *item));
  }
  g_signal_connect_after(level, "draw", G_CALLBACK(&DrawFrame), &menu);
  return level;
}

}  // namespace

void* Show(PopupMenu& menu, int x, int y) {
  InstallCss();
  GtkWidget* top = BuildLevel(menu, menu.Items());
  g_object_ref_sink(top);
  g_signal_connect(top, "deactivate", G_CALLBACK(&Deactivated), &menu);
  GdkWindow* root = gdk_get_default_root_window();
  const GdkRectangle at{x, y, 1, 1};
  // a menu opened outside any input event (a timer, a test) needs an event
  // that names the pointer it grabs
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(root));
    trigger->button.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(GTK_MENU(top), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  return top;
}

void Destroy(void* widget) {
  auto* top = static_cast<GtkWidget*>(widget);
  g_signal_handlers_disconnect_matched(top, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&Deactivated), nullptr);
  gtk_menu_popdown(GTK_MENU(top));
  gtk_widget_destroy(top);
  g_object_unref(top);
}

}  // namespace menugtk
}  // namespace plat
