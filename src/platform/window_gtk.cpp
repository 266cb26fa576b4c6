// GTK 3 windows: a borderless top-level window that shows the surface.
#include <gtk/gtk.h>

#include <vector>

#include "log.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

// gtk_init_check returns false where gtk_init would end the program, for example when no display
// can be opened. The local static runs it once, on the first call, and later calls return the
// stored answer.
bool GtkAvailable() {
  static const bool ok = gtk_init_check(nullptr, nullptr);
  return ok;
}

// Builds the rectangle as left, top, right, bottom by adding the size to the origin: a monitor at
// (1920, 0) sized 1280 x 1024 gives {1920, 0, 3200, 1024}. A desktop need not name a primary
// monitor, hence the step to monitor 0. With no display or no monitor the result is a fixed 1024 x
// 768.
Rect GtkScreenRect(bool work) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return {0, 0, 1024, 768};
  GdkMonitor* m = gdk_display_get_primary_monitor(d);
  if (!m) m = gdk_display_get_monitor(d, 0);
  if (!m) return {0, 0, 1024, 768};
  GdkRectangle g;
  if (work)
    gdk_monitor_get_workarea(m, &g);
  else
    gdk_monitor_get_geometry(m, &g);
  return {g.x, g.y, g.x + g.width, g.y + g.height};
}

namespace {

unsigned Mods(guint state) {
  unsigned m = 0;
  if (state & GDK_SHIFT_MASK) m |= kModShift;
  if (state & GDK_CONTROL_MASK) m |= kModCtrl;
  if (state & GDK_MOD1_MASK) m |= kModAlt;
  return m;
}

// Returns 0 for a key without a virtual code, and OnKey then reports no key down or key up.
// Letters are folded to upper case first, so 'a' (0x61) and 'A' both give 0x41.
int VirtualKeyOf(guint kv) {
  switch (kv) {
    case GDK_KEY_BackSpace: return kVkBack;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return kVkTab;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return kVkReturn;
    case GDK_KEY_Escape: return kVkEscape;
    case GDK_KEY_space: return kVkSpace;
    case GDK_KEY_Left: return kVkLeft;
    case GDK_KEY_Up: return kVkUp;
    case GDK_KEY_Right: return kVkRight;
    case GDK_KEY_Down: return kVkDown;
    case GDK_KEY_Delete: return kVkDelete;
    default: break;
  }
  guint up = gdk_keyval_to_upper(kv);
  if ((up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9')) return int(up);
  return 0;
}

MouseButton ButtonOf(guint b) {
  return b == 3 ? MouseButton::Right : b == 2 ? MouseButton::Middle : MouseButton::Left;
}

// Ties one GTK widget to the WindowBase interface. Input arrives through the static signal
// handlers, which get the object as their last argument and pass the event on to the In... methods
// or to ev_. Pixels go the other way: Invalidate queues an area, GTK answers with OnDraw, and
// OnDraw paints cairo_, the copy of surface_ that Present keeps.
class GtkWin final : public WindowBase {
 public:
  explicit GtkWin(WindowEvents& ev) : WindowBase(ev) {
    w_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK itself owns a new top-level window. This extra reference keeps w_ valid until the
    // destructor gives it back, even after gtk_widget_destroy.
    g_object_ref_sink(w_);
    gtk_window_set_decorated(GTK_WINDOW(w_), FALSE);
    // Keeps GTK from drawing its theme background beneath the surface.
    gtk_widget_set_app_paintable(w_, TRUE);
    gtk_widget_add_events(w_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                  GDK_KEY_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                  GDK_STRUCTURE_MASK);
    // Each handler is given this as a bare pointer, so the connections must not outlive the
    // object; the destructor cuts them all by that same pointer.
    g_signal_connect(w_, "draw", G_CALLBACK(&GtkWin::OnDraw), this);
    g_signal_connect(w_, "button-press-event", G_CALLBACK(&GtkWin::OnButton), this);
    g_signal_connect(w_, "button-release-event", G_CALLBACK(&GtkWin::OnButton), this);
    g_signal_connect(w_, "motion-notify-event", G_CALLBACK(&GtkWin::OnMotion), this);
    g_signal_connect(w_, "leave-notify-event", G_CALLBACK(&GtkWin::OnLeave), this);
    g_signal_connect(w_, "scroll-event", G_CALLBACK(&GtkWin::OnScroll), this);
    g_signal_connect(w_, "key-press-event", G_CALLBACK(&GtkWin::OnKey), this);
    g_signal_connect(w_, "key-release-event", G_CALLBACK(&GtkWin::OnKey), this);
    g_signal_connect(w_, "configure-event", G_CALLBACK(&GtkWin::OnConfigure), this);
    g_signal_connect(w_, "focus-in-event", G_CALLBACK(&GtkWin::OnFocusIn), this);
    g_signal_connect(w_, "focus-out-event", G_CALLBACK(&GtkWin::OnFocusOut), this);
    g_signal_connect(w_, "delete-event", G_CALLBACK(&GtkWin::OnDelete), this);
    g_signal_connect(w_, "grab-broken-event", G_CALLBACK(&GtkWin::OnGrabBroken), this);
  }
  ~GtkWin() override {
    // Uses ReleaseGrab and not ReleaseCapture, so the owner gets no OnCaptureLost from a window
    // that is going away.
    if (capture_) ReleaseGrab();
    // Must come before gtk_widget_destroy, whose teardown can emit signals that would otherwise
    // call into a half-destroyed object.
    g_signal_handlers_disconnect_by_data(w_, this);
    gtk_widget_destroy(w_);
    g_object_unref(w_);
    if (cairo_) cairo_surface_destroy(cairo_);
  }

  void SetBounds(const Rect& r) override {
    gtk_window_move(GTK_WINDOW(w_), r.Left, r.Top);
    // GTK wants sizes of at least 1, so an empty rectangle becomes one pixel. The size request is
    // set before the resize because GTK will not make a window smaller than its request.
    gtk_widget_set_size_request(w_, std::max(r.Width(), 1), std::max(r.Height(), 1));
    gtk_window_resize(GTK_WINDOW(w_), std::max(r.Width(), 1), std::max(r.Height(), 1));
    BoundsChanged(r);
  }
  void SetTitle(const UnicodeString& t) override { gtk_window_set_title(GTK_WINDOW(w_), ToUtf8(t).c_str()); }
  void Show(Activation how) override {
    // The hint has to be set before gtk_widget_show, since it is consulted when the window is
    // mapped.
    gtk_window_set_focus_on_map(GTK_WINDOW(w_), how == Activation::Activate);
    gtk_window_set_accept_focus(GTK_WINDOW(w_), TRUE);
    gtk_widget_show(w_);
    if (how == Activation::Activate) gtk_window_present(GTK_WINDOW(w_));
    visible_ = true;
    InvalidateAll();
  }
  void Hide() override {
    gtk_widget_hide(w_);
    visible_ = false;
  }
  void SetTopMost(bool on) override { gtk_window_set_keep_above(GTK_WINDOW(w_), on); }
  void SetTaskbarEntry(bool on) override {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w_), !on);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w_), !on);
  }
  // An empty list removes the shape and gives back the full window. A list that holds only empty
  // rectangles is different: it yields an empty region, which is still applied as a shape.
  void SetShape(const std::vector<Rect>& region) override {
    shape_ = region;
    if (region.empty()) {
      gtk_widget_shape_combine_region(w_, nullptr);
      return;
    }
    cairo_region_t* rg = cairo_region_create();
    for (const Rect& r : region) {
      cairo_rectangle_int_t c{r.Left, r.Top, r.Width(), r.Height()};
      if (!r.IsEmpty()) cairo_region_union_rectangle(rg, &c);
    }
    gtk_widget_shape_combine_region(w_, rg);
    // GTK keeps its own copy of the region, so it can be freed here.
    cairo_region_destroy(rg);
  }
  // Returns false when transparency is asked for but the screen is not composited or has no RGBA
  // visual. alpha_ is then off, and Present writes every pixel it copies as opaque.
  bool SetPerPixelAlpha(bool on) override {
    GdkScreen* s = gtk_widget_get_screen(w_);
    GdkVisual* v = on && gdk_screen_is_composited(s) ? gdk_screen_get_rgba_visual(s) : nullptr;
    if (on && !v) {
      alpha_ = false;
      return false;
    }
    // the visual can only change while the window is not realised
    bool shown = gtk_widget_get_visible(w_);
    if (gtk_widget_get_realized(w_)) gtk_widget_unrealize(w_);
    gtk_widget_set_visual(w_, v ? v : gdk_screen_get_system_visual(s));
    alpha_ = on;
    if (shown) gtk_widget_show(w_);
    return true;
  }
  void SetCapture() override {
    GdkWindow* gw = gtk_widget_get_window(w_);
    // A widget has no GdkWindow until it is realised, so there is nothing to grab for yet.
    if (!gw) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gw));
    // capture_ is true only when the grab was really obtained; ReleaseCapture and OnGrabBroken
    // rely on that to decide whether there is a capture to report as lost.
    capture_ = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr,
                             nullptr) == GDK_GRAB_SUCCESS;
  }
  void ReleaseCapture() override {
    if (!capture_) return;
    ReleaseGrab();
    ev_.OnCaptureLost();
  }
  void BeginSystemMove(int sx, int sy) override {
    // The 1 names the left button as the one that holds the drag, and sx, sy are screen
    // coordinates. From here on the window manager moves the window.
    gtk_window_begin_move_drag(GTK_WINDOW(w_), 1, sx, sy, GDK_CURRENT_TIME);
  }
  void BeginSystemResize(ResizeEdge e, int sx, int sy) override {
    // Indexed by the integer value of ResizeEdge, so this table and that enum must keep the same
    // order.
    static const GdkWindowEdge map[] = {GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_NORTH,
                                        GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_SOUTH,
                                        GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST,
                                        GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
    gtk_window_begin_resize_drag(GTK_WINDOW(w_), map[int(e)], 1, sx, sy, GDK_CURRENT_TIME);
  }

 protected:
  // GTK sends the draw signal for every queued area (see Invalidate); the
  // paint happens there.
  void SchedulePaint() override {}
  void Invalidate(const Rect& r) override {
    WindowBase::Invalidate(r);
    // The area is relative to the window while bounds_ is in screen coordinates, so only the size
    // is used: bounds of {100, 50, 500, 350} clip to {0, 0, 400, 300}.
    Rect c = IntersectRect(r, {0, 0, bounds_.Width(), bounds_.Height()});
    if (!c.IsEmpty()) gtk_widget_queue_draw_area(w_, c.Left, c.Top, c.Width(), c.Height());
  }
  void Present(const Rect& r) override {
    // premultiplied copy of the painted part for cairo
    int w = surface_.Width, h = surface_.Height;
    // The image is rebuilt only when the surface size changes; otherwise just the part inside r is
    // rewritten.
    if (!cairo_ || cairo_image_surface_get_width(cairo_) != w || cairo_image_surface_get_height(cairo_) != h) {
      if (cairo_) cairo_surface_destroy(cairo_);
      cairo_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(cairo_);
    unsigned char* data = cairo_image_surface_get_data(cairo_);
    int stride = cairo_image_surface_get_stride(cairo_);
    Rect c = IntersectRect(r, {0, 0, w, h});
    for (int y = c.Top; y < c.Bottom; ++y) {
      // The stride is in bytes and chosen by cairo, so each row is found through it and not
      // through w.
      auto* dst = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
      const std::uint32_t* src = surface_.Row(y);
      for (int x = c.Left; x < c.Right; ++x) {
        std::uint32_t p = src[x];
        std::uint32_t a = alpha_ ? p >> 24 : 255;
        if (a == 255) {
          dst[x] = p | 0xff000000u;
        } else {
          // Cairo's ARGB32 holds colours already multiplied by alpha. Adding 127 rounds to the
          // nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
          auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
          dst[x] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
        }
      }
    }
    cairo_surface_mark_dirty(cairo_);
  }
  void ApplyCursor() override {
    // Indexed by cursor_, so the order must match the cursor enum.
    static const char* names[] = {"default", "pointer", "text", "wait", "move",
                                  "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"};
    GdkWindow* gw = gtk_widget_get_window(w_);
    if (!gw) return;
    GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), names[int(cursor_)]);
    gdk_window_set_cursor(gw, c);
    // The window holds its own reference to the cursor. A theme without that name gives null,
    // which sets the default cursor.
    if (c) g_object_unref(c);
  }

 private:
  void ReleaseGrab() {
    // Cleared before the ungrab, so that OnGrabBroken stays silent about a release made on
    // purpose.
    capture_ = false;
    GdkWindow* gw = gtk_widget_get_window(w_);
    if (gw) gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(gw)));
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, GtkWin* self) {
    // Pending painting has to run first, so that cairo_ is current when it is copied below.
    self->Update();
    if (!self->cairo_) return TRUE;
    // SOURCE replaces the target together with its alpha; the default operator would blend
    // translucent pixels over what is already there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, self->cairo_, 0, 0);
    cairo_paint(cr);
    return TRUE;
  }
  // GDK sends the second press of a double click as an ordinary press and then again as
  // GDK_2BUTTON_PRESS, so a double click arrives as Single, Single, Double. Triple-click events
  // are swallowed.
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, GtkWin* self) {
    int x = int(e->x), y = int(e->y);
    if (e->type == GDK_BUTTON_PRESS)
      self->InMouseDown(ButtonOf(e->button), x, y, Mods(e->state), ClickKind::Single);
    else if (e->type == GDK_2BUTTON_PRESS)
      self->InMouseDown(ButtonOf(e->button), x, y, Mods(e->state), ClickKind::Double);
    else if (e->type == GDK_BUTTON_RELEASE)
      self->InMouseUp(ButtonOf(e->button), x, y, Mods(e->state));
    return TRUE;
  }
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, GtkWin* self) {
    self->InMouseMove(int(e->x), int(e->y), Mods(e->state));
    return TRUE;
  }
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, GtkWin* self) {
    self->InLeave();
    return TRUE;
  }
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, GtkWin* self) {
    int d = 0;
    if (e->direction == GDK_SCROLL_UP) d = 120;
    else if (e->direction == GDK_SCROLL_DOWN) d = -120;
    else if (e->direction == GDK_SCROLL_SMOOTH) d = int(-e->delta_y * 120);
    if (d) self->InWheel(d, int(e->x), int(e->y), Mods(e->state));
    return TRUE;
  }
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, GtkWin* self) {
    int vk = VirtualKeyOf(e->keyval);
    unsigned m = Mods(e->state);
    if (e->type == GDK_KEY_PRESS) {
      if (vk) self->InKeyDown(vk, m);
      guint32 ch = gdk_keyval_to_unicode(e->keyval);
      // A key can send both a key down and a character, in that order. With Ctrl or Alt held no
      // character follows, so Ctrl+A is only a key down. A letter such as 'é' has no virtual code
      // but still arrives as a character.
      if (ch && !(m & (kModCtrl | kModAlt))) self->InChar(char32_t(ch));
    } else if (vk) {
      self->InKeyUp(vk, m);
    }
    return TRUE;
  }
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, GtkWin* self) {
    Rect r{e->x, e->y, e->x + e->width, e->y + e->height};
    // Skips the report when the position and size are the ones already known, such as the echo of
    // a SetBounds call.
    if (!(r == self->bounds_)) self->BoundsChanged(r);
    // FALSE lets GTK's own configure handling run, which it needs to lay out the window after a
    // resize.
    return FALSE;
  }
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, GtkWin* self) {
    self->ev_.OnFocus(true);
    return FALSE;
  }
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, GtkWin* self) {
    self->ev_.OnFocus(false);
    return FALSE;
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, GtkWin* self) {
    self->ev_.OnCloseRequest();
    // Returning FALSE would let GTK destroy the widget while this object still uses it.
    return TRUE;  // the owner decides
  }
  static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, GtkWin* self) {
    if (self->capture_) {
      // Cleared before the call, so that a ReleaseCapture made from inside OnCaptureLost does
      // nothing.
      self->capture_ = false;
      self->ev_.OnCaptureLost();
    }
    return FALSE;
  }

  GtkWidget* w_ = nullptr;
  // Null until the first Present; OnDraw paints nothing while it is.
  cairo_surface_t* cairo_ = nullptr;
};

}  // namespace

std::unique_ptr<Window> CreateGtkWindow(WindowEvents& ev) { return std::make_unique<GtkWin>(ev); }

}  // namespace plat
