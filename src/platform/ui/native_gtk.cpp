// Native controls on GTK: each widget sits in an event box of ours (its
// own window, so the pointer's crossings of the control's edge are seen
// whatever the widget inside does with the pointer), which sits in the
// container over the form's window.
#include <gtk/gtk.h>

#include <map>
#include <string>

#include "log.h"
#include "native_impl.h"
#include "text.h"
#include "window_impl.h"

namespace plat {

namespace gtkhost {
namespace {

gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, NativeControl* c) {
  // into or out of the widget inside the box is no crossing of the edge
  if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
  if (e->type == GDK_LEAVE_NOTIFY) c->NativeMouseLeave(NativeBackendAccess::Key());
  else c->NativeMouseMove(NativeBackendAccess::Key(), int(e->x), int(e->y), GtkModsOf(e->state));
  return FALSE;
}

// Motion over the widget reaches the box after the widget saw it, in the
// coordinates of whichever window it came from.
gboolean OnMotion(GtkWidget* box, GdkEventMotion* e, NativeControl* c) {
  GdkWindow* target = gtk_widget_get_window(box);
  double x = e->x, y = e->y;
  GdkWindow* w = e->window;
  while (w && w != target) {
    gdk_window_coords_to_parent(w, x, y, &x, &y);
    w = gdk_window_get_parent(w);
  }
  if (w) c->NativeMouseMove(NativeBackendAccess::Key(), int(x), int(y), GtkModsOf(e->state));
  return FALSE;
}

// Keys reach the control before the widget's own handling (a combo box
// would take the arrows, an entry Enter).
gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, NativeControl* c) {
  return c->NativeKeyDown(NativeBackendAccess::Key(), GtkVirtualKeyOf(e->keyval), GtkModsOf(e->state)) ? TRUE
                                                                                                         : FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, NativeControl* c) {
  c->NativeFocusIn(NativeBackendAccess::Key());
  return FALSE;
}

const char kFontProviderKey[] = "dunso-font-css";

// The style provider of a font's rule, one per font in use for the whole
// program: the rule is parsed once, not again for every control that
// shows the font. ("*": the widget and all its own parts.)
GtkStyleProvider* FontProvider(const std::string& rule) {
  static std::map<std::string, GtkCssProvider*> providers;
  GtkCssProvider*& provider = providers[rule];
  if (provider) return GTK_STYLE_PROVIDER(provider);
  provider = gtk_css_provider_new();
  const std::string css = "* { " + rule + " }";
  GError* err = nullptr;
  if (!gtk_css_provider_load_from_data(provider, css.c_str(), gssize(css.size()), &err)) {
    LogLine("font of a native control refused: " + std::string(err ? err->message : "?"));
    if (err) g_error_free(err);
  }
  return GTK_STYLE_PROVIDER(provider);
}

// Gives the widget the provider in place of the font's it had.
void ApplyFont(GtkWidget* w, GtkStyleProvider* provider) {
  GtkStyleContext* sc = gtk_widget_get_style_context(w);
  auto* had = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(w), kFontProviderKey));
  if (had == provider) return;
  if (had) gtk_style_context_remove_provider(sc, had);
  gtk_style_context_add_provider(sc, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // the providers live as long as the program: the widget holds no reference
  g_object_set_data(G_OBJECT(w), kFontProviderKey, provider);
}

}  // namespace

// Quotes, backslashes, line breaks and rule ends are left out.
std::string CssFontFamily(const UnicodeString& name) {
  std::string out;
  for (char ch : ToUtf8(name))
    if (ch != '"' && ch != '\\' && ch != '\n' && ch != '\r' && ch != ';' && ch != '}' && ch != '{') out += ch;
  return "\"" + out + "\"";
}

void* Wrap(NativeControl& c, void* widget, void* focusWidget) {
  GtkWidget* box = gtk_event_box_new();
  g_object_ref_sink(box);
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), TRUE);
  gtk_event_box_set_above_child(GTK_EVENT_BOX(box), FALSE);
  gtk_widget_add_events(box, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
  gtk_widget_set_no_show_all(box, TRUE);  // shown only by Place
  g_signal_connect(box, "enter-notify-event", G_CALLBACK(&OnCrossing), &c);
  g_signal_connect(box, "leave-notify-event", G_CALLBACK(&OnCrossing), &c);
  g_signal_connect(box, "motion-notify-event", G_CALLBACK(&OnMotion), &c);
  if (widget) Fill(c, box, widget, focusWidget);
  return box;
}

void Fill(NativeControl& c, void* box, void* widget, void* focusWidget) {
  auto* w = static_cast<GtkWidget*>(widget);
  gtk_container_add(GTK_CONTAINER(static_cast<GtkWidget*>(box)), w);
  gtk_widget_show(w);
  g_signal_connect(static_cast<GtkWidget*>(focusWidget), "focus-in-event", G_CALLBACK(&OnFocusIn), &c);
  g_signal_connect(static_cast<GtkWidget*>(focusWidget), "key-press-event", G_CALLBACK(&OnKeyPress), &c);
}

void Attach(void* box, Window& w) {
  auto* container = static_cast<GtkWidget*>(static_cast<WindowBase&>(w).HostContainer());
  if (!container) return;  // a headless window
  gtk_container_add(GTK_CONTAINER(container), static_cast<GtkWidget*>(box));
}

void Detach(void* box) {
  auto* b = static_cast<GtkWidget*>(box);
  if (GtkWidget* parent = gtk_widget_get_parent(b)) gtk_container_remove(GTK_CONTAINER(parent), b);
}

void Place(void* box, const Rect& r, bool shown) {
  auto* b = static_cast<GtkWidget*>(box);
  GtkHostSetRect(b, r);
  gtk_widget_set_visible(b, shown && !r.IsEmpty());
}

void SetEnabled(void* box, bool on) { gtk_widget_set_sensitive(static_cast<GtkWidget*>(box), on); }

void SetFont(void* widget, void* focusWidget, const Font32& f) {
  char colour[16];
  g_snprintf(colour, sizeof colour, "#%06x", unsigned(f.Color & 0xFFFFFFu));
  const std::string rule = "font-family: " + CssFontFamily(f.Name) + "; font-size: " +
                           std::to_string(f.Size > 0 ? f.Size : 1) + "pt; font-weight: " +
                           (f.Bold ? "bold" : "normal") + "; color: " + colour + ";";
  GtkStyleProvider* provider = FontProvider(rule);
  ApplyFont(static_cast<GtkWidget*>(widget), provider);
  if (focusWidget != widget) ApplyFont(static_cast<GtkWidget*>(focusWidget), provider);
}

void Focus(void* focusWidget, bool on) {
  auto* w = static_cast<GtkWidget*>(focusWidget);
  if (on) {
    gtk_widget_grab_focus(w);
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == w) gtk_window_set_focus(GTK_WINDOW(top), nullptr);
}

bool HasFocus(void* focusWidget) { return gtk_widget_has_focus(static_cast<GtkWidget*>(focusWidget)); }

namespace {
int g_tearingDown = 0;
}  // namespace

bool TearingDown() { return g_tearingDown > 0; }

void Destroy(void* box, void* focusWidget, NativeControl& c) {
  ++g_tearingDown;
  auto* b = static_cast<GtkWidget*>(box);
  g_signal_handlers_disconnect_by_data(b, &c);
  if (focusWidget) g_signal_handlers_disconnect_by_data(static_cast<GtkWidget*>(focusWidget), &c);
  Detach(box);
  gtk_widget_destroy(b);
  g_object_unref(b);
  --g_tearingDown;
}

}  // namespace gtkhost
}  // namespace plat
