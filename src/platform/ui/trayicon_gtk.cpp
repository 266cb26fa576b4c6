// The tray icon on GTK: a status icon (the notification-area protocol of
// X11 desktops). GtkStatusIcon is marked deprecated in GTK 3 but is the one
// toolkit object that speaks that protocol, so its calls are fenced off from
// the deprecation warnings.
#include <gtk/gtk.h>

#include <memory>

#include "text.h"
#include "trayicon.h"
#include "window.h"

namespace plat {

namespace {

// Mirrors the owner's state in GTK objects. The status icon is made by the first Update that finds
// a picture. The owner holds this backend through a unique_ptr, so the reference stays valid for
// the backend's life.
class GtkTray : public TrayIcon::Backend {
 public:
  explicit GtkTray(TrayIcon& owner) : owner_(owner) {}
  ~GtkTray() override {
    if (menu_) gtk_widget_destroy(menu_);
    if (status_) g_object_unref(status_);
    if (pixbuf_) g_object_unref(pixbuf_);
  }

  bool LoadIcon(const std::string& path, int& width, int& height) override {
    GError* err = nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &err);
    if (!pb) {
      if (err) g_error_free(err);
      return false;
    }
    // The old picture is released only once the new one has loaded, so a failed load leaves it in
    // use.
    if (pixbuf_) g_object_unref(pixbuf_);
    pixbuf_ = pb;
    width = gdk_pixbuf_get_width(pb);
    height = gdk_pixbuf_get_height(pb);
    return true;
  }

  // Without a picture nothing is passed on, not even the menu. A hint or menu set earlier reaches
  // GTK through the Update that follows a successful load.
  void Update(const TrayIcon& icon) override {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!pixbuf_) return;
    // The signals are connected only on creation; connecting on each Update would make one click
    // run the handler several times.
    if (!status_) {
      status_ = gtk_status_icon_new_from_pixbuf(pixbuf_);
      g_signal_connect(status_, "activate", G_CALLBACK(OnActivate), this);
      g_signal_connect(status_, "popup-menu", G_CALLBACK(OnPopup), this);
    } else {
      gtk_status_icon_set_from_pixbuf(status_, pixbuf_);
    }
    const std::string hint = ToUtf8(icon.Hint());
    // A null text removes the tooltip.
    gtk_status_icon_set_tooltip_text(status_, hint.empty() ? nullptr : hint.c_str());
    gtk_status_icon_set_visible(status_, icon.Visible());
    G_GNUC_END_IGNORE_DEPRECATIONS
    RebuildMenu(icon);
  }

  bool Embedded() const override {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return status_ && gtk_status_icon_is_embedded(status_);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

 private:
  // Runs on each Update with a picture, so a changed hint rebuilds the menu too. With an empty
  // list menu_ stays null and OnPopup shows nothing.
  void RebuildMenu(const TrayIcon& icon) {
    if (menu_) gtk_widget_destroy(menu_);
    menu_ = nullptr;
    if (icon.Menu().empty()) return;
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (std::size_t i = 0; i < icon.Menu().size(); ++i) {
      GtkWidget* item = gtk_menu_item_new_with_label(ToUtf8(icon.Menu()[i].Caption).c_str());
      // The index itself is stored in the pointer. Index 0 becomes a null pointer, which OnItem
      // reads back as 0.
      g_object_set_data(G_OBJECT(item), "dunso-index", GSIZE_TO_POINTER(i));
      g_signal_connect(item, "activate", G_CALLBACK(OnItem), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);
  }

  static void OnActivate(GtkStatusIcon*, gpointer self) { static_cast<GtkTray*>(self)->owner_.Clicked(); }
  static void OnPopup(GtkStatusIcon*, guint, guint, gpointer self) {
    auto* t = static_cast<GtkTray*>(self);
    if (t->owner_.GetPopupMenu()) {
      // The program's own menu opens at the pointer, as on the desktop.
      int x = 0, y = 0;
      PointerPos(x, y);
      t->owner_.RightClicked(x, y);
      return;
    }
    if (t->menu_) gtk_menu_popup_at_pointer(GTK_MENU(t->menu_), nullptr);
  }
  static void OnItem(GtkMenuItem* item, gpointer self) {
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "dunso-index"));
    auto* t = static_cast<GtkTray*>(self);
    // Run after the menu has closed: the handler may end the program.
    TrayIcon* owner = &t->owner_;
    // RunItem takes ownership of the Pick and frees it.
    g_idle_add_full(G_PRIORITY_DEFAULT, &RunItem, new Pick{owner, index}, nullptr);
  }
  struct Pick {
    TrayIcon* owner;
    std::size_t index;
  };
  static gboolean RunItem(gpointer data) {
    std::unique_ptr<Pick> p(static_cast<Pick*>(data));
    // The owner pointer is only compared until it is found among the existing icons, so a choice
    // for an icon destroyed meanwhile is dropped. MenuChosen checks the index again, as the menu
    // may have shrunk.
    for (TrayIcon* icon : headless::TrayIcons()) {
      if (icon == p->owner) {
        icon->MenuChosen(p->index);
        // The handler may have freed the icon and so changed the list being walked; the loop must
        // not continue.
        break;
      }
    }
    return G_SOURCE_REMOVE;
  }

  TrayIcon& owner_;
  GdkPixbuf* pixbuf_ = nullptr;
  GtkStatusIcon* status_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace

std::unique_ptr<TrayIcon::Backend> CreateGtkTrayBackend(TrayIcon& icon) { return std::make_unique<GtkTray>(icon); }

}  // namespace plat
