// Drops, hints, urgency and input-method text on a real GTK window, run under
// xvfb-run (run_xvfb.sh): the window is checked from the window system's side
// (drop registration, tooltip, urgency hint), keys go through the built-in
// input method, and real drags are made with the XTEST extension from a
// second window of this program. Exit 0 on success, 77 when no display, 1 on
// failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lsan_fonts.h"
#include "loop.h"
#include "smoke_run.h"
#include "text.h"
#include "window.h"
#include "window_impl.h"

// after our headers: X11 defines None and Window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

using namespace plat;

namespace {

using smoke::Check;
using smoke::Pump;

// Opens one real GTK window and checks it from outside: the drop targets, tooltip and urgency flag
// that GTK and the X server report, and the events that reach a Recorder. Keys are built as GDK
// events and handed to the widget, while drags use faked pointer input from a Source window in the
// same process, so the loop has to run between steps. Each check compares the Recorder's log with
// an exact list, after clearing it. The urgency checks hide and show the window and run last.
std::string Utf8(const UnicodeString& s) { return ToUtf8(s); }

// Turns window events into text lines so that a whole sequence can be compared at once. Drop data
// is kept on both enter and drop, so a completed drop leaves two entries in data. Setting accept
// to false makes the window refuse a drag at its entry.
struct Recorder : WindowEvents {
  std::vector<std::string> log;
  std::vector<DropData> data;
  bool accept = true;
  void OnPaint(Bitmap32& s, const Rect& d) override {
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) s.Row(y)[x] = 0xff202020u;
  }
  void OnKeyDown(int vk, unsigned) override { log.push_back("down " + std::to_string(vk)); }
  void OnKeyUp(int vk, unsigned) override { log.push_back("up " + std::to_string(vk)); }
  void OnChar(char32_t c) override { log.push_back("char " + Utf8(std::u16string(1, char16_t(c)))); }
  void OnImeResult(const UnicodeString& t) override { log.push_back("ime " + Utf8(t)); }
  bool OnDropEnter(const DropData& d, int, int) override {
    data.push_back(d);
    log.push_back("enter");
    return accept;
  }
  // The last point reported during a drag, in window coordinates. Drags wait for it to reach their
  // final point before letting go.
  int overX = -1, overY = -1;
  DropEffect OnDropMove(const DropData&, int x, int y) override {
    overX = x;
    overY = y;
    // Runs of moves are logged once, because the number of motion events depends on timing.
    if (log.empty() || log.back() != "over") log.push_back("over");
    // Link is the answer even when the source does not offer it, which the text drag relies on.
    return DropEffect::Link;
  }
  void OnDropLeave() override { log.push_back("leave"); }
  void OnDrop(const DropData& d, int x, int y) override {
    data.push_back(d);
    log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  }
};

// ---- keys through the input method ----

guint16 KeycodeOf(guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // The masked part is 0 to 63, so the codes run from 200 to 263. For the letter a, 0x61 gives 33
  // and so 233.
  guint16 code = 200 + guint16(keyval & 0x3f);  // a stand-in where the keymap has none
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                        &n) &&
      n > 0)
    code = guint16(keys[0].keycode);
  g_free(keys);
  return code;
}

// Delivers one key event directly to the widget. The handlers run before this returns, so the log
// can be read without running the loop.
void SendKey(GtkWidget* w, GdkEventType type, guint keyval, guint state) {
  GdkEvent* e = gdk_event_new(type);
  // The event owns a reference to its window, which gdk_event_free gives back; without the extra
  // one the widget's own reference would be lost.
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  e->key.send_event = FALSE;
  e->key.time = GDK_CURRENT_TIME;
  e->key.state = state;
  e->key.keyval = keyval;
  e->key.hardware_keycode = KeycodeOf(keyval);
  // A made-up event has no device of its own, and GTK expects key events to name one.
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(w, e);
  gdk_event_free(e);
}

void Tap(GtkWidget* w, guint keyval, guint state = 0) {
  SendKey(w, GDK_KEY_PRESS, keyval, state);
  SendKey(w, GDK_KEY_RELEASE, keyval, state);
}

void CheckInputMethod(plat::Window& win, Recorder& ev) {
  auto* base = static_cast<WindowBase*>(&win);
  auto* widget = static_cast<GtkWidget*>(base->NativeWidget());
  auto* im = static_cast<GtkIMContext*>(base->NativeImContext());

  ev.log.clear();
  // Emits the signal an input method uses to hand over finished text, so this step needs no keys.
  g_signal_emit_by_name(im, "commit", "中文");
  Check(ev.log == std::vector<std::string>{"ime 中文"}, "a commit of the input method arrives as its result");

  // a composition by the built-in method: Ctrl+Shift+U, 4e2d, space gives U+4E2D
  ev.log.clear();
  const guint cs = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
  // The state of a key event holds the modifiers from before it. Pressing Control therefore
  // carries none and pressing Shift carries Control, while releasing Shift still carries both.
  SendKey(widget, GDK_KEY_PRESS, GDK_KEY_Control_L, 0);
  SendKey(widget, GDK_KEY_PRESS, GDK_KEY_Shift_L, GDK_CONTROL_MASK);
  SendKey(widget, GDK_KEY_PRESS, GDK_KEY_U, cs);
  SendKey(widget, GDK_KEY_RELEASE, GDK_KEY_U, cs);
  SendKey(widget, GDK_KEY_RELEASE, GDK_KEY_Shift_L, cs);
  SendKey(widget, GDK_KEY_RELEASE, GDK_KEY_Control_L, GDK_CONTROL_MASK);
  // The hex digits come after the modifiers are released, and the space ends the composition.
  for (guint k : {GDK_KEY_4, GDK_KEY_e, GDK_KEY_2, GDK_KEY_d, GDK_KEY_space}) Tap(widget, k);
  std::string got;
  for (const auto& l : ev.log) got += "[" + l + "]";
  Check(ev.log == std::vector<std::string>{"ime 中"},
        "keys of a composition are the method's; only its text comes out: " + got);

  // a plain key after it, and keys the method has no use for
  ev.log.clear();
  Tap(widget, GDK_KEY_a);
  Tap(widget, GDK_KEY_Left);
  Tap(widget, GDK_KEY_c, GDK_CONTROL_MASK);
  got.clear();
  for (const auto& l : ev.log) got += "[" + l + "]";
  // The letter gives a key and a character, the arrow only a key. Ctrl+C also gives only a key,
  // since a character there would insert text.
  Check(ev.log == std::vector<std::string>{"down 65", "char a", "up 65", "down 37", "up 37", "down 67", "up 67"},
        "plain keys arrive as keys and characters: " + got);

  win.SetImeCursor({10, 20, 11, 36});  // no way to read it back; must not disturb
  Check(ScreenDpi() > 0, "screen dpi " + std::to_string(ScreenDpi()));
}

// ---- window system side of drops and hints ----

void CheckRegistration(plat::Window& win) {
  auto* widget = static_cast<GtkWidget*>(static_cast<WindowBase&>(win).NativeWidget());
  GtkTargetList* targets = gtk_drag_dest_get_target_list(widget);
  guint info = 0;
  // The list is null when the widget was never made a drop target, hence the test before the
  // search.
  Check(targets && gtk_target_list_find(targets, gdk_atom_intern_static_string("text/uri-list"), &info),
        "file lists are a drop target");
  Check(targets && gtk_target_list_find(targets, gdk_atom_intern_static_string("UTF8_STRING"), &info),
        "text is a drop target");

  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* value = nullptr;
  // Only the presence of the property counts; its value is fetched because the call returns it,
  // and then freed.
  bool aware = gdk_property_get(gtk_widget_get_window(widget), gdk_atom_intern_static_string("XdndAware"),
                                GDK_NONE, 0, 1, FALSE, &type, &format, &length, &value);
  g_free(value);
  Check(aware, "the X window says it takes drops (XdndAware)");

  win.SetHintText(U("在线用户"));
  // The getter returns a new string, which the caller frees.
  gchar* tip = gtk_widget_get_tooltip_text(widget);
  Check(tip && std::string(tip) == "在线用户", "the hint is the window's tooltip");
  g_free(tip);
  win.SetHintText({});
  tip = gtk_widget_get_tooltip_text(widget);
  // Both are checked: no text is left, and the widget no longer asks for a tooltip. Freeing the
  // null string afterwards is allowed.
  Check(!tip && !gtk_widget_get_has_tooltip(widget), "an empty hint shows none");
  g_free(tip);
}

// ---- real drags from a second window ----

struct Source {
  GtkWidget* w = nullptr;
  // Filled in by the test before the drag and read when the target asks for the data.
  std::string uris, text;
  // Zero until the drag ends, and zero afterwards if nothing was accepted.
  GdkDragAction finalAction = GdkDragAction(0);
  // The deleted flag would be set by a finished move, when GTK tells the source to remove its
  // data.
  bool ended = false, deleted = false;

  // Opens a small undecorated window that can be dragged from. At 400,200 with a side of 80 its
  // middle is 440,240, where the drags below begin. The signals get this object's address, so it
  // must stay in place while the widget lives.
  Source(int x, int y, GdkDragAction actions, bool withFiles) {
    w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_move(GTK_WINDOW(w), x, y);
    gtk_window_set_default_size(GTK_WINDOW(w), 80, 80);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    // The numbers 1 and 2 come back as info in OnGet and tell a file list from text.
    if (withFiles) gtk_target_list_add_uri_targets(list, 1);
    gtk_target_list_add_text_targets(list, 2);
    gtk_drag_source_set(w, GDK_BUTTON1_MASK, nullptr, 0, actions);
    gtk_drag_source_set_target_list(w, list);
    // The widget holds its own reference by now, so ours can go.
    gtk_target_list_unref(list);
    g_signal_connect(w, "drag-data-get", G_CALLBACK(&Source::OnGet), this);
    g_signal_connect(w, "drag-end", G_CALLBACK(&Source::OnEnd), this);
    g_signal_connect(w, "drag-data-delete", G_CALLBACK(&Source::OnDelete), this);
    // no sliding back of the icon: it would sit under the next press
    g_signal_connect(w, "drag-failed", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
                       return gboolean(TRUE);
                     }), nullptr);
    gtk_widget_show(w);
  }
  // Destroying the widget also ends its signals, before the members they use are gone.
  ~Source() { gtk_widget_destroy(w); }
  static void OnGet(GtkWidget*, GdkDragContext*, GtkSelectionData* sel, guint info, guint, Source* self) {
    if (info == 1) {
      gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8,
                             reinterpret_cast<const guchar*>(self->uris.data()), gint(self->uris.size()));
    } else {
      // Converts the UTF-8 text to whichever text target was asked for.
      gtk_selection_data_set_text(sel, self->text.c_str(), -1);
    }
  }
  static void OnEnd(GtkWidget*, GdkDragContext* ctx, Source* self) {
    // Has to be read here, while the drag context still exists.
    self->finalAction = gdk_drag_context_get_selected_action(ctx);
    self->ended = true;
  }
  static void OnDelete(GtkWidget*, GdkDragContext*, Source* self) { self->deleted = true; }
};

// Presses in the source, drags along the points and lets go at the last,
// once `ready` holds (the window has answered), so a slow machine only takes
// longer.
void DragAlong(Loop& loop, Source& src, std::vector<std::pair<int, int>> points,
               const std::function<bool()>& ready) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // Points are in screen coordinates, and -1 stands for the screen the pointer is on.
  XTestFakeMotionEvent(dpy, -1, points[0].first, points[0].second, CurrentTime);
  // Xlib buffers requests, so without the flush the server might not see the motion before the
  // wait.
  XFlush(dpy);
  Pump(loop, 60);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XFlush(dpy);
  Pump(loop, 60);
  // Moves in steps with time between them. GTK starts a drag only when the pointer has gone past
  // its threshold with the button down, and the target needs a chance to answer each position.
  for (std::size_t i = 1; i < points.size(); ++i) {
    XTestFakeMotionEvent(dpy, -1, points[i].first, points[i].second, CurrentTime);
    XFlush(dpy);
    Pump(loop, 80);
  }
  Pump(loop, 3000, ready);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  // The drop is finished by messages between source and target after the release, so wait for the
  // end signal and not a fixed time.
  Pump(loop, 3000, [&] { return src.ended; });
  // Lets events that come after the end still reach the log.
  Pump(loop, 100);
}

// Compares whole lines, so a drop is found only with its exact position.
bool Logged(const Recorder& ev, const std::string& what) {
  for (const auto& l : ev.log)
    if (l == what) return true;
  return false;
}

void CheckDrags(Loop& loop, plat::Window& win, Recorder& ev) {
  int major = 0, minor = 0, evb = 0, erb = 0;
  // Without the extension the drags are skipped and count as no failure.
  if (!XTestQueryExtension(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), &evb, &erb, &major, &minor)) {
    std::puts("skip: no XTEST extension, no real drags");
    return;
  }
  // Targets are given relative to these bounds, so b.Left + 70 on the screen should arrive as x =
  // 70.
  Rect b = win.Bounds();  // 40,30 .. 240,130
  {
    // files from a file manager, which offers copy, move and link
    Source src(400, 200, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK), true);
    // The escapes must be decoded to a space and a Chinese character, and the web address in the
    // middle must be left out because it is no local file.
    src.uris = "file:///tmp/dunso%20drop/%E7%8C%AB.png\r\nhttp://example.org/page\r\nfile:///etc/hosts\r\n";
    Pump(loop, 200);
    // Cleared after the source window has settled, so the log holds this drag alone.
    ev.log.clear();
    ev.data.clear();
    DragAlong(loop, src, {{440, 240}, {450, 240}, {470, 230}, {300, 150}, {b.Left + 60, b.Top + 40},
                          {b.Left + 70, b.Top + 45}},
              [&] { return ev.overX == 70 && ev.overY == 45; });
    std::string got;
    for (const auto& l : ev.log) got += "[" + l + "]";
    Check(ev.log == std::vector<std::string>{"enter", "over", "drop 70,45"},
          "a file drag enters, moves and drops: " + got);
    // One entry from the enter and one from the drop, and both must already hold the full list.
    bool files = ev.data.size() == 2;
    for (const auto& d : ev.data)
      files = files && d.Files == std::vector<UnicodeString>{U("/tmp/dunso drop/猫.png"), U("/etc/hosts")} &&
              !d.HasText();
    Check(files, "the drop holds the local files of the list");
    // Link was among the offers, so the window's answer stands. No move took place, so the source
    // is not told to delete.
    Check(src.ended && src.finalAction == GDK_ACTION_LINK && !src.deleted, "the file manager is told: link");
  }
  {
    // text from an editor, which offers copy and move only
    Source src(400, 200, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE), false);
    // Mixes Chinese and ASCII, so a wrong text encoding would show in the comparison.
    src.text = "你好 world";
    Pump(loop, 200);
    ev.log.clear();
    ev.data.clear();
    DragAlong(loop, src, {{440, 240}, {450, 240}, {470, 230}, {300, 150}, {b.Left + 20, b.Top + 20}},
              [&] { return ev.overX == 20 && ev.overY == 20; });
    std::string got;
    for (const auto& l : ev.log) got += "[" + l + "]";
    Check(ev.log == std::vector<std::string>{"enter", "over", "drop 20,20"}, "a text drag drops: " + got);
    Check(ev.data.size() == 2 && ev.data[1].Text == U("你好 world") && !ev.data[1].HasFiles(),
          "the drop holds the text");
    // The window answers link, which is not on offer here, and copy has to be chosen over move. A
    // move would make the editor remove its text.
    Check(src.ended && src.finalAction == GDK_ACTION_COPY && !src.deleted,
          "the editor is told: copy, and keeps its text");
  }
  {
    // a refused drag, which then leaves the window again
    Source src(400, 200, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK), true);
    src.uris = "file:///tmp/x\r\n";
    Pump(loop, 200);
    ev.accept = false;
    ev.log.clear();
    // Waits for the enter line, since a refused drag reports no positions and overX still holds
    // the value of the drag before.
    DragAlong(loop, src, {{440, 240}, {450, 240}, {300, 150}, {b.Left + 20, b.Top + 20}, {b.Left + 30, b.Top + 20}},
              [&] { return Logged(ev, "enter"); });
    // Set back for the next drag, which has to be accepted.
    ev.accept = true;
    std::string got;
    for (const auto& l : ev.log) got += "[" + l + "]";
    // After the refusal neither moves, nor the drop, nor a leave may be reported.
    Check(ev.log == std::vector<std::string>{"enter"}, "a refused drag gets no further: " + got);
    Check(src.ended && src.finalAction == 0, "the source learns nothing was taken");
  }
  {
    // over the window and away again before letting go
    Source src(400, 200, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK), true);
    src.uris = "file:///tmp/x\r\n";
    Pump(loop, 200);
    ev.log.clear();
    // The last two points, at 400,400 and 410,400, lie outside both the window and the source, so
    // the button is released over neither.
    DragAlong(loop, src, {{440, 240}, {450, 240}, {300, 150}, {b.Left + 20, b.Top + 20}, {b.Left + 30, b.Top + 25},
                          {400, 400}, {410, 400}},
              [&] { return Logged(ev, "leave"); });
    std::string got;
    for (const auto& l : ev.log) got += "[" + l + "]";
    // Whether the drag ended is only added to the message and does not decide the check.
    Check(ev.log == std::vector<std::string>{"enter", "over", "leave"},
          "a drag that goes away leaves: " + got + (src.ended ? " (ended)" : " (not ended)"));
  }
}

// ---- the urgency hint as the window system sees it ----

// The urgency flag of the X window's WM_HINTS, read from the server.
bool XUrgent(plat::Window& win) {
  GdkWindow* gw = gtk_widget_get_window(static_cast<GtkWidget*>(static_cast<WindowBase&>(win).NativeWidget()));
  // A widget has no GDK window until it is realized; that counts as not urgent.
  if (!gw) return false;
  // Asks the server itself, so the answer shows what a window manager would see. The result is
  // null when no hints are set, and otherwise must be released with XFree.
  XWMHints* hints = XGetWMHints(GDK_WINDOW_XDISPLAY(gw), GDK_WINDOW_XID(gw));
  const bool on = hints && (hints->flags & XUrgencyHint);
  if (hints) XFree(hints);
  return on;
}

void CheckUrgency(Loop& loop, plat::Window& win) {
  Check(!XUrgent(win), "a new window asks for no attention");
  // The flag reaches the server only after the loop has run, so this polls for up to 3 seconds. It
  // then reads once more, since the wait can also end by running out of time.
  auto settle = [&](bool want) {
    Pump(loop, 3000, [&] { return XUrgent(win) == want; });
    return XUrgent(win) == want;
  };
  win.SetUrgent(true);
  Check(settle(true), "urgent: the X window carries the urgency hint");
  win.SetUrgent(false);
  Check(settle(false), "switched off: the hint is gone");
  win.Hide();
  Pump(loop, 200);
  // Set while the window is off the screen; the request has to be remembered until the next show.
  win.SetUrgent(true);
  win.Show(Activation::NoActivate);
  Check(settle(true), "asked for while hidden: the hint is there once shown");
  win.Hide();
  Pump(loop, 200);
  // Shown without asking again, so the flag has to come from the window's kept state.
  win.Show(Activation::NoActivate);
  Check(settle(true), "hidden and shown again: the hint stays");
  win.SetUrgent(false);
  Check(settle(false), "and goes when switched off");
}

}  // namespace

int main() {
  // the built-in method, whatever the desktop around the test would choose
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  // Chosen before anything creates a window. Without a display another backend stays active, which
  // the next test detects.
  UseUiBackend(UiBackend::Gtk);
  if (ActiveUiBackend() != UiBackend::Gtk) {
    std::puts("no display: skipped");
    // Test runners such as Automake and CTest can treat 77 as skipped.
    return 77;
  }
  // a misuse of GTK by the window stops the test
  g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
  Loop& loop = SelectLoop(LoopBackend::GLib);
  // Declared before the window that reports to it, so it is destroyed later.
  Recorder ev;
  auto w = CreateWindow(ev);
  w->SetBounds({40, 30, 240, 130});
  // The hint and input cursor are set before the first show on purpose: the window must take them
  // while it is not yet on the screen.
  w->SetHintText(U("before it is shown"));
  w->SetImeCursor({1, 2, 3, 4});
  w->Show(Activation::Activate);
  // Ends early at the first paint, as the checks below need a window that is really up.
  Pump(loop, 300, [&] { return w->PaintCount() > 0; });

  CheckRegistration(*w);
  CheckInputMethod(*w, ev);
  CheckDrags(loop, *w, ev);
  CheckUrgency(loop, *w);
  std::puts(smoke::Failures() ? "failed" : "ok");
  return smoke::Failures() ? 1 : 0;
}
