// Overlays on GTK: a drawing area that paints the guest and takes presses.
#include <gtk/gtk.h>

#include <algorithm>

#include "native_impl.h"
#include "overlay.h"
#include "window_impl.h"

namespace plat {

namespace {

// GDK numbers the buttons 1 left, 2 middle, 3 right. Any other number, such as an extra side
// button, comes out as Left.
MouseButton ButtonOf(guint b) {
  return b == 3 ? MouseButton::Right : b == 2 ? MouseButton::Middle : MouseButton::Left;
}

class GtkControlOverlay final : public ControlOverlay {
 public:
  explicit GtkControlOverlay(Control& guest) : ControlOverlay(guest) {
    GtkWidget* area = gtk_drawing_area_new();
    // A drawing area does not ask for button events by itself; without this mask the two button
    // handlers below would not be called.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    // The handlers are static and get this object back as their last argument. The same pointer is
    // the key by which the destructor finds them again.
    g_signal_connect(area, "draw", G_CALLBACK(&GtkControlOverlay::OnDraw), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(&GtkControlOverlay::OnButton), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(&GtkControlOverlay::OnButton), this);
    SetNativeWidget(area);
    Sync();
  }
  ~GtkControlOverlay() override {
    // The signal handlers hold a bare pointer to this object, so they must be gone before it is,
    // whatever happens to the widget afterwards. One call removes all three, since they share the
    // same data pointer.
    if (auto* w = static_cast<GtkWidget*>(NativeWidget())) g_signal_handlers_disconnect_by_data(w, this);
    if (cairo_) cairo_surface_destroy(cairo_);
  }

 protected:
  void Repaint() override {
    auto* w = static_cast<GtkWidget*>(NativeWidget());
    if (!w) return;
    gtk_widget_queue_draw(w);
    // Above whatever native widget was shown after it.
    GtkWidget* box = gtk_widget_get_parent(w);
    // A GDK window exists only once the box is realized; until then there is nothing to raise.
    if (box && gtk_widget_get_visible(box) && gtk_widget_get_window(box))
      gdk_window_raise(gtk_widget_get_window(box));
  }

 private:
  static gboolean OnDraw(GtkWidget* w, cairo_t* cr, GtkControlOverlay* self) {
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    if (width <= 0 || height <= 0) return TRUE;
    // The guest's picture and the cairo surface are kept at the same size, which the row copy
    // below relies on. Both are reused from draw to draw and made anew only when the widget's size
    // changes.
    if (self->picture_.Width != width || self->picture_.Height != height) {
      if (!self->picture_.Resize(width, height)) return TRUE;
      if (self->cairo_) cairo_surface_destroy(self->cairo_);
      self->cairo_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    self->PaintGuest(NativeBackendAccess::Key(), self->picture_);
    cairo_surface_flush(self->cairo_);
    unsigned char* data = cairo_image_surface_get_data(self->cairo_);
    // The stride counts bytes, not pixels, and cairo decides it. At a width of 100 and a stride of
    // 400, row 3 starts at byte 1200. The format is RGB24, so cairo ignores the top byte of each
    // copied pixel.
    const int stride = cairo_image_surface_get_stride(self->cairo_);
    for (int y = 0; y < height; ++y)
      std::copy(self->picture_.Row(y), self->picture_.Row(y) + width,
                reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)));
    // Writing to the pixels directly needs the flush before and this call after; otherwise cairo
    // may go on using what it knew of the old contents.
    cairo_surface_mark_dirty(self->cairo_);
    cairo_set_source_surface(cr, self->cairo_, 0, 0);
    cairo_paint(cr);
    return TRUE;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, GtkControlOverlay* self) {
    // GTK sends a double click's second press as an ordinary press too, so dropping the extra
    // event loses no press.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // no double clicks
    self->GuestButton(NativeBackendAccess::Key(), e->type == GDK_BUTTON_PRESS, ButtonOf(e->button), int(e->x),
                      int(e->y), GtkModsOf(e->state));
    return TRUE;
  }

  Bitmap32 picture_;
  cairo_surface_t* cairo_ = nullptr;
};

}  // namespace

std::unique_ptr<ControlOverlay> MakeGtkControlOverlay(Control& guest) {
  return std::make_unique<GtkControlOverlay>(guest);
}

}  // namespace plat
