// GTK 3 windows: a borderless top-level window that shows the surface. Key
// presses go through an input method context first, so that composed text
// (Chinese input) arrives as one result; the window takes file lists and text
// dragged from other programs.
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

#include "log.h"
#include "loop.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

namespace {
int g_openError = 0;
}  // namespace

bool GtkAvailable() {
  static const bool ok = [] {
    // Nothing here draws through OpenGL, but GDK opens the GL libraries and
    // the driver (with a software renderer, a whole compiler) when it opens
    // the display, only to choose its visuals: most of a start-up's work.
    // GDK_GL is read then; it is taken back afterwards so that the programs
    // started from here do not inherit it. One set by the user is kept.
    const bool set = ::getenv("GDK_GL") == nullptr && ::setenv("GDK_GL", "disable", 0) == 0;
    errno = 0;
    const bool r = gtk_init_check(nullptr, nullptr);
    if (!r) g_openError = errno;
    if (set) ::unsetenv("GDK_GL");
    return r;
  }();
  return ok;
}

int GtkOpenError() { return g_openError; }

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

Rect GtkWorkAreaAt(int x, int y) {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_monitor_at_point(d, x, y) : nullptr;
  if (!m) return GtkScreenRect(true);
  GdkRectangle g;
  gdk_monitor_get_workarea(m, &g);
  return {g.x, g.y, g.x + g.width, g.y + g.height};
}

int GtkScreenDpi() {
  GdkScreen* s = gdk_screen_get_default();
  double r = s ? gdk_screen_get_resolution(s) : -1.0;
  return r > 0 ? int(std::nearbyint(r)) : 96;
}

void GtkPrepareLook() {
  // The screen's settings read the theme when they are made.
  if (GdkScreen* s = gdk_screen_get_default()) gtk_settings_get_for_screen(s);
}

bool GtkPointerPos(int& x, int& y) {
  GdkDisplay* d = gdk_display_get_default();
  GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return true;
}

namespace {

// After a frame, the work waiting for one runs once the drawing is on its way
// to the server.
bool g_frameWaitersPosted = false;
void FrameDrawn() {
  if (g_frameWaitersPosted || !FrameWaitersPending()) return;
  g_frameWaitersPosted = true;
  GuiLoop().Post([] {
    g_frameWaitersPosted = false;
    gdk_display_flush(gdk_display_get_default());
    RunFrameWaiters();
  });
}

// A numbered cursor's picture as the window system's cursor (straight
// alpha, as the picture keeps it), its hot spot kept.
GdkCursor* NumberedGdkCursor(GdkDisplay* display, const CursorPicture& p) {
  const Bitmap32& b = p.Picture;
  if (b.Empty()) return nullptr;
  GdkPixbuf* pix = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, b.Width, b.Height);
  if (!pix) return nullptr;
  guchar* px = gdk_pixbuf_get_pixels(pix);
  const int stride = gdk_pixbuf_get_rowstride(pix);
  for (int y = 0; y < b.Height; ++y) {
    const std::uint32_t* row = b.Row(y);
    guchar* o = px + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < b.Width; ++x, o += 4) {
      o[0] = guchar(row[x] >> 16);
      o[1] = guchar(row[x] >> 8);
      o[2] = guchar(row[x]);
      o[3] = guchar(row[x] >> 24);
    }
  }
  GdkCursor* c = gdk_cursor_new_from_pixbuf(display, pix, p.HotX, p.HotY);
  g_object_unref(pix);
  return c;
}

// ---- the container of hosted widgets ----
// A fixed container that asks for no size of its own (so that a widget
// partly outside the window never grows it), gives every child exactly the
// rectangle set for it (also below the size the widget would ask for) and
// keeps keyboard navigation out.
struct HostFixed {
  GtkFixed parent;
};
struct HostFixedClass {
  GtkFixedClass parent_class;
};
G_DEFINE_TYPE(HostFixed, host_fixed, GTK_TYPE_FIXED)

const char kHostRectKey[] = "dunso-host-rect";

void HostFixedNoSize(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }

void HostFixedAllocateChild(GtkWidget* child, gpointer origin) {
  if (!gtk_widget_get_visible(child)) return;
  const auto* r = static_cast<const Rect*>(g_object_get_data(G_OBJECT(child), kHostRectKey));
  const auto* o = static_cast<const GtkAllocation*>(origin);
  GtkRequisition ignored;
  gtk_widget_get_preferred_size(child, &ignored, nullptr);  // GTK wants a measure before an allocation
  GtkAllocation a{o->x, o->y, 1, 1};
  if (r) a = {o->x + r->Left, o->y + r->Top, std::max(r->Width(), 1), std::max(r->Height(), 1)};
  gtk_widget_size_allocate(child, &a);
}

void HostFixedAllocate(GtkWidget* w, GtkAllocation* a) {
  gtk_widget_set_allocation(w, a);
  gtk_container_forall(GTK_CONTAINER(w), &HostFixedAllocateChild, a);
}

// Keyboard navigation (Tab, and the window's first focus when shown) never
// enters: hosted widgets take the keyboard only when clicked or given it.
gboolean HostFixedNoNavigation(GtkWidget*, GtkDirectionType) { return FALSE; }

void host_fixed_class_init(HostFixedClass* k) {
  GtkWidgetClass* wc = GTK_WIDGET_CLASS(k);
  wc->focus = &HostFixedNoNavigation;
  wc->get_preferred_width = &HostFixedNoSize;
  wc->get_preferred_height = &HostFixedNoSize;
  wc->size_allocate = &HostFixedAllocate;
}

void host_fixed_init(HostFixed*) {}

// What the window takes from a drag, file lists first.
enum : guint { kTargetUris = 1, kTargetText = 2 };
char kUriListName[] = "text/uri-list";
char kTextUtf8Name[] = "text/plain;charset=utf-8";
char kUtf8StringName[] = "UTF8_STRING";
char kTextPlainName[] = "text/plain";
const GtkTargetEntry kDropTargets[] = {
    {kUriListName, 0, kTargetUris},
    {kTextUtf8Name, 0, kTargetText},
    {kUtf8StringName, 0, kTargetText},
    {kTextPlainName, 0, kTargetText},
};

// The text of a drag: UTF-8 as sent, else what GTK makes of it.
UnicodeString DropTextOf(GtkSelectionData* sel) {
  const guchar* raw = gtk_selection_data_get_data(sel);
  gint len = gtk_selection_data_get_length(sel);
  if (!raw || len <= 0) return {};
  std::string bytes(reinterpret_cast<const char*>(raw), std::size_t(len));
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  if (g_utf8_validate(bytes.data(), gssize(bytes.size()), nullptr)) return FromUtf8(bytes);
  gchar* t = reinterpret_cast<gchar*>(gtk_selection_data_get_text(sel));
  UnicodeString out = t ? FromUtf8(t) : UnicodeString();
  g_free(t);
  return out;
}

// A text target the source offers, in our order of preference.
GdkAtom OfferedTextTarget(GdkDragContext* ctx) {
  for (const char* name : {kTextUtf8Name, kUtf8StringName, kTextPlainName}) {
    GdkAtom want = gdk_atom_intern_static_string(name);
    for (GList* l = gdk_drag_context_list_targets(ctx); l; l = l->next)
      if (GDK_POINTER_TO_ATOM(l->data) == want) return want;
  }
  return GDK_NONE;
}

// The window only reads what is dropped, so it answers "link" where the
// source allows it (file managers do) and "copy" otherwise (text from
// editors and browsers); never "move", which would make the source delete.
GdkDragAction ActionFor(DropEffect e, GdkDragContext* ctx) {
  if (e != DropEffect::Link) return GdkDragAction(0);
  GdkDragAction offered = gdk_drag_context_get_actions(ctx);
  if (offered & GDK_ACTION_LINK) return GDK_ACTION_LINK;
  if (offered & GDK_ACTION_COPY) return GDK_ACTION_COPY;
  return GdkDragAction(0);
}

unsigned Mods(guint state) { return GtkModsOf(state); }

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
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return kVkDelete;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return kVkHome;
    case GDK_KEY_End: case GDK_KEY_KP_End: return kVkEnd;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return kVkPrior;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return kVkNext;
    default: break;
  }
  guint up = gdk_keyval_to_upper(kv);
  if ((up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9')) return int(up);
  return 0;
}

MouseButton ButtonOf(guint b) {
  return b == 3 ? MouseButton::Right : b == 2 ? MouseButton::Middle : MouseButton::Left;
}

class GtkWin final : public WindowBase {
 public:
  explicit GtkWin(WindowEvents& ev) : WindowBase(ev) {
    w_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(w_);
    gtk_window_set_decorated(GTK_WINDOW(w_), FALSE);
    gtk_widget_set_app_paintable(w_, TRUE);
    gtk_widget_add_events(w_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                  GDK_KEY_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                  GDK_STRUCTURE_MASK);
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
    g_signal_connect(w_, "realize", G_CALLBACK(&GtkWin::OnRealize), this);
    g_signal_connect(w_, "unrealize", G_CALLBACK(&GtkWin::OnUnrealize), this);

    // input method: the method shows its own composition window at the caret
    im_ = gtk_im_multicontext_new();
    gtk_im_context_set_use_preedit(im_, FALSE);
    g_signal_connect(im_, "commit", G_CALLBACK(&GtkWin::OnImCommit), this);
    g_signal_connect(im_, "preedit-start", G_CALLBACK(&GtkWin::OnPreeditStart), this);
    g_signal_connect(im_, "preedit-end", G_CALLBACK(&GtkWin::OnPreeditEnd), this);
    g_signal_connect(im_, "preedit-changed", G_CALLBACK(&GtkWin::OnPreeditChanged), this);

    // drops from other programs; motion and drop are answered here
    gtk_drag_dest_set(w_, GtkDestDefaults(0), kDropTargets, G_N_ELEMENTS(kDropTargets),
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(w_, "drag-motion", G_CALLBACK(&GtkWin::OnDragMotion), this);
    g_signal_connect(w_, "drag-leave", G_CALLBACK(&GtkWin::OnDragLeave), this);
    g_signal_connect(w_, "drag-drop", G_CALLBACK(&GtkWin::OnDragDrop), this);
    g_signal_connect(w_, "drag-data-received", G_CALLBACK(&GtkWin::OnDragData), this);
  }
  ~GtkWin() override {
    if (capture_) ReleaseGrab();
    if (leaveIdle_) g_source_remove(leaveIdle_);
    if (dnd_) g_object_unref(dnd_);
    g_signal_handlers_disconnect_by_data(im_, this);
    gtk_im_context_set_client_window(im_, nullptr);
    g_object_unref(im_);
    g_signal_handlers_disconnect_by_data(w_, this);
    gtk_widget_destroy(w_);
    g_object_unref(w_);
    if (cairo_) cairo_surface_destroy(cairo_);
  }

  void SetBounds(const Rect& r) override {
    gtk_window_move(GTK_WINDOW(w_), r.Left, r.Top);
    gtk_widget_set_size_request(w_, std::max(r.Width(), 1), std::max(r.Height(), 1));
    gtk_window_resize(GTK_WINDOW(w_), std::max(r.Width(), 1), std::max(r.Height(), 1));
    BoundsChanged(r);
  }
  void SetTitle(const UnicodeString& t) override { gtk_window_set_title(GTK_WINDOW(w_), ToUtf8(t).c_str()); }
  void Show(Activation how) override {
    gtk_window_set_focus_on_map(GTK_WINDOW(w_), how == Activation::Activate);
    gtk_window_set_accept_focus(GTK_WINDOW(w_), TRUE);
    if (!visible_) NoteShown();
    gtk_widget_show(w_);
    if (minimized_) gtk_window_deiconify(GTK_WINDOW(w_));
    minimized_ = false;
    if (how == Activation::Activate) gtk_window_present(GTK_WINDOW(w_));
    // A popup keeps the keyboard it was given, but the window manager does
    // not move activation to it on a click.
    if (noActivate_) gtk_window_set_accept_focus(GTK_WINDOW(w_), FALSE);
    visible_ = true;
    InvalidateAll();
  }
  void Hide() override {
    gtk_widget_hide(w_);
    visible_ = false;
  }
  void Minimize() override {
    if (!visible_) return;
    gtk_window_iconify(GTK_WINDOW(w_));
    minimized_ = true;
  }
  void SetInputEnabled(bool on) override {
    Window::SetInputEnabled(on);
    // Insensitive, the window and the native views on it take no input.
    gtk_widget_set_sensitive(w_, on);
  }
  void SetTopMost(bool on) override {
    topMost_ = on;
    gtk_window_set_keep_above(GTK_WINDOW(w_), on);
  }
  void SetDialogFrame(bool on) override {
    Window::SetDialogFrame(on);
    gtk_window_set_decorated(GTK_WINDOW(w_), on);
    gtk_window_set_resizable(GTK_WINDOW(w_), !on);
    gtk_window_set_type_hint(GTK_WINDOW(w_), on ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
  }
  void SetIcon(const Bitmap32& picture) override {
    Window::SetIcon(picture);
    if (picture.Empty()) {
      gtk_window_set_icon(GTK_WINDOW(w_), nullptr);
      return;
    }
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.Width, picture.Height);
    if (!pb) return;
    guchar* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) {
        const std::uint32_t c = picture.Row(y)[x];
        guchar* o = px + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
        o[0] = guchar(c >> 16), o[1] = guchar(c >> 8), o[2] = guchar(c), o[3] = guchar(c >> 24);
      }
    gtk_window_set_icon(GTK_WINDOW(w_), pb);
    g_object_unref(pb);
  }
  void SetTransientFor(Window* owner) override {
    Window::SetTransientFor(owner);
    auto* o = dynamic_cast<GtkWin*>(owner);
    gtk_window_set_transient_for(GTK_WINDOW(w_), o ? GTK_WINDOW(o->w_) : nullptr);
  }
  void SetTaskbarEntry(bool on) override {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w_), !on);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w_), !on);
  }
  // GTK keeps the hint and puts it on the window again at every map.
  void SetUrgent(bool on) override {
    urgent_ = on;
    gtk_window_set_urgency_hint(GTK_WINDOW(w_), on);
  }
  void SetShape(const std::vector<Rect>& region) override {
    shape_ = region;
    if (region.empty()) {
      gtk_widget_shape_combine_region(w_, nullptr);
      return;
    }
    // built in one go: a shape taken from a picture has thousands of parts
    std::vector<cairo_rectangle_int_t> parts;
    parts.reserve(region.size());
    for (const Rect& r : region)
      if (!r.IsEmpty()) parts.push_back({r.Left, r.Top, r.Width(), r.Height()});
    cairo_region_t* rg = cairo_region_create_rectangles(parts.data(), int(parts.size()));
    gtk_widget_shape_combine_region(w_, rg);
    cairo_region_destroy(rg);
  }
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
    if (!gw) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gw));
    // All pointer input goes to the window while it holds the capture,
    // in its own coordinates, also over a hosted widget: a drag begun on
    // the picture ends on the picture wherever the button comes up.
    capture_ = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                             nullptr) == GDK_GRAB_SUCCESS;
  }
  void ReleaseCapture() override {
    if (!capture_) return;
    ReleaseGrab();
    ev_.OnCaptureLost();
  }
  void BeginSystemMove(int sx, int sy) override {
    gtk_window_begin_move_drag(GTK_WINDOW(w_), 1, sx, sy, GDK_CURRENT_TIME);
  }
  void BeginSystemResize(ResizeEdge e, int sx, int sy) override {
    static const GdkWindowEdge map[] = {GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_NORTH,
                                        GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_SOUTH,
                                        GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST,
                                        GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
    gtk_window_begin_resize_drag(GTK_WINDOW(w_), map[int(e)], 1, sx, sy, GDK_CURRENT_TIME);
  }
  void* NativeWidget() const override { return w_; }
  void* NativeImContext() const override { return im_; }
  void* HostContainer() override {
    if (!host_) {
      host_ = GTK_WIDGET(g_object_new(host_fixed_get_type(), nullptr));
      gtk_container_add(GTK_CONTAINER(w_), host_);
      gtk_widget_show(host_);
    }
    return host_;
  }

 protected:
  // GTK sends the draw signal for every queued area (see Invalidate); the
  // paint happens there.
  void SchedulePaint() override {}
  void Invalidate(const Rect& r) override {
    const Rect before = dirty_;
    WindowBase::Invalidate(r);
    // The paint covers the bounds of all that was invalidated (dirty_), so
    // GTK is asked for those bounds whenever they grow: a part inside them
    // adds nothing, and GTK's area stays one rectangle however many small
    // parts come in between two frames.
    if (dirty_.IsEmpty() || dirty_ == before) return;
    gtk_widget_queue_draw_area(w_, dirty_.Left, dirty_.Top, dirty_.Width(), dirty_.Height());
  }
  void Present(const Rect& r) override {
    SyncCairo();
    const int w = surface_.Width, h = surface_.Height;
    const Rect c = IntersectRect(r, {0, 0, w, h});
    if (c.IsEmpty()) return;
    if (!cairoBorrowed_) {
      // premultiplied copy of the painted part
      cairo_surface_flush(cairo_);
      unsigned char* data = cairo_image_surface_get_data(cairo_);
      const int stride = cairo_image_surface_get_stride(cairo_);
      for (int y = c.Top; y < c.Bottom; ++y) {
        auto* dst = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        PremultiplyRow(surface_.Row(y) + c.Left, dst + c.Left, std::size_t(c.Width()));
      }
    }
    cairo_surface_mark_dirty_rectangle(cairo_, c.Left, c.Top, c.Width(), c.Height());
  }
  // Keeps the picture cairo draws from in step with the surface. An opaque
  // window lends cairo the surface's own memory (cairo's RGB24 ignores the
  // alpha byte), so the window's pixels are held once; per-pixel alpha
  // needs cairo's premultiplied form, a copy of its own.
  void SyncCairo() {
    const int w = surface_.Width, h = surface_.Height;
    const bool borrow = !alpha_ && w > 0 && h > 0;
    auto* pixels = reinterpret_cast<unsigned char*>(surface_.Pixels.data());
    if (cairo_ && (cairoBorrowed_ != borrow || cairo_image_surface_get_width(cairo_) != w ||
                   cairo_image_surface_get_height(cairo_) != h ||
                   (borrow && cairo_image_surface_get_data(cairo_) != pixels))) {
      cairo_surface_destroy(cairo_);
      cairo_ = nullptr;
    }
    if (cairo_) return;
    cairo_ = borrow ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, w, h, w * 4)
                    : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairoBorrowed_ = borrow;
  }
  void ApplyCursor() override {
    static const char* names[] = {"default", "pointer", "text", "wait", "move",
                                  "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"};
    GdkWindow* gw = gtk_widget_get_window(w_);
    if (!gw) return;
    GdkCursor* c = nullptr;
    if (const int n = CursorNumber(cursor_)) {
      if (const CursorPicture* p = FindCursorPicture(n)) c = NumberedGdkCursor(gdk_window_get_display(gw), *p);
    } else if (int(cursor_) >= 0 && int(cursor_) < int(std::size(names))) {
      c = gdk_cursor_new_from_name(gdk_window_get_display(gw), names[int(cursor_)]);
    }
    if (!c) c = gdk_cursor_new_from_name(gdk_window_get_display(gw), names[0]);
    gdk_window_set_cursor(gw, c);
    if (c) g_object_unref(c);
  }
  void ApplyHint() override {
    gtk_widget_set_tooltip_text(w_, hint_.empty() ? nullptr : ToUtf8(hint_).c_str());
    // a tooltip already shown follows the new text
    gtk_widget_trigger_tooltip_query(w_);
  }
  void ApplyClickThrough() override {
    if (!clickThrough_) {
      gtk_widget_input_shape_combine_region(w_, nullptr);
      return;
    }
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(w_, none);
    cairo_region_destroy(none);
  }
  void ApplyImeCursor() override {
    GdkRectangle r{imeCursor_.Left, imeCursor_.Top, std::max(imeCursor_.Width(), 0),
                   std::max(imeCursor_.Height(), 0)};
    gtk_im_context_set_cursor_location(im_, &r);
  }

 private:
  void ReleaseGrab() {
    capture_ = false;
    GdkWindow* gw = gtk_widget_get_window(w_);
    if (gw) gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(gw)));
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, GtkWin* self) {
    self->Update();
    self->SyncCairo();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, self->cairo_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    // hosted widgets over the picture
    if (self->host_) gtk_container_propagate_draw(GTK_CONTAINER(self->w_), self->host_, cr);
    FrameDrawn();
    return TRUE;
  }
  // Pointer events that reached a hosted widget travel up to the window
  // afterwards, in that widget's coordinates: they are not the picture's.
  bool FromHosted(GdkWindow* gw) const { return gw != gtk_widget_get_window(w_); }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, GtkWin* self) {
    if (self->FromHosted(e->window)) return FALSE;
    int x = int(e->x), y = int(e->y);
    // A press activates the window, as a click-to-focus window manager
    // would (also where none runs), unless it is a popup that leaves
    // activation where it is.
    if (e->type == GDK_BUTTON_PRESS && !self->noActivate_ && !gtk_window_is_active(GTK_WINDOW(self->w_)))
      gtk_window_present_with_time(GTK_WINDOW(self->w_), e->time);
    if (e->type == GDK_BUTTON_PRESS)
      self->InMouseDown(ButtonOf(e->button), x, y, Mods(e->state), ClickKind::Single);
    else if (e->type == GDK_2BUTTON_PRESS)
      self->InMouseDown(ButtonOf(e->button), x, y, Mods(e->state), ClickKind::Double);
    else if (e->type == GDK_BUTTON_RELEASE)
      self->InMouseUp(ButtonOf(e->button), x, y, Mods(e->state));
    return TRUE;
  }
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, GtkWin* self) {
    if (self->FromHosted(e->window)) return FALSE;
    self->InMouseMove(int(e->x), int(e->y), Mods(e->state));
    return TRUE;
  }
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, GtkWin* self) {
    self->InLeave();
    return TRUE;
  }
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, GtkWin* self) {
    if (self->FromHosted(e->window)) return FALSE;
    int d = 0;
    if (e->direction == GDK_SCROLL_UP) d = 120;
    else if (e->direction == GDK_SCROLL_DOWN) d = -120;
    else if (e->direction == GDK_SCROLL_SMOOTH) d = int(-e->delta_y * 120);
    if (d) self->InWheel(d, int(e->x), int(e->y), Mods(e->state));
    return TRUE;
  }
  // Every key goes to the input method first. What it takes while a
  // composition is under way (before or after the key) is its own: only the
  // composed text comes out, and the key's release is swallowed too. A key
  // it keeps without a word may come back later (methods that answer from
  // another process), so nothing of it is delivered now. A plain key it
  // merely turns into its character arrives as without a method.
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, GtkWin* self) {
    int vk = VirtualKeyOf(e->keyval);
    unsigned m = Mods(e->state);
    if (gtk_window_get_focus(GTK_WINDOW(self->w_))) {
      // A hosted widget has the keyboard: the window hands it its keys,
      // except Tab, which goes to the form as a key (hosted controls are
      // no tab stops).
      if (vk != kVkTab) return FALSE;
      if (e->type == GDK_KEY_PRESS) self->InKeyDown(vk, m);
      else self->InKeyUp(vk, m);
      return TRUE;
    }
    bool wasComposing = self->composing_;
    self->inFilter_ = true;
    self->preeditChanged_ = false;
    self->filtered_.clear();
    bool taken = gtk_im_context_filter_keypress(self->im_, e);
    self->inFilter_ = false;
    bool composition = wasComposing || self->composing_ || self->preeditChanged_;
    UnicodeString text = FromUtf8(self->filtered_);
    self->filtered_.clear();
    std::weak_ptr<bool> alive = self->alive_;
    auto gone = [&alive] {
      auto a = alive.lock();
      return !a || !*a;
    };
    if (e->type == GDK_KEY_PRESS) {
      if (taken && (composition || text.empty())) {
        if (composition) self->swallowed_.insert(e->hardware_keycode);
        self->InImeResult(text);
        return TRUE;
      }
      if (vk) self->InKeyDown(vk, m);
      if (gone()) return TRUE;
      if (taken) {
        if (m & (kModCtrl | kModAlt)) return TRUE;
        if (text.size() == 1 || (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00))
          self->InChar(CharOf(text));
        else
          self->InImeResult(text);
        return TRUE;
      }
      guint32 ch = gdk_keyval_to_unicode(e->keyval);
      if (ch && !(m & (kModCtrl | kModAlt))) self->InChar(char32_t(ch));
      return TRUE;
    }
    self->InImeResult(text);
    if (gone() || taken) return TRUE;
    if (self->swallowed_.erase(e->hardware_keycode)) return TRUE;
    if (vk) self->InKeyUp(vk, m);
    return TRUE;
  }
  static char32_t CharOf(const UnicodeString& t) {
    if (t.size() == 2) return 0x10000 + ((char32_t(t[0]) - 0xD800) << 10) + (char32_t(t[1]) - 0xDC00);
    return t[0];
  }
  static void OnImCommit(GtkIMContext*, const gchar* str, GtkWin* self) {
    if (!str) return;
    if (self->inFilter_) {
      self->filtered_ += str;  // handed out once the key is sorted
      return;
    }
    self->InImeResult(FromUtf8(str));
  }
  static void OnPreeditStart(GtkIMContext*, GtkWin* self) { self->composing_ = true; }
  static void OnPreeditEnd(GtkIMContext*, GtkWin* self) { self->composing_ = false; }
  static void OnPreeditChanged(GtkIMContext* ctx, GtkWin* self) {
    self->preeditChanged_ = true;
    gchar* pre = nullptr;
    gtk_im_context_get_preedit_string(ctx, &pre, nullptr, nullptr);
    self->composing_ = pre && *pre;
    g_free(pre);
  }
  static void OnRealize(GtkWidget* w, GtkWin* self) {
    gtk_im_context_set_client_window(self->im_, gtk_widget_get_window(w));
    self->ApplyImeCursor();
  }
  static void OnUnrealize(GtkWidget*, GtkWin* self) { gtk_im_context_set_client_window(self->im_, nullptr); }

  // ---- drags from other programs ----
  // The data is fetched once, at the first motion of a drag; its answer is
  // the enter. GTK sends a leave right before each drop, so a leave only
  // takes effect when no drop follows at once.
  static gboolean OnDragMotion(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, GtkWin* self) {
    if (self->leaveIdle_) {
      g_source_remove(self->leaveIdle_);
      self->leaveIdle_ = 0;
      if (ctx != self->dnd_) self->EndDrag();
    }
    self->dndX_ = x;
    self->dndY_ = y;
    if (ctx != self->dnd_) {
      self->EndDrag();
      self->dnd_ = GDK_DRAG_CONTEXT(g_object_ref(ctx));
      self->triedText_ = false;
      GdkAtom t = gtk_drag_dest_find_target(self->w_, ctx, nullptr);
      if (t == GDK_NONE) {
        self->dndState_ = Dnd::Refused;
      } else {
        self->dndState_ = Dnd::Fetching;
        gtk_drag_get_data(self->w_, ctx, t, time);
      }
    }
    if (self->dndState_ == Dnd::Fetching) return TRUE;  // answered when the data is here
    DropEffect e = self->dndState_ == Dnd::Entered ? self->InDragMove(x, y) : DropEffect::None;
    gdk_drag_status(ctx, ActionFor(e, ctx), time);
    return TRUE;
  }
  static void OnDragData(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sel, guint info,
                         guint time, GtkWin* self) {
    if (ctx != self->dnd_ || self->dndState_ != Dnd::Fetching) return;
    DropData d;
    if (info == kTargetUris) {
      const guchar* raw = gtk_selection_data_get_data(sel);
      gint len = gtk_selection_data_get_length(sel);
      if (raw && len > 0) d.Files = FilesFromUriList({reinterpret_cast<const char*>(raw), std::size_t(len)});
      if (d.Files.empty() && !self->triedText_) {
        // links from a browser are no file list: take their text instead
        self->triedText_ = true;
        GdkAtom t = OfferedTextTarget(ctx);
        if (t != GDK_NONE) {
          gtk_drag_get_data(self->w_, ctx, t, time);
          return;
        }
      }
    } else {
      d.Text = DropTextOf(sel);
    }
    self->dndState_ = Dnd::Entered;
    std::weak_ptr<bool> alive = self->alive_;
    bool taken = self->InDragEnter(d, self->dndX_, self->dndY_);
    if (alive.expired() || !*alive.lock()) return;
    if (self->dropPending_) {
      self->FinishDrop(time);
      return;
    }
    if (!taken) self->dndState_ = Dnd::Refused;
    DropEffect e = taken ? self->InDragMove(self->dndX_, self->dndY_) : DropEffect::None;
    if (alive.expired() || !*alive.lock()) return;
    if (self->dnd_ == ctx) gdk_drag_status(ctx, ActionFor(e, ctx), time);
  }
  static void OnDragLeave(GtkWidget*, GdkDragContext* ctx, guint, GtkWin* self) {
    if (ctx != self->dnd_ || self->leaveIdle_) return;
    self->leaveIdle_ = g_idle_add(&GtkWin::RunLeave, self);
  }
  static gboolean RunLeave(gpointer p) {
    auto* self = static_cast<GtkWin*>(p);
    self->leaveIdle_ = 0;
    self->EndDrag();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnDragDrop(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, GtkWin* self) {
    if (self->leaveIdle_) {
      g_source_remove(self->leaveIdle_);
      self->leaveIdle_ = 0;
    }
    if (ctx != self->dnd_) {
      gtk_drag_finish(ctx, FALSE, FALSE, time);
      return TRUE;
    }
    self->dndX_ = x;
    self->dndY_ = y;
    if (self->dndState_ == Dnd::Fetching) {
      self->dropPending_ = true;  // finished when the data arrives
      return TRUE;
    }
    self->FinishDrop(time);
    return TRUE;
  }
  // The drop ends the drag; the source learns whether it was taken.
  void FinishDrop(guint time) {
    GdkDragContext* ctx = dnd_;
    dnd_ = nullptr;
    bool entered = dndState_ == Dnd::Entered;
    dndState_ = Dnd::None;
    dropPending_ = false;
    bool ok = entered && InDrop(dndX_, dndY_);  // may close this window
    gtk_drag_finish(ctx, ok, FALSE, time);
    g_object_unref(ctx);
  }
  void EndDrag() {
    if (!dnd_) return;
    g_object_unref(dnd_);
    dnd_ = nullptr;
    bool entered = dndState_ == Dnd::Entered;
    dndState_ = Dnd::None;
    dropPending_ = false;
    if (entered) InDragLeave();
  }
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, GtkWin* self) {
    Rect r{e->x, e->y, e->x + e->width, e->y + e->height};
    if (!(r == self->bounds_)) self->BoundsChanged(r);
    return FALSE;
  }
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, GtkWin* self) {
    gtk_im_context_focus_in(self->im_);
    std::weak_ptr<bool> alive = self->alive_;
    self->ev_.OnFocus(true);
    if (auto a = alive.lock(); a && *a) self->Activated();
    return FALSE;
  }
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, GtkWin* self) {
    gtk_im_context_focus_out(self->im_);
    self->swallowed_.clear();  // their releases go elsewhere now
    std::weak_ptr<bool> alive = self->alive_;
    self->ev_.OnFocus(false);
    if (auto a = alive.lock(); a && *a) self->Deactivated();
    return FALSE;
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, GtkWin* self) {
    self->ev_.OnCloseRequest();
    return TRUE;  // the owner decides
  }
  static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, GtkWin* self) {
    if (self->capture_) {
      self->capture_ = false;
      self->ev_.OnCaptureLost();
    }
    return FALSE;
  }

  GtkWidget* w_ = nullptr;
  GtkWidget* host_ = nullptr;  // hosted widgets' container, a child of w_
  cairo_surface_t* cairo_ = nullptr;
  bool cairoBorrowed_ = false;  // cairo_ draws from surface_'s memory

  GtkIMContext* im_ = nullptr;
  bool composing_ = false;       // the method shows a composition
  bool inFilter_ = false;        // a key is with the method now
  bool preeditChanged_ = false;  // ... and changed the composition
  std::string filtered_;         // text it committed for that key
  std::set<guint16> swallowed_;  // keys whose press the method took

  enum class Dnd { None, Fetching, Refused, Entered };
  GdkDragContext* dnd_ = nullptr;  // the drag under way (a reference)
  Dnd dndState_ = Dnd::None;
  bool triedText_ = false;
  bool dropPending_ = false;
  int dndX_ = 0, dndY_ = 0;
  guint leaveIdle_ = 0;
};

}  // namespace

std::unique_ptr<Window> CreateGtkWindow(WindowEvents& ev) { return std::make_unique<GtkWin>(ev); }

int GtkVirtualKeyOf(unsigned keyval) { return VirtualKeyOf(keyval); }

unsigned GtkModsOf(unsigned state) {
  unsigned m = 0;
  if (state & GDK_SHIFT_MASK) m |= kModShift;
  if (state & GDK_CONTROL_MASK) m |= kModCtrl;
  if (state & GDK_MOD1_MASK) m |= kModAlt;
  return m;
}

void GtkHostSetRect(void* child, const Rect& r) {
  auto* w = static_cast<GtkWidget*>(child);
  g_object_set_data_full(G_OBJECT(w), kHostRectKey, new Rect(r), [](gpointer p) { delete static_cast<Rect*>(p); });
  gtk_widget_queue_resize(w);
}

}  // namespace plat
